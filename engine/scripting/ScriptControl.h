// The script manager: named Lua scripts, each in an interpreter of its own,
// loaded from files or text, found by name and attached to GUI controls'
// event hooks. Releasing the manager closes every interpreter.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "Api.h"
#include "core/IControl.h"
#include "scripting/Script.h"

namespace quor {
class EngineDevice;
}

namespace quor::scripting {

struct GUIScript;

class QUOR_API ScriptControl : public IControl {
public:
    explicit ScriptControl(EngineDevice* device);
    // Closes every interpreter still open.
    ~ScriptControl() override;

    // Runs the Lua file (found without regard to letter case) in a new
    // interpreter and registers it under `name`. Fails when the name is
    // empty or taken, the file cannot be read, or the script does not
    // compile or raises an error while it runs: the reason goes to the
    // "Script Error" box and to *error (if not null), nothing is registered
    // and null is returned. The manager owns the script until Release.
    Script* LoadScript(const std::string& name, const std::string& fileName,
                       std::string* error = nullptr);
    // The same for Lua source held in memory.
    Script* LoadScriptFromString(const std::string& name, const std::string& source,
                                 std::string* error = nullptr);

    // The script registered under `name` (exact spelling), or null.
    Script* FindScript(const std::string& name) const;
    // Gives a control's hook the script registered under `name`, so its
    // events call that script's handlers. False, and the hook unchanged,
    // when there is no such script or no hook.
    bool AttachScript(GUIScript* hook, const std::string& name) const;

    std::size_t getScriptCount() const { return entries.size(); }

private:
    struct Entry {
        std::string name;
        std::unique_ptr<Script> script;
    };

    // Registers `source` under `name`; chunkName names it in Lua's texts.
    Script* Register(const std::string& name, const std::string& source,
                     const std::string& chunkName, std::string* error);
    // Shows the reason a load failed and hands it to the caller.
    void Fail(const std::string& reason, std::string* error) const;
    // Closes every interpreter and forgets every script.
    void ReleaseData() override;

    EngineDevice* device;
    // In load order.
    std::list<Entry> entries;
};

}  // namespace quor::scripting
