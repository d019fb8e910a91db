#pragma once
// Looking for, announcing and installing updates through the updater service.

#include "framework/services/updater.hpp"
#include "lib/dispatcher.hpp"
#include "menu_update_check.hpp"

#include <optional>
#include <string>

namespace shell {

inline constexpr const char* EVENT_UPDATE_AVAILABLE = "updater://available";

// The payload of "updater://available".
struct UpdateAvailablePayload {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
};
json to_json(const UpdateAvailablePayload& payload);
UpdateAvailablePayload make_update_payload(const framework::Update& update);

// "2025-03-04 9:05:07.5 +01:00:00": date, hour without leading zero, minutes and seconds with two
// digits, the fraction with as many digits as it needs (at least one), the offset with seconds.
std::string format_pub_date(const framework::OffsetDateTime& date);

// true when an update was found (after sending "updater://available"), false when there is none,
// or the updater's error text.
Result run_update_check(App& app);

// The native dialog that answers the menu's check, or nothing (an update was found).
struct UpdateCheckDialog {
    std::string title;
    std::string message;
    std::string kind;  // "info" or "error"
};
std::optional<UpdateCheckDialog> update_check_dialog(const Result& check, const std::string& version);

// Commands.
Result check_for_updates(App& app, const json& args);
Result download_and_install_update(App& app, const json& args);

}  // namespace shell
