// Magnitude spectra through kissfft. Internal to the audio layer.
#pragma once

#include <memory>
#include <vector>

#include "audio/AudioTypes.h"

namespace quor::audio {

class FrequencyAnalyser {
public:
    FrequencyAnalyser();
    ~FrequencyAnalyser();
    FrequencyAnalyser(const FrequencyAnalyser&) = delete;
    FrequencyAnalyser& operator=(const FrequencyAnalyser&) = delete;

    // `samples` holds 2 × values samples, oldest first; `out` receives
    // `values` linear magnitudes from 0 Hz up to just below half the rate.
    // They are scaled by the window's sum, so a full-scale sine centred on
    // a bin reads 1.0 there whatever the window. `values` must be a power
    // of two between kMinSpectrumValues and kMaxSpectrumValues.
    bool analyse(const float* samples, int values, SpectrumWindow window, float* out);

private:
    struct Plan;
    Plan* planFor(int size, SpectrumWindow window);

    std::vector<std::unique_ptr<Plan>> plans;
    std::vector<float> windowed;
};

}  // namespace quor::audio
