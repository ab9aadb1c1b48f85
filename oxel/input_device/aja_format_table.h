#pragma once

#include <map>

// The fixed tables between the capture boards' own values and the program's:
// the board's video formats against the program's video-format ids, which
// formats a link class takes, the 4K format of a group of four links, and
// the crosspoints of each channel's route to its frame buffer.
namespace oxel::input_device {

inline constexpr int aja_unknown_format_id = 351;
inline constexpr int aja_unrecognised_kit_format = 122;

// Both sides unique; a pair whose format or id is present already is ignored.
class aja_format_table {
 public:
  void fill();
  void insert(int kit_format, int id);
  // 351 ("Unknown format") for a kit format the table lacks.
  int to_id(int kit_format) const;
  // 122 for an id the table lacks.
  int to_kit_format(int id) const;
  bool empty() const { return by_format_.empty(); }

 private:
  std::map<int, int> by_format_;
  std::map<int, int> by_id_;
};

// Whether a board of that link class (0 single, 1 two, 2 four links) takes the format of the id.
bool format_fits_link_class(const aja_format_table& table, int link_class, int id);
// The 4K format of four links that each carry `kit_format`; false (and the
// format unchanged) for a format without one.
bool to_quad_format(int& kit_format);

struct aja_crosspoints {
  int frame_buffer_input;
  int frame_buffer_input_tsi;
  int colour_converter_input;
  int colour_converter_output;  // YUV or RGB by the pixel format
  int mux_input;
  int mux_output;
};
// The crosspoints of channel 0 to 7 (`rgb`: the frame-buffer format is RGB).
aja_crosspoints get_channel_crosspoints(int channel, bool rgb);

}  // namespace oxel::input_device
