// The script hook every GUI control carries: one Lua function name per
// mouse event, and the script that serves the control (none by default, and
// then events are consumed silently).
#pragma once

#include <string>

#include "Api.h"

namespace quor::scripting {

class Script;

// Mouse event kinds, the indices of GUIScript::handlers.
enum GUIEventKind : int {
    GUI_MOUSE_OVER = 0,
    GUI_MOUSE_OUT,
    GUI_LMOUSE_DOWN,
    GUI_LMOUSE_UP,
    GUI_LMOUSE_CLICK,
    GUI_MMOUSE_DOWN,
    GUI_MMOUSE_UP,
    GUI_MMOUSE_CLICK,
    GUI_RMOUSE_DOWN,
    GUI_RMOUSE_UP,
    GUI_RMOUSE_CLICK,
    GUI_EVENT_KIND_COUNT
};

struct QUOR_API GUIScript {
    std::string handlers[GUI_EVENT_KIND_COUNT] = {"OnMouseOver", "OnMouseOut",    "OnLMouseDown",
                                                  "OnLMouseUp",  "OnLMouseClick", "OnMMouseDown",
                                                  "OnMMouseUp",  "OnMMouseClick", "OnRMouseDown",
                                                  "OnRMouseUp",  "OnRMouseClick"};
    // Not owned: scripts belong to the script manager.
    Script* script = nullptr;

    // Calls the handler of `kind` with (x, y, controlName). Without a script
    // returns `kind` unchanged and calls nothing; otherwise the call's status
    // (0 on success; a failure is shown in the "Script Error" box).
    int Dispatch(int kind, float x, float y, const std::string& controlName);
};

}  // namespace quor::scripting
