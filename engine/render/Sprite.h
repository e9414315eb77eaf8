// The sprite batch: textured rectangles in back-buffer pixels (x right, y
// down), each with its own transform and a packed ARGB colour that tints
// the texels, gathered into few draw calls. The 2D layer draws every
// control and every glyph through one batch a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Api.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "render/Types.h"

namespace quor::render {

class Device;
class Texture;

// Begin flags.
constexpr std::uint32_t SPRITE_ALPHABLEND = 16;

class QUOR_API Sprite {
public:
    // Null, with the reason in *error when given, when the batch's GL
    // objects cannot be made.
    static std::unique_ptr<Sprite> Create(Device* device, std::string* error = nullptr);
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Opens the batch. With SPRITE_ALPHABLEND sprites blend by their alpha
    // (texel alpha times the colour's alpha). False when already open.
    bool Begin(std::uint32_t flags);
    // The transform of the sprites drawn after it (row vectors, applied to
    // pixel positions before the batch maps them to the back buffer).
    bool SetTransform(const math::Matrix& transform);
    math::Matrix GetTransform() const;
    // Queues `texture` (its `source` rectangle in texels, the whole texture
    // when null), with its `centre` (texels, the origin when null) placed at
    // `position` (pixels, the origin when null), tinted by `color`. A null
    // texture draws a solid rectangle of `source`'s size in `color`. False
    // when the batch is not open.
    bool Draw(Texture* texture, const Rect* source, const math::Vector3* centre,
              const math::Vector3* position, Color color);
    // Draws what is queued; the batch stays open.
    bool Flush();
    // Draws what is queued, puts back the device state it changed and
    // closes the batch. False when it was not open.
    bool End();

    bool isOpen() const;
    // Draw calls made since the batch was created (for tests and the bench).
    std::uint32_t getDrawCallCount() const;

private:
    struct State;
    explicit Sprite(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

}  // namespace quor::render
