// The demo's logo images: a word drawn with FreeType in warm white with a
// dark rim and a soft shadow on a transparent background, 512 × 128 (the
// 3 : 1 frames they fill, with room to spare).
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "DataSet.h"
#include "Glyphs.h"

namespace quor::datagen {

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 128;

// The largest coverage of `source` within `radius` pixels of (x, y).
std::uint8_t Spread(const Coverage& source, int x, int y, int radius) {
    // The search covers a disc, not a square: with radius 3, offset (3, 0) counts (9 ≤ 9) but (2,
    // 3) does not (13 > 9); pixels off the image are skipped, and 0 is returned when nothing is
    // covered.
    std::uint8_t best = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int sx = x + dx, sy = y + dy;
            if (dx * dx + dy * dy > radius * radius || sx < 0 || sy < 0 || sx >= source.width ||
                sy >= source.height) {
                continue;
            }
            best = std::max(best, source.pixels[std::size_t(sy * source.width + sx)]);
        }
    }
    return best;
}

bool WriteLogo(const std::string& font, const std::string& word, const std::string& path,
               std::string* error) {
    // The largest size that fits the image with a margin.
    Coverage text;
    // Tries 112, 108, … down to 16 and stops at the first drawing within 488 × 112; if none fits,
    // text keeps the size-16 drawing.
    for (int size = 112; size >= 16; size -= 4) {
        if (!DrawText(font, word, size, 0, &text, error)) {
            return false;
        }
        if (text.width <= kWidth - 24 && text.height <= kHeight - 16) {
            break;
        }
    }
    Coverage canvas;
    canvas.width = kWidth;
    canvas.height = kHeight;
    canvas.pixels.assign(kWidth * kHeight, 0);
    // Integer division centres the text, for example a width of 300 gives left = 106.
    const int left = (kWidth - text.width) / 2;
    const int top = (kHeight - text.height) / 2;
    for (int y = 0; y < text.height; ++y) {
        for (int x = 0; x < text.width; ++x) {
            canvas.pixels[std::size_t((top + y) * kWidth + left + x)] =
                text.pixels[std::size_t(y * text.width + x)];
        }
    }
    std::vector<std::uint8_t> rgba(std::size_t(kWidth * kHeight * 4), 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const float fill = canvas.pixels[std::size_t(y * kWidth + x)] / 255.0f;
            // The rim is the glyphs grown by 3 pixels, giving a 3-pixel outline around them.
            const float rim = Spread(canvas, x, y, 3) / 255.0f;
            // Sampling at (x - 5, y - 5) places the shadow 5 pixels right and down of the glyphs,
            // blurred by radius 4 at half strength.
            const float shadow = 0.5f * Spread(canvas, x - 5, y - 5, 4) / 255.0f;
            // Warm white at the top fading to gold at the bottom.
            const float t = float(y) / float(kHeight);
            const float fr = 1.0f, fg = 0.97f - 0.25f * t, fb = 0.9f - 0.6f * t;
            const float under = std::max(rim, shadow);
            // Fill is composited over the rim and shadow layer: fill 0.5 over under 1 gives alpha
            // 1.
            const float alpha = fill + under * (1 - fill);
            std::uint8_t* p = &rgba[std::size_t((y * kWidth + x) * 4)];
            // Colour is divided by alpha so the stored colour is not premultiplied; pixels with
            // zero alpha keep the zeros from initialisation.
            if (alpha > 0) {
                // The under layer is near black with a slightly stronger blue (0.12).
                const float dark = 0.08f;
                p[0] = std::uint8_t(
                    std::lround(255 * (fr * fill + dark * under * (1 - fill)) / alpha));
                p[1] = std::uint8_t(
                    std::lround(255 * (fg * fill + dark * under * (1 - fill)) / alpha));
                p[2] = std::uint8_t(
                    std::lround(255 * (fb * fill + 0.12f * under * (1 - fill)) / alpha));
                p[3] = std::uint8_t(std::lround(255 * alpha));
            }
        }
    }
    // Rows are kWidth * 4 bytes apart, and stbi_write_png returns 0 when it fails.
    if (stbi_write_png(path.c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4) == 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool GenerateLogos(const std::string& root, std::string* error) {
    const std::string font = FindBoldFont(error);
    if (font.empty()) {
        return false;
    }
    std::error_code failed;
    // The error_code overload does not throw; if the folder cannot be made, the PNG write below
    // reports it.
    std::filesystem::create_directories(root + "/textures", failed);
    for (const auto& [file, word] :
         {std::pair{"plix.png", "PLIX"}, std::pair{"morlo.png", "MORLO"},
          std::pair{"veb.png", "VEB"}, std::pair{"oblen.png", "OBLEN"}}) {
        // Stops at the first logo that fails, leaving those already written in place.
        if (!WriteLogo(font, word, root + "/textures/" + file, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace quor::datagen
