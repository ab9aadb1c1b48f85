#pragma once

#include <cstdint>
#include <vector>

#include "oxel/vision/blob.h"

namespace oxel::vision {

// Gives the blobs of successive frames persistent ids, ages and velocities.
class blob_tracker {
 public:
  // Gives each blob an id, an age and a velocity from the previous list and
  // keeps a copy of the list as the new previous list. With no previous list
  // every blob takes a fresh id (the counter + 1) at age 0 without motion;
  // with one blob in both lists the blob carries the previous one on,
  // however far it went; else blobs and previous blobs are paired in rounds
  // by squared centre distance (every unpaired new blob proposes to its
  // nearest free previous blob, which takes the nearest proposer, the lower
  // index on a tie) and the new blobs left over take fresh ids. An empty list
  // ends every track.
  void track(std::vector<blob>& blobs);

  const std::vector<blob>& previous() const { return previous_; }
  // The last id given.
  std::int32_t counter() const { return counter_; }

 private:
  void carry_on(blob& b, const blob& before) const;
  void start(blob& b);
  std::vector<blob> previous_;
  std::int32_t counter_ = 0;
};

}  // namespace oxel::vision
