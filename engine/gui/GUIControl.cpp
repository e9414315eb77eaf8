// The control base: children, hit tests and the default event routing.
#include "gui/GUIControl.h"

#include <algorithm>

#include "device/EngineDevice.h"
#include "gui/GUIFontManager.h"

namespace quor {

GUIControl::GUIControl(EngineDevice* engine, std::int32_t kind) : engine(engine), kind(kind) {}

GUIControl::~GUIControl() = default;

// The base holds nothing to give back, so it only clears the flag; the false result lets callers
// tell a second release from the first.
bool GUIControl::Release() {
    if (!initialised) {
        return false;
    }
    initialised = false;
    return true;
}

// Each default handler routes through DefaultEvent with its own event kind; overrides that add
// behaviour, such as GUIButton's, still try a child first themselves.
std::uint16_t GUIControl::OnMouseOver(float x, float y) {
    return DefaultEvent(scripting::GUI_MOUSE_OVER, x, y);
}
std::uint16_t GUIControl::OnMouseOut(float x, float y) {
    return DefaultEvent(scripting::GUI_MOUSE_OUT, x, y);
}
std::uint16_t GUIControl::OnLMouseDown(float x, float y) {
    return DefaultEvent(scripting::GUI_LMOUSE_DOWN, x, y);
}
std::uint16_t GUIControl::OnLMouseUp(float x, float y) {
    return DefaultEvent(scripting::GUI_LMOUSE_UP, x, y);
}
std::uint16_t GUIControl::OnLMouseClick(float x, float y) {
    return DefaultEvent(scripting::GUI_LMOUSE_CLICK, x, y);
}
std::uint16_t GUIControl::OnMMouseDown(float x, float y) {
    return DefaultEvent(scripting::GUI_MMOUSE_DOWN, x, y);
}
std::uint16_t GUIControl::OnMMouseUp(float x, float y) {
    return DefaultEvent(scripting::GUI_MMOUSE_UP, x, y);
}
std::uint16_t GUIControl::OnMMouseClick(float x, float y) {
    return DefaultEvent(scripting::GUI_MMOUSE_CLICK, x, y);
}
std::uint16_t GUIControl::OnRMouseDown(float x, float y) {
    return DefaultEvent(scripting::GUI_RMOUSE_DOWN, x, y);
}
std::uint16_t GUIControl::OnRMouseUp(float x, float y) {
    return DefaultEvent(scripting::GUI_RMOUSE_UP, x, y);
}
std::uint16_t GUIControl::OnRMouseClick(float x, float y) {
    return DefaultEvent(scripting::GUI_RMOUSE_CLICK, x, y);
}

GUIFont* GUIControl::FindFont(const std::string& fontName) const {
    GUIFontManager* fonts = engine != nullptr ? engine->getGUIFontControl() : nullptr;
    return fonts != nullptr ? fonts->GetFontByName(fontName) : nullptr;
}

bool GUIControl::Draw(render::Sprite*) {
    return true;
}

std::uint16_t GUIControl::SendEvent(int eventKind, float x, float y) {
    switch (eventKind) {
        case scripting::GUI_MOUSE_OVER:
            return OnMouseOver(x, y);
        case scripting::GUI_MOUSE_OUT:
            return OnMouseOut(x, y);
        case scripting::GUI_LMOUSE_DOWN:
            return OnLMouseDown(x, y);
        case scripting::GUI_LMOUSE_UP:
            return OnLMouseUp(x, y);
        case scripting::GUI_LMOUSE_CLICK:
            return OnLMouseClick(x, y);
        case scripting::GUI_MMOUSE_DOWN:
            return OnMMouseDown(x, y);
        case scripting::GUI_MMOUSE_UP:
            return OnMMouseUp(x, y);
        case scripting::GUI_MMOUSE_CLICK:
            return OnMMouseClick(x, y);
        case scripting::GUI_RMOUSE_DOWN:
            return OnRMouseDown(x, y);
        case scripting::GUI_RMOUSE_UP:
            return OnRMouseUp(x, y);
        case scripting::GUI_RMOUSE_CLICK:
            return OnRMouseClick(x, y);
        // Unknown kinds are echoed back, so the caller sees the kind it sent rather than a script
        // status.
        default:
            return static_cast<std::uint16_t>(eventKind);
    }
}

// The base has no rectangle and is never hit, so a plain GUIControl child is skipped by ChildAt
// and Pick.
bool GUIControl::Contains(float, float) const {
    return false;
}

GUIControl* GUIControl::ChildAt(float x, float y) const {
    GUIControl* found = nullptr;
    // The whole list is scanned and a later match replaces an earlier one, so with children A then
    // B both under the point, B is returned.
    for (GUIControl* child : children) {
        if (child->enabled && child->pickable && child->Contains(x, y)) {
            found = child;
        }
    }
    return found;
}

GUIControl* GUIControl::Pick(float x, float y) {
    // Only one level is searched: the child found is returned as it is and is not asked to pick
    // among its own children.
    if (GUIControl* child = ChildAt(x, y); child != nullptr) {
        return child;
    }
    return enabled && pickable && Contains(x, y) ? this : nullptr;
}

bool GUIControl::AttachChild(GUIControl* child) {
    // Duplicates are refused so a child is never routed to or updated twice.
    if (child == nullptr || child == this ||
        std::find(children.begin(), children.end(), child) != children.end()) {
        return false;
    }
    // A control under itself would route its events to itself for good.
    for (const GUIControl* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) {
        if (ancestor == child) {
            return false;
        }
    }
    children.push_back(child);
    // The parent is set before UpdateRect so the rectangle is computed against this control.
    child->parent = this;
    child->UpdateRect();
    return true;
}

std::uint16_t GUIControl::DefaultEvent(int eventKind, float x, float y) {
    // A child under the point gets the event through SendEvent, so its own override of that
    // handler runs and this control's script is not raised.
    if (GUIControl* child = ChildAt(x, y); child != nullptr) {
        return child->SendEvent(eventKind, x, y);
    }
    return RaiseScript(eventKind, x, y);
}

std::uint16_t GUIControl::RaiseScript(int eventKind, float x, float y) {
    // The dispatch result is cut to 16 bits to fit the handlers' return type.
    return static_cast<std::uint16_t>(script.Dispatch(eventKind, x, y, name));
}

}  // namespace quor
