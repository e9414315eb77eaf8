// Text fonts: a face found by name (fontconfig picks the closest installed
// face when the name is not there), rendered by FreeType into a glyph atlas
// and drawn through the sprite batch. Text is UTF-8; every Latin-1
// character has a glyph.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Api.h"
#include "render/Types.h"

namespace quor::render {

class Device;
class Sprite;

// Text format bits: alignment and layout of text in its rectangle.
constexpr std::uint32_t TEXT_TOP = 0x0;
constexpr std::uint32_t TEXT_LEFT = 0x0;
constexpr std::uint32_t TEXT_CENTER = 0x1;
constexpr std::uint32_t TEXT_RIGHT = 0x2;
constexpr std::uint32_t TEXT_VCENTER = 0x4;
constexpr std::uint32_t TEXT_BOTTOM = 0x8;
constexpr std::uint32_t TEXT_WORDBREAK = 0x10;
constexpr std::uint32_t TEXT_SINGLELINE = 0x20;
constexpr std::uint32_t TEXT_EXPANDTABS = 0x40;
constexpr std::uint32_t TEXT_NOCLIP = 0x100;
// Measures into the rectangle instead of drawing.
constexpr std::uint32_t TEXT_CALCRECT = 0x400;

struct FontDescription {
    // Cell height in pixels (the line height).
    std::int32_t height = 16;
    // Average character width in pixels; 0 keeps the face's own proportions.
    std::int32_t width = 0;
    // 100 (thin) to 900 (black); 400 normal, 700 bold.
    std::uint32_t weight = 400;
    bool italic = false;
    std::string face;
};

class QUOR_API Font {
public:
    // Null, with the reason in *error when given, when no face at all can
    // be found or the atlas cannot be made.
    static std::unique_ptr<Font> Create(Device* device, const FontDescription& description,
                                        std::string* error = nullptr);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Draws the first `count` bytes of `text` (all of it when negative) into
    // `rect` (pixels of the sprite's space) with the format bits, through
    // `sprite`, which must be open (a null sprite draws through a batch of
    // the font's own). Text outside the rectangle is clipped unless
    // TEXT_NOCLIP. With TEXT_CALCRECT nothing is drawn and `rect`'s right
    // and bottom are set to fit the text. Returns the height of the text in
    // pixels, 0 when nothing could be drawn.
    std::int32_t DrawText(Sprite* sprite, const std::string& text, std::int32_t count, Rect* rect,
                          std::uint32_t format, Color color);

    const FontDescription& getDescription() const;
    // The family fontconfig chose for the face asked for.
    const std::string& getFamily() const;
    // Average character width in pixels: the width asked for, or the face's
    // own at this height when that was 0.
    std::int32_t getAverageCharWidth() const;

private:
    struct State;
    explicit Font(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

}  // namespace quor::render
