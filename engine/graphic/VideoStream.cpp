// VideoStream: frames from the video layer, copied into one render texture.
#include "graphic/VideoStream.h"

#include "core/EngineDevice.h"
#include "render/Device.h"
#include "video/VideoDecoder.h"

namespace quor::graphic {
namespace {

constexpr int kSide = static_cast<int>(kVideoTextureSize);
constexpr int kSurfacePitch = kSide * 3;

}  // namespace

VideoStream::VideoStream(EngineDevice* device) : device(device) {}

VideoStream::~VideoStream() {
    Close();
}

bool VideoStream::Fail(const std::string& message) {
    lastError = message;
    return false;
}

bool VideoStream::Open(const std::string& file) {
    Close();
    decoder = video::VideoDecoder::Open(file, &lastError);
    if (decoder == nullptr) {
        return false;
    }
    frameCount = decoder->getFrameCount();
    millisecondsPerFrame = decoder->getMillisecondsPerFrame();
    frameWidth = decoder->getFrameWidth();
    frameHeight = decoder->getFrameHeight();
    surface.assign(std::size_t(kSurfacePitch) * kSide, 0);
    return true;
}

render::Texture* VideoStream::GetFrame(unsigned frame) {
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    if (decoder == nullptr || renderDevice == nullptr) {
        Fail(decoder == nullptr ? "the video is not open" : "no render device");
        return nullptr;
    }
    if (!decoder->DrawFrame(frame, surface.data(), kSide, kSide, kSurfacePitch)) {
        Fail(decoder->getLastError());
        return nullptr;
    }
    if (texture == nullptr) {
        // Opaque like the 24-bit frames it shows, with a mip chain the device
        // rebuilds at every unlock, so a minified draw shows the current frame
        // rather than the first.
        texture =
            renderDevice->CreateTexture(kVideoTextureSize, kVideoTextureSize, 0,
                                        render::USAGE_AUTO_GEN_MIPMAP, render::Format::A8R8G8B8);
        if (texture == nullptr) {
            Fail(renderDevice->getLastError());
            return nullptr;
        }
    }
    // Every texel is written, so the old contents need not be read back.
    render::LockedRect locked;
    if (!texture->LockRect(0, &locked, nullptr, render::LOCK_DISCARD)) {
        Fail("the video texture cannot be locked");
        return nullptr;
    }
    // The first frame and every later one take the same path: surface row r
    // becomes texture row r, both counted from the top.
    for (int y = 0; y < kSide; ++y) {
        const std::uint8_t* source = surface.data() + std::size_t(y) * kSurfacePitch;
        auto* texel = static_cast<std::uint8_t*>(locked.bits) + std::size_t(y) * locked.pitch;
        for (int x = 0; x < kSide; ++x, source += 3, texel += 4) {
            texel[0] = source[0];
            texel[1] = source[1];
            texel[2] = source[2];
            texel[3] = 0xFF;
        }
    }
    texture->UnlockRect(0);
    return texture;
}

void VideoStream::Close() {
    decoder.reset();
    if (texture != nullptr) {
        texture->Release();
        texture = nullptr;
    }
    surface.clear();
    surface.shrink_to_fit();
    frameCount = 0;
    millisecondsPerFrame = 0;
    frameWidth = frameHeight = 0;
}

}  // namespace quor::graphic
