// The program's one record of what the window procedures saw of the mouse.
#include "app/WinMouseInput.h"

WinMouseInput& GetWinMouseInput() {
    static WinMouseInput input;
    return input;
}
