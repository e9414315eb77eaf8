// One Lua interpreter and the state of the call being built on it: values
// are pushed one by one after the function, then Call runs it in protected
// mode and reports a failure in the "Script Error" box.
#pragma once

#include <memory>
#include <string>

#include "Api.h"

// Lua's own state; only the scripting sources include Lua's headers.
struct lua_State;

namespace quor::scripting {

// The caption of every box a failing script brings up.
constexpr const char* kScriptErrorCaption = "Script Error";

// Called by Call just before the function runs, with an empty text and the
// number of arguments about to be passed.
using ScriptPreCallHook = void (*)(lua_State* state, const std::string& text, int argumentCount);
// Called after each value Push* adds to the call.
using ScriptPushHook = void (*)(lua_State* state);

// Shows "Error:\n" + text in the "Script Error" box with the error icon.
void ShowScriptError(const std::string& text);

class QUOR_API Script {
public:
    // A new interpreter with the script libraries open: base (without
    // dofile and loadfile), table, string, math and debug (without
    // debug.debug). No io, os or package: a script reaches no file and no
    // other program. Null when Lua cannot allocate the interpreter.
    static std::unique_ptr<Script> Create();

    // Closes the interpreter if Close has not.
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Compiles Lua source and runs it once, so that it defines its
    // functions. `chunkName` names the source in error texts ("@file.lua"
    // for a file, "=name" for anything else). Precompiled chunks are
    // refused: Lua does not check them and a damaged one crashes it. On
    // failure returns false and writes the reason to *error (if not null);
    // nothing is shown.
    bool Load(const std::string& source, const std::string& chunkName, std::string* error);

    // Pushes the global named `name` (nil when there is none) as the
    // function of the next call. A global table whose lookup raises an error
    // gives nil as well, so the call fails and reports instead.
    void GetFunction(const std::string& name);
    // Adds an argument to the next call, then calls the push hook if set.
    void PushNumber(double value);
    void PushString(const std::string& value);
    // Calls the function pushed last with the values pushed since, and
    // drops its results. A failure is shown in the "Script Error" box as
    // "Error:\n" followed by Lua's text. In every case the argument count
    // goes back to 0. Returns Lua's status: 0 on success.
    int Call();

    // A global of the interpreter, read without running any script code.
    // False (and *value unchanged) when it is not a number, or not a string.
    bool GetGlobalNumber(const std::string& name, double* value) const;
    bool GetGlobalString(const std::string& name, std::string* value) const;

    // Closes the interpreter and clears both hooks; every call afterwards
    // does nothing and fails.
    void Close();

    lua_State* getState() const { return state; }
    int getArgumentCount() const { return argumentCount; }
    // Set by every Call, successful or not.
    bool getStarted() const { return started; }
    void setPreCallHook(ScriptPreCallHook hook) { preCallHook = hook; }
    void setPushHook(ScriptPushHook hook) { pushHook = hook; }

private:
    explicit Script(lua_State* state) : state(state) {}
    // Whether one more value fits on the stack; Lua does not check pushes.
    bool HasRoomForPush() const;

    ScriptPreCallHook preCallHook = nullptr;
    ScriptPushHook pushHook = nullptr;
    // Owned; null once closed.
    lua_State* state = nullptr;
    // Values pushed since the last call.
    int argumentCount = 0;
    bool started = false;
};

}  // namespace quor::scripting
