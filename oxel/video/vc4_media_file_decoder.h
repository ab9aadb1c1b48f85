#pragma once

#include <string>

#include "oxel/video/media_file_decoder.h"

namespace oxel::video {

// Plays tiled, mip-mapped "VC4 MEDIA FILE" clips.
// Nothing is read yet: open_file answers false and every other operation
// answers the neutral value of the base.
class vc4_media_file_decoder : public media_file_decoder {
 public:
  int get_type() const override { return 8; }
};

}  // namespace oxel::video
