// The GUI's view of the keyboard and mouse for one frame. The mouse comes
// from the window shell's record (app/WinMouseInput.h), which the window
// procedure writes; the keys and typed text from the platform's key events,
// so a key tapped between two frames is still seen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Api.h"
#include "platform/TextInput.h"

namespace quor {

struct GUIMouseButtonState {
    // Held now.
    bool down = false;
    // Released: true in the frame the release arrives.
    bool up = false;
    // True for one frame, the frame after the release.
    bool clicked = false;
};

class QUOR_API GUIInputState {
public:
    static constexpr std::size_t kKeyCount = 256;

    // Starts collecting key events and typed text; Stop ends it. Calls nest.
    static void StartKeyboard();
    static void StopKeyboard();

    // The frame's update: the keys from the events since the last update
    // (a key pressed and released in between is pressed and released, a
    // typing repeat counts as a press), the typed text, the mouse position
    // and movement, and the buttons, where a release becomes a click one
    // frame later. Clears the release markers of the window shell's record.
    void Update();
    // Forgets everything (the window shell's record stays).
    void Reset();

    // By virtual key (platform/Messages.h: VirtualKey).
    std::array<bool, kKeyCount> held{};
    std::array<bool, kKeyCount> pressed{};
    std::array<bool, kKeyCount> released{};
    // UTF-8 text typed since the last update.
    std::string typed;
    // The key presses, releases and typed text since the last update, in
    // the order they came: what a text box replays.
    std::vector<platform::KeyEvent> events;

    // Window pixels.
    std::int32_t mouseX = 0;
    std::int32_t mouseY = 0;
    std::int32_t moveX = 0;
    std::int32_t moveY = 0;
    GUIMouseButtonState left;
    GUIMouseButtonState middle;
    GUIMouseButtonState right;
};

// The one record of the program.
QUOR_API GUIInputState& GetGUIInputState();

}  // namespace quor
