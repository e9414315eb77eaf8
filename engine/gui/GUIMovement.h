// The geometry every concrete control shares: local and absolute position
// and size in screen fractions, the pixel rectangle, rotation about a
// pivot, and the image the control draws with its packed colour.
#pragma once

#include <cstdint>
#include <string>

#include "Api.h"
#include "gui/GUIControl.h"
#include "math/Matrix.h"
#include "render/Types.h"

namespace quor {

namespace render {
class Texture;
}

// A control's image and colour. The fades write the alpha.
struct QUOR_API GUIImage {
    // One reference held by the control; null: nothing drawn.
    render::Texture* texture = nullptr;
    std::uint8_t red = 255;
    std::uint8_t green = 255;
    std::uint8_t blue = 255;
    // Not clamped: a relative fade may take it past 255; the packed colour
    // keeps its low 8 bits.
    std::uint32_t alpha = 255;
    // (alpha << 24) | (red << 16) | (green << 8) | blue.
    render::Color color = 0xFFFFFFFFu;
    // Texels drawn; an empty rectangle draws the whole texture.
    render::Rect source;
    std::uint32_t textureWidth = 0;
    std::uint32_t textureHeight = 0;
    // Moves the image down by this fraction of its own height.
    float offset = 0.0f;

    void Pack();
    // Takes `value` (adding a reference) in place of the current texture,
    // whose reference is released, and reads its size.
    void SetTexture(render::Texture* value);
};

// Where the rotation pivot sits on the pixel rectangle.
enum GUIPivotMode : std::int32_t {
    GUI_PIVOT_TOP_LEFT = 0,
    GUI_PIVOT_TOP_RIGHT = 1,
    GUI_PIVOT_CENTRE = 2,
    GUI_PIVOT_BOTTOM_LEFT = 3,
    GUI_PIVOT_BOTTOM_RIGHT = 4,
    // Any other mode keeps the pivot as set.
    GUI_PIVOT_FIXED = -1,
};

class QUOR_API GUIMovement : public GUIControl {
public:
    GUIMovement(EngineDevice* engine, std::int32_t kind);
    ~GUIMovement() override;

    bool Release() override;
    bool Draw(render::Sprite* sprite) override;
    bool Contains(float x, float y) const override;
    GUIImage* getImage() override { return &image; }
    void UpdateRect() override;

    // Local values, relative to the parent when there is one.
    void SetPosition(float x, float y);
    void SetSize(float width, float height);

    float getLocalX() const { return localX; }
    float getLocalY() const { return localY; }
    float getLocalWidth() const { return localWidth; }
    float getLocalHeight() const { return localHeight; }
    // Screen fractions.
    float getX() const { return absoluteX; }
    float getY() const { return absoluteY; }
    float getWidth() const { return absoluteWidth; }
    float getHeight() const { return absoluteHeight; }
    // Back-buffer pixels.
    const render::Rect& getPixelRect() const { return pixelRect; }

    // Degrees, about the pivot; children turn with their parent.
    float rotation = 0.0f;
    // Pixels; recomputed from the rectangle before each draw by pivotMode.
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    std::int32_t pivotMode = GUI_PIVOT_TOP_LEFT;

    GUIImage image;

protected:
    // Loads a file through the texture manager into the image. False when
    // it cannot be loaded.
    bool LoadImage(const std::string& file);
    // The frame's initialisation: name, image, rectangle.
    bool InitialiseFrame(const std::string& controlName, const std::string& textureFile, float x,
                         float y, float width, float height);
    void UpdatePivot();
    // Rotation about the pivot, then the parent's about its pivot.
    math::Matrix RotationTransform() const;
    // The image scaled onto the pixel rectangle, then rotated.
    math::Matrix ImageTransform() const;
    bool DrawImage(render::Sprite* sprite);
    int ScreenWidth() const;
    int ScreenHeight() const;

    float localX = 0.0f;
    float localY = 0.0f;
    float localWidth = 0.0f;
    float localHeight = 0.0f;
    float absoluteX = 0.0f;
    float absoluteY = 0.0f;
    float absoluteWidth = 0.0f;
    float absoluteHeight = 0.0f;
    render::Rect pixelRect;
};

}  // namespace quor
