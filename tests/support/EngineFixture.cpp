#include "support/EngineFixture.h"

#include "render/Device.h"
#include "support/RenderFixture.h"

namespace quor::test {

void EngineTest::SetUp() {
    KeepGraphicsLoaded();
    platform::WindowParameters parameters;
    parameters.title = "engine";
    parameters.width = kWidth;
    parameters.height = kHeight;
    parameters.visible = false;
    std::string error;
    window = platform::Window::Create(parameters, &error);
    ASSERT_NE(window, nullptr) << error;
    EngineDeviceParameters engineParameters = Parameters();
    engine = EngineCreateDevice(engineParameters);
    ASSERT_NE(engine, nullptr);
}

void EngineTest::TearDown() {
    if (engine != nullptr) {
        if (engine->getRenderDevice() != nullptr) {
            EXPECT_EQ(engine->getRenderDevice()->getErrorCount(), 0u) << "OpenGL reported errors";
        }
        engine->Release();
        DestroyEngineDevice(&engine);
    }
    window.reset();
}

EngineDeviceParameters EngineTest::Parameters() const {
    EngineDeviceParameters parameters;
    parameters.size = sizeof(EngineDeviceParameters);
    parameters.width = kWidth;
    parameters.height = kHeight;
    parameters.window = window->getId();
    return parameters;
}

}  // namespace quor::test
