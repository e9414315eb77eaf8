/*
 * Draws a texture over the whole back buffer as a full-screen quad, either through a chosen shader
 * technique or, with no shader set, through the fixed pipeline. The constructor builds the quad's
 * vertex declaration and buffers and takes render target 0 as the back buffer to draw into.
 * SetEffect picks the shader and technique that Draw later uses. Draw forces a solid fill only for
 * its own pass and then puts the old mode back. ReleaseData frees the quad resources but not the
 * back buffer, which only the destructor releases.
 */
#include "graphic/PostEffectControl.h"

#include <cstring>

#include "device/EngineDevice.h"
#include "graphic/Shader.h"
#include "graphic/ShaderConstants.h"
#include "graphic/ShaderControl.h"
#include "platform/MessageBox.h"
#include "render/Device.h"

namespace quor::graphic {

namespace {

// Bytes per QuadVertex: five floats of four bytes each.
constexpr unsigned int kQuadStride = 20;

struct QuadVertex {
    float x, y, z, u, v;
};

// Clip-space corners; (0, 0) is the top left of the scene texture.
const QuadVertex kQuad[4] = {
    {-1, 1, 0, 0, 0},
    {1, 1, 0, 1, 0},
    {-1, -1, 0, 0, 1},
    {1, -1, 0, 1, 1},
};
// Two triangles sharing the edge between corners 1 and 2 cover all four corners as a triangle
// list: 4 vertices, 6 indices, 2 primitives.
const std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

}  // namespace

PostEffectControl::PostEffectControl(EngineDevice* device) : device(device) {
    CreateVertexDecleration();
    CreateQuad();
    if (device != nullptr && device->getRenderDevice() != nullptr) {
        // This is taken once here, and Draw sets it back as render target 0 on every call.
        backBuffer = device->getRenderDevice()->GetRenderTarget(0);
    }
}

PostEffectControl::~PostEffectControl() {
    ReleaseData();
    if (backBuffer != nullptr) {
        backBuffer->Release();
    }
}

bool PostEffectControl::CreateVertexDecleration() {
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    // The layout matches QuadVertex: three position floats at byte 0 and two texture floats at
    // byte 12. The count 3 includes the end marker.
    const render::VertexElement elements[] = {
        {0, 0, render::DeclType::Float3, 0, render::DeclUsage::Position, 0},
        {0, 12, render::DeclType::Float2, 0, render::DeclUsage::TexCoord, 0},
        render::kDeclarationEnd,
    };
    if (renderDevice != nullptr) {
        declaration = renderDevice->CreateVertexDeclaration(elements, 3);
    }
    // On failure a message box names the step and false is returned.
    if (declaration == nullptr) {
        platform::ShowMessageBox("Error", "PostEffectControl->CreateVertexDecleration",
                                 platform::MessageBoxButtons::Ok);
        return false;
    }
    return true;
}

bool PostEffectControl::CreateQuad() {
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    if (renderDevice != nullptr) {
        quadVertices = renderDevice->CreateVertexBuffer(sizeof kQuad, render::USAGE_WRITE_ONLY);
        quadIndices =
            renderDevice->CreateIndexBuffer(sizeof kQuadIndices, render::USAGE_WRITE_ONLY);
    }
    // A missing buffer shows the message, but filling goes on for whichever buffer exists.
    if (quadVertices == nullptr || quadIndices == nullptr) {
        platform::ShowMessageBox("Error", "PostEffectControl->CreateQuad",
                                 platform::MessageBoxButtons::Ok);
    }
    // Only a buffer that exists is filled.
    void* data = nullptr;
    if (quadVertices != nullptr && quadVertices->Lock(0, 0, &data)) {
        std::memcpy(data, kQuad, sizeof kQuad);
        quadVertices->Unlock();
    }
    if (quadIndices != nullptr && quadIndices->Lock(0, 0, &data)) {
        std::memcpy(data, kQuadIndices, sizeof kQuadIndices);
        quadIndices->Unlock();
    }
    return quadVertices != nullptr && quadIndices != nullptr;
}

void PostEffectControl::ReleaseData() {
    for (render::Resource* resource :
         {static_cast<render::Resource*>(quadVertices), static_cast<render::Resource*>(quadIndices),
          static_cast<render::Resource*>(declaration)}) {
        if (resource != nullptr) {
            resource->Release();
        }
    }
    quadVertices = nullptr;
    quadIndices = nullptr;
    declaration = nullptr;
    // The effect is only forgotten: it came from the shader manager and is not released here.
    effect = nullptr;
}

void PostEffectControl::SetEffect(const std::string& shaderName, const std::string& name) {
    // The technique is stored even when the shader is not found; a null effect sends Draw down the
    // fixed-pipeline path.
    technique = name;
    ShaderControl* shaders = device != nullptr ? device->getShaderControl() : nullptr;
    effect = shaders != nullptr ? shaders->getShader(shaderName) : nullptr;
}

void PostEffectControl::Draw(render::Texture* source) {
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    // Without a render device or a back buffer nothing is drawn and no state changes.
    if (renderDevice == nullptr || backBuffer == nullptr) {
        return;
    }
    renderDevice->SetTransform(render::TransformType::World, math::Matrix::Identity());
    renderDevice->SetTransform(render::TransformType::View, math::Translation(0, 0, 1));
    // The old fill mode is saved so the quad fills solid whatever mode was set, and it is restored
    // after EndScene.
    const std::uint32_t fillMode = renderDevice->GetRenderState(render::RenderState::FillMode);
    renderDevice->SetRenderState(render::RenderState::FillMode,
                                 static_cast<std::uint32_t>(render::FillMode::Solid));
    renderDevice->SetVertexDeclaration(declaration);
    renderDevice->SetRenderTarget(0, backBuffer);
    // Clears colour to 0 and depth to 1.0, the far value, before the quad is drawn.
    renderDevice->Clear(0, nullptr, render::CLEAR_TARGET | render::CLEAR_DEPTH, 0, 1.0f, 0);
    renderDevice->BeginScene();
    // Without its buffers the quad is not drawn.
    if (quadVertices != nullptr && quadIndices != nullptr) {
        if (effect != nullptr) {
            ShaderControl* shaders = device->getShaderControl();
            // The source reaches the shader through the shared g_tex0 constant, so it must be set
            // before DrawBuffers.
            if (auto* tex0 = shaders != nullptr
                                 ? shaders->getConstants()->getGlobal<ShaderDataTexture>("g_tex0")
                                 : nullptr) {
                tex0->value = source;
            }
            effect->DrawBuffers(technique, quadVertices, quadIndices, 4, 6, 2, kQuadStride);
        } else {
            // The quad's corners are clip-space corners: drawn through the
            // camera's perspective it would show only the middle of the
            // source. The camera's projection is put back for later draws.
            const math::Matrix projection =
                renderDevice->GetTransform(render::TransformType::Projection);
            renderDevice->SetTransform(render::TransformType::Projection, math::Matrix::Identity());
            renderDevice->SetStreamSource(0, quadVertices, 0, kQuadStride);
            renderDevice->SetTexture(0, source);
            renderDevice->SetIndices(quadIndices);
            renderDevice->DrawIndexedPrimitive(render::PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
            renderDevice->SetTransform(render::TransformType::Projection, projection);
        }
    }
    renderDevice->EndScene();
    renderDevice->SetRenderState(render::RenderState::FillMode, fillMode);
}

}  // namespace quor::graphic
