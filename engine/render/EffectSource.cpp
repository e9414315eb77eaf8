/*
 * Splits effect text into shared GLSL, named stages, sampler settings and techniques, then checks
 * that every pass can find its stages. Parse reads the text once, line by line, and the #vertex,
 * #fragment and #technique directives switch which section the following lines belong to. GLSL
 * lines are appended to the shared code or to the latest stage, while lines in a technique are
 * read as passes whose key=value settings become render states through the name tables. Errors
 * never stop the walk: Fail adds a message and clears the ok flag, so one call reports every
 * problem it finds.
 */
#include "render/EffectSource.h"

#include <map>
#include <sstream>

namespace quor::render {
namespace {

// Splits on any run of whitespace, so empty or blank lines give no words and extra spaces between
// settings do not matter.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// True also when prefix is empty; used to skip lines whose first word begins with "//".
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// "#vertex", "#fragment", "#technique" or "#sampler" at the start of a line
// (after blanks); empty for any other line, GLSL's own directives included.
std::string DirectiveOf(const std::string& line) {
    // Indented directives count, so "  #vertex main" starts a stage just as an unindented one
    // does.
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] != '#') {
        return "";
    }
    // Only the first word decides, so "#vertex main extra" still counts as the directive and is
    // then refused by its word-count check in Parse.
    const std::vector<std::string> words = Words(line.substr(start));
    if (words.empty()) {
        return "";
    }
    const std::string& word = words[0];
    if (word == "#vertex" || word == "#fragment" || word == "#technique" || word == "#sampler") {
        return word;
    }
    return "";
}

using Value = std::uint32_t;

// Each table maps a lowercase keyword from a pass or sampler setting to the engine enum value
// stored with the state; lookups are case-sensitive, so "CW" is reported as unknown.
const std::map<std::string, Value> kCull = {
    {"none", static_cast<Value>(CullMode::None)},
    {"cw", static_cast<Value>(CullMode::Clockwise)},
    {"ccw", static_cast<Value>(CullMode::Counterclockwise)},
};
// Both on/off and true/false spellings give 1 or 0 for the enable states.
const std::map<std::string, Value> kOnOff = {{"on", 1}, {"off", 0}, {"true", 1}, {"false", 0}};
const std::map<std::string, Value> kFill = {
    {"solid", static_cast<Value>(FillMode::Solid)},
    {"wireframe", static_cast<Value>(FillMode::Wireframe)},
    {"point", static_cast<Value>(FillMode::Point)},
};
const std::map<std::string, Value> kCompare = {
    {"never", static_cast<Value>(CompareFunction::Never)},
    {"less", static_cast<Value>(CompareFunction::Less)},
    {"equal", static_cast<Value>(CompareFunction::Equal)},
    {"lessequal", static_cast<Value>(CompareFunction::LessEqual)},
    {"greater", static_cast<Value>(CompareFunction::Greater)},
    {"notequal", static_cast<Value>(CompareFunction::NotEqual)},
    {"greaterequal", static_cast<Value>(CompareFunction::GreaterEqual)},
    {"always", static_cast<Value>(CompareFunction::Always)},
};
const std::map<std::string, Value> kBlendFactor = {
    {"zero", static_cast<Value>(Blend::Zero)},
    {"one", static_cast<Value>(Blend::One)},
    {"srccolor", static_cast<Value>(Blend::SourceColor)},
    {"invsrccolor", static_cast<Value>(Blend::InverseSourceColor)},
    {"srcalpha", static_cast<Value>(Blend::SourceAlpha)},
    {"invsrcalpha", static_cast<Value>(Blend::InverseSourceAlpha)},
    {"destalpha", static_cast<Value>(Blend::DestinationAlpha)},
    {"invdestalpha", static_cast<Value>(Blend::InverseDestinationAlpha)},
    {"destcolor", static_cast<Value>(Blend::DestinationColor)},
    {"invdestcolor", static_cast<Value>(Blend::InverseDestinationColor)},
};
const std::map<std::string, Value> kFilter = {
    {"none", static_cast<Value>(TextureFilter::None)},
    {"point", static_cast<Value>(TextureFilter::Point)},
    {"linear", static_cast<Value>(TextureFilter::Linear)},
};
const std::map<std::string, Value> kAddress = {
    {"wrap", static_cast<Value>(TextureAddress::Wrap)},
    {"mirror", static_cast<Value>(TextureAddress::Mirror)},
    {"clamp", static_cast<Value>(TextureAddress::Clamp)},
};

// Holds the file's name for messages, the caller's error text and the ok flag that every Fail call
// clears.
class Parser {
public:
    // Keeps a reference to name, so the string must outlive the parser; ParseEffectSource's
    // argument does.
    Parser(const std::string& name, std::string* errors) : name(name), errors(errors) {}

    // Returns false so callers can write "return Fail(...)", but it also clears ok, which decides
    // Parse's result even when the caller carries on.
    bool Fail(int line, const std::string& message) {
        if (errors != nullptr) {
            *errors += name + ":" + std::to_string(line) + ": " + message + "\n";
        }
        ok = false;
        return false;
    }

    // Looks a value up in a table, reporting unknown ones.
    bool Lookup(const std::map<std::string, Value>& table, const std::string& key,
                const std::string& value, int line, Value* out) {
        const auto found = table.find(value);
        if (found == table.end()) {
            return Fail(line, "unknown value '" + value + "' for " + key);
        }
        *out = found->second;
        return true;
    }

    // Settings are applied in order, so a key given twice adds its render state twice and the
    // later value is set last.
    bool ParsePass(const std::vector<std::string>& words, int line, EffectSource::Pass* pass) {
        pass->line = line;
        // Starts at 1 to skip the word "pass" itself.
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::size_t equals = words[i].find('=');
            if (equals == std::string::npos) {
                return Fail(line, "expected key=value, found '" + words[i] + "'");
            }
            const std::string key = words[i].substr(0, equals);
            const std::string value = words[i].substr(equals + 1);
            // Filled by Lookup; only read after a successful lookup.
            Value v = 0;
            if (key == "vertex") {
                pass->vertex = value;
            } else if (key == "fragment") {
                pass->fragment = value;
            } else if (key == "cull") {
                if (!Lookup(kCull, key, value, line, &v))
                    return false;
                pass->states.emplace_back(RenderState::CullMode, v);
            } else if (key == "depth_test") {
                if (!Lookup(kOnOff, key, value, line, &v))
                    return false;
                pass->states.emplace_back(RenderState::DepthEnable, v);
            } else if (key == "depth_write") {
                if (!Lookup(kOnOff, key, value, line, &v))
                    return false;
                pass->states.emplace_back(RenderState::DepthWriteEnable, v);
            } else if (key == "depth_func") {
                if (!Lookup(kCompare, key, value, line, &v))
                    return false;
                pass->states.emplace_back(RenderState::DepthFunction, v);
            } else if (key == "fill") {
                if (!Lookup(kFill, key, value, line, &v))
                    return false;
                pass->states.emplace_back(RenderState::FillMode, v);
            } else if (key == "blend") {
                if (!ParseBlend(value, line, pass))
                    return false;
            } else {
                return Fail(line, "unknown pass setting '" + key + "'");
            }
        }
        return true;
    }

    // off, alpha, additive, or "source,destination" factors.
    bool ParseBlend(const std::string& value, int line, EffectSource::Pass* pass) {
        // Only read when blending is switched on; "off" returns before they are used.
        Value source = 0, destination = 0;
        if (value == "off") {
            pass->states.emplace_back(RenderState::AlphaBlendEnable, 0);
            return true;
        }
        if (value == "alpha") {
            source = static_cast<Value>(Blend::SourceAlpha);
            destination = static_cast<Value>(Blend::InverseSourceAlpha);
        } else if (value == "additive") {
            source = static_cast<Value>(Blend::One);
            destination = static_cast<Value>(Blend::One);
        } else {
            const std::size_t comma = value.find(',');
            if (comma == std::string::npos) {
                return Fail(line, "blend takes off, alpha, additive or source,destination");
            }
            // Splits at the first comma, so "srcalpha,invsrcalpha" gives SourceAlpha and
            // InverseSourceAlpha, while "srcalpha," fails because the empty factor is not in the
            // table.
            if (!Lookup(kBlendFactor, "blend", value.substr(0, comma), line, &source) ||
                !Lookup(kBlendFactor, "blend", value.substr(comma + 1), line, &destination)) {
                return false;
            }
        }
        // Every form except "off" enables blending and sets both factors, so a pass with
        // blend=additive sets three states.
        pass->states.emplace_back(RenderState::AlphaBlendEnable, 1);
        pass->states.emplace_back(RenderState::SourceBlend, source);
        pass->states.emplace_back(RenderState::DestinationBlend, destination);
        return true;
    }

    bool ParseSampler(const std::vector<std::string>& words, int line, EffectSource* source) {
        if (words.size() < 2) {
            return Fail(line, "#sampler needs the sampler's name");
        }
        EffectSource::Sampler sampler;
        sampler.name = words[1];
        // Settings start after the sampler's name at word 1.
        for (std::size_t i = 2; i < words.size(); ++i) {
            const std::size_t equals = words[i].find('=');
            if (equals == std::string::npos) {
                return Fail(line, "expected key=value, found '" + words[i] + "'");
            }
            const std::string key = words[i].substr(0, equals);
            const std::string value = words[i].substr(equals + 1);
            Value v = 0;
            if (key == "filter") {
                if (!Lookup(kFilter, key, value, line, &v))
                    return false;
                // A single filter setting applies to both magnification and minification.
                sampler.states.emplace_back(SamplerState::MagFilter, v);
                sampler.states.emplace_back(SamplerState::MinFilter, v);
            } else if (key == "mip") {
                if (!Lookup(kFilter, key, value, line, &v))
                    return false;
                sampler.states.emplace_back(SamplerState::MipFilter, v);
            } else if (key == "address" || key == "address_u" || key == "address_v" ||
                       key == "address_w") {
                if (!Lookup(kAddress, key, value, line, &v))
                    return false;
                // address sets U, V and W; address_u sets only U, address_v only V and address_w
                // only W, as the three checks below give for each key.
                if (key != "address_v" && key != "address_w") {
                    sampler.states.emplace_back(SamplerState::AddressU, v);
                }
                if (key != "address_u" && key != "address_w") {
                    sampler.states.emplace_back(SamplerState::AddressV, v);
                }
                if (key == "address" || key == "address_w") {
                    sampler.states.emplace_back(SamplerState::AddressW, v);
                }
            } else {
                return Fail(line, "unknown sampler setting '" + key + "'");
            }
        }
        // Only a sampler whose every setting parsed is kept.
        source->samplers.push_back(std::move(sampler));
        return true;
    }

    // Lines are numbered from 1; messages and each stage's firstLine use the same numbering.
    bool Parse(const std::string& text, EffectSource* source) {
        enum class Section { Shared, Stage, Technique } section = Section::Shared;
        std::istringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // Drops the carriage return of CRLF files, which would otherwise end up in directive
            // names and setting values.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            const std::string directive = DirectiveOf(line);
            const std::vector<std::string> words = Words(line);
            if (directive == "#sampler") {
                // Its result is not needed here: a failure has already been recorded through Fail.
                ParseSampler(words, number, source);
                // The directive line, now empty, still falls through to the switch below and is
                // appended to the current section's code, so line numbers in compiler messages
                // keep matching the file.
                line.clear();  // keeps the line count of the GLSL intact
            } else if (directive == "#vertex" || directive == "#fragment") {
                // On failure the section does not change, so the lines that follow go to the
                // previous section.
                if (words.size() != 2) {
                    Fail(number, directive + " needs exactly one name");
                    continue;
                }
                // Stage names must be unique across both kinds, since passes find stages by name.
                for (const auto& stage : source->stages) {
                    if (stage.name == words[1]) {
                        Fail(number, "a stage named '" + words[1] + "' exists already");
                    }
                }
                EffectSource::Stage stage;
                stage.name = words[1];
                stage.vertex = directive == "#vertex";
                // The directive line itself is not part of the code, so the stage's code starts on
                // the next line.
                stage.firstLine = number + 1;
                source->stages.push_back(std::move(stage));
                section = Section::Stage;
                continue;
            } else if (directive == "#technique") {
                if (words.size() != 2) {
                    Fail(number, "#technique needs exactly one name");
                    continue;
                }
                EffectSource::Technique technique;
                technique.name = words[1];
                technique.line = number;
                source->techniques.push_back(std::move(technique));
                section = Section::Technique;
                continue;
            }
            // Lines of GLSL, including GLSL's own # directives, land here; technique sections read
            // them as passes instead.
            switch (section) {
                case Section::Shared:
                    source->shared += line + "\n";
                    break;
                case Section::Stage:
                    source->stages.back().code += line + "\n";
                    break;
                case Section::Technique: {
                    // Blank lines, comment lines and the cleared #sampler line are allowed between
                    // passes.
                    if (words.empty() || StartsWith(words[0], "//") || directive == "#sampler") {
                        break;
                    }
                    if (words[0] != "pass") {
                        Fail(number, "expected a pass, found '" + words[0] + "'");
                        break;
                    }
                    EffectSource::Pass pass;
                    // A pass with a bad setting is left out; the error is already recorded.
                    if (ParsePass(words, number, &pass)) {
                        source->techniques.back().passes.push_back(std::move(pass));
                    }
                    break;
                }
            }
        }
        // Runs even after earlier errors, so one parse reports missing stages as well.
        CheckPasses(source);
        return ok;
    }

    // Every pass names stages that exist; a pass may leave out a stage kind
    // when the effect has exactly one stage of that kind.
    void CheckPasses(EffectSource* source) {
        if (source->techniques.empty()) {
            Fail(1, "the effect has no technique");
        }
        // Gives the name of the only stage of the kind, or empty when there are none or several,
        // e.g. one vertex and two fragment stages give a vertex name but no fragment name.
        auto only = [source](bool vertex) {
            std::string name;
            int count = 0;
            for (const auto& stage : source->stages) {
                if (stage.vertex == vertex) {
                    name = stage.name;
                    ++count;
                }
            }
            return count == 1 ? name : std::string();
        };
        auto exists = [source](const std::string& name, bool vertex) {
            for (const auto& stage : source->stages) {
                if (stage.name == name && stage.vertex == vertex) {
                    return true;
                }
            }
            return false;
        };
        for (auto& technique : source->techniques) {
            if (technique.passes.empty()) {
                Fail(technique.line, "technique '" + technique.name + "' has no pass");
            }
            for (auto& pass : technique.passes) {
                // Fills in a left-out stage name, so a pass with neither vertex= nor fragment=
                // works in an effect with one stage of each kind.
                if (pass.vertex.empty()) {
                    pass.vertex = only(true);
                }
                if (pass.fragment.empty()) {
                    pass.fragment = only(false);
                }
                // A name that stayed empty is never found, so an unresolved default is reported
                // here with its own message.
                if (!exists(pass.vertex, true)) {
                    Fail(pass.line, pass.vertex.empty() ? "the pass names no vertex stage"
                                                        : "no vertex stage '" + pass.vertex + "'");
                }
                if (!exists(pass.fragment, false)) {
                    Fail(pass.line, pass.fragment.empty()
                                        ? "the pass names no fragment stage"
                                        : "no fragment stage '" + pass.fragment + "'");
                }
            }
        }
    }

private:
    // A reference; see the constructor.
    const std::string& name;
    std::string* errors;
    bool ok = true;
};

}  // namespace

// Resets the output first, so nothing from an earlier parse remains; on failure the source is left
// partly filled.
bool ParseEffectSource(const std::string& text, const std::string& name, EffectSource* source,
                       std::string* errors) {
    *source = EffectSource();
    Parser parser(name, errors);
    return parser.Parse(text, source);
}

}  // namespace quor::render
