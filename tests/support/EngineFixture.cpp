/*
 * Brings an engine device up on a hidden window and takes it down again, for EngineTest and for
 * fixtures that keep their own window and device pointers. StartEngine opens the window first
 * because the device is bound to its id. StopEngine checks the render device's error count before
 * it releases the device, and closes the window last.
 */
#include "support/EngineFixture.h"

#include "render/Device.h"
#include "support/RenderFixture.h"

namespace quor::test {

void StartEngine(const std::string& title, int width, int height,
                 std::unique_ptr<platform::Window>* window, EngineDevice** engine) {
    *window = OpenHiddenWindow(title, width, height);
    // A fatal assert here returns only from this helper, so callers must check the pointers again
    // before using them.
    ASSERT_NE(*window, nullptr);
    EngineDeviceParameters engineParameters;
    engineParameters.width = width;
    engineParameters.height = height;
    engineParameters.window = (*window)->getId();
    *engine = EngineCreateDevice(engineParameters);
    ASSERT_NE(*engine, nullptr);
}

void StopEngine(std::unique_ptr<platform::Window>* window, EngineDevice** engine) {
    // A device that was never made is skipped, but the window is still closed.
    if (*engine != nullptr) {
        if ((*engine)->getRenderDevice() != nullptr) {
            EXPECT_EQ((*engine)->getRenderDevice()->getErrorCount(), 0u)
                << "OpenGL reported errors";
        }
        (*engine)->Release();
        DestroyEngineDevice(engine);
    }
    window->reset();
}

void EngineTest::SetUp() {
    StartEngine("engine", kWidth, kHeight, &window, &engine);
}

void EngineTest::TearDown() {
    StopEngine(&window, &engine);
}

EngineDeviceParameters EngineTest::Parameters() const {
    EngineDeviceParameters parameters;
    parameters.size = sizeof(EngineDeviceParameters);
    parameters.width = kWidth;
    parameters.height = kHeight;
    // Needs SetUp to have opened the window.
    parameters.window = window->getId();
    return parameters;
}

}  // namespace quor::test
