// Control geometry: rectangles from local values and the parent, the
// pivot, and the image transform.
#include "gui/GUIMovement.h"

#include "device/EngineDevice.h"
#include "graphic/TextureControl.h"
#include "render/Sprite.h"
#include "render/Texture.h"

namespace quor {

namespace {
// Rotation is kept in degrees, while the rotation matrix is built from radians.
constexpr float kDegreesToRadians = 0.017453292f;
}

// Drawing reads only the packed colour, so a change to any channel shows only after this runs.
void GUIImage::Pack() {
    color = render::MakeColor(alpha, red, green, blue);
}

// Passing the current texture returns at once, so the reference count and the stored size stay as
// they are. The new reference is added before the old one is released. A null texture, or one
// whose level 0 cannot be described, leaves a size of 0 by 0. ImageTransform then scales a
// whole-texture draw by 0.
void GUIImage::SetTexture(render::Texture* value) {
    if (value == texture) {
        return;
    }
    if (value != nullptr) {
        value->AddRef();
    }
    if (texture != nullptr) {
        texture->Release();
    }
    texture = value;
    render::SurfaceDesc desc;
    if (texture != nullptr && texture->GetLevelDesc(0, &desc)) {
        textureWidth = desc.width;
        textureHeight = desc.height;
    } else {
        textureWidth = 0;
        textureHeight = 0;
    }
}

GUIMovement::GUIMovement(EngineDevice* engine, std::int32_t kind) : GUIControl(engine, kind) {}

// Drops the texture reference even when Release was never called.
GUIMovement::~GUIMovement() {
    image.SetTexture(nullptr);
}

// Only an initialised control releases, so a second call returns false. The flag is cleared, which
// lets an Initialise that checks it succeed again.
bool GUIMovement::Release() {
    if (!initialised) {
        return false;
    }
    image.SetTexture(nullptr);
    initialised = false;
    return true;
}

// Without an engine this is 0, which collapses every pixel rectangle to the origin.
int GUIMovement::ScreenWidth() const {
    return engine != nullptr ? engine->getWidth() : 0;
}

int GUIMovement::ScreenHeight() const {
    return engine != nullptr ? engine->getHeight() : 0;
}

// Each setter recomputes the absolute and pixel rectangles, the children's included.
void GUIMovement::SetPosition(float x, float y) {
    localX = x;
    localY = y;
    UpdateRect();
}

void GUIMovement::SetSize(float width, float height) {
    localWidth = width;
    localHeight = height;
    UpdateRect();
}

// For example, a parent with local values (0.1, 0.2, 0.5, 0.5) and a child with (0.2, 0.2, 0.5,
// 0.5) give the child absolute x 0.2, y 0.3, width 0.25 and height 0.25.
void GUIMovement::UpdateRect() {
    // A child's fractions are of its parent's local rectangle.
    const auto* parentMovement = dynamic_cast<const GUIMovement*>(parent);
    if (parentMovement != nullptr) {
        absoluteX = localX * parentMovement->localWidth + parentMovement->localX;
        absoluteY = localY * parentMovement->localHeight + parentMovement->localY;
        absoluteWidth = localWidth * parentMovement->localWidth;
        absoluteHeight = localHeight * parentMovement->localHeight;
    } else {
        absoluteX = localX;
        absoluteY = localY;
        absoluteWidth = localWidth;
        absoluteHeight = localHeight;
    }
    // Each pixel edge is truncated after its product. On 800 by 600, the child above gets left
    // 160, top 180, right 160 + 200 = 360 and bottom 180 + 150 = 330.
    const auto w = static_cast<float>(ScreenWidth());
    const auto h = static_cast<float>(ScreenHeight());
    pixelRect.left = static_cast<std::int32_t>(w * absoluteX);
    pixelRect.top = static_cast<std::int32_t>(h * absoluteY);
    pixelRect.right = static_cast<std::int32_t>(w * absoluteX + w * absoluteWidth);
    pixelRect.bottom = static_cast<std::int32_t>(h * absoluteY + h * absoluteHeight);
    // Recursing here makes a move or resize carry the whole subtree along. Each child derives its
    // rectangle from this control's local values.
    for (GUIControl* child : children) {
        child->UpdateRect();
    }
}

// The hit test is in screen fractions against the unrotated absolute rectangle, and edges count as
// inside.
bool GUIMovement::Contains(float x, float y) const {
    return x >= absoluteX && x <= absoluteX + absoluteWidth && y >= absoluteY &&
           y <= absoluteY + absoluteHeight;
}

// Returns false with no engine, no texture manager or no texture. On failure the current image is
// kept.
bool GUIMovement::LoadImage(const std::string& file) {
    graphic::TextureControl* textures = engine != nullptr ? engine->getTextureControl() : nullptr;
    render::Texture* texture = textures != nullptr ? textures->getTexture(file) : nullptr;
    if (texture == nullptr) {
        return false;
    }
    image.SetTexture(texture);
    return true;
}

// The name is assigned before the image loads, so it stays set even when the load fails. An empty
// file name skips loading.
bool GUIMovement::InitialiseFrame(const std::string& controlName, const std::string& textureFile,
                                  float x, float y, float width, float height) {
    name = controlName;
    if (!textureFile.empty() && !LoadImage(textureFile)) {
        return false;
    }
    // Both setters recompute the rectangle, and the second call works with the final position and
    // size.
    SetPosition(x, y);
    SetSize(width, height);
    initialised = true;
    return true;
}

// The sums are made in integers before the halving. For the rectangle 160, 180, 360, 330, the
// centre pivot is (260, 255).
void GUIMovement::UpdatePivot() {
    switch (pivotMode) {
        case GUI_PIVOT_TOP_LEFT:
            pivotX = static_cast<float>(pixelRect.left);
            pivotY = static_cast<float>(pixelRect.top);
            break;
        case GUI_PIVOT_TOP_RIGHT:
            pivotX = static_cast<float>(pixelRect.right);
            pivotY = static_cast<float>(pixelRect.top);
            break;
        case GUI_PIVOT_CENTRE:
            pivotX = static_cast<float>(pixelRect.left + pixelRect.right) / 2.0f;
            pivotY = static_cast<float>(pixelRect.top + pixelRect.bottom) / 2.0f;
            break;
        case GUI_PIVOT_BOTTOM_LEFT:
            pivotX = static_cast<float>(pixelRect.left);
            pivotY = static_cast<float>(pixelRect.bottom);
            break;
        case GUI_PIVOT_BOTTOM_RIGHT:
            pivotX = static_cast<float>(pixelRect.right);
            pivotY = static_cast<float>(pixelRect.bottom);
            break;
        default:
            break;
    }
}

// Without rotation on this control or its parent, the result is the identity. A rotation moves the
// pivot to the origin, turns about it and moves back. The parent's turn about its own pivot is
// composed after this control's. Only the direct parent is looked at. The parent's pivot is the
// one from its last DrawImage, and DrawWithChildren draws the parent before its children.
math::Matrix GUIMovement::RotationTransform() const {
    math::Matrix transform = math::Matrix::Identity();
    if (rotation != 0.0f) {
        transform = math::Translation(-pivotX, -pivotY, 0.0f) *
                    math::RotationZ(rotation * kDegreesToRadians) *
                    math::Translation(pivotX, pivotY, 0.0f);
    }
    const auto* parentMovement = dynamic_cast<const GUIMovement*>(parent);
    if (parentMovement != nullptr && parentMovement->rotation != 0.0f) {
        transform = transform *
                    math::Translation(-parentMovement->pivotX, -parentMovement->pivotY, 0.0f) *
                    math::RotationZ(parentMovement->rotation * kDegreesToRadians) *
                    math::Translation(parentMovement->pivotX, parentMovement->pivotY, 0.0f);
    }
    return transform;
}

// Take a 64 by 32 texture drawn whole on the rectangle 160, 180, 360, 330. It is scaled by 200/64
// = 3.125 and 150/32 = 4.6875, then placed at (160, 180 + 150 × offset). With an offset of 0.5,
// its top lands at 255.
math::Matrix GUIMovement::ImageTransform() const {
    const float pixelWidth = static_cast<float>(pixelRect.right - pixelRect.left);
    const float pixelHeight = static_cast<float>(pixelRect.bottom - pixelRect.top);
    // An empty or inverted source means the whole texture. DrawImage makes the same test, and the
    // two must agree.
    const bool whole =
        image.source.right <= image.source.left || image.source.bottom <= image.source.top;
    const float sourceWidth = whole ? static_cast<float>(image.textureWidth)
                                    : static_cast<float>(image.source.right - image.source.left);
    const float sourceHeight = whole ? static_cast<float>(image.textureHeight)
                                     : static_cast<float>(image.source.bottom - image.source.top);
    const math::Matrix scale =
        math::Scaling(sourceWidth > 0.0f ? pixelWidth / sourceWidth : 0.0f,
                      sourceHeight > 0.0f ? pixelHeight / sourceHeight : 0.0f, 1.0f);
    const math::Matrix place =
        math::Translation(static_cast<float>(pixelRect.left),
                          static_cast<float>(pixelRect.top) + pixelHeight * image.offset, 0.0f);
    return scale * place * RotationTransform();
}

// An uninitialised control, or one without a texture, counts as drawn. Only a texture with no
// sprite fails. The pivot is refreshed before the texture test, so rotated children of an
// imageless parent still turn about a current pivot.
bool GUIMovement::DrawImage(render::Sprite* sprite) {
    if (!initialised) {
        return true;
    }
    UpdatePivot();
    if (image.texture == nullptr) {
        return true;
    }
    if (sprite == nullptr) {
        return false;
    }
    sprite->SetTransform(ImageTransform());
    const bool whole =
        image.source.right <= image.source.left || image.source.bottom <= image.source.top;
    // A null source rectangle draws the whole texture, tinted by the packed colour.
    return sprite->Draw(image.texture, whole ? nullptr : &image.source, nullptr, nullptr,
                        image.color);
}

// A plain movement control draws only its image. The pointer and the scroll bar override this and
// call DrawImage themselves.
bool GUIMovement::Draw(render::Sprite* sprite) {
    return DrawImage(sprite);
}

}  // namespace quor
