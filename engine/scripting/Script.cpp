// Script: one Lua interpreter, the libraries a script may use, and the call
// protocol the GUI hooks drive.
#include "scripting/Script.h"

#include <lua.hpp>

#include "platform/MessageBox.h"

namespace quor::scripting {
namespace {

// The libraries a new interpreter opens, in this order. The names only label
// them: each library registers its own tables.
const luaL_Reg kLibraries[] = {
    {"base", luaopen_base}, {"table", luaopen_table}, {"string", luaopen_string},
    {"math", luaopen_math}, {"debug", luaopen_debug}, {nullptr, nullptr},
};

// Lua's text for a failure on top of the stack. An error raised with a value
// that is not a string (error({})) has no text of its own.
std::string ErrorText(lua_State* state) {
    std::size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    if (text == nullptr) {
        return std::string("(error object is a ") + luaL_typename(state, -1) + " value)";
    }
    return std::string(text, length);
}

bool IsPrecompiled(const char* data, std::size_t size) {
    return size > 0 && data[0] == LUA_SIGNATURE[0];
}

// loadstring(text [, chunkname]) for source text only: Lua 5.1 loads
// precompiled chunks without checking them, and a damaged one crashes it.
int LoadTextChunk(lua_State* state) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(state, 1, &size);
    const char* chunkName = luaL_optstring(state, 2, text);
    if (IsPrecompiled(text, size)) {
        lua_pushnil(state);
        lua_pushliteral(state, "precompiled chunks are not accepted");
        return 2;
    }
    if (luaL_loadbuffer(state, text, size, chunkName) == 0) {
        return 1;
    }
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// load(reader [, chunkname]) on top of the loadstring above, so it refuses
// precompiled chunks as well.
constexpr const char* kLoadSource = R"lua(
local loadstring, concat, pcall, type = ...
load = function(reader, chunkname)
    local pieces = {}
    while true do
        local ok, piece = pcall(reader)
        if not ok then return nil, piece end
        if piece == nil or piece == "" then break end
        if type(piece) ~= "string" then return nil, "reader function must return a string" end
        pieces[#pieces + 1] = piece
    end
    return loadstring(concat(pieces), chunkname or "=(load)")
end
)lua";

// Everything Create sets up, run in protected mode so that a failure (out of
// memory) is a status rather than Lua's panic, which ends the program.
int OpenLibraries(lua_State* state) {
    for (const luaL_Reg* library = kLibraries; library->func != nullptr; ++library) {
        lua_pushcfunction(state, library->func);
        lua_pushstring(state, library->name);
        lua_call(state, 1, 0);
    }
    // Base keeps two ways to run a file; a script reaches no file.
    lua_pushnil(state);
    lua_setglobal(state, "dofile");
    lua_pushnil(state);
    lua_setglobal(state, "loadfile");
    // debug.debug reads commands from standard input: a script calling it
    // would stop the frame until someone typed "cont".
    lua_getglobal(state, "debug");
    lua_pushnil(state);
    lua_setfield(state, -2, "debug");
    lua_pop(state, 1);

    lua_pushcfunction(state, LoadTextChunk);
    lua_setglobal(state, "loadstring");
    if (luaL_loadbuffer(state, kLoadSource, std::char_traits<char>::length(kLoadSource), "=load") !=
        0) {
        lua_error(state);
    }
    lua_getglobal(state, "loadstring");
    lua_getglobal(state, "table");
    lua_getfield(state, -1, "concat");
    lua_remove(state, -2);
    lua_getglobal(state, "pcall");
    lua_getglobal(state, "type");
    lua_call(state, 4, 0);
    return 0;
}

// The global named by the string at index 1, looked up as a script would
// (metatables of the globals table included).
int LookUpGlobal(lua_State* state) {
    lua_pushvalue(state, 1);
    lua_gettable(state, LUA_GLOBALSINDEX);
    return 1;
}

}  // namespace

void ShowScriptError(const std::string& text) {
    platform::ShowMessageBox(kScriptErrorCaption, "Error:\n" + text,
                             platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error);
}

std::unique_ptr<Script> Script::Create() {
    lua_State* state = luaL_newstate();
    if (state == nullptr) {
        return nullptr;
    }
    if (lua_cpcall(state, OpenLibraries, nullptr) != 0) {
        lua_close(state);
        return nullptr;
    }
    return std::unique_ptr<Script>(new Script(state));
}

Script::~Script() {
    Close();
}

bool Script::Load(const std::string& source, const std::string& chunkName, std::string* error) {
    if (state == nullptr) {
        if (error != nullptr) {
            *error = "the script is closed";
        }
        return false;
    }
    // A first line starting with '#' (a "#!" line) is skipped as the
    // stand-alone interpreter does; its line break stays, so line numbers
    // in error texts still match the file.
    std::size_t start = 0;
    if (!source.empty() && source[0] == '#') {
        start = source.find('\n');
        if (start == std::string::npos) {
            start = source.size();
        }
    }
    const char* text = source.data() + start;
    const std::size_t size = source.size() - start;
    if (IsPrecompiled(text, size)) {
        if (error != nullptr) {
            *error = "precompiled chunks are not accepted";
        }
        return false;
    }
    const int top = lua_gettop(state);
    int status = luaL_loadbuffer(state, text, size, chunkName.c_str());
    if (status == 0) {
        status = lua_pcall(state, 0, 0, 0);
    }
    if (status != 0) {
        if (error != nullptr) {
            *error = ErrorText(state);
        }
        lua_settop(state, top);
        return false;
    }
    return true;
}

bool Script::HasRoomForPush() const {
    return state != nullptr && lua_checkstack(state, 1) != 0;
}

void Script::GetFunction(const std::string& name) {
    if (state == nullptr || lua_checkstack(state, 2) == 0) {
        return;
    }
    // A plain lua_getfield would run a metatable of the globals table
    // unprotected (a "strict" module raises on unknown names), and an error
    // there ends the program.
    lua_pushcfunction(state, LookUpGlobal);
    lua_pushlstring(state, name.data(), name.size());
    if (lua_pcall(state, 1, 1, 0) != 0) {
        lua_pop(state, 1);
        lua_pushnil(state);
    }
}

void Script::PushNumber(double value) {
    if (!HasRoomForPush()) {
        return;
    }
    lua_pushnumber(state, value);
    ++argumentCount;
    if (pushHook != nullptr) {
        pushHook(state);
    }
}

void Script::PushString(const std::string& value) {
    if (!HasRoomForPush()) {
        return;
    }
    lua_pushlstring(state, value.data(), value.size());
    ++argumentCount;
    if (pushHook != nullptr) {
        pushHook(state);
    }
}

int Script::Call() {
    started = true;
    const int arguments = argumentCount;
    argumentCount = 0;
    if (state == nullptr) {
        ShowScriptError("the script is closed");
        return LUA_ERRRUN;
    }
    // Where the function sits. Results and error texts are dropped down to
    // it after the call: Lua does not check its stack on pushes, so values
    // left behind by one call per event would soon overrun it.
    const int base = lua_gettop(state) - arguments - 1;
    if (base < 0) {
        ShowScriptError("no function to call");
        return LUA_ERRRUN;
    }
    if (preCallHook != nullptr) {
        preCallHook(state, std::string(), arguments);
    }
    const int status = lua_pcall(state, arguments, LUA_MULTRET, 0);
    if (status != 0) {
        ShowScriptError(ErrorText(state));
    }
    lua_settop(state, base);
    return status;
}

bool Script::GetGlobalNumber(const std::string& name, double* value) const {
    if (state == nullptr || value == nullptr || lua_checkstack(state, 1) == 0) {
        return false;
    }
    lua_pushlstring(state, name.data(), name.size());
    lua_rawget(state, LUA_GLOBALSINDEX);
    const bool found = lua_type(state, -1) == LUA_TNUMBER;
    if (found) {
        *value = lua_tonumber(state, -1);
    }
    lua_pop(state, 1);
    return found;
}

bool Script::GetGlobalString(const std::string& name, std::string* value) const {
    if (state == nullptr || value == nullptr || lua_checkstack(state, 1) == 0) {
        return false;
    }
    lua_pushlstring(state, name.data(), name.size());
    lua_rawget(state, LUA_GLOBALSINDEX);
    const bool found = lua_type(state, -1) == LUA_TSTRING;
    if (found) {
        std::size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        value->assign(text, length);
    }
    lua_pop(state, 1);
    return found;
}

void Script::Close() {
    if (state != nullptr) {
        lua_close(state);
    }
    preCallHook = nullptr;
    pushHook = nullptr;
    state = nullptr;
    argumentCount = 0;
}

}  // namespace quor::scripting
