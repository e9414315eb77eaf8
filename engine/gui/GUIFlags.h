// Creation records of the GUI controls. Every field has a default, so a
// record made with {} and a few fields set describes a usable control.
// Positions and sizes are fractions of the screen for a control without a
// parent and fractions of the parent's rectangle for a child.
#pragma once

#include <cstdint>
#include <string>

namespace quor {

struct GUIFrameFlags {
    // Loaded through the texture manager; empty: the control draws no image
    // but can still be picked.
    std::string textureFile;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct GUIPointerFlags : GUIFrameFlags {};

struct GUIStaticTextFlags : GUIFrameFlags {
    // A font registered with the GUI font manager; the text is not drawn
    // while no font of that name exists.
    std::string fontName;
    // UTF-8.
    std::string text;
    // Text colour; only the low 8 bits are used.
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
};

struct GUITextBoxFlags : GUIStaticTextFlags {};

struct GUIButtonFlags {
    // Shown while the button is pressed (or toggled on); loaded as the
    // button's own texture.
    std::string downTextureFile;
    // Shown otherwise; loaded through the texture manager.
    std::string upTextureFile;
    // Kept for files and callers that fill it; no image uses it.
    std::string extraTextureFile;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Non-zero: a click toggles the button between its two images.
    std::uint32_t toggle = 0;
};

struct GUICheckBoxFlags : GUIFrameFlags {
    GUICheckBoxFlags() {
        box.width = 0.25f;
        box.height = 1.0f;
        label.x = 0.25f;
        label.width = 0.75f;
        label.height = 1.0f;
    }
    // The box, a toggle button whatever its record says, named
    // name + "::BUTTON"; fractions of the check box.
    GUIButtonFlags box;
    // The label, named name + "::STATICTEXT"; fractions of the check box.
    GUIStaticTextFlags label;
};

struct GUIListBoxFlags : GUIFrameFlags {
    // The rows' text colour.
    std::uint16_t textRed = 0;
    std::uint16_t textGreen = 0;
    std::uint16_t textBlue = 0;
    // Taken off each component of the text colour (down to 0) for the
    // selected row.
    std::uint16_t selectedRed = 128;
    std::uint16_t selectedGreen = 128;
    std::uint16_t selectedBlue = 128;
    // The font every row is drawn with.
    std::string fontName;
};

struct GUIScrollBarFlags : GUIFrameFlags {
    GUIScrollBarFlags() {
        up.width = 1.0f;
        up.height = 0.1f;
        down.y = 0.9f;
        down.width = 1.0f;
        down.height = 0.1f;
        thumb.y = 0.1f;
        thumb.width = 1.0f;
        thumb.height = 0.2f;
    }
    // Fractions of the bar: the arrow buttons ("::BUTTONUP",
    // "::BUTTONDOWN") and the thumb ("::BUTTONSCROLL").
    GUIButtonFlags up;
    GUIButtonFlags down;
    GUIButtonFlags thumb;
};

}  // namespace quor
