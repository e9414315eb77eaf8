// Keyboard scan codes as the input system numbers its keyboard keys: the PC
// keyboard's set-1 make codes, with 0x80 added for the keys that send an
// extended (0xE0) prefix. These are the indices of the keyboard table of an
// input set and the offsets of keyboard device events.
#pragma once

#include <cstdint>

namespace quor::platform {

namespace ScanCode {
// The smallest value here. 0 names no key, since ScanCodeOfSdlKey returns 0 for keys without a
// scan code.
constexpr std::uint8_t Escape = 0x01;
// Digits run 0x02 to 0x0B in keyboard order with 0 last, so Digit1 + (n - 1) gives the digit n
// only for 1 to 9.
constexpr std::uint8_t Digit1 = 0x02;
constexpr std::uint8_t Digit2 = 0x03;
constexpr std::uint8_t Digit3 = 0x04;
constexpr std::uint8_t Digit4 = 0x05;
constexpr std::uint8_t Digit5 = 0x06;
constexpr std::uint8_t Digit6 = 0x07;
constexpr std::uint8_t Digit7 = 0x08;
constexpr std::uint8_t Digit8 = 0x09;
constexpr std::uint8_t Digit9 = 0x0A;
constexpr std::uint8_t Digit0 = 0x0B;
constexpr std::uint8_t Minus = 0x0C;
constexpr std::uint8_t Equals = 0x0D;
constexpr std::uint8_t Backspace = 0x0E;
constexpr std::uint8_t Tab = 0x0F;
// Letters follow the keyboard rows, not the alphabet (Q 0x10, W 0x11, A 0x1E, Z 0x2C), so a
// letter's code cannot be worked out from its character.
constexpr std::uint8_t Q = 0x10;
constexpr std::uint8_t W = 0x11;
constexpr std::uint8_t E = 0x12;
constexpr std::uint8_t R = 0x13;
constexpr std::uint8_t T = 0x14;
constexpr std::uint8_t Y = 0x15;
constexpr std::uint8_t U = 0x16;
constexpr std::uint8_t I = 0x17;
constexpr std::uint8_t O = 0x18;
constexpr std::uint8_t P = 0x19;
constexpr std::uint8_t LeftBracket = 0x1A;
constexpr std::uint8_t RightBracket = 0x1B;
// Return 0x1C plus 0x80 is KeypadEnter 0x9C, its extended counterpart.
constexpr std::uint8_t Return = 0x1C;
// Plus 0x80 gives RightControl 0x9D; LeftAlt 0x38 and RightAlt 0xB8 pair the same way.
constexpr std::uint8_t LeftControl = 0x1D;
constexpr std::uint8_t A = 0x1E;
constexpr std::uint8_t S = 0x1F;
constexpr std::uint8_t D = 0x20;
constexpr std::uint8_t F = 0x21;
constexpr std::uint8_t G = 0x22;
constexpr std::uint8_t H = 0x23;
constexpr std::uint8_t J = 0x24;
constexpr std::uint8_t K = 0x25;
constexpr std::uint8_t L = 0x26;
constexpr std::uint8_t Semicolon = 0x27;
constexpr std::uint8_t Apostrophe = 0x28;
constexpr std::uint8_t Grave = 0x29;
constexpr std::uint8_t LeftShift = 0x2A;
// Also the ISO keyboard's key beside Return.
constexpr std::uint8_t Backslash = 0x2B;
constexpr std::uint8_t Z = 0x2C;
constexpr std::uint8_t X = 0x2D;
constexpr std::uint8_t C = 0x2E;
constexpr std::uint8_t V = 0x2F;
constexpr std::uint8_t B = 0x30;
constexpr std::uint8_t N = 0x31;
constexpr std::uint8_t M = 0x32;
constexpr std::uint8_t Comma = 0x33;
constexpr std::uint8_t Period = 0x34;
constexpr std::uint8_t Slash = 0x35;
constexpr std::uint8_t RightShift = 0x36;
constexpr std::uint8_t KeypadMultiply = 0x37;
constexpr std::uint8_t LeftAlt = 0x38;
constexpr std::uint8_t Space = 0x39;
constexpr std::uint8_t CapsLock = 0x3A;
// F1 to F10 are contiguous from 0x3B to 0x44, but F11 and F12 are 0x57 and 0x58 and F13 to F15 are
// 0x64 to 0x66. Past F10, no code is F1 plus an offset.
constexpr std::uint8_t F1 = 0x3B;
constexpr std::uint8_t F2 = 0x3C;
constexpr std::uint8_t F3 = 0x3D;
constexpr std::uint8_t F4 = 0x3E;
constexpr std::uint8_t F5 = 0x3F;
constexpr std::uint8_t F6 = 0x40;
constexpr std::uint8_t F7 = 0x41;
constexpr std::uint8_t F8 = 0x42;
constexpr std::uint8_t F9 = 0x43;
constexpr std::uint8_t F10 = 0x44;
constexpr std::uint8_t NumLock = 0x45;
constexpr std::uint8_t ScrollLock = 0x46;
// Each keypad key from here to KeypadPeriod, except Minus and Plus, plus 0x80 gives a navigation
// key: Keypad7 0x47 becomes Home 0xC7, Keypad8 0x48 becomes Up 0xC8, and so on through Keypad0 to
// Insert 0xD2 and KeypadPeriod to Delete 0xD3.
constexpr std::uint8_t Keypad7 = 0x47;
constexpr std::uint8_t Keypad8 = 0x48;
constexpr std::uint8_t Keypad9 = 0x49;
constexpr std::uint8_t KeypadMinus = 0x4A;
constexpr std::uint8_t Keypad4 = 0x4B;
constexpr std::uint8_t Keypad5 = 0x4C;
constexpr std::uint8_t Keypad6 = 0x4D;
constexpr std::uint8_t KeypadPlus = 0x4E;
constexpr std::uint8_t Keypad1 = 0x4F;
constexpr std::uint8_t Keypad2 = 0x50;
constexpr std::uint8_t Keypad3 = 0x51;
constexpr std::uint8_t Keypad0 = 0x52;
constexpr std::uint8_t KeypadPeriod = 0x53;
// The ISO keyboard's extra key beside the left Shift.
constexpr std::uint8_t NonUsBackslash = 0x56;
constexpr std::uint8_t F11 = 0x57;
constexpr std::uint8_t F12 = 0x58;
constexpr std::uint8_t F13 = 0x64;
constexpr std::uint8_t F14 = 0x65;
constexpr std::uint8_t F15 = 0x66;
// Japanese and Brazilian keyboards.
constexpr std::uint8_t Kana = 0x70;
constexpr std::uint8_t Ro = 0x73;
constexpr std::uint8_t Convert = 0x79;
constexpr std::uint8_t NoConvert = 0x7B;
constexpr std::uint8_t Yen = 0x7D;
constexpr std::uint8_t KeypadComma = 0x7E;
// The first value at or above 0x80; every constant from here to the end is an extended key.
constexpr std::uint8_t KeypadEquals = 0x8D;
constexpr std::uint8_t PreviousTrack = 0x90;
constexpr std::uint8_t NextTrack = 0x99;
constexpr std::uint8_t KeypadEnter = 0x9C;
constexpr std::uint8_t RightControl = 0x9D;
constexpr std::uint8_t Mute = 0xA0;
constexpr std::uint8_t Calculator = 0xA1;
constexpr std::uint8_t PlayPause = 0xA2;
constexpr std::uint8_t MediaStop = 0xA4;
constexpr std::uint8_t VolumeDown = 0xAE;
constexpr std::uint8_t VolumeUp = 0xB0;
constexpr std::uint8_t WebHome = 0xB2;
// Slash 0x35 plus 0x80; PrintScreen 0xB7 is likewise KeypadMultiply 0x37 plus 0x80.
constexpr std::uint8_t KeypadDivide = 0xB5;
constexpr std::uint8_t PrintScreen = 0xB7;
constexpr std::uint8_t RightAlt = 0xB8;
constexpr std::uint8_t Pause = 0xC5;
constexpr std::uint8_t Home = 0xC7;
constexpr std::uint8_t Up = 0xC8;
constexpr std::uint8_t PageUp = 0xC9;
constexpr std::uint8_t Left = 0xCB;
constexpr std::uint8_t Right = 0xCD;
constexpr std::uint8_t End = 0xCF;
constexpr std::uint8_t Down = 0xD0;
constexpr std::uint8_t PageDown = 0xD1;
constexpr std::uint8_t Insert = 0xD2;
constexpr std::uint8_t Delete = 0xD3;
constexpr std::uint8_t LeftSystem = 0xDB;
constexpr std::uint8_t RightSystem = 0xDC;
constexpr std::uint8_t Menu = 0xDD;
constexpr std::uint8_t Power = 0xDE;
constexpr std::uint8_t Sleep = 0xDF;
constexpr std::uint8_t WebSearch = 0xE5;
constexpr std::uint8_t WebFavorites = 0xE6;
constexpr std::uint8_t WebRefresh = 0xE7;
constexpr std::uint8_t WebStop = 0xE8;
constexpr std::uint8_t WebForward = 0xE9;
constexpr std::uint8_t WebBack = 0xEA;
constexpr std::uint8_t MyComputer = 0xEB;
constexpr std::uint8_t Mail = 0xEC;
// The largest value, 0xED. Any new constant must stay at or below 0xFF to fit std::uint8_t, the
// type of these constants, of the table entries and of ScanCodeOfSdlKey's result.
constexpr std::uint8_t MediaSelect = 0xED;
}  // namespace ScanCode

namespace detail {

// The scan code of an SDL_Scancode, 0 for keys that have none.
std::uint8_t ScanCodeOfSdlKey(int sdlScancode);

}  // namespace detail

}  // namespace quor::platform
