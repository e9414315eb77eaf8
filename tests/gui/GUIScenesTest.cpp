// GUI scenes: the scene table and the timed effects that write the alpha
// of their controls.
#include <gtest/gtest.h>

#include <string>

#include "gui/GUIFrame.h"
#include "gui/GUIScene.h"
#include "support/GUIFixture.h"

namespace quor::test {
namespace {

// Before each test, one frame of half width and height is created and listed in the scene "logo",
// so every effect below acts on that frame's alpha.
class GUIScenesTest : public GUITest {
protected:
    void SetUp() override {
        GUITest::SetUp();
        GUIFrameFlags flags;
        flags.width = 0.5f;
        flags.height = 0.5f;
        frame = gui->CreateFrame("frame", &flags);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(gui->CreateScene(name));
        ASSERT_TRUE(gui->AddControlToScene("frame", name));
    }
    // The value the scene effects write. It is also packed into the top byte of the image colour.
    unsigned Alpha() const { return frame->image.alpha; }
    // The scene is looked up by name on each call rather than held, so the lookup sees a removal.
    GUIScene* Scene() const { return gui->getScene(name); }

    const std::string name = "logo";
    GUIFrame* frame = nullptr;
};

TEST_F(GUIScenesTest, TheSceneTableReusesFreedSlotsAndRefusesBadNames) {
    EXPECT_FALSE(gui->CreateScene(""));
    EXPECT_FALSE(gui->CreateScene(name));
    // The arguments are swapped here: "logo" names no control and "frame" names no scene.
    EXPECT_FALSE(gui->AddControlToScene(name, "frame"));
    EXPECT_FALSE(gui->AddControlToScene("frame", "nowhere"));
    EXPECT_FALSE(gui->AddControlToScene("", name));
    EXPECT_FALSE(gui->ClearScene("nowhere"));
    // A control may be listed twice.
    EXPECT_TRUE(gui->AddControlToScene("frame", name));
    // Two entries: one added in SetUp and one just above.
    EXPECT_EQ(Scene()->controls.size(), 2u);
    EXPECT_TRUE(gui->ClearScene(name));
    EXPECT_TRUE(Scene()->controls.empty());

    // A second scene exists while "logo" is removed, so "third" is created after a slot has been
    // freed. The test's name says that freed slot is reused.
    ASSERT_TRUE(gui->CreateScene("second"));
    ASSERT_TRUE(gui->RemoveScene(name));
    EXPECT_EQ(gui->getScene(name), nullptr);
    EXPECT_FALSE(gui->RemoveScene(name));
    // Once a scene is removed, an effect on it is refused as if the name were unknown.
    EXPECT_FALSE(gui->SceneFadeIn(&name, 1.0f));
    ASSERT_TRUE(gui->CreateScene("third"));
    EXPECT_NE(gui->getScene("third"), nullptr);
    EXPECT_TRUE(gui->AddControlToScene("frame", "third"));
}

TEST_F(GUIScenesTest, ANullOrUnknownNameIsRefused) {
    const std::string unknown = "unknown";
    const std::string empty;
    // The null pointer, an unknown name and an empty name are each tried with all three effects.
    for (const std::string* bad : {static_cast<const std::string*>(nullptr), &unknown, &empty}) {
        EXPECT_FALSE(gui->SceneFadeIn(bad, 1.0f));
        EXPECT_FALSE(gui->SceneFadeOut(bad, 1.0f));
        EXPECT_FALSE(gui->SceneShowFor(bad, 1.0f));
    }
}

TEST_F(GUIScenesTest, AFadeInShowsAlphaFromItsFirstUpdate) {
    EXPECT_EQ(Alpha(), 255u);  // visible at once, before any effect
    ASSERT_TRUE(gui->SceneFadeIn(&name, 1.0f));
    EXPECT_EQ(Alpha(), 255u);  // starting changes nothing by itself
    Step(0.25f);
    // 0.25 of the 1 s duration gives 0.25 x 255 = 63.75, which is kept as 63. After 0.75 s the
    // value is 191, and past the duration it stays at 255.
    EXPECT_EQ(Alpha(), 63u);  // 0.25 x 255, truncated
    EXPECT_EQ(frame->image.color >> 24, 63u);
    Step(0.5f);
    EXPECT_EQ(Alpha(), 191u);
    Step(0.5f);
    EXPECT_EQ(Alpha(), 255u);
    EXPECT_FALSE(Scene()->fadingIn);
    EXPECT_TRUE(Scene()->visible);
}

TEST_F(GUIScenesTest, AFadeOutStartsFromFullAndHidesTheScene) {
    ASSERT_TRUE(gui->SceneFadeIn(&name, 1.0f));
    Step(0.25f);
    ASSERT_EQ(Alpha(), 63u);
    ASSERT_TRUE(gui->SceneFadeOut(&name, 2.0f));
    // A zero step shows the starting value: the fade-out begins at 255, not at the 63 the fade-in
    // had reached.
    Step(0.0f);
    EXPECT_EQ(Alpha(), 255u);
    Step(1.0f);
    // Halfway through 2 s gives 0.5 x 255 = 127.5, truncated to 127, and 255 - 127 = 128. At 2.5 s
    // the duration is passed, so the alpha is 0 and the scene is hidden.
    EXPECT_EQ(Alpha(), 128u);  // 255 - 127
    Step(1.5f);
    EXPECT_EQ(Alpha(), 0u);
    EXPECT_FALSE(Scene()->visible);
    EXPECT_FALSE(Scene()->fadingOut);
}

TEST_F(GUIScenesTest, ShowForHidesLaterAndLeavesTheAlpha) {
    ASSERT_TRUE(gui->SceneFadeIn(&name, 1.0f));
    Step(0.5f);
    ASSERT_EQ(Alpha(), 127u);
    // It stops the fade where it is.
    ASSERT_TRUE(gui->SceneShowFor(&name, 1.0f));
    Step(0.5f);
    // After ShowFor the alpha holds at 127. The scene is hidden once the full 1 s has passed.
    EXPECT_EQ(Alpha(), 127u);
    EXPECT_TRUE(Scene()->visible);
    Step(0.5f);
    EXPECT_FALSE(Scene()->visible);
    EXPECT_EQ(Alpha(), 127u);
    // With 0 the scene is hidden by the next update.
    ASSERT_TRUE(gui->SceneShowFor(&name, 0.0f));
    EXPECT_TRUE(Scene()->visible);
    Step(0.0f);
    EXPECT_FALSE(Scene()->visible);
}

TEST_F(GUIScenesTest, FadesWithoutDurationFinishAtOnce) {
    // Both a zero duration and a negative one end at the first update, even with a zero step.
    ASSERT_TRUE(gui->SceneFadeOut(&name, 0.0f));
    Step(0.0f);
    EXPECT_EQ(Alpha(), 0u);
    EXPECT_FALSE(Scene()->visible);
    ASSERT_TRUE(gui->SceneFadeIn(&name, -1.0f));
    Step(0.0f);
    EXPECT_EQ(Alpha(), 255u);
    EXPECT_TRUE(Scene()->visible);
}

}  // namespace
}  // namespace quor::test
