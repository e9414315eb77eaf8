/*
 * Loads a shader description XML and draws with it. The root's "file" attribute names the effect
 * to compile. Variables entries bind per-shader constants with starting values, GlobalVariables
 * entries bind shared constants, and each Techniques entry becomes a ShaderTechnique whose pass
 * entries replace chosen effect passes with their own IShaderPass objects. DrawNode and
 * DrawBuffers switch technique by name, push every bound constant into the effect through
 * ApplyVariables, and then call Run. Run walks the effect's passes, giving each replaced index to
 * its pass object and drawing the others as indexed triangle lists. Load must succeed before
 * anything draws.
 */
#include "graphic/Shader.h"

#include <tinyxml.h>

#include <charconv>
#include <sstream>
#include <string>
#include <string_view>

#include "device/EngineDevice.h"
#include "graphic/IRenderNode.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "graphic/TextureControl.h"
#include "io/FileNames.h"
#include "platform/MessageBox.h"
#include "render/Device.h"

namespace quor::graphic {

namespace {

// A missing attribute gives the fallback; a present but empty one stays empty.
const char* AttributeOr(const TiXmlElement* element, const char* name, const char* fallback) {
    const char* value = element->Attribute(name);
    return value != nullptr ? value : fallback;
}

// An attribute that is present but not an integer also gives the fallback.
int IntegerOr(const TiXmlElement* element, const char* name, int fallback) {
    int value = fallback;
    return element->QueryIntAttribute(name, &value) == TIXML_SUCCESS ? value : fallback;
}

// The effect pass a pass entry replaces: 0 when the entry names none; false
// when "pass" is anything but a whole number of 0 or more, which matches no
// pass (reading "-1" or "x" as 0 would silently replace the first pass).
bool PassIndexOf(const TiXmlElement* element, unsigned* index) {
    const char* text = element->Attribute("pass");
    if (text == nullptr) {
        *index = 0;
        return true;
    }
    std::string_view digits(text);
    const auto first = digits.find_first_not_of(" \t\r\n");
    // Trims surrounding whitespace, so " 2 " becomes "2"; text that is all blanks becomes empty
    // and is refused below.
    digits = first == std::string_view::npos
                 ? std::string_view()
                 : digits.substr(first, digits.find_last_not_of(" \t\r\n") - first + 1);
    // Allows one leading plus, which from_chars would refuse: "+2" reads as 2, but "++2" fails.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return false;
    }
    // An unsigned parse refuses signs, fractions and values past its range.
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, *index);
    return error == std::errc() && stop == end;
}

// A missing or non-numeric attribute gives 0; the double is narrowed to float.
float NumberOr(const TiXmlElement* element, const char* name) {
    double value = 0.0;
    return element->QueryDoubleAttribute(name, &value) == TIXML_SUCCESS ? static_cast<float>(value)
                                                                        : 0.0f;
}

// The entries of a list element: read only when its first child node is an
// element (a comment or text first hides the whole list); after that, other
// nodes are skipped.
template <typename Visit>
void ForEachEntry(const TiXmlNode* list, Visit visit) {
    if (list == nullptr || list->FirstChild() == nullptr ||
        list->FirstChild()->ToElement() == nullptr) {
        return;
    }
    for (const TiXmlNode* node = list->FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (const TiXmlElement* element = node->ToElement()) {
            visit(element);
        }
    }
}

}  // namespace

IShaderPass::~IShaderPass() = default;

ShaderPassBox::ShaderPassBox(EngineDevice* device, render::Effect* effect, Shader* shader,
                             unsigned pass)
    : device(device), effect(effect), shader(shader), pass(pass) {}

// Makes a one-level render-target texture of the given size and format at construction time.
ShaderPassSimple::ShaderPassSimple(EngineDevice* device, render::Effect* effect, Shader* shader,
                                   unsigned pass, std::uint32_t width, std::uint32_t height,
                                   render::Format format, std::uint32_t clearFlags,
                                   const std::string& name)
    : device(device), effect(effect), shader(shader), pass(pass) {
    // Without a render device no texture is made, so Draw returns at once and Load reports the
    // missing target.
    target.device = device != nullptr ? device->getRenderDevice() : nullptr;
    target.clearFlags = clearFlags;
    target.name = name;
    if (target.device != nullptr) {
        target.texture = target.device->CreateTexture(width, height, 1, render::USAGE_RENDER_TARGET,
                                                      format, render::Pool::Default);
    }
}

// Draws the pass into its own texture. It ends the open scene, points target 0 at the texture's
// surface, clears with the stored flags and draws with the state already bound, without any
// BeginPass. It then puts the previous target back and opens a new scene so the caller's scene
// goes on.
void ShaderPassSimple::Draw(render::VertexBuffer*, render::IndexBuffer*, unsigned short vertexCount,
                            unsigned short, unsigned short primitiveCount, unsigned int) {
    render::Device* renderDevice = target.device;
    if (renderDevice == nullptr || target.texture == nullptr) {
        return;
    }
    renderDevice->EndScene();
    // GetRenderTarget returns a reference, which is released below once the target has been
    // restored.
    target.savedTarget = renderDevice->GetRenderTarget(0);
    render::Surface* surface = target.texture->GetSurfaceLevel(0);
    renderDevice->SetRenderTarget(0, surface);
    surface->Release();
    renderDevice->Clear(0, nullptr, target.clearFlags, 0, 1.0f, 0);
    renderDevice->BeginScene();
    // The buffers the technique bound stay bound.
    renderDevice->DrawIndexedPrimitive(render::PrimitiveType::TriangleList, 0, 0, vertexCount, 0,
                                       primitiveCount);
    renderDevice->EndScene();
    if (target.savedTarget != nullptr) {
        renderDevice->SetRenderTarget(0, target.savedTarget);
        target.savedTarget->Release();
        target.savedTarget = nullptr;
    }
    renderDevice->BeginScene();

    // Publish into the shader's own texture constant of the pass's name;
    // without one there is nothing to publish into.
    ShaderControl* shaders = device->getShaderControl();
    IShaderData* constant =
        shaders != nullptr ? shaders->getConstants()->getConstant(shader, target.name) : nullptr;
    // Only a texture-kind constant takes the result; a constant of another kind under that name is
    // left alone.
    if (constant != nullptr && constant->getKind() == SSD_TEXTURE) {
        static_cast<ShaderDataTexture*>(constant)->value = target.texture;
        // The passes after this one in the same run sample it too.
        effect->SetTexture(effect->GetParameterByName(target.name), target.texture);
    }
}

// The pass releases only its texture, and clearing the pointer makes a second call do nothing.
void ShaderPassSimple::Release() {
    if (target.texture != nullptr) {
        target.texture->Release();
        target.texture = nullptr;
    }
}

// The technique handle is looked up once here and reused by every Run.
ShaderTechnique::ShaderTechnique(render::Effect* effect, const std::string& name)
    : effect(effect), technique(effect->GetTechniqueByName(name)), name(name) {}

ShaderTechnique::~ShaderTechnique() {
    ReleasePasses();
}

// Takes ownership of the pass. The map sends the effect pass index to the pass's slot in the
// vector, so a second pass for the same index takes over that index while the first stays in the
// vector and is still freed by ReleasePasses.
void ShaderTechnique::AddPass(unsigned passIndex, IShaderPass* pass) {
    passes.push_back(pass);
    specialPasses[passIndex] = passes.size() - 1;
}

// Each pass gets Release before delete, so render-target textures are freed along with the
// objects.
void ShaderTechnique::ReleasePasses() {
    for (IShaderPass* pass : passes) {
        pass->Release();
        delete pass;
    }
    passes.clear();
    specialPasses.clear();
}

void ShaderTechnique::Run(render::Device* renderDevice, render::VertexBuffer* vertices,
                          render::IndexBuffer* indices, unsigned short vertexCount,
                          unsigned short indexCount, unsigned short primitiveCount,
                          unsigned int stride) {
    // The stream and indices are bound before the technique is set, so the replacement passes draw
    // from the same buffers.
    device = renderDevice;
    device->SetStreamSource(0, vertices, 0, stride);
    device->SetIndices(indices);
    // A technique the effect lacks draws nothing.
    if (!effect->SetTechnique(technique)) {
        return;
    }
    // Begin reports how many passes the technique has; if it fails, nothing is drawn.
    unsigned int passCount = 0;
    if (!effect->Begin(&passCount, 0)) {
        return;
    }
    for (unsigned int pass = 0; pass < passCount; ++pass) {
        // For example, with three effect passes and a pass entry for index 1, passes 0 and 2 draw
        // normally and pass 1 renders into its own texture.
        const auto special = specialPasses.find(pass);
        if (special != specialPasses.end()) {
            passes[special->second]->Draw(vertices, indices, vertexCount, indexCount,
                                          primitiveCount, stride);
            continue;
        }
        effect->BeginPass(pass);
        device->DrawIndexedPrimitive(render::PrimitiveType::TriangleList, 0, 0, vertexCount, 0,
                                     primitiveCount);
        effect->EndPass();
    }
    effect->End();
}

Shader::Shader(EngineDevice* device) : device(device) {}

Shader::~Shader() {
    Release();
}

// Techniques go first, and with them their passes; then variables, then the effect. Clearing
// currentTechnique makes Run, DrawNode and DrawBuffers do nothing afterwards.
void Shader::Release() {
    for (ShaderTechnique* technique : techniques) {
        delete technique;
    }
    techniques.clear();
    currentTechnique = nullptr;
    for (auto& [name, variable] : variables) {
        delete variable;
    }
    variables.clear();
    if (effect != nullptr) {
        effect->Release();
        effect = nullptr;
    }
}

// Creates the variable on first use and caches it by name, with the parameter handle looked up
// once in the current effect, so the effect must already exist. A name listed under both Variables
// and GlobalVariables shares one variable, and a global constant found later replaces the first
// binding.
ShaderVariable* Shader::VariableFor(const std::string& name) {
    ShaderVariable*& variable = variables[name];
    if (variable == nullptr) {
        variable = new ShaderVariable();
        variable->effect = effect;
        variable->parameter = effect->GetParameterByName(name);
    }
    return variable;
}

// Never creates a variable; a name that was never declared gives null.
const ShaderVariable* Shader::getVariable(const std::string& name) const {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second;
}

// True only when the effect compiles and at least one technique entry exists. Variables and
// techniques read before a later failure stay in place until Release.
bool Shader::Load(const std::string& fileName) {
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    ShaderControl* shaders = device != nullptr ? device->getShaderControl() : nullptr;
    if (renderDevice == nullptr || shaders == nullptr) {
        return false;
    }
    // A description that cannot be found or parsed fails before any effect is created.
    const std::string path = io::FindFileIgnoringCase(fileName);
    TiXmlDocument document;
    if (path.empty() || !document.LoadFile(path.c_str())) {
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->Attribute("file") == nullptr) {
        return false;
    }
    std::string effectFile;
    // Only the first whitespace-separated word of the attribute is used, so "blur.fx extra" gives
    // "blur.fx".
    std::istringstream(root->Attribute("file")) >> effectFile;

    // When the case-insensitive search finds nothing, the name goes to the effect loader as
    // written, and the loader reports it.
    const std::string effectPath = io::FindFileIgnoringCase(effectFile);
    effect = render::Effect::CreateFromFile(renderDevice,
                                            effectPath.empty() ? effectFile : effectPath, &errors);
    if (effect == nullptr) {
        // The message box appears only when the loader filled in errors; Load fails either way.
        if (!errors.empty()) {
            platform::ShowMessageBox("Shader Error", errors, platform::MessageBoxButtons::Ok,
                                     platform::MessageBoxIcon::Error);
        }
        return false;
    }

    ShaderConstants* constants = shaders->getConstants();
    TextureControl* textureControl = device->getTextureControl();
    ForEachEntry(root->FirstChild("Variables"), [&](const TiXmlElement* entry) {
        const std::string type = AttributeOr(entry, "type", "float");
        const std::string name = AttributeOr(entry, "name", "");
        ShaderVariable* variable = VariableFor(name);
        // A matrix entry gets a variable with no constant, so ApplyVariables passes over it.
        if (type == "matrix") {
            variable->constant = nullptr;
            return;
        }
        // Any other type, including a missing one, counts as float.
        SSDTYPE kind = SSD_FLOAT;
        if (type == "vector") {
            kind = SSD_VECTOR;
        } else if (type == "texture") {
            kind = SSD_TEXTURE;
        } else if (type == "cubetexture") {
            kind = SSD_CUBETEXTURE;
        }
        IShaderData* constant = constants->AddConstant(this, name, kind);
        // A name declared twice: the store keeps the first constant, and the
        // second declaration's value has nowhere to go.
        if (constant == nullptr) {
            return;
        }
        variable->constant = constant;
        const std::string file = AttributeOr(entry, "filename", "");
        switch (kind) {
            case SSD_FLOAT:
                // Float and vector components that are absent default to 0.
                static_cast<ShaderDataFloat*>(constant)->value = NumberOr(entry, "value");
                break;
            case SSD_VECTOR:
                static_cast<ShaderDataVector*>(constant)->value = {
                    NumberOr(entry, "valuex"), NumberOr(entry, "valuey"), NumberOr(entry, "valuez"),
                    NumberOr(entry, "valuew")};
                break;
            case SSD_TEXTURE:
                static_cast<ShaderDataTexture*>(constant)->value =
                    textureControl != nullptr ? textureControl->getTexture(file) : nullptr;
                break;
            case SSD_CUBETEXTURE:
                static_cast<ShaderDataCubeTexture*>(constant)->value =
                    textureControl != nullptr ? textureControl->getCubeTexture(file) : nullptr;
                break;
            case SSD_MATRIX:
                break;
        }
    });

    ForEachEntry(root->FirstChild("GlobalVariables"), [&](const TiXmlElement* entry) {
        const std::string name = AttributeOr(entry, "name", "");
        ShaderVariable* variable = VariableFor(name);
        // Binds only when a shared constant of that name exists, looked up with no owning shader;
        // otherwise the variable keeps whatever Variables gave it, or nothing.
        if (IShaderData* global = constants->getConstant(nullptr, name)) {
            variable->constant = global;
        }
    });

    ForEachEntry(root->FirstChild("Techniques"), [&](const TiXmlElement* entry) {
        // Every Techniques child becomes a technique, whether or not the effect has a technique of
        // that name.
        auto* technique = new ShaderTechnique(effect, AttributeOr(entry, "name", ""));
        techniques.push_back(technique);
        // Comments among the pass entries are skipped.
        for (const TiXmlElement* pass = entry->FirstChildElement(); pass != nullptr;
             pass = pass->NextSiblingElement()) {
            unsigned passIndex = 0;
            if (!PassIndexOf(pass, &passIndex)) {
                continue;
            }
            // A cubetex value of 1 makes a ShaderPassBox; any other value makes a
            // render-to-texture pass sized by width and height, each 128 when absent.
            if (IntegerOr(pass, "cubetex", 0) == 1) {
                technique->AddPass(passIndex, new ShaderPassBox(device, effect, this, passIndex));
                continue;
            }
            const auto width = static_cast<std::uint32_t>(IntegerOr(pass, "width", 128));
            const auto height = static_cast<std::uint32_t>(IntegerOr(pass, "height", 128));
            // The format is a raw number taken from the file and cast straight to the render
            // format enum.
            const auto format = static_cast<std::uint32_t>(IntegerOr(pass, "format", 21));
            auto* simple = new ShaderPassSimple(
                device, effect, this, passIndex, width, height, static_cast<render::Format>(format),
                static_cast<std::uint32_t>(IntegerOr(pass, "clear", 1)),
                AttributeOr(pass, "name", ""));
            // Registered even when its texture could not be made, so the effect pass at this index
            // still does not draw.
            technique->AddPass(passIndex, simple);
            // The pass is skipped when it draws; say why once, here, rather
            // than leave a picture missing without a word.
            if (simple->getTarget().texture == nullptr) {
                platform::ShowMessageBox(
                    "Shader Error",
                    "File: '" + path + "'\nError: pass " + std::to_string(passIndex) +
                        " of technique '" + technique->getName() + "' cannot render into a " +
                        std::to_string(width) + " x " + std::to_string(height) +
                        " target of format " + std::to_string(format) + ": " +
                        renderDevice->getLastError(),
                    platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error);
            }
        }
    });
    // Without a technique there is nothing to draw with.
    if (techniques.empty()) {
        return false;
    }
    // After loading, the first technique in file order is current; Run sets it on the effect each
    // time it draws.
    currentTechnique = techniques.front();
    return true;
}

// The first match in file order wins, and an unknown name leaves the current technique as it was.
void Shader::SetTechnique(const std::string& name) {
    for (ShaderTechnique* technique : techniques) {
        if (technique->getName() == name) {
            currentTechnique = technique;
            effect->SetTechnique(technique->getHandle());
            return;
        }
    }
}

// Pushes every bound constant with its cached parameter handle, then commits once for the whole
// set.
void Shader::ApplyVariables() {
    if (effect == nullptr) {
        return;
    }
    for (auto& [name, variable] : variables) {
        if (variable->constant != nullptr) {
            variable->constant->Apply(effect, variable->parameter);
        }
    }
    effect->CommitChanges();
}

void Shader::Run(render::VertexBuffer* vertices, render::IndexBuffer* indices,
                 unsigned short vertexCount, unsigned short indexCount,
                 unsigned short primitiveCount, unsigned int stride) {
    // Nothing is drawn without a render device or a loaded technique.
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    if (renderDevice == nullptr || currentTechnique == nullptr) {
        return;
    }
    currentTechnique->Run(renderDevice, vertices, indices, vertexCount, indexCount, primitiveCount,
                          stride);
}

void Shader::DrawNode(const std::string& technique, IRenderNode* node) {
    if (currentTechnique == nullptr || node == nullptr) {
        return;
    }
    // The technique changes only when the name differs; an unknown name leaves the current
    // technique to draw instead.
    if (technique != currentTechnique->getName()) {
        SetTechnique(technique);
    }
    ApplyVariables();
    // The node fills in the counts through out-parameters; any count it does not set stays 0.
    unsigned short vertexCount = 0, indexCount = 0, primitiveCount = 0;
    render::VertexBuffer* vertices = node->getVertexBuffer(&vertexCount);
    render::IndexBuffer* indices = node->getIndexBuffer(&indexCount, &primitiveCount);
    Run(vertices, indices, vertexCount, indexCount, primitiveCount, node->getVertexStride());
}

// Follows the same path as DrawNode, but the buffers, counts and stride come from the caller
// instead of a node.
void Shader::DrawBuffers(const std::string& technique, render::VertexBuffer* vertices,
                         render::IndexBuffer* indices, unsigned short vertexCount,
                         unsigned short indexCount, unsigned short primitiveCount,
                         unsigned int stride) {
    if (currentTechnique == nullptr) {
        return;
    }
    if (technique != currentTechnique->getName()) {
        SetTechnique(technique);
    }
    ApplyVariables();
    Run(vertices, indices, vertexCount, indexCount, primitiveCount, stride);
}

}  // namespace quor::graphic
