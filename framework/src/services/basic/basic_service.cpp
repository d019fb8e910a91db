/*
 * Makes a service that carries nothing but the name it was given, which name() returns.
 */
#include "framework/services/basic.hpp"

namespace framework {
namespace {

class NamedService : public Service {
public:
    explicit NamedService(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }

private:
    std::string name_;
};

}  // namespace

std::unique_ptr<Service> make_named_service(std::string name) { return std::make_unique<NamedService>(std::move(name)); }

}  // namespace framework
