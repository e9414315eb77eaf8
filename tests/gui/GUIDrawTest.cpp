// The GUI drawn by the engine device over the frame, read back by pixels:
// images in their rectangles, children at their parent's alpha, text in
// its font, a failed draw that leaves the batch closed, and a picture of a
// small GUI for a person to look at.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/GUIButton.h"
#include "gui/GUIFontManager.h"
#include "gui/GUIFrame.h"
#include "gui/GUIListBox.h"
#include "gui/GUIStaticText.h"
#include "gui/GUITextBox.h"
#include "render/Device.h"
#include "render/Sprite.h"
#include "render/Texture.h"
#include "support/GUIFixture.h"
#include "support/Pictures.h"

namespace quor::test {
namespace {

class GUIDrawTest : public GUITest {
protected:
    // The back buffer after one frame of the engine, as 0xAARRGGBB rows.
    void DrawFrame() {
        engine->Draw();
        render::Device* device = engine->getRenderDevice();
        render::Surface* back = device->GetBackBuffer();
        ASSERT_NE(back, nullptr);
        std::vector<std::uint8_t> bytes;
        std::uint32_t pitch = 0;
        ASSERT_TRUE(device->ReadSurface(back, &bytes, &pitch));
        back->Release();
        pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::uint8_t* p = &bytes[static_cast<std::size_t>(y) * pitch + x * 4];
                pixels[static_cast<std::size_t>(y) * kWidth + x] =
                    static_cast<std::uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
            }
        }
    }
    std::uint32_t Rgb(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * kWidth + x] & 0xFFFFFFu;
    }
    // Pixels brighter than `level` in every channel inside [x0, x1) x [y0, y1).
    int Bright(int x0, int y0, int x1, int y1, int level = 128) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const auto c = static_cast<int>(Rgb(x, y));
                if ((c >> 16 & 0xFF) > level && (c >> 8 & 0xFF) > level && (c & 0xFF) > level) {
                    ++count;
                }
            }
        }
        return count;
    }
    GUIFrame* Frame(const std::string& name, const std::string& texture, float x, float y, float w,
                    float h) {
        GUIFrameFlags flags;
        flags.textureFile = texture;
        flags.x = x;
        flags.y = y;
        flags.width = w;
        flags.height = h;
        return gui->CreateFrame(name, &flags);
    }
    std::vector<std::uint32_t> pixels;
};

TEST_F(GUIDrawTest, ImagesFillTheirRectanglesAndChildrenTakeTheParentsAlpha) {
    GUIFrame* parent = Frame("parent", SolidImage("red.tga", 0xFFFF0000), 0.25f, 0.25f, 0.5f, 0.5f);
    GUIFrame* child = Frame("child", SolidImage("green.tga", 0xFF00FF00), 0.5f, 0.5f, 0.5f, 0.5f);
    // A frame without an image draws nothing.
    ASSERT_NE(Frame("empty", "", 0.0f, 0.0f, 1.0f, 1.0f), nullptr);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(parent->AttachChild(child));
    ASSERT_TRUE(gui->CreateScene("s"));
    gui->AddControlToScene("empty", "s");
    gui->AddControlToScene("parent", "s");

    DrawFrame();
    EXPECT_EQ(Rgb(80, 40), 0xFF0000u);    // parent only: (64..192, 32..96)
    EXPECT_EQ(Rgb(150, 75), 0x00FF00u);   // child: (128..192, 64..96)
    EXPECT_EQ(Rgb(10, 10), 0x000000u);    // outside
    EXPECT_EQ(Rgb(200, 100), 0x000000u);  // outside
    EXPECT_EQ(Rgb(64, 32), 0xFF0000u);    // the rectangle's first pixel
    EXPECT_EQ(Rgb(63, 31), 0x000000u);

    // Half alpha on the parent: both blend with the black behind them.
    parent->image.alpha = 128;
    parent->image.Pack();
    DrawFrame();
    EXPECT_NEAR(static_cast<int>(Rgb(80, 40) >> 16), 128, 2);
    EXPECT_NEAR(static_cast<int>(Rgb(150, 75) >> 8 & 0xFF), 128, 2);
    EXPECT_EQ(child->image.alpha, 128u);

    // A hidden scene draws nothing.
    const std::string scene = "s";
    gui->SceneShowFor(&scene, 0.0f);
    DrawFrame();
    EXPECT_EQ(Rgb(80, 40), 0x000000u);
}

TEST_F(GUIDrawTest, ImagesTurnAboutTheirPivot) {
    GUIFrame* bar = Frame("bar", SolidImage("red.tga", 0xFFFF0000), 0.25f, 0.25f, 0.5f, 0.25f);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(gui->CreateScene("s"));
    gui->AddControlToScene("bar", "s");
    DrawFrame();
    EXPECT_EQ(Rgb(70, 40), 0xFF0000u);  // (64..192, 32..64)
    EXPECT_EQ(Rgb(128, 100), 0x000000u);

    // A quarter turn about the centre (128, 48): (112..144, -16..112).
    bar->rotation = 90.0f;
    bar->pivotMode = GUI_PIVOT_CENTRE;
    DrawFrame();
    EXPECT_EQ(Rgb(70, 40), 0x000000u);
    EXPECT_EQ(Rgb(128, 100), 0xFF0000u);
    EXPECT_EQ(Rgb(128, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(150, 48), 0x000000u);
}

TEST_F(GUIDrawTest, AFailedDrawLeavesTheBatchClosedAndTheNextFrameDraws) {
    GUITextBoxFlags flags;
    flags.fontName = "no such font";
    flags.width = 1.0f;
    flags.height = 1.0f;
    ASSERT_NE(gui->CreateTextBox("box", &flags), nullptr);
    ASSERT_NE(Frame("frame", SolidImage("white.tga", 0xFFFFFFFF), 0.0f, 0.0f, 0.5f, 0.5f), nullptr);
    ASSERT_TRUE(gui->CreateScene("s"));
    gui->AddControlToScene("box", "s");
    EXPECT_FALSE(gui->Draw());
    EXPECT_FALSE(gui->getSprite()->isOpen());

    gui->ClearScene("s");
    gui->AddControlToScene("frame", "s");
    DrawFrame();
    EXPECT_EQ(Rgb(10, 10), 0xFFFFFFu);
    EXPECT_FALSE(gui->getSprite()->isOpen());
}

TEST_F(GUIDrawTest, TextIsDrawnInItsRectangleTheRightWayUp) {
    CreateMonoFont();
    GUIStaticTextFlags flags;
    flags.x = 0.25f;
    flags.y = 0.25f;
    flags.width = 0.5f;
    flags.height = 0.25f;
    flags.fontName = "mono";
    // A bar at the top and a stem: most of its ink is in its upper half.
    flags.text = "TTTT";
    flags.red = flags.green = flags.blue = 255;
    ASSERT_NE(gui->CreateStaticText("text", &flags), nullptr);
    ASSERT_TRUE(gui->CreateScene("s"));
    gui->AddControlToScene("text", "s");
    DrawFrame();
    // The rectangle is (64..192, 32..64); four cells of 8 x 16 from its corner.
    const int inside = Bright(64, 32, 96, 48);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(Bright(0, 0, kWidth, 32) + Bright(0, 48, kWidth, kHeight) + Bright(0, 32, 64, 48) +
                  Bright(96, 32, kWidth, 48),
              0);
    // The bar of each T is near the top of its line.
    EXPECT_GT(Bright(64, 32, 96, 38), Bright(64, 42, 96, 48));
}

TEST_F(GUIDrawTest, PictureOfASmallGUI) {
    CreateMonoFont();
    ASSERT_TRUE(engine->getGUIFontControl()->CreateFontA("title", "DejaVu Sans", 0.0f,
                                                         20.0f / kHeight, 700.0f));
    ASSERT_NE(Frame("panel", SolidImage("panel.tga", 0xFF203048), 0.02f, 0.04f, 0.96f, 0.92f),
              nullptr);

    GUIStaticTextFlags title;
    title.x = 0.05f;
    title.y = 0.05f;
    title.width = 0.9f;
    title.height = 0.2f;
    title.fontName = "title";
    title.text = "Quor GUI";
    title.red = 255;
    title.green = 220;
    title.blue = 120;
    ASSERT_NE(gui->CreateStaticText("title", &title), nullptr);

    GUIButtonFlags button;
    button.upTextureFile = SolidImage("button.tga", 0xFF4080C0);
    button.downTextureFile = SolidImage("button-down.tga", 0xFF80C0FF);
    button.x = 0.05f;
    button.y = 0.3f;
    button.width = 0.3f;
    button.height = 0.18f;
    ASSERT_NE(gui->CreateButton("button", &button), nullptr);
    GUIStaticTextFlags caption;
    caption.x = 0.06f;
    caption.y = 0.31f;
    caption.width = 0.28f;
    caption.height = 0.16f;
    caption.fontName = "mono";
    caption.text = "Play";
    caption.red = caption.green = caption.blue = 255;
    GUIStaticText* captionText = gui->CreateStaticText("caption", &caption);
    ASSERT_NE(captionText, nullptr);
    captionText->font.SetAlignment(1, true);

    GUITextBoxFlags box;
    box.textureFile = SolidImage("box.tga", 0xFF101010);
    box.x = 0.05f;
    box.y = 0.6f;
    box.width = 0.4f;
    box.height = 0.14f;
    box.fontName = "mono";
    box.text = "edit me";
    box.red = box.green = box.blue = 230;
    GUITextBox* textBox = gui->CreateTextBox("box", &box);
    ASSERT_NE(textBox, nullptr);
    gui->SetActiveTextBox(textBox);

    GUIListBoxFlags list;
    list.textureFile = SolidImage("list.tga", 0xFF303030);
    list.x = 0.55f;
    list.y = 0.3f;
    list.width = 0.4f;
    list.height = 0.5f;
    list.fontName = "mono";
    list.textRed = list.textGreen = 255;
    list.textBlue = 160;
    GUIListBox* listBox = gui->CreateListBox("list", &list);
    ASSERT_NE(listBox, nullptr);
    for (const char* item : {"alpha", "beta", "gamma", "delta", "epsilon"}) {
        listBox->AddItem(item);
    }
    listBox->setSelectedIndex(1);

    ASSERT_TRUE(gui->CreateScene("s"));
    for (const char* name : {"panel", "title", "button", "caption", "box", "list"}) {
        ASSERT_TRUE(gui->AddControlToScene(name, "s"));
    }
    DrawFrame();
    render::Surface* back = engine->getRenderDevice()->GetBackBuffer();
    EXPECT_FALSE(SavePicture(engine->getRenderDevice(), back, "gui-small").empty());
    back->Release();

    // Text where each control is: the title, the caption, the box, the rows.
    EXPECT_GT(Bright(13, 6, 243, 31, 100), 30);
    EXPECT_GT(Bright(15, 39, 87, 60), 10);
    EXPECT_GT(Bright(13, 77, 115, 94, 150), 10);
    EXPECT_GT(Bright(141, 38, 243, 54, 150), 10);
    // Four rows of 16 pixels fit the list's 64; the fifth is left out.
    EXPECT_EQ(Bright(141, 38 + 64, 243, 128, 100), 0);
}

}  // namespace
}  // namespace quor::test
