// The GUI behind the window shell: SDL mouse events go through the message
// pump to the window control, whose record the GUI reads; a click on a
// button reaches the Lua script attached to it.
#include <gtest/gtest.h>

#include <string>

#include "app/CWinControl.h"
#include "app/WinMouseInput.h"
#include "device/EngineDevice.h"
#include "gui/GUIButton.h"
#include "gui/GUIInputState.h"
#include "gui/GUIManager.h"
#include "platform/Messages.h"
#include "scripting/Script.h"
#include "scripting/ScriptControl.h"
#include "support/RenderFixture.h"
#include "support/SyntheticEvents.h"

namespace quor::test {
namespace {

// The test reads back the globals this script keeps: the count of downs and clicks, and the x and
// name passed to the last click.
constexpr const char* kScript = R"(
clicks = 0
downs = 0
function OnLMouseDown(x, y, name) downs = downs + 1 end
function OnLMouseClick(x, y, name)
  clicks = clicks + 1
  clickX = x
  clicked = name
end
)";

TEST(GUIShellTest, AClickThroughTheWindowReachesTheButtonsScript) {
    KeepGraphicsLoaded();
    // Pumping here handles any events still queued before this test's window exists.
    platform::PumpMessages();
    CWinControl form;
    WinClassParameters windowClass;
    windowClass.className = "gui.shell";
    windowClass.procedure = gWndProc;
    ASSERT_TRUE(form.RegClass(windowClass));
    auto* record = new WinCreateParameters;
    // x and y hold the window's 256 x 128 size, the same size given to the device below.
    record->x = 256;
    record->y = 128;
    record->style = WinStyle::Popup;
    record->className = windowClass.className;
    ASSERT_TRUE(form.CreateForm(record, true));

    EngineDeviceParameters parameters;
    parameters.width = 256;
    parameters.height = 128;
    parameters.window = form.GetHWND();
    EngineDevice* engine = EngineCreateDevice(parameters);
    ASSERT_NE(engine, nullptr);
    // The mouse record and the GUI input state are shared across the program. They are reset so no
    // button is held over from earlier tests.
    GetWinMouseInput() = WinMouseInput();
    GetGUIInputState().Reset();
    GUIManager* gui = engine->getGUIControl();

    // In 256 x 128 pixels, this button covers (128..192, 64..96), so (160, 80) is inside it.
    GUIButtonFlags flags;
    flags.x = 0.5f;
    flags.y = 0.5f;
    flags.width = 0.25f;
    flags.height = 0.25f;
    GUIButton* button = gui->CreateButton("play", &flags);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(gui->CreateScene("menu"));
    ASSERT_TRUE(gui->AddControlToScene("play", "menu"));
    scripting::ScriptControl* scripts = engine->getScriptControl();
    std::string error;
    scripting::Script* script = scripts->LoadScriptFromString("menu", kScript, &error);
    ASSERT_NE(script, nullptr) << error;
    ASSERT_TRUE(scripts->AttachScript(&button->script, "menu"));

    const std::uint32_t id = form.GetHWND();
    // Motion comes first so the button is under the mouse before the press. Each Draw handles the
    // events queued before it.
    PushMouseMotion(id, 160, 80);
    engine->Draw();
    PushMouseButton(id, SDL_BUTTON_LEFT, true, 160, 80);
    engine->Draw();
    engine->Draw();
    // Several frames follow the release, because a release becomes a click in a later frame.
    PushMouseButton(id, SDL_BUTTON_LEFT, false, 160, 80);
    for (int frame = 0; frame < 4; ++frame) {
        engine->Draw();
    }
    double clicks = 0;
    double downs = 0;
    double x = 0;
    std::string name;
    EXPECT_TRUE(script->GetGlobalNumber("clicks", &clicks));
    EXPECT_TRUE(script->GetGlobalNumber("downs", &downs));
    EXPECT_TRUE(script->GetGlobalNumber("clickX", &x));
    EXPECT_TRUE(script->GetGlobalString("clicked", &name));
    EXPECT_EQ(clicks, 1.0);
    // The check asks only for at least one down, not exactly one.
    EXPECT_GE(downs, 1.0);
    // The click's x arrives as a fraction of the window width: 160 / 256 = 0.625.
    EXPECT_DOUBLE_EQ(x, 160.0 / 256.0);
    EXPECT_EQ(name, "play");
    // The mouse never left the button, so it is still the hovered control.
    EXPECT_EQ(gui->getHoveredControl(), button);

    // The engine is released and destroyed first, then the window it draws into, and then its
    // class is unregistered.
    engine->Release();
    DestroyEngineDevice(&engine);
    form.Dispose();
    form.UnRegClass();
    platform::PumpMessages();
}

}  // namespace
}  // namespace quor::test
