// The window message pump: window events become message records in one
// queue for the program, which a program's loop peeks, waits for and
// dispatches to the procedure registered for each window. Everything runs
// on the thread that owns the windows.
#pragma once

#include <cstdint>
#include <functional>

#include "Api.h"

namespace quor::platform {

enum class MessageKind : std::uint32_t {
    None,
    Destroy,
    // The user asked to close the window.
    Close,
    // Word parameter: one of the SizeType values; long parameter: the client
    // width in the low and the height in the high 16 bits.
    Size,
    // Word parameter: 0 when the window lost the focus, 1 when it gained it.
    Activate,
    // The pointer entered the window: the procedure chooses the cursor.
    SetCursor,
    // The program's own commands; both parameters are the program's.
    Command,
    // A resize by the user has ended.
    ExitSizeMove,
    // Long parameter: x in the low and y in the high 16 bits, window pixels.
    MouseMove,
    // Button messages carry the pointer position as MouseMove does.
    LeftButtonDown,
    LeftButtonUp,
    RightButtonDown,
    RightButtonUp,
    MiddleButtonDown,
    MiddleButtonUp,
    // Word parameter: the key's virtual-key code (see VirtualKey).
    KeyDown,
    KeyUp,
    // The program should end; the word parameter is the exit code.
    Quit,
};

namespace SizeType {
constexpr std::uint32_t Restored = 0;
constexpr std::uint32_t Minimised = 1;
constexpr std::uint32_t Maximised = 2;
}  // namespace SizeType

// Virtual-key codes of key messages. Letters are their upper-case character
// ('A' to 'Z'), digits their character ('0' to '9'). Keys not listed here
// produce no key message (the input system still sees them).
namespace VirtualKey {
constexpr std::uint32_t Backspace = 8;
constexpr std::uint32_t Tab = 9;
constexpr std::uint32_t Return = 13;
constexpr std::uint32_t Escape = 27;
constexpr std::uint32_t Space = 32;
constexpr std::uint32_t End = 35;
constexpr std::uint32_t Home = 36;
constexpr std::uint32_t Left = 37;
constexpr std::uint32_t Up = 38;
constexpr std::uint32_t Right = 39;
constexpr std::uint32_t Down = 40;
constexpr std::uint32_t Delete = 46;
// F1 to F12 are F1 + 0 to F1 + 11.
constexpr std::uint32_t F1 = 112;
}  // namespace VirtualKey

struct Message {
    // The window's identifier (platform::Window::getId); 0 for messages to
    // the program rather than a window (quit).
    std::uint32_t window = 0;
    MessageKind kind = MessageKind::None;
    std::uint32_t wordParam = 0;
    std::int32_t longParam = 0;
};

// Packs two 16-bit values, x low and y high, as size and mouse messages do.
constexpr std::int32_t PackLowHigh(int low, int high) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                                     ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16));
}

using WindowProcedure = std::function<std::int32_t(const Message&)>;

// Takes the next message without waiting. False when none is pending. A
// quit message is returned like any other (kind Quit).
QUOR_API bool PeekMessage(Message* message);

// Takes the next message, waiting for one if none is pending. False when
// the message taken is the quit message, and also, with kind None, when no
// message can ever arrive because no window (and so no event system)
// exists; waiting then would never end.
QUOR_API bool GetMessage(Message* message);

// Hands the message to the procedure registered for its window, or to
// DefaultWindowProcedure when there is none, and returns the procedure's
// result. Messages for a window that no longer exists are dropped (0).
QUOR_API std::int32_t DispatchMessage(const Message& message);

// Appends a message to the queue. The queue holds the latest 10000
// messages: a program that never takes its messages loses the oldest.
QUOR_API void PostMessage(const Message& message);

// Asks the program to end: one quit message follows the messages pending
// now, however often this is called before it is taken.
QUOR_API void PostQuitMessage(int exitCode);

// True while a quit request waits to be taken.
QUOR_API bool IsQuitPosted();

// Dispatches every message pending now, for programs without a loop of
// their own. A quit request stays pending for the program to see.
QUOR_API void PumpMessages();

// Registers the procedure that receives the messages of a window, replacing
// any earlier one. A procedure may replace or remove itself while it runs.
QUOR_API void SetWindowProcedure(std::uint32_t window, WindowProcedure procedure);
QUOR_API void RemoveWindowProcedure(std::uint32_t window);

// What a window without a procedure of its own does: a close request ends
// the program (a quit request); everything else is ignored. Returns 0.
QUOR_API std::int32_t DefaultWindowProcedure(const Message& message);

// Shows or hides the pointer while it is over the program's windows.
QUOR_API void ShowCursor(bool show);
QUOR_API bool IsCursorShown();

}  // namespace quor::platform
