#include "oxel/vision/blob_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>

namespace oxel::vision {

void blob_tracker::carry_on(blob_record& blob, const blob_record& before) const {
  blob.id = before.id;
  blob.age = before.age + 1;
  blob.velocity_x = blob.center_x - before.center_x;
  blob.velocity_y = blob.center_y - before.center_y;
  blob.speed = std::hypot(blob.velocity_x, blob.velocity_y);
}

void blob_tracker::start(blob_record& blob) {
  blob.id = ++counter_;
  blob.age = 0;
  blob.velocity_x = 0.0;
  blob.velocity_y = 0.0;
  blob.speed = 0.0;
}

void blob_tracker::update(std::vector<blob_record>& blobs) {
  if (previous_.empty()) {
    for (blob_record& b : blobs) start(b);
  } else if (blobs.size() == 1 && previous_.size() == 1) {
    carry_on(blobs.front(), previous_.front());
  } else {
    std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < blobs.size(); ++i)
      for (std::size_t j = 0; j < previous_.size(); ++j) {
        const double d =
            std::hypot(blobs[i].center_x - previous_[j].center_x, blobs[i].center_y - previous_[j].center_y);
        if (d < max_distance) pairs.emplace_back(d, i, j);
      }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    std::vector<bool> matched(blobs.size(), false);
    std::vector<bool> taken(previous_.size(), false);
    for (const auto& [d, i, j] : pairs) {
      if (matched[i] || taken[j]) continue;
      matched[i] = true;
      taken[j] = true;
      carry_on(blobs[i], previous_[j]);
    }
    for (std::size_t i = 0; i < blobs.size(); ++i)
      if (!matched[i]) start(blobs[i]);
  }
  previous_ = blobs;
}

}  // namespace oxel::vision
