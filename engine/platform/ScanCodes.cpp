// SDL reports keys by their USB usage; the input system numbers them by the
// PC keyboard's scan codes.
#include "platform/ScanCodes.h"

#include <SDL.h>

#include <array>

namespace quor::platform::detail {
namespace {

namespace K = ScanCode;

struct KeyPair {
    // Used directly as an index into the table, so it must be below SDL_NUM_SCANCODES, which holds
    // for every SDL_SCANCODE_ enumerator.
    SDL_Scancode sdl;
    // Never 0 in kKeys, since 0 is the answer for an SDL key that has no row.
    std::uint8_t scanCode;
};

// Several SDL keys share a scan code where keyboards differ only in name
// (the ISO key beside Return is the US backslash, SysRq is Print Screen).
constexpr KeyPair kKeys[] = {
    {SDL_SCANCODE_ESCAPE, K::Escape},
    {SDL_SCANCODE_1, K::Digit1},
    {SDL_SCANCODE_2, K::Digit2},
    {SDL_SCANCODE_3, K::Digit3},
    {SDL_SCANCODE_4, K::Digit4},
    {SDL_SCANCODE_5, K::Digit5},
    {SDL_SCANCODE_6, K::Digit6},
    {SDL_SCANCODE_7, K::Digit7},
    {SDL_SCANCODE_8, K::Digit8},
    {SDL_SCANCODE_9, K::Digit9},
    {SDL_SCANCODE_0, K::Digit0},
    {SDL_SCANCODE_MINUS, K::Minus},
    {SDL_SCANCODE_EQUALS, K::Equals},
    {SDL_SCANCODE_BACKSPACE, K::Backspace},
    {SDL_SCANCODE_TAB, K::Tab},
    {SDL_SCANCODE_Q, K::Q},
    {SDL_SCANCODE_W, K::W},
    {SDL_SCANCODE_E, K::E},
    {SDL_SCANCODE_R, K::R},
    {SDL_SCANCODE_T, K::T},
    {SDL_SCANCODE_Y, K::Y},
    {SDL_SCANCODE_U, K::U},
    {SDL_SCANCODE_I, K::I},
    {SDL_SCANCODE_O, K::O},
    {SDL_SCANCODE_P, K::P},
    {SDL_SCANCODE_LEFTBRACKET, K::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, K::RightBracket},
    {SDL_SCANCODE_RETURN, K::Return},
    {SDL_SCANCODE_LCTRL, K::LeftControl},
    {SDL_SCANCODE_A, K::A},
    {SDL_SCANCODE_S, K::S},
    {SDL_SCANCODE_D, K::D},
    {SDL_SCANCODE_F, K::F},
    {SDL_SCANCODE_G, K::G},
    {SDL_SCANCODE_H, K::H},
    {SDL_SCANCODE_J, K::J},
    {SDL_SCANCODE_K, K::K},
    {SDL_SCANCODE_L, K::L},
    {SDL_SCANCODE_SEMICOLON, K::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, K::Apostrophe},
    {SDL_SCANCODE_GRAVE, K::Grave},
    {SDL_SCANCODE_LSHIFT, K::LeftShift},
    {SDL_SCANCODE_BACKSLASH, K::Backslash},
    {SDL_SCANCODE_NONUSHASH, K::Backslash},
    {SDL_SCANCODE_Z, K::Z},
    {SDL_SCANCODE_X, K::X},
    {SDL_SCANCODE_C, K::C},
    {SDL_SCANCODE_V, K::V},
    {SDL_SCANCODE_B, K::B},
    {SDL_SCANCODE_N, K::N},
    {SDL_SCANCODE_M, K::M},
    {SDL_SCANCODE_COMMA, K::Comma},
    {SDL_SCANCODE_PERIOD, K::Period},
    {SDL_SCANCODE_SLASH, K::Slash},
    {SDL_SCANCODE_RSHIFT, K::RightShift},
    {SDL_SCANCODE_KP_MULTIPLY, K::KeypadMultiply},
    {SDL_SCANCODE_LALT, K::LeftAlt},
    {SDL_SCANCODE_SPACE, K::Space},
    {SDL_SCANCODE_CAPSLOCK, K::CapsLock},
    {SDL_SCANCODE_F1, K::F1},
    {SDL_SCANCODE_F2, K::F2},
    {SDL_SCANCODE_F3, K::F3},
    {SDL_SCANCODE_F4, K::F4},
    {SDL_SCANCODE_F5, K::F5},
    {SDL_SCANCODE_F6, K::F6},
    {SDL_SCANCODE_F7, K::F7},
    {SDL_SCANCODE_F8, K::F8},
    {SDL_SCANCODE_F9, K::F9},
    {SDL_SCANCODE_F10, K::F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, K::NumLock},
    {SDL_SCANCODE_SCROLLLOCK, K::ScrollLock},
    {SDL_SCANCODE_KP_7, K::Keypad7},
    {SDL_SCANCODE_KP_8, K::Keypad8},
    {SDL_SCANCODE_KP_9, K::Keypad9},
    {SDL_SCANCODE_KP_MINUS, K::KeypadMinus},
    {SDL_SCANCODE_KP_4, K::Keypad4},
    {SDL_SCANCODE_KP_5, K::Keypad5},
    {SDL_SCANCODE_KP_6, K::Keypad6},
    {SDL_SCANCODE_KP_PLUS, K::KeypadPlus},
    {SDL_SCANCODE_KP_1, K::Keypad1},
    {SDL_SCANCODE_KP_2, K::Keypad2},
    {SDL_SCANCODE_KP_3, K::Keypad3},
    {SDL_SCANCODE_KP_0, K::Keypad0},
    {SDL_SCANCODE_KP_PERIOD, K::KeypadPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, K::NonUsBackslash},
    {SDL_SCANCODE_F11, K::F11},
    {SDL_SCANCODE_F12, K::F12},
    {SDL_SCANCODE_F13, K::F13},
    {SDL_SCANCODE_F14, K::F14},
    {SDL_SCANCODE_F15, K::F15},
    {SDL_SCANCODE_INTERNATIONAL2, K::Kana},
    {SDL_SCANCODE_INTERNATIONAL1, K::Ro},
    {SDL_SCANCODE_INTERNATIONAL4, K::Convert},
    {SDL_SCANCODE_INTERNATIONAL5, K::NoConvert},
    {SDL_SCANCODE_INTERNATIONAL3, K::Yen},
    {SDL_SCANCODE_KP_COMMA, K::KeypadComma},
    {SDL_SCANCODE_KP_EQUALS, K::KeypadEquals},
    {SDL_SCANCODE_AUDIOPREV, K::PreviousTrack},
    {SDL_SCANCODE_AUDIONEXT, K::NextTrack},
    {SDL_SCANCODE_KP_ENTER, K::KeypadEnter},
    {SDL_SCANCODE_RCTRL, K::RightControl},
    {SDL_SCANCODE_MUTE, K::Mute},
    {SDL_SCANCODE_AUDIOMUTE, K::Mute},
    {SDL_SCANCODE_CALCULATOR, K::Calculator},
    {SDL_SCANCODE_AUDIOPLAY, K::PlayPause},
    {SDL_SCANCODE_AUDIOSTOP, K::MediaStop},
    {SDL_SCANCODE_VOLUMEDOWN, K::VolumeDown},
    {SDL_SCANCODE_VOLUMEUP, K::VolumeUp},
    {SDL_SCANCODE_AC_HOME, K::WebHome},
    {SDL_SCANCODE_WWW, K::WebHome},
    {SDL_SCANCODE_KP_DIVIDE, K::KeypadDivide},
    {SDL_SCANCODE_PRINTSCREEN, K::PrintScreen},
    {SDL_SCANCODE_SYSREQ, K::PrintScreen},
    {SDL_SCANCODE_RALT, K::RightAlt},
    {SDL_SCANCODE_PAUSE, K::Pause},
    {SDL_SCANCODE_HOME, K::Home},
    {SDL_SCANCODE_UP, K::Up},
    {SDL_SCANCODE_PAGEUP, K::PageUp},
    {SDL_SCANCODE_LEFT, K::Left},
    {SDL_SCANCODE_RIGHT, K::Right},
    {SDL_SCANCODE_END, K::End},
    {SDL_SCANCODE_DOWN, K::Down},
    {SDL_SCANCODE_PAGEDOWN, K::PageDown},
    {SDL_SCANCODE_INSERT, K::Insert},
    {SDL_SCANCODE_DELETE, K::Delete},
    {SDL_SCANCODE_LGUI, K::LeftSystem},
    {SDL_SCANCODE_RGUI, K::RightSystem},
    {SDL_SCANCODE_APPLICATION, K::Menu},
    {SDL_SCANCODE_POWER, K::Power},
    {SDL_SCANCODE_SLEEP, K::Sleep},
    {SDL_SCANCODE_AC_SEARCH, K::WebSearch},
    {SDL_SCANCODE_AC_BOOKMARKS, K::WebFavorites},
    {SDL_SCANCODE_AC_REFRESH, K::WebRefresh},
    {SDL_SCANCODE_AC_STOP, K::WebStop},
    {SDL_SCANCODE_AC_FORWARD, K::WebForward},
    {SDL_SCANCODE_AC_BACK, K::WebBack},
    {SDL_SCANCODE_COMPUTER, K::MyComputer},
    {SDL_SCANCODE_MAIL, K::Mail},
    {SDL_SCANCODE_MEDIASELECT, K::MediaSelect},
};

}  // namespace

// Takes a plain int, so values outside the SDL_Scancode enumerators can arrive; the range check
// below handles them.
std::uint8_t ScanCodeOfSdlKey(int sdlScancode) {
    // Built once, on the first call, as a function-local static that C++ initialises once even
    // when first callers run concurrently. It turns the linear list into a constant-time lookup
    // indexed by SDL scancode.
    static const std::array<std::uint8_t, SDL_NUM_SCANCODES> table = [] {
        // Value-initialised to zeros, so every SDL key without a row in kKeys maps to 0. For
        // example, SDL_SCANCODE_F16 has no row and stays 0.
        std::array<std::uint8_t, SDL_NUM_SCANCODES> codes{};
        for (const KeyPair& key : kKeys) {
            // Rows that share a scan code each fill their own slot with the same value, as
            // SDL_SCANCODE_BACKSLASH and SDL_SCANCODE_NONUSHASH both do with Backslash. If an SDL
            // key were listed twice, its last row would win.
            codes[key.sdl] = key.scanCode;
        }
        return codes;
    }();
    // Rejects SDL_SCANCODE_UNKNOWN (0), negative values and anything at or past the array's end
    // before indexing, so no index falls outside the table; each of these returns 0, as an
    // unlisted key does.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) {
        return 0;
    }
    // Example: SDL_SCANCODE_KP_ENTER yields KeypadEnter, 0x9C, while SDL_SCANCODE_RETURN yields
    // Return, 0x1C, so the two Enter keys stay distinct for the input system.
    return table[static_cast<std::size_t>(sdlScancode)];
}

}  // namespace quor::platform::detail
