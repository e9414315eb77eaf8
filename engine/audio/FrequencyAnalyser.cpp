/*
 * Turns a block of samples into windowed magnitude spectra with kissfft. Each pair of transform
 * size and window kind gets a Plan holding the FFT setup, the window table and its sum, built on
 * first use and kept for later calls. analyse multiplies the samples by the window, runs the real
 * transform and scales each bin so that a sine's amplitude reads directly.
 */
#include "audio/FrequencyAnalyser.h"

#include <kiss_fftr.h>

#include <cmath>

namespace quor::audio {

struct FrequencyAnalyser::Plan {
    int size = 0;
    SpectrumWindow kind = WINDOW_RECT;
    kiss_fftr_cfg fft = nullptr;
    std::vector<float> window;
    std::vector<kiss_fft_cpx> bins;
    // Sum of the window: a sine of amplitude A centred on a bin gives a
    // magnitude of A × sum / 2 there.
    float sum = 0.0f;

    ~Plan() {
        if (fft != nullptr) {
            kiss_fftr_free(fft);
        }
    }
};

namespace {

constexpr double kPi = 3.14159265358979323846;

double WindowValue(SpectrumWindow kind, int n, int size) {
    // x runs from 0 to 1 inclusive across the block, so each window is symmetric with its ends at
    // n = 0 and n = size - 1.
    const double x = static_cast<double>(n) / (size - 1);
    switch (kind) {
        case WINDOW_TRIANGLE:
            return 1.0 - std::fabs(2.0 * x - 1.0);
        case WINDOW_HAMMING:
            return 0.54 - 0.46 * std::cos(2 * kPi * x);
        case WINDOW_HANNING:
            return 0.5 - 0.5 * std::cos(2 * kPi * x);
        case WINDOW_BLACKMAN:
            return 0.42 - 0.5 * std::cos(2 * kPi * x) + 0.08 * std::cos(4 * kPi * x);
        case WINDOW_BLACKMANHARRIS:
            return 0.35875 - 0.48829 * std::cos(2 * kPi * x) + 0.14128 * std::cos(4 * kPi * x) -
                   0.01168 * std::cos(6 * kPi * x);
        case WINDOW_RECT:
        default:
            return 1.0;
    }
}

bool IsPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

}  // namespace

FrequencyAnalyser::FrequencyAnalyser() = default;
FrequencyAnalyser::~FrequencyAnalyser() = default;

FrequencyAnalyser::Plan* FrequencyAnalyser::planFor(int size, SpectrumWindow kind) {
    for (const auto& plan : plans) {
        if (plan->size == size && plan->kind == kind) {
            return plan.get();
        }
    }
    auto plan = std::make_unique<Plan>();
    plan->size = size;
    plan->kind = kind;
    plan->fft = kiss_fftr_alloc(size, 0, nullptr, nullptr);
    // A failed allocation returns null without caching the plan, so a later call tries again.
    if (plan->fft == nullptr) {
        return nullptr;
    }
    plan->window.resize(static_cast<std::size_t>(size));
    // A real transform of size samples yields size / 2 + 1 complex bins, from 0 Hz up to the
    // Nyquist bin.
    plan->bins.resize(static_cast<std::size_t>(size / 2 + 1));
    double sum = 0.0;
    for (int n = 0; n < size; ++n) {
        const double w = WindowValue(kind, n, size);
        plan->window[static_cast<std::size_t>(n)] = static_cast<float>(w);
        sum += w;
    }
    plan->sum = static_cast<float>(sum);
    plans.push_back(std::move(plan));
    return plans.back().get();
}

bool FrequencyAnalyser::analyse(const float* samples, int values, SpectrumWindow kind, float* out) {
    if (samples == nullptr || out == nullptr || !IsPowerOfTwo(values) ||
        values < kMinSpectrumValues || values > kMaxSpectrumValues || kind < WINDOW_RECT ||
        kind > WINDOW_BLACKMANHARRIS) {
        return false;
    }
    // The transform covers 2 × values samples, so values 512 reads 1024 samples and fills output
    // bins 0 to 511.
    const int size = values * 2;
    Plan* plan = planFor(size, kind);
    if (plan == nullptr) {
        return false;
    }
    windowed.resize(static_cast<std::size_t>(size));
    for (int n = 0; n < size; ++n) {
        windowed[static_cast<std::size_t>(n)] =
            samples[n] * plan->window[static_cast<std::size_t>(n)];
    }
    // spectrum points into the plan's bin buffer, which kiss_fftr fills on the next line.
    const kiss_fft_cpx* spectrum = plan->bins.data();
    kiss_fftr(plan->fft, windowed.data(), plan->bins.data());
    // A real sine splits its energy between bin k and its mirror: double
    // every bin but 0 Hz so that the amplitude reads directly.
    const float scale = 2.0f / plan->sum;
    // 0 Hz has no mirror, so it is divided by the sum alone: a constant c over a 128-sample
    // rectangular window gives c × 128, which reads c.
    out[0] = std::hypot(spectrum[0].r, spectrum[0].i) / plan->sum;
    for (int k = 1; k < values; ++k) {
        // A full-scale sine on bin k of that window gives 64 there, and 64 × 2 / 128 reads 1.0;
        // only bins below values are written, so the Nyquist bin is dropped.
        out[k] = std::hypot(spectrum[k].r, spectrum[k].i) * scale;
    }
    return true;
}

}  // namespace quor::audio
