/*
 * Keeps the program's materials. The XML catalogue maps each upper-cased material name to a
 * material file, and getMaterial loads that file on first request and caches it. `materials` owns
 * the loaded materials, and `loaded` maps each upper-cased name to its index there. A material
 * file is read as text lines: occlusion, eight stage lines each followed by its state lines, a
 * shader line and two colour lines. State and argument names are turned into numbers through two
 * tables built along with the catalogue.
 */
#include "graphic/MaterialControl.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "device/EngineDevice.h"
#include "graphic/AVIControl.h"
#include "graphic/Material.h"
#include "graphic/ShaderControl.h"
#include "graphic/TextureControl.h"
#include "io/FileNames.h"

namespace quor::graphic {

namespace {

const char* const kCatalogue = "materials/index.xml";
// Words of a material file are at most this long; longer ones are cut.
constexpr std::size_t kMaxWord = 63;
constexpr int kMainLines = 16;

// Names are compared upper-cased everywhere, so "Stone" and "STONE" reach the same catalogue entry
// and the same cached material.
std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string FirstWord(const char* value) {
    std::string word;
    if (value != nullptr) {
        // Only the first whitespace-separated word counts, so an attribute "stone wall" gives
        // "stone". A missing attribute gives an empty string.
        std::istringstream(value) >> word;
    }
    return word;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word.substr(0, kMaxWord));
    }
    return words;
}

bool ToInt(const std::vector<std::string>& words, std::size_t index, int* value) {
    // %i also accepts a 0x prefix for hexadecimal and a leading 0 for octal, so "010" reads as 8.
    return index < words.size() && std::sscanf(words[index].c_str(), "%i", value) == 1;
}

// Fills as many floats as convert; the others keep their values.
template <std::size_t N>
void ReadFloats(const std::string& line, float (&values)[N]) {
    std::istringstream in(line);
    for (float& value : values) {
        std::string word;
        // Reading a line "0.5 x 2" into three floats sets only the first value and stops at x.
        if (!(in >> word) || std::sscanf(word.c_str(), "%f", &value) != 1) {
            return;
        }
    }
}

// Reads a material file's lines as text, "\r\n" taken as "\n"; past the end
// every line is empty.
class LineReader {
public:
    explicit LineReader(std::ifstream& in) : in(in) {}
    std::string Next() {
        std::string line;
        if (!std::getline(in, line)) {
            return "";
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return line;
    }
    bool AtEnd() const { return !in; }

private:
    std::ifstream& in;
};

}  // namespace

MaterialControl::MaterialControl(EngineDevice* device) : device(device) {
    RegisterMaterials();
}

MaterialControl::~MaterialControl() {
    ReleaseData();
}

void MaterialControl::RegisterMaterials() {
    TiXmlDocument document;
    const std::string path = io::FindFileIgnoringCase(kCatalogue);
    if (path.empty() || !document.LoadFile(path.c_str())) {
        return;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
        return;
    }
    const TiXmlNode* list = root->FirstChild("Materials");
    // A comment or text before the first entry leaves the catalogue empty.
    if (list != nullptr && list->FirstChild() != nullptr &&
        list->FirstChild()->ToElement() != nullptr) {
        // Entries are visited in order, as elements only. An entry without a name or file
        // attribute maps from or to an empty string.
        for (const TiXmlElement* entry = list->FirstChildElement(); entry != nullptr;
             entry = entry->NextSiblingElement()) {
            const std::string name = UpperCase(FirstWord(entry->Attribute("name")));
            // The first entry of a name wins.
            catalogue.emplace(name, UpperCase(FirstWord(entry->Attribute("file"))));
        }
    }
    // The texture-stage state names that may appear in material files, with the numbers stored for
    // them in each stage's states.
    const std::pair<const char*, std::uint32_t> states[] = {
        {"D3DTSS_COLOROP", 1},         {"D3DTSS_COLORARG1", 2},
        {"D3DTSS_COLORARG2", 3},       {"D3DTSS_ALPHAOP", 4},
        {"D3DTSS_ALPHAARG1", 5},       {"D3DTSS_ALPHAARG2", 6},
        {"D3DTSS_BUMPENVMAT00", 7},    {"D3DTSS_BUMPENVMAT01", 8},
        {"D3DTSS_BUMPENVMAT10", 9},    {"D3DTSS_BUMPENVMAT11", 10},
        {"D3DTSS_TEXCOORDINDEX", 11},  {"D3DTSS_BUMPENVLSCALE", 22},
        {"D3DTSS_BUMPENVLOFFSET", 23}, {"D3DTSS_TEXTURETRANSFORMFLAGS", 24},
        {"D3DTSS_COLORARG0", 26},      {"D3DTSS_ALPHAARG0", 27},
        {"D3DTSS_RESULTARG", 28},      {"D3DTSS_CONSTANT", 32},
    };
    for (const auto& [name, value] : states) {
        stateNames.emplace(name, value);
    }
    const std::pair<const char*, std::uint32_t> values[] = {
        {"D3DTOP_SELECTARG1", 2}, {"D3DTOP_SELECTARG2", 3}, {"D3DTOP_MODULATE", 4},
        {"D3DTA_DIFFUSE", 0},     {"D3DTA_TEXTURE", 2},     {"D3DTA_TFACTOR", 3},
    };
    for (const auto& [name, value] : values) {
        valueNames.emplace(name, value);
    }
}

std::uint32_t MaterialControl::StateValue(const std::string& name) {
    // operator[] gives 0 for a name not in the table and also adds that name to the table with 0.
    return stateNames[name];
}

std::uint32_t MaterialControl::ArgumentValue(const std::string& name) {
    return valueNames[name];
}

std::string MaterialControl::getCataloguePath(const std::string& name) const {
    // The key is looked up exactly as given, so callers must pass an upper-cased name.
    const auto found = catalogue.find(name);
    return found == catalogue.end() ? std::string() : found->second;
}

Material* MaterialControl::getMaterial(const std::string& name) {
    const std::string key = UpperCase(name);
    const auto found = loaded.find(key);
    if (found != loaded.end()) {
        return materials[found->second];
    }
    return LoadMaterial(name, nullptr) ? materials.back() : nullptr;
}

Material* MaterialControl::getMaterial(unsigned int index) {
    return index < materials.size() ? materials[index] : nullptr;
}

bool MaterialControl::LoadMaterial(const std::string& name, std::string* error) {
    const std::string key = UpperCase(name);
    const auto entry = catalogue.find(key);
    if (entry == catalogue.end()) {
        setErrorBuffer(error, "Material index not found");
        return false;
    }
    // The catalogue holds the path upper-cased, and an empty result from the file search counts as
    // not found.
    const std::string path = io::FindFileIgnoringCase(entry->second);
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        setErrorBuffer(error, "Material file: '" + entry->second + "' not found");
        return false;
    }

    auto* material = new Material(device);
    TextureControl* textures = device != nullptr ? device->getTextureControl() : nullptr;
    AVIControl* videos = device != nullptr ? device->getAVIControl() : nullptr;
    ShaderControl* shaders = device != nullptr ? device->getShaderControl() : nullptr;
    LineReader lines(in);
    float occlusion[2] = {0.0f, 0.0f};
    float ambient[4] = {0, 0, 0, 0};
    float diffuse[4] = {0, 0, 0, 0};
    for (int i = 0; i < kMainLines; ++i) {
        const std::string line = lines.Next();
        if (i == 0) {
            ReadFloats(line, occlusion);
        } else if (i <= Material::kStageCount) {
            MaterialStage& stage = *material->getStage(i - 1);
            const std::vector<std::string> words = Words(line);
            int type = MaterialStage::UNUSED;
            int count = 0;
            // A header that does not convert leaves an unused stage.
            if (!ToInt(words, 0, &type) || !ToInt(words, 1, &count)) {
                type = MaterialStage::UNUSED;
                count = 0;
            }
            // Words cuts each word to 63 characters, so a longer source name reaches the managers
            // shortened.
            const std::string source = words.size() > 2 ? words[2] : std::string();
            switch (type) {
                case MaterialStage::TEXTURE:
                    stage.type = MaterialStage::TEXTURE;
                    stage.texture = textures != nullptr ? textures->getTexture(source) : nullptr;
                    break;
                case MaterialStage::VIDEO:
                    stage.type = MaterialStage::VIDEO;
                    stage.video = videos != nullptr ? videos->OpenVideo(source) : nullptr;
                    break;
                case MaterialStage::MARKED:
                    stage.type = MaterialStage::MARKED;
                    break;
                // Any other type number, such as 3, leaves the stage UNUSED, but its announced
                // state lines are still read.
                default:
                    stage.type = MaterialStage::UNUSED;
                    break;
            }
            // State lines stop at the end of the file however many were
            // announced.
            for (int n = 0; n < count && !lines.AtEnd(); ++n) {
                const std::vector<std::string> pair = Words(lines.Next());
                // A missing word becomes an empty name, which the tables map to 0.
                stage.states.emplace_back(StateValue(pair.size() > 0 ? pair[0] : ""),
                                          ArgumentValue(pair.size() > 1 ? pair[1] : ""));
            }
        } else if (i == 9) {
            const std::vector<std::string> words = Words(line);
            int flag = -1;
            // The shader is set only when the first word converts to a number of 0 or more and a
            // third word names the shader; the second word is not used.
            if (ToInt(words, 0, &flag) && flag >= 0 && words.size() > 2 && shaders != nullptr) {
                material->setShader(shaders->getShader(words[2]));
            }
        } else if (i == 10) {
            ReadFloats(line, ambient);
        } else if (i == 11) {
            ReadFloats(line, diffuse);
        }
    }
    material->setOcclusion(occlusion[0], occlusion[1]);
    material->setAmbient({ambient[0], ambient[1], ambient[2], ambient[3]});
    material->setDiffuse({diffuse[0], diffuse[1], diffuse[2], diffuse[3]});
    materials.push_back(material);
    loaded[key] = materials.size() - 1;
    return true;
}

void MaterialControl::UnloadMaterials() {
    // Every pointer handed out by getMaterial is freed here, including those copied into
    // MaterialTables and meshes, so none may be used afterwards.
    for (Material* material : materials) {
        delete material;
    }
    materials.clear();
    loaded.clear();
}

void MaterialControl::ReleaseData() {
    UnloadMaterials();
    // With the catalogue cleared, later getMaterial calls by name find no entry and return null.
    catalogue.clear();
    stateNames.clear();
    valueNames.clear();
}

}  // namespace quor::graphic
