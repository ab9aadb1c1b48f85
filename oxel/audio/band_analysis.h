#pragma once

#include <vector>

namespace oxel::audio {

// One band of an analysis: its bounding frequencies in Hz.
struct band_bounds {
  double low_frequency = 0.0;
  double high_frequency = 0.0;
};

// The level of each band in a stretch of sound: the peak of a sine that would
// carry the band's share of the stretch's power, as a share of full scale
// (a sine of peak 0.5 inside one band gives that band 0.5). The stretch is
// windowed and transformed as one block, its length cut to a power of two; a
// band narrower than the transform's bins takes the bin nearest its centre.
// Levels are clamped to 0 ... 1; silence or too few samples give zeros.
std::vector<double> measure_band_levels(const std::vector<float>& samples, int sample_rate,
                                        const std::vector<band_bounds>& bands);

}  // namespace oxel::audio
