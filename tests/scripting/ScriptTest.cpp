// Lua scripts behind GUI controls: event dispatch, the call protocol and its
// error box, loading and its failures, the libraries a script can reach, and
// the manager's place in the engine device.
#include "scripting/Script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/GUIScript.h"
#include "scripting/ScriptControl.h"
#include "support/EngineFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempDir.h"

namespace quor::scripting {
namespace {

// Every handler records its name and the event's arguments in globals.
constexpr const char* kRecorder = R"lua(
for _, handler in ipairs({"OnMouseOver", "OnMouseOut", "OnLMouseDown", "OnLMouseUp",
        "OnLMouseClick", "OnMMouseDown", "OnMMouseUp", "OnMMouseClick", "OnRMouseDown",
        "OnRMouseUp", "OnRMouseClick", "Clicked"}) do
    _G[handler] = function(x, y, name)
        last, px, py, pname = handler, x, y, name
    end
end
function count(...) n = select("#", ...) end
)lua";

class ScriptTest : public ::testing::Test {
protected:
    // Loads `source` under `name`; fails the test when it does not load.
    Script* Load(const std::string& source, const std::string& name = "test") {
        std::string error;
        Script* script = scripts.LoadScriptFromString(name, source, &error);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function and this
        // helper returns a pointer; callers ASSERT on the pointer themselves, and a failed load
        // also leaves one error box in the recorder.
        EXPECT_NE(script, nullptr) << error;
        return script;
    }

    static std::string String(Script* script, const std::string& name) {
        // The default survives when the global is missing or not a string, so a test can tell that
        // apart from any real value; the result of GetGlobalString is ignored on purpose.
        std::string value = "<not a string>";
        script->GetGlobalString(name, &value);
        return value;
    }

    static double Number(Script* script, const std::string& name) {
        // The -1.0 default stays put when the global is absent or not a number.
        double value = -1.0;
        script->GetGlobalNumber(name, &value);
        return value;
    }

    // Each test gets a fresh manager, built with a null argument, and a fresh recorder, so box
    // counts start at zero in every test.
    ScriptControl scripts{nullptr};
    test::MessageBoxRecorder boxes;
};

TEST_F(ScriptTest, HookWithoutAScriptReturnsTheKindAndCallsNothing) {
    GUIScript hook;
    // With no script attached, Dispatch gives back the kind itself for every kind below the count,
    // and no box is raised; a zero return therefore means a script handled the event.
    for (int kind = GUI_MOUSE_OVER; kind < GUI_EVENT_KIND_COUNT; ++kind) {
        EXPECT_EQ(hook.Dispatch(kind, 0.5f, 0.5f, "Button"), kind);
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ScriptTest, HandlerOfEachKindReceivesThePointAndTheControlName) {
    Script* script = Load(kRecorder);
    ASSERT_NE(script, nullptr);
    GUIScript hook;
    // Attaching by the registered name "test" points the hook at that script.
    ASSERT_TRUE(scripts.AttachScript(&hook, "test"));
    EXPECT_EQ(hook.script, script);

    const struct {
        int kind;
        const char* handler;
    } cases[] = {
        {GUI_MOUSE_OVER, "OnMouseOver"},     {GUI_MOUSE_OUT, "OnMouseOut"},
        {GUI_LMOUSE_DOWN, "OnLMouseDown"},   {GUI_LMOUSE_UP, "OnLMouseUp"},
        {GUI_LMOUSE_CLICK, "OnLMouseClick"}, {GUI_MMOUSE_DOWN, "OnMMouseDown"},
        {GUI_MMOUSE_UP, "OnMMouseUp"},       {GUI_MMOUSE_CLICK, "OnMMouseClick"},
        {GUI_RMOUSE_DOWN, "OnRMouseDown"},   {GUI_RMOUSE_UP, "OnRMouseUp"},
        {GUI_RMOUSE_CLICK, "OnRMouseClick"},
    };
    for (const auto& event : cases) {
        SCOPED_TRACE(event.handler);
        // A handled event returns 0; the handler receives x, y and the control name, which the
        // recorder copies into px, py and pname.
        EXPECT_EQ(hook.Dispatch(event.kind, 0.25f, 0.75f, "Button1"), 0);
        EXPECT_EQ(String(script, "last"), event.handler);
        EXPECT_EQ(Number(script, "px"), 0.25);
        EXPECT_EQ(Number(script, "py"), 0.75);
        EXPECT_EQ(String(script, "pname"), "Button1");
        // The argument count is back to zero after every call, so no pushes carry over to the next
        // event.
        EXPECT_EQ(script->getArgumentCount(), 0);
    }

    // A control may name its own handler for a kind.
    hook.handlers[GUI_LMOUSE_CLICK] = "Clicked";
    // After the override, a left click runs Clicked instead of OnLMouseClick.
    EXPECT_EQ(hook.Dispatch(GUI_LMOUSE_CLICK, 0.0f, 1.0f, "Other"), 0);
    EXPECT_EQ(String(script, "last"), "Clicked");
    EXPECT_EQ(String(script, "pname"), "Other");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ScriptTest, MissingHandlerIsAFailedCallInTheScriptErrorBox) {
    Script* script = Load("function OnMouseOver() end");
    ASSERT_NE(script, nullptr);
    GUIScript hook;
    hook.script = script;
    // The script defines only OnMouseOver, so the right-click handler resolves to nil and the call
    // fails with a nonzero result.
    EXPECT_NE(hook.Dispatch(GUI_RMOUSE_CLICK, 0.1f, 0.2f, "Button"), 0);
    EXPECT_EQ(script->getArgumentCount(), 0);
    // The script counts as started even though this first call failed.
    EXPECT_TRUE(script->getStarted());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Script Error");
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // "Error:\n".
    EXPECT_EQ(boxes.boxes[0].text.rfind("Error:\n", 0), 0u) << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find("nil"), std::string::npos) << boxes.boxes[0].text;
    EXPECT_EQ(boxes.boxes[0].icon, platform::MessageBoxIcon::Error);
    EXPECT_EQ(boxes.boxes[0].buttons, platform::MessageBoxButtons::Ok);

    // An unknown kind names no handler and fails the same way.
    EXPECT_NE(hook.Dispatch(GUI_EVENT_KIND_COUNT, 0.0f, 0.0f, "Button"), 0);
    // One more box, raised by the unknown kind.
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(ScriptTest, CallPassesExactlyTheValuesPushedSinceTheLastCall) {
    Script* script = Load(kRecorder);
    ASSERT_NE(script, nullptr);
    script->GetFunction("count");
    script->PushNumber(1.0);
    script->PushString("two");
    // The count holds only the two pushed values; the function from GetFunction is not counted.
    EXPECT_EQ(script->getArgumentCount(), 2);
    EXPECT_EQ(script->Call(), 0);
    EXPECT_EQ(Number(script, "n"), 2.0);

    // The failed call's argument does not reach the next call.
    script->GetFunction("missing");
    script->PushNumber(5.0);
    // Calling the missing function fails and raises the first box, and the pending 5.0 is dropped
    // with the failed call.
    EXPECT_NE(script->Call(), 0);
    EXPECT_EQ(script->getArgumentCount(), 0);
    script->GetFunction("count");
    EXPECT_EQ(script->Call(), 0);
    // n is 0, so count received nothing and the 5.0 from the failed call was discarded.
    EXPECT_EQ(Number(script, "n"), 0.0);
    // Only the failed call raised a box; both calls to count succeeded.
    EXPECT_EQ(boxes.boxes.size(), 1u);

    // A call with nothing pushed has no function: reported, not run.
    EXPECT_NE(script->Call(), 0);
    // The call with nothing pushed raises the second box.
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(ScriptTest, ResultsAndErrorTextsDoNotPileUpOnTheStack) {
    // Lua does not check its stack on pushes: values left by each event
    // would overrun it after a few dozen events.
    Script* script = Load("function OnMouseOver() return 1, 2, 3, 4, 5, 6, 7, 8 end");
    ASSERT_NE(script, nullptr);
    GUIScript hook;
    hook.script = script;
    // Each round leaves up to eight results from OnMouseOver and one error text from the missing
    // OnMouseOut; 2000 rounds would overrun the stack if either were left behind.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(hook.Dispatch(GUI_MOUSE_OVER, 0.0f, 0.0f, "Button"), 0);
        ASSERT_NE(hook.Dispatch(GUI_MOUSE_OUT, 0.0f, 0.0f, "Button"), 0);
    }
    // Exactly one box per failed OnMouseOut, 2000 in all.
    EXPECT_EQ(boxes.boxes.size(), 2000u);
}

TEST_F(ScriptTest, HooksSeeEveryPushAndTheCall) {
    // The hooks are capture-free lambdas, so the values they record live in function statics,
    // reset here before each run.
    static int pushes;
    static int passed;
    static std::string text;
    pushes = 0;
    passed = -1;
    text = "<not called>";
    Script* script = Load(kRecorder);
    ASSERT_NE(script, nullptr);
    script->setPushHook([](lua_State*) { ++pushes; });
    script->setPreCallHook([](lua_State*, const std::string& hookText, int count) {
        text = hookText;
        passed = count;
    });
    // Nothing has been called yet, so the script is not started.
    EXPECT_FALSE(script->getStarted());
    GUIScript hook;
    hook.script = script;
    EXPECT_EQ(hook.Dispatch(GUI_LMOUSE_DOWN, 0.0f, 0.0f, "Button"), 0);
    // Three pushes, for x, y and the control name; getting the handler itself is not counted as a
    // push.
    EXPECT_EQ(pushes, 3);
    EXPECT_EQ(passed, 3);
    // This dispatch hands the pre-call hook an empty text.
    EXPECT_EQ(text, "");
    EXPECT_TRUE(script->getStarted());
}

TEST_F(ScriptTest, ErrorsThatWouldEndTheProgramAreReportedInstead) {
    // A "strict" globals table raises on unknown names, and an error that is
    // not a string has no text: neither may reach Lua's panic or a null text.
    Script* script = Load(R"lua(
        setmetatable(_G, {__index = function(_, name) error("undeclared " .. name, 2) end})
        function OnLMouseClick() error({}) end
    )lua");
    ASSERT_NE(script, nullptr);
    GUIScript hook;
    hook.script = script;
    // Looking up OnMouseOver reaches the raising __index, so the error happens while the handler
    // is being fetched; it still ends as a box and a nonzero result.
    EXPECT_NE(hook.Dispatch(GUI_MOUSE_OVER, 0.0f, 0.0f, "Button"), 0);
    EXPECT_NE(hook.Dispatch(GUI_LMOUSE_CLICK, 0.0f, 0.0f, "Button"), 0);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    // A table error object has no message, so the box shows a fixed description in place of the
    // text.
    EXPECT_EQ(boxes.boxes[1].text, "Error:\n(error object is a table value)");
}

TEST_F(ScriptTest, LoadFailuresAreReportedAndRegisterNothing) {
    // Registers "taken" first, so the name-taken case has a clash and the count stays at 1 through
    // every failure.
    ASSERT_NE(Load("x = 1", "taken"), nullptr);
    test::TempDir folder;
    const std::string broken = folder.write("broken.lua", "x = 1\n\nif then\n");
    const struct {
        const char* label;
        std::string name;
        std::string source;  // a file name when fromFile
        bool fromFile;
        const char* reason;
    } cases[] = {
        {"syntax error", "a", "function (", false, "'<name>' expected"},
        {"error while running", "b", "error('boom')", false, "boom"},
        {"syntax error in a file", "c", broken, true, "broken.lua:3:"},
        {"missing file", "d", folder.file("none.lua"), true, "none.lua"},
        {"folder", "e", folder.path(), true, "cannot read"},
        {"precompiled chunk", "f", "\x1bLua\x51", false, "precompiled"},
        {"no name", "", "x = 1", false, "name"},
        {"name taken", "taken", "x = 2", false, "'taken'"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.label);
        // Boxes are cleared for each case, so every failure must raise exactly one box of its own.
        boxes.boxes.clear();
        std::string error;
        Script* script = failure.fromFile
                             ? scripts.LoadScript(failure.name, failure.source, &error)
                             : scripts.LoadScriptFromString(failure.name, failure.source, &error);
        EXPECT_EQ(script, nullptr);
        EXPECT_NE(error.find(failure.reason), std::string::npos) << error;
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "Script Error");
        // The box text is exactly "Error:\n" followed by the error string handed back to the
        // caller.
        EXPECT_EQ(boxes.boxes[0].text, "Error:\n" + error);
        EXPECT_EQ(boxes.boxes[0].icon, platform::MessageBoxIcon::Error);
        EXPECT_EQ(scripts.getScriptCount(), 1u);
    }
    // The failed second load under "taken" left the first script, where x is still 1.
    EXPECT_EQ(Number(scripts.FindScript("taken"), "x"), 1.0);
    EXPECT_EQ(scripts.FindScript("a"), nullptr);
}

TEST_F(ScriptTest, FileIsFoundIgnoringCaseAndAttachedByName) {
    test::TempDir folder;
    // The file's first line is a shebang, which the loader has to accept.
    folder.write("Menu.lua",
                 "#!/usr/bin/lua\nfunction OnLMouseClick(x, y, name) clicked = name end\n");
    // The file is written as Menu.lua and asked for as MENU.LUA, so the file lookup ignores case.
    Script* script = scripts.LoadScript("menu", folder.file("MENU.LUA"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(scripts.FindScript("menu"), script);
    // Registered names still compare with case: "Menu" finds nothing.
    EXPECT_EQ(scripts.FindScript("Menu"), nullptr);

    GUIScript hook;
    // Attaching under the wrong-case name fails and leaves the hook without a script.
    EXPECT_FALSE(scripts.AttachScript(&hook, "Menu"));
    EXPECT_EQ(hook.script, nullptr);
    // A null hook is refused.
    EXPECT_FALSE(scripts.AttachScript(nullptr, "menu"));
    ASSERT_TRUE(scripts.AttachScript(&hook, "menu"));
    EXPECT_EQ(hook.Dispatch(GUI_LMOUSE_CLICK, 0.5f, 0.5f, "Start"), 0);
    EXPECT_EQ(String(script, "clicked"), "Start");
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ScriptTest, ScriptsReachNoFileAndNoOtherProgram) {
    const char* unreachable[] = {
        "io",      "os",          "package",
        "require", "dofile",      "loadfile",
        "module",  "debug.debug", "loadstring(string.dump(function() end))"};
    const char* reachable[] = {"table.concat",
                               "string.format",
                               "math.sin",
                               "debug.traceback",
                               "pcall",
                               "coroutine.wrap",
                               "loadstring('return 1')",
                               "load(function() return nil end)"};
    int index = 0;
    for (const char* expression : unreachable) {
        // Each probe gets its own name, because loading under a name already taken fails.
        Script* script = Load("value = type(" + std::string(expression) + ")",
                              "probe" + std::to_string(index++));
        ASSERT_NE(script, nullptr);
        // type of a name that is not there gives "nil"; for the loadstring probe, the failed
        // load's first result is nil, so binary chunks made by string.dump are refused.
        EXPECT_EQ(String(script, "value"), "nil") << expression;
    }
    for (const char* expression : reachable) {
        Script* script = Load("value = type(" + std::string(expression) + ")",
                              "probe" + std::to_string(index++));
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(String(script, "value"), "function") << expression;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ScriptTest, ReleaseClosesEveryInterpreter) {
    // Holds a large string so that closing the interpreter has real memory to give back.
    ASSERT_NE(Load("big = string.rep('x', 100000)", "one"), nullptr);
    ASSERT_NE(Load("t = {1, 2, 3}", "two"), nullptr);
    scripts.Release();
    // Release empties the registry and closes every interpreter it held.
    EXPECT_EQ(scripts.getScriptCount(), 0u);
    EXPECT_EQ(scripts.FindScript("one"), nullptr);
    // The manager is usable again; what it holds at destruction is closed too.
    EXPECT_NE(Load("x = 1", "one"), nullptr);
}

// EngineTest supplies the engine whose device owns the script manager.
class ScriptDeviceTest : public test::EngineTest {};

TEST_F(ScriptDeviceTest, DeviceCreatesAndReleasesTheScriptManager) {
    ScriptControl* control = engine->getScriptControl();
    ASSERT_NE(control, nullptr);
    EXPECT_NE(control->LoadScriptFromString("menu", "x = 1"), nullptr);
    // After the engine is released, it hands out no script manager.
    engine->Release();
    EXPECT_EQ(engine->getScriptControl(), nullptr);
}

}  // namespace
}  // namespace quor::scripting
