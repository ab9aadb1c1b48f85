#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "oxel/picture/picture.h"
#include "platform/os/atomic_file.h"

namespace oxel::calibration {

// How the stored pictures and their marks reach the disk: a file is written
// whole or not at all and is on the disk, with its folder, once the write
// returns (the atomic writer); a removal is synced with its folder. A test
// puts calls of its own in their place.
struct slac_store_disk {
  std::function<platform::os::atomic_write_result(const std::string& path, std::string_view bytes)> write;
  std::function<std::error_code(const std::string& path)> remove;
  // The atomic writer and the synced removal of the platform.
  static slac_store_disk platform_disk();
};

// Where the pictures of one pattern sequence are stored: the path of its
// files without frame number and extension, and how many frames it has.
//
// A run marks a set as cut before it stores the set's first picture and
// takes the mark away only once the whole run finished, so a run that was
// refused or stopped leaves every set it wrote into marked: the pictures
// there may be partly of an earlier run, and nothing may decode them. A set
// without the mark (as every set stored before there were marks) is whole.
// Each picture and the mark are on the disk before their write returns, so
// the mark goes only after every picture of the run is there.
struct slac_frame_store {
  std::uint64_t frame_count_ = 0;
  std::string prefix_;

  std::string get_frame_path(std::uint64_t index) const { return prefix_ + std::to_string(index) + ".ppm"; }
  // Stores the picture as frame `index`; false, with the reason (the file
  // and the system's error), when it cannot be stored whole. Nothing for an
  // empty picture or without a prefix (the output takes no part).
  bool save_frame(const picture<3>& frame, std::uint64_t index,
                  const slac_store_disk& disk = slac_store_disk::platform_disk(), std::string* why = nullptr) const;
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
  // reason (the file and the system's error), when it cannot be written.
  // Nothing without a prefix.
  bool mark_cut(const slac_store_disk& disk, std::string* why = nullptr) const;
  // Takes the mark away; false, with the reason, when it stays.
  bool clear_cut(const slac_store_disk& disk, std::string* why = nullptr) const;
};

}  // namespace oxel::calibration
