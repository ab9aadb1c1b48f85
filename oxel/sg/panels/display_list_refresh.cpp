// The Calibration Tools' list of the displays that can be calibrated
// (projectors, cameras and moving lights, then LED processors) with a
// Hide/Show check box per display: rows updated in place each frame, both
// columns built again only when the displays' number or the filter changes.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// The text of the row of the display under calibration, and of rows of
// displays the current scene preset leaves out. The rows keep the skin's
// face: a face tinted in these colours would hide the names written on it.
const oglui::color4 highlight_colour{1.0, 0.6, 0.1, 0.8};
const oglui::color4 dimmed_colour{0.5, 0.5, 0.5, 1.0};

std::string tooltip_of(const primitive& p) {
  return "Name : " + p.get_label() + "\nDisplay Type : " + p.get_model_name();
}

}  // namespace

void sg_ui::update_display_list() {
  oglui::oglui_interface* ui =
      singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
  if (ui == nullptr || sg_ == nullptr) return;
  auto* panel = ui->get_item_in_container(ui_container_id, ui_id_base + 2338, oglui::type_any);
  auto* list = dynamic_cast<oglui::list*>(ui->get_item_in_container(ui_container_id, ui_id_base + 1113, oglui::type_list));
  auto* toggles = dynamic_cast<oglui::container*>(ui->get_item_in_container(ui_container_id, ui_id_base + 2339, oglui::type_any));
  if (panel != nullptr) panel->set_visible(task_mode == 1);
  if (panel == nullptr || list == nullptr || toggles == nullptr || !panel->is_visible()) return;

  std::vector<primitive*> candidates;
  for (primitive* p : sg_->get_primitive_list())
    if (p->type() == projector_type || p->type() == camera_type || p->type() == moving_light_type) candidates.push_back(p);
  for (primitive* p : sg_->get_primitive_list())
    if (p->type() == led_processor_type) candidates.push_back(p);
  std::vector<primitive*> rows;
  for (primitive* p : candidates)
    if (search_display_filter.empty() ||
        std::find(filtered_display_ids.begin(), filtered_display_ids.end(), p->get_id()) != filtered_display_ids.end())
      rows.push_back(p);

  // Projectors and LED processors show their own flag, or whether they
  // are the solo display; cameras and moving lights always show.
  const auto toggle_state = [&](const primitive& p, bool& enabled, bool& on) {
    enabled = p.type() == projector_type || p.type() == led_processor_type;
    if (!enabled) {
      on = true;
      return;
    }
    if (solo_display_id != -1) {
      on = solo_display_id == p.get_id();
    } else if (const auto* device = dynamic_cast<const projector*>(&p)) {
      on = device->calib_view;
    } else {
      on = dynamic_cast<const led_processor*>(&p)->calib_view;
    }
  };
  scene_state_key* preset = sg_->get_scene_presets().get_current_scene_preset();
  const bool same = display_list_cache_.has_value() && display_list_cache_->first == search_display_filter &&
                    display_list_cache_->second == static_cast<int>(candidates.size()) &&
                    list->get_row_count() == static_cast<int>(rows.size()) &&
                    toggles->get_item_count() == static_cast<int>(rows.size());
  if (!same) {
    list->clear();
    toggles->delete_all_items(false);
    for (primitive* p : rows) {
      auto* row = new oglui::list_item(p->get_label(), p->get_id());
      row->set_tooltip(tooltip_of(*p));
      list->add_item(row);
      auto* box = new oglui::check_box("Hide/Show", ui_id_base + 2340, false);
      box->set_string_id(std::to_string(p->get_id()));
      toggles->add_item(box);
    }
    display_list_cache_ = std::make_pair(search_display_filter, static_cast<int>(candidates.size()));
  }
  std::vector<int> selected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    primitive& p = *rows[i];
    if (oglui::list_item* row = list->get_list_item(static_cast<int>(i))) {
      if (row->get_label() != p.get_label()) row->set_label(p.get_label());
      row->set_custom_id(p.get_id());
      row->set_tooltip(tooltip_of(p));
      const bool in_preset = preset == nullptr || preset->find_entry(p.get_id()) != nullptr;
      const oglui::color4 plain_colour = ui->get_default_item_color();
      const oglui::color4& colour = p.get_id() == selected_calibration_display_id ? highlight_colour
                                    : in_preset                                    ? plain_colour
                                                                                   : dimmed_colour;
      row->set_text_color(colour);
    }
    // The rows of the devices marked for calibration are the selection.
    const auto* device = dynamic_cast<const projector*>(&p);
    if (device != nullptr ? device->selected_for_calibration : p.sel_anim) selected.push_back(static_cast<int>(i));
    if (auto* box = dynamic_cast<oglui::check_box*>(toggles->get_items()[i])) {
      bool enabled = true, on = true;
      toggle_state(p, enabled, on);
      box->set_string_id(std::to_string(p.get_id()));
      box->set_enabled(enabled);
      box->set_value(on);
    }
  }
  if (list->get_selection() != selected)
    list->set_selected_indices(selected, selected.empty() ? -1 : selected.front());
}

}  // namespace oxel::sg
