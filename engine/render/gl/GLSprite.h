// The sprite batch's OpenGL part: its shader and the mapping from pixels of
// the viewport to clip space.
#pragma once

#include <string>

#include "math/Vector.h"
#include "render/Types.h"

namespace quor::render {

class Device;
class ShaderProgram;

namespace gl {

// The uniform that receives SpritePixelToClip.
constexpr const char* kSpritePixelToClip = "u_pixelToClip";

// The sprite shader: position (pixels, x right, y down) at location 0, a
// colour at 2 and texture coordinates at 3; it draws texel times colour,
// alpha included. Null with the link log in *error on failure.
ShaderProgram* CreateSpriteProgram(Device* device, std::string* error);

// (scale x, scale y, offset x, offset y) taking a pixel of the viewport to
// normalised device coordinates.
math::Vector4 SpritePixelToClip(const Viewport& viewport);

}  // namespace gl
}  // namespace quor::render
