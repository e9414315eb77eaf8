// Static texts: a frame with text drawn in a GUI font.
#include "gui/GUIStaticText.h"

#include "device/EngineDevice.h"
#include "gui/GUIFontManager.h"
#include "render/Sprite.h"

namespace quor {

// The public constructor passes GUI_STATIC_TEXT as the kind; the protected one below lets a
// subclass, such as the text box, pass its own kind to GUIMovement.
GUIStaticText::GUIStaticText(EngineDevice* engine) : GUIStaticText(engine, GUI_STATIC_TEXT) {}

GUIStaticText::GUIStaticText(EngineDevice* engine, std::int32_t kind) : GUIMovement(engine, kind) {}

bool GUIStaticText::Initialise(const std::string& controlName, const GUIStaticTextFlags* flags) {
    // Null flags or a second call return false before any field changes.
    if (flags == nullptr || initialised) {
        return false;
    }
    // Only the low 8 bits of each colour word survive the cast: a red of 300 becomes 44.
    font.SetColor(static_cast<std::uint8_t>(flags->red), static_cast<std::uint8_t>(flags->green),
                  static_cast<std::uint8_t>(flags->blue), true);
    font.SetFontName(&flags->fontName);
    text = flags->text;
    return InitialiseFrame(controlName, flags->textureFile, flags->x, flags->y, flags->width,
                           flags->height);
}

void GUIStaticText::UpdateRect() {
    GUIMovement::UpdateRect();
    // The text rectangle is in the control's own space, starting at 0,0: a frame from x 100 to 300
    // gives a rectangle 200 wide.
    font.textRect = {0, 0, pixelRect.right - pixelRect.left, pixelRect.bottom - pixelRect.top};
}

math::Matrix GUIStaticText::TextTransform() const {
    return math::Translation(static_cast<float>(pixelRect.left), static_cast<float>(pixelRect.top),
                             0.0f) *
           RotationTransform();
}

bool GUIStaticText::Draw(render::Sprite* sprite) {
    // An uninitialised text has nothing to draw, which is not a failure.
    if (!initialised) {
        return true;
    }
    if (!DrawImage(sprite)) {
        return false;
    }
    GUIFont* guiFont = FindFont(font.getFontName());
    if (guiFont == nullptr || text.empty()) {
        return true;
    }
    if (sprite == nullptr) {
        return false;
    }
    // The text fades with its control.
    const render::Color color = render::MakeColor(image.alpha, font.red, font.green, font.blue);
    sprite->SetTransform(TextTransform());
    // A copy is passed, so DrawText cannot change the stored rectangle through its pointer.
    render::Rect rect = font.textRect;
    guiFont->DrawText(sprite, text, &rect, font.format | font.alignment, color);
    return true;
}

}  // namespace quor
