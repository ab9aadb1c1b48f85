#include "oxel/vision/blob_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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
  } else if (!blobs.empty()) {
    const auto distance = [&](std::size_t i, std::size_t j) {
      const double x = blobs[i].center_x - previous_[j].center_x;
      const double y = blobs[i].center_y - previous_[j].center_y;
      return x * x + y * y;
    };
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> partner(blobs.size(), none);  // previous index of each new blob
    std::vector<bool> taken(previous_.size(), false);
    std::vector<std::size_t> proposer(previous_.size());
    std::size_t free_previous = previous_.size();
    bool proposing = true;
    while (proposing && free_previous > 0) {
      proposing = false;
      std::fill(proposer.begin(), proposer.end(), none);
      for (std::size_t i = 0; i < blobs.size(); ++i) {
        if (partner[i] != none) continue;
        std::size_t nearest = none;
        for (std::size_t j = 0; j < previous_.size(); ++j)
          if (!taken[j] && (nearest == none || distance(i, j) < distance(i, nearest))) nearest = j;
        if (nearest == none) continue;
        proposing = true;
        // Proposers come in index order: a later one wins only when strictly nearer.
        if (proposer[nearest] == none || distance(i, nearest) < distance(proposer[nearest], nearest))
          proposer[nearest] = i;
      }
      for (std::size_t j = 0; j < previous_.size(); ++j) {
        if (proposer[j] == none) continue;
        partner[proposer[j]] = j;
        taken[j] = true;
        --free_previous;
      }
    }
    for (std::size_t i = 0; i < blobs.size(); ++i) {
      if (partner[i] != none) carry_on(blobs[i], previous_[partner[i]]);
      else start(blobs[i]);
    }
  }
  previous_ = blobs;
}

}  // namespace oxel::vision
