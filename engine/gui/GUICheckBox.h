// A check box: a toggle button for the box and a static text for the
// label, registered with the GUI manager as the check box's children.
#pragma once

#include <string>

#include "Api.h"
#include "gui/GUIFlags.h"
#include "gui/GUIMovement.h"

namespace quor {

class GUIButton;
class GUIStaticText;

class QUOR_API GUICheckBox : public GUIMovement {
public:
    explicit GUICheckBox(EngineDevice* engine);
    // Makes the box (name + "::BUTTON") and the label (name +
    // "::STATICTEXT") and registers them; false, registering nothing, when
    // either name is taken or a part cannot be made.
    bool Initialise(const std::string& controlName, const GUICheckBoxFlags* flags);
    bool Release() override;

    // The box's toggle state.
    bool isChecked() const;
    GUIButton* getBox() const { return box; }
    GUIStaticText* getLabel() const { return label; }

private:
    // Owned by the GUI manager once registered.
    GUIButton* box = nullptr;
    GUIStaticText* label = nullptr;
};

}  // namespace quor
