// VideoDecoder on FFmpeg: libavformat finds and reads the stream, libavcodec
// decodes it, libswscale stretches each frame into the caller's pixels.
#include "video/VideoDecoder.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace quor::video {
namespace {

// A decoder allocates what a frame header asks for; this bounds it.
constexpr std::int64_t kMaxFramePixels = std::int64_t(kMaxFrameSide) * kMaxFrameSide;
// Without an index of key frames, a jump forward of up to this many frames
// decodes on instead of seeking.
constexpr std::int64_t kDecodeOnWithoutIndex = 64;
// lastIndex after a seek into the middle: frames without a timestamp cannot
// be placed until one with a timestamp comes.
constexpr std::int64_t kUnknownIndex = -2;

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool ValidRate(AVRational rate) {
    return rate.num > 0 && rate.den > 0;
}

bool UsableSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

}  // namespace

struct VideoDecoder::State {
    ~State() {
        sws_freeContext(scaler);
        av_frame_free(&held);
        av_frame_free(&ahead);
        av_frame_free(&scratch);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;  // owned by format
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    // The frame DrawFrame shows, and its index.
    AVFrame* held = nullptr;
    std::int64_t heldIndex = -1;
    // A frame decoded past the latest target, kept for the next request.
    AVFrame* ahead = nullptr;
    std::int64_t aheadIndex = -1;
    AVFrame* scratch = nullptr;
    // Index of the latest frame out of the decoder, for frames that come
    // without a timestamp (the last one of an MPEG-4 stream with B-frames).
    std::int64_t lastIndex = -1;
    // The stream ended after the held frame: later frames do not exist.
    bool ended = false;
    AVRational frameRate{0, 1};
    // Timestamp of the first frame: some files start their timestamps at
    // one, or shift them by the decoder's delay.
    std::int64_t firstTimestamp = AV_NOPTS_VALUE;
    SwsContext* scaler = nullptr;
};

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder() = default;

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::string& path, std::string* error) {
    // FFmpeg reports every damaged packet on standard error; the engine
    // reports failures itself.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
    if (!decoder->Initialize(path)) {
        if (error != nullptr) {
            *error = decoder->lastError;
        }
        return nullptr;
    }
    return decoder;
}

bool VideoDecoder::Fail(const std::string& reason) {
    lastError = path + ": " + reason;
    return false;
}

bool VideoDecoder::Initialize(const std::string& file) {
    path = file;
    state = std::make_unique<State>();
    State& s = *state;

    // Only local files: a playlist or reference file must not reach out to
    // the network or to other protocols. The "file:" prefix keeps a colon in
    // the name from being read as a protocol.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int result = avformat_open_input(&s.format, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        return Fail("cannot be opened as a video (" + ErrorText(result) + ")");
    }
    result = avformat_find_stream_info(s.format, nullptr);
    if (result < 0) {
        return Fail("not a readable video (" + ErrorText(result) + ")");
    }
    // The first video stream; a cover picture attached to a sound file is not
    // one.
    for (unsigned i = 0; i < s.format->nb_streams && s.stream == nullptr; ++i) {
        AVStream* candidate = s.format->streams[i];
        if (candidate->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (candidate->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            s.stream = candidate;
        }
    }
    if (s.stream == nullptr) {
        return Fail("holds no video stream");
    }
    const AVCodecParameters* parameters = s.stream->codecpar;
    if (!UsableSize(parameters->width, parameters->height)) {
        return Fail("frame size " + std::to_string(parameters->width) + " x " +
                    std::to_string(parameters->height) + " is not usable");
    }
    frameWidth = parameters->width;
    frameHeight = parameters->height;

    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        return Fail(std::string("no decoder for the codec ") +
                    avcodec_get_name(parameters->codec_id));
    }
    s.codec = avcodec_alloc_context3(codec);
    if (s.codec == nullptr || avcodec_parameters_to_context(s.codec, parameters) < 0) {
        return Fail("the decoder cannot be set up");
    }
    s.codec->max_pixels = kMaxFramePixels;
    // One thread: frames come out as soon as they are decoded, and the
    // render thread does this work between draws anyway.
    s.codec->thread_count = 1;
    result = avcodec_open2(s.codec, codec, nullptr);
    if (result < 0) {
        return Fail("the decoder cannot be opened (" + ErrorText(result) + ")");
    }

    s.frameRate =
        ValidRate(s.stream->avg_frame_rate) ? s.stream->avg_frame_rate : s.stream->r_frame_rate;
    if (!ValidRate(s.frameRate)) {
        return Fail("the frame rate is unknown");
    }
    frameRate = av_q2d(s.frameRate);
    // The container's frame count; otherwise the duration at the frame rate.
    const AVRational framePeriod = av_inv_q(s.frameRate);
    std::int64_t count = s.stream->nb_frames;
    if (count <= 0 && s.stream->duration != AV_NOPTS_VALUE && s.stream->duration > 0) {
        count = av_rescale_q(s.stream->duration, s.stream->time_base, framePeriod);
    }
    if (count <= 0 && s.format->duration != AV_NOPTS_VALUE && s.format->duration > 0) {
        count = av_rescale_q(s.format->duration, AV_TIME_BASE_Q, framePeriod);
    }
    if (count <= 0) {
        return Fail("the length of the video is unknown");
    }
    constexpr std::int64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
    frameCount = static_cast<std::uint32_t>(std::min(count, kMax32));
    // The start time of frame number frameCount, in whole milliseconds.
    const std::int64_t duration = av_rescale_rnd(frameCount, std::int64_t(1000) * s.frameRate.den,
                                                 s.frameRate.num, AV_ROUND_DOWN);
    durationMilliseconds =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(duration, 0, kMax32));

    s.packet = av_packet_alloc();
    s.held = av_frame_alloc();
    s.ahead = av_frame_alloc();
    s.scratch = av_frame_alloc();
    if (s.packet == nullptr || s.held == nullptr || s.ahead == nullptr || s.scratch == nullptr) {
        return Fail("out of memory");
    }
    if (DecodeUpTo(0) != 1 || s.heldIndex != 0) {
        return Fail("the first frame does not decode");
    }
    const auto pixelFormat = static_cast<AVPixelFormat>(s.held->format);
    if (sws_isSupportedInput(pixelFormat) <= 0) {
        const char* name = av_get_pix_fmt_name(pixelFormat);
        return Fail(std::string("frames in pixel format ") + (name != nullptr ? name : "unknown") +
                    " cannot be converted");
    }
    return true;
}

// Timestamps come from the file, so a damaged one must not overflow: an
// index that cannot be computed is -1, which places the frame nowhere.
std::int64_t VideoDecoder::IndexOfTimestamp(std::int64_t timestamp) const {
    std::int64_t offset = 0;
    if (__builtin_sub_overflow(timestamp, state->firstTimestamp, &offset)) {
        return -1;
    }
    const std::int64_t index = av_rescale_q_rnd(offset, state->stream->time_base,
                                                av_inv_q(state->frameRate), AV_ROUND_NEAR_INF);
    return index == std::numeric_limits<std::int64_t>::min() ? -1 : index;
}

std::int64_t VideoDecoder::TimestampOfIndex(std::int64_t index) const {
    const std::int64_t offset =
        av_rescale_q(index, av_inv_q(state->frameRate), state->stream->time_base);
    std::int64_t timestamp = 0;
    if (__builtin_add_overflow(state->firstTimestamp, offset, &timestamp)) {
        return offset < 0 ? std::numeric_limits<std::int64_t>::min()
                          : std::numeric_limits<std::int64_t>::max();
    }
    return timestamp;
}

std::int64_t VideoDecoder::KeyFrameBefore(std::uint32_t target) const {
    AVStream* stream = state->stream;
    if (avformat_index_get_entries_count(stream) <= 0) {
        return -1;
    }
    const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(
        stream, TimestampOfIndex(target), AVSEEK_FLAG_BACKWARD);
    return entry != nullptr ? std::max<std::int64_t>(IndexOfTimestamp(entry->timestamp), 0) : -1;
}

void VideoDecoder::FeedPacket() {
    State& s = *state;
    for (;;) {
        const int result = av_read_frame(s.format, s.packet);
        if (result < 0) {
            // The end, or a read error that ends the stream as well: let the
            // decoder give up the frames it still holds.
            avcodec_send_packet(s.codec, nullptr);
            return;
        }
        const bool ours = s.packet->stream_index == s.stream->index;
        if (ours) {
            // A damaged packet is refused; the next one is tried, as a player
            // would.
            avcodec_send_packet(s.codec, s.packet);
        }
        av_packet_unref(s.packet);
        if (ours) {
            return;
        }
    }
}

int VideoDecoder::NextFrame(std::int64_t* index) {
    State& s = *state;
    if (s.aheadIndex >= 0) {
        av_frame_unref(s.scratch);
        av_frame_move_ref(s.scratch, s.ahead);
        *index = s.aheadIndex;
        s.aheadIndex = -1;
        return 1;
    }
    for (;;) {
        const int result = avcodec_receive_frame(s.codec, s.scratch);
        if (result == AVERROR_EOF) {
            return 0;
        }
        if (result == AVERROR(EAGAIN)) {
            FeedPacket();
            continue;
        }
        if (result < 0) {
            return -1;
        }
        const std::int64_t timestamp = s.scratch->best_effort_timestamp;
        if (s.firstTimestamp == AV_NOPTS_VALUE) {
            s.firstTimestamp = timestamp != AV_NOPTS_VALUE              ? timestamp
                               : s.stream->start_time != AV_NOPTS_VALUE ? s.stream->start_time
                                                                        : 0;
        }
        const std::int64_t found =
            timestamp != AV_NOPTS_VALUE ? IndexOfTimestamp(timestamp) : s.lastIndex + 1;
        s.lastIndex = found >= 0 ? found : kUnknownIndex;
        // A frame that cannot be placed, or lies before the first, shows
        // nothing asked for.
        if (found >= 0) {
            *index = found;
            return 1;
        }
    }
}

int VideoDecoder::DecodeUpTo(std::uint32_t target) {
    State& s = *state;
    for (;;) {
        std::int64_t index = 0;
        const int result = NextFrame(&index);
        if (result < 0) {
            return -1;
        }
        if (result == 0) {
            // Past the last frame of a short file the last one stands in.
            s.ended = true;
            return s.heldIndex >= 0 ? 1 : -1;
        }
        if (index > target) {
            if (s.heldIndex < 0) {
                return 0;
            }
            // A gap in the frames: the held one shows until this one is due,
            // and playing on will reach it next.
            av_frame_unref(s.ahead);
            av_frame_move_ref(s.ahead, s.scratch);
            s.aheadIndex = index;
            return 1;
        }
        std::swap(s.held, s.scratch);
        s.heldIndex = index;
        if (index == target) {
            return 1;
        }
    }
}

std::int64_t VideoDecoder::StartTimestamp() const {
    AVStream* stream = state->stream;
    std::int64_t start = state->firstTimestamp;
    if (stream->start_time != AV_NOPTS_VALUE) {
        start = std::min(start, stream->start_time);
    }
    if (avformat_index_get_entries_count(stream) > 0) {
        start = std::min(start, avformat_index_get_entry(stream, 0)->timestamp);
    }
    return start;
}

bool VideoDecoder::Seek(std::int64_t timestamp, bool toStart) {
    State& s = *state;
    ++seekCount;
    int result = av_seek_frame(s.format, s.stream->index, timestamp, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        result =
            avformat_seek_file(s.format, s.stream->index, std::numeric_limits<std::int64_t>::min(),
                               timestamp, timestamp, 0);
    }
    if (result < 0 && toStart) {
        // Streams without timestamps can still start over from their first
        // byte.
        result = av_seek_frame(s.format, s.stream->index, 0, AVSEEK_FLAG_BYTE);
    }
    if (result < 0) {
        return Fail("cannot seek (" + ErrorText(result) + ")");
    }
    avcodec_flush_buffers(s.codec);
    av_frame_unref(s.held);
    av_frame_unref(s.ahead);
    s.heldIndex = -1;
    s.aheadIndex = -1;
    s.lastIndex = toStart ? -1 : kUnknownIndex;
    s.ended = false;
    return true;
}

bool VideoDecoder::DecodeOnTo(std::uint32_t target) const {
    const State& s = *state;
    if (s.heldIndex < 0 || s.heldIndex > target) {
        return false;
    }
    // Decoding on from the held frame costs no more than decoding from the
    // key frame before the target, unless that key frame lies further on.
    const std::int64_t key = KeyFrameBefore(target);
    if (key >= 0) {
        return key <= s.heldIndex + 1;
    }
    return target - s.heldIndex <= kDecodeOnWithoutIndex;
}

bool VideoDecoder::Advance(std::uint32_t target) {
    State& s = *state;
    if (s.heldIndex == target || (s.ended && s.heldIndex >= 0 && s.heldIndex < target)) {
        return true;
    }
    if (DecodeOnTo(target)) {
        if (DecodeUpTo(target) == 1) {
            return true;
        }
        return Fail("frame " + std::to_string(target) + " does not decode");
    }
    // Seek to the key frame before the target. When the first frame there
    // already lies past it (timestamps that run late, an index that points
    // too far), seek further back, down to the start.
    const std::int64_t start = StartTimestamp();
    std::int64_t timestamp = TimestampOfIndex(target);
    for (std::int64_t back = 1;; back *= 2) {
        const bool toStart = timestamp <= start;
        if (!Seek(std::max(timestamp, start), toStart)) {
            return false;
        }
        if (DecodeUpTo(target) == 1) {
            return true;
        }
        if (toStart) {
            return Fail("frame " + std::to_string(target) + " does not decode");
        }
        timestamp = TimestampOfIndex(std::int64_t(target) - back);
    }
}

bool VideoDecoder::DrawFrame(std::uint32_t index, std::uint8_t* bgr, int width, int height,
                             int pitch) {
    if (bgr == nullptr || !UsableSize(width, height) || pitch < width * 3) {
        return Fail("bad destination for a frame");
    }
    if (index >= frameCount) {
        return Fail("frame " + std::to_string(index) + " is past the end (" +
                    std::to_string(frameCount) + " frames)");
    }
    if (!Advance(index)) {
        return false;
    }
    State& s = *state;
    const AVFrame* frame = s.held;
    if (!UsableSize(frame->width, frame->height)) {
        return Fail("a frame of " + std::to_string(frame->width) + " x " +
                    std::to_string(frame->height) + " is not usable");
    }
    s.scaler = sws_getCachedContext(s.scaler, frame->width, frame->height,
                                    static_cast<AVPixelFormat>(frame->format), width, height,
                                    AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (s.scaler == nullptr) {
        return Fail("the frame cannot be converted");
    }
    std::uint8_t* planes[4] = {bgr, nullptr, nullptr, nullptr};
    const int pitches[4] = {pitch, 0, 0, 0};
    if (sws_scale(s.scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches) !=
        height) {
        return Fail("the frame cannot be converted");
    }
    return true;
}

}  // namespace quor::video
