#pragma once
// How a test camera turns the light on its sensor into levels, picture by
// picture: a light of each picture's own (a rolling shutter's bands under a
// flickering light, an exposure that drifts) and a response that need not be
// linear (a gamma, as most cameras deliver by default).
#include <algorithm>
#include <cmath>
#include <random>

namespace oxel::calibration::structured_light_test {

struct camera_response {
  // Each picture's light: row y times 1 + bands sin(2 pi y / band_period + a
  // phase of its own), all of it times 1 + drift u (u within -1 and 1, its own).
  double bands = 0;
  double band_period = 40;
  double drift = 0;
  // Each level v (0 to 255, the light with the noise) read as 255 (v / 255)^(1 / gamma).
  double gamma = 1;

  // One picture's draws of its light.
  struct picture_light {
    double exposure = 1;
    double phase = 0;
  };
  picture_light draw(std::mt19937& draws) const {
    std::uniform_real_distribution<double> unit;
    picture_light light;
    light.exposure = 1.0 + drift * (2.0 * unit(draws) - 1.0);
    light.phase = 2.0 * 3.14159265358979 * unit(draws);
    return light;
  }
  // What the picture's light does to the light of row y.
  double shade(const picture_light& light, int y) const {
    return light.exposure * (1.0 + bands * std::sin(2.0 * 3.14159265358979 * y / band_period + light.phase));
  }
  // The level read for a light of `value` (0 to 255 where the response is linear), not yet quantised.
  double level(double value) const {
    const double v = std::clamp(value, 0.0, 255.0);
    return gamma == 1.0 ? v : 255.0 * std::pow(v / 255.0, 1.0 / gamma);
  }
};

}  // namespace oxel::calibration::structured_light_test
