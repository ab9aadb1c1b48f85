/*
 * Estimates a camera's noise from pictures of the same scene by taking a per-pixel brightness
 * difference in which the scene cancels. The shared template in the internal header then compares
 * neighbouring differences and turns their spread into the deviation of a single picture. A
 * negative result means that the pictures do not tell the noise.
 */
#include "oxel/calibration/camera_noise.h"

#include <algorithm>
#include <cstdint>

#include "calibration_core/src/camera_noise_internal.h"

namespace oxel::calibration {

namespace {

// The brightness of pixel i: the sum of its three channels (0 .. 765), three
// times its intensity, so that a grey camera's levels keep their steps.
int level_of(const std::uint8_t* pixels, std::size_t i) {
  const std::uint8_t* at = pixels + i * 3;
  return at[0] + at[1] + at[2];
}

// Guards the raw indexing below: equal sizes, nothing empty, and at least three bytes a pixel.
bool same_size(const picture<3>& a, const picture<3>& b) {
  return a.width() == b.width() && a.height() == b.height() && a.byte_count() == b.byte_count() &&
         a.byte_count() >= static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height()) * 3 &&
         a.width() > 0 && a.height() > 0;
}

}  // namespace

// An even brightness change between the pictures does no harm: if b is 6 levels brighter
// everywhere, neighbouring differences both carry the 6 and it drops out.
double camera_noise(const picture<3>& a, const picture<3>& b) {
  if (!same_size(a, b)) return -1.0;
  const std::uint8_t* pa = a.data();
  const std::uint8_t* pb = b.data();
  const int w = a.width(), h = a.height();
  return detail::noise_from_neighbour_differences(
      [pa, pb, w, h](std::size_t i, int margin, int* d) {
        if (!detail::within_scale(pa, i, w, h, margin) || !detail::within_scale(pb, i, w, h, margin)) return false;
        *d = level_of(pb, i) - level_of(pa, i);
        return true;
      },
      a.width(), a.height(), 2);
}

double inverse_pairs_noise(const picture<3>& a, const picture<3>& a_inverse, const picture<3>& b,
                           const picture<3>& b_inverse) {
  if (!same_size(a, a_inverse) || !same_size(a, b) || !same_size(a, b_inverse)) return -1.0;
  const std::uint8_t* p[4] = {a.data(), a_inverse.data(), b.data(), b_inverse.data()};
  const int w = a.width(), h = a.height();
  // The sum of one pair is subtracted from the sum of the other, so four pictures' noise enters
  // each difference, and the count of 4 lets the template divide by sqrt(8).
  return detail::noise_from_neighbour_differences(
      [p, w, h](std::size_t i, int margin, int* d) {
        for (const std::uint8_t* q : p)
          if (!detail::within_scale(q, i, w, h, margin)) return false;
        *d = level_of(p[2], i) + level_of(p[3], i) - level_of(p[0], i) - level_of(p[1], i);
        return true;
      },
      a.width(), a.height(), 4);
}

// Pairs with an index out of range or without an estimate are skipped. Estimates of -1, 0.8 and
// 0.5 give 0.5; with no usable pair the result stays -1.
double least_camera_noise(const std::vector<picture<3>>& pictures,
                          const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  double least = -1.0;
  for (const auto& [first, second] : pairs) {
    if (first >= pictures.size() || second >= pictures.size()) continue;
    const double noise = camera_noise(pictures[first], pictures[second]);
    if (noise >= 0.0 && (least < 0.0 || noise < least)) least = noise;
  }
  return least;
}

}  // namespace oxel::calibration
