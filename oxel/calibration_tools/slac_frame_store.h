#pragma once

#include <cstdint>
#include <string>

#include "oxel/picture/picture.h"

namespace oxel::calibration {

// Where the pictures of one pattern sequence are stored: the path of its
// files without frame number and extension, and how many frames it has.
struct slac_frame_store {
  std::uint64_t frame_count_ = 0;
  std::string prefix_;

  std::string get_frame_path(std::uint64_t index) const { return prefix_ + std::to_string(index) + ".ppm"; }
  // Nothing for an empty picture or without a prefix (the output takes no part).
  void save_frame(const picture<3>& frame, std::uint64_t index) const {
    if (frame.width() <= 0 || frame.height() <= 0 || prefix_.empty()) return;
    picture<3>::save_ppm(get_frame_path(index), frame);
  }
  // Empty when the file cannot be read (the picture service logs why).
  picture<3> load_frame(std::uint64_t index) const {
    picture<3> frame;
    if (!picture<3>::load_ppm(get_frame_path(index), frame)) return {};
    return frame;
  }
};

}  // namespace oxel::calibration
