/*
 * Finds a bold sans-serif font file and renders a string into a grey-level Coverage image with
 * FreeType. FindBoldFont asks fontconfig for a bold match and keeps it only when it is a .ttf
 * file; otherwise it tries two fixed paths. Its result is the fontFile that DrawText opens.
 * DrawText goes over the string twice: the first pass sizes the image from pen advances and glyph
 * extents, and the second copies each rendered glyph into it.
 */
#include "Glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>

namespace quor::datagen {

std::string FindBoldFont(std::string* error) {
    std::string path;
    if (FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
        // Applies the configuration's substitutions and then the defaults, so FcFontMatch sees a
        // fully specified pattern.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        // A match is always returned; only a scalable outline face serves.
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            const std::string found = reinterpret_cast<const char*>(file);
            // Only a path ending in .ttf is kept; any other match leaves path empty so that the
            // fallbacks are tried.
            if (found.size() > 4 && found.substr(found.size() - 4) == ".ttf") {
                path = found;
            }
        }
        if (match != nullptr) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        // The generator runs under the leak checker in sanitized builds.
        FcFini();
    }
    // Later paths are tried only while path is still empty, so the first existing file in this
    // list wins.
    for (const char* fallback : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                 "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"}) {
        if (path.empty() && std::filesystem::exists(fallback)) {
            path = fallback;
        }
    }
    // error is written without a null check, so callers must pass a valid pointer.
    if (path.empty()) {
        *error = "no bold sans-serif font found (install fonts-dejavu-core)";
    }
    return path;
}

bool DrawText(const std::string& fontFile, const std::string& text, int pixelSize, int padding,
              Coverage* out, std::string* error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *error = "FreeType could not start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) {
        *error = "cannot open the font " + fontFile;
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        return false;
    }
    // FreeType size metrics are 26.6 fixed point, so shifting by 6 gives whole pixels; the
    // descender is negative, below the baseline.
    const int ascender = int(face->size->metrics.ascender >> 6);
    const int descender = int(face->size->metrics.descender >> 6);
    // First pass measures, second pass draws.
    bool ok = true;
    // A failure in pass 0 ends the loop before out is sized, leaving it untouched.
    for (int pass = 0; pass < 2 && ok; ++pass) {
        int pen = padding;
        int right = padding;
        for (unsigned char c : text) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) {
                *error = std::string("cannot draw the character '") + char(c) + "'";
                ok = false;
                break;
            }
            const FT_GlyphSlot glyph = face->glyph;
            const int left = pen + glyph->bitmap_left;
            // The baseline sits padding + ascender pixels from the top, and bitmap_top is the
            // glyph's height above it.
            const int top = padding + ascender - glyph->bitmap_top;
            right = std::max(right, left + int(glyph->bitmap.width));
            if (pass == 1) {
                for (unsigned row = 0; row < glyph->bitmap.rows; ++row) {
                    for (unsigned col = 0; col < glyph->bitmap.width; ++col) {
                        const int x = left + int(col);
                        const int y = top + int(row);
                        // Pixels outside the image are dropped, for instance a first glyph whose
                        // bitmap_left is negative.
                        if (x < 0 || y < 0 || x >= out->width || y >= out->height) {
                            continue;
                        }
                        std::uint8_t& p =
                            out->pixels[std::size_t(y) * std::size_t(out->width) + std::size_t(x)];
                        // Taking the maximum rather than a sum keeps overlapping glyph edges
                        // within 0 to 255.
                        p = std::max(
                            p, glyph->bitmap.buffer[row * unsigned(glyph->bitmap.pitch) + col]);
                    }
                }
            }
            // The advance is also 26.6 fixed point.
            pen += int(glyph->advance.x >> 6);
        }
        if (pass == 0) {
            // The right edge is the larger of the last inked column and the final pen position.
            // For example, with padding 4, an ascender of 38 and a descender of -10, the height is
            // 38 + 10 + 8 = 56.
            out->width = std::max(right, pen) + padding;
            out->height = ascender - descender + 2 * padding;
            out->pixels.assign(std::size_t(out->width) * std::size_t(out->height), 0);
        }
    }
    // The face and library are released on both success and a failed character.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

}  // namespace quor::datagen
