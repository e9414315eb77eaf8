// The window control: registers its window class, creates and shows its
// form, turns the window's messages into engine state (the quit request,
// the active flag, the input system's mouse coordinate, the GUI's mouse
// input) and handler calls, and tears itself down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Api.h"
#include "app/CWinEvent.h"
#include "platform/Messages.h"

namespace quor::platform {
class Window;
}

// A window procedure: what a window's messages are handed to.
using CWinProcedure = std::int32_t (*)(const quor::platform::Message& message);

// Window style bits the control understands.
namespace WinStyle {
// No frame or title bar.
constexpr std::uint32_t Popup = 0x80000000u;
// Shown as soon as it is created (otherwise ShowForm shows it).
constexpr std::uint32_t Visible = 0x10000000u;
// Kept for the application; it changes nothing here.
constexpr std::uint32_t SysMenu = 0x00080000u;
// What AdjustWindowForChange applies to a window that is not windowed.
constexpr std::uint32_t Fullscreen = Popup | Visible | SysMenu;
}  // namespace WinStyle

// A window class as RegClass registers it.
struct WinClassParameters {
    // Registered names are unique; an empty name cannot be registered.
    std::string className;
    // The class procedure, used by windows created without subclassing
    // (gWndProc for the default behaviour); null leaves such windows with
    // the platform's default procedure.
    CWinProcedure procedure = nullptr;
    void* instance = nullptr;
};

// What CreateForm creates a window from. The size and position slots keep
// the shell's long-standing convention, which differs from their names.
struct WinCreateParameters {
    // The window's top (y) position.
    std::int32_t cy = 0;
    // The window's left (x) position.
    std::int32_t cx = 0;
    // The window's height.
    std::int32_t y = 0;
    // The window's width.
    std::int32_t x = 0;
    // WinStyle bits: without Popup a windowed form gets a frame.
    std::uint32_t style = 0;
    std::string windowName;
    // Must name a registered class.
    std::string className;
};

// Window geometry kept by the application; the control reads width, height
// and style, the rest is the application's.
struct WinGeometry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The client width and height (GetWidth, GetHeight).
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The style in force (AdjustWindowForChange).
    std::uint32_t style = 0;
    // Window and client rectangles: left, top, right, bottom.
    std::int32_t windowRect[4] = {};
    std::int32_t clientRect[4] = {};
    std::uint32_t reserved = 0;
};

class QUOR_API CWinControl {
public:
    static constexpr int kHandlerCount = 12;
    // The two handler slots the control itself calls; the others are the
    // application's.
    static constexpr int kCommandHandler = 5;
    static constexpr int kResizeHandler = 10;

    CWinControl();
    // Disposes of the control if its owner has not.
    virtual ~CWinControl();
    CWinControl(const CWinControl&) = delete;
    CWinControl& operator=(const CWinControl&) = delete;

    // Registers the class and keeps a copy of its record, whose name Dispose
    // unregisters. An empty or already registered name shows "Failed to
    // register window." and returns false; the stored record is then left
    // as it was.
    bool RegClass(const WinClassParameters& windowClass);

    // Creates the window from `record` and takes ownership of it: the record
    // is freed on every path, success or not. A windowed form is placed at
    // the record's position; a form that is not windowed switches the
    // display to its size and covers it. With `subclass` the control's
    // EventHandler receives the window's messages, otherwise the class
    // procedure does. False (nothing reported) when the record is null, its
    // class is not registered, the control already has a window, or the
    // window (or the display switch) cannot be had.
    bool CreateForm(WinCreateParameters* record, bool subclass);

    void ShowForm(bool show);

    // Applies the stored style when windowed, WinStyle::Fullscreen otherwise.
    void AdjustWindowForChange();

    // Destroys and frees every handler; then, if the window exists,
    // destroys it and unregisters the stored class.
    void Dispose();

    // Unregisters the stored class, if a name is stored, and forgets it.
    void UnRegClass();

    // The window's identifier (what the engine device is given), 0 while
    // there is no window.
    std::uint32_t GetHWND() const { return windowId; }
    std::int32_t GetWidth() const { return geometry.width; }
    std::int32_t GetHeight() const { return geometry.height; }
    bool GetWindowed() const { return windowed; }

    // The control's window procedure.
    std::int32_t EventHandler(std::uint32_t window, quor::platform::MessageKind message,
                              std::uint32_t wordParam, std::int32_t longParam);
    // The procedure of a dialog: a command calls the command handler and
    // answers 1; everything else answers 0.
    std::int32_t DialogHandler(std::uint32_t window, quor::platform::MessageKind message,
                               std::uint32_t wordParam, std::int32_t longParam);

    // Fields the application fills and reads.
    void* instance = nullptr;
    std::uint32_t reserved = 0;
    bool windowed = true;
    WinGeometry geometry;
    std::string title;
    // True while the window is restored or maximised and has the focus.
    bool active = false;
    void* appData = nullptr;
    // Owned; Dispose frees them.
    CWinEvent* handlers[kHandlerCount] = {};
    WinClassParameters windowClass;

private:
    std::uint32_t windowId = 0;
    std::unique_ptr<quor::platform::Window> platformWindow;
};

// The default class procedure: everything goes to the platform's default.
QUOR_API std::int32_t gWndProc(const quor::platform::Message& message);
// The subclass procedure: hands the message to the window's control.
QUOR_API std::int32_t mWndProc(const quor::platform::Message& message);
// The default dialog procedure: answers 0 to everything.
QUOR_API std::int32_t gDlgProc(const quor::platform::Message& message);
// The dialog subclass procedure: hands the message to the control's
// DialogHandler.
QUOR_API std::int32_t mDlgProc(const quor::platform::Message& message);
