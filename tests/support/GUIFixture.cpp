/*
 * Drives the GUI of an engine device frame by frame without a message loop. Tests write mouse
 * state straight into the global input record, then Step draws one frame with a fixed frame time.
 * SetUp clears that record and the GUI input state after the engine starts, so each test begins
 * from the same input.
 */
#include "support/GUIFixture.h"

#include "app/WinMouseInput.h"
#include "gui/GUIFontManager.h"
#include "gui/GUIInputState.h"
#include "platform/TextInput.h"
#include "render/Device.h"
#include "support/EngineFixture.h"

namespace quor::test {

void GUITest::SetUp() {
    StartEngine("gui", kWidth, kHeight, &window, &engine);
    // Checked again because a fatal assert inside StartEngine returns only from that helper.
    ASSERT_NE(engine, nullptr);
    gui = engine->getGUIControl();
    ASSERT_NE(gui, nullptr);
    // Whatever earlier tests left in the program's one input record.
    GetWinMouseInput() = WinMouseInput();
    GetGUIInputState().Reset();
    platform::ReadTextInput(nullptr);
}

void GUITest::TearDown() {
    StopEngine(&window, &engine);
}

void GUITest::MoveMouse(int x, int y) {
    GetWinMouseInput().reportedX = x;
    GetWinMouseInput().reportedY = y;
}

void GUITest::PressLeft() {
    GetWinMouseInput().left.down = true;
    GetWinMouseInput().left.up = false;
}

void GUITest::ReleaseLeft() {
    GetWinMouseInput().left.down = false;
    // A release sets both up and released, while a press only sets down and clears up.
    GetWinMouseInput().left.up = true;
    GetWinMouseInput().left.released = true;
}

bool GUITest::Step(float deltaTime) {
    engine->getTimer()->deltaTime = deltaTime;
    // Both times get the same value, so a frame behaves the same whichever one the GUI reads.
    engine->getTimer()->smoothDeltaTime = deltaTime;
    return gui->Draw();
}

void GUITest::CreateMonoFont() {
    // Sizes are fractions of the window: 8 / 256 = 0.03125 wide and 16 / 128 = 0.125 high.
    ASSERT_TRUE(engine->getGUIFontControl()->CreateFontA("mono", "DejaVu Sans Mono", 8.0f / kWidth,
                                                         16.0f / kHeight, 400.0f));
}

std::string GUITest::SolidImage(const std::string& name, std::uint32_t color, int width,
                                int height) {
    // Uncompressed true-colour TGA, rows from the top, 8 alpha bits.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int i = 0; i < width * height; ++i) {
        // Each pixel is written low byte first, so 0xFF00FF00 gives the bytes 00 FF 00 FF, and a
        // default 4 x 4 image is 18 + 64 = 82 bytes.
        bytes.push_back(static_cast<char>(color & 0xFF));
        bytes.push_back(static_cast<char>((color >> 8) & 0xFF));
        bytes.push_back(static_cast<char>((color >> 16) & 0xFF));
        bytes.push_back(static_cast<char>((color >> 24) & 0xFF));
    }
    return files.write(name, bytes);
}

}  // namespace quor::test
