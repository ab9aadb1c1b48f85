// The Clip Editor's event routing: the window commands (sections, parameter
// menus, preview modes, clip moves, show / hide) act and leave the event to
// the later panels; the shared page's items and the pages of the clip kinds
// are claimed by their handlers, in a fixed order.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/clip_editor_ids.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

using namespace clip_editor_ids;

// Both ends belong to the range: with 267 and 275 as bounds, offsets 267 and 275 match and 276
// does not.
bool in_range(int offset, int first, int last) { return offset >= first && offset <= last; }

bool one_of(int offset, std::initializer_list<int> offsets) {
  for (const int o : offsets)
    if (o == offset) return true;
  return false;
}

// The shared page's sliders of fixed clip parameters (Rotation, Cropping, Color).
bool is_parameter_slider(int offset) {
  return in_range(offset, 50643004, 50643011) || in_range(offset, 50643013, 50643017) ||
         in_range(offset, 50643019, 50643025) || offset == 50643045 || offset == 50643046;
}

}  // namespace

// Sent after edits of the in point, out point or duration and after a parameter group's reset, on
// top of whatever the handler itself reports.
void layer_interface::request_time_line_update() { call_update_callback_ids(1, 2u); }

// The result tells whether the event is used up: true claims it, false lets it travel on. Some
// branches write into the event before returning false (a clip move fills a_data and b_data, Show
// / Hide fills d_value), so whoever gets it next sees the changed values. Later helpers rely on
// the null test of data_ made here.
bool layer_interface::oglui_callback(oglui::event& e) {
  // 1. and 2.
  if (data_ == nullptr) return false;
  const int offset = e.id - ui_id_base;
  // 3. The window itself.
  if (offset == window_offset) return false;
  // 4. A section opened: the others close.
  const bool section = one_of(offset, {transitions_box_offset, rotation_box_offset, cropping_box_offset,
                                       color_box_offset, alpha_transfer_box_offset});
  // Just the restore of a box is handled; its other events run on through the tests below. As a
  // minimize is not a restore, the boxes folded by fold_other_sections do not start another round
  // of folding.
  if (section && e.event_type == oglui::event_type::restore) {
    fold_other_sections(offset);
    return false;
  }
  // 5. The parameter menus.
  if (one_of(offset, {animate_offset, disable_animation_offset, delete_animation_offset, reset_animation_offset})) {
    on_container_animation_event(e);
    call_update_callback(type::show_update_event::clips_changed);
    return false;
  }
  // 6. to 8. The I/O mapping sub-menu.
  if (offset == animate_menu_offset) {
    // Rebuilt on every event of this menu item, so the entries follow the mapping manager's
    // present state and not the state when the menu was made.
    fill_io_mapping_menu();
    return false;
  }
  if (offset == clear_mappings_offset) {
    if (singleton<mapping::mapping_manager>::exists()) {
      std::string removed;
      // The caller's ids name the object here, as the event's own id is that of the menu entry.
      singleton<mapping::mapping_manager>::get_instance()->write_object_mappings(removed, e.caller_string_id,
                                                                                 e.caller_id);
    }
    return false;
  }
  if (offset == mapping_preset_offset) {
    // The new mapping shows in the mapping panel.
    if (singleton<mapping::mapping_manager>::exists()) {
      mapping::mapping_manager* mappings = singleton<mapping::mapping_manager>::get_instance();
      mappings->create_mapping(e);
      mappings->show_panel();
    }
    return false;
  }
  // 9. The preview modes of the embedded preview.
  if (in_range(offset, preview_2d_mode_offset, preview_3d_mode_offset)) {
    // The mode is the distance from the first mode's id: 30216 gives 0, 30217 gives 1 and 30218
    // gives 2. When the record of the embedded preview cannot be found, the index is negative and
    // no mode is set.
    if (preview_container_w_ != nullptr && preview_windows_ != nullptr) {
      // The embedded preview's record names the container it was built for.
      const int index = preview_windows_->find_window_index(preview_owner_id_);
      if (index >= 0) preview_windows_->set_preview_mode(offset - preview_2d_mode_offset, index);
    }
    return false;
  }
  // 10. The clip moves, in screen pixels.
  if (in_range(offset, move_up_offset, move_left_10_offset)) {
    // The rows follow the order of the move ids: up, right, down, left, then the same four by ten
    // pixels. For example 30224 - 30219 = 5 picks {10, 0}, ten pixels to the right. Up is positive
    // y. A new or reordered move id needs the same change here and in the range test above.
    static const int steps[8][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 10}, {10, 0}, {0, -10}, {-10, 0}};
    const int* step = steps[offset - move_up_offset];
    e.a_data = step[0];
    e.b_data = step[1];
    nudge_clip_position(e);
    return false;
  }
  // 11. Show / Hide Clip.
  if (offset == show_hide_clip_offset) {
    // Works as a toggle on parameter 5, the one that the opacity slider writes. The first selected
    // clip decides: a value of 0.3 becomes 1.0, a value of 0.7 becomes 0.0. A clip without a
    // default keyframe reads as 0.0 and is therefore shown.
    get_parameter_value_into_event(e, 5);
    multiple_selection_item_id = show_hide_clip_offset;
    set_real_parameter(e, 5, e.d_value < 0.5 ? 1.0 : 0.0);
    return false;
  }
  // 12. and 13.
  if (on_shared_property_event(e)) return true;
  return on_property_event(e);
}

// Boxes that the properties page does not hold, or that are no containers, are passed over, so the
// list may name sections that are not built.
void layer_interface::fold_other_sections(int offset) {
  if (clip_properties_w_ == nullptr || !has_window()) return;
  for (const int section : {transitions_box_offset, rotation_box_offset, cropping_box_offset, color_box_offset,
                            alpha_transfer_box_offset}) {
    if (section == offset) continue;
    if (oglui::container* box =
            oglui::as_container(clip_properties_w_->find_item(ui_id_base + section, oglui::type_widget)))
      box->minimize();
  }
}

// Tries the geometry reset, the table of clip edits, the id ranges, the single items and last the
// plain sliders. True means that the item belongs to this page, even when the event changed
// nothing; false passes it to on_property_event.
bool layer_interface::on_shared_property_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  // The clip edits, with the item that the multiple selection page then shows.
  struct clip_edit {
    // The handlers take a const event, so anything they need in it must be filled in before the
    // call, as is done for the two time buttons below.
    int offset;
    void (layer_interface::*handler)(const oglui::event&);
  };
  // Slider and button of the same point share a handler, as do the percent and pixels choices. The
  // first row with the offset ends the search, so a second row for the same offset would never
  // run.
  static const clip_edit clip_edits[] = {
      {auto_cross_mix_offset, &layer_interface::on_container_auto_cross_mix_event},
      {in_slider_offset, &layer_interface::on_container_in_point_event},
      {in_button_offset, &layer_interface::on_container_in_point_event},
      {duration_slider_offset, &layer_interface::on_container_duration_event},
      {out_slider_offset, &layer_interface::on_container_out_point_event},
      {out_button_offset, &layer_interface::on_container_out_point_event},
      {position_offset, &layer_interface::on_container_position_event},
      {size_offset, &layer_interface::on_container_size_event},
      {auto_fade_in_offset, &layer_interface::on_container_auto_fade_in_event},
      {auto_fade_out_offset, &layer_interface::on_container_auto_fade_out_event},
      {clip_type_offset, &layer_interface::on_container_kind_event},
      {preload_time_offset, &layer_interface::on_container_preload_time_event},
      {percent_offset, &layer_interface::on_scaling_mode_event},
      {pixels_offset, &layer_interface::on_scaling_mode_event},
      {reset_color_offset, &layer_interface::on_container_reset_color_correction_event},
      {slide_show_offset, &layer_interface::on_container_slide_show_event},
      {50643048, &layer_interface::on_container_color_component_event},
      {50643049, &layer_interface::on_container_color_component_event},
      {50643050, &layer_interface::on_container_color_component_event},
  };
  // The kind and colour edits leave the page showing what it showed.
  const bool marks = offset != clip_type_offset && offset != reset_color_offset && !in_range(offset, 50643048, 50643050);
  // Handled ahead of the table because the button's state has to be checked first. If the button
  // cannot be found the reset goes on, and reset_geometry makes its own test for the window.
  if (offset == geometry_reset_offset) {
    // The key 'P' acts as a click on the button: nothing while it is disabled.
    oglui::item* reset =
        clip_editor_w_ != nullptr && has_window() ? clip_editor_w_->find_item(e.id, oglui::type_button) : nullptr;
    if (reset != nullptr && !reset->is_enabled()) return true;
    // Set before the edit, here and in the branches below, because record_clip_edit hands this id
    // to the undo action.
    multiple_selection_item_id = offset;
    reset_geometry(e);
    return true;
  }
  for (const clip_edit& edit : clip_edits)
    if (edit.offset == offset) {
      if (marks) multiple_selection_item_id = offset;
      // The "In " and "Out" buttons set their point at the editor's time, as a drag's start.
      if (offset == in_button_offset || offset == out_button_offset) {
        e.d_value = static_cast<double>(current_time.to_frames());
        e.b_value = true;
      }
      (this->*edit.handler)(e);
      // These edits change when a clip starts or ends, which the time line draws; the others in
      // the table do not ask for this update.
      if (one_of(offset, {in_slider_offset, duration_slider_offset, in_button_offset, out_slider_offset,
                          out_button_offset}))
        request_time_line_update();
      if (offset == clip_type_offset) call_update_callback_ids(1, 6u);
      // The fade edits are followed by a report that names the sequence and the clips concerned,
      // where other edits report just that clips changed.
      if (offset == auto_fade_in_offset || offset == auto_fade_out_offset) report_clip_items(e);
      return true;
    }
  if (in_range(offset, anchor_first_offset, anchor_last_offset)) {
    multiple_selection_item_id = offset;
    on_anchor_event(e);
    return true;
  }
  // Covers 2000 ids with one handler and leaves multiple_selection_item_id as it was.
  if (in_range(offset, color_panels_offset, color_panels_last_offset)) {
    on_container_color_correction_parameter_event(e);
    return true;
  }
  switch (offset) {
    case blend_func_offset:
      multiple_selection_item_id = offset;
      set_integer_parameter(e, 4, e.i_value);
      return true;
    case opacity_offset:
      multiple_selection_item_id = offset;
      set_real_parameter(e, 5, e.d_value);
      return true;
    case lock_offset:
      // A setting of the editor, not of a clip: nothing is recorded for undo and no update is
      // reported.
      duration_lock = e.b_value;
      return true;
    case edit_color_offset:
      // A replayed event opens no window.
      if (!e.network_event) singleton<color_correction_interface>::get_instance()->set_panel_visible(true);
      return true;
    case downscaling_hq_offset:
      multiple_selection_item_id = offset;
      set_bool_parameter(e, 145, e.b_value);
      return true;
    case transitions_reset_offset:
    case rotation_reset_offset:
    case cropping_reset_offset:
    case color_reset_offset:
      reset_parameter_group(e);
      request_time_line_update();
      return true;
    case curves_container_offset: {
      // Keeps the editor fitted to its box by taking the margins off the new size carried in
      // a_data and b_data. Other events of the box are claimed without effect.
      if (e.event_type == oglui::event_type::resize && clip_editor_w_ != nullptr && has_window())
        if (oglui::item* curves = clip_editor_w_->find_item(ui_id_base + curves_editor_offset,
                                                            oglui::type_color_curves_editor))
          curves->set_size(static_cast<int>(e.a_data) - curves_editor_width_margin,
                           static_cast<int>(e.b_data) - curves_editor_height_margin);
      return true;
    }
    case curves_editor_offset:
      on_container_color_curves_event(e);
      return true;
    case curve_choice_offset: {
      if (clip_editor_w_ != nullptr && has_window())
        if (auto* curves = dynamic_cast<oglui::color_curves_editor_widget*>(
                clip_editor_w_->find_item(ui_id_base + curves_editor_offset, oglui::type_color_curves_editor)))
          if (e.i_value >= 0 && e.i_value <= 3) {
            // Entry 0 stands for curve 3 and entries 1 to 3 for curves 0 to 2. Choosing entry 2
            // gives only = 1, so curve 1 is made active and the curves 0, 2 and 3 inactive.
            // Entries outside 0 to 3 change nothing.
            const int only = e.i_value == 0 ? 3 : e.i_value - 1;
            for (int curve = 0; curve < 4; ++curve) curves->set_curve_active(curve, curve == only);
          }
      return true;
    }
    case resize_toggle_offset:
      multiple_selection_item_id = offset;
      set_bool_parameter(e, 141, e.b_value);
      return true;
    default:
      break;
  }
  // The slider writes the first parameter listed for its item. With an empty list the event is
  // still claimed, but no clip changes.
  if (is_parameter_slider(offset)) {
    multiple_selection_item_id = offset;
    const std::vector<std::int64_t> ids = get_item_parameter_ids(offset);
    if (!ids.empty()) set_real_parameter(e, ids.front(), e.d_value);
    return true;
  }
  return false;
}

// The chain stops at the first handler that returns true, so a handler that shares an id with a
// later one must return false when the event is not its own; on_original_size_event does so for
// the original size button.
bool layer_interface::on_property_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (on_media_event(e) || on_fx_graph_conversion_event(e) || on_fx_stack_event(e) || on_fx_graph_event(e))
    return true;
  if (offset == 137) {
    on_source_layer_event(e);
    return true;
  }
  if (on_original_size_event(e) || on_virtual_projector_event(e) || on_proxy_event(e) || on_composer_event(e) ||
      on_composition_event(e) || on_playlist_selection_event(e) || on_shadow_selection_event(e) ||
      on_generator_event(e) || on_alpha_transfer_event(e))
    return true;
  // Just switches the mode that set_real_parameter reads on the next edit of several clips; the
  // clips keep their values.
  if (offset == absolute_offset || offset == relative_offset) {
    relative_edit = offset == relative_offset;
    return true;
  }
  return false;
}

// Reads the kind from the combo in the window and not from the selected clip. Without a window or
// without the combo the answer is 12, so callers must be ready for that value. The cast relies on
// find_item having been asked for a combo.
int layer_interface::shown_clip_kind() const {
  oglui::container* window = get_clip_editor_window();
  if (window == nullptr || !has_window()) return 12;
  const auto* kinds =
      static_cast<const oglui::combo*>(window->find_item(ui_id_base + clip_type_offset, oglui::type_combo));
  return kinds != nullptr ? kinds->get_selected_id() : 12;
}

bool layer_interface::on_fx_stack_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (in_range(offset, 531000, 540999)) {
    on_fx_parameter_event(e);
    return true;
  }
  switch (offset) {
    case 138: on_fx_stack_source_2_event(e); return true;
    case 139: set_bool_parameter(e, 7, e.b_value); return true;
    case 202:
      multiple_selection_item_id = offset;
      set_integer_parameter(e, 144, e.i_value);
      return true;
    case 3030: on_fx_list_filter_event(e); return true;
    case 25000:
      // The list's other events are claimed too, so that they do not reach the handlers further
      // down.
      if (e.event_type == oglui::event_type::selection_changed) on_fx_list_toggle_event(e);
      return true;
    // The list sends three kinds of event that matter: a pressed button removes the row given in
    // i_value, the others select or move. Item 25003 uses the same remove handler but passes -1 in
    // place of a row.
    case 25001:
      if (e.event_type == oglui::event_type::button_pressed) on_stacked_fx_remove_event(e, e.i_value);
      if (e.event_type == oglui::event_type::selection_changed) on_stacked_fx_select_event(e);
      if (e.event_type == oglui::event_type::selection_moved) on_stacked_fx_move_event(e);
      return true;
    case 25002: on_stacked_fx_active_event(e); return true;
    case 25003: on_stacked_fx_remove_event(e, -1); return true;
    case 25005: {
      // The FX List's selected rows, in selection order, unless replayed.
      if (!e.network_event) {
        // Two selected rows A and B become the text A|B in s_value. A replayed event keeps the
        // text it came with, so its effect does not depend on what is selected in the local list.
        // With no selection the text is empty.
        std::string names;
        const auto* effects = fx_stack_list(25000);
        if (effects != nullptr)
          for (const oglui::list_item* row : effects->get_selected_items()) {
            if (!names.empty()) names += "|";
            names += row->get_label();
          }
        e.s_value = names;
      }
      on_fx_list_toggle_event(e);
      return true;
    }
    default: return false;
  }
}

bool layer_interface::on_original_size_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (offset == 209) {
    on_input_device_event(e);
    return true;
  }
  // The original size button is taken here just for an input device. For other kinds the event
  // goes on to the handlers that follow in on_property_event.
  if (offset == set_original_size_offset && shown_clip_kind() == clip_kind_input_device) {
    on_media_file_set_original_size_event(e);
    return true;
  }
  return false;
}

bool layer_interface::on_virtual_projector_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (!one_of(offset, {3075, 3089, 3090})) return false;
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return true;
  // Only the first selected clip is edited, unlike the parameter writes below. The reference stays
  // valid because item holds the clip's shared pointer until the function ends.
  layer_container& clip = *item.containers.front();
  // Has to run before the state is written, so that the undo step holds the old value. It differs
  // from record_clip_edit in taking its own label and covering this one clip.
  const auto record = [&](const std::string& label) {
    if (e.network_event) return;
    if (auto action = push_modify_containers_action(item.seq->id, multiple_selection_item_id, {clip.id}, label, false))
      singleton<undo_manager>::get_instance()->push_action(std::move(action));
  };
  switch (offset) {
    case 3075: {
      sg::scene_graph* scene = data_ != nullptr ? data_->sequence_iface.scene_graph : nullptr;
      if (scene == nullptr) return true;
      // The event carries a position in the camera list and the clip keeps the primitive's id:
      // with cameras {12, 30}, an i_value of 1 stores the id of primitive 30. Position and
      // primitive are both checked before recording, so a refused choice leaves no undo step.
      const std::vector<int> cameras = scene->get_virtual_camera_ids();
      if (e.i_value < 0 || e.i_value >= static_cast<int>(cameras.size())) return true;
      const sg::primitive* camera = scene->get_primitive(cameras[static_cast<std::size_t>(e.i_value)]);
      if (camera == nullptr) return true;
      record("Virtual Camera Selection Changed");
      clip.state.vri = camera->get_id();
      break;
    }
    case 3089:
      record(e.event_name);
      clip.state.vrs = e.b_value;
      break;
    // Only 3090 can arrive here, as the test at the top lets through just three ids.
    default:
      record(e.event_name);
      clip.state.vra = e.d_value;
      break;
  }
  return true;
}

bool layer_interface::on_playlist_selection_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (offset == 226) {
    if (e.event_type == oglui::event_type::selection_changed) on_container_source_cue_event(e);
    return true;
  }
  if (offset == 280) {
    // Kept as the panel's own state, like the playlist and shadow texts: no clip is touched and
    // nothing is recorded.
    current_playlist_index = e.i_value;
    return true;
  }
  if (offset == 281) {
    playlist_text = e.s_value;
    return true;
  }
  return false;
}

bool layer_interface::on_shadow_selection_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (offset == 290) {
    shadow_text = e.s_value;
    return true;
  }
  if (offset == 291) {
    if (e.event_type == oglui::event_type::selection_changed) select_recorded_stream(e);
    return true;
  }
  return false;
}

bool layer_interface::on_generator_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  // The ids lie in two runs with some single ones beside them; all go to the same handler, which
  // gets the event unchanged.
  if (!in_range(offset, 1109, 1112) && !in_range(offset, 1239, 1246) &&
      !one_of(offset, {1352, 1353, 1356, 1357, 50863202}))
    return false;
  on_sub_sequence_property_event(e);
  return true;
}

bool layer_interface::on_alpha_transfer_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  // Brightness to reset is one unbroken run of ids, 245 to 252; the invert item lies outside it at
  // 287 and needs its own test.
  if (!in_range(offset, alpha_brightness_offset, alpha_reset_offset) && offset != alpha_invert_offset) return false;
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return true;
  // A slider of any kind (item types 4 to 7, 15 and 16) records its drag
  // once, on the event that starts it.
  const bool slider = (e.type >= oglui::type_slider && e.type <= oglui::type_pan_zoom_slider) ||
                      e.type == oglui::type_slider_2d || e.type == 16;
  // Check boxes, combos and buttons have no drag and so record on each event. The call comes
  // before the loop because the undo step must hold the clips as they were.
  if (!slider || e.b_value) record_clip_edit(item, e);
  for (const auto& clip : item.containers) {
    ats_state& a = clip->state.cats;
    switch (offset) {
      case alpha_brightness_offset: a.ab = e.d_value; break;
      case alpha_contrast_offset: a.ac = e.d_value; break;
      case alpha_gamma_offset: a.ag = e.d_value; break;
      case alpha_source_offset: a.lsi = e.i_value; break;
      case disable_alpha_offset: a.da = e.b_value; break;
      case alpha_from_intensity_offset: a.afi = e.b_value; break;
      case alpha_invert_offset: a.aiv = e.b_value; break;
      case show_alpha_offset: a.sa = e.b_value; break;
      // Puts back the defaults of the whole state in one go, the inversion included, so a field
      // added to ats_state is reset as well.
      case alpha_reset_offset: a = ats_state{}; break;
      default: break;
    }
  }
  // No report: the renderer reads the state on the next frame.
  return true;
}

void layer_interface::fill_io_mapping_menu() {
  if (!animate_menu || !singleton<mapping::mapping_manager>::exists()) return;
  for (oglui::contextual_menu* menu : animate_menu->get_sub_menus())
    if (menu->get_id() == ui_id_base + io_mapping_menu_offset) {
      // Emptied first, so that entries of an earlier filling do not remain beside the new ones.
      menu->clear();
      singleton<mapping::mapping_manager>::get_instance()->build_mapping_menu(
          menu, ui_id_base + clear_mappings_offset, ui_id_base + mapping_preset_offset);
    }
}

// The report points at an update that lives on this function's stack, so a receiver must copy what
// it wants to keep before the callback returns. Without a sequence the id sent is -1.
void layer_interface::report_clip_items(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  clip_items_update update;
  update.sequence_id = item.seq != nullptr ? item.seq->id : -1;
  for (const auto& clip : item.containers) update.container_ids.push_back(clip->id);
  type::show_update_event report;
  report.kind = type::show_update_event::clips_changed;
  report.data = &update;
  call_update_callback(report);
}

// Parameter writes.

void layer_interface::get_parameter_value_into_event(oglui::event& e, std::int64_t parameter_id) const {
  const selection_item item = decode_selection_item(e.string_id);
  // Zero is the answer when no clip is selected or the first one has no default keyframe, so
  // d_value never keeps what the event brought.
  e.d_value = 0.0;
  if (item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  if (clip.has_default_keyframe(parameter_id)) e.d_value = clip.get_default_value(parameter_id);
}

namespace {

std::vector<int> ids_of(const std::vector<std::shared_ptr<layer_container>>& clips) {
  std::vector<int> ids;
  for (const auto& clip : clips) ids.push_back(clip->id);
  return ids;
}

}  // namespace

// Call it before changing the clips, with multiple_selection_item_id already set. The sequence is
// used without a test, so callers first leave on a null item.seq. Replayed events change clips but
// add no undo step here.
void layer_interface::record_clip_edit(const selection_item& item, const oglui::event& e) {
  if (e.network_event) return;
  if (auto action = push_modify_containers_action(item.seq->id, multiple_selection_item_id, ids_of(item.containers),
                                                  e.event_name, false))
    singleton<undo_manager>::get_instance()->push_action(std::move(action));
}

// The value comes in display units. With several clips and relative_edit set, the first clip takes
// the value and the others shift by the same amount; otherwise all clips take the same stored
// value.
void layer_interface::set_real_parameter(oglui::event& e, std::int64_t parameter_id, double value) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& first = *item.containers.front();
  const bool several = item.containers.size() > 1;
  bool record = e.b_value;
  // Setting clips with different values to one common value loses those differences, so a step is
  // recorded even without a drag's start. After that write the values are equal, and the following
  // events of the drag add no further step.
  if (!record && several && !relative_edit) {
    for (const auto& clip : item.containers)
      if (clip->get_default_value(parameter_id) != first.get_default_value(parameter_id)) record = true;
  }
  if (record) record_clip_edit(item, e);
  const parameter_entry* state = first.find_parameter_state(parameter_id);
  if (!OXEL_ASSERT(state != nullptr, "kfi != 0")) return;
  // Undoes the display conversion: with a scale of 100 and an offset of 0, a shown 50 is stored as
  // 0.5. The first clip's scale and offset serve for all the clips.
  const double stored = value / state->display_scale - state->display_offset;
  if (!several || !relative_edit) {
    for (const auto& clip : item.containers) clip->set_default_value(parameter_id, stored);
  } else {
    // Taken before the first clip is written, or it would be zero. If the first goes from 0.4 to
    // 0.6, a second clip at 0.1 goes to 0.3. Each event of a drag adds just the change since the
    // event before.
    const double delta = stored - first.get_default_value(parameter_id);
    first.set_default_value(parameter_id, stored);
    for (std::size_t i = 1; i < item.containers.size(); ++i) {
      layer_container& clip = *item.containers[i];
      if (clip.has_default_keyframe(parameter_id))
        clip.set_default_value(parameter_id, clip.get_default_value(parameter_id) + delta);
    }
  }
  call_update_callback(type::show_update_event::clips_changed);
}

// Records on every event and gives all clips the same number, whatever relative_edit says and
// without display scaling. It therefore suits choices and switches, not values that are dragged.
void layer_interface::set_integer_parameter(oglui::event& e, std::int64_t parameter_id, int value) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  record_clip_edit(item, e);
  for (const auto& clip : item.containers) clip->set_default_value(parameter_id, static_cast<double>(value));
  call_update_callback(type::show_update_event::clips_changed);
}

void layer_interface::set_bool_parameter(oglui::event& e, std::int64_t parameter_id, bool value) {
  set_integer_parameter(e, parameter_id, value ? 1 : 0);
}

void layer_interface::reset_geometry(oglui::event& e) {
  if (!has_window()) return;
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  record_clip_edit(item, e);
  // Centred at full size; the keyframes of animated tracks stay.
  static const std::pair<std::int64_t, double> defaults[] = {{0, 0.5}, {1, 0.5}, {2, 1.0}, {3, 1.0}};
  // Each parameter is tested by itself: a clip that lacks a default keyframe for one of the four
  // still gets the other three.
  for (const auto& clip : item.containers)
    for (const auto& [parameter, value] : defaults)
      if (clip->has_default_keyframe(parameter)) clip->set_default_value(parameter, value);
  call_update_callback(type::show_update_event::clips_changed);
}

// Expects the step in pixels in a_data and b_data, and data_ to be set, which oglui_callback has
// checked.
void layer_interface::nudge_clip_position(oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  record_clip_edit(item, e);
  for (const auto& clip : item.containers) {
    if (!clip->has_default_keyframe(0) || !clip->has_default_keyframe(1)) continue;
    const sub_sequence* part = nullptr;
    // Looks through all sequences, as the clip may lie in another one than the selected item's.
    // The assignment inside the test leaves part null when no sequence has the clip, and that clip
    // is then skipped.
    for (sequence* s : data_->sequence_iface.sequences)
      if ((part = s->find_sub_sequence_of_container(clip->id)) != nullptr) break;
    if (part == nullptr) continue;
    const std::pair<int, int> screen = item.seq->get_screen_resolution(part->screen_id);
    if (screen.first <= 0 || screen.second <= 0) {
      // No pixel size to move by: the clip stays.
      singleton<log_manager>::get_instance()->add_message(
          "layer_interface::on_move_container_event : screen without resolution", WARNING, "");
      continue;
    }
    // Positions are fractions of the screen, so the pixels are divided by its size: 10 pixels on a
    // width of 1920 add about 0.0052. Clips on screens of different size thus move by the same
    // number of pixels.
    clip->set_default_value(0, e.a_data / screen.first + clip->get_default_value(0));
    clip->set_default_value(1, e.b_data / screen.second + clip->get_default_value(1));
  }
  call_update_callback(type::show_update_event::clips_changed);
}

}  // namespace oxel::show
