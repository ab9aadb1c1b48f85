/*
 * Turns separate lists of blobs into tracks by pairing each list with a copy of the one before it.
 * A pair hands on id and age, and the shift between its centres becomes the velocity; a blob
 * without a partner starts a new track. Lists must come in frame order, since motion is measured
 * per call and not per unit of time.
 */
#include "oxel/vision/blob_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace oxel::vision {

// A centre that moves from (0.50, 0.40) to (0.53, 0.44) gets velocity (0.03, 0.04) and speed 0.05.
void blob_tracker::carry_on(blob& b, const blob& before) const {
  b.id = before.id;
  b.age = before.age + 1;
  b.velocity = b.center - before.center;
  b.speed = std::hypot(b.velocity.x(), b.velocity.y());
}

// The counter is not set back when a track ends, so its id does not come up again.
void blob_tracker::start(blob& b) {
  b.id = ++counter_;
  b.age = 0;
  b.velocity = {0.0, 0.0};
  b.speed = 0.0;
}

void blob_tracker::track(std::vector<blob>& blobs) {
  if (previous_.empty()) {
    for (blob& b : blobs) start(b);
  } else if (blobs.size() == 1 && previous_.size() == 1) {
    carry_on(blobs.front(), previous_.front());
  } else if (!blobs.empty()) {
    const auto distance = [&](std::size_t i, std::size_t j) {
      const double x = blobs[i].center.x() - previous_[j].center.x();
      const double y = blobs[i].center.y() - previous_[j].center.y();
      return x * x + y * y;
    };
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> partner(blobs.size(), none);  // previous index of each new blob
    std::vector<bool> taken(previous_.size(), false);
    std::vector<std::size_t> proposer(previous_.size());
    std::size_t free_previous = previous_.size();
    bool proposing = true;
    // Each round with a proposal takes at least one previous blob, so the loop ends. With previous
    // blobs at x = 0 and 1 and new ones at 0.1 and 0.2, both propose to 0, which takes 0.1; in the
    // second round 0.2 gets 1, the only one left, however far away it is.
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
  // Replaced last, because carry_on reads the old list. A previous blob without a partner is
  // forgotten here, so one missed frame ends its track.
  previous_ = blobs;
}

}  // namespace oxel::vision
