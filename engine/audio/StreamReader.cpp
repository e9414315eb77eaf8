/*
 * Moves a streamed sound's frames from a decoder to the mixer through a ring buffer. service()
 * decodes blocks under decodeMutex and copies them in under ringMutex; read() copies them out
 * under ringMutex alone, so the mixer waits only for a copy. Seeks bump epoch so that blocks
 * decoded for the old place are dropped. Loop points are queued in wraps so the consumer resets
 * its file position where the decoder started over. StreamThread keeps the list of readers and
 * calls service() on each every few milliseconds or when woken.
 */
#include "audio/StreamReader.h"

#include <algorithm>
#include <chrono>

namespace quor::audio {

std::shared_ptr<StreamReader> StreamReader::open(const std::string& path, std::int64_t startFrame,
                                                 int loops, AudioResult* result,
                                                 std::string* error) {
    auto reader = std::make_shared<StreamReader>();
    *result = reader->decoder.open(path, error);
    if (*result != AudioResult::Ok) {
        return nullptr;
    }
    // Two floats per ring frame; decoded holds one block in the file's channel count, and stereo
    // holds the same block after conversion.
    reader->ring.assign(static_cast<std::size_t>(kRingFrames) * 2, 0.0f);
    reader->decoded.resize(static_cast<std::size_t>(kBlockFrames) * reader->decoder.channels());
    reader->stereo.resize(static_cast<std::size_t>(kBlockFrames) * 2);
    reader->consumerLoops = loops;
    reader->decoderLoops = loops;
    // A later start is served as a pending seek; position is set now so the first frames read
    // report startFrame.
    if (startFrame > 0) {
        reader->seekPending = true;
        reader->seekTarget = startFrame;
        reader->position = startFrame;
    }
    // Fills the ring on the calling thread before the reader is handed out.
    reader->service();
    return reader;
}

bool StreamReader::service() {
    // Held for the whole pass, so two threads never drive the decoder at once; ringMutex is taken
    // only briefly inside.
    std::lock_guard<std::mutex> decodeLock(decodeMutex);
    bool progress = false;
    while (!retired.load()) {
        std::int64_t target = -1;
        bool rewind = false;
        std::uint64_t startEpoch = 0;
        {
            std::lock_guard<std::mutex> lock(ringMutex);
            if (seekPending) {
                target = seekTarget;
                seekPending = false;
            } else if (rewindPending) {
                rewind = true;
                rewindPending = false;
            } else if (endAt != kNoEnd || wrapCount == kMaxWraps ||
                       kRingFrames - (written - consumed) < kBlockFrames) {
                break;
            }
            if (finished) {
                break;
            }
            // Remembered so that a seek arriving while the lock is dropped is noticed afterwards.
            startEpoch = epoch;
        }
        if (target >= 0) {
            rewound = false;
            // A failed seek ends the stream where it stands, unless a newer seek has replaced this
            // one in the meantime.
            if (!decoder.seek(target)) {
                std::lock_guard<std::mutex> lock(ringMutex);
                if (epoch == startEpoch) {
                    endAt = written;
                }
            }
            continue;
        }
        if (rewind) {
            decoder.seek(0);
            rewound = true;
            continue;
        }
        // Decoding runs without ringMutex, so read(), seek() and setLoops() are not held up by the
        // decoder.
        const std::int64_t got = decoder.read(decoded.data(), kBlockFrames);
        ToStereo(decoded.data(), decoder.channels(), got, stereo.data());
        std::lock_guard<std::mutex> lock(ringMutex);
        if (epoch != startEpoch) {
            // A seek arrived while decoding: these frames belong to the old
            // place; the next pass serves the seek.
            continue;
        }
        for (std::int64_t i = 0; i < got; ++i) {
            // written grows without bound; the slot is that count modulo the ring size, times two
            // for stereo.
            const std::size_t slot = static_cast<std::size_t>((written + i) % kRingFrames) * 2;
            ring[slot] = stereo[i * 2];
            ring[slot + 1] = stereo[i * 2 + 1];
        }
        written += static_cast<std::uint64_t>(got);
        if (got > 0) {
            rewound = false;
            progress = true;
        }
        if (got < kBlockFrames) {
            // The end of the file (or a decoding error, which ends it too).
            // A pass that gave nothing after a rewind means the file has no
            // audio to loop over.
            if (decoderLoops != 0 && !rewound) {
                if (decoderLoops > 0) {
                    --decoderLoops;
                }
                // The wrap records, in written frames, where the next pass begins; read() resets
                // position to 0 on reaching it.
                wraps[(wrapHead + wrapCount) % kMaxWraps] = written;
                ++wrapCount;
                rewindPending = true;
            } else {
                endAt = written;
            }
        }
    }
    return progress;
}

int StreamReader::read(float* out, std::int64_t* positions, int count, bool* ended) {
    std::lock_guard<std::mutex> lock(ringMutex);
    *ended = false;
    int done = 0;
    while (done < count && !finished) {
        // At a loop point: the consumer has read every frame of the previous pass.
        if (wrapCount > 0 && wraps[wrapHead] == consumed) {
            if (consumerLoops == 0) {
                // The decoder ran ahead into a pass the channel will not
                // play (its loop count was lowered): the stream ends here.
                finished = true;
                break;
            }
            wrapHead = (wrapHead + 1) % kMaxWraps;
            --wrapCount;
            position = 0;
            if (consumerLoops > 0) {
                --consumerLoops;
            }
            continue;
        }
        // Caught up with the decoder; without a known end this is an underrun, and fewer frames
        // come back with *ended false.
        if (consumed == written) {
            finished = endAt != kNoEnd && consumed >= endAt;
            break;
        }
        std::uint64_t limit = written;
        // A run never crosses the next loop point, so positions restart at 0 exactly there: with
        // wraps[wrapHead] 5000, consumed 4900 and count 256, 100 frames come out and then the loop
        // point is handled.
        if (wrapCount > 0) {
            limit = std::min(limit, wraps[wrapHead]);
        }
        const int run = static_cast<int>(std::min<std::uint64_t>(count - done, limit - consumed));
        for (int i = 0; i < run; ++i) {
            const std::size_t slot = static_cast<std::size_t>((consumed + i) % kRingFrames) * 2;
            out[(done + i) * 2] = ring[slot];
            out[(done + i) * 2 + 1] = ring[slot + 1];
            positions[done + i] = position + i;
        }
        consumed += static_cast<std::uint64_t>(run);
        position += run;
        done += run;
    }
    *ended = finished;
    return done;
}

void StreamReader::seek(std::int64_t frame) {
    std::lock_guard<std::mutex> lock(ringMutex);
    // The new epoch makes service() discard any block it is decoding for the old place.
    ++epoch;
    seekPending = true;
    seekTarget = frame;
    rewindPending = false;
    written = consumed = 0;
    endAt = kNoEnd;
    finished = false;
    wrapHead = wrapCount = 0;
    position = frame;
    // Passes decoded ahead were dropped with the ring, so the decoder again has the consumer's
    // loops to start.
    decoderLoops = consumerLoops;
}

void StreamReader::setLoops(int loops) {
    std::lock_guard<std::mutex> lock(ringMutex);
    consumerLoops = loops;
    // Reopens a stream whose decoder had met its final end, as long as the consumer has not
    // finished, no seek is pending and the wrap queue has room. The decoder's own count then
    // leaves out passes already queued: loops 3 with one wrap queued leaves it 2.
    if (loops != 0 && endAt != kNoEnd && !finished && !seekPending && wrapCount < kMaxWraps) {
        // The decoder had met the end for good: let it start another pass.
        endAt = kNoEnd;
        wraps[(wrapHead + wrapCount) % kMaxWraps] = written;
        ++wrapCount;
        rewindPending = true;
    }
    // Loops already decoded ahead count against the new number.
    decoderLoops = loops < 0 ? -1 : std::max(0, loops - wrapCount);
}

StreamThread::~StreamThread() {
    stop();
}

void StreamThread::start() {
    // A second start while the thread runs does nothing.
    if (thread.joinable()) {
        return;
    }
    stopping = false;
    thread = std::thread([this] { run(); });
}

void StreamThread::stop() {
    if (!thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so the wait's predicate cannot miss it between its check and its
        // sleep.
        stopping = true;
    }
    signal.notify_one();
    thread.join();
}

void StreamThread::add(std::shared_ptr<StreamReader> reader) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        readers.push_back(std::move(reader));
        woken = true;
    }
    signal.notify_one();
}

void StreamThread::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        woken = true;
    }
    signal.notify_one();
}

void StreamThread::serviceAll() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Retired readers are dropped under the mutex and the rest are copied into working, so
        // servicing runs without the mutex and add() and wake() are not blocked by decoding.
        readers.erase(std::remove_if(readers.begin(), readers.end(),
                                     [](const auto& r) { return r->isRetired(); }),
                      readers.end());
        working = readers;
    }
    for (const auto& reader : working) {
        reader->service();
    }
    // Clearing may drop the last reference to a reader, which then is freed here and not under any
    // lock.
    working.clear();
}

void StreamThread::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    readers.clear();
}

void StreamThread::run() {
    // Five milliseconds is half a device buffer: a ring never drains by
    // more than a fraction of its 0.34 s between two visits.
    constexpr auto kPeriod = std::chrono::milliseconds(5);
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        // Returns on a wake, on stop or after kPeriod; resetting woken means one wake causes one
        // extra pass.
        signal.wait_for(lock, kPeriod, [this] { return stopping || woken; });
        woken = false;
        if (stopping) {
            break;
        }
        readers.erase(std::remove_if(readers.begin(), readers.end(),
                                     [](const auto& r) { return r->isRetired(); }),
                      readers.end());
        working = readers;
        // Released while servicing so add(), wake() and stop() do not wait for decoding.
        lock.unlock();
        for (const auto& reader : working) {
            reader->service();
        }
        // Readers whose channel has let go may be freed here, off the
        // mixer's thread.
        working.clear();
        lock.lock();
    }
}

}  // namespace quor::audio
