// GUIScript: hands a control's mouse event to its script's handler.
#include "scripting/GUIScript.h"

#include "scripting/Script.h"

namespace quor::scripting {

int GUIScript::Dispatch(int kind, float x, float y, const std::string& controlName) {
    if (script == nullptr) {
        return kind;
    }
    // An unknown kind names no handler: the call then has no function and
    // fails like a handler that names no global.
    const bool known = kind >= 0 && kind < GUI_EVENT_KIND_COUNT;
    script->GetFunction(known ? handlers[kind] : std::string());
    script->PushNumber(x);
    script->PushNumber(y);
    script->PushString(controlName);
    return script->Call();
}

}  // namespace quor::scripting
