// The sprite batch's shader and pixel mapping on OpenGL.
#include "render/gl/GLSprite.h"

#include <algorithm>

#include "render/Device.h"

namespace quor::render::gl {

namespace {

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 2) in vec4 color;
layout(location = 3) in vec2 texcoord0;
uniform vec4 u_pixelToClip;
out vec4 v_color;
out vec2 v_texcoord0;
void main() {
    v_color = color;
    v_texcoord0 = texcoord0;
    gl_Position = vec4(position.xy * u_pixelToClip.xy + u_pixelToClip.zw, 0.0, 1.0);
}
)";

// Unlike the device's built-in shader, the colour's alpha counts: fades
// of the 2D layer write it.
const char* const kFragmentShader = R"(#version 330 core
in vec4 v_color;
in vec2 v_texcoord0;
uniform sampler2D u_texture0;
out vec4 fragColor;
void main() {
    fragColor = v_color * texture(u_texture0, v_texcoord0);
}
)";

}  // namespace

ShaderProgram* CreateSpriteProgram(Device* device, std::string* error) {
    ShaderProgram* program = device->CreateShaderProgram(kVertexShader, kFragmentShader, error);
    if (program != nullptr) {
        program->SetInt(program->getUniformLocation("u_texture0"), 0);
    }
    return program;
}

math::Vector4 SpritePixelToClip(const Viewport& viewport) {
    const float width = static_cast<float>(std::max(1u, viewport.width));
    const float height = static_cast<float>(std::max(1u, viewport.height));
    // Clip control puts normalised y = +1 on the top row of every target, so
    // y down in pixels is y down on screen.
    return {2.0f / width, -2.0f / height, -1.0f, 1.0f};
}

}  // namespace quor::render::gl
