// Fonts: faces found through fontconfig, text laid out in its rectangle and
// drawn through the sprite batch, checked by where the lit pixels land.
#include "render/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Window.h"
#include "render/Device.h"
#include "render/Sprite.h"
#include "support/Pictures.h"
#include "support/RenderFixture.h"

namespace quor::render {
namespace {

// Colours are 32-bit ARGB values.
constexpr Color kBlack = 0xFF000000;
constexpr Color kWhite = 0xFFFFFFFF;

// The lit pixels' bounds: left and top inclusive, right and bottom
// exclusive, like a Rect.
struct Box {
    // The start values are chosen so that the first lit pixel sets all four bounds. empty() checks
    // only right, because any lit pixel makes right at least 1.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

class FontTest : public ::testing::Test {
protected:
    // These are the back-buffer size in pixels. kLine is the font height, and DrawText is expected
    // to return it for each line.
    static constexpr std::uint32_t kWidth = 256;
    static constexpr std::uint32_t kHeight = 128;
    static constexpr std::int32_t kLine = 24;

    // Each object needs the one created before it: the window for the device, the device for the
    // sprite batch and the font.
    void SetUp() override {
        window = test::OpenHiddenWindow("fonts", kWidth, kHeight);
        ASSERT_NE(window, nullptr);
        std::string error;
        device = Device::Create(window->getId(), {kWidth, kHeight, Format::D24S8}, &error);
        ASSERT_NE(device, nullptr) << error;
        sprite = Sprite::Create(device.get(), &error);
        ASSERT_NE(sprite, nullptr) << error;
        font = MakeFont("DejaVu Sans", kLine);
        ASSERT_NE(font, nullptr);
    }
    // Objects are released in reverse order of creation. The device's error count is checked
    // before the device is destroyed.
    void TearDown() override {
        font.reset();
        sprite.reset();
        if (device != nullptr) {
            EXPECT_EQ(device->getErrorCount(), 0u) << "OpenGL reported errors";
        }
        device.reset();
        window.reset();
    }

    // A weight of 400 is regular and 700 is used for bold. EXPECT rather than ASSERT lets a helper
    // return null, so callers assert on the result.
    std::unique_ptr<Font> MakeFont(const std::string& face, std::int32_t height,
                                   std::uint32_t weight = 400) {
        FontDescription description;
        description.face = face;
        description.height = height;
        description.weight = weight;
        std::string error;
        std::unique_ptr<Font> made = Font::Create(device.get(), description, &error);
        EXPECT_NE(made, nullptr) << error;
        return made;
    }
    void Clear() { device->Clear(0, nullptr, CLEAR_TARGET, kBlack, 1.0f, 0); }
    // Clears, draws one text through the batch and returns DrawText's result.
    std::int32_t Draw(Font* with, const std::string& text, Rect rect, std::uint32_t format,
                      Color color = kWhite) {
        Clear();
        EXPECT_TRUE(sprite->Begin(SPRITE_ALPHABLEND));
        // A count of -1 draws the whole string. The return value is the height of the laid-out
        // text.
        const std::int32_t height = with->DrawText(sprite.get(), text, -1, &rect, format, color);
        EXPECT_TRUE(sprite->End());
        return height;
    }
    std::vector<std::uint8_t> Pixels() {
        Surface* back = device->GetBackBuffer();
        std::vector<std::uint8_t> pixels;
        std::uint32_t pitch = 0;
        EXPECT_TRUE(device->ReadSurface(back, &pixels, &pitch));
        // Rows are expected to be tightly packed, four bytes per pixel, which the indexing in
        // LitBox relies on.
        EXPECT_EQ(pitch, kWidth * 4);
        back->Release();
        return pixels;
    }
    // Bounds of the pixels brighter than half inside `area` (the whole
    // buffer by default).
    Box LitBox(const std::vector<std::uint8_t>& pixels, Rect area = {0, 0, kWidth, kHeight}) {
        Box box;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                // Pixel (x, y) starts at byte (y * kWidth + x) * 4.
                const std::uint8_t* p = pixels.data() + (std::size_t(y) * kWidth + x) * 4;
                // Only the three colour bytes are checked, and alpha is ignored. A pixel counts as
                // lit when any channel is above 128.
                if (std::max({p[0], p[1], p[2]}) > 128) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
            }
        }
        return box;
    }
    Box LitBox() { return LitBox(Pixels()); }

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<Device> device;
    std::unique_ptr<Sprite> sprite;
    std::unique_ptr<Font> font;
};

TEST_F(FontTest, EachAlignmentPlacesTheTextInItsRectangle) {
    // The rectangle spans x 20 to 236 and y 10 to 118, so its centre is (128, 64).
    const Rect rect{20, 10, 236, 118};
    const int centreX = (rect.left + rect.right) / 2, centreY = (rect.top + rect.bottom) / 2;
    enum Horizontal { Left, Centre, Right };
    enum Vertical { Top, Middle, Bottom };
    struct Case {
        std::uint32_t format;
        Horizontal horizontal;
        Vertical vertical;
    };
    const Case cases[] = {
        {TEXT_LEFT | TEXT_TOP, Left, Top},
        {TEXT_CENTER, Centre, Top},
        {TEXT_RIGHT, Right, Top},
        {TEXT_VCENTER, Left, Middle},
        {TEXT_CENTER | TEXT_VCENTER, Centre, Middle},
        {TEXT_RIGHT | TEXT_VCENTER | TEXT_SINGLELINE, Right, Middle},
        {TEXT_BOTTOM, Left, Bottom},
        {TEXT_CENTER | TEXT_BOTTOM, Centre, Bottom},
        {TEXT_RIGHT | TEXT_BOTTOM, Right, Bottom},
    };
    Rect measured = rect;
    // With TEXT_CALCRECT and no sprite the font only measures. One line returns kLine, and the
    // width is read from the updated right edge.
    ASSERT_EQ(font->DrawText(nullptr, "Hello", -1, &measured, TEXT_CALCRECT, kWhite), kLine);
    const int textWidth = measured.right - measured.left;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << c.format);
        EXPECT_EQ(Draw(font.get(), "Hello", rect, c.format), kLine);
        const Box box = LitBox();
        ASSERT_FALSE(box.empty());
        // The ink is about as wide as the measure, and inside the rectangle.
        EXPECT_NEAR(box.width(), textWidth, 4);
        EXPECT_GE(box.left, rect.left);
        EXPECT_LE(box.right, rect.right);
        EXPECT_GE(box.top, rect.top);
        EXPECT_LE(box.bottom, rect.bottom);
        switch (c.horizontal) {
            case Left:
                // Alignment checks allow 3 pixels of slack at the aligned edge or centre.
                EXPECT_LE(box.left, rect.left + 3);
                break;
            case Centre:
                EXPECT_NEAR((box.left + box.right) / 2.0, centreX, 3);
                break;
            case Right:
                EXPECT_GE(box.right, rect.right - 3);
                break;
        }
        // Capitals and ascenders reach up to about a sixth of the line; the
        // baseline sits about a quarter of the line above its bottom.
        switch (c.vertical) {
            case Top:
                // kLine / 4 is 6 pixels and kLine / 3 is 8, the room allowed between the ink and
                // the aligned rectangle edge.
                EXPECT_LE(box.top, rect.top + kLine / 4);
                break;
            case Middle:
                EXPECT_NEAR((box.top + box.bottom) / 2.0, centreY, kLine / 4);
                break;
            case Bottom:
                EXPECT_GE(box.bottom, rect.bottom - kLine / 3);
                break;
        }
    }
}

TEST_F(FontTest, TextFollowsTheSpriteTransformInItsColour) {
    // The translation moves the text by 100 pixels right and 50 down from the rectangle's origin.
    sprite->SetTransform(math::Translation(100, 50, 0));
    const Rect rect{0, 0, 100, kLine};
    Draw(font.get(), "Hi", rect, TEXT_LEFT, 0xFFFF0000);
    // The identity transform is restored so that later draws are not shifted.
    sprite->SetTransform(math::Matrix::Identity());
    const std::vector<std::uint8_t> pixels = Pixels();
    const Box box = LitBox(pixels);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, 100);
    EXPECT_LE(box.left, 104);
    EXPECT_GE(box.top, 50);
    EXPECT_LE(box.bottom, 50 + kLine);
    // Red over black, and fully covered pixels are pure red.
    int blueOrGreen = 0, fullRed = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Bytes 0 and 1 are blue and green, and byte 2 is red. This is the same byte order that
        // LitBox's channel check covers.
        blueOrGreen += pixels[i + 0] != 0 || pixels[i + 1] != 0;
        fullRed += pixels[i + 2] == 0xFF;
    }
    EXPECT_EQ(blueOrGreen, 0);
    EXPECT_GT(fullRed, 0);
}

TEST_F(FontTest, WordBreakSingleLineAndClipping) {
    const std::string words = "one two three four";
    const Rect narrow{10, 10, 110, 118};

    // Word break: several lines, none wider than the rectangle.
    Rect measured = narrow;
    const std::int32_t wrapped =
        font->DrawText(nullptr, words, -1, &measured, TEXT_CALCRECT | TEXT_WORDBREAK, kWhite);
    // At 100 pixels wide, the four words need at least two lines.
    EXPECT_GE(wrapped, 2 * kLine);
    EXPECT_EQ(measured.bottom - measured.top, wrapped);
    EXPECT_LE(measured.right, narrow.right);
    // Drawing with word break returns the same height that measuring did.
    EXPECT_EQ(Draw(font.get(), words, narrow, TEXT_WORDBREAK), wrapped);
    Box box = LitBox();
    EXPECT_GT(box.height(), kLine);
    EXPECT_LE(box.right, narrow.right);

    // Without it: one line, clipped at the rectangle's right edge.
    measured = narrow;
    EXPECT_EQ(font->DrawText(nullptr, words, -1, &measured, TEXT_CALCRECT, kWhite), kLine);
    EXPECT_GT(measured.right, narrow.right);
    // Format 0 is left- and top-aligned with clipping on, so the line is cut at the right edge.
    EXPECT_EQ(Draw(font.get(), words, narrow, 0), kLine);
    box = LitBox();
    // A single clipped line leaves ink shorter than the full line height.
    EXPECT_LT(box.height(), kLine);
    EXPECT_LE(box.right, narrow.right);
    EXPECT_GE(box.right, narrow.right - 2) << "clipped, not wrapped";

    // No clipping: the line runs on past the edge.
    Draw(font.get(), words, narrow, TEXT_NOCLIP);
    EXPECT_GT(LitBox().right, narrow.right + 20);

    // A word longer than the line keeps its own line.
    measured = {0, 0, 30, 0};
    EXPECT_EQ(font->DrawText(nullptr, "a extraordinary b", -1, &measured,
                             TEXT_CALCRECT | TEXT_WORDBREAK, kWhite),
              3 * kLine);
    EXPECT_GT(measured.right, 30);

    // Line breaks make lines unless the text is one line; word break then
    // has no effect.
    measured = narrow;
    // Both \n and \r\n end a line, giving three lines.
    EXPECT_EQ(font->DrawText(nullptr, "a\nb\r\nc", -1, &measured, TEXT_CALCRECT, kWhite),
              3 * kLine);
    measured = narrow;
    EXPECT_EQ(font->DrawText(nullptr, "a\nb\r\nc", -1, &measured, TEXT_CALCRECT | TEXT_SINGLELINE,
                             kWhite),
              kLine);
    measured = narrow;
    EXPECT_EQ(font->DrawText(nullptr, words, -1, &measured,
                             TEXT_CALCRECT | TEXT_SINGLELINE | TEXT_WORDBREAK, kWhite),
              kLine);
    // Under TEXT_SINGLELINE the line break does not start a second line, so the ink stays shorter
    // than one line.
    EXPECT_EQ(Draw(font.get(), "a\nb", {10, 10, 246, 118}, TEXT_SINGLELINE), kLine);
    EXPECT_LT(LitBox().height(), kLine);
}

TEST_F(FontTest, CalcRectMeasuresWithoutDrawing) {
    Clear();
    ASSERT_TRUE(sprite->Begin(SPRITE_ALPHABLEND));
    // The starting right and bottom do not matter, because CALCRECT replaces them.
    Rect rect{5, 7, 6, 8};
    EXPECT_EQ(font->DrawText(sprite.get(), "a\nbb\nccc", -1, &rect, TEXT_CALCRECT, kWhite),
              3 * kLine);
    ASSERT_TRUE(sprite->End());
    // TEXT_CALCRECT measures even with an open batch, so nothing reaches the back buffer.
    EXPECT_TRUE(LitBox().empty()) << "nothing drawn";
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 7);
    // Left and top stay put and the bottom grows by three lines: 7 + 72 = 79. The width is that of
    // the widest line, "ccc".
    EXPECT_EQ(rect.bottom, 7 + 3 * kLine);
    Rect widest{0, 0, 0, 0};
    font->DrawText(nullptr, "ccc", -1, &widest, TEXT_CALCRECT, kWhite);
    EXPECT_EQ(rect.right - rect.left, widest.right);

    // The count limits the text; an empty text measures nothing.
    Rect counted{0, 0, 0, 0};
    // A count of 3 takes only "ccc", so the width matches the measure of "ccc" alone.
    font->DrawText(nullptr, "cccxxxx", 3, &counted, TEXT_CALCRECT, kWhite);
    EXPECT_EQ(counted.right, widest.right);
    Rect empty{3, 4, 50, 60};
    // Empty text returns 0 and collapses the rectangle to its top-left corner.
    EXPECT_EQ(font->DrawText(nullptr, "", -1, &empty, TEXT_CALCRECT, kWhite), 0);
    EXPECT_EQ(empty.right, 3);
    EXPECT_EQ(empty.bottom, 4);

    // Tabs expand to stops eight average characters apart.
    Rect tabbed{0, 0, 0, 0};
    font->DrawText(nullptr, "a\tb", -1, &tabbed, TEXT_CALCRECT | TEXT_EXPANDTABS, kWhite);
    Rect plain{0, 0, 0, 0};
    font->DrawText(nullptr, "a\tb", -1, &plain, TEXT_CALCRECT, kWhite);
    // With TEXT_EXPANDTABS the tab reaches the first stop, at least eight average character widths
    // in. Without it the tab takes less room.
    EXPECT_GE(tabbed.right, 8 * font->getAverageCharWidth());
    EXPECT_LT(plain.right, tabbed.right);
}

TEST_F(FontTest, MisuseDrawsNothing) {
    Rect rect{0, 0, 100, 100};
    // The batch must be open.
    EXPECT_EQ(font->DrawText(sprite.get(), "x", -1, &rect, 0, kWhite), 0);
    // A null rectangle also returns 0.
    EXPECT_EQ(font->DrawText(nullptr, "x", -1, nullptr, 0, kWhite), 0);
    // Without a batch the font draws through its own.
    Clear();
    EXPECT_EQ(font->DrawText(nullptr, "x", -1, &rect, 0, kWhite), kLine);
    EXPECT_FALSE(LitBox().empty());
}

TEST_F(FontTest, EveryLatin1CharacterDraws) {
    // Latin-1's printable characters, each in a cell of its own: two sheets
    // of 16 x 8 cells.
    auto utf8 = [](std::uint32_t c) {
        std::string out;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        return out;
    };
    std::unique_ptr<Font> small = MakeFont("DejaVu Sans", 14);
    ASSERT_NE(small, nullptr);
    // The first sheet holds 0x21 to 0x7E (94 characters) and the second 0xA1 to 0xFF (95). Sixteen
    // 16-pixel cells fill the 256-pixel width in each row.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> sheets = {{0x21, 0x7E},
                                                                         {0xA1, 0xFF}};
    for (const auto& [first, last] : sheets) {
        Clear();
        ASSERT_TRUE(sprite->Begin(SPRITE_ALPHABLEND));
        for (std::uint32_t c = first; c <= last; ++c) {
            const int cell = static_cast<int>(c - first);
            // Cell n sits in column n % 16 and row n / 16. For 'A' (0x41), cell 32 is {0, 32, 16,
            // 48}.
            Rect rect{cell % 16 * 16, cell / 16 * 16, cell % 16 * 16 + 16, cell / 16 * 16 + 16};
            // Each single-line draw returns the 14-pixel font height.
            ASSERT_EQ(small->DrawText(sprite.get(), utf8(c), -1, &rect, TEXT_CENTER, kWhite), 14);
        }
        ASSERT_TRUE(sprite->End());
        const std::vector<std::uint8_t> pixels = Pixels();
        for (std::uint32_t c = first; c <= last; ++c) {
            const int cell = static_cast<int>(c - first);
            const Rect area{cell % 16 * 16, cell / 16 * 16, cell % 16 * 16 + 16,
                            cell / 16 * 16 + 16};
            // Small marks (the period, the middle dot) are lit only partly.
            bool lit = false;
            for (int y = area.top; y < area.bottom && !lit; ++y) {
                for (int x = area.left; x < area.right && !lit; ++x) {
                    // Only the green byte is tested, against a threshold of 40 rather than
                    // LitBox's 128, so faint small marks still count as lit.
                    lit = pixels[(std::size_t(y) * kWidth + x) * 4 + 1] > 40;
                }
            }
            EXPECT_TRUE(lit) << "U+" << std::hex << c << " drew nothing";
        }
    }

    // An accent sits above its letter; a Latin-1 byte that is not UTF-8
    // stands for its character.
    const Rect rect{10, 10, 246, 118};
    Draw(font.get(), "e", rect, 0);
    const Box plain = LitBox();
    // These two bytes are the UTF-8 form of e with an acute accent. The accent raises the ink's
    // top, and the bottom stays on the baseline.
    Draw(font.get(), "\xC3\xA9", rect, 0);
    const Box accented = LitBox();
    EXPECT_LT(accented.top, plain.top - 2);
    EXPECT_EQ(accented.bottom, plain.bottom);
    // The single byte 0xE9 is not valid UTF-8, so it is read as the Latin-1 character and draws
    // the same glyph.
    Draw(font.get(), "\xE9", rect, 0);
    const Box latin1 = LitBox();
    EXPECT_EQ(latin1.top, accented.top);
    EXPECT_EQ(latin1.width(), accented.width());
}

TEST_F(FontTest, FacesFallBackAsFontconfigChooses) {
    struct Case {
        const char* face;
        // The expected family is what fontconfig resolves the requested face to.
        const char* family;  // null: any other than the one asked for
    };
    const Case cases[] = {
        {"DejaVu Sans", "DejaVu Sans"},     {"Liberation Serif", "Liberation Serif"},
        {"Arial", "Liberation Sans"},       {"Courier New", "Liberation Mono"},
        {"No Such Face Anywhere", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        std::unique_ptr<Font> made = MakeFont(c.face, 20);
        ASSERT_NE(made, nullptr);
        if (c.family != nullptr) {
            // Requests for named faces are expected to resolve to these installed families,
            // including the substitutes for faces that are not installed.
            EXPECT_EQ(made->getFamily(), c.family);
        } else {
            EXPECT_FALSE(made->getFamily().empty());
            // An unknown or empty face still yields a font of some other, non-empty family.
            EXPECT_NE(made->getFamily(), c.face);
        }
        // The description keeps the face as requested, whatever family was chosen.
        EXPECT_EQ(made->getDescription().face, c.face);
        Draw(made.get(), "Quor", {10, 10, 246, 118}, 0);
        EXPECT_FALSE(LitBox().empty());
    }
    // Bold is wider than regular.
    std::unique_ptr<Font> bold = MakeFont("DejaVu Sans", kLine, 700);
    ASSERT_NE(bold, nullptr);
    Rect regularWidth{0, 0, 0, 0}, boldWidth{0, 0, 0, 0};
    font->DrawText(nullptr, "Heading", -1, &regularWidth, TEXT_CALCRECT, kWhite);
    bold->DrawText(nullptr, "Heading", -1, &boldWidth, TEXT_CALCRECT, kWhite);
    EXPECT_GT(boldWidth.right, regularWidth.right);
}

TEST_F(FontTest, SizesAreCheckedAndHonoured) {
    // A zero, negative or very large height is rejected, with a message naming the height.
    for (const std::int32_t height : {0, -12, 5000}) {
        FontDescription description;
        description.height = height;
        std::string error;
        EXPECT_EQ(Font::Create(device.get(), description, &error), nullptr) << height;
        EXPECT_NE(error.find("height"), std::string::npos) << error;
    }
    FontDescription description;
    // A negative width is rejected with a message naming the width.
    description.width = -1;
    std::string error;
    EXPECT_EQ(Font::Create(device.get(), description, &error), nullptr);
    EXPECT_NE(error.find("width"), std::string::npos) << error;

    // A width squeezes or stretches the face.
    description.face = "DejaVu Sans";
    description.height = kLine;
    description.width = 6;
    std::unique_ptr<Font> narrow = Font::Create(device.get(), description, &error);
    ASSERT_NE(narrow, nullptr) << error;
    // The requested width becomes the average character width.
    EXPECT_EQ(narrow->getAverageCharWidth(), 6);
    description.width = 20;
    std::unique_ptr<Font> wide = Font::Create(device.get(), description, &error);
    ASSERT_NE(wide, nullptr) << error;
    Rect narrowRect{0, 0, 0, 0}, wideRect{0, 0, 0, 0};
    narrow->DrawText(nullptr, "abcdefgh", -1, &narrowRect, TEXT_CALCRECT, kWhite);
    wide->DrawText(nullptr, "abcdefgh", -1, &wideRect, TEXT_CALCRECT, kWhite);
    // Eight characters measure about 8 times the width: 48 within 12 pixels, and 160 within 30.
    EXPECT_NEAR(narrowRect.right, 8 * 6, 12);
    EXPECT_NEAR(wideRect.right, 8 * 20, 30);

    // A large font grows its atlas as glyphs are drawn.
    std::unique_ptr<Font> large = MakeFont("DejaVu Serif", 110);
    ASSERT_NE(large, nullptr);
    // This builds every printable ASCII character, 0x21 to 0x7E.
    std::string all;
    for (int c = 0x21; c < 0x7F; ++c) {
        all += static_cast<char>(c);
    }
    Rect rect{0, 0, 0, 0};
    // Measuring all of them at 110 pixels makes the font lay out every glyph, yet they still fit
    // on one line and return 110.
    EXPECT_EQ(large->DrawText(nullptr, all, -1, &rect, TEXT_CALCRECT, kWhite), 110);
    Draw(large.get(), "Wy", {0, 0, kWidth, kHeight}, 0);
    const Box box = LitBox();
    // "W" and "y" together span most of the 110-pixel line, so the ink is expected to exceed 80
    // pixels in height.
    EXPECT_GT(box.height(), 80);
    EXPECT_GT(box.width(), 100);
}

// Saves a mixed sample to look at. The only check is that a picture path came back.
TEST_F(FontTest, SampleLooksRight) {
    Clear();
    ASSERT_TRUE(sprite->Begin(SPRITE_ALPHABLEND));
    std::unique_ptr<Font> small = MakeFont("Liberation Sans", 16);
    std::unique_ptr<Font> bold = MakeFont("DejaVu Serif", 18, 700);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(bold, nullptr);
    Rect title{0, 2, kWidth, 24};
    bold->DrawText(sprite.get(), "Quor Engine", -1, &title, TEXT_CENTER, 0xFFFFD040);
    Rect left{4, 26, 124, 126};
    // The wrapped paragraph includes several accented letters as UTF-8 sequences.
    small->DrawText(sprite.get(),
                    "Left aligned text that wraps at word breaks. \xC3\xA9 \xC3\x9F \xC3\xBC "
                    "\xC3\x85ngstr\xC3\xB6m",
                    -1, &left, TEXT_WORDBREAK, kWhite);
    Rect right{132, 26, 252, 126};
    // Three lines aligned to the right and bottom of the rectangle.
    small->DrawText(sprite.get(), "Right\nand bottom\naligned", -1, &right,
                    TEXT_RIGHT | TEXT_BOTTOM, 0xFF80C0FF);
    ASSERT_TRUE(sprite->End());
    Surface* back = device->GetBackBuffer();
    EXPECT_FALSE(test::SavePicture(device.get(), back, "font-sample").empty());
    back->Release();
}

}  // namespace
}  // namespace quor::render
