// A linked pair of GLSL stages. The device draws with one at a time; with
// none it draws through its built-in shader.
#pragma once

#include <string>

#include "Api.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "render/Resource.h"

namespace quor::render {

class QUOR_API ShaderProgram : public Resource {
public:
    // -1 when the program has no active uniform of that name.
    int getUniformLocation(const std::string& name) const;
    // Each binds the program on its device first. A location of -1 is
    // ignored.
    void SetInt(int location, int value);
    void SetFloat(int location, float value);
    // Sends the first `components` (2 to 4) values to a vec2, vec3 or vec4.
    void SetVector(int location, const math::Vector4& value, int components = 4);
    // Row-vector matrices go up as they are: GLSL reads them transposed, so
    // shaders multiply with the matrix on the left.
    void SetMatrix(int location, const math::Matrix& value);
    unsigned int getGLName() const { return glName; }

private:
    friend class Device;
    ShaderProgram(Device* device, unsigned int glName);
    ~ShaderProgram() override;
    void OnDeviceLost() override;

    unsigned int glName;
};

}  // namespace quor::render
