/*
 * Produces the engine's GUI files: EncodeGuiFile turns a GuiFile held in memory into little-endian
 * bytes, and ParseGuiDescription builds a GuiFile from a line-based text description. Parsing runs
 * one line at a time: SplitLine cuts the line into a kind word and key=value fields,
 * SetSceneField, SetFontField or SetControlField applies each field to its record, and Register
 * refuses a missing or repeated name within its kind. CheckNesting runs only after every line is
 * read, so a control may name a parent described further down. Each error is a GuiDescriptionError
 * carrying the line number, and the first one ends the parse.
 */
#include "formats/GuiFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace quor::formats {

namespace {

// Least significant byte first: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string* out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out->push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Conversion to unsigned is modular, so -1 is written as FF FF FF FF.
void PutI32(std::string* out, std::int32_t value) {
    PutU32(out, static_cast<std::uint32_t>(value));
}

void PutFloat(std::string* out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

// Length-prefixed with no terminator: an empty string is four zero bytes.
void PutString(std::string* out, const std::string& text) {
    if (text.size() > UINT32_MAX) {
        throw std::invalid_argument("a string of 4 GiB or more");
    }
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out->append(text);
}

// The file's counts are signed 32-bit words, so INT32_MAX is the limit rather than UINT32_MAX.
std::int32_t Count(std::size_t count, const char* what) {
    if (count > static_cast<std::size_t>(INT32_MAX)) {
        throw std::invalid_argument(std::string("more than 2^31 - 1 ") + what);
    }
    return static_cast<std::int32_t>(count);
}

// Every record starts with type and both flags; only the five kinds GuiRecordHasPayload accepts go
// on past them, so a pointer, check box or scroll bar record is 12 bytes.
void PutControl(std::string* out, const GuiControlRecord& control) {
    PutI32(out, control.type);
    PutI32(out, control.flagA);
    PutI32(out, control.flagB);
    if (!GuiRecordHasPayload(control.type)) {
        return;
    }
    for (float value : {control.x, control.y, control.width, control.height}) {
        PutFloat(out, value);
    }
    PutString(out, control.texture);
    // Only buttons carry a second texture, placed between the first one and the name.
    if (control.type == GUI_RECORD_BUTTON) {
        PutString(out, control.downTexture);
    }
    PutString(out, control.name);
    PutString(out, control.parent);
    switch (control.type) {
        case GUI_RECORD_STATIC_TEXT:
        case GUI_RECORD_TEXT_BOX:
            PutString(out, control.font);
            PutString(out, control.text);
            // Written as exactly as many words as the array holds, whether or not the description
            // set them.
            for (std::uint32_t value : control.color) {
                PutU32(out, value);
            }
            break;
        case GUI_RECORD_LIST_BOX:
            PutString(out, control.font);
            for (std::uint32_t value : control.listColors) {
                PutU32(out, value);
            }
            break;
        default:
            break;
    }
}

// The text description: one record a line, "kind key=value ...".

struct Field {
    std::string key;
    std::string value;
};

// Splits a line into its kind word and key=value fields. Values are bare
// (up to the next blank) or double-quoted with \" \\ \n \t escapes; a word
// starting with '#' starts a comment.
std::vector<Field> SplitLine(const std::string& line, int number, std::string* kind) {
    std::vector<Field> fields;
    std::size_t at = 0;
    // Carriage returns count as blanks, so text with CRLF line ends parses like LF text.
    auto skipBlanks = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
    };
    skipBlanks();
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
        kind->push_back(line[at++]);
    }
    // A line whose first word starts with '#' is wholly a comment; ParseGuiDescription skips it by
    // testing the same character.
    if (!kind->empty() && (*kind)[0] == '#') {
        return fields;
    }
    while (true) {
        skipBlanks();
        // '#' ends the line only where a field would start; inside a bare value, as in name=a#b,
        // it is kept.
        if (at == line.size() || line[at] == '#') {
            return fields;
        }
        Field field;
        // The key stops at a blank as well, so "name = x" fails: 'name' is not followed by '='.
        while (at < line.size() && line[at] != '=' && line[at] != ' ' && line[at] != '\t' &&
               line[at] != '\r') {
            field.key.push_back(line[at++]);
        }
        if (at == line.size() || line[at] != '=') {
            throw GuiDescriptionError(number, "'" + field.key + "' is not of the form key=value");
        }
        // Reached for a field such as "=x".
        if (field.key.empty()) {
            throw GuiDescriptionError(number, "a value without a key");
        }
        ++at;
        // A quoted value may hold blanks and '#', which a bare one cannot.
        if (at < line.size() && line[at] == '"') {
            ++at;
            while (true) {
                if (at == line.size()) {
                    throw GuiDescriptionError(number,
                                              "the value of '" + field.key + "' has no closing \"");
                }
                char c = line[at++];
                if (c == '"') {
                    break;
                }
                if (c == '\\') {
                    if (at == line.size()) {
                        continue;  // reported as a missing closing quote
                    }
                    const char escaped = line[at++];
                    switch (escaped) {
                        case 'n':
                            c = '\n';
                            break;
                        case 't':
                            c = '\t';
                            break;
                        case '"':
                        case '\\':
                            c = escaped;
                            break;
                        default:
                            throw GuiDescriptionError(number, std::string("unknown escape \\") +
                                                                  escaped + " in '" + field.key +
                                                                  "'");
                    }
                }
                field.value.push_back(c);
            }
            // Refuses name="a"b, which would otherwise read as two fields.
            if (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
                throw GuiDescriptionError(
                    number, "a blank must follow the quoted value of '" + field.key + "'");
            }
        } else {
            // A bare value ends at the next blank and may be empty: "text=" sets an empty string.
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') {
                if (line[at] == '"') {
                    throw GuiDescriptionError(
                        number, "a quote inside the bare value of '" + field.key + "'");
                }
                field.value.push_back(line[at++]);
            }
        }
        fields.push_back(std::move(field));
    }
}

float ParseFloat(const Field& field, int line) {
    const char* begin = field.value.c_str();
    char* end = nullptr;
    errno = 0;
    // The value counts only if strtof consumes all of it and the result is finite: "1.5" passes,
    // while "1.5px", "", "inf" and values out of float range throw.
    const float value = std::strtof(begin, &end);
    if (field.value.empty() || end != begin + field.value.size() || errno == ERANGE ||
        !std::isfinite(value)) {
        throw GuiDescriptionError(line,
                                  "'" + field.key + "' needs a number, not '" + field.value + "'");
    }
    return value;
}

std::int32_t ParseInt(const Field& field, int line) {
    const char* begin = field.value.c_str();
    char* end = nullptr;
    errno = 0;
    // The explicit int32 bounds matter where long is 64 bits, since strtol then raises no ERANGE
    // for, say, 3000000000.
    const long value = std::strtol(begin, &end, 10);
    if (field.value.empty() || end != begin + field.value.size() || errno == ERANGE ||
        value < INT32_MIN || value > INT32_MAX) {
        throw GuiDescriptionError(
            line, "'" + field.key + "' needs a whole number, not '" + field.value + "'");
    }
    return static_cast<std::int32_t>(value);
}

// Decimal or 0x-prefixed hexadecimal, 0 to 4294967295.
std::uint32_t ParseUnsigned(const std::string& text, const std::string& key, int line) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 lets strtoull read the 0x prefix as hexadecimal.
    const unsigned long long value = std::strtoull(begin, &end, 0);
    // strtoull would accept "-1" and wrap it to a huge value, so signs are refused before its
    // result is trusted.
    if (text.empty() || text[0] == '-' || text[0] == '+' || end != begin + text.size() ||
        errno == ERANGE || value > UINT32_MAX) {
        throw GuiDescriptionError(line, "'" + key +
                                            "' needs a whole number from 0 to 4294967295, "
                                            "not '" +
                                            text + "'");
    }
    return static_cast<std::uint32_t>(value);
}

// "r,g,b" into three words.
void ParseTriple(const Field& field, int line, std::uint32_t* out) {
    // Starts with one empty part and each comma opens another: "1,2" has two parts and throws, and
    // "1,,3" has an empty middle part that ParseUnsigned refuses.
    std::vector<std::string> parts(1);
    for (char c : field.value) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back().push_back(c);
        }
    }
    if (parts.size() != 3) {
        throw GuiDescriptionError(line, "'" + field.key +
                                            "' needs three numbers red,green,blue, "
                                            "not '" +
                                            field.value + "'");
    }
    for (int i = 0; i < 3; ++i) {
        out[i] = ParseUnsigned(parts[i], field.key, line);
    }
}

struct KindName {
    const char* word;
    std::int32_t type;
};

// The kind words of the text description; "scene" and "font" are not here, as ParseGuiDescription
// handles them first.
constexpr KindName kControlKinds[] = {
    {"frame", GUI_RECORD_FRAME},        {"text", GUI_RECORD_STATIC_TEXT},
    {"listbox", GUI_RECORD_LIST_BOX},   {"pointer", GUI_RECORD_POINTER},
    {"button", GUI_RECORD_BUTTON},      {"textbox", GUI_RECORD_TEXT_BOX},
    {"checkbox", GUI_RECORD_CHECK_BOX}, {"scrollbar", GUI_RECORD_SCROLL_BAR},
};

// Gives the word for error messages, falling back to "record" for a type missing from
// kControlKinds.
const char* KindWord(std::int32_t type) {
    for (const KindName& kind : kControlKinds) {
        if (kind.type == type) {
            return kind.word;
        }
    }
    return "record";
}

// Applies one field to a control record; false when the key does not belong
// to the record's kind.
bool SetControlField(GuiControlRecord* control, const Field& field, int line) {
    const std::string& key = field.key;
    const std::int32_t type = control->type;
    // The two flags belong to every control kind, so they are matched before the payload test that
    // turns away every other key on payload-less kinds.
    if (key == "pickable") {
        control->flagA = ParseInt(field, line);
        return true;
    }
    if (key == "enabled") {
        control->flagB = ParseInt(field, line);
        return true;
    }
    if (!GuiRecordHasPayload(type)) {
        return false;
    }
    const bool hasText = type == GUI_RECORD_STATIC_TEXT || type == GUI_RECORD_TEXT_BOX;
    const bool hasFont = hasText || type == GUI_RECORD_LIST_BOX;
    if (key == "name") {
        control->name = field.value;
    } else if (key == "parent") {
        control->parent = field.value;
    } else if (key == "x") {
        control->x = ParseFloat(field, line);
    } else if (key == "y") {
        control->y = ParseFloat(field, line);
    } else if (key == "width") {
        control->width = ParseFloat(field, line);
    } else if (key == "height") {
        control->height = ParseFloat(field, line);
    } else if (key == "texture" && type != GUI_RECORD_BUTTON) {
        control->texture = field.value;
    } else if (key == "up" && type == GUI_RECORD_BUTTON) {
        control->texture = field.value;
    } else if (key == "down" && type == GUI_RECORD_BUTTON) {
        control->downTexture = field.value;
    } else if (key == "font" && hasFont) {
        control->font = field.value;
    } else if (key == "text" && hasText) {
        control->text = field.value;
    } else if (key == "color" && hasText) {
        ParseTriple(field, line, control->color);
    } else if (key == "color" && type == GUI_RECORD_LIST_BOX) {
        ParseTriple(field, line, control->listColors);
    } else if (key == "color2" && type == GUI_RECORD_LIST_BOX) {
        ParseTriple(field, line, control->listColors + 3);
    } else {
        return false;
    }
    return true;
}

bool SetSceneField(GuiSceneRecord* scene, const Field& field) {
    if (field.key == "name") {
        scene->name = field.value;
    } else if (field.key == "member") {
        // Repeatable: each member is appended in line order, and ParseGuiDescription exempts this
        // key from its duplicate check.
        scene->members.push_back(field.value);
    } else {
        return false;
    }
    return true;
}

bool SetFontField(GuiFontRecord* font, const Field& field, int line) {
    if (field.key == "name") {
        font->name = field.value;
    } else if (field.key == "face") {
        font->face = field.value;
    } else if (field.key == "width") {
        font->width = ParseFloat(field, line);
    } else if (field.key == "height") {
        font->height = ParseFloat(field, line);
    } else if (field.key == "weight") {
        font->weight = ParseUnsigned(field.value, field.key, line);
    } else {
        return false;
    }
    return true;
}

// Names must be unique within their kind: the engine drops a second
// control, scene or font of the same name.
void Register(std::map<std::string, int>* names, const std::string& name, const char* what,
              int line) {
    // An empty name counts as missing, so a record with no name= throws here.
    if (name.empty()) {
        throw GuiDescriptionError(line, std::string("a ") + what + " needs a name=");
    }
    // The map keeps the line of the first description so the error can point back to it.
    const auto [it, added] = names->emplace(name, line);
    if (!added) {
        throw GuiDescriptionError(line, std::string("a ") + what + " named '" + name +
                                            "' is already described on line " +
                                            std::to_string(it->second));
    }
}

// A control may not be its own ancestor: refuses self-parents and longer
// cycles among the described controls.
void CheckNesting(const std::vector<GuiControlRecord>& controls, const std::vector<int>& lines) {
    // Only payload kinds have names; Register has already made these unique and non-empty.
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (GuiRecordHasPayload(controls[i].type)) {
            byName.emplace(controls[i].name, i);
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (!GuiRecordHasPayload(controls[i].type) || controls[i].parent.empty()) {
            continue;
        }
        if (controls[i].parent == controls[i].name) {
            throw GuiDescriptionError(
                lines[i], "control '" + controls[i].name + "' names itself as its parent");
        }
        // Walk up at most once around every control: a longer walk has
        // met a cycle that does not pass through i.
        std::string chain = "'" + controls[i].name + "'";
        std::size_t at = i;
        // A parent that names no described control, or no parent at all, simply ends the walk. For
        // A with parent B and B with parent A, the walk from A reaches B, then A again, and throws
        // with "'A' -> 'B' -> 'A'".
        for (std::size_t steps = 0; steps <= controls.size(); ++steps) {
            const auto parent = byName.find(controls[at].parent);
            if (controls[at].parent.empty() || parent == byName.end()) {
                break;
            }
            at = parent->second;
            chain += " -> '" + controls[at].name + "'";
            if (at == i) {
                throw GuiDescriptionError(lines[i], "the parents form a cycle: " + chain);
            }
        }
    }
}

}  // namespace

// Frame, static text, list box, button and text box carry a payload; every other type, including
// values outside the known set, is the three-word header alone.
bool GuiRecordHasPayload(std::int32_t type) {
    switch (type) {
        case GUI_RECORD_FRAME:
        case GUI_RECORD_STATIC_TEXT:
        case GUI_RECORD_LIST_BOX:
        case GUI_RECORD_BUTTON:
        case GUI_RECORD_TEXT_BOX:
            return true;
        default:
            return false;
    }
}

// Layout: magic string, the three counts, then all controls, all scenes and all fonts, each group
// in vector order.
std::string EncodeGuiFile(const GuiFile& file) {
    std::string out;
    PutString(&out, file.magic);
    PutI32(&out, Count(file.controls.size(), "controls"));
    PutI32(&out, Count(file.scenes.size(), "scenes"));
    PutI32(&out, Count(file.fonts.size(), "fonts"));
    for (const GuiControlRecord& control : file.controls) {
        PutControl(&out, control);
    }
    for (const GuiSceneRecord& scene : file.scenes) {
        PutString(&out, scene.name);
        // The member count comes before the reserved word, and the member strings follow both.
        PutI32(&out, Count(scene.members.size(), "members in a scene"));
        PutI32(&out, scene.reserved);
        for (const std::string& member : scene.members) {
            PutString(&out, member);
        }
    }
    for (const GuiFontRecord& font : file.fonts) {
        PutString(&out, font.name);
        PutString(&out, font.face);
        PutFloat(&out, font.width);
        PutFloat(&out, font.height);
        PutU32(&out, font.weight);
    }
    return out;
}

void WriteGuiFile(const std::string& path, const GuiFile& file) {
    // Encoding before opening means a description the format cannot hold throws without truncating
    // an existing file.
    const std::string bytes = EncodeGuiFile(file);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        throw std::runtime_error("cannot write '" + path + "'");
    }
}

GuiFile ParseGuiDescription(const std::string& text) {
    GuiFile file;
    std::map<std::string, int> controlNames, sceneNames, fontNames;
    std::vector<int> controlLines;
    std::size_t start = 0;
    // The `<=` processes the piece after the last newline too, so text without a final newline
    // still has its last line read; text ending in '\n', or empty text, ends with an empty line
    // that is skipped.
    for (int number = 1; start <= text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        std::string kind;
        const std::vector<Field> fields = SplitLine(line, number, &kind);
        if (kind.empty() || kind[0] == '#') {
            continue;
        }
        // Duplicate keys are caught before any field is applied, so text=a text=b is an error
        // rather than the last value winning.
        std::set<std::string> seen;
        for (const Field& field : fields) {
            if (field.key != "member" && !seen.insert(field.key).second) {
                throw GuiDescriptionError(number, "'" + field.key + "' is given twice");
            }
        }
        if (kind == "scene") {
            GuiSceneRecord scene;
            for (const Field& field : fields) {
                if (!SetSceneField(&scene, field)) {
                    throw GuiDescriptionError(
                        number, "a scene has no '" + field.key + "' (keys: name, member)");
                }
            }
            Register(&sceneNames, scene.name, "scene", number);
            file.scenes.push_back(std::move(scene));
            continue;
        }
        if (kind == "font") {
            GuiFontRecord font;
            for (const Field& field : fields) {
                if (!SetFontField(&font, field, number)) {
                    throw GuiDescriptionError(number,
                                              "a font has no '" + field.key +
                                                  "' (keys: name, face, width, height, weight)");
                }
            }
            Register(&fontNames, font.name, "font", number);
            file.fonts.push_back(std::move(font));
            continue;
        }
        GuiControlRecord control;
        bool known = false;
        // Unlike KindWord, this loop runs through the whole table, so if a word appeared twice the
        // last match would set the type.
        for (const KindName& candidate : kControlKinds) {
            if (kind == candidate.word) {
                control.type = candidate.type;
                known = true;
            }
        }
        if (!known) {
            throw GuiDescriptionError(number, "unknown record '" + kind +
                                                  "' (frame, text, listbox, button, textbox, "
                                                  "pointer, checkbox, scrollbar, scene, font)");
        }
        for (const Field& field : fields) {
            if (!SetControlField(&control, field, number)) {
                throw GuiDescriptionError(number, std::string("a ") + KindWord(control.type) +
                                                      " has no '" + field.key + "'");
            }
        }
        // Payload-less controls have no name, so any number of pointers, check boxes and scroll
        // bars may be described.
        if (GuiRecordHasPayload(control.type)) {
            Register(&controlNames, control.name, KindWord(control.type), number);
        }
        file.controls.push_back(std::move(control));
        // Kept parallel to file.controls so CheckNesting can report the line of the control it
        // refuses.
        controlLines.push_back(number);
    }
    CheckNesting(file.controls, controlLines);
    return file;
}

}  // namespace quor::formats
