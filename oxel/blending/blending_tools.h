#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <set>
#include <string>

#include "oxel/picture/float_picture.h"

namespace oxel::blending {

// How the projector blending is computed: the <blending_options> record.
struct blending_tools {
  bool unsaved_flag = false;
  bool enable_blending = true;
  bool show_blending_debug = false;
  std::int32_t mask_width = 512;
  std::int32_t mask_height = 512;
  std::set<int> gpu_types{6, 7, 8};  // the types offered; not saved
  std::int32_t blending_type = 7;
  double preset_mix_time = 0.0;
  double blending_blur = 0.0;
  double blending_zone_size = 0.0;

  void write(std::ostream& out) const;
  // Reads the record; when the next token does not open it the stream goes
  // back and nothing changes. Absent tags keep their values.
  void read(std::istream& in);
};

// The name of a blending type (0 to 8); empty for any other value.
std::string get_blending_type_name(int type);

// Writes the picture as a binary PPM, each value times 255 truncated to its
// low 8 bits; reports a file it cannot open on the console and returns false.
bool save_float_picture_ppm(const std::string& path, const float_picture<3>& picture);

}  // namespace oxel::blending
