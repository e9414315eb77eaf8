// A button with an up and a down image: pressed while the left button is
// held over it, or, in toggle mode, switched by each click.
#pragma once

#include <string>

#include "Api.h"
#include "gui/GUIFlags.h"
#include "gui/GUIMovement.h"

namespace quor {

class QUOR_API GUIButton : public GUIMovement {
public:
    explicit GUIButton(EngineDevice* engine);
    ~GUIButton() override;
    // False when a named texture cannot be loaded (nothing is kept then).
    bool Initialise(const std::string& controlName, const GUIButtonFlags* flags);
    bool Release() override;

    std::uint16_t OnMouseOut(float x, float y) override;
    std::uint16_t OnLMouseDown(float x, float y) override;
    std::uint16_t OnLMouseUp(float x, float y) override;
    std::uint16_t OnLMouseClick(float x, float y) override;

    bool isToggleMode() const { return toggleMode; }
    void setToggleMode(bool value) { toggleMode = value; }
    bool isToggled() const { return toggled; }
    // Whether the down image is the one shown.
    bool isShowingDown() const;

private:
    void ShowUp();
    void ShowDown();

    bool toggleMode = false;
    bool toggled = false;
    // One reference each; the image holds a reference of its own to the
    // one it shows.
    render::Texture* downTexture = nullptr;
    render::Texture* upTexture = nullptr;
};

}  // namespace quor
