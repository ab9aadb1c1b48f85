#pragma once

#include <cstdint>
#include <string>

#include "oxel/picture/picture.h"

namespace oxel::calibration {

// Where the pictures of one pattern sequence are stored: the path of its
// files without frame number and extension, and how many frames it has.
//
// A run marks a set as cut before it stores the set's first picture and
// takes the mark away only once the whole run finished, so a run that was
// refused or stopped leaves every set it wrote into marked: the pictures
// there may be partly of an earlier run, and nothing may decode them. A set
// without the mark (as every set stored before there were marks) is whole.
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

  // The mark of a cut set, beside its pictures.
  std::string get_cut_mark_path() const { return prefix_ + "unfinished.txt"; }
  // Whether the set carries the mark; false without a prefix.
  bool is_cut() const;
  // Puts the mark down (written whole or not at all); false, with the
  // reason, when it cannot be written. Nothing without a prefix.
  bool mark_cut(std::string* why = nullptr) const;
  // Takes the mark away; false, with the reason, when it stays.
  bool clear_cut(std::string* why = nullptr) const;
};

}  // namespace oxel::calibration
