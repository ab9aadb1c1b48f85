// The CPU stages of the p-space v3 and v3.1 masks: each projector's coverage
// picture (coverage count, own edge distance, sum of the covering views'
// edge distances per pixel) into its blend mask.
#include <cmath>
#include <iostream>
#include <limits>
#include <utility>
#include <vector>

#include "oxel/blending/mask_blending.h"

namespace oxel::blending {

namespace {

constexpr float epsilon = 0.001f;

// The least covering count above zero (from 100) and the most (from 0) over
// the picture's inner pixels.
std::pair<float, float> coverage_range(const float_picture<3>& coverage) {
  float base = 100.0f;
  float top = 0.0f;
  for (int y = 1; y < coverage.height() - 1; ++y)
    for (int x = 1; x < coverage.width() - 1; ++x) {
      const float c = std::trunc(coverage.at(x, y) + 0.5f);
      if (c > epsilon && c < base) base = c;
      if (c > top) top = c;
    }
  return {base, top};
}

// Where fewer than the most projectors cover a lit pixel, ten times the
// difference is added, so that the output programs can tell the count apart.
float with_black_level(float weight, float covering, float top) {
  if (covering > epsilon && weight > epsilon && top > 1.0f) weight += (top - std::trunc(covering + 0.5f)) * 10.0f;
  return weight;
}

float nearest_distance(float x, float y, const std::vector<std::pair<int, int>>& points) {
  float best = std::numeric_limits<float>::max();
  for (const auto& [px, py] : points) {
    const float dx = x - static_cast<float>(px);
    const float dy = y - static_cast<float>(py);
    best = std::min(best, dx * dx + dy * dy);
  }
  return std::sqrt(best);
}

}  // namespace

void mask_blending::compute_mask_v3(const float_picture<3>& coverage, float_picture<1>& mask, int projector_index) {
  const int w = coverage.width();
  const int h = coverage.height();
  if (mask.width() != w || mask.height() != h) mask.resize(w, h);
  const auto [base, top] = coverage_range(coverage);
  const float t = base + epsilon;
  // Edge pixels: covered by fewer, next to an overlap pixel. Outer points:
  // the picture's border beside an overlap pixel.
  std::vector<std::pair<int, int>> edge;
  std::vector<std::pair<int, int>> outer;
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      const float v = coverage.at(x, y);
      if (v > epsilon && v < t) {
        if (coverage.at(x + 1, y) > t || coverage.at(x - 1, y) > t || coverage.at(x, y + 1) > t ||
            coverage.at(x, y - 1) > t)
          edge.emplace_back(x, y);
      } else if (v > t) {
        if (x == 1)
          outer.emplace_back(0, y);
        else if (x == w - 2)
          outer.emplace_back(w - 1, y);
        else if (y == 1)
          outer.emplace_back(x, 0);
        else if (y == h - 2)
          outer.emplace_back(x, h - 1);
      }
    }
  std::cout << "\nBlending projector : " << projector_index << "\nEdge pixels : " << edge.size()
            << "\nOuter pixels : " << outer.size() << "\nBase_value: " << base << std::endl;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float v = coverage.at(x, y);
      float weight = v >= epsilon ? 1.0f : 0.0f;
      if (v > t && !edge.empty() && !outer.empty()) {
        const float d_edge = nearest_distance(static_cast<float>(x), static_cast<float>(y), edge);
        const float d_outer = nearest_distance(static_cast<float>(x), static_cast<float>(y), outer);
        weight = d_outer + d_edge > 0.0f ? d_outer / (d_outer + d_edge) : 1.0f;
      } else if (v > t) {
        weight = 1.0f;
      }
      mask.at(x, y) = with_black_level(weight, v, top);
    }
}

void mask_blending::compute_mask_v3_1(const float_picture<3>& coverage, float_picture<1>& mask) {
  const int w = coverage.width();
  const int h = coverage.height();
  if (mask.width() != w || mask.height() != h) mask.resize(w, h);
  const auto [base, top] = coverage_range(coverage);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float v = coverage.at(x, y);
      float weight = 0.0f;
      if (v <= base + epsilon)
        weight = v < epsilon ? 0.0f : 1.0f;
      else
        weight = coverage.at(x, y, 2) > 0.0f ? coverage.at(x, y, 1) * base / coverage.at(x, y, 2) : 1.0f;
      mask.at(x, y) = with_black_level(weight, v, top);
    }
}

}  // namespace oxel::blending
