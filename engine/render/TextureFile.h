// Textures made from image files (PNG, JPEG, BMP, TGA, DDS), from disk or
// from memory. A texture keeps the mip chain its file carries; a file with a
// single level gets a full chain built from it.
#pragma once

#include <cstddef>
#include <string>

#include "Api.h"
#include "render/Format.h"

namespace quor::render {

class Device;
class Texture;
class CubeTexture;
struct Image;

// Null, with the file and the reason in *error when given, on failure.
// `format` Unknown keeps the file's format; A8R8G8B8 and X8R8G8B8 can stand
// for one another, other conversions are refused.
QUOR_API Texture* CreateTextureFromFile(Device* device, const std::string& path, std::string* error,
                                        Format format = Format::Unknown);
QUOR_API Texture* CreateTextureFromMemory(Device* device, const void* data, std::size_t size,
                                          std::string* error, Format format = Format::Unknown);
QUOR_API Texture* CreateTextureFromImage(Device* device, const Image& image, std::string* error,
                                         Format format = Format::Unknown);

// Cube textures come from DDS cube maps.
QUOR_API CubeTexture* CreateCubeTextureFromFile(Device* device, const std::string& path,
                                                std::string* error);
QUOR_API CubeTexture* CreateCubeTextureFromMemory(Device* device, const void* data,
                                                  std::size_t size, std::string* error);
QUOR_API CubeTexture* CreateCubeTextureFromImage(Device* device, const Image& image,
                                                 std::string* error);

}  // namespace quor::render
