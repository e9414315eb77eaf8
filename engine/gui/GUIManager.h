// The GUI manager: creates controls from their records and keeps them by
// name, groups them in GUI scenes, picks the control under the mouse and
// sends it mouse events, edits the active text box, and draws the visible
// scenes over the finished frame with one sprite batch.
#pragma once

#include <memory>
#include <string>

#include "Api.h"
#include "core/IControl.h"
#include "gui/GUIFlags.h"
#include "gui/GUISceneControl.h"

namespace quor {

class EngineDevice;
class GUIControl;
class GUIFrame;
class GUIStaticText;
class GUIButton;
class GUICheckBox;
class GUITextBox;
class GUIListBox;
class GUIScrollBar;
class GUIPointer;
class GUIInputState;
namespace render {
class Sprite;
}

class QUOR_API GUIManager : public IControl, public GUISceneControl {
public:
    explicit GUIManager(EngineDevice* engine);
    ~GUIManager() override;

    // Each creates a control from its record, registers it under `name` and
    // returns it; the manager owns it. Null for a null record, an empty or
    // used name, or a record that cannot be made (a texture that does not
    // load, a part's name already taken).
    GUIFrame* CreateFrame(const std::string& name, const GUIFrameFlags* flags);
    GUIStaticText* CreateStaticText(const std::string& name, const GUIStaticTextFlags* flags);
    GUIButton* CreateButton(const std::string& name, const GUIButtonFlags* flags);
    GUICheckBox* CreateCheckBox(const std::string& name, const GUICheckBoxFlags* flags);
    GUITextBox* CreateTextBox(const std::string& name, const GUITextBoxFlags* flags);
    GUIListBox* CreateListBox(const std::string& name, const GUIListBoxFlags* flags);
    GUIScrollBar* CreateScrollBar(const std::string& name, const GUIScrollBarFlags* flags);
    GUIPointer* CreateMousePointer(const std::string& name, const GUIPointerFlags* flags);

    // Takes ownership of the control on success. False for null, an empty
    // name or a name already registered.
    bool AddControl(GUIControl* control);
    // Null for a null, empty or unknown name.
    GUIControl* GetControl(const std::string* name) const;
    GUIControl* GetControl(const std::string& name) const { return GetControl(&name); }

    bool CreateScene(const std::string& name) override;
    bool AddControlToScene(const std::string& control, const std::string& scene) override;
    bool ClearScene(const std::string& name) override;
    bool RemoveScene(const std::string& name) override;

    // Builds a GUI from a GUI system file through the operations above.
    bool LoadSystemFromFile(const std::string& path);

    // One GUI frame: the input update and picking (when enabled), the
    // scenes' effects, the visible scenes' controls with their children,
    // then the pointer. False when a control fails to draw; the batch is
    // closed on every path.
    bool Draw();

    // Drawn last, over every scene; not owned beyond the control table.
    void SetMousePointer(GUIControl* pointer) { mousePointer = pointer; }
    GUIControl* getMousePointer() const { return mousePointer; }
    void EnablePicking() { pickingEnabled = true; }
    void DisablePicking() { pickingEnabled = false; }
    bool isPickingEnabled() const { return pickingEnabled; }

    // Null deactivates the active text box; a text box becomes the active
    // one; any other control changes nothing.
    void SetActiveTextBox(GUIControl* control);
    GUITextBox* getActiveTextBox() const { return activeTextBox; }
    // The control that received the latest mouse-over.
    GUIControl* getHoveredControl() const { return hovered; }

    // Picks the control under the mouse and sends it the frame's events,
    // and edits the active text box. Draw runs it when picking is enabled.
    void UpdatePicking();

    render::Sprite* getSprite() const { return sprite.get(); }
    GUIInputState* getInputState() const { return input; }

private:
    // Frees every scene and control and forgets the hovered control, the
    // active text box and the pointer.
    void ReleaseData() override;
    template <typename Control, typename Flags>
    Control* Create(const std::string& name, const Flags* flags);
    // The control's draw, then its direct children at its alpha.
    bool DrawWithChildren(GUIControl* control);

    bool pickingEnabled = true;
    GUIControl* mousePointer = nullptr;
    GUIControl* hovered = nullptr;
    // Normalised position and movement when the hovered control changed.
    float hoveredPoint[4] = {};
    GUITextBox* activeTextBox = nullptr;
    GUIInputState* input;
    std::unique_ptr<render::Sprite> sprite;
    EngineDevice* engine;
};

}  // namespace quor
