// The base of every GUI control: its name, kind, state flags, children and
// script hook, the child hit test and the eleven mouse events, which go to
// the child under the point or else to the control's script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Api.h"
#include "scripting/GUIScript.h"

namespace quor {

class EngineDevice;
class GUIFont;
struct GUIImage;
namespace render {
class Sprite;
}

enum GUIControlKind : std::int32_t {
    GUI_FRAME = 0,
    GUI_STATIC_TEXT = 1,
    GUI_LIST_BOX = 2,
    GUI_POINTER = 3,
    GUI_BUTTON = 4,
    GUI_TEXT_BOX = 5,
    GUI_CHECK_BOX = 6,
    GUI_SCROLL_BAR = 7,
};

class QUOR_API GUIControl {
public:
    GUIControl(EngineDevice* engine, std::int32_t kind);
    virtual ~GUIControl();
    GUIControl(const GUIControl&) = delete;
    GUIControl& operator=(const GUIControl&) = delete;

    // Gives back what the control holds (its textures) and marks it
    // uninitialised. False when it was not initialised.
    virtual bool Release();

    // Mouse events at a point in screen fractions. Each goes to the child
    // under the point when there is one, else to the control's own
    // behaviour and its script; the result is the script's status, or the
    // event kind when no script is attached.
    virtual std::uint16_t OnMouseOver(float x, float y);
    virtual std::uint16_t OnMouseOut(float x, float y);
    virtual std::uint16_t OnLMouseDown(float x, float y);
    virtual std::uint16_t OnLMouseUp(float x, float y);
    virtual std::uint16_t OnLMouseClick(float x, float y);
    virtual std::uint16_t OnMMouseDown(float x, float y);
    virtual std::uint16_t OnMMouseUp(float x, float y);
    virtual std::uint16_t OnMMouseClick(float x, float y);
    virtual std::uint16_t OnRMouseDown(float x, float y);
    virtual std::uint16_t OnRMouseUp(float x, float y);
    virtual std::uint16_t OnRMouseClick(float x, float y);

    // Draws the control through the open batch. True when there was
    // nothing to draw.
    virtual bool Draw(render::Sprite* sprite);

    // Sends the event of `kind` (scripting::GUIEventKind) to the matching
    // operation above; kinds out of range return the kind.
    std::uint16_t SendEvent(int kind, float x, float y);

    // Whether the point lies in the control's rectangle (edges included).
    virtual bool Contains(float x, float y) const;
    // The last child in list order that is pickable and under the point.
    GUIControl* ChildAt(float x, float y) const;
    // What the mouse picks at the point through this control: the child
    // under it, else the control itself when pickable and under it.
    virtual GUIControl* Pick(float x, float y);

    // Attaches a child: false for null, the control itself, a child already
    // listed, or one whose attachment would close a cycle (the control or
    // one of its parents). The child's rectangle becomes relative to this.
    bool AttachChild(GUIControl* child);

    // The image record the fades write (null for controls without one).
    virtual GUIImage* getImage() { return nullptr; }
    // Recomputes the rectangle from the local values and the parent.
    virtual void UpdateRect() {}

    std::int32_t getKind() const { return kind; }
    const std::string& getName() const { return name; }
    void setName(const std::string& value) { name = value; }
    GUIControl* getParent() const { return parent; }
    const std::vector<GUIControl*>& getChildren() const { return children; }
    bool isInitialised() const { return initialised; }
    EngineDevice* getEngine() const { return engine; }

    // Both flags must be set for the control to be picked; neither stops
    // it from being drawn. The GUI file stores its first header flag into
    // the pickable flag and its second into the enabled flag.
    bool isEnabled() const { return enabled; }
    void setEnabled(bool value) { enabled = value; }
    bool isPickable() const { return pickable; }
    void setPickable(bool value) { pickable = value; }

    // The control's script hook; attach a script with script.script.
    scripting::GUIScript script;

protected:
    // The base behaviour of every event: the child under the point, else
    // the script.
    std::uint16_t DefaultEvent(int kind, float x, float y);
    // The script alone.
    std::uint16_t RaiseScript(int kind, float x, float y);
    // The font registered under `fontName` with the engine's font manager,
    // or null.
    GUIFont* FindFont(const std::string& fontName) const;

    EngineDevice* engine;
    std::int32_t kind;
    std::string name;
    bool enabled = true;
    GUIControl* parent = nullptr;
    // Set once the control was made from its creation record; nothing is
    // drawn before.
    bool initialised = false;
    bool pickable = true;
    // Not owned: every control belongs to the GUI manager.
    std::vector<GUIControl*> children;
};

}  // namespace quor
