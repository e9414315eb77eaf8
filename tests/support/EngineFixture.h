// A hidden window and an engine device on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "device/EngineDevice.h"
#include "platform/Window.h"

namespace quor::test {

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
