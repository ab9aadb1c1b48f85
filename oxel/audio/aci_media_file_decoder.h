#pragma once

#include <string>

#include "oxel/video/media_file_decoder.h"

namespace oxel::audio {

// Plays the program's own audio files (".aci" info and ".acd" sample data).
// Nothing is read yet: open_file answers false and every other operation
// answers the neutral value of the base.
class aci_media_file_decoder : public video::media_file_decoder {
 public:
  int get_type() const override { return 1; }
};

}  // namespace oxel::audio
