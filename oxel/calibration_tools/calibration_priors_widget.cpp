// The priors editor: its headers, its rows and their refresh from the views'
// calibrations.
#include "oxel/calibration_tools/calibration_priors_widget.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"

namespace oxel::oglui {

namespace {

// Given to header rows, cells and titles, which no lookup here asks for; the widgets that
// update_rows refreshes carry the editor's own id plus an offset instead.
constexpr int anonymous = invalid_id;
constexpr int cell_height = 24;
constexpr color4 black{0.0, 0.0, 0.0, 1.0};

// Used for the view rows as well as the two header rows. Margin and spacing are zero so that cell
// widths add up exactly and the columns stay aligned. The row comes back unattached, so the caller
// has to add it to a container.
widget* header_row() {
  auto* row = new widget("", anonymous, true, false, true);
  row->set_layout_mode(layout_mode::row);
  row->set_margin(0);
  row->set_spacing(0);
  return row;
}

// Gives null both when the row holds no such item and when the item found is of another type, so
// callers test the result before using it.
template <class T>
T* find_in(container& row, int id, int kind) {
  return dynamic_cast<T*>(row.find_item(id, kind));
}

}  // namespace

widget* make_text_cell(const std::string& text, int width) {
  auto* cell = new widget("", anonymous, true, false, true);
  cell->set_layout_mode(layout_mode::row);
  cell->set_margin(0);
  // Drawn on a black face of its own, so the title stands out from the rows.
  cell->set_force_draw_background(true);
  cell->set_colors(black, black);
  auto* l = new label(text, anonymous);
  l->set_size(width, cell_height);
  cell->add_item(l);
  cell->set_size(width, cell_height);
  return cell;
}

calibration_priors_widget::calibration_priors_widget(const std::string& name, int id)
    : widget(name, id, true, false, true) {
  build();
}

// Each group title is as wide as the columns beneath it: View 225 = 125 + 100, Focal Length 260 =
// 100 + 75 + 85, Lens Shift 275 = 75 + 100 + 100, Lens Distortion 100, Position 210 = 125 + 85.
// create_view_row repeats the column widths, so a change to one width has to be made in all three
// places.
void calibration_priors_widget::build() {
  set_margin(0);
  set_spacing(0);
  widget* groups = header_row();
  for (const auto& [text, width] : {std::pair{"View", 225}, std::pair{"Focal Length", 260}, std::pair{"Lens Shift", 275},
                                    std::pair{"Lens Distortion", 100}, std::pair{"Position", 210}})
    groups->add_item(make_text_cell(text, width));
  widget* columns = header_row();
  for (const auto& [text, width] :
       {std::pair{"Name", 125}, std::pair{"Role", 100}, std::pair{"Mode", 100}, std::pair{"Value", 75},
        std::pair{"Deviation (%)", 85}, std::pair{"Mode", 75}, std::pair{"Shift (%)", 100},
        std::pair{"Deviation (%)", 100}, std::pair{"Mode", 100}, std::pair{"Mode", 125},
        std::pair{"Deviation (m)", 85}})
    columns->add_item(make_text_cell(text, width));
  // Starts without rows; update_rows finds this container again by its id and fills it.
  auto* values = new widget("Priors values", get_id() + values_offset, true, false, true);
  values->set_margin(0);
  values->set_spacing(0);
  values->set_max_size(2048, 800);
  add_item(groups);
  add_item(columns);
  add_item(values);
}

// The number in each entry is the id that update_rows selects by, not its position in the list.
// The first entry is selected until then.
combo* calibration_priors_widget::make_priors_combo(int id, const std::string& name, int width,
                                                   const std::vector<std::pair<std::string, int>>& entries) {
  auto* c = new combo(name, id);
  for (const auto& [text, value] : entries) c->add_item(combo_item(text, value));
  c->set_selected_index(0);
  c->set_size(width, cell_height);
  return c;
}

slider* calibration_priors_widget::make_priors_slider(int id, int width, double minimum, double maximum) {
  auto* s = new slider("", id, minimum, minimum, maximum);
  s->set_size(width, cell_height);
  return s;
}

// The start value is zero on each axis, raised to the minimum where that is positive: a range of
// -100 to 100 starts at 0, not at -100.
slider_2d* calibration_priors_widget::make_priors_slider_2d(int id, int width, double minimum_x, double maximum_x,
                                                            double minimum_y, double maximum_y) {
  auto* s = new slider_2d("", id, vector2d(std::max(minimum_x, 0.0), std::max(minimum_y, 0.0)),
                          vector2d(minimum_x, minimum_y), vector2d(maximum_x, maximum_y));
  s->set_size(width, cell_height);
  return s;
}

// Every row uses the same ids, so an item must be looked up from its row; a search from the whole
// editor could not tell the views apart.
widget* calibration_priors_widget::create_view_row() const {
  const int p = get_id();
  widget* row = header_row();
  auto* name = new label("View name", p + name_offset);
  name->set_size(125, cell_height);
  row->add_item(name);
  row->add_item(make_priors_combo(p + role_offset, "Role", 100,
                                  {{"Calibrate", 0}, {"Refine", 1}, {"Core", 2}, {"Unused", 3}}));
  row->add_item(make_priors_combo(p + focal_mode_offset, "Mode", 100,
                                  {{"Unknown", 0}, {"Horizontal FOV", 1}, {"Throw Ratio", 2}}));
  row->add_item(make_priors_slider(p + focal_value_offset, 75, 0.0, 3.0));
  row->add_item(make_priors_slider(p + focal_deviation_offset, 85, 0.0, 100.0));
  row->add_item(make_priors_combo(p + lens_shift_mode_offset, "Mode", 75, {{"Unknown", 0}, {"Known", 1}}));
  row->add_item(make_priors_slider_2d(p + lens_shift_offset, 100, -100.0, 100.0, -100.0, 100.0));
  row->add_item(make_priors_slider_2d(p + lens_shift_deviation_offset, 100, 0.0, 100.0, 0.0, 100.0));
  row->add_item(make_priors_combo(p + distortion_offset, "Mode", 100, {{"Disabled", 0}, {"Enabled", 1}}));
  row->add_item(make_priors_combo(p + reference_offset, "Mode", 125, {{"No Reference", -1}, {"Use Parent", -2}}));
  row->add_item(make_priors_slider(p + position_deviation_offset, 85, 0.0, 10.0));
  return row;
}

// The id is written as unsigned, so a negative one wraps: -1 becomes 4294967295.
std::string calibration_priors_widget::make_view_id_tag(std::int32_t view_id) {
  return "<view_id> " + std::to_string(static_cast<std::uint32_t>(view_id)) + " </view_id>";
}

// Mode 1 turns the ratio into a full angle in degrees, 2 atan(0.5 / ratio): a ratio of 0.5 gives
// 90 and 1 gives about 53.13. A ratio of zero or below is raised to epsilon, which avoids dividing
// by zero and gives nearly 180. Other modes return the ratio unchanged.
double calibration_priors_widget::focal_value(int focal_mode, double throw_ratio) {
  if (focal_mode != 1) return throw_ratio;
  return 2.0 * std::atan(0.5 / std::max(throw_ratio, std::numeric_limits<double>::epsilon())) * 57.29577951308232;
}

void calibration_priors_widget::update_rows(const std::vector<view>& views) {
  auto* values = dynamic_cast<container*>(find_item(get_id() + values_offset, type_widget));
  if (values == nullptr) return;
  // Rows are rebuilt only when the number of views changes. Otherwise they are reused by position,
  // whichever view now stands there, so the loop below has to rewrite the label, values and tag
  // each time.
  if (values->get_item_count() != static_cast<int>(views.size())) {
    values->delete_all_items(false);
    for (std::size_t i = 0; i < views.size(); ++i) values->add_item(create_view_row());
  }
  const int p = get_id();
  for (std::size_t i = 0; i < views.size(); ++i) {
    auto* row = dynamic_cast<container*>(values->get_item_at_index(static_cast<int>(i)));
    const calibration::calibration_3d_interface* c = views[i].calibration;
    // A view without a calibration leaves its row untouched, including label and tag.
    if (row == nullptr || c == nullptr) continue;
    if (auto* name = find_in<label>(*row, p + name_offset, type_label)) name->apply_text(views[i].label);
    const auto select = [row](int id, int value) {
      if (auto* box = find_in<combo>(*row, id, type_combo)) box->set_selected_by_id(value);
    };
    select(p + role_offset, c->priors_role);
    select(p + focal_mode_offset, c->priors_focal_mode);
    select(p + lens_shift_mode_offset, c->priors_use_lens_shift ? 1 : 0);
    select(p + distortion_offset, c->lens_distortion ? 1 : 0);
    // Selecting by id matters here, since the entries have the negative ids -1 and -2.
    select(p + reference_offset, c->priors_position_reference_id);
    auto* focal = find_in<slider>(*row, p + focal_value_offset, type_slider);
    if (focal != nullptr) {
      focal->set_value(focal_value(c->priors_focal_mode, c->priors_focal_length), true);
      focal->set_min_value(c->priors_focal_mode == 1 ? 1.0 : 0.1);
      focal->set_max_value(c->priors_focal_mode == 1 ? 180.0 : 3.0);
      focal->set_enabled(c->priors_focal_mode != 0);
    }
    if (auto* deviation = find_in<slider>(*row, p + focal_deviation_offset, type_slider)) {
      // Stored as a fraction and shown in percent: 0.5 appears as 50. Mode 0, Unknown, disables
      // the slider because there is no focal value to deviate from.
      deviation->set_value(c->priors_focal_length_deviation * 100.0, true);
      deviation->set_enabled(c->priors_focal_mode != 0);
    }
    // The same scaling from fraction to percent, per axis: a shift of 0.1 appears as 10.
    const vector2d shift(c->priors_lens_shift[0] * 100.0, c->priors_lens_shift[1] * 100.0);
    const vector2d shift_deviation(c->priors_lens_shift_deviation[0] * 100.0,
                                   c->priors_lens_shift_deviation[1] * 100.0);
    for (const auto& [id, value] : {std::pair{p + lens_shift_offset, shift},
                                    std::pair{p + lens_shift_deviation_offset, shift_deviation}})
      if (auto* s = find_in<slider_2d>(*row, id, type_slider_2d)) {
        s->set_value(value, true);
        s->set_enabled(c->priors_use_lens_shift);
      }
    if (auto* position = find_in<slider>(*row, p + position_deviation_offset, type_slider)) {
      position->set_value(c->priors_position_deviation, true);
      // Only No Reference (-1) disables the deviation; Use Parent (-2) keeps it editable. The
      // value is in metres and is not scaled.
      position->set_enabled(c->priors_position_reference_id != -1);
    }
    // With numeric ids repeated in every row, this tag is what ties a row to its view. It is set
    // on every refresh because a reused row may now show another view.
    row->set_string_id_recursive(make_view_id_tag(views[i].id), true, true);
  }
}

}  // namespace oxel::oglui
