// Named, typed values that feed effect parameters from outside the effects.
// Each owner (a shader, a material, a render node, or nobody for the
// engine-wide globals) has its own table from parameter name to one value
// object. Shaders bind their parameters to these objects when they load and
// send the current values before every draw; everything else only writes
// values, found by owner and name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Api.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "render/Effect.h"

namespace quor::render {
class Texture;
class CubeTexture;
}  // namespace quor::render

namespace quor::graphic {

class Shader;
class Material;
class IRenderNode;

// The kinds of value.
enum SSDTYPE : std::int32_t {
    SSD_FLOAT = 0,
    SSD_VECTOR = 1,
    SSD_MATRIX = 2,
    SSD_TEXTURE = 3,
    SSD_CUBETEXTURE = 4,
};

// One named value. Writers set the public `value` of the kind's class.
class QUOR_API IShaderData {
public:
    explicit IShaderData(const std::string& name) : name(name) {}
    virtual ~IShaderData();
    IShaderData(const IShaderData&) = delete;
    IShaderData& operator=(const IShaderData&) = delete;

    // Writes the value into the effect's parameter.
    virtual void Apply(render::Effect* effect, render::EffectHandle parameter) = 0;
    virtual SSDTYPE getKind() const = 0;

    const std::string name;
};

class QUOR_API ShaderDataFloat : public IShaderData {
public:
    static constexpr SSDTYPE kKind = SSD_FLOAT;
    using IShaderData::IShaderData;
    void Apply(render::Effect* effect, render::EffectHandle parameter) override;
    SSDTYPE getKind() const override { return SSD_FLOAT; }
    float value = 0.0f;
};

class QUOR_API ShaderDataVector : public IShaderData {
public:
    static constexpr SSDTYPE kKind = SSD_VECTOR;
    using IShaderData::IShaderData;
    void Apply(render::Effect* effect, render::EffectHandle parameter) override;
    SSDTYPE getKind() const override { return SSD_VECTOR; }
    math::Vector4 value;
};

class QUOR_API ShaderDataMatrix : public IShaderData {
public:
    static constexpr SSDTYPE kKind = SSD_MATRIX;
    using IShaderData::IShaderData;
    void Apply(render::Effect* effect, render::EffectHandle parameter) override;
    SSDTYPE getKind() const override { return SSD_MATRIX; }
    math::Matrix value;  // identity
};

// Texture values are not owned: textures belong to the texture manager, the
// render targets to their passes and managers.
class QUOR_API ShaderDataTexture : public IShaderData {
public:
    static constexpr SSDTYPE kKind = SSD_TEXTURE;
    using IShaderData::IShaderData;
    void Apply(render::Effect* effect, render::EffectHandle parameter) override;
    SSDTYPE getKind() const override { return SSD_TEXTURE; }
    render::Texture* value = nullptr;
};

class QUOR_API ShaderDataCubeTexture : public IShaderData {
public:
    static constexpr SSDTYPE kKind = SSD_CUBETEXTURE;
    using IShaderData::IShaderData;
    void Apply(render::Effect* effect, render::EffectHandle parameter) override;
    SSDTYPE getKind() const override { return SSD_CUBETEXTURE; }
    render::CubeTexture* value = nullptr;
};

class QUOR_API ShaderConstants {
public:
    enum OwnerKind : std::int32_t { OWNER_SHADER = 0, OWNER_MATERIAL = 1, OWNER_RENDER_NODE = 2 };

    ShaderConstants();
    ~ShaderConstants();
    ShaderConstants(const ShaderConstants&) = delete;
    ShaderConstants& operator=(const ShaderConstants&) = delete;

    // A new value of the kind under the owner's name, or null when the owner
    // already has that name (the existing value stays as it is) or the kind
    // is unknown. A null owner adds a global.
    IShaderData* AddConstant(Shader* owner, const std::string& name, SSDTYPE kind);
    IShaderData* AddConstant(Material* owner, const std::string& name, SSDTYPE kind);
    IShaderData* AddConstant(IRenderNode* owner, const std::string& name, SSDTYPE kind);
    IShaderData* AddConstant(std::nullptr_t, const std::string& name, SSDTYPE kind) {
        return AddConstant(static_cast<Shader*>(nullptr), name, kind);
    }

    // Found by the owner's identity alone (the kind of owner plays no part);
    // null when absent. A null owner reaches the globals.
    IShaderData* getConstant(const Shader* owner, const std::string& name) const;
    IShaderData* getConstant(const Material* owner, const std::string& name) const;
    IShaderData* getConstant(const IRenderNode* owner, const std::string& name) const;
    IShaderData* getConstant(std::nullptr_t, const std::string& name) const {
        return getConstant(static_cast<const Shader*>(nullptr), name);
    }
    // The global of that name, if it exists and is of that kind.
    template <typename Data>
    Data* getGlobal(const std::string& name) const {
        IShaderData* value = getConstant(nullptr, name);
        return value != nullptr && value->getKind() == Data::kKind ? static_cast<Data*>(value)
                                                                    : nullptr;
    }

    // Forgets an owner and its values, so that an object made later at the
    // same address starts with none.
    void RemoveOwner(const void* owner);

    // Deletes every value and every owner.
    void Release();

private:
    struct Group {
        OwnerKind kind = OWNER_SHADER;
        std::map<std::string, std::unique_ptr<IShaderData>> values;
    };
    IShaderData* Add(const void* owner, OwnerKind kind, const std::string& name, SSDTYPE type);
    IShaderData* Find(const void* owner, const std::string& name) const;

    std::map<const void*, Group> groups;
};

}  // namespace quor::graphic
