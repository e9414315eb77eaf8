// Writes test videos through libavformat and libavcodec.
#include "video/TestVideo.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace quor::test {
namespace {

// Turns a negative libav error code into its text; the zeroed buffer keeps the text terminated.
std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Writer {
    // The file is closed only for muxers that own one (no AVFMT_NOFILE). The free functions take
    // null, so a Writer left after any failed step releases only what was made.
    ~Writer() {
        if (output != nullptr && (output->oformat->flags & AVFMT_NOFILE) == 0) {
            avio_closep(&output->pb);
        }
        avformat_free_context(output);
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
    }

    // Sends a frame (null at the end) and writes every packet it yields.
    bool Encode(AVFrame* input, std::string* error) {
        // A null input starts draining: the encoder then hands out its held packets and ends with
        // AVERROR_EOF.
        int result = avcodec_send_frame(codec, input);
        if (result < 0) {
            *error = "encode: " + ErrorText(result);
            return false;
        }
        for (;;) {
            result = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder needs more frames before it can give a packet; both EAGAIN
            // and EOF end this call successfully.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return true;
            }
            if (result < 0) {
                *error = "encode: " + ErrorText(result);
                return false;
            }
            // Packets count time in the codec's one-frame time base and are rescaled to the
            // stream's, which the muxer may change when it writes the header.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            result = av_interleaved_write_frame(output, packet);
            if (result < 0) {
                *error = "write: " + ErrorText(result);
                return false;
            }
        }
    }

    AVFormatContext* output = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
};

}  // namespace

const char* VideoCodecName(VideoCodec codec) {
    switch (codec) {
        case VideoCodec::Mjpeg:
            return "Mjpeg";
        case VideoCodec::RawBgr24:
            return "RawBgr24";
        case VideoCodec::Mpeg4BFrames:
            return "Mpeg4BFrames";
    }
    return "?";
}

bool WriteVideo(const std::string& path, VideoCodec codec, int width, int height, unsigned frames,
                int rateNumerator, int rateDenominator, const FramePainter& paint,
                std::string* error) {
    std::string ignored;
    // Callers may pass null; the error text then goes to a local string and is dropped.
    if (error == nullptr) {
        error = &ignored;
    }
    // The BGR to YUV conversion warns about pixel formats on every file.
    av_log_set_level(std::min(av_log_get_level(), AV_LOG_ERROR));
    Writer w;
    int result = avformat_alloc_output_context2(&w.output, nullptr, "avi", path.c_str());
    if (result < 0) {
        *error = "output: " + ErrorText(result);
        return false;
    }
    // MJPEG on full-range YUV 4:2:0 is the default; RawBgr24 keeps the painted BGR24, and MPEG-4
    // uses limited-range YUV 4:2:0.
    AVCodecID id = AV_CODEC_ID_MJPEG;
    AVPixelFormat format = AV_PIX_FMT_YUVJ420P;
    if (codec == VideoCodec::RawBgr24) {
        id = AV_CODEC_ID_RAWVIDEO;
        format = AV_PIX_FMT_BGR24;
    } else if (codec == VideoCodec::Mpeg4BFrames) {
        id = AV_CODEC_ID_MPEG4;
        format = AV_PIX_FMT_YUV420P;
    }
    const AVCodec* encoder = avcodec_find_encoder(id);
    w.stream = avformat_new_stream(w.output, nullptr);
    w.codec = avcodec_alloc_context3(encoder);
    if (encoder == nullptr || w.stream == nullptr || w.codec == nullptr) {
        *error = "no encoder";
        return false;
    }
    w.codec->width = width;
    w.codec->height = height;
    w.codec->pix_fmt = format;
    // The time base is one frame: at 30000/1001 frames a second it is 1001/30000 seconds, so each
    // frame's pts is just its index.
    w.codec->time_base = AVRational{rateDenominator, rateNumerator};
    w.codec->framerate = AVRational{rateNumerator, rateDenominator};
    // Fine quantisation keeps the flat colours within a few steps.
    w.codec->flags |= AV_CODEC_FLAG_QSCALE;
    // Asks for quantiser 2; under AV_CODEC_FLAG_QSCALE the quality is also copied into each frame
    // below.
    w.codec->global_quality = FF_QP2LAMBDA * 2;
    if (codec == VideoCodec::Mpeg4BFrames) {
        w.codec->max_b_frames = 2;
        // At most two B-frames between reference frames and a key frame every 12 frames, so decode
        // order differs from display order.
        w.codec->gop_size = 12;
    }
    if ((w.output->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
        // Formats that keep codec headers once in the container get them through this flag,
        // instead of in the stream.
        w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // Every frame differs entirely from the one before; without this the
    // encoder takes each for a scene change and makes it a key frame.
    AVDictionary* options = nullptr;
    if (codec == VideoCodec::Mpeg4BFrames) {
        av_dict_set(&options, "sc_threshold", "1000000000", 0);
    }
    result = avcodec_open2(w.codec, encoder, &options);
    av_dict_free(&options);
    if (result < 0) {
        *error = "open encoder: " + ErrorText(result);
        return false;
    }
    // The stream's parameters come from the opened encoder and must be set before the header that
    // describes them is written.
    avcodec_parameters_from_context(w.stream->codecpar, w.codec);
    w.stream->time_base = w.codec->time_base;
    result = avio_open(&w.output->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        *error = "create " + path + ": " + ErrorText(result);
        return false;
    }
    result = avformat_write_header(w.output, nullptr);
    if (result < 0) {
        *error = "header: " + ErrorText(result);
        return false;
    }

    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    w.frame->format = format;
    w.frame->width = width;
    w.frame->height = height;
    if (av_frame_get_buffer(w.frame, 0) < 0) {
        *error = "frame buffer";
        return false;
    }
    // Converts painted BGR24 to the encoder's format at the same size. Point sampling keeps flat
    // areas flat, and for RawBgr24 the formats match.
    w.scaler = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, format, SWS_POINT,
                              nullptr, nullptr, nullptr);
    std::vector<std::uint8_t> bgr(std::size_t(width) * height * 3);
    for (unsigned i = 0; i < frames; ++i) {
        paint(i, bgr.data());
        // The encoder may still hold the previous frame's buffer; this gives a buffer that can be
        // painted over without changing that frame.
        if (av_frame_make_writable(w.frame) < 0) {
            *error = "frame not writable";
            return false;
        }
        const std::uint8_t* planes[1] = {bgr.data()};
        const int pitches[1] = {width * 3};
        sws_scale(w.scaler, planes, pitches, 0, height, w.frame->data, w.frame->linesize);
        w.frame->pts = i;
        w.frame->quality = w.codec->global_quality;
        if (!w.Encode(w.frame, error)) {
            return false;
        }
    }
    // The flush writes packets the encoder held back, such as delayed B-frames.
    if (!w.Encode(nullptr, error)) {
        return false;
    }
    result = av_write_trailer(w.output);
    if (result < 0) {
        *error = "trailer: " + ErrorText(result);
        return false;
    }
    return true;
}

void PaintPattern(int width, int height, std::uint32_t color, std::uint8_t* bgr) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t c = color;
            // Rows from height / 2 down form the bottom half: for 48 x 32 these are rows 16 to 31,
            // white for x below 16 and black from 16 on.
            if (y >= height / 2) {
                c = x < width / 3 ? 0xFFFFFFu : 0x000000u;
            }
            std::uint8_t* p = bgr + (std::size_t(y) * width + x) * 3;
            // Bytes run blue, green, red, so the low byte of 0xRRGGBB comes first.
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
    }
}

std::uint32_t FrameColor(unsigned frame) {
    // Each channel takes one of four levels, 40, 100, 160 or 220: red from the lowest two bits of
    // the index, green from the next two, blue from the top two. Index 9 gives red 100, green 160,
    // blue 40.
    const unsigned index = frame % 64;
    const std::uint32_t red = 40 + 60 * (index % 4);
    const std::uint32_t green = 40 + 60 * (index / 4 % 4);
    const std::uint32_t blue = 40 + 60 * (index / 16);
    return red << 16 | green << 8 | blue;
}

int ColorDistance(std::uint32_t a, std::uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // The largest channel difference, not the sum: 0x64A028 against 0x64A030 gives 8.
        const int difference = std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
        largest = std::max(largest, difference);
    }
    return largest;
}

unsigned NearestFrameColor(std::uint32_t color) {
    unsigned best = 0;
    for (unsigned i = 1; i < 64; ++i) {
        // Strict less-than keeps the lower index on a tie; indices from 64 on repeat these
        // colours, so only 0 to 63 are searched.
        if (ColorDistance(FrameColor(i), color) < ColorDistance(FrameColor(best), color)) {
            best = i;
        }
    }
    return best;
}

}  // namespace quor::test
