// Puts each frame on screen: a screen-filling quad drawn into the back
// buffer, textured with the scene texture and shaded by the selected post
// effect (a shader description and one of its techniques). Without an
// effect the quad shows the scene texture through the fixed-function path.
#pragma once

#include <string>

#include "Api.h"
#include "core/IControl.h"

namespace quor {
class EngineDevice;
namespace render {
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class Surface;
class Texture;
}  // namespace render
}  // namespace quor

namespace quor::graphic {

class Shader;

class QUOR_API PostEffectControl : public IControl {
public:
    // Builds the quad and remembers the current render target (the back
    // buffer) as where the frame goes.
    explicit PostEffectControl(EngineDevice* device);
    ~PostEffectControl() override;

    // Selects the shader description and technique; a description that
    // cannot be loaded switches the post effect off.
    void SetEffect(const std::string& shaderName, const std::string& technique);
    // Draws the source texture over the whole back buffer through the
    // selected effect, leaving the fill mode as it found it.
    void Draw(render::Texture* source);

    Shader* getEffect() const { return effect; }
    const std::string& getTechnique() const { return technique; }

private:
    bool CreateVertexDecleration();
    bool CreateQuad();
    // Frees the quad and forgets the effect.
    void ReleaseData() override;

    EngineDevice* device;
    render::VertexBuffer* quadVertices = nullptr;
    render::IndexBuffer* quadIndices = nullptr;
    render::VertexDeclaration* declaration = nullptr;
    render::Surface* backBuffer = nullptr;
    Shader* effect = nullptr;
    std::string technique;
};

}  // namespace quor::graphic
