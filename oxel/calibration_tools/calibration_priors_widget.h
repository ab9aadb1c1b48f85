#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::calibration {
class calibration_3d_interface;
}  // namespace oxel::calibration

namespace oxel::oglui {

class combo;
class slider;
class slider_2d;

// The priors editor of the "SLAC" window: two header rows over one row per
// camera or projector of the current scene state, showing what is known of
// each view before a multi-view calibration (role, focal length, lens shift,
// lens distortion, position reference, each with its tolerance). Item ids
// are the widget's own id plus an offset, the same in every row; a row's
// string id names its view.
class calibration_priors_widget : public widget {
 public:
  static constexpr int values_offset = 1;
  static constexpr int name_offset = 2;
  static constexpr int role_offset = 3;
  static constexpr int focal_mode_offset = 4;
  static constexpr int focal_value_offset = 5;
  static constexpr int focal_deviation_offset = 6;
  static constexpr int lens_shift_mode_offset = 7;
  static constexpr int lens_shift_offset = 8;
  static constexpr int lens_shift_deviation_offset = 9;
  static constexpr int distortion_offset = 10;
  static constexpr int reference_offset = 11;
  static constexpr int position_deviation_offset = 12;

  struct view {
    std::int32_t id = -1;
    std::string label;
    const calibration::calibration_3d_interface* calibration = nullptr;
  };

  calibration_priors_widget(const std::string& name, int id);

  // The headers and the empty "Priors values" box.
  void build();
  // One row per view (all rebuilt when their number changes), each showing its view's priors.
  void update_rows(const std::vector<view>& views);
  // A new row of the editor's items, before the caller fills in its view.
  widget* create_view_row() const;
  // The row's items, 24 pixels high, named by their entries' texts and values.
  static combo* make_priors_combo(int id, const std::string& name, int width,
                                  const std::vector<std::pair<std::string, int>>& entries);
  static slider* make_priors_slider(int id, int width, double minimum, double maximum);
  static slider_2d* make_priors_slider_2d(int id, int width, double minimum_x, double maximum_x, double minimum_y,
                                          double maximum_y);
  static std::string make_view_id_tag(std::int32_t view_id);
  // The focal value a row shows for a throw ratio: degrees of horizontal
  // field of view in mode 1, the ratio itself otherwise.
  static double focal_value(int focal_mode, double throw_ratio);
};

// A title cell of the editor's headers: the text on a black face, `width`
// by 24 pixels.
widget* make_text_cell(const std::string& text, int width);

}  // namespace oxel::oglui
