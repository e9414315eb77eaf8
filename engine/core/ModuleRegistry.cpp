/*
 * Files client modules by name after attaching each one to its registration's pipes; lookups scan
 * the entries in registration order.
 */
#include "core/Module.h"

namespace quor {

bool ModuleRegistry::RegisterModule(ModuleRegistration& registration) {
    if (registration.module == nullptr || registration.name.empty()) {
        return false;
    }
    // Null pipes are skipped, and a pipe listed twice gets the module attached twice.
    for (Pipe* pipe : registration.pipes) {
        if (pipe != nullptr) {
            pipe->Attach(registration.module);
        }
    }
    entries.push_back({registration.module, registration.name});
    return true;
}

Module* ModuleRegistry::FindModule(const std::string& name) const {
    for (const Entry& entry : entries) {
        if (entry.name == name) {
            return entry.module;
        }
    }
    return nullptr;
}

}  // namespace quor
