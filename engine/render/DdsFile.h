// Reader for DirectDraw Surface files: the block-compressed, float and plain
// RGB textures the engine's data ships as DDS, with mip chains and cube maps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Api.h"
#include "render/Image.h"

namespace quor::render {

// Whether the data starts with the DDS magic "DDS ".
QUOR_API bool IsDds(const std::uint8_t* data, std::size_t size);

// Decodes a whole DDS file held in memory. DXT1/3/5 and the float formats
// stay as stored; 8-bit-per-channel RGB layouts become A8R8G8B8 or X8R8G8B8,
// 16-bit RGB and 8-bit luminance become A8R8G8B8. On failure returns false,
// leaves *image empty and writes the reason to *error (when not null).
QUOR_API bool ReadDds(const std::uint8_t* data, std::size_t size, Image* image, std::string* error);

}  // namespace quor::render
