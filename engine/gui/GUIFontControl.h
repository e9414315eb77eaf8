// The text part of a control: which font, the colour and the format and
// alignment bits its text is drawn with.
#pragma once

#include <cstdint>
#include <string>

#include "Api.h"
#include "render/Types.h"

namespace quor {

class QUOR_API GUIFontControl {
public:
    // Null leaves the name as it was.
    void SetFontName(const std::string* name);
    const std::string& getFontName() const { return fontName; }

    // Absolute sets the components, otherwise adds to them (wrapping at
    // 256); the packed colour is opaque.
    void SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool absolute);
    // 0 word break, 1 expand tabs, 2 no clipping, 3 single line. With
    // `replace` the bit replaces the flags, otherwise it joins them.
    void SetFlags(unsigned kind, bool replace);
    // 0 left, 1 centre, 2 right, 3 top, 4 bottom; as SetFlags.
    void SetAlignment(unsigned kind, bool replace);

    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    render::Color color = 0xFF000000u;
    // render/Font.h format bits.
    std::uint32_t format = 0;
    std::uint32_t alignment = 0;
    // Pixels, relative to the control's top-left corner.
    render::Rect textRect;

private:
    std::string fontName;
};

}  // namespace quor
