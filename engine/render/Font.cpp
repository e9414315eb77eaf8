// Text fonts on FreeType and fontconfig: the face is found by fontconfig,
// its glyphs are rendered by FreeType on first use into a glyph atlas (a
// texture of white texels whose alpha is the coverage), and text is laid
// out in its rectangle and drawn glyph by glyph through the sprite batch.
#include "render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "render/Device.h"
#include "render/Sprite.h"
#include "render/Texture.h"

namespace quor::render {

namespace {

// Heights beyond this would not leave room for a useful set of glyphs in
// the largest atlas.
constexpr std::int32_t kMaxHeight = 1024;
// Largest atlas side in texels; the width is fixed at creation and only the height grows up to
// this.
constexpr std::int32_t kMaxAtlasSize = 4096;
// Tab stops are this many average character widths apart.
constexpr std::int32_t kTabStopCharacters = 8;

// Rounds toward negative infinity, unlike plain division: 5 gives 2 and -3 gives -2, so centring
// in a box smaller than the text shifts the text the same way on both sides of zero.
std::int32_t FloorHalf(std::int32_t value) {
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

// Converts 26.6 fixed point to whole pixels, rounding half up: 704 gives 11 and 736 (11.5 px)
// gives 12.
std::int32_t RoundedPixels(FT_Pos value) {
    return static_cast<std::int32_t>((value + 32) >> 6);
}

bool IsBlank(std::uint32_t character) {
    return character == ' ' || character == '\t';
}

// A lone '\r', a lone '\n' or the pair "\r\n" each end one line; DrawText joins the pair.
bool IsLineBreak(std::uint32_t character) {
    return character == '\n' || character == '\r';
}

// Decodes UTF-8. A byte that does not start a complete, valid sequence
// stands for the Latin-1 character of that value, so text written in
// Latin-1 still draws.
std::vector<std::uint32_t> DecodeUtf8(const char* text, std::size_t length) {
    std::vector<std::uint32_t> out;
    out.reserve(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        std::size_t extra = 0;
        std::uint32_t value = lead;
        // Only the second byte has a narrower range; the third and fourth need just the 10xxxxxx
        // form.
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        // Leads 0x80 to 0xC1 and 0xF5 to 0xFF start no valid sequence, so they fall to the Latin-1
        // case below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            value = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            value = lead & 0x07;
            // Bounds four-byte sequences to U+10000 through U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        if (extra == 0) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // Needs all extra bytes inside length, e.g. a C3 lead as the last byte is taken as Latin-1
        // 'Ã'.
        bool valid = i + extra < length;
        for (std::size_t got = 0; valid && got < extra; ++got) {
            const unsigned char next = bytes[i + 1 + got];
            // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, 'é'.
            valid = got == 0 ? (next >= low && next <= high) : (next & 0xC0) == 0x80;
            value = value << 6 | (next & 0x3F);
        }
        // Only the lead is consumed, so the following bytes are decoded again on their own.
        if (!valid) {
            out.push_back(lead);
            ++i;
            continue;
        }
        out.push_back(value);
        i += 1 + extra;
    }
    return out;
}

// fontconfig keeps its configuration for the life of the process.
bool FontconfigReady() {
    // A function-local static runs FcInit once and keeps its result, so a failed start is not
    // retried.
    static const bool ready = FcInit() == FcTrue;
    return ready;
}

// One cached character: its face index, advance and atlas placement, filled by GetGlyph on first
// use.
struct Glyph {
    // Set before loading, so a glyph that fails to load or render is not tried again and keeps
    // zero metrics.
    bool loaded = false;
    FT_UInt index = 0;
    std::int32_t advance = 0;
    // The bitmap's left edge from the pen, and its top row above the baseline.
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Where the bitmap sits in the atlas; a glyph without one draws nothing.
    std::int32_t atlasX = 0;
    std::int32_t atlasY = 0;
    bool inAtlas = false;
};

// One step of the pen over a character.
struct Step {
    // Null for tabs and control characters, which only move the pen.
    const Glyph* glyph = nullptr;
    std::int32_t kerning = 0;
    std::int32_t advance = 0;
};

// A wrapped line as a half-open range of characters and its width in pixels.
struct Line {
    std::size_t begin;
    std::size_t end;
    std::int32_t width;
};

}  // namespace

struct Font::State {
    Device* device = nullptr;
    FontDescription description;
    std::string family;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Synthesize bold or italic with FreeType when the matched face lacks them; set by OpenFace,
    // used by GetGlyph.
    bool embolden = false;
    bool oblique = false;

    std::int32_t ascent = 0;  // from the top of a line to its baseline
    std::int32_t averageWidth = 0;
    // Used for tabs when TEXT_EXPANDTABS is not given.
    std::int32_t spaceAdvance = 0;

    // Characters below 256 sit in a fixed array; others in a map whose element references stay
    // valid as it grows, so Step's glyph pointer stays usable.
    std::array<Glyph, 256> latin{};
    std::unordered_map<std::uint32_t, Glyph> others;

    // The atlas: coverage on the CPU, rows packed into shelves, mirrored in a
    // texture that is remade when the atlas grows.
    std::int32_t atlasWidth = 0;
    std::int32_t atlasHeight = 0;
    std::vector<std::uint8_t> coverage;
    // The shelf cursor starts at 1, leaving a clear first column and row; with the padding after
    // each glyph every glyph has a clear texel on each side.
    std::int32_t shelfX = 1;
    std::int32_t shelfY = 1;
    std::int32_t shelfHeight = 0;
    Texture* texture = nullptr;
    // True when the texture no longer matches coverage (new, grown or failed to lock);
    // AtlasTexture then remakes and fills it whole.
    bool textureStale = true;

    // Made on first DrawText without a sprite and reused after that.
    std::unique_ptr<Sprite> ownSprite;

    // Releases in reverse order of creation: the face must be freed before its FreeType library.
    ~State() {
        if (texture != nullptr) {
            texture->Release();
        }
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    bool OpenFace(std::string* error);
    bool SetSize(std::string* error);
    const Glyph& GetGlyph(std::uint32_t character);
    bool Place(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y);
    void UploadRegion(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    Texture* AtlasTexture();
    Step Measure(std::uint32_t character, std::int32_t penX, bool expandTabs, FT_UInt* previous);
    void Wrap(const std::vector<std::uint32_t>& text, std::size_t begin, std::size_t end,
              bool wordBreak, std::int32_t maxWidth, bool expandTabs, std::vector<Line>* lines);
};

bool Font::State::OpenFace(std::string* error) {
    if (!FontconfigReady()) {
        *error = "fontconfig cannot load its configuration";
        return false;
    }
    // OpenFace runs once per State; the library is kept for the face and for bitmap conversion.
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        *error = "FreeType cannot start";
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    if (!description.face.empty()) {
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(description.face.c_str()));
    }
    // Clamped to the OpenType range 1 to 1000 that FcWeightFromOpenType expects.
    const int weight = static_cast<int>(std::clamp<std::uint32_t>(description.weight, 1, 1000));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, description.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, description.height);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Applies the user's and system configuration and defaults before matching, as fontconfig
    // requires.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    // The best match first; later ones when a file does not open as a
    // scalable face.
    FcResult result = FcResultNoMatch;
    // Trims the sorted list to fonts that add coverage, best match first.
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    // Stops at the first font that opens as a scalable face.
    for (int i = 0; fonts != nullptr && i < fonts->nfont && face == nullptr; ++i) {
        FcPattern* font = FcFontRenderPrepare(nullptr, pattern, fonts->fonts[i]);
        if (font == nullptr) {
            continue;
        }
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            FT_Face opened = nullptr;
            if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &opened) == 0) {
                if (FT_IS_SCALABLE(opened)) {
                    face = opened;
                } else {
                    FT_Done_Face(opened);
                }
            }
        }
        if (face != nullptr) {
            FcChar8* name = nullptr;
            if (FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch) {
                family = reinterpret_cast<const char*>(name);
            } else if (face->family_name != nullptr) {
                family = face->family_name;
            }
            // Bold or italic asked of a family that has no such face is
            // made from the regular one.
            int matchedWeight = FC_WEIGHT_REGULAR, matchedSlant = FC_SLANT_ROMAN;
            FcPatternGetInteger(font, FC_WEIGHT, 0, &matchedWeight);
            FcPatternGetInteger(font, FC_SLANT, 0, &matchedSlant);
            // Example: weight 700 asked and only a 400 face found gives a synthetic bold; a 600 or
            // heavier face is used as it is.
            embolden = description.weight >= 600 && matchedWeight < FC_WEIGHT_DEMIBOLD;
            oblique = description.italic && matchedSlant == FC_SLANT_ROMAN;
        }
        FcPatternDestroy(font);
    }
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    FcPatternDestroy(pattern);
    // Reached when every candidate failed or fontconfig found nothing.
    if (face == nullptr) {
        *error = "No installed font can stand in for \"" + description.face + "\"";
        return false;
    }
    return true;
}

bool Font::State::SetSize(std::string* error) {
    // The height is the line's cell, ascender to descender, as the engine's
    // text controls size their rows by it.
    const FT_Long cell = face->ascender - face->descender;
    // Falls back to the em square for faces with no usable ascender and descender.
    const FT_Long units = cell > 0 ? cell : face->units_per_EM;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Zero when the face has no OS/2 table or gives no average width; then width requests are
    // ignored.
    const FT_Long averageUnits = os2 != nullptr && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : 0;

    FT_Size_RequestRec request{};
    // Sizes by the ascender-to-descender cell, matching the line height DrawText uses.
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = FT_Long(description.height) * 64;
    if (description.width > 0 && averageUnits > 0) {
        // Both scales are matched against the cell: this width gives the
        // average character the width asked for.
        request.width = FT_Long(description.width) * 64 * units / averageUnits;
    }
    if (FT_Request_Size(face, &request) != 0) {
        *error = "The font \"" + family + "\" cannot be sized to " +
                 std::to_string(description.height) + " pixels";
        return false;
    }
    // Rounded to nearest: height 20, ascender 1900 and a 2400-unit cell give (38000 + 1200) / 2400
    // = 16.
    ascent = static_cast<std::int32_t>(
        (std::int64_t(description.height) * (cell > 0 ? face->ascender : units) + units / 2) /
        units);
    if (description.width > 0) {
        averageWidth = description.width;
    } else if (averageUnits > 0) {
        averageWidth = RoundedPixels(FT_MulFix(averageUnits, face->size->metrics.x_scale));
    }
    // Without OS/2 data the advance of 'x' stands in, at least 1 so tab stops never divide by
    // zero.
    if (averageWidth <= 0) {
        averageWidth = std::max(1, GetGlyph('x').advance);
    }
    // GetGlyph needs the size set first, so these glyphs are loaded only after FT_Request_Size
    // succeeds.
    spaceAdvance = GetGlyph(' ').advance;
    return true;
}

bool Font::State::Place(std::int32_t width, std::int32_t height, std::int32_t* x, std::int32_t* y) {
    // One clear texel around every glyph keeps filtered edges clean.
    const std::int32_t paddedWidth = width + 1, paddedHeight = height + 1;
    // The glyph would not fit even on an empty shelf; the width never grows, so it gets no atlas
    // place.
    if (paddedWidth + 1 > atlasWidth) {
        return false;
    }
    // Starts a new shelf under the tallest glyph of the current one.
    if (shelfX + paddedWidth > atlasWidth) {
        shelfY += shelfHeight;
        shelfX = 1;
        shelfHeight = 0;
    }
    // Doubles the height until the shelf fits, e.g. 128 to 256; the width stays, so coverage rows
    // keep their offsets and the added rows are zero.
    while (shelfY + paddedHeight > atlasHeight) {
        if (atlasHeight >= kMaxAtlasSize) {
            return false;
        }
        atlasHeight = std::min(kMaxAtlasSize, atlasHeight * 2);
        coverage.resize(std::size_t(atlasWidth) * atlasHeight, 0);
        textureStale = true;
    }
    *x = shelfX;
    *y = shelfY;
    // Leaves the padding texel after this glyph.
    shelfX += paddedWidth;
    shelfHeight = std::max(shelfHeight, paddedHeight);
    return true;
}

void Font::State::UploadRegion(std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height) {
    LockedRect locked;
    const Rect area{x, y, x + width, y + height};
    // On failure the flag makes the next AtlasTexture call remake and refill the texture, so the
    // glyph is not lost.
    if (!texture->LockRect(0, &locked, &area, LOCK_DISCARD)) {
        textureStale = true;
        return;
    }
    for (std::int32_t row = 0; row < height; ++row) {
        // Rows of the locked area are pitch bytes apart, which may exceed four bytes per texel
        // times width.
        auto* out = static_cast<std::uint8_t*>(locked.bits) + std::size_t(row) * locked.pitch;
        const std::uint8_t* in = coverage.data() + std::size_t(y + row) * atlasWidth + x;
        for (std::int32_t column = 0; column < width; ++column) {
            // White texels: the sprite's colour tints them; alpha is coverage.
            out[column * 4 + 0] = 0xFF;
            out[column * 4 + 1] = 0xFF;
            out[column * 4 + 2] = 0xFF;
            out[column * 4 + 3] = in[column];
        }
    }
    texture->UnlockRect(0);
}

Texture* Font::State::AtlasTexture() {
    // Remaking is needed after the atlas grew or an upload failed.
    if (!textureStale && texture != nullptr) {
        return texture;
    }
    // Sprites already queued with the old texture keep it alive until drawn.
    if (texture != nullptr) {
        texture->Release();
    }
    texture =
        device->CreateTexture(static_cast<std::uint32_t>(atlasWidth),
                              static_cast<std::uint32_t>(atlasHeight), 1, 0, Format::A8R8G8B8);
    if (texture == nullptr) {
        return nullptr;
    }
    // Cleared before the upload so a failing lock in UploadRegion can set it again and the texture
    // is not returned.
    textureStale = false;
    UploadRegion(0, 0, atlasWidth, atlasHeight);
    return textureStale ? nullptr : texture;
}

const Glyph& Font::State::GetGlyph(std::uint32_t character) {
    // Creates an empty map entry for a new character above 255.
    Glyph& glyph = character < latin.size() ? latin[character] : others[character];
    if (glyph.loaded) {
        return glyph;
    }
    glyph.loaded = true;
    // A character the face lacks draws its "missing" glyph (index 0).
    glyph.index = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, glyph.index, FT_LOAD_DEFAULT) != 0) {
        return glyph;
    }
    FT_GlyphSlot slot = face->glyph;
    // Synthetic slant and bold need an outline; bitmap glyphs are used as given.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (oblique) {
            FT_GlyphSlot_Oblique(slot);
        }
        if (embolden) {
            FT_GlyphSlot_Embolden(slot);
        }
    }
    // Taken before rendering, so a glyph that fails to render still advances the pen.
    glyph.advance = RoundedPixels(slot->advance.x);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return glyph;
    }
    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    const FT_Bitmap* bitmap = &slot->bitmap;
    // Mono and other bitmap formats are converted to one byte per texel.
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY) {
        if (FT_Bitmap_Convert(library, bitmap, &gray, 1) != 0) {
            FT_Bitmap_Done(library, &gray);
            return glyph;
        }
        bitmap = &gray;
    }
    const auto width = static_cast<std::int32_t>(bitmap->width);
    const auto height = static_cast<std::int32_t>(bitmap->rows);
    // At least 2 so the scale below never divides by zero.
    const int levels = std::max(2, static_cast<int>(bitmap->num_grays));
    std::int32_t x = 0, y = 0;
    // Empty glyphs such as the space and glyphs with no room in the atlas keep inAtlas false and
    // draw nothing.
    if (width > 0 && height > 0 && Place(width, height, &x, &y)) {
        for (std::int32_t row = 0; row < height; ++row) {
            const std::ptrdiff_t pitch = bitmap->pitch;
            // A negative pitch means the rows are stored bottom up, so row 0 is read from the end
            // of the buffer.
            const unsigned char* in = pitch >= 0 ? bitmap->buffer + row * pitch
                                                 : bitmap->buffer + (height - 1 - row) * -pitch;
            std::uint8_t* out = coverage.data() + std::size_t(y + row) * atlasWidth + x;
            for (std::int32_t column = 0; column < width; ++column) {
                // Stretches coverage to 0..255, e.g. a converted two-level bitmap gives 0 or 255.
                out[column] = static_cast<std::uint8_t>(in[column] * 255 / (levels - 1));
            }
        }
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = width;
        glyph.height = height;
        glyph.atlasX = x;
        glyph.atlasY = y;
        glyph.inAtlas = true;
        // A stale texture is refilled whole later, so only a current one gets this region.
        if (!textureStale && texture != nullptr) {
            UploadRegion(x, y, width, height);
        }
    }
    // Freeing the initialised but unused bitmap is harmless, so this runs whether or not
    // conversion happened.
    FT_Bitmap_Done(library, &gray);
    return glyph;
}

Step Font::State::Measure(std::uint32_t character, std::int32_t penX, bool expandTabs,
                          FT_UInt* previous) {
    Step step;
    if (character == '\t') {
        *previous = 0;
        if (expandTabs) {
            const std::int32_t stop = std::max(1, averageWidth * kTabStopCharacters);
            // Moves to the next stop: with an average width of 10 the stops are 80 apart, and a
            // pen at 100 advances 60 to reach 160.
            step.advance = (std::max(0, penX) / stop + 1) * stop - penX;
        } else {
            step.advance = spaceAdvance;
        }
        return step;
    }
    // Control characters (C0, DEL and C1) take no room.
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
        *previous = 0;
        return step;
    }
    const Glyph& glyph = GetGlyph(character);
    // Index 0 is the missing glyph, which gets no kerning on either side.
    if (*previous != 0 && glyph.index != 0 && FT_HAS_KERNING(face)) {
        FT_Vector delta{};
        if (FT_Get_Kerning(face, *previous, glyph.index, FT_KERNING_DEFAULT, &delta) == 0) {
            step.kerning = RoundedPixels(delta.x);
        }
    }
    *previous = glyph.index;
    step.glyph = &glyph;
    step.advance = glyph.advance;
    return step;
}

void Font::State::Wrap(const std::vector<std::uint32_t>& text, std::size_t begin, std::size_t end,
                       bool wordBreak, std::int32_t maxWidth, bool expandTabs,
                       std::vector<Line>* lines) {
    // Each pass of the outer loop measures one line from lineBegin and either ends a line at its
    // last break point and starts again, or ends at end and returns.
    std::size_t lineBegin = begin;
    for (;;) {
        std::int32_t x = 0;
        // Kerning starts fresh on each line, as DrawText does when drawing it.
        FT_UInt previous = 0;
        // The last place the line could end (before a run of blanks), its
        // width there, and where the next line would then begin.
        std::size_t breakEnd = lineBegin, nextBegin = lineBegin;
        std::int32_t breakWidth = 0;
        bool broken = false;
        for (std::size_t i = lineBegin; i < end; ++i) {
            const std::uint32_t character = text[i];
            const bool blank = IsBlank(character);
            const Step step = Measure(character, x, expandTabs, &previous);
            // Breaks only before a non-blank character and only after a break point, so blanks may
            // run past the width and a word with no earlier blank is never split.
            if (wordBreak && !blank && breakEnd > lineBegin &&
                x + step.kerning + step.advance > maxWidth) {
                // The line ends before its trailing blanks and its width leaves them out.
                lines->push_back({lineBegin, breakEnd, breakWidth});
                lineBegin = nextBegin;
                broken = true;
                break;
            }
            // Marks the start of each run of blanks as the line's latest break point.
            if (blank && i > lineBegin && !IsBlank(text[i - 1])) {
                breakEnd = i;
                breakWidth = x;
            }
            x += step.kerning + step.advance;
            if (blank) {
                // Points past the latest blank, so the next line starts after the whole run.
                nextBegin = i + 1;
            }
        }
        // An empty range still adds one line of zero width, so an empty line between two breaks
        // takes height.
        if (!broken) {
            lines->push_back({lineBegin, end, x});
            return;
        }
    }
}

std::unique_ptr<Font> Font::Create(Device* device, const FontDescription& description,
                                   std::string* error) {
    std::string message;
    // Returns nullptr, which converts to the empty unique_ptr Create returns.
    auto fail = [&]() {
        if (error != nullptr) {
            *error = message;
        }
        return nullptr;
    };
    if (device == nullptr) {
        message = "A font needs a device";
        return fail();
    }
    // Width 0 means the face's own proportions.
    if (description.height < 1 || description.height > kMaxHeight) {
        message = "A font's height must be 1 to " + std::to_string(kMaxHeight) + " pixels, not " +
                  std::to_string(description.height);
        return fail();
    }
    if (description.width < 0 || description.width > kMaxHeight) {
        message = "A font's width must be 0 to " + std::to_string(kMaxHeight) + " pixels, not " +
                  std::to_string(description.width);
        return fail();
    }
    auto state = std::make_unique<State>();
    state->device = device;
    state->description = description;
    // Room for Latin-1 at this size in a few shelves; the atlas grows when
    // more is drawn.
    const std::int32_t cell = description.height + 2;
    // Example: height 20 gives a 22-texel cell, 16 of which need 352 texels, so the width doubles
    // from 256 to 512.
    state->atlasWidth = 256;
    while (state->atlasWidth < kMaxAtlasSize && state->atlasWidth < cell * 16) {
        state->atlasWidth *= 2;
    }
    // The same cell needs 88 rows for four shelves, so the height starts at 128.
    state->atlasHeight = 64;
    while (state->atlasHeight < kMaxAtlasSize && state->atlasHeight < cell * 4) {
        state->atlasHeight *= 2;
    }
    state->coverage.assign(std::size_t(state->atlasWidth) * state->atlasHeight, 0);
    if (!state->OpenFace(&message) || !state->SetSize(&message)) {
        return fail();
    }
    // Fails when the texture cannot be made or filled, so a font never starts without an atlas.
    if (state->AtlasTexture() == nullptr) {
        message = "The glyph atlas cannot be made: " + device->getLastError();
        return fail();
    }
    return std::unique_ptr<Font>(new Font(std::move(state)));
}

Font::Font(std::unique_ptr<State> state) : state(std::move(state)) {}

Font::~Font() = default;

const FontDescription& Font::getDescription() const {
    return state->description;
}

const std::string& Font::getFamily() const {
    return state->family;
}

std::int32_t Font::getAverageCharWidth() const {
    return state->averageWidth;
}

std::int32_t Font::DrawText(Sprite* sprite, const std::string& text, std::int32_t count, Rect* rect,
                            std::uint32_t format, Color color) {
    if (rect == nullptr) {
        return 0;
    }
    // A negative count takes the whole string; count is in bytes, not characters.
    const std::size_t length =
        count < 0 ? text.size() : std::min(text.size(), static_cast<std::size_t>(count));
    const std::vector<std::uint32_t> characters = DecodeUtf8(text.data(), length);
    const bool calculate = (format & TEXT_CALCRECT) != 0;
    // Nothing is drawn; in calculate mode the rectangle shrinks to its top-left point.
    if (characters.empty()) {
        if (calculate) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }

    const bool singleLine = (format & TEXT_SINGLELINE) != 0;
    // Word breaks need a width, taken from the rectangle; single-line text never wraps.
    const bool wordBreak = (format & TEXT_WORDBREAK) != 0 && !singleLine;
    const bool expandTabs = (format & TEXT_EXPANDTABS) != 0;
    const std::int32_t lineHeight = state->description.height;

    std::vector<Line> lines;
    std::size_t begin = 0;
    // Runs one step past the end so the last segment is wrapped too.
    for (std::size_t i = 0; i <= characters.size(); ++i) {
        const bool atEnd = i == characters.size();
        // With TEXT_SINGLELINE line breaks stay in the text as control characters, which take no
        // room.
        if (!atEnd && (singleLine || !IsLineBreak(characters[i]))) {
            continue;
        }
        state->Wrap(characters, begin, i, wordBreak, rect->right - rect->left, expandTabs, &lines);
        // Skips the '\n' of "\r\n" so the pair ends one line, not two.
        if (!atEnd && characters[i] == '\r' && i + 1 < characters.size() &&
            characters[i + 1] == '\n') {
            ++i;
        }
        begin = i + 1;
    }
    // Every line is the font's height tall, e.g. three lines at 20 pixels give 60.
    const auto blockHeight = static_cast<std::int32_t>(lines.size()) * lineHeight;

    // Measures without drawing: the rectangle keeps its top-left and gets the widest line and the
    // block's height.
    if (calculate) {
        std::int32_t widest = 0;
        for (const Line& line : lines) {
            widest = std::max(widest, line.width);
        }
        rect->right = rect->left + widest;
        rect->bottom = rect->top + blockHeight;
        return blockHeight;
    }

    // Without a sprite the font's own is opened and closed around this call; a given sprite must
    // already be open and stays open.
    Sprite* target = sprite;
    if (target == nullptr) {
        if (state->ownSprite == nullptr) {
            state->ownSprite = Sprite::Create(state->device);
        }
        target = state->ownSprite.get();
        if (target == nullptr || !target->Begin(SPRITE_ALPHABLEND)) {
            return 0;
        }
    } else if (!target->isOpen()) {
        return 0;
    }

    const Rect area = *rect;
    const bool clip = (format & TEXT_NOCLIP) == 0;
    std::int32_t top = area.top;
    // TEXT_BOTTOM is checked before TEXT_VCENTER, so it wins when both are given.
    if ((format & TEXT_BOTTOM) != 0) {
        top = area.bottom - blockHeight;
    } else if ((format & TEXT_VCENTER) != 0) {
        top = area.top + FloorHalf(area.bottom - area.top - blockHeight);
    }
    bool drawn = true;
    for (std::size_t number = 0; number < lines.size(); ++number) {
        const Line& line = lines[number];
        const std::int32_t lineTop = top + static_cast<std::int32_t>(number) * lineHeight;
        // Lines wholly outside the rectangle are skipped; those partly inside are trimmed per
        // glyph.
        if (clip && (lineTop >= area.bottom || lineTop + lineHeight <= area.top)) {
            continue;
        }
        std::int32_t lineLeft = area.left;
        // TEXT_RIGHT wins over TEXT_CENTER; with neither the line starts at the left edge.
        if ((format & TEXT_RIGHT) != 0) {
            lineLeft = area.right - line.width;
        } else if ((format & TEXT_CENTER) != 0) {
            lineLeft = area.left + FloorHalf(area.right - area.left - line.width);
        }
        // Each glyph's top is placed above this baseline by its bitmap_top.
        const std::int32_t baseline = lineTop + state->ascent;
        std::int32_t pen = 0;
        FT_UInt previous = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Step step = state->Measure(characters[i], pen, expandTabs, &previous);
            // Kerning moves the pen before the glyph, as Wrap measured it.
            pen += step.kerning;
            const Glyph* glyph = step.glyph;
            if (glyph != nullptr && glyph->inAtlas) {
                Rect quad{lineLeft + pen + glyph->left, baseline - glyph->top, 0, 0};
                quad.right = quad.left + glyph->width;
                quad.bottom = quad.top + glyph->height;
                Rect source{glyph->atlasX, glyph->atlasY, glyph->atlasX + glyph->width,
                            glyph->atlasY + glyph->height};
                if (clip) {
                    // Texels map one to one onto pixels: trim both alike.
                    source.left += std::max(0, area.left - quad.left);
                    source.top += std::max(0, area.top - quad.top);
                    source.right -= std::max(0, quad.right - area.right);
                    source.bottom -= std::max(0, quad.bottom - area.bottom);
                    // Only the left and top of the quad move; the trimmed source rectangle sets
                    // the drawn size, so the right and bottom follow from it.
                    quad.left = std::max(quad.left, area.left);
                    quad.top = std::max(quad.top, area.top);
                }
                // Asked per glyph because Measure may have loaded a new glyph and grown the atlas,
                // leaving the texture stale.
                Texture* atlas = state->AtlasTexture();
                if (atlas == nullptr) {
                    drawn = false;
                } else if (source.left < source.right && source.top < source.bottom) {
                    const math::Vector3 position(static_cast<float>(quad.left),
                                                 static_cast<float>(quad.top), 0.0f);
                    // Keeps drawing after a failure; the result only records that something
                    // failed.
                    drawn = target->Draw(atlas, &source, nullptr, &position, color) && drawn;
                }
            }
            pen += step.advance;
        }
    }
    // Only the font's own sprite is ended here, which draws what was queued.
    if (sprite == nullptr) {
        drawn = target->End() && drawn;
    }
    // The block's height on success, 0 when any glyph or the sprite's End failed.
    return drawn ? blockHeight : 0;
}

}  // namespace quor::render
