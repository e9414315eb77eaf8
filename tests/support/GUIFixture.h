// An engine device on a hidden 256 x 128 window with a clean GUI input
// state, and helpers that play the window procedure's part for the mouse.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "device/EngineDevice.h"
#include "gui/GUIManager.h"
#include "platform/Window.h"
#include "support/TempDir.h"

namespace quor::test {

class GUITest : public ::testing::Test {
protected:
    static constexpr int kWidth = 256;
    static constexpr int kHeight = 128;

    void SetUp() override;
    void TearDown() override;

    // What the window procedure records for the mouse, in window pixels.
    static void MoveMouse(int x, int y);
    static void PressLeft();
    static void ReleaseLeft();
    // One GUI frame with the given frame time.
    bool Step(float deltaTime = 0.0f);
    // A monospaced font "mono": 8 x 16 pixels.
    void CreateMonoFont();
    // Writes a TGA image of one 0xAARRGGBB colour; returns its path.
    std::string SolidImage(const std::string& name, std::uint32_t color, int width = 4,
                           int height = 4);

    TempDir files;

    std::unique_ptr<platform::Window> window;
    EngineDevice* engine = nullptr;
    GUIManager* gui = nullptr;
};

}  // namespace quor::test
