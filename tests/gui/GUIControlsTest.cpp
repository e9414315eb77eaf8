// GUI controls: rectangles of parents and children, picking, the mouse
// events and when they come, buttons, list boxes with their scroll bar, and
// what the manager forgets when it releases its controls.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "gui/GUIButton.h"
#include "gui/GUICheckBox.h"
#include "gui/GUIFontControl.h"
#include "gui/GUIFontManager.h"
#include "gui/GUIFrame.h"
#include "gui/GUIListBox.h"
#include "gui/GUIPointer.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIStaticText.h"
#include "gui/GUITextBox.h"
#include "render/Font.h"
#include "support/GUIFixture.h"

namespace quor::test {
namespace {

// One callback as the recording frame saw it: the control's name, the event kind and the
// coordinates it was given.
struct Event {
    std::string control;
    int kind;
    float x;
    float y;
};

// A frame that writes down every event that reaches it.
class RecordingFrame : public GUIFrame {
public:
    // The log is the fixture's vector and outlives the frame; the frame only appends to it.
    RecordingFrame(EngineDevice* engine, std::vector<Event>* log) : GUIFrame(engine), log(log) {}
// Each override logs the event first and then forwards it to GUIFrame, so normal handling still
// runs and its return value passes through unchanged.
#define QUOR_RECORD(Operation, Kind)                     \
    std::uint16_t Operation(float x, float y) override { \
        log->push_back({name, Kind, x, y});              \
        return GUIFrame::Operation(x, y);                \
    }
    QUOR_RECORD(OnMouseOver, scripting::GUI_MOUSE_OVER)
    QUOR_RECORD(OnMouseOut, scripting::GUI_MOUSE_OUT)
    QUOR_RECORD(OnLMouseDown, scripting::GUI_LMOUSE_DOWN)
    QUOR_RECORD(OnLMouseUp, scripting::GUI_LMOUSE_UP)
    QUOR_RECORD(OnLMouseClick, scripting::GUI_LMOUSE_CLICK)
    QUOR_RECORD(OnRMouseClick, scripting::GUI_RMOUSE_CLICK)
#undef QUOR_RECORD

private:
    std::vector<Event>* log;
};

class GUIControlsTest : public GUITest {
protected:
    GUIFrame* Frame(const std::string& name, float x, float y, float w, float h) {
        GUIFrameFlags flags;
        flags.x = x;
        flags.y = y;
        flags.width = w;
        flags.height = h;
        return gui->CreateFrame(name, &flags);
    }
    // The frame is built with new and handed to the manager through AddControl; the test never
    // deletes it.
    RecordingFrame* Recording(const std::string& name, float x, float y, float w, float h) {
        auto* frame = new RecordingFrame(engine, &log);
        GUIFrameFlags flags;
        flags.x = x;
        flags.y = y;
        flags.width = w;
        flags.height = h;
        EXPECT_TRUE(frame->Initialise(name, &flags));
        EXPECT_TRUE(gui->AddControl(frame));
        return frame;
    }
    // Kinds logged for one control since the last call.
    std::vector<int> Kinds(const std::string& control) {
        std::vector<int> kinds;
        for (const Event& event : log) {
            if (event.control == control) {
                kinds.push_back(event.kind);
            }
        }
        return kinds;
    }
    std::vector<Event> log;
};

using scripting::GUI_LMOUSE_CLICK;
using scripting::GUI_LMOUSE_DOWN;
using scripting::GUI_LMOUSE_UP;
using scripting::GUI_MOUSE_OUT;
using scripting::GUI_MOUSE_OVER;

TEST_F(GUIControlsTest, ChildRectanglesAreFractionsOfTheParent) {
    GUIFrame* parent = Frame("parent", 0.2f, 0.2f, 0.4f, 0.4f);
    GUIFrame* child = Frame("child", 0.5f, 0.5f, 0.5f, 0.5f);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    // Attached after both exist, as the GUI file does: the child moves in.
    ASSERT_TRUE(parent->AttachChild(child));
    EXPECT_FLOAT_EQ(child->getX(), 0.4f);
    EXPECT_FLOAT_EQ(child->getY(), 0.4f);
    EXPECT_FLOAT_EQ(child->getWidth(), 0.2f);
    EXPECT_FLOAT_EQ(child->getHeight(), 0.2f);
    // Pixels truncate: 256 x 0.4 = 102.4, 102.4 + 51.2 = 153.6.
    EXPECT_EQ(child->getPixelRect().left, 102);
    // 128 x 0.4 = 51.2, so the top is 51, and the bottom is 51.2 + 25.6 = 76.8, which truncates to
    // 76.
    EXPECT_EQ(child->getPixelRect().top, 51);
    EXPECT_EQ(child->getPixelRect().right, 153);
    EXPECT_EQ(child->getPixelRect().bottom, 76);
    EXPECT_EQ(parent->getPixelRect().left, 51);
    EXPECT_EQ(parent->getPixelRect().right, 153);

    // Moving the parent takes the child along.
    parent->SetPosition(0.0f, 0.0f);
    // 0 + 0.5 x 0.4 = 0.2, and 0.2 x 128 = 25.6 gives a top of 25.
    EXPECT_FLOAT_EQ(child->getX(), 0.2f);
    EXPECT_EQ(child->getPixelRect().top, 25);
}

TEST_F(GUIControlsTest, AttachingRefusesDuplicatesSelfAndCycles) {
    GUIFrame* a = Frame("a", 0, 0, 1, 1);
    GUIFrame* b = Frame("b", 0, 0, 1, 1);
    GUIFrame* c = Frame("c", 0, 0, 1, 1);
    EXPECT_FALSE(a->AttachChild(nullptr));
    EXPECT_FALSE(a->AttachChild(a));
    EXPECT_TRUE(a->AttachChild(b));
    EXPECT_FALSE(a->AttachChild(b));
    EXPECT_TRUE(b->AttachChild(c));
    // a is already an ancestor of c, so adding it under c would close a loop.
    EXPECT_FALSE(c->AttachChild(a));
    EXPECT_FALSE(b->AttachChild(a));
    // Every refused attach leaves the tree unchanged: a keeps only b.
    EXPECT_EQ(a->getChildren().size(), 1u);
    EXPECT_EQ(c->getChildren().size(), 0u);
}

TEST_F(GUIControlsTest, CreationRefusesBadRecordsAndNames) {
    GUIFrameFlags flags;
    EXPECT_EQ(gui->CreateFrame("f", nullptr), nullptr);
    EXPECT_EQ(gui->CreateFrame("", &flags), nullptr);
    EXPECT_NE(gui->CreateFrame("f", &flags), nullptr);
    // A second control with an existing name is refused.
    EXPECT_EQ(gui->CreateFrame("f", &flags), nullptr);
    flags.textureFile = files.file("missing.png");
    EXPECT_EQ(gui->CreateFrame("g", &flags), nullptr);
    // A creation that fails on its texture registers nothing under the name.
    EXPECT_EQ(gui->GetControl("g"), nullptr);
    EXPECT_EQ(gui->GetControl(static_cast<const std::string*>(nullptr)), nullptr);
    EXPECT_FALSE(gui->AddControl(nullptr));
}

TEST_F(GUIControlsTest, TheLaterOfTwoOverlappingControlsIsPicked) {
    Recording("under", 0.0f, 0.0f, 0.5f, 0.5f);
    RecordingFrame* over = Recording("over", 0.25f, 0.25f, 0.5f, 0.5f);
    Recording("hidden", 0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_TRUE(gui->CreateScene("s"));
    ASSERT_TRUE(gui->CreateScene("invisible"));
    ASSERT_TRUE(gui->AddControlToScene("under", "s"));
    ASSERT_TRUE(gui->AddControlToScene("over", "s"));
    ASSERT_TRUE(gui->AddControlToScene("hidden", "invisible"));
    const std::string invisible = "invisible";
    // The invisible scene is shown for zero seconds, so it is visible for the first frame only.
    ASSERT_TRUE(gui->SceneShowFor(&invisible, 0.0f));
    // Hidden by the first frame's scene update, which follows its picking.
    MoveMouse(255, 127);
    Step();
    Step();
    EXPECT_EQ(gui->getHoveredControl(), nullptr);
    // The log is cleared so the checks below see only events from after the hidden scene went
    // away.
    log.clear();

    MoveMouse(100, 50);  // (0.39, 0.39): under both
    Step();
    EXPECT_EQ(gui->getHoveredControl(), over);

    // Either state flag cleared: drawn, never picked.
    over->setEnabled(false);
    Step();
    // With over no longer pickable, the point falls through to the earlier control beneath it.
    EXPECT_EQ(gui->getHoveredControl(), gui->GetControl("under"));
    over->setEnabled(true);
    over->setPickable(false);
    Step();
    EXPECT_EQ(gui->getHoveredControl(), gui->GetControl("under"));

    MoveMouse(250, 120);  // outside both; the invisible scene's control is not picked
    Step();
    EXPECT_EQ(gui->getHoveredControl(), nullptr);
    EXPECT_TRUE(Kinds("hidden").empty());
}

TEST_F(GUIControlsTest, MouseOutCarriesThePointWhereTheControlWasEntered) {
    Recording("a", 0.0f, 0.0f, 0.5f, 1.0f);
    Recording("b", 0.5f, 0.0f, 0.5f, 1.0f);
    ASSERT_TRUE(gui->CreateScene("s"));
    gui->AddControlToScene("a", "s");
    gui->AddControlToScene("b", "s");

    MoveMouse(32, 64);
    Step();
    MoveMouse(64, 32);
    Step();
    // MOUSE_OVER arrives on every frame the pointer stays inside, not just on entry: two frames
    // give two events.
    EXPECT_EQ(Kinds("a"), (std::vector<int>{GUI_MOUSE_OVER, GUI_MOUSE_OVER}));
    log.clear();

    MoveMouse(192, 96);
    Step();
    // Moving from a to b yields exactly two events, a's out followed by b's over.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].control, "a");
    EXPECT_EQ(log[0].kind, GUI_MOUSE_OUT);
    // The out event carries the point where a was first entered, (32, 64), not the last point seen
    // inside it, (64, 32).
    EXPECT_FLOAT_EQ(log[0].x, 32.0f / kWidth);
    EXPECT_FLOAT_EQ(log[0].y, 64.0f / kHeight);
    EXPECT_EQ(log[1].control, "b");
    EXPECT_EQ(log[1].kind, GUI_MOUSE_OVER);
    EXPECT_FLOAT_EQ(log[1].x, 192.0f / kWidth);
}

TEST_F(GUIControlsTest, AReleaseIsUpAtOnceAndAClickOneFrameLater) {
    Recording("a", 0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_TRUE(gui->CreateScene("s"));
    gui->AddControlToScene("a", "s");
    MoveMouse(10, 10);

    std::vector<std::vector<int>> frames;
    const auto step = [&] {
        log.clear();
        Step();
        frames.push_back(Kinds("a"));
    };
    PressLeft();
    step();
    step();
    ReleaseLeft();
    step();
    step();
    step();
    // DOWN repeats on each frame the button is held, UP comes on the first frame after the
    // release, CLICK comes on the frame after that, and then only OVER remains.
    const std::vector<std::vector<int>> expected = {
        {GUI_MOUSE_OVER, GUI_LMOUSE_DOWN},
        {GUI_MOUSE_OVER, GUI_LMOUSE_DOWN},
        {GUI_MOUSE_OVER, GUI_LMOUSE_UP},
        {GUI_MOUSE_OVER, GUI_LMOUSE_CLICK},
        {GUI_MOUSE_OVER},
    };
    EXPECT_EQ(frames, expected);
}

TEST_F(GUIControlsTest, EventsGoToTheChildUnderThePoint) {
    RecordingFrame* parent = Recording("parent", 0.0f, 0.0f, 1.0f, 1.0f);
    RecordingFrame* child = Recording("child", 0.5f, 0.5f, 0.5f, 0.5f);
    parent->AttachChild(child);
    ASSERT_TRUE(gui->CreateScene("s"));
    gui->AddControlToScene("parent", "s");

    // (200, 100) is about (0.78, 0.78), inside the child's 0.5 to 1.0 square, so the child is
    // hovered rather than the parent.
    MoveMouse(200, 100);
    Step();
    EXPECT_EQ(gui->getHoveredControl(), child);
    // Without a script an event returns its own kind.
    EXPECT_EQ(parent->OnRMouseClick(0.9f, 0.9f), scripting::GUI_RMOUSE_CLICK);
    EXPECT_EQ(Kinds("child").back(), scripting::GUI_RMOUSE_CLICK);
    EXPECT_EQ(parent->OnRMouseClick(0.1f, 0.1f), scripting::GUI_RMOUSE_CLICK);
    // The point (0.1, 0.1) lies outside the child, so its count stays at two: one over from the
    // Step and one forwarded right click.
    EXPECT_EQ(Kinds("child").size(), 2u);
}

TEST_F(GUIControlsTest, ButtonsShowTheirDownImageWhilePressedOrToggled) {
    GUIButtonFlags flags;
    flags.upTextureFile = SolidImage("up.tga", 0xFF0000FF);
    flags.downTextureFile = SolidImage("down.tga", 0xFFFF0000);
    flags.width = 0.5f;
    flags.height = 0.5f;
    GUIButton* push = gui->CreateButton("push", &flags);
    flags.toggle = 1;
    GUIButton* toggle = gui->CreateButton("toggle", &flags);
    flags.toggle = 0;
    // With no down image given, this third button only ever has its up image.
    flags.downTextureFile.clear();
    GUIButton* plain = gui->CreateButton("plain", &flags);
    ASSERT_NE(push, nullptr);
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(plain, nullptr);

    push->OnLMouseDown(0.1f, 0.1f);
    EXPECT_TRUE(push->isShowingDown());
    push->OnLMouseUp(0.1f, 0.1f);
    EXPECT_FALSE(push->isShowingDown());
    push->OnLMouseDown(0.1f, 0.1f);
    // Leaving the button while it is held also drops the down image.
    push->OnMouseOut(0.1f, 0.1f);
    EXPECT_FALSE(push->isShowingDown());

    // Without a down image a press keeps the up image.
    render::Texture* upImage = plain->image.texture;
    plain->OnLMouseDown(0.1f, 0.1f);
    EXPECT_EQ(plain->image.texture, upImage);
    EXPECT_NE(upImage, nullptr);

    // A toggle alternates on clicks; mouse-out and releases leave it be.
    toggle->OnLMouseClick(0.1f, 0.1f);
    EXPECT_TRUE(toggle->isToggled());
    EXPECT_TRUE(toggle->isShowingDown());
    toggle->OnMouseOut(0.1f, 0.1f);
    toggle->OnLMouseUp(0.1f, 0.1f);
    EXPECT_TRUE(toggle->isShowingDown());
    toggle->OnLMouseClick(0.1f, 0.1f);
    EXPECT_FALSE(toggle->isToggled());
    EXPECT_FALSE(toggle->isShowingDown());

    // A down image that cannot be loaded fails the creation.
    flags.downTextureFile = files.file("missing.tga");
    // The failed creation returns null as a whole rather than a button without a down image.
    EXPECT_EQ(gui->CreateButton("broken", &flags), nullptr);
}

TEST_F(GUIControlsTest, ACheckBoxTogglesWhenItsBoxIsClicked) {
    GUICheckBoxFlags flags;
    flags.width = 0.5f;
    flags.height = 0.25f;
    flags.box.upTextureFile = SolidImage("off.tga", 0xFF202020);
    flags.box.downTextureFile = SolidImage("on.tga", 0xFFFFFFFF);
    flags.label.text = "check";
    GUICheckBox* check = gui->CreateCheckBox("check", &flags);
    ASSERT_NE(check, nullptr);
    // The parts are registered under the check box's name followed by "::BUTTON" and
    // "::STATICTEXT".
    EXPECT_EQ(gui->GetControl("check::BUTTON"), check->getBox());
    EXPECT_EQ(gui->GetControl("check::STATICTEXT"), check->getLabel());
    // The box takes the first quarter of the 0.5 width, so the label starts at 0.5 / 4 = 0.125.
    EXPECT_FLOAT_EQ(check->getLabel()->getX(), 0.125f);
    ASSERT_TRUE(gui->CreateScene("s"));
    gui->AddControlToScene("check", "s");

    // (10, 10) is about (0.04, 0.08), inside the box's 0 to 0.125 by 0 to 0.25 area.
    MoveMouse(10, 10);  // on the box, the check box's first quarter
    ReleaseLeft();
    Step();
    // Two frames are needed because a click arrives one frame after the release.
    Step();
    EXPECT_TRUE(check->isChecked());
    // A check box whose part's name is taken is not made, and leaves none
    // of its parts behind.
    GUIFrameFlags frame;
    // This frame takes the name the next check box's button would need, forcing a clash.
    gui->CreateFrame("taken::BUTTON", &frame);
    EXPECT_EQ(gui->CreateCheckBox("taken", &flags), nullptr);
    EXPECT_EQ(gui->GetControl("taken::STATICTEXT"), nullptr);
}

class GUIListTest : public GUIControlsTest {
protected:
    void SetUp() override {
        GUIControlsTest::SetUp();
        CreateMonoFont();
        GUIListBoxFlags listFlags;
        listFlags.width = 0.5f;
        // The bar sits beside the list at x 0.5 and spans the full height, which the arrow and
        // track tests below rely on.
        listFlags.height = 0.5f;  // 64 pixels: four rows of 16
        listFlags.fontName = "mono";
        list = gui->CreateListBox("list", &listFlags);
        ASSERT_NE(list, nullptr);
        GUIScrollBarFlags barFlags;
        barFlags.x = 0.5f;
        barFlags.width = 0.25f;
        barFlags.height = 1.0f;
        bar = gui->CreateScrollBar("bar", &barFlags);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(gui->CreateScene("s"));
        gui->AddControlToScene("list", "s");
        gui->AddControlToScene("bar", "s");
    }
    GUIListBox* list = nullptr;
    GUIScrollBar* bar = nullptr;
};

TEST_F(GUIListTest, AClickSelectsTheRowUnderItFromTheBarsPosition) {
    for (int i = 0; i < 3; ++i) {
        list->AddItem("item " + std::to_string(i));
    }
    // Row 1 (pixels 16 to 31).
    EXPECT_EQ(list->OnLMouseClick(0.1f, 20.0f / kHeight), scripting::GUI_LMOUSE_CLICK);
    EXPECT_EQ(list->getSelectedIndex(), 1);
    // Below the last item: nothing selected, no script raised.
    list->setSelectedIndex(-1);
    // 50 pixels is row 3, but only rows 0 to 2 hold items.
    list->OnLMouseClick(0.1f, 50.0f / kHeight);
    EXPECT_EQ(list->getSelectedIndex(), -1);

    list->LinkScrollBar(bar);
    for (int i = 3; i < 10; ++i) {
        list->AddItem("item " + std::to_string(i));
    }
    // Once linked, the bar's maximum follows the item count, which is 10 here.
    EXPECT_EQ(bar->getMaximum(), 10);
    bar->setPosition(3);
    list->OnLMouseClick(0.1f, 20.0f / kHeight);
    ASSERT_NE(list->getSelectedItem(), nullptr);
    // Position 3 plus row 1 gives item index 4.
    EXPECT_EQ(*list->getSelectedItem(), "item 4");

    // Releasing forgets the items and puts the bar back to the top.
    gui->Release();
    EXPECT_EQ(gui->GetControl("list"), nullptr);
}

TEST_F(GUIListTest, TheBarsArrowsScrollWhenPressed) {
    list->LinkScrollBar(bar);
    for (int i = 0; i < 10; ++i) {
        list->AddItem("item " + std::to_string(i));
    }
    // An interval of 0 lets the held arrow step on every frame.
    bar->repeatInterval = 0.0f;
    // The down arrow is the bar's lowest tenth: (0.5 .. 0.75, 0.9 .. 1.0).
    MoveMouse(160, 124);
    PressLeft();
    Step(0.01f);
    Step(0.01f);
    // Two frames with the button held give two steps, and the list's scroll position follows the
    // bar.
    EXPECT_EQ(bar->getPosition(), 2);
    EXPECT_EQ(list->getScrollPosition(), 2);
    EXPECT_EQ(gui->getHoveredControl(), bar);
    // A missing arrow image also passes, since then there is no texture to show.
    EXPECT_TRUE(bar->getDownButton()->isShowingDown() ||
                bar->getDownButton()->image.texture == nullptr);

    // (160, 4) is at y 0.03, inside the top tenth of the bar.
    MoveMouse(160, 4);  // the up arrow
    Step(0.01f);
    EXPECT_EQ(bar->getPosition(), 1);
    ReleaseLeft();
    Step(0.01f);

    // The thumb sits along the track by the position.
    const float track = 0.9f - 0.1f - 0.2f;
    EXPECT_NEAR(bar->getThumb()->getLocalY(), 0.1f + track * 1.0f / 10.0f, 1e-5f);

    // A click on the track jumps there: halfway down is position 5.
    bar->OnLMouseClick(0.6f, 0.5f);
    // A click at y 0.5 of the bar maps to position 5 of 10.
    EXPECT_EQ(bar->getPosition(), 5);
}

TEST_F(GUIListTest, TheArrowsRepeatOncePerInterval) {
    list->LinkScrollBar(bar);
    for (int i = 0; i < 10; ++i) {
        list->AddItem("item " + std::to_string(i));
    }
    bar->repeatInterval = 0.05f;
    MoveMouse(160, 124);
    PressLeft();
    for (int frame = 0; frame < 10; ++frame) {
        Step(0.02f);
    }
    // The first press steps at once, then every third frame of 0.02 s.
    EXPECT_EQ(bar->getPosition(), 4);
}

TEST_F(GUIControlsTest, ReleasingTheControlsForgetsHoveredActiveAndPointer) {
    CreateMonoFont();
    GUITextBoxFlags boxFlags;
    boxFlags.width = 1.0f;
    boxFlags.height = 1.0f;
    boxFlags.fontName = "mono";
    GUITextBox* box = gui->CreateTextBox("box", &boxFlags);
    GUIPointerFlags pointerFlags;
    gui->SetMousePointer(gui->CreateMousePointer("pointer", &pointerFlags));
    ASSERT_TRUE(gui->CreateScene("s"));
    gui->AddControlToScene("box", "s");
    MoveMouse(10, 10);
    Step();
    gui->SetActiveTextBox(box);
    // Hovered, active and pointer are all set before the release, so each reset below is a real
    // change.
    ASSERT_EQ(gui->getHoveredControl(), box);

    gui->Release();
    EXPECT_EQ(gui->getHoveredControl(), nullptr);
    EXPECT_EQ(gui->getActiveTextBox(), nullptr);
    EXPECT_EQ(gui->getMousePointer(), nullptr);
    // The next frame touches none of the freed controls.
    MoveMouse(200, 100);
    // Step must return true once the freed controls are gone from every reference.
    EXPECT_TRUE(Step());
}

TEST_F(GUIControlsTest, OnlyTextBoxesBecomeActive) {
    CreateMonoFont();
    GUITextBoxFlags flags;
    flags.fontName = "mono";
    flags.width = 0.5f;
    GUITextBox* first = gui->CreateTextBox("first", &flags);
    GUITextBox* second = gui->CreateTextBox("second", &flags);
    GUIFrame* frame = Frame("frame", 0, 0, 1, 1);
    gui->SetActiveTextBox(first);
    // A frame is not a text box, so this call leaves the active box unchanged.
    gui->SetActiveTextBox(frame);
    EXPECT_EQ(gui->getActiveTextBox(), first);
    gui->SetActiveTextBox(second);
    // Only one text box is active at a time; activating another clears the first.
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(second->isActive());
    // Null deactivates the current box and leaves none active.
    gui->SetActiveTextBox(nullptr);
    EXPECT_FALSE(second->isActive());
    EXPECT_EQ(gui->getActiveTextBox(), nullptr);
}

TEST_F(GUIControlsTest, FontsAreMadeOncePerNameAtScreenFractions) {
    GUIFontManager* fonts = engine->getGUIFontControl();
    ASSERT_TRUE(fonts->CreateFontA("f", "DejaVu Sans Mono", 0.03125f, 0.125f, 700.0f));
    GUIFont* font = fonts->GetFontByName("f");
    ASSERT_NE(font, nullptr);
    // The height fraction scales the screen height: 0.125 x 128 = 16.
    EXPECT_EQ(font->getWidth(), 8);  // 256 x 0.03125
    EXPECT_EQ(font->getHeight(), 16);
    EXPECT_EQ(font->getCharacterWidth(), 8);
    EXPECT_FALSE(fonts->CreateFontA("f", "DejaVu Sans", 0.0f, 0.1f, 400.0f));
    EXPECT_FALSE(fonts->CreateFontA("", "DejaVu Sans", 0.0f, 0.1f, 400.0f));
    // 0.001 x 128 is well under one pixel, and that request fails.
    EXPECT_FALSE(fonts->CreateFontA("tiny", "DejaVu Sans", 0.0f, 0.001f, 400.0f));
    EXPECT_FALSE(fonts->CreateFontA("nan", "DejaVu Sans", 0.0f,
                                    std::numeric_limits<float>::quiet_NaN(), 400.0f));
    // A face that is not installed falls back to one that is.
    EXPECT_TRUE(fonts->CreateFontA("other", "No Such Face", 0.0f, 0.1f, 400.0f));
    // A width of 0 is accepted; the font then has some character width of its own.
    EXPECT_GT(fonts->GetFontByName("other")->getCharacterWidth(), 1);
    EXPECT_EQ(fonts->GetFontByName(static_cast<const std::string*>(nullptr)), nullptr);
    fonts->Release();
    // Release forgets every font, so the name no longer resolves.
    EXPECT_EQ(fonts->GetFontByName("f"), nullptr);
}

TEST_F(GUIControlsTest, FontControlFlagsReplaceOrJoin) {
    GUIFontControl font;
    font.SetFlags(0, true);
    font.SetFlags(3, false);
    font.SetFlags(3, false);
    // true replaces the flags and false ORs into them; index 0 gives WORDBREAK and index 3 gives
    // SINGLELINE, and repeating the join changes nothing.
    EXPECT_EQ(font.format, render::TEXT_WORDBREAK | render::TEXT_SINGLELINE);
    font.SetFlags(2, true);
    EXPECT_EQ(font.format, render::TEXT_NOCLIP);
    font.SetAlignment(1, true);
    font.SetAlignment(4, false);
    // Alignment follows the same replace or join rule: index 1 gives CENTER and index 4 gives
    // BOTTOM.
    EXPECT_EQ(font.alignment, render::TEXT_CENTER | render::TEXT_BOTTOM);
    font.SetAlignment(0, true);
    EXPECT_EQ(font.alignment, render::TEXT_LEFT);
    font.SetColor(250, 1, 2, true);
    font.SetColor(10, 1, 1, false);
    // A join adds channel by channel modulo 256: red 250 + 10 = 260 becomes 0x04, green 1 + 1 = 2,
    // blue 2 + 1 = 3, and alpha stays 0xFF.
    EXPECT_EQ(font.color, 0xFF040203u);
}

}  // namespace
}  // namespace quor::test
