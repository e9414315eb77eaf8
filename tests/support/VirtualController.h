// A controller made by SDL's virtual joystick driver: plugged in while the
// object lives (or until Unplug), with its buttons, axes and hat set by the
// test. Values reach the input devices with the next pumped events.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace quor::test {

class VirtualController {
public:
    // A game controller SDL knows the layout of, or a joystick it has no
    // mapping for: two axes, twelve buttons and one hat.
    enum class Kind { GameController, Joystick };

    explicit VirtualController(Kind kind = Kind::GameController) {
        // Joystick events are kept from programs without the keyboard focus
        // unless this is set; tests have no focused window.
        if (const char* hint = SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS)) {
            previousHint = hint;
            hadHint = true;
        }
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        Plug(kind);
    }
    ~VirtualController() {
        Unplug();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (hadHint) {
            SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, previousHint.c_str());
        } else {
            SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
        }
    }
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    void Plug(Kind kind) {
        Unplug();
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        if (kind == Kind::GameController) {
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = "Virtual game controller";
        } else {
            desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
            desc.naxes = 2;
            desc.nbuttons = 12;
            desc.nhats = 1;
            desc.name = "Virtual joystick";
        }
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        instance = SDL_JoystickInstanceID(joystick);
    }

    void Unplug() {
        if (joystick == nullptr) {
            return;
        }
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        // Detaching goes by device index, which moves as devices come and go.
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == instance) {
                SDL_JoystickDetachVirtual(index);
                break;
            }
        }
    }

    // Game controllers take SDL_GameControllerButton and _Axis numbers.
    void SetButton(int button, bool down) {
        SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
    }
    void SetAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick, axis, value); }
    void SetHat(Uint8 value) { SDL_JoystickSetVirtualHat(joystick, 0, value); }

private:
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID instance = -1;
    std::string previousHint;
    bool hadHint = false;
};

}  // namespace quor::test
