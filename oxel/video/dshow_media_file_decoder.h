#pragma once

#include <string>

#include "oxel/video/media_file_decoder.h"

namespace oxel::video {

// The output formats a graph's sample grabber can be asked for.
enum class dshow_subtype { rgb24, rgb32, uyvy };

// Plays files through a filter graph with a sample grabber (MKV files).
// Nothing is read yet: open_file answers false and every other operation
// answers the neutral value of the base.
class dshow_media_file_decoder : public media_file_decoder {
 public:
  explicit dshow_media_file_decoder(dshow_subtype wanted = dshow_subtype::rgb24) : wanted_(wanted) {}
  int get_type() const override { return 3; }
  dshow_subtype get_wanted_subtype() const { return wanted_; }

 private:
  dshow_subtype wanted_;
};

}  // namespace oxel::video
