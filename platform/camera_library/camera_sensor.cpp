#include "platform/camera_library/camera_sensor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace platform::camera_library {

namespace {

// Normal deviates for the sensor noise: a fixed table drawn once, picked by
// a hash of the seed, the frame and the pixel, so that a frame shows the same
// noise however often it is drawn and each frame new noise.
const std::vector<float>& normal_table() {
  static const std::vector<float> table = [] {
    std::vector<float> values(1u << 16);
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    const auto uniform = [&state] {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    };
    for (std::size_t i = 0; i < values.size(); i += 2) {
      const double r = std::sqrt(-2.0 * std::log(uniform()));
      const double a = 6.283185307179586 * uniform();
      values[i] = static_cast<float>(r * std::cos(a));
      values[i + 1] = static_cast<float>(r * std::sin(a));
    }
    return values;
  }();
  return table;
}

std::uint64_t frame_seed(const sensor_model& sensor, int frame_id) {
  return mix_bits(sensor.seed * 0x100000001b3ull + static_cast<std::uint64_t>(frame_id));
}

// A draw in [0, 1) of the frame, one per `salt`.
double frame_draw(const sensor_model& sensor, int frame_id, std::uint64_t salt) {
  return static_cast<double>(mix_bits(frame_seed(sensor, frame_id) ^ salt) >> 11) / 9007199254740992.0;
}

}  // namespace

std::uint64_t mix_bits(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

double exposure_gain(const sensor_model& sensor, int frame_id, double row) {
  double gain = 1.0;
  if (sensor.drift > 0.0) gain *= 1.0 + sensor.drift * (2.0 * frame_draw(sensor, frame_id, 0x5851f42d4c957f2dull) - 1.0);
  if (sensor.bands > 0.0 && sensor.band_period > 0.0) {
    constexpr double turn = 6.283185307179586;
    const double phase = turn * frame_draw(sensor, frame_id, 0x14057b7ef767814full);
    gain *= 1.0 + sensor.bands * std::sin(turn * row / sensor.band_period + phase);
  }
  return gain;
}

void expose(const std::vector<float>& light, int width, int height, int channels, int frame_height,
            const sensor_model& sensor, int frame_id, int pitch, int bytes, std::uint8_t* buffer) {
  const std::vector<float>& normal = normal_table();
  const std::uint64_t seed = frame_seed(sensor, frame_id);
  const bool gained = sensor.drift > 0.0 || sensor.bands > 0.0;
  // The response is taken on the light as the sensor gathered it, noise
  // included, before the levels are quantised.
  const bool curved = sensor.gamma != 1.0;
  const double exponent = 1.0 / sensor.gamma;
  const auto respond = [exponent](double value) { return 255.0 * std::pow(value / 255.0, exponent); };
  const double row_height = static_cast<double>(frame_height) / height;
  for (int py = 0; py < height; ++py) {
    const double gain = gained ? exposure_gain(sensor, frame_id, (py + 0.5) * row_height) : 1.0;
    std::uint8_t* p = buffer + static_cast<std::size_t>(py) * static_cast<std::size_t>(pitch);
    for (int px = 0; px < width; ++px, p += bytes) {
      const std::size_t i = static_cast<std::size_t>(py) * width + px;
      std::uint8_t v[3] = {0, 0, 0};
      for (int k = 0; k < channels; ++k) {
        double value = light[i * channels + k];
        if (gained) value *= gain;
        if (sensor.noise > 0.0) value += sensor.noise * normal[mix_bits(seed + i * 3 + k) & 0xffff];
        if (curved) value = respond(std::clamp(value, 0.0, 255.0));
        v[k] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
      }
      if (bytes == 1) {
        p[0] = v[0];
        continue;
      }
      if (channels == 1) v[1] = v[2] = v[0];
      p[0] = v[0];
      p[1] = v[1];
      p[2] = v[2];
      p[3] = 255;
    }
  }
}

}  // namespace platform::camera_library
