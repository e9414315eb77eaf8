// Effects on OpenGL: every pass is a linked program; parameters are the
// active uniforms of those programs, merged by name, with their values kept
// here and sent to a pass's program when they changed since it last saw them.
#include <epoxy/gl.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "render/Device.h"
#include "render/Effect.h"
#include "render/EffectSource.h"

namespace quor::render {

namespace {

// One parameter per distinct uniform name across all of the effect's programs. Float and Int use
// values[0], Vector uses the first four values, and Matrix uses all sixteen, read in the memory
// order of math::Matrix::m.
struct Parameter {
    std::string name;
    ParameterType type = ParameterType::Float;
    // Set only for vectors, to 2, 3 or 4. Every other type keeps 1, and the count must agree when
    // two programs declare the same name.
    int components = 1;  // of a vector
    float values[16] = {};
    BaseTexture* texture = nullptr;
    // -1 for anything but a sampler. Samplers get 0, 1, 2, … in the order they are first found,
    // and the unit never changes after creation.
    int unit = -1;  // texture unit of a sampler
    // Raised by every successful Set call, even when the value is the same. It starts at 1 while
    // PassProgram::uploaded starts at 0, so the first Upload of each pass always sends every
    // uniform the pass uses.
    std::uint32_t version = 1;
};

// Several passes can point at the same program, because CreateFromSource links each distinct stage
// pair once.
struct PassProgram {
    ShaderProgram* program = nullptr;
    // Render states with their values. BeginPass applies them, and Begin saves the device's
    // current values for them unless kEffectDoNotSaveState is given.
    std::vector<std::pair<RenderState, std::uint32_t>> states;
    // Per parameter: uniform location in this program (-1: not used) and
    // the value version it holds.
    std::vector<int> locations;
    // Indexed like Data::parameters. A parameter is sent again only when its version differs from
    // the version recorded here.
    std::vector<std::uint32_t> uploaded;
};

struct Technique {
    std::string name;
    std::vector<PassProgram> passes;
};

// Rewrites the compiler's "0:12(5): ..." (and "0(12) ...") line references
// as "file:12(5): ..." and "file:12 ...". A hand scan: std::regex costs far
// more than the log is worth.
std::string NameTheFile(const std::string& log, const std::string& name) {
    // Returns the index just past the run of digits that starts at `at`. It returns `at` itself
    // when there is no digit there.
    auto digitsFrom = [](const std::string& text, std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        return end;
    };
    std::istringstream in(log);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        std::string rewritten;
        std::size_t i = 0;
        while (i < line.size()) {
            // Only a number at the start of the line or after whitespace counts as a source
            // number, so digits inside other words are copied unchanged.
            const bool wordStart = i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]));
            const std::size_t sourceEnd = wordStart ? digitsFrom(line, i) : i;
            // sourceEnd > i means at least one digit was read. sourceEnd < size makes
            // line[sourceEnd] safe to read.
            if (sourceEnd > i && sourceEnd < line.size()) {
                if (line[sourceEnd] == ':') {
                    const std::size_t lineEnd = digitsFrom(line, sourceEnd + 1);
                    // "0:12(5): x" passes here: the source number "0" ends at 1, the line number
                    // "12" ends at 4, and line[4] is '('. Only "0:" is replaced by "name:", and
                    // the next iterations copy "12(5): x" as they are.
                    if (lineEnd > sourceEnd + 1 && lineEnd < line.size() && line[lineEnd] == '(') {
                        rewritten += name + ":";
                        i = sourceEnd + 1;
                        continue;
                    }
                } else if (line[sourceEnd] == '(') {
                    const std::size_t lineEnd = digitsFrom(line, sourceEnd + 1);
                    // "0(12) : x" passes here: the digits between the parentheses become
                    // "name:12", and scanning resumes after the ')', which gives "name:12 : x".
                    if (lineEnd > sourceEnd + 1 && lineEnd < line.size() && line[lineEnd] == ')') {
                        rewritten +=
                            name + ":" + line.substr(sourceEnd + 1, lineEnd - sourceEnd - 1);
                        i = lineEnd + 1;
                        continue;
                    }
                }
            }
            // No pattern starts here, so this character is copied as it is.
            rewritten += line[i];
            ++i;
        }
        // Each output line ends with a newline, including a last input line that had none.
        out += rewritten + "\n";
    }
    return out;
}

}  // namespace

// Everything an Effect owns. A parameter's EffectHandle is its index in parameters. programs holds
// one reference to each linked program, which the destructor, or cleanUp during creation,
// releases.
struct Effect::Data {
    std::string name;
    std::vector<Parameter> parameters;
    std::map<std::string, int> parameterIndex;
    std::vector<Technique> techniques;
    std::vector<EffectSource::Sampler> samplers;
    // Programs shared by passes with the same stages.
    std::vector<ShaderProgram*> programs;

    // Begin sets begun and End clears it. currentPass is -1 outside BeginPass…EndPass and the open
    // pass index inside.
    bool begun = false;
    int currentPass = -1;
    std::uint32_t beginFlags = 0;
    // Device values captured by Begin and written back by End, in reverse order.
    std::vector<std::pair<RenderState, std::uint32_t>> savedStates;
    // The program bound before Begin, held by an AddRef until End binds it again and releases it.
    ShaderProgram* savedProgram = nullptr;
};

// The whole file is read in binary mode and the path is passed on as the effect name, so compiler
// messages are reported against the path.
Effect* Effect::CreateFromFile(Device* device, const std::string& path, std::string* errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errors != nullptr) {
            *errors = path + ": cannot open the effect file\n";
        }
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return CreateFromSource(device, text.str(), path, errors);
}

// Parses the text, links one program per distinct vertex/fragment pair, merges the active uniforms
// of all programs into parameters, then records each pass's uniform locations and fixes the
// sampler units. Any failure releases the programs linked so far and returns null.
Effect* Effect::CreateFromSource(Device* device, const std::string& text, const std::string& name,
                                 std::string* errors) {
    std::string messages;
    // Parser messages come first in *errors, followed by the failure's own message. Nothing is
    // written when errors is null.
    auto fail = [&](const std::string& message) -> Effect* {
        if (errors != nullptr) {
            *errors = messages + message;
        }
        return nullptr;
    };
    if (device == nullptr) {
        return fail(name + ": no device\n");
    }
    EffectSource source;
    // The parser's messages already say what went wrong, so nothing is added to them.
    if (!ParseEffectSource(text, name, &source, &messages)) {
        return fail("");
    }

    auto data = std::make_unique<Data>();
    data->name = name;
    data->samplers = source.samplers;
    auto stageSource = [&](const std::string& stageName) {
        for (const auto& stage : source.stages) {
            if (stage.name == stageName) {
                return "#version 330 core\n#line 1\n" + source.shared + "#line " +
                       std::to_string(stage.firstLine) + "\n" + stage.code;
            }
        }
        // A stage name with no matching stage yields empty source.
        return std::string();
    };
    // Releases what was built when creation stops half way.
    auto cleanUp = [&data]() {
        for (ShaderProgram* program : data->programs) {
            program->Release();
        }
    };

    // Keyed by stage names. Three passes that all use the same vertex and fragment stages link
    // only one program.
    std::map<std::pair<std::string, std::string>, ShaderProgram*> linked;
    for (const auto& technique : source.techniques) {
        Technique built;
        built.name = technique.name;
        for (const auto& pass : technique.passes) {
            PassProgram passProgram;
            passProgram.states = pass.states;
            const auto key = std::make_pair(pass.vertex, pass.fragment);
            auto found = linked.find(key);
            if (found == linked.end()) {
                std::string log;
                ShaderProgram* program = device->CreateShaderProgram(
                    stageSource(pass.vertex), stageSource(pass.fragment), &log);
                if (program == nullptr) {
                    cleanUp();
                    // The compiler log is rewritten so its line references carry the effect name.
                    return fail(NameTheFile(log, name));
                }
                // The program is stored before it is used anywhere, so that cleanUp releases it if
                // a later step fails.
                data->programs.push_back(program);
                found = linked.emplace(key, program).first;
            }
            passProgram.program = found->second;
            built.passes.push_back(std::move(passProgram));
        }
        data->techniques.push_back(std::move(built));
    }

    // The parameters are the active uniforms of every program, by name.
    std::map<ShaderProgram*, std::vector<std::pair<int, int>>> uniformsOf;
    for (ShaderProgram* program : data->programs) {
        GLint count = 0;
        glGetProgramiv(program->getGLName(), GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            // glGetActiveUniform truncates any name longer than this buffer, and length reports
            // what was written.
            char buffer[256];
            GLsizei length = 0;
            GLint size = 0;
            GLenum glType = 0;
            glGetActiveUniform(program->getGLName(), static_cast<GLuint>(i), sizeof buffer, &length,
                               &size, &glType, buffer);
            std::string uniform(buffer, static_cast<std::size_t>(length));
            // An array answers to its first element.
            if (uniform.size() > 3 && uniform.compare(uniform.size() - 3, 3, "[0]") == 0) {
                uniform.resize(uniform.size() - 3);
            }
            Parameter parameter;
            parameter.name = uniform;
            // Any uniform type not listed here fails the whole effect. A bool is kept as an Int.
            switch (glType) {
                case GL_FLOAT:
                    parameter.type = ParameterType::Float;
                    break;
                case GL_FLOAT_VEC2:
                case GL_FLOAT_VEC3:
                case GL_FLOAT_VEC4:
                    parameter.type = ParameterType::Vector;
                    parameter.components = glType == GL_FLOAT_VEC2   ? 2
                                           : glType == GL_FLOAT_VEC3 ? 3
                                                                     : 4;
                    break;
                case GL_FLOAT_MAT4:
                    parameter.type = ParameterType::Matrix;
                    // Elements 0, 5, 10 and 15 are the diagonal of a 4×4, so a matrix starts as
                    // the identity.
                    parameter.values[0] = parameter.values[5] = parameter.values[10] =
                        parameter.values[15] = 1.0f;
                    break;
                case GL_INT:
                case GL_BOOL:
                    parameter.type = ParameterType::Int;
                    break;
                case GL_SAMPLER_2D:
                    parameter.type = ParameterType::Texture;
                    break;
                case GL_SAMPLER_CUBE:
                    parameter.type = ParameterType::CubeTexture;
                    break;
                default:
                    cleanUp();
                    return fail(name + ": parameter '" + uniform +
                                "' has a type effects do not support\n");
            }
            // The first program to declare a name decides its type. Later programs only add their
            // own location for it.
            auto existing = data->parameterIndex.find(uniform);
            if (existing == data->parameterIndex.end()) {
                if (parameter.type == ParameterType::Texture ||
                    parameter.type == ParameterType::CubeTexture) {
                    // Every sampler found so far holds exactly one unit, so this count is the next
                    // free unit. With two samplers already known, the third gets unit 2.
                    int units = 0;
                    for (const Parameter& other : data->parameters) {
                        units += other.unit >= 0;
                    }
                    if (units >= kMaxTextureStages) {
                        cleanUp();
                        return fail(name + ": more than " + std::to_string(kMaxTextureStages) +
                                    " textures\n");
                    }
                    parameter.unit = units;
                }
                existing =
                    data->parameterIndex.emplace(uniform, static_cast<int>(data->parameters.size()))
                        .first;
                data->parameters.push_back(parameter);
            } else if (data->parameters[existing->second].type != parameter.type ||
                       data->parameters[existing->second].components != parameter.components) {
                cleanUp();
                return fail(name + ": parameter '" + uniform +
                            "' has different types in two stages\n");
            }
            // The location is looked up by the name GL reported, which keeps any "[0]" suffix.
            // Each entry pairs a parameter index with that location.
            uniformsOf[program].emplace_back(existing->second,
                                             glGetUniformLocation(program->getGLName(), buffer));
        }
    }
    // Locations are sized only now, because every program scanned may have added parameters.
    // Parameters that a pass's program does not use keep -1.
    for (Technique& technique : data->techniques) {
        for (PassProgram& pass : technique.passes) {
            pass.locations.assign(data->parameters.size(), -1);
            pass.uploaded.assign(data->parameters.size(), 0);
            for (const auto& [index, location] : uniformsOf[pass.program]) {
                pass.locations[index] = location;
            }
        }
    }
    // Samplers read their fixed units.
    for (ShaderProgram* program : data->programs) {
        for (const auto& [index, location] : uniformsOf[program]) {
            if (data->parameters[index].unit >= 0) {
                // Each sampler is told its unit once, at creation. Upload then only binds textures
                // to those units.
                program->SetInt(location, data->parameters[index].unit);
            }
        }
    }
    return new Effect(device, std::move(data));
}

Effect::Effect(Device* device, std::unique_ptr<Data> data)
    : Resource(device), data(std::move(data)) {}

// End runs first so that the device gets back its saved states and program. Then each texture
// reference taken by SetTexture and each program reference is released.
Effect::~Effect() {
    if (data->begun) {
        End();
    }
    for (Parameter& parameter : data->parameters) {
        if (parameter.texture != nullptr) {
            parameter.texture->Release();
        }
    }
    for (ShaderProgram* program : data->programs) {
        program->Release();
    }
}

void Effect::OnDeviceLost() {}

// The handle is the parameter's index. kNoHandle means no active uniform has that name.
EffectHandle Effect::GetParameterByName(const std::string& name) const {
    const auto found = data->parameterIndex.find(name);
    return found == data->parameterIndex.end() ? kNoHandle : found->second;
}

std::size_t Effect::GetParameterCount() const {
    return data->parameters.size();
}

const std::string& Effect::GetParameterName(EffectHandle parameter) const {
    // Bad handles get a reference to this static empty string, which outlives any call.
    static const std::string none;
    return parameter >= 0 && std::size_t(parameter) < data->parameters.size()
               ? data->parameters[parameter].name
               : none;
}

// A bad handle also reports Float, so this result alone cannot tell a bad handle from a real float
// parameter.
ParameterType Effect::GetParameterType(EffectHandle parameter) const {
    return parameter >= 0 && std::size_t(parameter) < data->parameters.size()
               ? data->parameters[parameter].type
               : ParameterType::Float;
}

// Gives null for a negative or out-of-range handle, which every getter and setter checks.
static Parameter* Find(std::vector<Parameter>& parameters, EffectHandle handle) {
    return handle >= 0 && std::size_t(handle) < parameters.size() ? &parameters[handle] : nullptr;
}

// Int parameters take floats too. Upload truncates them, so 2.9 is sent as 2.
bool Effect::SetFloat(EffectHandle handle, float value) {
    Parameter* parameter = Find(data->parameters, handle);
    if (parameter == nullptr ||
        (parameter->type != ParameterType::Float && parameter->type != ParameterType::Int)) {
        return false;
    }
    parameter->values[0] = value;
    ++parameter->version;
    return true;
}

bool Effect::SetVector(EffectHandle handle, const math::Vector4& value) {
    Parameter* parameter = Find(data->parameters, handle);
    if (parameter == nullptr || parameter->type != ParameterType::Vector) {
        return false;
    }
    // All four components are stored even for a vec2. Upload sends only the parameter's component
    // count.
    const float components[4] = {value.x, value.y, value.z, value.w};
    std::memcpy(parameter->values, components, sizeof components);
    ++parameter->version;
    return true;
}

bool Effect::SetMatrix(EffectHandle handle, const math::Matrix& value) {
    Parameter* parameter = Find(data->parameters, handle);
    if (parameter == nullptr || parameter->type != ParameterType::Matrix) {
        return false;
    }
    // All sixteen floats are copied in the memory order of m.
    std::memcpy(parameter->values, &value.m[0][0], sizeof parameter->values);
    ++parameter->version;
    return true;
}

bool Effect::SetTexture(EffectHandle handle, BaseTexture* texture) {
    Parameter* parameter = Find(data->parameters, handle);
    // unit < 0 rejects every parameter that is not a sampler.
    if (parameter == nullptr || parameter->unit < 0) {
        return false;
    }
    const TextureType wanted =
        parameter->type == ParameterType::CubeTexture ? TextureType::Cube : TextureType::Texture2D;
    // Null is always accepted and clears the binding. A non-null texture must match the sampler
    // kind, 2D or cube.
    if (texture != nullptr && texture->getType() != wanted) {
        return false;
    }
    // Setting the texture already held changes nothing and does not raise the version. The new
    // texture is AddRef'd before the old one is released, and the effect keeps one reference until
    // it is replaced or the effect is destroyed.
    if (texture != parameter->texture) {
        if (texture != nullptr) {
            texture->AddRef();
        }
        if (parameter->texture != nullptr) {
            parameter->texture->Release();
        }
        parameter->texture = texture;
        ++parameter->version;
    }
    return true;
}

bool Effect::GetFloat(EffectHandle handle, float* value) const {
    const Parameter* parameter = Find(data->parameters, handle);
    if (parameter == nullptr || value == nullptr ||
        (parameter->type != ParameterType::Float && parameter->type != ParameterType::Int)) {
        return false;
    }
    *value = parameter->values[0];
    return true;
}

bool Effect::GetVector(EffectHandle handle, math::Vector4* value) const {
    const Parameter* parameter = Find(data->parameters, handle);
    if (parameter == nullptr || value == nullptr || parameter->type != ParameterType::Vector) {
        return false;
    }
    *value = {parameter->values[0], parameter->values[1], parameter->values[2],
              parameter->values[3]};
    return true;
}

bool Effect::GetMatrix(EffectHandle handle, math::Matrix* value) const {
    const Parameter* parameter = Find(data->parameters, handle);
    if (parameter == nullptr || value == nullptr || parameter->type != ParameterType::Matrix) {
        return false;
    }
    std::memcpy(&value->m[0][0], parameter->values, sizeof parameter->values);
    return true;
}

// Returns the stored pointer without an AddRef. A non-sampler or a bad handle gives null.
BaseTexture* Effect::GetTexture(EffectHandle handle) const {
    const Parameter* parameter = Find(data->parameters, handle);
    return parameter != nullptr ? parameter->texture : nullptr;
}

// A linear search that returns the first technique with the name.
EffectHandle Effect::GetTechniqueByName(const std::string& name) const {
    for (std::size_t i = 0; i < data->techniques.size(); ++i) {
        if (data->techniques[i].name == name) {
            return static_cast<EffectHandle>(i);
        }
    }
    return kNoHandle;
}

std::size_t Effect::GetTechniqueCount() const {
    return data->techniques.size();
}

const std::string& Effect::GetTechniqueName(EffectHandle technique) const {
    static const std::string none;
    return technique >= 0 && std::size_t(technique) < data->techniques.size()
               ? data->techniques[technique].name
               : none;
}

// Refused between Begin and End, so that the technique whose states Begin saved stays the one
// whose passes run.
bool Effect::SetTechnique(EffectHandle technique) {
    if (technique < 0 || std::size_t(technique) >= data->techniques.size() || data->begun) {
        return false;
    }
    currentTechnique = technique;
    return true;
}

// Starts a technique and reports its pass count. The same state can be saved several times when
// several passes set it, and End restores these entries in reverse.
bool Effect::Begin(unsigned int* passCount, std::uint32_t flags) {
    Device* device = getDevice();
    if (device == nullptr || data->begun) {
        return false;
    }
    const Technique& technique = data->techniques[currentTechnique];
    data->begun = true;
    data->beginFlags = flags;
    data->currentPass = -1;
    data->savedStates.clear();
    if ((flags & kEffectDoNotSaveState) == 0) {
        for (const PassProgram& pass : technique.passes) {
            for (const auto& [state, value] : pass.states) {
                data->savedStates.emplace_back(state, device->GetRenderState(state));
            }
        }
    }
    // The current program is saved even under kEffectDoNotSaveState, and End always binds it
    // again.
    data->savedProgram = device->GetShaderProgram();
    if (data->savedProgram != nullptr) {
        data->savedProgram->AddRef();
    }
    if (passCount != nullptr) {
        *passCount = static_cast<unsigned int>(technique.passes.size());
    }
    return true;
}

// `all` forces only the texture bindings. Uniforms are sent only when their version differs from
// what this pass recorded, and a pass's location of -1 skips them.
void Effect::Upload(unsigned int passIndex, bool all) {
    Device* device = getDevice();
    PassProgram& pass = data->techniques[currentTechnique].passes[passIndex];
    for (std::size_t i = 0; i < data->parameters.size(); ++i) {
        const Parameter& parameter = data->parameters[i];
        if (parameter.unit >= 0) {
            // Textures are bound whether or not this pass samples them, as
            // one effect's units are its own.
            if (all || pass.uploaded[i] != parameter.version) {
                // A null texture is bound too, which clears the unit.
                device->SetTexture(static_cast<std::uint32_t>(parameter.unit), parameter.texture);
                pass.uploaded[i] = parameter.version;
            }
            continue;
        }
        const int location = pass.locations[i];
        if (location < 0 || pass.uploaded[i] == parameter.version) {
            continue;
        }
        // Recorded before the value is sent. Each pass keeps its own record, even when passes
        // share a program.
        pass.uploaded[i] = parameter.version;
        ShaderProgram* program = pass.program;
        switch (parameter.type) {
            case ParameterType::Float:
                program->SetFloat(location, parameter.values[0]);
                break;
            case ParameterType::Int:
                // The value is stored as a float, so it is truncated here.
                program->SetInt(location, static_cast<int>(parameter.values[0]));
                break;
            case ParameterType::Vector:
                program->SetVector(location,
                                   {parameter.values[0], parameter.values[1], parameter.values[2],
                                    parameter.values[3]},
                                   parameter.components);
                break;
            case ParameterType::Matrix: {
                math::Matrix matrix;
                std::memcpy(&matrix.m[0][0], parameter.values, sizeof parameter.values);
                program->SetMatrix(location, matrix);
                break;
            }
            // Never reached: every sampler parameter was given a unit at creation and is handled
            // above.
            case ParameterType::Texture:
            case ParameterType::CubeTexture:
                break;
        }
    }
}

// Needs Begin first and no open pass. Binds the pass's program, applies its states, applies each
// named sampler's states to that sampler's unit, then uploads.
bool Effect::BeginPass(unsigned int passIndex) {
    Device* device = getDevice();
    if (device == nullptr || !data->begun || data->currentPass >= 0 ||
        passIndex >= data->techniques[currentTechnique].passes.size()) {
        return false;
    }
    data->currentPass = static_cast<int>(passIndex);
    const PassProgram& pass = data->techniques[currentTechnique].passes[passIndex];
    device->SetShaderProgram(pass.program);
    for (const auto& [state, value] : pass.states) {
        device->SetRenderState(state, value);
    }
    for (const auto& sampler : data->samplers) {
        const EffectHandle handle = GetParameterByName(sampler.name);
        // A sampler block whose name is not a sampler parameter of the effect is skipped.
        if (handle == kNoHandle || data->parameters[handle].unit < 0) {
            continue;
        }
        for (const auto& [state, value] : sampler.states) {
            device->SetSamplerState(static_cast<std::uint32_t>(data->parameters[handle].unit),
                                    state, value);
        }
    }
    // Every texture is rebound, because other code between passes may have changed what the units
    // hold.
    Upload(passIndex, true);
    return true;
}

// Sends only what changed through the Set calls since the last upload, and only inside an open
// pass.
bool Effect::CommitChanges() {
    if (getDevice() == nullptr || !data->begun || data->currentPass < 0) {
        return false;
    }
    Upload(static_cast<unsigned int>(data->currentPass), false);
    return true;
}

// Only closes the pass. States and program stay as the pass left them until End.
bool Effect::EndPass() {
    if (!data->begun || data->currentPass < 0) {
        return false;
    }
    data->currentPass = -1;
    return true;
}

// Returns false when Begin was not called. The saved states are cleared only by the next Begin.
bool Effect::End() {
    if (!data->begun) {
        return false;
    }
    data->begun = false;
    data->currentPass = -1;
    Device* device = getDevice();
    if (device != nullptr) {
        // Put back in reverse so a state set by two passes ends as found.
        for (auto it = data->savedStates.rbegin(); it != data->savedStates.rend(); ++it) {
            device->SetRenderState(it->first, it->second);
        }
        device->SetShaderProgram(data->savedProgram);
    }
    // Releases the reference taken in Begin, even when there is no device to restore to.
    if (data->savedProgram != nullptr) {
        data->savedProgram->Release();
        data->savedProgram = nullptr;
    }
    return true;
}

}  // namespace quor::render
