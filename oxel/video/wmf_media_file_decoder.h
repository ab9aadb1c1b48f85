#pragma once

#include <string>

#include "oxel/video/media_file_decoder.h"

namespace oxel::video {

// Plays the common container files (MP4, MOV, AVI, MPG, M2V, WMV) through the platform's media reader.
// Nothing is read yet: open_file answers false and every other operation
// answers the neutral value of the base.
class wmf_media_file_decoder : public media_file_decoder {
 public:
  int get_type() const override { return 4; }
};

}  // namespace oxel::video
