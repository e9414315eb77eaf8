// Text drawn with FreeType into a coverage image (0 to 255 per pixel), the
// source of the demo's text meshes and logos; the font is found through
// fontconfig, with the packaged files as fallback.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quor::datagen {

struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row 0 at the top
};

// The path of a bold sans-serif face, or empty with the reason in *error.
std::string FindBoldFont(std::string* error);

// `text` at `pixelSize` with `padding` empty pixels on every side.
bool DrawText(const std::string& fontFile, const std::string& text, int pixelSize, int padding,
              Coverage* out, std::string* error);

}  // namespace quor::datagen
