// The GUI manager: control creation, GUI scenes, picking and events, and
// the GUI stage of the frame.
#include "gui/GUIManager.h"

#include "device/EngineDevice.h"
#include "gui/GUIButton.h"
#include "gui/GUICheckBox.h"
#include "gui/GUIFrame.h"
#include "gui/GUIInputState.h"
#include "gui/GUIListBox.h"
#include "gui/GUIPointer.h"
#include "gui/GUIScene.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIStaticText.h"
#include "gui/GUITextBox.h"
#include "render/Sprite.h"

namespace quor {

// input points at the program's single input record; the sprite exists only when a render device
// does, and without it Draw returns false every frame.
GUIManager::GUIManager(EngineDevice* engine) : input(&GetGUIInputState()), engine(engine) {
    if (engine != nullptr && engine->getRenderDevice() != nullptr) {
        sprite = render::Sprite::Create(engine->getRenderDevice(), nullptr);
    }
    // Key collection starts with the manager and stops in its destructor; since Start and Stop
    // nest, each manager pairs one of each.
    GUIInputState::StartKeyboard();
}

GUIManager::~GUIManager() {
    // Controls are released before key collection stops.
    ReleaseData();
    GUIInputState::StopKeyboard();
}

template <typename Control, typename Flags>
Control* GUIManager::Create(const std::string& name, const Flags* flags) {
    // Bad input is refused before any control is allocated.
    if (flags == nullptr || name.empty() || controlIndex.count(name) != 0) {
        return nullptr;
    }
    auto* control = new Control(engine);
    if (!control->Initialise(name, flags)) {
        // A control that fails to initialise is released before it is deleted.
        control->Release();
        delete control;
        return nullptr;
    }
    // Once added, the manager owns the control and ReleaseData deletes it.
    AddControl(control);
    return control;
}

GUIFrame* GUIManager::CreateFrame(const std::string& name, const GUIFrameFlags* flags) {
    return Create<GUIFrame>(name, flags);
}

GUIStaticText* GUIManager::CreateStaticText(const std::string& name,
                                            const GUIStaticTextFlags* flags) {
    return Create<GUIStaticText>(name, flags);
}

GUIButton* GUIManager::CreateButton(const std::string& name, const GUIButtonFlags* flags) {
    return Create<GUIButton>(name, flags);
}

GUICheckBox* GUIManager::CreateCheckBox(const std::string& name, const GUICheckBoxFlags* flags) {
    return Create<GUICheckBox>(name, flags);
}

GUITextBox* GUIManager::CreateTextBox(const std::string& name, const GUITextBoxFlags* flags) {
    return Create<GUITextBox>(name, flags);
}

GUIListBox* GUIManager::CreateListBox(const std::string& name, const GUIListBoxFlags* flags) {
    return Create<GUIListBox>(name, flags);
}

GUIScrollBar* GUIManager::CreateScrollBar(const std::string& name, const GUIScrollBarFlags* flags) {
    return Create<GUIScrollBar>(name, flags);
}

GUIPointer* GUIManager::CreateMousePointer(const std::string& name, const GUIPointerFlags* flags) {
    return Create<GUIPointer>(name, flags);
}

bool GUIManager::AddControl(GUIControl* control) {
    // Names are unique: a second control under a used name is refused, not stored.
    if (control == nullptr || control->getName().empty() ||
        controlIndex.count(control->getName()) != 0) {
        return false;
    }
    // A null slot is reused before the vector grows; controlIndex holds the slot index.
    std::size_t slot = 0;
    while (slot < controls.size() && controls[slot] != nullptr) {
        ++slot;
    }
    if (slot == controls.size()) {
        controls.push_back(control);
    } else {
        controls[slot] = control;
    }
    controlIndex[control->getName()] = slot;
    return true;
}

GUIControl* GUIManager::GetControl(const std::string* name) const {
    if (name == nullptr || name->empty()) {
        return nullptr;
    }
    const auto found = controlIndex.find(*name);
    // Returns null for an unknown name or for an index past the vector's end.
    return found != controlIndex.end() && found->second < controls.size() ? controls[found->second]
                                                                          : nullptr;
}

bool GUIManager::CreateScene(const std::string& name) {
    if (name.empty() || sceneIndex.count(name) != 0) {
        return false;
    }
    // RemoveScene leaves null slots, and a new scene fills the first one; because scenes draw in
    // slot order, it then draws before any scenes made earlier that sit in later slots.
    std::size_t slot = 0;
    while (slot < scenes.size() && scenes[slot] != nullptr) {
        ++slot;
    }
    if (slot == scenes.size()) {
        scenes.push_back(new GUIScene());
    } else {
        scenes[slot] = new GUIScene();
    }
    sceneIndex[name] = slot;
    return true;
}

bool GUIManager::AddControlToScene(const std::string& control, const std::string& scene) {
    GUIControl* found = GetControl(control);
    GUIScene* target = getScene(scene);
    if (found == nullptr || target == nullptr) {
        return false;
    }
    // A scene holds pointers to controls the manager owns; the same control can sit in several
    // scenes.
    target->controls.push_back(found);
    return true;
}

bool GUIManager::ClearScene(const std::string& name) {
    bool found = false;
    GUIScene* scene = FindScene(&name, &found);
    if (scene != nullptr) {
        scene->controls.clear();
    }
    return found;
}

bool GUIManager::RemoveScene(const std::string& name) {
    bool found = false;
    GUIScene* scene = FindScene(&name, &found);
    if (!found) {
        return false;
    }
    const std::size_t slot = sceneIndex[name];
    // Only the scene is freed; its controls stay with the manager.
    delete scene;
    if (slot < scenes.size()) {
        // The slot stays null for the next CreateScene to reuse.
        scenes[slot] = nullptr;
    }
    sceneIndex.erase(name);
    return true;
}

void GUIManager::SetActiveTextBox(GUIControl* control) {
    // Null deactivates whichever text box is active.
    if (control == nullptr) {
        if (activeTextBox != nullptr) {
            activeTextBox->setActive(false);
        }
        activeTextBox = nullptr;
        return;
    }
    auto* textBox = dynamic_cast<GUITextBox*>(control);
    // Anything other than a text box is ignored, and the current box stays active.
    if (textBox == nullptr || control->getKind() != GUI_TEXT_BOX) {
        return;
    }
    if (activeTextBox != nullptr && activeTextBox != textBox) {
        activeTextBox->setActive(false);
    }
    activeTextBox = textBox;
    textBox->setActive(true);
}

void GUIManager::UpdatePicking() {
    const float w = engine != nullptr ? static_cast<float>(engine->getWidth()) : 0.0f;
    const float h = engine != nullptr ? static_cast<float>(engine->getHeight()) : 0.0f;
    // With no engine or a zero-sized screen the whole step is skipped: no hover changes, no text
    // editing and no mouse events.
    if (w <= 0.0f || h <= 0.0f) {
        return;
    }
    // Pixels become screen fractions: (640, 360) on a 1280 by 720 screen is (0.5, 0.5).
    const float x = static_cast<float>(input->mouseX) / w;
    const float y = static_cast<float>(input->mouseY) / h;
    const float dx = static_cast<float>(input->moveX) / w;
    const float dy = static_cast<float>(input->moveY) / h;

    // The last hit in drawing order is the topmost.
    GUIControl* picked = nullptr;
    // Every visible scene is checked by slot, then each control in scene order, matching Draw's
    // loops.
    for (GUIScene* scene : scenes) {
        if (scene == nullptr || !scene->visible) {
            continue;
        }
        for (GUIControl* control : scene->controls) {
            if (!control->isPickable()) {
                continue;
            }
            if (GUIControl* hit = control->Pick(x, y); hit != nullptr) {
                picked = hit;
            }
        }
    }

    // hoveredPoint is written only when the hovered control changes, so OnMouseOut receives the
    // point where the mouse entered, not where it left.
    if (picked != hovered) {
        if (hovered != nullptr) {
            hovered->OnMouseOut(hoveredPoint[0], hoveredPoint[1]);
        }
        hovered = picked;
        hoveredPoint[0] = x;
        hoveredPoint[1] = y;
        hoveredPoint[2] = dx;
        hoveredPoint[3] = dy;
    }

    if (activeTextBox != nullptr) {
        // The active text box edits every frame, hovered or not, before any button event of this
        // frame.
        activeTextBox->Edit(*input);
    }

    if (picked == nullptr) {
        // A click over no control deactivates the text box.
        if (input->left.clicked) {
            SetActiveTextBox(nullptr);
        }
        return;
    }

    // OnMouseOver fires every frame the control stays under the mouse.
    picked->OnMouseOver(x, y);
    // For each button, down wins over up and up wins over clicked, so each button raises at most
    // one event per frame; pressing the left button on anything but the active text box
    // deactivates it.
    if (input->left.down) {
        if (picked != activeTextBox) {
            SetActiveTextBox(nullptr);
        }
        picked->OnLMouseDown(x, y);
    } else if (input->left.up) {
        picked->OnLMouseUp(x, y);
    } else if (input->left.clicked) {
        picked->OnLMouseClick(x, y);
    }
    if (input->middle.down) {
        picked->OnMMouseDown(x, y);
    } else if (input->middle.up) {
        picked->OnMMouseUp(x, y);
    } else if (input->middle.clicked) {
        picked->OnMMouseClick(x, y);
    }
    if (input->right.down) {
        picked->OnRMouseDown(x, y);
    } else if (input->right.up) {
        picked->OnRMouseUp(x, y);
    } else if (input->right.clicked) {
        picked->OnRMouseClick(x, y);
    }
}

bool GUIManager::DrawWithChildren(GUIControl* control) {
    // The parent draws first, then its direct children over it, each given the parent's alpha;
    // deeper descendants are not visited here.
    if (!control->Draw(sprite.get())) {
        return false;
    }
    const GUIImage* image = control->getImage();
    for (GUIControl* child : control->getChildren()) {
        GUIImage* childImage = child->getImage();
        if (image != nullptr && childImage != nullptr) {
            childImage->alpha = image->alpha;
            childImage->Pack();
        }
        if (!child->Draw(sprite.get())) {
            return false;
        }
    }
    return true;
}

bool GUIManager::Draw() {
    // With picking off, the input record is not updated, so its values stay those of the last
    // update.
    if (pickingEnabled) {
        input->Update();
        UpdatePicking();
    }
    if (sprite == nullptr) {
        // Without a sprite, scenes still advance by the frame time, but the frame reports failure.
        UpdateScenes(engine != nullptr ? engine->getTimer()->deltaTime : 0.0f);
        return false;
    }
    // A batch left open by anyone would refuse to begin.
    if (sprite->isOpen()) {
        sprite->End();
    }
    // Scenes update inside the open batch, after input and picking.
    sprite->Begin(render::SPRITE_ALPHABLEND);
    UpdateScenes(engine != nullptr ? engine->getTimer()->deltaTime : 0.0f);
    bool ok = true;
    for (GUIScene* scene : scenes) {
        if (scene == nullptr || !scene->visible) {
            continue;
        }
        for (GUIControl* control : scene->controls) {
            // One failed control stops the rest of the frame's controls.
            ok = DrawWithChildren(control);
            if (!ok) {
                break;
            }
        }
        if (!ok) {
            break;
        }
    }
    // The pointer draws after every scene, so it stays on top.
    if (ok && mousePointer != nullptr) {
        ok = DrawWithChildren(mousePointer);
    }
    // Closed on failure too, so the next frame's batch can begin and the
    // device's states are put back.
    sprite->End();
    return ok;
}

void GUIManager::ReleaseData() {
    // Scenes go first; they hold pointers only, so deleting them frees no control.
    for (GUIScene*& scene : scenes) {
        delete scene;
        scene = nullptr;
    }
    scenes.clear();
    sceneIndex.clear();
    // Every control gives back what it holds before any is freed: a list
    // box's release still reaches its linked bar.
    for (GUIControl* control : controls) {
        if (control != nullptr) {
            control->Release();
        }
    }
    for (GUIControl*& control : controls) {
        delete control;
        control = nullptr;
    }
    controls.clear();
    controlIndex.clear();
    // Nothing may point into the freed controls.
    hovered = nullptr;
    activeTextBox = nullptr;
    mousePointer = nullptr;
}

}  // namespace quor
