// What the items of the auto-calibration's two panels do: each offset from
// the panel base id edits a field of the current state or runs an engine
// operation, then both panels are refreshed from the engine.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/calibration_tools/calibration_priors_widget.h"
#include "oxel/calibration_tools/primitive_lookup.h"
#include "oxel/calibration_tools/slac_panel_items.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/log_manager.h"
#include "oxel/math/power_of_two.h"
#include "oxel/singleton.h"

namespace oxel::calibration {
namespace {

// Passed to add_state by the single-view entry, and again when the last state of the list has been
// deleted.
constexpr std::int32_t single_view_kind = 1;
// Used in two ways: as the kind given to add_state and as the apply_calib_mode value that marks a
// state for initialize_reconstruction_slac_preset. Both uses rely on the same number.
constexpr std::int32_t reconstruction_kind = 4;
// Both ends are inclusive. 136 equals slac_panel_items::priors_editor and 236 stops just below
// all_projectors_on_entry (237), so a new item numbered in between would go to the priors table
// and never reach the switch.
constexpr int priors_first = 136;
constexpr int priors_last = 236;
// Starts at slac_panel_items::report_viewer; offsets 239 to 339 are handed to on_views_table_event
// whole.
constexpr int report_first = 239;
constexpr int report_last = 339;

void log(const std::string& text) { singleton<log_manager>::get_instance()->add_message(text, INFO, "SLAC"); }

// A typed number as the whole number it names, within 64 bits (NaN is 0).
long long typed_integer(double value) {
  // NaN compares false with both limits, so clamp would pass it through, and casting it to an
  // integer is undefined.
  if (std::isnan(value)) return 0;
  // Just under 2^63 (about 9.22e18), so the clamped value always fits the cast: 1e30 becomes
  // 9000000000000000000, while 12.9 is merely cut to 12.
  constexpr double limit = 9.0e18;
  return static_cast<long long>(std::clamp(value, -limit, limit));
}

// The whitespace-separated numbers of a string id ("12 34", "<view_id> 12 </view_id>").
std::vector<long long> numbers_of(const std::string& text) {
  std::vector<long long> found;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    // stoll throws both for a token without a number, such as a tag, and for one too large for 64
    // bits. Either is skipped and reading goes on with the next token.
    try {
      std::size_t used = 0;
      const long long value = std::stoll(token, &used);
      // The whole token has to be a number: "12abc" parses as 12 but uses 2 of 5 characters, so it
      // is dropped. A tag must therefore be set apart from its number by whitespace.
      if (used == token.size()) found.push_back(value);
    } catch (const std::exception&) {
    }
  }
  return found;
}

// The id an event names, as the panels write it: a pair key holds the
// camera, then the projector; a single number is the id itself.
bool last_id_of(const oglui::event& e, std::int32_t& id) {
  // caller_string_id is read only when string_id is empty, not when string_id holds text without
  // numbers.
  const std::vector<long long> n = numbers_of(e.string_id.empty() ? e.caller_string_id : e.string_id);
  // On failure id keeps the caller's value, so the result has to be tested before id is used.
  if (n.empty()) return false;
  // Taking the last number serves both forms: "12 34" gives projector 34, and "34" alone gives 34
  // too.
  id = static_cast<std::int32_t>(n.back());
  return true;
}

// The output entry of `projector` in a view: the last that names it.
slac_output* output_of(slac_preset_data& view, std::int32_t projector) {
  // Points into the view's own list, so it holds only until that list is resized. Null when no
  // output names the projector.
  slac_output* found = nullptr;
  for (slac_output& o : view.output_id_list)
    if (o.projector_id == projector) found = &o;
  return found;
}

// The last ".obj" counts, and only near the end of the name: "room" becomes "room.obj", "room.obj"
// stays as it is, and "a.obj.bak" becomes "a.obj.bak.obj". The match is case-sensitive.
std::string with_obj_extension(const std::string& name) {
  const std::size_t at = name.rfind(".obj");
  if (at != std::string::npos && at + 5 >= name.size()) return name;
  return name + ".obj";
}

}  // namespace

// Turns the event id into an offset, offers it to the two table ranges, then to the switch. True
// means the event was taken and the panels were refreshed, even if there was no state to edit;
// false means no refresh was made here.
bool structured_light_auto_calibration::on_panel_event(oglui::event& e) {
  // The mutex is recursive because on_priors_table_event locks it again on this same thread.
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // With a negative base the subtraction below would yield meaningless offsets, so the event is
  // refused before anything is changed.
  if (oglui_base_id_ < 0) {
    report_assertion(false, "oglui_base_id_ >= 0", "oxel/calibration_tools/structured_light_auto_calibration_impl",
                     __LINE__, nullptr);
    return false;
  }
  // With a base of 1000, an event id of 1016 gives 16, the delay slider.
  const int offset = e.id - oglui_base_id_;
  // May be null, hence the test in each case that writes through it. It is fetched once, before
  // the switch, so a case that changes the index or the list of states must not go on using it.
  slac_preset* p = current_state();
  // During a run the edited value is still stored in the state, but the code is not rebuilt under
  // the running acquisition.
  const auto rebuild = [&] {
    if (!busy_ && p != nullptr) apply_preset_code(*p);
  };
  // Every view whose flags changed is written back into the scene's copy.
  const auto set_used = [&](auto&& matches, auto&& value) {
    // The first callable picks the outputs, the second gives their new flag. Unlike output_of,
    // this changes every matching entry of a view, duplicates included.
    if (p == nullptr) return;
    for (slac_preset_data& view : p->slac_data_iter) {
      bool changed = false;
      for (slac_output& o : view.output_id_list)
        if (matches(view, o)) {
          o.ur = value(o);
          changed = true;
        }
      // Stored once per view, after all its outputs are set; views without a match are not
      // written.
      if (changed) store_view_in_scene_preset(view);
    }
  };

  // Tested before the switch, as one range covers many table cells. A table handler that returns
  // false ends the call without a refresh.
  if (offset >= priors_first && offset <= priors_last) {
    if (!on_priors_table_event(get_preset_views(), e)) return false;
    update_panels();
    return true;
  }
  if (offset >= report_first && offset <= report_last) {
    if (!on_views_table_event(e)) return false;
    update_panels();
    return true;
  }

  switch (offset) {
    // Edits nothing, yet counts as taken and still leads to the refresh below.
    case slac_panel_items::views_table:
      break;
    case slac_panel_items::pair_toggle_entry: {
      const std::vector<long long> ids = numbers_of(e.string_id.empty() ? e.caller_string_id : e.string_id);
      // A toggle needs both halves of the key. With "12 34", projector 34 is flipped in each view
      // whose input is 12; a lone number changes nothing.
      if (p == nullptr || ids.size() < 2) break;
      for (slac_preset_data& view : p->slac_data_iter) {
        if (view.input_id != ids[0]) continue;
        if (slac_output* o = output_of(view, static_cast<std::int32_t>(ids[1]))) {
          o->ur = !o->ur;
          store_view_in_scene_preset(view);
        }
      }
      break;
    }
    case slac_panel_items::projector_on_entry:
    case slac_panel_items::projector_off_entry: {
      std::int32_t projector = -1;
      if (!last_id_of(e, projector)) break;
      const bool on = offset == slac_panel_items::projector_on_entry;
      // Only the projector is compared, so a pair key "12 34" switches projector 34 in all views,
      // not just in those of camera 12.
      set_used([&](const slac_preset_data&, const slac_output& o) { return o.projector_id == projector; },
               [&](const slac_output&) { return on; });
      break;
    }
    case slac_panel_items::all_projectors_on_entry:
    case slac_panel_items::all_projectors_off_entry: {
      const bool on = offset == slac_panel_items::all_projectors_on_entry;
      set_used([](const slac_preset_data&, const slac_output&) { return true; },
               [&](const slac_output&) { return on; });
      break;
    }
    case slac_panel_items::auto_calibrate: restart(); break;
    case slac_panel_items::stop_button: stop(); break;
    // Paired labels are one setting shown in both panels. Either item writes the same field, and
    // the refresh at the end brings its twin into line.
    case slac_panel_items::delay_slider:
    case slac_panel_items::main_delay:
      if (p != nullptr) p->cam_delay = static_cast<std::int32_t>(e.d_value);
      break;
    case slac_panel_items::light_separation_slider:
    case slac_panel_items::main_light_separation:
      if (p != nullptr) p->light_sep = e.d_value;
      break;
    case 18:  // the preview's frame selector
      // An event that repeats the current frame does not reset the sequence or mark the preview
      // for another update.
      if (e.i_value != preview_frame_) {
        preview_frame_ = e.i_value;
        log("Update preview : " + std::to_string(e.i_value));
        set_frame_sequence(nullptr, nullptr, -1);
        preview_dirty_ = true;
      }
      break;
    case 21:
      if (p != nullptr) p->sl_window = static_cast<std::int32_t>(e.d_value);
      break;
    case slac_panel_items::code_resolution_slider:
    case slac_panel_items::main_code_resolution:
      if (p != nullptr) {
        // A typed value may lie beyond the slider's range and an int's.
        log("SLAC Code_Resolution (pre compute) :  " + std::to_string(typed_integer(e.d_value)));
        p->code_resolution = math::next_power_of_two(e.d_value);
        log("SLAC Code_Resolution :  " + std::to_string(p->code_resolution));
      }
      // Has to follow the assignment, since apply_preset_code is given the state and would
      // otherwise work from the old resolution. A null state is caught inside rebuild.
      rebuild();
      break;
    case slac_panel_items::total_resolution_slider:
      if (p != nullptr) {
        p->resolution = static_cast<std::int32_t>(e.d_value);
        log("SLAC Output Resolution :  " + std::to_string(p->resolution));
      }
      rebuild();
      break;
    case slac_panel_items::intensity_slider:
    case slac_panel_items::main_intensity:
      if (p != nullptr) p->proj_intensity = static_cast<std::int32_t>(e.d_value);
      break;
    case 25:
      if (p != nullptr) p->filtering = e.b_value;
      break;
    case slac_panel_items::markers_combo:
    case slac_panel_items::main_markers:
      if (p != nullptr) p->calib_points_mode = e.i_value;
      break;
    case slac_panel_items::gfs_toggle:
    case slac_panel_items::main_gfs:
      set_async_mode(e.b_value);
      break;
    case slac_panel_items::map_debug_toggle:
      show_map_debug_ = e.b_value;
      // With -1 stored, the frame selector's next event differs from it for any index from 0 up,
      // so choosing the former frame again takes effect.
      preview_frame_ = -1;
      preview_dirty_ = true;
      break;
    case slac_panel_items::pattern_mode_combo:
    case slac_panel_items::main_pattern_mode:
      if (p != nullptr) p->pattern_mode = e.i_value;
      rebuild();
      break;
    case slac_panel_items::exposure_slider:
    case slac_panel_items::main_exposure:
      if (p != nullptr) p->frame_exposure = static_cast<std::int32_t>(e.d_value);
      break;
    case slac_panel_items::show_focus_grid_toggle:
    case slac_panel_items::main_show_focus_grid:
      show_focus_grid = e.b_value;
      // With 20 pattern frames the patterns are 0 to 19 and white is 20. Both sliders are set
      // here; switching the grid off leaves the index where it was.
      if (show_focus_grid) {
        // The white frame: the one after the code's patterns.
        focus_grid_index = code_.get_total_frame_count();
        slac_panel_items::set_panel_slider(oglui_base_id_ + slac_panel_items::focus_grid_slider, focus_grid_index);
        slac_panel_items::set_panel_slider(oglui_base_id_ + slac_panel_items::main_focus_grid, focus_grid_index);
      }
      break;
    case slac_panel_items::focus_grid_slider:
    case slac_panel_items::main_focus_grid:
      focus_grid_index = static_cast<std::int32_t>(e.d_value);
      break;
    case slac_panel_items::preview_mode_combo:
      if (p != nullptr) p->display_mode = e.i_value;
      preview_dirty_ = true;
      break;
    case slac_panel_items::open_main_panel:
      // An event that came over the network does not open a window on this machine.
      if (!e.network_event)
        if (oglui::widget* panel = build_main_panel()) {
          // A window built before the screen had its size lies off it: it
          // comes back where the build puts it on this screen.
          const oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
          // Either coordinate below zero triggers the move. On a 1920 by 1080 screen a panel 600
          // wide goes to x = 960 - 300 = 660 and y = 540; a panel already on the screen stays
          // where the user left it.
          if (panel->get_position().x() < 0 || panel->get_position().y() < 0)
            panel->set_position(static_cast<int>(ui.get_screen_width() * 0.5 - panel->get_width() * 0.5),
                                static_cast<int>(ui.get_screen_height() * 0.5));
          panel->set_visible(true);
        }
      break;
    case slac_panel_items::calibrate_cameras_button: request_camera_calibration(); break;
    case slac_panel_items::apply_mode_combo:
    case slac_panel_items::main_apply_mode:
      set_apply_calib_mode(e.i_value);
      break;
    case slac_panel_items::clipping_toggle:
      if (p != nullptr) p->use_pj_clip = e.b_value;
      break;
    case slac_panel_items::min_distance_slider:
      if (p != nullptr) p->min_d = e.d_value;
      break;
    case slac_panel_items::max_error_slider:
      if (p != nullptr) p->max_error = e.d_value;
      break;
    case slac_panel_items::camera_mode_combo:
    case slac_panel_items::main_camera_mode:
      if (p != nullptr) p->input_calib_mode = e.i_value;
      break;
    case slac_panel_items::scene_preset_combo:
      if (p != nullptr) {
        p->spws.sp_id = e.i_value;
        if (scene_link_ != nullptr) scene_link_->set_current_scene_preset(e.i_value);
        // Also makes a later press of the initialize button take the reconstruction path, as that
        // case tests this field.
        p->apply_calib_mode = reconstruction_kind;
        initialize_reconstruction_slac_preset(true);
      }
      break;
    case slac_panel_items::camera_settings_combo:
      if (p != nullptr) p->camera_settings_mode = e.i_value;
      break;
    case slac_panel_items::residual_slider:
      if (p != nullptr) p->spws.res = e.d_value;
      break;
    case slac_panel_items::min_ray_count_slider:
      if (p != nullptr) p->spws.min_rc = static_cast<std::int32_t>(e.d_value);
      break;
    case slac_panel_items::min_ray_angle_slider:
      if (p != nullptr) p->spws.min_ra = e.d_value;
      break;
    case slac_panel_items::min_ray_length_slider:
      if (p != nullptr) p->spws.min_rl = e.d_value;
      break;
    case slac_panel_items::max_ray_length_slider:
      if (p != nullptr) p->spws.max_rl = e.d_value;
      break;
    case slac_panel_items::model_name_label:
      if (p != nullptr) p->spws.model_name = with_obj_extension(e.s_value);
      break;
    case slac_panel_items::reset_rays_button:
      if (p != nullptr) {
        // Resets just the four ray limits; spws.res, spws.mvm and the model name are kept.
        p->spws.min_rc = 2;
        p->spws.min_ra = 15.0;
        p->spws.min_rl = 1.0;
        p->spws.max_rl = 50.0;
      }
      break;
    case slac_panel_items::start_button: start_acquisition(); break;
    case slac_panel_items::solve_again: calibrate_all_projectors(); break;
    case slac_panel_items::compute_calibration_button:
      compute_calibration(false);
      // The button's event is spent: nothing else takes it.
      e.id = -999999999;
      break;
    case slac_panel_items::compute_reconstruction_button:
      compute_calibration(true);
      // Less the base id, this value matches no panel offset, so a second pass of the same event
      // would not start the computation again.
      e.id = -999999999;
      break;
    case slac_panel_items::reload_maps_button: reload_maps(); break;
    case slac_panel_items::initialization_step:
    case slac_panel_items::acquisition_step:
    case slac_panel_items::calibration_step:
    case slac_panel_items::reconstruction_step:
      if (p != nullptr) {
        // Indexed by the step's distance from initialization_step: calibration_step is 110 - 108 =
        // 2, which gives display mode 4. This needs the four step offsets to be consecutive and in
        // this order.
        static constexpr int modes[] = {2, 2, 4, 5};
        p->current_step = offset - slac_panel_items::initialization_step;
        p->display_mode = modes[p->current_step];
      }
      break;
    case slac_panel_items::cancel_button: runner_.cancel(); break;
    case slac_panel_items::multi_view_combo:
      if (p != nullptr) p->spws.mvm = e.i_value;
      break;
    case slac_panel_items::ground_reference_combo: runner_.set_ground_plane_id(e.i_value); break;
    case slac_panel_items::initialize_button:
      // Without a state the plain initialization runs, since the null test sends it to the else
      // branch.
      if (p != nullptr && p->apply_calib_mode == reconstruction_kind)
        initialize_reconstruction_slac_preset(true);
      else
        initialize_slac_preset(true);
      break;
    case slac_panel_items::states_list:
      if (e.event_type == oglui::event_type::selection_changed) {
        current_preset_index_ = e.i_value;
      } else if (e.event_type == oglui::event_type::rename) {
        // The index moves first so that current_state() returns the row being renamed; p still
        // refers to the state that was current before the event.
        current_preset_index_ = e.i_value;
        // The row's editor holds the new text; a rename without one keeps the label.
        if (slac_preset* renamed = current_state()) renamed->name = e.s_data.empty() ? e.s_value : e.s_data;
      } else if (e.event_type == oglui::event_type::button_pressed) {
        current_preset_index_ = e.i_value;
        // The row comes from the event, so it is checked against the list before erase, which is
        // undefined for a position outside it.
        if (e.i_value >= 0 && static_cast<std::size_t>(e.i_value) < presets_.size()) {
          presets_.erase(presets_.begin() + e.i_value);
          // Selects the row before the deleted one: deleting row 2 of three leaves row 1 current.
          // After deleting row 0 the index stays 0, now the former second row.
          if (current_preset_index_ > 0) --current_preset_index_;
          if (presets_.empty()) {
            add_state(single_view_kind);
            // Without a scene the engine still keeps one state.
            if (presets_.empty()) {
              presets_.emplace_back();
              presets_.back().name = "Single-view State";
              current_preset_index_ = 0;
            }
          }
        }
      }
      break;
    case slac_panel_items::add_single_view_entry: add_state(single_view_kind); break;
    case slac_panel_items::add_multi_view_entry: add_state(reconstruction_kind); break;
    case slac_panel_items::duplicate_entry:
      if (p != nullptr) {
        // Copied before the list grows: push_back may move the elements, and p is not read after
        // it.
        const slac_preset copy = *p;
        presets_.push_back(copy);
      }
      break;
    case 132: {  // a projector kept alone in the run, or let go
      std::int32_t id = -1;
      if (p == nullptr || !last_id_of(e, id)) break;
      std::vector<std::int32_t>& kept = p->kept_ids;
      const auto at = std::find(kept.begin(), kept.end(), id);
      // Each event flips membership: with 3 and 5 kept, id 5 leaves only 3, and the same event
      // again appends 5.
      if (at == kept.end())
        kept.push_back(id);
      else
        kept.erase(at);
      break;
    }
    case slac_panel_items::filtering_ratio_slider:
      if (p != nullptr) p->filtering_ratio = e.d_value;
      break;
    case slac_panel_items::filtering_count_slider:
      if (p != nullptr) p->filtering_count = static_cast<std::int32_t>(e.d_value);
      break;
    case slac_panel_items::edit_priors_button:
      // Mode 3 is set only here; the step buttons choose among 2, 4 and 5.
      if (p != nullptr) p->display_mode = 3;
      break;
    default:
      // Unknown offsets return before update_panels, leaving the event untouched.
      return false;
  }
  update_panels();
  return true;
}

// Finds the device by the event's text id, fetches its calibration from the scene link and writes
// one field there, not in the state. Every path returns true, so the caller refreshes the panels
// even when no device matched.
bool structured_light_auto_calibration::on_priors_table_event(const std::vector<slac_scene_device>& views,
                                                             const oglui::event& e) {
  using w = oglui::calibration_priors_widget;
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Counted from priors_editor, not from the panel base: with a base of 1000, event id 1136 gives
  // 0.
  const int b = e.id - (oglui_base_id_ + slac_panel_items::priors_editor);
  const slac_scene_device* device =
      find_primitive_by_id_text(views, e.string_id.empty() ? e.caller_string_id : e.string_id);
  if (device == nullptr || scene_link_ == nullptr) return true;
  calibration_3d_interface* c = scene_link_->get_view_calibration(device->id);
  if (c == nullptr) return true;
  switch (b) {
    case w::role_offset: c->priors_role = e.i_value; break;
    case w::focal_mode_offset: c->priors_focal_mode = e.i_value; break;
    // The conversion halves the angle and turns it into radians: 90 degrees gives 0.5 / tan(45°) =
    // 0.5, and 60 degrees about 0.866. The mode stored by then decides, so it has to be set before
    // the value arrives.
    case w::focal_value_offset:
      // Mode 1 edits the horizontal field of view in degrees; the prior is a throw ratio.
      c->priors_focal_length =
          c->priors_focal_mode == 1 ? 0.5 / std::tan(e.d_value * std::numbers::pi / 360.0) : e.d_value;
      break;
    // Entered in percent and stored as a fraction: 5 becomes 0.05. The lens shift pairs below are
    // scaled alike, while the position deviation is stored as typed.
    case w::focal_deviation_offset: c->priors_focal_length_deviation = e.d_value * 0.01; break;
    case w::lens_shift_mode_offset: c->priors_use_lens_shift = e.i_value > 0; break;
    case w::lens_shift_offset: c->priors_lens_shift = {e.a_data / 100.0, e.b_data / 100.0}; break;
    case w::lens_shift_deviation_offset:
      c->priors_lens_shift_deviation = {e.a_data / 100.0, e.b_data / 100.0};
      break;
    case w::distortion_offset: c->lens_distortion = e.i_value > 0; break;
    case w::reference_offset: c->priors_position_reference_id = e.i_value; break;
    case w::position_deviation_offset: c->priors_position_deviation = e.d_value; break;
    // Other offsets of the range change nothing but are still reported as taken.
    default: break;
  }
  return true;
}

}  // namespace oxel::calibration
