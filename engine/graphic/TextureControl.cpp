/*
 * Loads and caches textures. LoadTextureEx and LoadCubeTexture each pass the shared Load template
 * two loaders: one decodes bytes unzipped from the open pack, and one reads a disk path. They then
 * append the result to their vector and point the name's index entry at it. getTexture and
 * getCubeTexture check the index first and load only on a miss.
 */
#include "graphic/TextureControl.h"

#include "device/EngineDevice.h"
#include "io/FileNames.h"
#include "io/ZPakControl.h"
#include "render/Device.h"
#include "render/TextureFile.h"

namespace quor::graphic {

TextureControl::TextureControl(EngineDevice* device) : device(device) {}

TextureControl::~TextureControl() {
    // ReleaseData frees only the 2D textures; the loop after it is the one place where the cube
    // textures are released.
    ReleaseData();
    for (render::CubeTexture* cube : cubeTextures) {
        cube->Release();
    }
}

void TextureControl::ReleaseData() {
    for (render::Texture* texture : textures) {
        texture->Release();
    }
    textures.clear();
    // The vector and the index are emptied together, so no index entry is left pointing past the
    // end of the vector.
    textureIndex.clear();
}

// Pack first: when the open pack holds the name, its bytes decide (a bad
// image there is a failure, not a reason to look on disk).
template <typename T, typename LoadFromMemory, typename LoadFromFile>
T* TextureControl::Load(const std::string& name, LoadFromMemory fromMemory,
                        LoadFromFile fromFile) {
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    if (renderDevice == nullptr) {
        lastError = name + ": no render device";
        return nullptr;
    }
    io::ZPakControl* pack = device->getZPakControl();
    // With a closed or absent pack the search goes straight to the disk, and so does a pack that
    // cannot unzip the name.
    if (pack != nullptr && pack->IsOpen()) {
        if (io::FileData* file = pack->UnzipToMemory(name)) {
            T* texture = fromMemory(renderDevice, file->data, file->size, &lastError);
            // The unzipped buffer is released and deleted whether or not decoding succeeded,
            // before the result is returned.
            file->Release();
            delete file;
            if (texture == nullptr) {
                lastError = name + " (in the pack): " + lastError;
            }
            return texture;
        }
    }
    // The data was made where file names ignore letter case.
    const std::string path = io::FindFileIgnoringCase(name);
    // An empty search result falls back to the name as given, so the loader still reports its
    // failure against that name.
    return fromFile(renderDevice, path.empty() ? name : path, &lastError);
}

render::Texture* TextureControl::LoadTextureEx(const std::string& name, render::Format format) {
    render::Texture* texture = Load<render::Texture>(
        name,
        [format](render::Device* d, const void* data, std::size_t size, std::string* error) {
            return render::CreateTextureFromMemory(d, data, size, error, format);
        },
        [format](render::Device* d, const std::string& path, std::string* error) {
            return render::CreateTextureFromFile(d, path, error, format);
        });
    if (texture != nullptr) {
        textures.push_back(texture);
        // The index key is the requested name, not the resolved path. Loading a name that is
        // already cached appends another texture and repoints the key. For example, two
        // LoadTexture("a.png") calls leave two textures and map "a.png" to index 1; ReleaseData
        // releases both.
        textureIndex[name] = textures.size() - 1;
    }
    return texture;
}

render::Texture* TextureControl::LoadTexture(const std::string& name) {
    return LoadTextureEx(name, render::Format::Unknown);
}

render::CubeTexture* TextureControl::LoadCubeTexture(const std::string& name) {
    render::CubeTexture* cube = Load<render::CubeTexture>(
        name,
        [](render::Device* d, const void* data, std::size_t size, std::string* error) {
            return render::CreateCubeTextureFromMemory(d, data, size, error);
        },
        [](render::Device* d, const std::string& path, std::string* error) {
            return render::CreateCubeTextureFromFile(d, path, error);
        });
    if (cube != nullptr) {
        cubeTextures.push_back(cube);
        // Cube textures follow the same append-and-repoint rule and stay in cubeTextures until the
        // destructor.
        cubeIndex[name] = cubeTextures.size() - 1;
    }
    return cube;
}

render::Texture* TextureControl::getTexture(const std::string& name) {
    const auto found = textureIndex.find(name);
    return found != textureIndex.end() ? textures[found->second] : LoadTexture(name);
}

render::CubeTexture* TextureControl::getCubeTexture(const std::string& name) {
    const auto found = cubeIndex.find(name);
    return found != cubeIndex.end() ? cubeTextures[found->second] : LoadCubeTexture(name);
}

}  // namespace quor::graphic
