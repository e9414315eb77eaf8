// Video textures: frames decoded, stretched and uploaded per second through
// VideoStream::GetFrame, playing a 640 x 480 MJPEG AVI forward, against bare
// FFmpeg decoding of the same frames in the same run. The video layer alone
// (decode and stretch, no texture) is measured too, to show where time goes.
//
// Usage: quor-video-bench [repetitions]   (default 7; medians are reported)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "device/EngineDevice.h"
#include "graphic/VideoStream.h"
#include "platform/Window.h"
#include "render/Texture.h"
#include "video/TestVideo.h"
#include "video/VideoDecoder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr unsigned kFrames = 150;

// A picture with detail everywhere that moves from frame to frame, so the
// encoder cannot shrink frames to nothing: diagonal bands over a gradient.
void PaintFrame(unsigned frame, std::uint8_t* bgr) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = bgr + (std::size_t(y) * kWidth + x) * 3;
            const int band = ((x + y + int(frame) * 4) / 16) % 2;
            p[0] = static_cast<std::uint8_t>(x * 255 / kWidth);
            p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
            p[2] = static_cast<std::uint8_t>(band ? 220 : 30);
        }
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

// Demuxes and decodes every frame with FFmpeg as a player would, one thread,
// as the engine's decoder does. Returns the frames decoded.
unsigned DecodeWithFFmpeg(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        return 0;
    }
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    unsigned frames = 0;
    if (index >= 0) {
        const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
        AVCodecContext* context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[index]->codecpar);
        context->thread_count = 1;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        if (avcodec_open2(context, codec, nullptr) == 0) {
            bool more = true;
            while (more) {
                more = av_read_frame(format, packet) >= 0;
                if (more && packet->stream_index != index) {
                    av_packet_unref(packet);
                    continue;
                }
                avcodec_send_packet(context, more ? packet : nullptr);
                av_packet_unref(packet);
                while (avcodec_receive_frame(context, frame) == 0) {
                    ++frames;
                }
            }
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
    avformat_close_input(&format);
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    std::string root = (fs::temp_directory_path() / "quor-video-bench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const std::string path = root + "/clip.avi";
    std::string error;
    if (!quor::test::WriteVideo(path, quor::test::VideoCodec::Mjpeg, kWidth, kHeight, kFrames, 25,
                                1, PaintFrame, &error)) {
        std::fprintf(stderr, "cannot write the video: %s\n", error.c_str());
        fs::remove_all(root);
        return 1;
    }
    std::printf("video: %u MJPEG frames of %d x %d, %.1f MiB\n", kFrames, kWidth, kHeight,
                static_cast<double>(fs::file_size(path)) / (1 << 20));

    quor::platform::WindowParameters windowParameters;
    windowParameters.title = "video bench";
    windowParameters.width = 64;
    windowParameters.height = 64;
    windowParameters.visible = false;
    auto window = quor::platform::Window::Create(windowParameters, &error);
    quor::EngineDeviceParameters parameters;
    parameters.width = 64;
    parameters.height = 64;
    parameters.window = window != nullptr ? window->getId() : 0;
    quor::EngineDevice* engine = window != nullptr ? quor::EngineCreateDevice(parameters) : nullptr;
    if (engine == nullptr) {
        std::fprintf(stderr, "no engine device: %s\n", error.c_str());
        fs::remove_all(root);
        return 1;
    }

    int status = 0;
    {
        quor::graphic::VideoStream stream(engine);
        auto decoder = quor::video::VideoDecoder::Open(path, &error);
        if (!stream.Open(path) || decoder == nullptr) {
            std::fprintf(stderr, "cannot open the video: %s\n", error.c_str());
            status = 1;
        }
        std::vector<std::uint8_t> surface(256 * 256 * 3);
        std::vector<double> bare, layer, textured;
        // Interleaved, so that a change in machine load hits all alike. Each
        // pass plays the whole video from frame 0; the first pass of each is
        // also the warm-up of caches and shader compiles, so it is dropped.
        for (int run = 0; status == 0 && run <= repetitions; ++run) {
            auto start = Clock::now();
            const unsigned decoded = DecodeWithFFmpeg(path);
            const double bareRate = decoded / Seconds(Clock::now() - start);

            start = Clock::now();
            for (unsigned frame = 0; frame < kFrames && status == 0; ++frame) {
                if (!decoder->DrawFrame(frame, surface.data(), 256, 256, 256 * 3)) {
                    status = 1;
                }
            }
            const double layerRate = kFrames / Seconds(Clock::now() - start);

            start = Clock::now();
            quor::render::Texture* texture = nullptr;
            for (unsigned frame = 0; frame < kFrames && status == 0; ++frame) {
                texture = stream.GetFrame(frame);
                if (texture == nullptr) {
                    status = 1;
                }
            }
            // Reading a texel back waits until the uploads have landed.
            quor::render::LockedRect locked;
            if (texture != nullptr && texture->LockRect(texture->getLevelCount() - 1, &locked,
                                                        nullptr, quor::render::LOCK_READ_ONLY)) {
                texture->UnlockRect(texture->getLevelCount() - 1);
            }
            const double texturedRate = kFrames / Seconds(Clock::now() - start);
            if (decoded != kFrames) {
                std::fprintf(stderr, "FFmpeg decoded %u frames, not %u\n", decoded, kFrames);
                status = 1;
            }
            if (run > 0) {
                bare.push_back(bareRate);
                layer.push_back(layerRate);
                textured.push_back(texturedRate);
            }
        }
        if (status == 0) {
            const double b = Median(bare), l = Median(layer), t = Median(textured);
            std::printf("FFmpeg decode only:            %7.1f frames/s\n", b);
            std::printf("VideoDecoder::DrawFrame:       %7.1f frames/s  (%.2f of decode only)\n", l,
                        l / b);
            std::printf("VideoStream::GetFrame:         %7.1f frames/s  (%.2f of decode only)\n", t,
                        t / b);
        } else {
            std::fprintf(stderr, "a frame failed: %s\n", stream.getLastError().c_str());
        }
    }
    engine->Release();
    quor::DestroyEngineDevice(&engine);
    window.reset();
    fs::remove_all(root);
    return status;
}
