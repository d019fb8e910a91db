#pragma once
// The local database's two busy calls on the binary road: the transaction command and the SQL
// service's select, with the same rules and answers as their JSON forms.

#include "framework/binary_calls.hpp"

namespace shell {

void add_sql_binary_calls(framework::BinaryCalls& calls);

}  // namespace shell
