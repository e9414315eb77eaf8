// The link from a control to the scroll bar that scrolls it.
#include "gui/GUIScrollBarControl.h"

namespace quor {

void GUIScrollBarControl::LinkScrollBar(GUIScrollBar* bar) {
    scrollBar = bar;
}

void GUIScrollBarControl::UnlinkScrollBar() {
    scrollBar = nullptr;
}

}  // namespace quor
