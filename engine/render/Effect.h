// Effects: GLSL stages with the structure the engine's shader descriptions
// rely on. An effect file holds its parameters (uniforms and samplers, found
// by name), named vertex and fragment stages, and techniques made of passes,
// each pass naming its stages and the render states it sets. The format is
// described in docs/effect-files.md.
//
// Use: select a technique, set parameters, Begin, then for each pass
// BeginPass, draw through the device, EndPass; End. Values set between
// passes reach the current pass with CommitChanges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Api.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "render/Resource.h"
#include "render/Types.h"

namespace quor::render {

class BaseTexture;
class ShaderProgram;

// Identifies a parameter or a technique of one effect; kNoHandle for none.
using EffectHandle = int;
constexpr EffectHandle kNoHandle = -1;

enum class ParameterType { Float, Vector, Matrix, Int, Texture, CubeTexture };

// Begin flag: leave the render states the passes set in place at End
// instead of restoring what Begin found.
constexpr std::uint32_t kEffectDoNotSaveState = 1;

class QUOR_API Effect : public Resource {
public:
    // Null, with "file:line: reason" lines in *errors when given, when the
    // file cannot be read, is malformed, or a stage fails to compile or link.
    static Effect* CreateFromFile(Device* device, const std::string& path, std::string* errors);
    // `name` stands for the file in messages.
    static Effect* CreateFromSource(Device* device, const std::string& source,
                                    const std::string& name, std::string* errors);

    EffectHandle GetParameterByName(const std::string& name) const;
    std::size_t GetParameterCount() const;
    const std::string& GetParameterName(EffectHandle parameter) const;
    ParameterType GetParameterType(EffectHandle parameter) const;

    // False for a handle that is not a parameter of a fitting type. A vector
    // parameter with fewer than four components takes the first ones;
    // integer and boolean parameters take floats.
    bool SetFloat(EffectHandle parameter, float value);
    bool SetVector(EffectHandle parameter, const math::Vector4& value);
    bool SetMatrix(EffectHandle parameter, const math::Matrix& value);
    // A 2D texture for a texture parameter, a cube texture for a cube one;
    // null unbinds. The effect holds a reference while it keeps the texture.
    bool SetTexture(EffectHandle parameter, BaseTexture* texture);
    bool GetFloat(EffectHandle parameter, float* value) const;
    bool GetVector(EffectHandle parameter, math::Vector4* value) const;
    bool GetMatrix(EffectHandle parameter, math::Matrix* value) const;
    BaseTexture* GetTexture(EffectHandle parameter) const;

    EffectHandle GetTechniqueByName(const std::string& name) const;
    std::size_t GetTechniqueCount() const;
    const std::string& GetTechniqueName(EffectHandle technique) const;
    // False for a handle that is no technique; the current one stays.
    bool SetTechnique(EffectHandle technique);
    EffectHandle GetCurrentTechnique() const { return currentTechnique; }

    // Starts the current technique and reports its pass count.
    bool Begin(unsigned int* passCount, std::uint32_t flags);
    // Makes the pass's program, render states, textures and parameter
    // values current on the device.
    bool BeginPass(unsigned int pass);
    // Sends values set since BeginPass to the current pass.
    bool CommitChanges();
    bool EndPass();
    // Puts back the program and, unless Begin was told not to, the render
    // states the effect changed.
    bool End();

private:
    struct Data;
    Effect(Device* device, std::unique_ptr<Data> data);
    ~Effect() override;
    void OnDeviceLost() override;
    void Upload(unsigned int pass, bool all);

    std::unique_ptr<Data> data;
    EffectHandle currentTechnique = 0;
};

}  // namespace quor::render
