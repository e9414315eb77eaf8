// Scroll bars: arrows that step while held, a thumb that is dragged, a
// track that jumps to the point.
#include "gui/GUIScrollBar.h"

#include <algorithm>
#include <cmath>

#include "device/EngineDevice.h"
#include "gui/GUIButton.h"
#include "gui/GUIInputState.h"
#include "gui/GUIManager.h"

namespace quor {

GUIScrollBar::GUIScrollBar(EngineDevice* engine) : GUIMovement(engine, GUI_SCROLL_BAR) {}

// All three part names are checked before anything is built, so a clash fails with no side
// effects. The manager is required because the buttons are registered with it.
bool GUIScrollBar::Initialise(const std::string& controlName, const GUIScrollBarFlags* flags) {
    GUIManager* manager = engine != nullptr ? engine->getGUIControl() : nullptr;
    if (flags == nullptr || initialised || manager == nullptr) {
        return false;
    }
    const std::string names[3] = {controlName + "::BUTTONUP", controlName + "::BUTTONDOWN",
                                  controlName + "::BUTTONSCROLL"};
    for (const std::string& partName : names) {
        if (manager->GetControl(partName) != nullptr) {
            return false;
        }
    }
    name = controlName;
    // The bar's rectangle is set before the buttons attach, since a child's rectangle is derived
    // from its parent's local values.
    SetPosition(flags->x, flags->y);
    SetSize(flags->width, flags->height);
    GUIButton* parts[3] = {new GUIButton(engine), new GUIButton(engine), new GUIButton(engine)};
    const GUIButtonFlags* partFlags[3] = {&flags->up, &flags->down, &flags->thumb};
    bool ok = true;
    // ok short-circuits: after a failure the remaining buttons are still attached but not
    // initialised. All three are freed below.
    for (int i = 0; i < 3; ++i) {
        AttachChild(parts[i]);
        ok = ok && parts[i]->Initialise(names[i], partFlags[i]);
    }
    ok = ok && (flags->textureFile.empty() || LoadImage(flags->textureFile));
    if (!ok) {
        // The child list is emptied before the parts are deleted, so the bar keeps no dangling
        // pointers. None of the parts has been registered yet.
        children.clear();
        for (GUIButton* part : parts) {
            part->Release();
            delete part;
        }
        image.SetTexture(nullptr);
        return false;
    }
    // The parts are registered only after every step succeeded. From here on the manager frees
    // them.
    for (GUIButton* part : parts) {
        manager->AddControl(part);
    }
    up = parts[0];
    down = parts[1];
    thumb = parts[2];
    // Setting changed makes the first Draw place the thumb.
    changed = true;
    initialised = true;
    return true;
}

bool GUIScrollBar::Release() {
    // The buttons are the manager's: it releases and frees them.
    up = nullptr;
    down = nullptr;
    thumb = nullptr;
    return GUIMovement::Release();
}

void GUIScrollBar::setPosition(std::int32_t value) {
    position = value;
    changed = true;
}

// A maximum below the minimum is raised to it: setRange(5, 2) gives the range 5 to 5 and position
// 5.
void GUIScrollBar::setRange(std::int32_t newMinimum, std::int32_t newMaximum) {
    minimum = newMinimum;
    maximum = std::max(newMinimum, newMaximum);
    position = std::clamp(position, minimum, maximum);
    changed = true;
}

// A disabled or unpickable bar also hides its buttons from picking.
GUIControl* GUIScrollBar::Pick(float x, float y) {
    if (!enabled || !pickable) {
        return nullptr;
    }
    if (Contains(x, y) || ChildAt(x, y) != nullptr) {
        return this;
    }
    return nullptr;
}

// For example, an up arrow at y 0.1 with height 0.05 and a down arrow at y 0.6 give a track of
// 0.45.
float GUIScrollBar::TrackLength() const {
    if (up == nullptr || down == nullptr) {
        return 0.0f;
    }
    return down->getY() - (up->getY() + up->getHeight());
}

// repeatTimer grows only in Draw, so a held arrow steps at most once per interval of drawn time.
// The press is still reported to the script on frames that do not step.
std::uint16_t GUIScrollBar::OnLMouseDown(float x, float y) {
    GUIControl* child = ChildAt(x, y);
    if (child != nullptr && (child == up || child == down)) {
        // Held, an arrow steps once per repeat interval.
        if (repeatTimer >= repeatInterval) {
            repeatTimer = 0.0f;
            child->OnLMouseDown(x, y);
            if (child == up && position > minimum) {
                --position;
                changed = true;
            } else if (child == down && position < maximum) {
                ++position;
                changed = true;
            }
        }
        return RaiseScript(scripting::GUI_LMOUSE_DOWN, x, y);
    }
    if (child != nullptr && child == thumb) {
        child->OnLMouseDown(x, y);
        const float track = TrackLength();
        const int height = ScreenHeight();
        // With nothing to scroll the thumb stays where it is.
        if (maximum > 0 && track > 0.0f && height > 0) {
            // One step of the position is one maximum-th of the track. With a track of 0.45 and
            // maximum 9, a step is 0.05. A drag of 60 pixels on a height of 600 adds 0.1, which is
            // two steps. Any remainder stays in the accumulator for the next press.
            const float step = track / static_cast<float>(maximum);
            dragAccumulator +=
                static_cast<float>(GetGUIInputState().moveY) / static_cast<float>(height);
            while (dragAccumulator >= step) {
                dragAccumulator -= step;
                position = std::min(position + 1, maximum);
            }
            while (dragAccumulator <= -step) {
                dragAccumulator += step;
                position = std::max(position - 1, minimum);
            }
            changed = true;
        }
        return RaiseScript(scripting::GUI_LMOUSE_DOWN, x, y);
    }
    // Any other child takes the press itself, and the bar raises no script of its own.
    if (child != nullptr) {
        return child->OnLMouseDown(x, y);
    }
    return RaiseScript(scripting::GUI_LMOUSE_DOWN, x, y);
}

std::uint16_t GUIScrollBar::OnLMouseClick(float x, float y) {
    if (GUIControl* child = ChildAt(x, y); child != nullptr) {
        return child->OnLMouseClick(x, y);
    }
    // With the track top at 0.15, a track of 0.45, maximum 10 and a click at y 0.375, along is
    // 0.5. floor(5 + 0.49) gives position 5. The result is then clamped to the range.
    const float track = TrackLength();
    if (up != nullptr && track > 0.0f) {
        const float along = (y - (up->getY() + up->getHeight())) / track;
        position =
            static_cast<std::int32_t>(std::floor(along * static_cast<float>(maximum) + 0.49f));
        position = std::clamp(position, minimum, maximum);
        changed = true;
    }
    return RaiseScript(scripting::GUI_LMOUSE_CLICK, x, y);
}

// The thumb is placed using local values relative to the bar. Take a track top of 0.15, a down
// arrow at 0.85 and a thumb height of 0.1: room is 0.6, and position 3 of maximum 6 puts the thumb
// at 0.45. With maximum 0 it sits at the track top.
void GUIScrollBar::PlaceThumb() {
    position = std::clamp(position, minimum, maximum);
    if (up == nullptr || down == nullptr || thumb == nullptr) {
        return;
    }
    const float trackTop = up->getLocalY() + up->getLocalHeight();
    const float room = down->getLocalY() - trackTop - thumb->getLocalHeight();
    const float along =
        maximum > 0 ? static_cast<float>(position) / static_cast<float>(maximum) : 0.0f;
    thumb->SetPosition(thumb->getLocalX(), trackTop + room * along);
}

// An uninitialised bar draws nothing and still succeeds. The buttons are not drawn here.
// DrawWithChildren draws them after the bar, so a thumb moved below already shows in the same
// frame.
bool GUIScrollBar::Draw(render::Sprite* sprite) {
    if (!initialised) {
        return true;
    }
    if (!DrawImage(sprite)) {
        return false;
    }
    if (engine != nullptr) {
        // The timer keeps growing while no arrow is held, so the next press steps at once.
        repeatTimer += engine->getTimer()->smoothDeltaTime;
    }
    if (changed) {
        PlaceThumb();
        changed = false;
    }
    return true;
}

}  // namespace quor
