/*
 * Turns the newest stretch of a sample buffer into one level per frequency band. The stretch is
 * cut to a power of two, windowed and transformed in place; each band then sums the power of its
 * bins, which is scaled back to the peak of an equivalent sine. The work keeps no state between
 * calls.
 */
#include "oxel/audio/band_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>

namespace oxel::audio {

namespace {

// In-place radix-2 transform; `values.size()` is a power of two.
void transform(std::vector<std::complex<double>>& values) {
  const std::size_t n = values.size();
  // Puts the values in bit-reversed order, which lets the passes below work in place. j counts up
  // with its carry running from the top bit down: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
  // Swapping only when i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; (j & bit) != 0; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(values[i], values[j]);
  }
  // Each pass joins neighbouring transforms of length / 2 into ones of `length`, so the halves
  // must be finished first.
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
    const std::complex<double> unit(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += length) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < length / 2; ++k) {
        const std::complex<double> even = values[start + k];
        const std::complex<double> odd = values[start + k + length / 2] * w;
        values[start + k] = even + odd;
        values[start + k + length / 2] = even - odd;
        w *= unit;
      }
    }
  }
}

// Returns n itself when it is a power of two, and 1000 gives 512; for 0 it gives 1.
std::size_t power_of_two_below(std::size_t n) {
  std::size_t p = 1;
  while (p * 2 <= n) p *= 2;
  return p;
}

}  // namespace

std::vector<double> measure_band_levels(const std::vector<float>& samples, int sample_rate,
                                        const std::vector<band_bounds>& bands) {
  std::vector<double> levels(bands.size(), 0.0);
  constexpr std::size_t least_samples = 16;
  if (samples.size() < least_samples || sample_rate <= 0 || bands.empty()) return levels;
  const std::size_t n = power_of_two_below(samples.size());
  // The newest samples, under a Hann window.
  const std::size_t first = samples.size() - n;
  std::vector<std::complex<double>> spectrum(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    spectrum[i] = static_cast<double>(samples[first + i]) * window;
  }
  transform(spectrum);
  const double bin_width = static_cast<double>(sample_rate) / static_cast<double>(n);
  const std::size_t last_bin = n / 2;
  // A sine of peak A puts A^2 N^2 3/32 into the positive bins under a Hann
  // window (its power A^2/2 times the window's mean square 3/8, by Parseval).
  const double sine_power_per_square_peak = 3.0 * static_cast<double>(n) * static_cast<double>(n) / 32.0;
  for (std::size_t b = 0; b < bands.size(); ++b) {
    const band_bounds& band = bands[b];
    // Written as a negation so that a NaN bound is skipped too; a skipped band keeps level 0.
    if (!(band.high_frequency > band.low_frequency) || band.low_frequency < 0.0) continue;
    // Rounding both bounds up makes the range half-open, so bands that share a bound never count a
    // bin twice. At 48000 Hz and n = 1024 a bin is 46.875 Hz wide, and 100 to 200 Hz takes bins 3
    // and 4.
    auto low = static_cast<std::size_t>(std::ceil(band.low_frequency / bin_width));
    auto high = static_cast<std::size_t>(std::ceil(band.high_frequency / bin_width));  // past the band
    // No bin lies inside the band. With the same bins, 100 to 120 Hz gives 3 for both ends, and
    // its centre at 2.35 picks bin 2.
    if (high <= low) {
      low = static_cast<std::size_t>(std::lround((band.low_frequency + band.high_frequency) / 2.0 / bin_width));
      high = low + 1;
    }
    // Bin 0 holds the constant offset, not a tone, and bins past n / 2 mirror the lower ones. A
    // band left without bins sums to 0.
    low = std::max<std::size_t>(low, 1);
    high = std::min(high, last_bin + 1);
    double power = 0.0;
    for (std::size_t k = low; k < high; ++k) power += std::norm(spectrum[k]);
    levels[b] = std::clamp(std::sqrt(power / sine_power_per_square_peak), 0.0, 1.0);
  }
  return levels;
}

}  // namespace oxel::audio
