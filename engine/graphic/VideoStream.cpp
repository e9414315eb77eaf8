// VideoStream: frames from the video layer, copied into one render texture.
#include "graphic/VideoStream.h"

#include <algorithm>
#include <cmath>

#include "core/Timer.h"
#include "device/EngineDevice.h"
#include "render/Device.h"
#include "video/VideoDecoder.h"

namespace quor::graphic {
namespace {

constexpr int kSide = static_cast<int>(kVideoTextureSize);
constexpr int kSurfacePitch = kSide * 3;

// Whole frames a clock has reached. Frame times are floats, so steps of
// exactly one video frame sum to a hair under a frame's start, which must
// still count as reached.
double FramesReached(double clock, double rate) {
    return std::floor(clock * rate + 1e-4);
}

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
    frameRate = decoder->getFrameRate();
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
    // A material drawn several times a frame asks for the same frame again.
    if (texture != nullptr && frame == shownFrame) {
        return texture;
    }
    shownFrame = -1;
    if (!decoder->DrawFrame(frame, surface.data(), kSide, kSide, kSurfacePitch)) {
        Fail(decoder->getLastError());
        return nullptr;
    }
    if (texture == nullptr) {
        // Opaque like the 24-bit frames it shows, with a full mip chain.
        texture = renderDevice->CreateTexture(kVideoTextureSize, kVideoTextureSize, 0, 0,
                                              render::Format::X8R8G8B8);
        if (texture == nullptr) {
            Fail(renderDevice->getLastError());
            return nullptr;
        }
    }
    if (!Upload()) {
        return nullptr;
    }
    shownFrame = frame;
    return texture;
}

// Every level is rewritten from the new frame, so a minified draw shows this
// frame rather than the first. The chain is filtered here rather than by the
// driver: it is a few thousand texels, and every texel is already at hand.
bool VideoStream::Upload() {
    // Every texel is written, so the old contents need not be read back.
    render::LockedRect above;
    if (!texture->LockRect(0, &above, nullptr, render::LOCK_DISCARD)) {
        return Fail("the video texture cannot be locked");
    }
    // The first frame and every later one take this path: surface row r
    // becomes texture row r, both counted from the top.
    for (int y = 0; y < kSide; ++y) {
        const std::uint8_t* source = surface.data() + std::size_t(y) * kSurfacePitch;
        auto* texel = static_cast<std::uint8_t*>(above.bits) + std::size_t(y) * above.pitch;
        for (int x = 0; x < kSide; ++x, source += 3, texel += 4) {
            texel[0] = source[0];
            texel[1] = source[1];
            texel[2] = source[2];
            texel[3] = 0xFF;
        }
    }
    for (std::uint32_t level = 1; level < texture->getLevelCount(); ++level) {
        render::LockedRect below;
        if (!texture->LockRect(level, &below, nullptr, render::LOCK_DISCARD)) {
            texture->UnlockRect(level - 1);
            return Fail("the video texture cannot be locked");
        }
        // Each texel is the rounded mean of the 2 x 2 texels above it.
        const std::uint32_t side = std::max(1u, kVideoTextureSize >> level);
        for (std::uint32_t y = 0; y < side; ++y) {
            const auto* top =
                static_cast<const std::uint8_t*>(above.bits) + std::size_t(2 * y) * above.pitch;
            const std::uint8_t* bottom = top + above.pitch;
            auto* texel = static_cast<std::uint8_t*>(below.bits) + std::size_t(y) * below.pitch;
            for (std::uint32_t x = 0; x < side * 4; ++x) {
                const std::uint32_t left = (x / 4) * 8 + x % 4;
                texel[x] = static_cast<std::uint8_t>(
                    (top[left] + top[left + 4] + bottom[left] + bottom[left + 4] + 2) / 4);
            }
        }
        texture->UnlockRect(level - 1);
        above = below;
    }
    texture->UnlockRect(texture->getLevelCount() - 1);
    return true;
}

std::uint32_t VideoStream::Advance(const Timer& timer) {
    // A file without frames has no length to wrap the clock around.
    if (decoder == nullptr || frameRate <= 0.0 || frameCount == 0) {
        return 0;
    }
    if (timer.getUpdateCount() != clockUpdate) {
        clockUpdate = timer.getUpdateCount();
        clock += std::max(0.0f, timer.deltaTime);
        const double length = frameCount / frameRate;
        if (clock >= length) {
            clock = std::fmod(clock, length);
        }
    }
    const auto frame = static_cast<std::uint32_t>(FramesReached(clock, frameRate));
    return frame < frameCount ? frame : 0;
}

double VideoStream::getTimeIntoFrame() const {
    if (frameRate <= 0.0) {
        return 0.0;
    }
    return std::max(0.0, clock - FramesReached(clock, frameRate) / frameRate);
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
    frameRate = 0.0;
    clock = 0.0;
    clockUpdate = kNeverAdvanced;
    frameWidth = frameHeight = 0;
    shownFrame = -1;
}

}  // namespace quor::graphic
