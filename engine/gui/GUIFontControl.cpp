// Text colour and format bits of a control's text.
#include "gui/GUIFontControl.h"

#include "render/Font.h"

namespace quor {

namespace {

// With replace the word becomes that one bit and any earlier bits are lost; otherwise earlier bits
// stay.
void Apply(std::uint32_t* setting, std::uint32_t value, bool replace) {
    // Joining with | rather than adding keeps a bit given twice one bit.
    *setting = replace ? value : (*setting | value);
}

}  // namespace

void GUIFontControl::SetFontName(const std::string* name) {
    if (name != nullptr) {
        fontName = *name;
    }
}

void GUIFontControl::SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool absolute) {
    if (absolute) {
        red = r;
        green = g;
        blue = b;
    } else {
        // Relative mode adds modulo 256: red 200 plus 100 is 300, which the cast turns into 44.
        red = static_cast<std::uint8_t>(red + r);
        green = static_cast<std::uint8_t>(green + g);
        blue = static_cast<std::uint8_t>(blue + b);
    }
    // The packed colour is rebuilt from the stored components on each call, with alpha always
    // 0xFF.
    color = render::MakeColor(0xFF, red, green, blue);
}

void GUIFontControl::SetFlags(unsigned kind, bool replace) {
    static constexpr std::uint32_t kBits[] = {render::TEXT_WORDBREAK, render::TEXT_EXPANDTABS,
                                              render::TEXT_NOCLIP, render::TEXT_SINGLELINE};
    // A kind of 4 or more leaves the flags unchanged and reports nothing.
    if (kind < 4) {
        Apply(&format, kBits[kind], replace);
    }
}

void GUIFontControl::SetAlignment(unsigned kind, bool replace) {
    static constexpr std::uint32_t kBits[] = {render::TEXT_LEFT, render::TEXT_CENTER,
                                              render::TEXT_RIGHT, render::TEXT_TOP,
                                              render::TEXT_BOTTOM};
    // Kinds 0 to 4 index the table; any other kind leaves the alignment unchanged.
    if (kind < 5) {
        Apply(&alignment, kBits[kind], replace);
    }
}

}  // namespace quor
