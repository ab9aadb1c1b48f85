// The editor's per-frame refresh of its window: the task and transform
// strips, the transformation reference, the camera list, the menu check
// marks, the heat chart, the Transformations window and the primitive tree.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/assert.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/panels/calibration_legend.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

using oglui::toolkit;

}  // namespace

void sg_ui::update_oglui() {
  monitoring::profiler_scope section("SG - oglui update");
  // The steps below use sg_ without testing it again, update_main_toolbar among them, so a null
  // scene graph has to stop here.
  if (!OXEL_ASSERT(sg_ != nullptr, "oxel/sg/sg_ui_impl")) return;
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || !ui->is_ui_visible()) return;
  oglui::item* window = ui->get_item(ui_container_id, oglui::type_widget);
  // Skips the work while the window exists but is not displayed. A window that is not found does
  // not stop the refresh; the lookups further down test their own results.
  if (window != nullptr && !window->is_displayed()) return;
  // The scene presets' panels live in the editor's window, from base + 500.
  sg_animation_key_interface& presets = sg_->get_scene_presets();
  // Set before the presets' own update below, which needs the current bases. With ui_id_base at
  // 10000, the presets' ids start at 10500.
  presets.ui_id_base = ui_id_base + 500;
  presets.editor_id_base = ui_id_base;
  update_main_toolbar();
  update_menu_toggles();
  update_calibration_tools_panel();
  update_options_panels();
  update_tool_pages();
  update_projection_study_panel();
  update_preset_options_panel();
  update_options_panel();
  update_heat_chart();
  update_primitive_list();
  presets.update_ui();
  presets.refresh_blending_parameters_panel();
  if (curve_editor) curve_editor->update_panel();
  // Passes -1 when no primitive is selected, so an index left in selected_sg_model is not used on
  // its own.
  edit_automation_curve(get_selected_primitive() != nullptr ? selected_sg_model : -1);
}

void sg_ui::update_main_toolbar() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  // Gives null when the item is missing or is not a container, and each use below tests for that.
  const auto group = [&](int offset) {
    return dynamic_cast<oglui::container*>(ui->get_item_in_container(ui_container_id, ui_id_base + offset, 0));
  };
  // Pairs each toggle with its task_mode by id, since the strip shows them in another order:
  // "Calibration" stands last but is mode 1. At most one of the four is on.
  if (oglui::container* modes = group(85))
    for (const auto& [offset, mode] : {std::pair{1109, 0}, std::pair{1110, 1}, std::pair{1111, 2}, std::pair{1112, 3}})
      modes->set_toggle_value_by_id(ui_id_base + offset, task_mode == mode, false);
  if (oglui::container* tools = group(1141)) {
    // The toggle's offset is 34 plus the value of sg_tm, not its place in the strip: sg_tm 1
    // lights offset 35, the "R" toggle.
    for (int t = 0; t <= 4; ++t) tools->set_toggle_value_by_id(ui_id_base + 34 + t, sg_tm == t, false);
    if (auto* cameras = dynamic_cast<oglui::combo*>(tools->find_item(ui_id_base + 2372, oglui::type_combo))) {
      std::vector<primitive*> views;
      for (primitive* p : sg_->get_primitive_list())
        if (p != nullptr && p->is_type_of(virtual_camera_type)) views.push_back(p);
      // Item 0 is "Default Camera", so view i sits at item i + 1 and two cameras need three items.
      // The ids are compared in order, so a camera added, removed or moved makes the list be built
      // again. The count is tested first, which keeps the loop's indexes within the combo.
      bool same = cameras->get_item_count() == static_cast<int>(views.size()) + 1;
      for (std::size_t i = 0; same && i < views.size(); ++i)
        same = cameras->get_item(static_cast<int>(i) + 1)->id == views[i]->get_id();
      if (same) {
        // With the same cameras in the same order only the names can be out of date, so the items
        // stay and a renamed camera shows its new label.
        for (std::size_t i = 0; i < views.size(); ++i)
          cameras->set_item_name(static_cast<int>(i) + 1, views[i]->get_label());
      } else {
        cameras->clear();
        cameras->add_item(oglui::combo_item("Default Camera", -1));
        for (primitive* p : views) cameras->add_item(oglui::combo_item(p->get_label(), p->get_id()));
      }
      // Done after either branch, since a rebuilt list has to get its selection back. A
      // view_camera_id of -1 matches the "Default Camera" entry.
      cameras->set_selected_by_id(view_camera_id);
    }
  }
  if (auto* reference = dynamic_cast<oglui::combo*>(
          ui->get_item_in_container(ui_container_id, ui_id_base + 17, oglui::type_combo)))
    reference->set_selected_by_id(transformation_reference);
}

void sg_ui::update_heat_chart() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  // Hides the chart item itself, not the strip around it. Mode 2 is the one the "Projection Study"
  // toggle stands for.
  if (oglui::item* chart = ui->get_item_in_container(ui_container_id, ui_id_base + 2352, oglui::type_custom_item))
    chart->set_visible(task_mode == 2);
}

void sg_ui::update_calibration_panels() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  const std::array<calibration_legend_row, 2> rows = calibration_legend_rows(get_selected_calibration_display());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Label and swatch ids alternate, two per row: row 0 uses legend_label_offset and the id after
    // it, row 1 the next two.
    const int label_id = ui_id_base + legend_label_offset + 2 * static_cast<int>(row);
    auto* text = dynamic_cast<oglui::label*>(ui->get_item_in_container(ui_container_id, label_id, oglui::type_label));
    auto* swatch =
        dynamic_cast<oglui::toggle*>(ui->get_item_in_container(ui_container_id, label_id + 1, oglui::type_toggle));
    // A row missing either item is left alone, and the other row is still updated.
    if (text == nullptr || swatch == nullptr) continue;
    text->set_label(rows[row].text);
    text->set_visible(rows[row].shown);
    swatch->set_visible(rows[row].shown);
    const auto& c = rows[row].colour;
    swatch->set_color(oglui::color4{c[0], c[1], c[2], c[3]});
  }
}

}  // namespace oxel::sg
