// Modules that a client files with the engine and attaches to managers'
// pipes. The engine only keeps and returns the pointers; it never calls into
// a module and never frees one.
#pragma once

#include <string>
#include <vector>

#include "Api.h"

namespace quor {

// Supplied by the client; the engine never dereferences it.
class Module;

// An ordered list of attached modules, in attachment order. The modules are
// not owned.
class QUOR_API Pipe {
public:
    void Attach(Module* module) { modules.push_back(module); }
    const std::vector<Module*>& getModules() const { return modules; }

private:
    std::vector<Module*> modules;
};

// Filled by the client and handed to RegisterModule.
struct QUOR_API ModuleRegistration {
    Module* module = nullptr;  // must not be null
    std::string name;          // must not be empty
    std::vector<Pipe*> pipes;  // attached to in this order
};

// The device's list of registered modules, in registration order. Names need
// not be unique; lookups return the first entry with the name.
class QUOR_API ModuleRegistry {
public:
    // Attaches the module to every pipe of the registration and files it under
    // its name. A null module or an empty name is refused and changes nothing.
    bool RegisterModule(ModuleRegistration& registration);

    // The module of the first entry whose name matches exactly, or null.
    Module* FindModule(const std::string& name) const;

    std::size_t getCount() const { return entries.size(); }

private:
    struct Entry {
        Module* module;
        std::string name;
    };
    std::vector<Entry> entries;
};

}  // namespace quor
