// The window control over the platform window and the message pump.
#include "app/CWinControl.h"

#include <map>
#include <utility>

#include "app/WinMouseInput.h"
#include "input/CInputSystem.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

using quor::platform::Message;
using quor::platform::MessageKind;

namespace {

// Registered classes by name.
std::map<std::string, WinClassParameters>& Classes() {
    // A function-local static is built on first use, so it exists whenever a control registers,
    // whatever the order in which static objects are constructed; class names are unique across
    // all controls.
    static std::map<std::string, WinClassParameters> classes;
    return classes;
}

// The control of each window, found by the subclass procedures.
std::map<std::uint32_t, CWinControl*>& Controls() {
    // CreateForm adds a control under its window's identifier and Dispose removes it.
    static std::map<std::uint32_t, CWinControl*> controls;
    return controls;
}

// Null for a window that has no control, such as before CreateForm has mapped it or after Dispose.
CWinControl* ControlOf(std::uint32_t window) {
    const auto found = Controls().find(window);
    return found == Controls().end() ? nullptr : found->second;
}

// Press leaves `released` as it was; only Release sets it.
void Press(WinMouseButton& button) {
    button.down = true;
    button.up = false;
}

void Release(WinMouseButton& button) {
    button.down = false;
    button.up = true;
    button.released = true;
}

}  // namespace

CWinControl::CWinControl() = default;

CWinControl::~CWinControl() {
    Dispose();
}

bool CWinControl::RegClass(const WinClassParameters& record) {
    // The empty name is checked before emplace, which fails on a name already registered;
    // windowClass is only replaced on success.
    if (record.className.empty() || !Classes().emplace(record.className, record).second) {
        quor::platform::ShowMessageBox("Error:", "Failed to register window.");
        return false;
    }
    windowClass = record;
    return true;
}

bool CWinControl::CreateForm(WinCreateParameters* record, bool subclass) {
    // The record is ours from here on, whatever happens.
    const std::unique_ptr<WinCreateParameters> owned(record);
    // A control has at most one window.
    if (owned == nullptr || platformWindow != nullptr) {
        return false;
    }
    const auto windowClassFound = Classes().find(owned->className);
    if (windowClassFound == Classes().end()) {
        return false;
    }

    quor::platform::WindowParameters parameters;
    parameters.title = owned->windowName;
    // `windowed` is read here, so it must be set before CreateForm.
    if (!windowed) {
        parameters.placement = quor::platform::WindowPlacement::DisplayMode;
    } else if ((owned->style & WinStyle::Popup) != 0) {
        parameters.placement = quor::platform::WindowPlacement::Borderless;
    } else {
        parameters.placement = quor::platform::WindowPlacement::Framed;
    }
    // The slots are crossed over: cx is the left edge and x is the width.
    parameters.x = owned->cx;
    parameters.y = owned->cy;
    parameters.width = owned->x;
    parameters.height = owned->y;
    parameters.visible = (owned->style & WinStyle::Visible) != 0;
    platformWindow = quor::platform::Window::Create(parameters, nullptr);
    if (platformWindow == nullptr) {
        return false;
    }
    windowId = platformWindow->getId();

    // The control is mapped before mWndProc is installed, so that procedure can find it for the
    // window's messages.
    Controls()[windowId] = this;
    if (subclass) {
        quor::platform::SetWindowProcedure(windowId, mWndProc);
    } else if (windowClassFound->second.procedure != nullptr) {
        quor::platform::SetWindowProcedure(windowId, windowClassFound->second.procedure);
    }
    return true;
}

void CWinControl::ShowForm(bool show) {
    if (platformWindow == nullptr) {
        return;
    }
    if (show) {
        platformWindow->Show();
    } else {
        platformWindow->Hide();
    }
}

void CWinControl::AdjustWindowForChange() {
    if (platformWindow == nullptr) {
        return;
    }
    // Fullscreen includes Popup, so the border comes off, and Visible, so the window is shown; a
    // windowed style without Visible is not hidden, it stays as it was.
    const std::uint32_t style = windowed ? geometry.style : WinStyle::Fullscreen;
    platformWindow->setBordered((style & WinStyle::Popup) == 0);
    if ((style & WinStyle::Visible) != 0) {
        platformWindow->Show();
    }
}

void CWinControl::Dispose() {
    // Slots are nulled so a second Dispose, such as the destructor's after an explicit call,
    // deletes nothing twice.
    for (CWinEvent*& handler : handlers) {
        delete handler;
        handler = nullptr;
    }
    if (platformWindow != nullptr) {
        // The procedure and the map entry go before the window, so mWndProc no longer finds this
        // control; the class is only unregistered when a window existed.
        quor::platform::RemoveWindowProcedure(windowId);
        Controls().erase(windowId);
        platformWindow.reset();
        windowId = 0;
        UnRegClass();
    }
}

void CWinControl::UnRegClass() {
    if (!windowClass.className.empty()) {
        Classes().erase(windowClass.className);
        windowClass.className.clear();
    }
}

std::int32_t CWinControl::EventHandler(std::uint32_t window, MessageKind message,
                                       std::uint32_t wordParam, std::int32_t longParam) {
    // Escape ends the program, and the key message still goes on to the
    // default procedure. Only a key press is read as Escape: the word
    // parameter of other messages means something else.
    if (message == MessageKind::KeyDown && wordParam == quor::platform::VirtualKey::Escape) {
        quor::platform::PostQuitMessage(0);
    }

    WinMouseInput& mouse = GetWinMouseInput();
    // The resize slot may be null and is checked before each call.
    CWinEvent* const resize = handlers[kResizeHandler];
    switch (message) {
        // Both only post the quit request; the window itself is left to Dispose.
        case MessageKind::Destroy:
        case MessageKind::Close:
            quor::platform::PostQuitMessage(0);
            return 0;
        case MessageKind::Size:
            // Other size types change nothing and are still answered 0.
            if (wordParam == quor::platform::SizeType::Restored ||
                wordParam == quor::platform::SizeType::Maximised) {
                active = true;
                if (resize != nullptr) {
                    resize->OnEvent(wordParam, longParam);
                }
            } else if (wordParam == quor::platform::SizeType::Minimised) {
                active = false;
            }
            return 0;
        case MessageKind::Activate:
            // Values other than 0, 1 and 2 leave `active` unchanged.
            if (wordParam == 0) {
                active = false;
            } else if (wordParam == 1 || wordParam == 2) {
                active = true;
            }
            return 0;
        case MessageKind::SetCursor:
            // Answering 1 keeps the message from the default procedure, which could show the
            // cursor again.
            quor::platform::ShowCursor(false);
            return 1;
        case MessageKind::Command:
            if (handlers[kCommandHandler] != nullptr) {
                handlers[kCommandHandler]->OnEvent(wordParam, longParam);
            }
            return 0;
        case MessageKind::ExitSizeMove:
            if (resize != nullptr) {
                resize->OnEvent(wordParam, longParam);
            }
            return 0;
        case MessageKind::MouseMove: {
            // x in the low and y in the high 16 bits, each signed.
            POINTS coord;
            // The int16 casts sign-extend, so points left of or above the window come out
            // negative: longParam 0x0005FFFE gives x = -2 and y = 5.
            coord.x = static_cast<std::int16_t>(longParam & 0xFFFF);
            coord.y =
                static_cast<std::int16_t>((static_cast<std::uint32_t>(longParam) >> 16) & 0xFFFF);
            // The same coordinate goes to the input system and to the GUI's mouse input.
            CInputSystem::GetInstance()->SetMouseScreenCoord(coord);
            mouse.reportedX = coord.x;
            mouse.reportedY = coord.y;
            return 0;
        }
        // Button messages are consumed here and never reach the default procedure.
        case MessageKind::LeftButtonDown:
            Press(mouse.left);
            return 0;
        case MessageKind::LeftButtonUp:
            Release(mouse.left);
            return 0;
        case MessageKind::RightButtonDown:
            Press(mouse.right);
            return 0;
        case MessageKind::RightButtonUp:
            Release(mouse.right);
            return 0;
        case MessageKind::MiddleButtonDown:
            Press(mouse.middle);
            return 0;
        case MessageKind::MiddleButtonUp:
            Release(mouse.middle);
            return 0;
        default: {
            // Anything not handled above goes to the platform's default with its fields unchanged.
            Message forwarded;
            forwarded.window = window;
            forwarded.kind = message;
            forwarded.wordParam = wordParam;
            forwarded.longParam = longParam;
            return quor::platform::DefaultWindowProcedure(forwarded);
        }
    }
}

std::int32_t CWinControl::DialogHandler(std::uint32_t, MessageKind message, std::uint32_t wordParam,
                                        std::int32_t longParam) {
    // Answers 1 only when a command handler is installed.
    if (message == MessageKind::Command && handlers[kCommandHandler] != nullptr) {
        handlers[kCommandHandler]->OnEvent(wordParam, longParam);
        return 1;
    }
    return 0;
}

std::int32_t gWndProc(const Message& message) {
    return quor::platform::DefaultWindowProcedure(message);
}

std::int32_t mWndProc(const Message& message) {
    // A message for a window with no control gets the default behaviour.
    CWinControl* const control = ControlOf(message.window);
    if (control == nullptr) {
        return quor::platform::DefaultWindowProcedure(message);
    }
    return control->EventHandler(message.window, message.kind, message.wordParam,
                                 message.longParam);
}

std::int32_t gDlgProc(const Message&) {
    return 0;
}

std::int32_t mDlgProc(const Message& message) {
    // Without a control the dialog message is answered 0, like gDlgProc.
    CWinControl* const control = ControlOf(message.window);
    if (control == nullptr) {
        return 0;
    }
    return control->DialogHandler(message.window, message.kind, message.wordParam,
                                  message.longParam);
}
