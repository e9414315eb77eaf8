/*
 * Implements the typed values and the per-owner tables. Each Apply passes its value to the effect
 * setter that matches its kind. Add creates an owner's table on first use and stores a new value
 * object of the requested kind in it, and the lookups go by owner address, then by name. The
 * tables own every value through unique_ptr, so a pointer from AddConstant or getConstant stays
 * usable only until RemoveOwner for that owner, or Release, destroys it.
 */
#include "graphic/ShaderConstants.h"

#include "render/Texture.h"

namespace quor::graphic {

IShaderData::~IShaderData() = default;

void ShaderDataFloat::Apply(render::Effect* effect, render::EffectHandle parameter) {
    effect->SetFloat(parameter, value);
}

void ShaderDataVector::Apply(render::Effect* effect, render::EffectHandle parameter) {
    effect->SetVector(parameter, value);
}

void ShaderDataMatrix::Apply(render::Effect* effect, render::EffectHandle parameter) {
    effect->SetMatrix(parameter, value);
}

void ShaderDataTexture::Apply(render::Effect* effect, render::EffectHandle parameter) {
    effect->SetTexture(parameter, value);
}

void ShaderDataCubeTexture::Apply(render::Effect* effect, render::EffectHandle parameter) {
    effect->SetTexture(parameter, value);
}

ShaderConstants::ShaderConstants() = default;

ShaderConstants::~ShaderConstants() = default;

IShaderData* ShaderConstants::Add(const void* owner, OwnerKind ownerKind, const std::string& name,
                                  SSDTYPE kind) {
    // The owner kind is recorded only when the group is created. A later Add at the same address
    // with another kind of owner joins the existing group and leaves its kind as it was.
    auto found = groups.find(owner);
    if (found == groups.end()) {
        found = groups.emplace(owner, Group()).first;
        found->second.kind = ownerKind;
    }
    auto& values = found->second.values;
    // Duplicate names are refused before any object is built, so the stored value stays untouched,
    // along with every pointer to it that a bound shader holds.
    if (values.count(name) != 0) {
        return nullptr;
    }
    std::unique_ptr<IShaderData> value;
    switch (kind) {
        case SSD_FLOAT:
            value = std::make_unique<ShaderDataFloat>(name);
            break;
        case SSD_VECTOR:
            value = std::make_unique<ShaderDataVector>(name);
            break;
        case SSD_MATRIX:
            value = std::make_unique<ShaderDataMatrix>(name);
            break;
        case SSD_TEXTURE:
            value = std::make_unique<ShaderDataTexture>(name);
            break;
        case SSD_CUBETEXTURE:
            value = std::make_unique<ShaderDataCubeTexture>(name);
            break;
    }
    // An unknown kind still takes the name, with no value behind it.
    IShaderData* result = value.get();
    values.emplace(name, std::move(value));
    return result;
}

IShaderData* ShaderConstants::AddConstant(Shader* owner, const std::string& name, SSDTYPE kind) {
    return Add(owner, OWNER_SHADER, name, kind);
}

IShaderData* ShaderConstants::AddConstant(Material* owner, const std::string& name,
                                          SSDTYPE kind) {
    return Add(owner, OWNER_MATERIAL, name, kind);
}

IShaderData* ShaderConstants::AddConstant(IRenderNode* owner, const std::string& name,
                                          SSDTYPE kind) {
    return Add(owner, OWNER_RENDER_NODE, name, kind);
}

IShaderData* ShaderConstants::Find(const void* owner, const std::string& name) const {
    // Every nullptr overload lands here with the null address as the key, which is the globals'
    // table.
    const auto group = groups.find(owner);
    if (group == groups.end()) {
        return nullptr;
    }
    const auto value = group->second.values.find(name);
    // A name added with an unknown kind maps to an empty pointer, so it comes back null here, just
    // like a missing name.
    return value == group->second.values.end() ? nullptr : value->second.get();
}

IShaderData* ShaderConstants::getConstant(const Shader* owner, const std::string& name) const {
    return Find(owner, name);
}

IShaderData* ShaderConstants::getConstant(const Material* owner, const std::string& name) const {
    return Find(owner, name);
}

IShaderData* ShaderConstants::getConstant(const IRenderNode* owner,
                                          const std::string& name) const {
    return Find(owner, name);
}

void ShaderConstants::RemoveOwner(const void* owner) { groups.erase(owner); }

void ShaderConstants::Release() { groups.clear(); }

}  // namespace quor::graphic
