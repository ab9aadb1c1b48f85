// The keyframe editor's per-frame refresh of its windows from the selected
// clip, and its per-parameter menu commands.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/log_stream.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/keyframe_editor_internal.h"
#include "oxel/show/ui/show_panels.h"

namespace oxel::show {

namespace {

constexpr const char* no_clip_message = "keyframe_editor::on_keyframe_parameter_enable : no clip selected";

// The parameters a menu offset acts on (a pair for position and size), -1
// when the offset is none of the menu's; `kind` 0 Enable, 1 Reset, 2 Delete.
std::array<std::int64_t, 2> menu_parameters(int offset, int& kind) {
  // Each parameter row owns three consecutive ids, so the remainder gives the command and the
  // quotient the row. With k = 41, kind is 2 (Delete) and row 13, parameter 134; with k = 4, kind
  // is 1 (Reset) and row 1, the pair 2 and 3.
  const int k = offset - keyframe_editor::parameter_menu_first;
  kind = k % 3;
  const int row = k / 3;
  // The position in this table is the row number in the menu's id range, so inserting or removing
  // a value shifts the ids of the rows after it, and parameter_menu_rows must follow.
  static constexpr std::int64_t rows[] = {0, 2, 4, 5, 123, 126, 127, 128, 129, 130, 131, 132, 133,
                                          134, 135, 136, 137, 138, 139, 140, 141, 142, 143};
  // The test on k is needed as well as the one on row: division truncates toward zero, so k = -1
  // would give row 0 and pass as a position entry. By now kind is already written, so callers must
  // look at the first element before they trust it.
  if (k < 0 || row >= static_cast<int>(std::size(rows))) return {-1, -1};
  const std::int64_t p = rows[row];
  // Only rows 0 and 2 stand for pairs: 0 gives {0, 1} and 2 gives {2, 3}. The other rows fill the
  // second slot with -1, which callers skip.
  return p <= 2 ? std::array<std::int64_t, 2>{p, p + 1} : std::array<std::int64_t, 2>{p, -1};
}

}  // namespace

void keyframe_editor::update_oglui_interface() {
  oglui::oglui_interface* ui = keyframe_ui();
  show_data* data = get_show_data();
  if (data == nullptr) return;
  // Solo ends once its parameter is no longer animated, before the lists
  // show the eyes.
  if (const auto clip = data->sequence_iface.get_selected_container(true)) {
    const std::vector<std::int64_t> animated = clip->get_enabled_keyframe_parameters();
    // -1 stands for no solo. With no clip selected this block is skipped and the solo parameter
    // stays as it was.
    if (std::find(animated.begin(), animated.end(), solo_parameter) == animated.end()) solo_parameter = -1;
  }
  for (int i = 0; i < static_cast<int>(views.size()); ++i) {
    oglui::container* window = find_view_window(i);
    if (window == nullptr) break;
    // Hidden windows are skipped and catch up on the first refresh after they are shown, since the
    // update methods read their state from the clip again on each call.
    if ((ui != nullptr && !ui->is_ui_visible()) || !window->is_visible()) continue;
    const auto clip = data->sequence_iface.get_selected_container(true);
    update_parameter_lists(clip, i);
    update_edit_panel(clip, i);
    update_curve_widget(clip, i);
    update_parameters_menu();
  }
}

// Fills two parallel lists, names and eyes, where row i of both belongs to shown[i]. Rows are
// reused when their number is unchanged and rebuilt otherwise; the eye selection is then brought
// in line in a separate pass that serves both cases.
void keyframe_editor::update_parameter_lists(const std::shared_ptr<layer_container>& clip, int view) {
  oglui::container* window = find_view_window(view);
  auto* parameters = oglui::find_typed_item<oglui::list>(window, ui_id_base + parameter_list_offset);
  auto* eyes = oglui::find_typed_item<oglui::list>(window, ui_id_base + visibility_list_offset);
  if (parameters == nullptr || eyes == nullptr) return;
  if (!clip) {
    parameters->clear();
    eyes->clear();
    return;
  }
  const std::vector<std::int64_t> animated = clip->get_enabled_keyframe_parameters();
  const std::int64_t current = clip->current_parameter;
  std::vector<std::int64_t> shown;
  // Parameters without a state are dropped here, which is why the name lookups below can
  // dereference find_parameter_state without a test.
  for (const std::int64_t p : animated)
    if (clip->find_parameter_state(p) != nullptr) shown.push_back(p);
  // An equal count does not mean the same parameters: one may have been swapped for another
  // between two refreshes. The labels are therefore written again, while the row objects stay in
  // place.
  if (parameters->get_row_count() == static_cast<int>(shown.size())) {
    for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
      if (oglui::list_item* row = parameters->get_list_item(i))
        row->set_label(clip->find_parameter_state(shown[static_cast<std::size_t>(i)])->name);
      if (shown[static_cast<std::size_t>(i)] == current && !parameters->is_selected(i)) parameters->select_item(i);
    }
  } else {
    // Both lists are emptied and refilled together, because the eye pass below uses one index for
    // the two of them.
    parameters->clear();
    eyes->clear();
    for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
      const std::string& name = clip->find_parameter_state(shown[static_cast<std::size_t>(i)])->name;
      parameters->add_item(new oglui::list_item(name, -1));
      auto* eye = new oglui::list_item(name, -1);
      eye->set_style(40);
      eye->set_colors(oglui::color4(1, 1, 1, 1), oglui::color4(1, 1, 1, 1));
      eyes->add_item(eye);
      if (shown[static_cast<std::size_t>(i)] == current) parameters->select_item(i);
    }
  }
  for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
    const std::int64_t p = shown[static_cast<std::size_t>(i)];
    // Solo masks the eyes without touching the clip's own visibility flags, so ending it brings
    // the earlier picture back. With 4 and 5 visible and solo on 4, only the row of 4 stays
    // selected; a parameter hidden in the clip stays off even when it is the solo one.
    const bool on = clip->is_keyframes_visible(p) && (solo_parameter == -1 || solo_parameter == p);
    // A selected eye row means that the parameter is shown. The selection is changed just where it
    // differs from the wanted state.
    if (on && !eyes->is_selected(i)) eyes->add_to_selection(i);
    if (!on && eyes->is_selected(i)) eyes->remove_from_selection(i);
  }
}

void keyframe_editor::update_edit_panel(const std::shared_ptr<layer_container>& clip, int view) {
  oglui::container* window = find_view_window(view);
  auto* panel = oglui::find_typed_item<oglui::container>(window, ui_id_base + edit_box_offset);
  if (panel == nullptr) return;
  const std::int64_t c = clip ? clip->current_parameter : -1;
  // A null state covers no clip, no current parameter and the all-parameters choice, none of which
  // has a single value to edit.
  const parameter_entry* state = clip && c >= 0 && c != all_parameters_id ? clip->find_parameter_state(c) : nullptr;
  const auto set_children = [&](bool on) {
    for (oglui::item* child : panel->get_items())
      if (child != nullptr) child->set_enabled(on);
  };
  if (state == nullptr || !state->keyframes_enabled || !state->keyframes_visible) {
    panel->set_label("Edit parameter");
    set_children(false);
    return;
  }
  panel->set_label("Edit " + state->name);
  // Everything is enabled first and then narrowed by k below. The value slider and the Reset Ease
  // button are direct children of the panel, so running this later would enable them again without
  // a selected keyframe.
  set_children(true);
  const container_keyframe* k = clip->get_single_selected_keyframe();
  // The value slider below is scaled with the current parameter's state, so a keyframe of another
  // parameter would be shown in the wrong range.
  if (k != nullptr) OXEL_ASSERT(k->parameter_name == c, "kf->parameter_name() == parameter_name");
  if (oglui::item* set = panel->find_item(ui_id_base + edit_set_offset, oglui::type_any)) set->set_enabled(k != nullptr);
  if (oglui::item* ease = panel->find_item(ui_id_base + reset_ease_offset, oglui::type_any))
    ease->set_enabled(k != nullptr);
  if (auto* time = dynamic_cast<oglui::slider_ltc*>(panel->find_item(ui_id_base + edit_time_offset, oglui::type_any))) {
    time->set_enabled(k != nullptr);
    if (k != nullptr) {
      const std::int64_t start = clip->start.to_frames();
      std::int64_t length = clip->duration.to_frames();
      // A clip without a length of its own borrows the sequence's duration, or the show's maximum
      // time when there is no sequence. With start 100, length 0 and a sequence of 3000 frames,
      // the slider runs from 100 to 3100.
      if (length <= 0) {
        const sequence* s = get_show_data()->sequence_iface.get_current_sequence(true);
        length = s != nullptr ? s->duration.to_frames() : get_show_data()->max_show_time.to_frames();
      }
      time->set_min_value(static_cast<double>(start));
      time->set_max_value(static_cast<double>(start + length));
      // Keyframe times count from the clip's start while the slider shows sequence time, so the
      // start is added: a key 20 frames into a clip that starts at frame 500 reads 520.
      time->set_value(static_cast<double>((clip->start + k->time).to_frames()), true);
    } else {
      time->set_value(0.0, true);
    }
  }
  if (auto* value = dynamic_cast<oglui::slider*>(panel->find_item(ui_id_base + edit_value_offset, oglui::type_any))) {
    value->set_enabled(k != nullptr);
    if (k != nullptr) {
      // Stored values become displayed ones by adding the offset and then multiplying by the
      // scale; limits and value must use the same formula. With offset 0.5 and scale 100, a stored
      // 0.25 shows as 75. Code that reads the slider back has to divide first and subtract
      // afterwards.
      value->set_min_value((state->value_min + state->display_offset) * state->display_scale);
      value->set_max_value((state->value_max + state->display_offset) * state->display_scale);
      value->set_value((k->d_value + state->display_offset) * state->display_scale, true);
    } else {
      value->set_value(0.0, true);
    }
  }
}

void keyframe_editor::update_curve_widget(const std::shared_ptr<layer_container>& clip, int view) {
  auto* graph = oglui::find_typed_item<oglui::keyframe_editor_widget>(find_view_window(view), ui_id_base + graph_offset);
  show_data* data = get_show_data();
  const sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence(true) : nullptr;
  if (graph == nullptr || s == nullptr) return;
  if (!clip) {
    // Without a clip the graph still spans the whole sequence, so the time axis stays meaningful
    // while the curves are gone.
    graph->clip_start = 0;
    graph->clip_end = s->duration.to_frames();
    graph->span = s->duration;
    graph->clear_curves();
    return;
  }
  const std::vector<std::int64_t> animated = clip->get_enabled_keyframe_parameters();
  // Checked again before the graph is refreshed, so a solo on a parameter that is no longer
  // animated cannot carry over into the curves.
  if (std::find(animated.begin(), animated.end(), solo_parameter) == animated.end()) solo_parameter = -1;
  refresh_graph(*graph, clip->current_parameter);
  graph->clip_end = clip->start.to_frames() + clip->duration.to_frames();
  const int screen_part = data->sequence_iface.get_current_sub_sequence_id(true);
  const std::pair<int, int> key{clip->id, screen_part};
  // The view is fitted when the clip or the sub sequence changes, not on every refresh, which
  // would undo the user's pan and zoom at once. The early return for a missing clip leaves the key
  // alone, so deselecting a clip and selecting it again keeps the zoom.
  if (key != refit_key) {
    refit_key = key;
    refit_view(view, false);
  }
}

void keyframe_editor::refit_view(int index, bool selected_only) {
  if (index < 0 || index >= static_cast<int>(views.size())) return;
  show_data* data = get_show_data();
  const sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence(true) : nullptr;
  const auto clip = data != nullptr ? data->sequence_iface.get_selected_container(true) : nullptr;
  if (s == nullptr || !clip) return;
  curve_view_geometry geometry;
  // A nominal size is enough here, because the resulting rectangle is turned into fractions of the
  // full range and the real widget size is applied later by apply_view_layout.
  geometry.width = 1000.0;
  geometry.height = 1000.0;
  geometry.span_frames = static_cast<double>(s->duration.to_frames());
  geometry.first_frame = static_cast<double>(clip->start.to_frames());
  geometry.last_frame = geometry.first_frame + static_cast<double>(clip->duration.to_frames());
  geometry.frame_offset = geometry.first_frame;
  const curve_view_rect rect = selected_only ? snap_view_to_selected(build_curves(), geometry) : reset_view(geometry);
  const std::array<double, 4> f = get_view_fractions(rect, geometry);
  keyframe_editor_view& view = views[static_cast<std::size_t>(index)];
  view.pan_zoom_in_x = f[0];
  // Keeps the visible range from collapsing when the selected keys share one time: 0.4 to 0.4
  // becomes 0.4 to 0.400005. The inner std::min keeps the lower bound at or below 1, since
  // std::clamp is undefined when its bounds are reversed.
  view.pan_zoom_out_x = std::clamp(f[2], std::min(f[0] + 0.000005, 1.0), 1.0);
  view.pan_zoom_in_y = selected_only ? f[1] : 0.0;
  // The same guard with a minimum height of 0.02: 0.99 to 0.995 ends at 1.0, as the lower bound is
  // capped there. A plain reset always shows the full height.
  view.pan_zoom_out_y = selected_only ? std::clamp(f[3], std::min(f[1] + 0.02, 1.0), 1.0) : 1.0;
  apply_view_layout(index);
}

void keyframe_editor::update_parameters_menu() {
  show_data* data = get_show_data();
  const auto clip = data != nullptr ? data->sequence_iface.get_selected_container(true) : nullptr;
  if (!clip || !parameter_menu) return;
  for (oglui::contextual_menu* sub : parameter_menu->get_sub_menus()) {
    if (sub == nullptr || sub->get_items_widget() == nullptr) continue;
    for (oglui::item* it : sub->get_items_widget()->get_items()) {
      auto* toggle = dynamic_cast<oglui::menu_toggle*>(it);
      if (toggle == nullptr) continue;
      int kind = 0;
      const auto ids = menu_parameters(toggle->get_id() - ui_id_base, kind);
      // Reset and Delete entries carry no state, so only the Enable toggles are set. For position
      // and size the tick follows the first parameter of the pair.
      if (ids[0] >= 0 && kind == 0) toggle->set_value(clip->is_keyframes_enabled(ids[0]));
    }
  }
}

// Returns false when the id lies outside the menu's range, so the caller can offer the event
// elsewhere. A matching id returns true even when no clip is selected and the command just logs a
// warning.
bool keyframe_editor::on_parameter_menu_event(const oglui::event& e) {
  int kind = 0;
  const std::array<std::int64_t, 2> ids = menu_parameters(e.id - ui_id_base, kind);
  if (ids[0] < 0) return false;
  for (const std::int64_t p : ids) {
    if (p < 0) continue;
    // The toggle's new state travels in b_value, which the other two commands ignore. Ticking
    // Enable on position switches parameters 0 and 1 together.
    if (kind == 0) on_keyframe_parameter_enable(p, e.b_value);
    else if (kind == 1) reset_parameter_animation(p);
    else delete_parameter_animation(p);
  }
  return true;
}

void keyframe_editor::on_keyframe_parameter_enable(std::int64_t parameter_id, bool enabled) {
  show_data* data = get_show_data();
  const auto clip = data != nullptr ? data->sequence_iface.get_selected_container(true) : nullptr;
  if (!clip) {
    log_warning.begin_message("show.keyframe_editor") << no_clip_message << log_end;
    return;
  }
  clip->set_keyframes_enabled(parameter_id, enabled);
}

void keyframe_editor::reset_parameter_animation(std::int64_t parameter_id) {
  show_data* data = get_show_data();
  const auto clip = data != nullptr ? data->sequence_iface.get_selected_container(true) : nullptr;
  if (!clip) {
    log_warning.begin_message("show.keyframe_editor")
        << "keyframe_editor::reset_parameter_animation : no clip selected" << log_end;
    return;
  }
  // Removes the keyframes and leaves the enabled flag untouched, which is the difference between
  // Reset and Delete.
  clip->clear_keyframes(parameter_id);
}

// Delete is Reset followed by disabling. Both steps look up the selected clip themselves, so
// without one this logs two warnings per parameter, four for a pair.
void keyframe_editor::delete_parameter_animation(std::int64_t parameter_id) {
  reset_parameter_animation(parameter_id);
  on_keyframe_parameter_enable(parameter_id, false);
}

}  // namespace oxel::show
