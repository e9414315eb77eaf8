// A vertical scroll bar: arrow buttons that step the position while held, a
// thumb dragged along the track, and clicks on the track that jump there.
#pragma once

#include <cstdint>
#include <string>

#include "Api.h"
#include "gui/GUIFlags.h"
#include "gui/GUIMovement.h"

namespace quor {

class GUIButton;

class QUOR_API GUIScrollBar : public GUIMovement {
public:
    explicit GUIScrollBar(EngineDevice* engine);
    // Makes the buttons (name + "::BUTTONUP", "::BUTTONDOWN",
    // "::BUTTONSCROLL") and registers them; false, registering nothing, when
    // a name is taken or a texture cannot be loaded.
    bool Initialise(const std::string& controlName, const GUIScrollBarFlags* flags);
    bool Release() override;

    // The bar takes the mouse for its buttons too, so that its arrows and
    // thumb rules run: picking a point on the bar or a button gives the bar.
    GUIControl* Pick(float x, float y) override;
    // On an arrow: steps once per repeat interval while held. On the thumb:
    // drags it with the mouse's movement.
    std::uint16_t OnLMouseDown(float x, float y) override;
    // On the track: jumps to the point.
    std::uint16_t OnLMouseClick(float x, float y) override;
    // The image; then, after a change, clamps the position and places the
    // thumb.
    bool Draw(render::Sprite* sprite) override;

    std::int32_t getPosition() const { return position; }
    // Clamped when the bar is next drawn.
    void setPosition(std::int32_t value);
    std::int32_t getMinimum() const { return minimum; }
    std::int32_t getMaximum() const { return maximum; }
    // Also clamps the position to the new range.
    void setRange(std::int32_t newMinimum, std::int32_t newMaximum);

    GUIButton* getUpButton() const { return up; }
    GUIButton* getDownButton() const { return down; }
    GUIButton* getThumb() const { return thumb; }

    // Seconds between two steps of a held arrow.
    float repeatInterval = 0.05f;

private:
    void PlaceThumb();
    // Distance between the up arrow's bottom and the down arrow's top, in
    // screen fractions.
    float TrackLength() const;

    bool changed = true;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t position = 0;
    // Starts full so that the first press steps at once.
    float repeatTimer = 0.05f;
    float dragAccumulator = 0.0f;
    // Owned by the GUI manager once registered.
    GUIButton* up = nullptr;
    GUIButton* down = nullptr;
    GUIButton* thumb = nullptr;
};

}  // namespace quor
