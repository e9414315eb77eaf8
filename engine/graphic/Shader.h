// A shader: an effect loaded from an XML shader description, with the
// parameters the description binds to shader constants, and its techniques.
// A technique's passes draw normally, except special passes that render into
// a texture of their own or are skipped.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Api.h"
#include "render/Effect.h"
#include "render/Format.h"

namespace quor {
class EngineDevice;
namespace render {
class Device;
class VertexBuffer;
class IndexBuffer;
class Texture;
class Surface;
}  // namespace render
}  // namespace quor

namespace quor::graphic {

class IRenderNode;
class IShaderData;
class Shader;

// An effect parameter and the constant whose value it receives (none: the
// parameter is never sent by this shader).
struct QUOR_API ShaderVariable {
    render::Effect* effect = nullptr;
    render::EffectHandle parameter = render::kNoHandle;
    IShaderData* constant = nullptr;
};

// A pass drawn in place of one of the effect's own passes.
class QUOR_API IShaderPass {
public:
    virtual ~IShaderPass();
    virtual void Draw(render::VertexBuffer* vertices, render::IndexBuffer* indices,
                      unsigned short vertexCount, unsigned short indexCount,
                      unsigned short primitiveCount, unsigned int stride) = 0;
    // Frees the pass's render objects.
    virtual void Release() = 0;
};

// A pass declared with "cubetex" 1: skipped when the technique runs.
class QUOR_API ShaderPassBox : public IShaderPass {
public:
    ShaderPassBox(EngineDevice* device, render::Effect* effect, Shader* shader, unsigned pass);
    void Draw(render::VertexBuffer*, render::IndexBuffer*, unsigned short, unsigned short,
              unsigned short, unsigned int) override {}
    void Release() override {}
    unsigned getPassIndex() const { return pass; }

private:
    EngineDevice* device;
    render::Effect* effect;
    Shader* shader;
    std::uint32_t kind = 1;
    unsigned pass;
};

// The texture a render-to-texture pass draws into.
struct QUOR_API PassTarget {
    render::Device* device = nullptr;
    // One level, owned; null when it could not be made.
    render::Texture* texture = nullptr;
    std::uint32_t clearFlags = 1;
    // Render target 0 while the pass draws.
    render::Surface* savedTarget = nullptr;
    // The shader texture parameter that receives the texture.
    std::string name;
};

// A render-to-texture pass: draws the bound buffers into its own target and
// publishes the target as the shader's texture constant of the pass's name.
class QUOR_API ShaderPassSimple : public IShaderPass {
public:
    ShaderPassSimple(EngineDevice* device, render::Effect* effect, Shader* shader, unsigned pass,
                     std::uint32_t width, std::uint32_t height, render::Format format,
                     std::uint32_t clearFlags, const std::string& name);
    void Draw(render::VertexBuffer* vertices, render::IndexBuffer* indices,
              unsigned short vertexCount, unsigned short indexCount,
              unsigned short primitiveCount, unsigned int stride) override;
    void Release() override;
    const PassTarget& getTarget() const { return target; }
    unsigned getPassIndex() const { return pass; }

private:
    EngineDevice* device;
    render::Effect* effect;
    Shader* shader;
    std::uint32_t kind = 0;
    unsigned pass;
    PassTarget target;
};

class QUOR_API ShaderTechnique {
public:
    ShaderTechnique(render::Effect* effect, const std::string& name);
    ~ShaderTechnique();
    ShaderTechnique(const ShaderTechnique&) = delete;
    ShaderTechnique& operator=(const ShaderTechnique&) = delete;

    // Adds a special pass (owned) for an effect pass index; a later one for
    // the same index takes its place in the drawing.
    void AddPass(unsigned passIndex, IShaderPass* pass);
    // Runs every pass of the technique on the buffers, which it binds.
    void Run(render::Device* device, render::VertexBuffer* vertices, render::IndexBuffer* indices,
             unsigned short vertexCount, unsigned short indexCount, unsigned short primitiveCount,
             unsigned int stride);
    void ReleasePasses();

    const std::string& getName() const { return name; }
    render::EffectHandle getHandle() const { return technique; }
    const std::vector<IShaderPass*>& getPasses() const { return passes; }

private:
    render::Device* device = nullptr;
    render::Effect* effect;
    render::EffectHandle technique;
    std::map<std::uint32_t, std::size_t> specialPasses;
    std::vector<IShaderPass*> passes;
    std::string name;
};

class QUOR_API Shader {
public:
    explicit Shader(EngineDevice* device);
    // Frees what Release has not.
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Reads a shader description and creates its effect, variables and
    // techniques. False when the file cannot be read, has no "file", no
    // technique, or the effect does not compile (the compiler's text is then
    // shown in the "Shader Error" box).
    bool Load(const std::string& fileName);
    // Makes the first technique of that exact name current; an unknown name
    // leaves the current one.
    void SetTechnique(const std::string& name);
    // Sends every bound constant's value to the effect.
    void ApplyVariables();
    // Draw with a technique (made current first when it is not): a render
    // node's buffers, or a buffer pair.
    void DrawNode(const std::string& technique, IRenderNode* node);
    void DrawBuffers(const std::string& technique, render::VertexBuffer* vertices,
                     render::IndexBuffer* indices, unsigned short vertexCount,
                     unsigned short indexCount, unsigned short primitiveCount,
                     unsigned int stride);
    // Frees the techniques, their passes, the variables and the effect.
    void Release();

    render::Effect* getEffect() const { return effect; }
    ShaderTechnique* getCurrentTechnique() const { return currentTechnique; }
    const std::vector<ShaderTechnique*>& getTechniques() const { return techniques; }
    const ShaderVariable* getVariable(const std::string& name) const;

private:
    ShaderVariable* VariableFor(const std::string& name);
    void Run(render::VertexBuffer* vertices, render::IndexBuffer* indices,
             unsigned short vertexCount, unsigned short indexCount, unsigned short primitiveCount,
             unsigned int stride);

    EngineDevice* device;
    render::Effect* effect = nullptr;
    std::string errors;
    std::vector<ShaderTechnique*> techniques;
    ShaderTechnique* currentTechnique = nullptr;
    std::map<std::string, ShaderVariable*> variables;
};

}  // namespace quor::graphic
