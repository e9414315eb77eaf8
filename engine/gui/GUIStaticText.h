// A static text: a frame with a line (or lines) of text over its image.
#pragma once

#include <string>

#include "Api.h"
#include "gui/GUIFlags.h"
#include "gui/GUIFontControl.h"
#include "gui/GUIMovement.h"

namespace quor {

class QUOR_API GUIStaticText : public GUIMovement {
public:
    explicit GUIStaticText(EngineDevice* engine);
    bool Initialise(const std::string& controlName, const GUIStaticTextFlags* flags);
    // The image, then the text in its font, fading with the image's alpha.
    // The text is left out while no font of its name exists.
    bool Draw(render::Sprite* sprite) override;
    void UpdateRect() override;

    void setText(const std::string& value) { text = value; }
    const std::string& getText() const { return text; }

    GUIFontControl font;

protected:
    GUIStaticText(EngineDevice* engine, std::int32_t kind);
    // The transform that puts text at the control's top-left corner.
    math::Matrix TextTransform() const;

    std::string text;
};

}  // namespace quor
