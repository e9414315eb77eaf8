// The GUI's per-frame input: keys from the platform's key events, the mouse
// from the window shell's record.
#include "gui/GUIInputState.h"

#include "app/WinMouseInput.h"
#include "platform/TextInput.h"

namespace quor {

namespace {

// A release is "up" in the frame it arrives in and a click in the next.
void UpdateButton(WinMouseButton& window, GUIMouseButtonState& state) {
    if (window.up && !window.released) {
        state.clicked = true;
        window.up = false;
    } else {
        state.clicked = false;
    }
    window.released = false;
    state.down = window.down;
    state.up = window.up;
}

}  // namespace

void GUIInputState::StartKeyboard() {
    platform::StartTextInput();
}

void GUIInputState::StopKeyboard() {
    platform::StopTextInput();
}

void GUIInputState::Update() {
    pressed.fill(false);
    released.fill(false);
    platform::ReadTextInput(&events);
    typed.clear();
    for (const platform::KeyEvent& key : events) {
        typed += key.text;
        if (key.virtualKey == 0 || key.virtualKey >= kKeyCount) {
            continue;
        }
        if (key.down) {
            if (!held[key.virtualKey] || key.repeat) {
                pressed[key.virtualKey] = true;
            }
            held[key.virtualKey] = true;
        } else if (held[key.virtualKey]) {
            released[key.virtualKey] = true;
            held[key.virtualKey] = false;
        }
    }

    WinMouseInput& mouse = GetWinMouseInput();
    moveX = mouse.reportedX - mouseX;
    moveY = mouse.reportedY - mouseY;
    mouseX = mouse.reportedX;
    mouseY = mouse.reportedY;
    UpdateButton(mouse.left, left);
    UpdateButton(mouse.middle, middle);
    UpdateButton(mouse.right, right);
}

void GUIInputState::Reset() {
    *this = GUIInputState();
}

GUIInputState& GetGUIInputState() {
    static GUIInputState state;
    return state;
}

}  // namespace quor
