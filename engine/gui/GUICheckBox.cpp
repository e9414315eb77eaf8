// Check boxes: a toggle button and a label, owned by the manager.
#include "gui/GUICheckBox.h"

#include "device/EngineDevice.h"
#include "gui/GUIButton.h"
#include "gui/GUIManager.h"
#include "gui/GUIStaticText.h"

namespace quor {

GUICheckBox::GUICheckBox(EngineDevice* engine) : GUIMovement(engine, GUI_CHECK_BOX) {}

bool GUICheckBox::Initialise(const std::string& controlName, const GUICheckBoxFlags* flags) {
    GUIManager* manager = engine != nullptr ? engine->getGUIControl() : nullptr;
    if (flags == nullptr || initialised || manager == nullptr) {
        return false;
    }
    const std::string boxName = controlName + "::BUTTON";
    const std::string labelName = controlName + "::STATICTEXT";
    // Checked before anything is made, so a taken name leaves both the manager and this control
    // untouched.
    if (manager->GetControl(boxName) != nullptr || manager->GetControl(labelName) != nullptr) {
        return false;
    }
    name = controlName;
    SetPosition(flags->x, flags->y);
    SetSize(flags->width, flags->height);
    auto* newBox = new GUIButton(engine);
    auto* newLabel = new GUIStaticText(engine);
    AttachChild(newBox);
    AttachChild(newLabel);
    GUIButtonFlags boxFlags = flags->box;
    // Forced so the box keeps its state between clicks, which is the state isChecked reads.
    boxFlags.toggle = 1;
    if (!newBox->Initialise(boxName, &boxFlags) ||
        !newLabel->Initialise(labelName, &flags->label)) {
        // The list is emptied before the parts are freed so the check box keeps no pointers to
        // them; the manager never saw them, so they are freed here.
        children.clear();
        newBox->Release();
        newLabel->Release();
        delete newBox;
        delete newLabel;
        return false;
    }
    // From here the manager owns both parts, and Release only forgets them.
    manager->AddControl(newBox);
    manager->AddControl(newLabel);
    box = newBox;
    label = newLabel;
    initialised = true;
    return true;
}

bool GUICheckBox::Release() {
    // The parts are the manager's: it releases and frees them.
    box = nullptr;
    label = nullptr;
    return GUIMovement::Release();
}

bool GUICheckBox::isChecked() const {
    // False before Initialise and after Release, when there is no box.
    return box != nullptr && box->isToggled();
}

}  // namespace quor
