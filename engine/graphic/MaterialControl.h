// The material manager: reads the catalogue of material names
// ("materials/index.xml") at construction and loads a material file the first
// time its name is asked for, by name without regard to letter case.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Api.h"
#include "core/IControl.h"

namespace quor {
class EngineDevice;
}

namespace quor::graphic {

class Material;

class QUOR_API MaterialControl : public IControl {
public:
    // Reads the catalogue and fills the texture-stage name tables.
    explicit MaterialControl(EngineDevice* device);
    ~MaterialControl() override;

    // The material of that name, loaded on first request; null when the
    // catalogue does not know the name or its file cannot be read.
    Material* getMaterial(const std::string& name);
    // The material at that place in load order, or null.
    Material* getMaterial(unsigned int index);
    // Loads one material; on failure the reason goes to *error when given
    // and nothing is added.
    bool LoadMaterial(const std::string& name, std::string* error);
    // Frees every material; the catalogue stays, so names load again.
    void UnloadMaterials();

    std::size_t getMaterialCount() const { return materials.size(); }
    // The upper-cased file of an upper-cased name, or empty.
    std::string getCataloguePath(const std::string& name) const;
    // Table lookups that add an unknown name with the value 0.
    std::uint32_t StateValue(const std::string& name);
    std::uint32_t ArgumentValue(const std::string& name);

private:
    void RegisterMaterials();
    // UnloadMaterials, then empties the catalogue and the name tables.
    void ReleaseData() override;

    EngineDevice* device;
    std::map<std::string, std::string> catalogue;
    std::vector<Material*> materials;
    std::map<std::string, std::size_t> loaded;
    std::map<std::string, std::uint32_t> stateNames;
    std::map<std::string, std::uint32_t> valueNames;
};

}  // namespace quor::graphic
