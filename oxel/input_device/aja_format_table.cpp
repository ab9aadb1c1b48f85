#include "oxel/input_device/aja_format_table.h"

#include <algorithm>
#include <utility>

namespace oxel::input_device {

namespace {

// (video-format id, kit format), in ascending id order.
constexpr std::pair<int, int> format_pairs[] = {
    {258, 33},  {259, 34},  {260, 35},  {261, 36},  {262, 32},  {263, 37},  {264, 21},  {266, 22},  {269, 17},
    {270, 4},   {271, 5},   {272, 1},   {273, 2},   {274, 3},   {275, 6},   {276, 7},   {277, 28},  {278, 29},
    {279, 30},  {280, 11},  {281, 12},  {282, 10},  {283, 8},   {284, 9},   {286, 18},  {287, 23},  {288, 19},
    {289, 24},  {290, 20},  {292, 25},  {293, 64},  {294, 65},  {295, 66},  {296, 67},  {297, 68},  {298, 15},
    {299, 16},  {300, 27},  {303, 13},  {304, 14},  {305, 26},  {306, 112}, {307, 113}, {308, 115}, {309, 117},
    {310, 116}, {311, 118}, {312, 114}, {313, 111}, {314, 110}, {318, 80},  {319, 81},  {320, 82},  {323, 83},
    {324, 84},  {325, 85},  {326, 92},  {327, 93},  {328, 100}, {329, 101}, {330, 102}, {334, 86},  {335, 87},
    {336, 88},  {339, 89},  {340, 90},  {341, 91},  {342, 96},  {343, 97},  {344, 106}, {345, 107}, {346, 103},
    {347, 104}, {348, 105}, {351, 122},
};

// (link format, group format).
constexpr std::pair<int, int> quad_pairs[] = {
    {6, 80},  {7, 81},  {11, 83}, {12, 84}, {10, 85}, {8, 92},   {9, 93},   {23, 100},  {24, 101},  {25, 102},
    {15, 86}, {16, 87}, {13, 89}, {14, 90}, {26, 91}, {112, 96}, {113, 97}, {114, 103}, {111, 104}, {110, 105},
};

constexpr int colour_converter_outputs[8][2] = {{5, 133},  {16, 144}, {58, 186}, {60, 188},
                                                {44, 172}, {89, 217}, {91, 219}, {93, 221}};

bool between(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

void aja_format_table::fill() {
  for (const auto& [id, format] : format_pairs) insert(format, id);
}

void aja_format_table::insert(int kit_format, int id) {
  if (by_format_.count(kit_format) != 0 || by_id_.count(id) != 0) return;
  by_format_[kit_format] = id;
  by_id_[id] = kit_format;
}

int aja_format_table::to_id(int kit_format) const {
  const auto found = by_format_.find(kit_format);
  return found != by_format_.end() ? found->second : aja_unknown_format_id;
}

int aja_format_table::to_kit_format(int id) const {
  const auto found = by_id_.find(id);
  return found != by_id_.end() ? found->second : aja_unrecognised_kit_format;
}

bool format_fits_link_class(const aja_format_table& table, int link_class, int id) {
  const int f = table.to_kit_format(id);
  switch (link_class) {
    case 0: return between(f, 1, 30) || between(f, 32, 37) || between(f, 64, 68) || between(f, 110, 121);
    case 1: return between(f, 18, 20) || between(f, 117, 121);
    case 2: return between(f, 80, 109);
    default: return false;
  }
}

bool to_quad_format(int& kit_format) {
  const auto* found = std::find_if(std::begin(quad_pairs), std::end(quad_pairs),
                                   [&](const auto& p) { return p.first == kit_format; });
  if (found == std::end(quad_pairs)) return false;
  kit_format = found->second;
  return true;
}

aja_crosspoints get_channel_crosspoints(int channel, bool rgb) {
  const int n = std::clamp(channel, 0, 7);
  const int colour = colour_converter_outputs[n][rgb ? 1 : 0];
  return {
      2 * n + 1,                    // frame-buffer input
      n < 4 ? n + 1 : n + 5,        // frame-buffer input with two-sample interleave
      17 + 2 * n,                   // colour converter input
      colour,
      110 + n,                      // 425 mux input
      (rgb ? 232 : 104) + n,        // 425 mux output
  };
}

}  // namespace oxel::input_device
