// The texture cache: 2D and cube textures loaded by file name, from the open
// zip pack when it holds the name and from the disk otherwise, and handed
// out again for every later request of the same name. Names are used as
// given, so two spellings of one file load it twice.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Api.h"
#include "core/IControl.h"
#include "render/Format.h"

namespace quor {
class EngineDevice;
namespace render {
class Texture;
class CubeTexture;
}  // namespace render
}  // namespace quor

namespace quor::graphic {

class QUOR_API TextureControl : public IControl {
public:
    explicit TextureControl(EngineDevice* device);
    ~TextureControl() override;

    // The cached texture of that exact name, else LoadTexture(name). Null
    // when neither the pack nor the disk has a usable image; failures are
    // not remembered, so the next request tries again.
    render::Texture* getTexture(const std::string& name);
    render::CubeTexture* getCubeTexture(const std::string& name);

    // Load without looking in the cache and record the result; a later
    // getTexture returns the new one.
    render::Texture* LoadTexture(const std::string& name);
    // As LoadTexture, in the given format (A8R8G8B8 and X8R8G8B8 stand for
    // each other; other conversions fail).
    render::Texture* LoadTextureEx(const std::string& name, render::Format format);
    render::CubeTexture* LoadCubeTexture(const std::string& name);

    // Why the latest load failed: the file and the reason.
    const std::string& getLastError() const { return lastError; }

private:
    // Releases the 2D textures and empties their cache. The cube cache
    // stays: cube textures live until the manager is destroyed.
    void ReleaseData() override;
    template <typename T, typename LoadFromMemory, typename LoadFromFile>
    T* Load(const std::string& name, LoadFromMemory fromMemory, LoadFromFile fromFile);

    EngineDevice* device;
    std::map<std::string, std::size_t> textureIndex;
    std::vector<render::Texture*> textures;
    std::map<std::string, std::size_t> cubeIndex;
    std::vector<render::CubeTexture*> cubeTextures;
    std::string lastError;
};

}  // namespace quor::graphic
