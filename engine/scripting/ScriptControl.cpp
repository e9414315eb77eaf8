// ScriptControl: the list of named scripts and the loaders that fill it.
#include "scripting/ScriptControl.h"

#include <cstdio>

#include "io/FileNames.h"
#include "scripting/GUIScript.h"

namespace quor::scripting {
namespace {

// The whole file as bytes; false when it cannot be opened or read (a folder
// opens but does not read).
bool ReadFile(const std::string& path, std::string* bytes) {
    // Opened in binary mode so the bytes reach Lua untranslated.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    char block[4096];
    std::size_t count = 0;
    // fread returns 0 both at end of file and on a read error; ferror afterwards tells the two
    // apart.
    while ((count = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes->append(block, count);
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

ScriptControl::ScriptControl(EngineDevice* device) : device(device) {}

ScriptControl::~ScriptControl() {
    ReleaseData();
}

Script* ScriptControl::LoadScript(const std::string& name, const std::string& fileName,
                                  std::string* error) {
    // An empty path from the case-insensitive search counts as not found and gets the same message
    // as a read failure.
    const std::string found = io::FindFileIgnoringCase(fileName);
    std::string source;
    if (found.empty() || !ReadFile(found, &source)) {
        Fail("cannot read the script file '" + fileName + "'", error);
        return nullptr;
    }
    // Lua's error texts show the file name as the caller gave it, not the path that was found.
    return Register(name, source, "@" + fileName, error);
}

Script* ScriptControl::LoadScriptFromString(const std::string& name, const std::string& source,
                                            std::string* error) {
    return Register(name, source, "=" + name, error);
}

Script* ScriptControl::Register(const std::string& name, const std::string& source,
                                const std::string& chunkName, std::string* error) {
    // Checks run in order: empty name, duplicate name, interpreter creation, then Load. Any
    // failure returns before entries changes.
    if (name.empty()) {
        Fail("a script needs a name", error);
        return nullptr;
    }
    // A second script under one name could never be found, and replacing
    // the first would leave the controls it serves pointing at freed memory.
    if (FindScript(name) != nullptr) {
        Fail("a script named '" + name + "' is loaded already", error);
        return nullptr;
    }
    std::unique_ptr<Script> script = Script::Create();
    if (script == nullptr) {
        Fail("out of memory for a new interpreter", error);
        return nullptr;
    }
    std::string reason;
    // On failure the unique_ptr closes and frees the new interpreter when Register returns.
    if (!script->Load(source, chunkName, &reason)) {
        Fail(reason, error);
        return nullptr;
    }
    // The returned pointer is the heap Script owned by the new entry and stays valid until
    // ReleaseData.
    entries.push_back(Entry{name, std::move(script)});
    return entries.back().script.get();
}

// Every load failure both shows the box and writes the reason to *error.
void ScriptControl::Fail(const std::string& reason, std::string* error) const {
    ShowScriptError(reason);
    setErrorBuffer(error, reason);
}

Script* ScriptControl::FindScript(const std::string& name) const {
    // A linear search; because Register refuses duplicates, at most one entry matches.
    for (const Entry& entry : entries) {
        if (entry.name == name) {
            return entry.script.get();
        }
    }
    return nullptr;
}

bool ScriptControl::AttachScript(GUIScript* hook, const std::string& name) const {
    Script* script = FindScript(name);
    if (hook == nullptr || script == nullptr) {
        return false;
    }
    // A script the hook held before is replaced silently.
    hook->script = script;
    return true;
}

void ScriptControl::ReleaseData() {
    for (Entry& entry : entries) {
        if (entry.script != nullptr) {
            // Close runs explicitly before reset, so the destructor finds the interpreter already
            // closed.
            entry.script->Close();
            entry.script.reset();
        }
    }
    entries.clear();
}

}  // namespace quor::scripting
