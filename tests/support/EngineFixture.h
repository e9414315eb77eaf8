// A hidden window and an engine device on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/EngineDevice.h"
#include "platform/Window.h"

namespace quor::test {

// A hidden window of the given size and an engine device on it; fails the
// test (fatally) when either cannot be made.
void StartEngine(const std::string& title, int width, int height,
                 std::unique_ptr<platform::Window>* window, EngineDevice** engine);
// Checks that OpenGL reported no errors, then releases and destroys the
// device and closes the window.
void StopEngine(std::unique_ptr<platform::Window>* window, EngineDevice** engine);

class EngineTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override;
    void TearDown() override;
    EngineDeviceParameters Parameters() const;

    std::unique_ptr<platform::Window> window;
    EngineDevice* engine = nullptr;
};

}  // namespace quor::test
