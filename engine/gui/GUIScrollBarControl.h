// A control's link to a scroll bar: the list box scrolls by the position of
// the bar it is linked to.
#pragma once

#include "Api.h"

namespace quor {

class GUIScrollBar;

class QUOR_API GUIScrollBarControl {
public:
    virtual ~GUIScrollBarControl() = default;
    // Links the bar (null unlinks) and lets the owner set its range.
    virtual void LinkScrollBar(GUIScrollBar* bar);
    virtual void UnlinkScrollBar();
    GUIScrollBar* getScrollBar() const { return scrollBar; }

protected:
    // Not owned.
    GUIScrollBar* scrollBar = nullptr;
};

}  // namespace quor
