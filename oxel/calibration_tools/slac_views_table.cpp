// The views table of the "SLAC" window: one column per camera of the
// current state, one row per projector output, each cell the pair's latest
// capture with its mark, tooltip, key and menu; the headers tinted by the
// devices' calibration errors.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/calibration_report_content.h"
#include "oxel/calibration_tools/slac_panel_items.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/table_widget.h"

namespace oxel::calibration {

using namespace slac_panel_items;

namespace {

// Compared with the preset's apply_calib_mode, while the two constants after it are compared with
// its display_mode: the numbers belong to different settings.
constexpr int reconstruction_mode = 4;
constexpr int active_camera_mode = 2;
constexpr int map_mode = 1;
constexpr oglui::color4 default_cell_color{2.0, 2.0, 2.0, 1.0};

// The error ramp of a device's header, brightened for the dark table.
oglui::color4 header_color(const calibration_3d_interface& c) {
  // The factor 1024 turns the normalised error into pixels of a 1024-wide picture, matching the
  // ramp's stops at 0, 1 and 2. An error of 0.001 becomes 1.024, just past the middle stop.
  const std::array<double, 4> ramp =
      structured_light_auto_calibration::error_color(c.c_err * 1024.0, 0.0, 1.0, 2.0);
  return {ramp[0] * 5.0, ramp[1] * 5.0, ramp[2] * 5.0, 1.0};
}

// Entry ids are offsets from `b`, the panel's base id. The menu does not know its pair: the caller
// stamps the pair's key on it and its entries.
std::shared_ptr<oglui::contextual_menu> pair_menu(int b) {
  auto menu = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
  menu->add_button(oglui::menu_button("Enable / Disable Camera", b + pair_toggle_entry));
  menu->add_separator();
  menu->add_button(oglui::menu_button("Enable Projector", b + projector_on_entry));
  menu->add_button(oglui::menu_button("Disable Projector", b + projector_off_entry));
  menu->add_separator();
  menu->add_button(oglui::menu_button("Enable All Projectors", b + all_projectors_on_entry));
  menu->add_button(oglui::menu_button("Disable All Projectors", b + all_projectors_off_entry));
  return menu;
}

}  // namespace

std::array<double, 4> structured_light_auto_calibration::error_color(double value, double low, double mid,
                                                                     double high) {
  // The namespace must be spelled out: the bare name would find this member first and call itself
  // without end.
  return calibration::error_color(value, low, mid, high);
}

// The order of this list is the order of the table's rows. Outside reconstruction the views' lists
// are joined and repeats stay: views with outputs A, B and A give A, B, A.
std::vector<slac_output> structured_light_auto_calibration::get_output_entries() const {
  // update_views_table calls this while holding the same mutex, which works because the mutex is
  // recursive.
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<slac_output> entries;
  const slac_preset* p = current_state();
  if (p == nullptr) return entries;
  // In reconstruction mode the first view's list serves for all views, so a row's index is also
  // the output's index.
  if (p->apply_calib_mode == reconstruction_mode) {
    if (!p->slac_data_iter.empty()) entries = p->slac_data_iter.front().output_id_list;
    return entries;
  }
  for (const slac_preset_data& view : p->slac_data_iter)
    entries.insert(entries.end(), view.output_id_list.begin(), view.output_id_list.end());
  return entries;
}

std::vector<slac_scene_device> structured_light_auto_calibration::get_preset_views() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<slac_scene_device> views;
  if (scene_link_ == nullptr) return views;
  for (const slac_scene_entry& entry : scene_link_->get_scene_preset_entries(scene_link_->get_current_scene_preset_id()))
    if (entry.device.type == slac_scene_device::projector_type || entry.device.type == slac_scene_device::camera_type)
      views.push_back(entry.device);
  return views;
}

// Returns a copy made under the lock, so a caller can walk it while the table is being updated.
// The first index is the view, the second the output.
std::vector<std::vector<gl::texture_rectangle>> structured_light_auto_calibration::get_preview_textures() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return preview_textures_;
}

int structured_light_auto_calibration::get_preview_refresh_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return preview_refreshes_;
}

// Refreshes the captures, sizes the grid from them, then fills the column headers, the row headers
// and the pair cells. Without a current state, in a display mode above 2 or without the table
// widget, it changes nothing.
void structured_light_auto_calibration::update_views_table() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* p = current_state();
  if (p == nullptr || p->display_mode > 2) return;
  const int b = oglui_base_id_;
  auto* table = find_panel_item<oglui::table_widget>(b + views_table, oglui::type_table_widget);
  if (table == nullptr) return;
  // The refresh is skipped only when map mode was already shown at the last update and no camera
  // settings are pending. It has to come before the sizing, which counts these textures.
  if (!(p->display_mode == map_mode && p->display_mode == last_table_display_mode_ && !is_camera_settings_pending()))
    refresh_preview_textures();
  // Stored after the test above, which needs the previous mode.
  last_table_display_mode_ = p->display_mode;

  const int columns = 1 + static_cast<int>(preview_textures_.size());
  // Views may hold different numbers of captures; the longest list sets the row count.
  std::size_t longest = 0;
  for (const auto& row : preview_textures_) longest = std::max(longest, row.size());
  const int rows = 1 + static_cast<int>(longest);
  table->set_row_count(rows);
  table->set_column_count(columns);
  // There is at least one column and one row, so neither division is by zero. A width of 670 with
  // 4 columns gives (670 - 70) / 4 = 150.
  int a = (table->get_width() - 70) / columns;
  int c = (table->get_height() - 10) / rows;
  // Cells stop shrinking at 30, so a table with many columns or rows can outgrow its widget.
  if (a < 31) a = 30;
  if (c < 31) c = 30;
  // The smaller side is used for both, which keeps the pair cells square.
  const int s = std::min(a, c);
  const std::vector<slac_output> outputs = get_output_entries();
  table->clear_selection();
  const std::vector<slac_preset_data>& views = p->slac_data_iter;

  for (int column = 0; column < columns; ++column) {
    // The first column holds projector names and stays at least 100 wide, even with small cells.
    table->set_column_width(column, column == 0 ? std::max(s, 100) : s);
    table->set_cell_color(column, 0, default_cell_color);
    // Columns are counted from the textures, not the views, so the index is checked before it is
    // used.
    if (column == 0 || static_cast<std::size_t>(column - 1) >= views.size()) continue;
    const slac_preset_data& view = views[static_cast<std::size_t>(column - 1)];
    table->set_cell_text(column, 0, view.name);
    if (scene_link_ != nullptr && scene_link_->get_device(view.input_id).type == slac_scene_device::camera_type)
      if (const calibration_3d_interface* camera = scene_link_->get_view_calibration(view.input_id))
        table->set_cell_color(column, 0, header_color(*camera));
  }
  const auto enabled = [p](std::int32_t projector_id) {
    return std::find(p->kept_ids.begin(), p->kept_ids.end(), projector_id) != p->kept_ids.end();
  };
  for (int row = 0; row < rows; ++row) {
    // The header row holds text alone and is lower: 21 for cells of 30.
    table->set_row_height(row, row == 0 ? static_cast<int>(s * 0.7) : s);
    table->set_cell_color(0, row, default_cell_color);
    if (row == 0 || static_cast<std::size_t>(row - 1) >= outputs.size() || scene_link_ == nullptr) continue;
    const std::int32_t projector_id = outputs[static_cast<std::size_t>(row - 1)].projector_id;
    const slac_scene_device projector = scene_link_->get_device(projector_id);
    if (projector.type != slac_scene_device::projector_type) continue;
    // "(S) " marks a projector listed in kept_ids. With that list empty no row has the mark, yet
    // no cell is masked either.
    table->set_cell_text(0, row, (enabled(projector_id) ? "(S) " : "") + projector.name);
    if (const calibration_3d_interface* calibration = scene_link_->get_view_calibration(projector_id))
      table->set_cell_color(0, row, header_color(*calibration));
  }

  // During this step a cell shows its capture only if its pair is the one being acquired;
  // otherwise all pairs in use show theirs.
  const bool acquiring_view = p->display_mode == active_camera_mode && p->current_step == 1;
  for (int column = 1; column < columns; ++column) {
    const std::size_t view_index = static_cast<std::size_t>(column - 1);
    if (view_index >= views.size()) continue;
    const slac_preset_data& view = views[view_index];
    // Within bounds, since the columns number one more than preview_textures_.
    const std::vector<gl::texture_rectangle>& textures = preview_textures_[view_index];
    for (std::size_t k = 0; k < textures.size() && k < outputs.size(); ++k) {
      const int row = static_cast<int>(k) + 1;
      const std::int32_t projector_id = outputs[k].projector_id;
      // The view's input id, a space, then the projector id, such as "7 12". The cell and its menu
      // both carry it, so code that reads either depends on this format.
      const std::string key = std::to_string(view.input_id) + " " + std::to_string(projector_id);
      bool used = false;
      int entry_index = -1;
      // Finds the projector in this view's own list. A view without it leaves `used` false and the
      // cell shows "-"; with repeats the last entry counts.
      for (std::size_t e = 0; e < view.output_id_list.size(); ++e)
        if (view.output_id_list[e].projector_id == projector_id) {
          used = view.output_id_list[e].ur;
          entry_index = static_cast<int>(e);
        }
      bool acquired_now;
      // Row index and output index agree in this mode alone. In the others the rows join all
      // views, so the index within the view's own list is compared, together with the camera's.
      if (p->apply_calib_mode == reconstruction_mode)
        acquired_now = static_cast<std::int32_t>(k) == current_output_index_;
      else
        acquired_now = entry_index == current_output_index_ && static_cast<std::int32_t>(view_index) == current_camera_index_;
      // An empty kept_ids masks nothing; once it names a projector, those not in it are masked.
      const bool masked = !p->kept_ids.empty() && !enabled(projector_id);
      // The mask wins over "-", so a masked pair reads "(M)" whether it is used or not.
      const std::string text = masked ? "(M)" : (!used ? "-" : "");
      const bool shown = acquiring_view ? acquired_now : used;
      std::string tooltip = " C : " + view.name;
      if (scene_link_ != nullptr) {
        // The projector goes in front of the camera, giving for example "P : Left C : Front"; if
        // the id is not a projector's, the camera part stands alone.
        const slac_scene_device projector = scene_link_->get_device(projector_id);
        if (projector.type == slac_scene_device::projector_type) tooltip = "P : " + projector.name + tooltip;
      }
      // Later updates find the menu in place and do not build another for the cell.
      if (!table->has_cell_contextual_menu(column, row)) {
        std::shared_ptr<oglui::contextual_menu> menu = pair_menu(b);
        menu->set_string_id_recursive(key, true, true);
        table->set_cell_contextual_menu(column, row, menu);
      }
      table->set_cell_text(column, row, text);
      table->set_cell_tooltip(column, row, tooltip);
      table->set_cell_tooltip_texture(column, row, textures[k]);
      // A masked or hidden pair gets an empty texture here, while its tooltip still shows the
      // capture.
      table->set_cell_texture(column, row, shown && !masked ? textures[k] : gl::texture_rectangle());
      table->set_cell_id_text(column, row, key);
    }
  }
}

}  // namespace oxel::calibration
