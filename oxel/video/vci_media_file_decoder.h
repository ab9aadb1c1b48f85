#pragma once

#include <string>

#include "oxel/video/media_file_decoder.h"

namespace oxel::video {

// Plays clips of the program's own format (".vci" info and ".vcd" data files).
// Nothing is read yet: open_file answers false and every other operation
// answers the neutral value of the base.
class vci_media_file_decoder : public media_file_decoder {
 public:
  // Opens a clip of the program's own format, reading frames ahead when asked.
  bool open_read_file(const std::string& path, bool read_ahead) { return (void)read_ahead, open_file(path); }
  int get_type() const override { return 0; }
};

}  // namespace oxel::video
