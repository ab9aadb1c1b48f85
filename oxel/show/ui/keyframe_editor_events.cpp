// The keyframe editor's handler: the events of its windows, key shortcuts
// and menus turned into edits of the selected clip's keyframes, of a view
// or of the show's clock.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/log_stream.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {

namespace {

using clip_ptr = std::shared_ptr<layer_container>;

// The partner of position x / y and size x / y, else the parameter itself.
std::int64_t partner_of(std::int64_t p) {
  // Flipping the lowest bit pairs 0 with 1 and 2 with 3. Any other id, -1 included, maps to
  // itself, and callers recognise a parameter without a partner by the two ids being equal.
  if (p >= 0 && p <= 3) return p ^ 1;
  return p;
}

timing::time frames_time(double frames) {
  timing::time t;
  // Fractions are dropped toward zero: 12.9 gives frame 12 and -0.5 gives frame 0.
  t.from_frames(static_cast<std::int64_t>(std::trunc(frames)));
  return t;
}

// What the operations share: the editor, the event, the view and the clip.
struct operation {
  // The editor, event and view are held by reference, so an operation must not outlive the
  // callback that builds it, nor may the editor's list of views be resized meanwhile. The clip can
  // be null; most members dereference it, which is why oglui_callback tests it before dispatching.
  keyframe_editor& editor;
  oglui::event& e;
  int view_index;
  keyframe_editor_view& view;
  sequence* seq = nullptr;
  clip_ptr clip;

  std::int64_t sequence_frames() const { return seq != nullptr ? seq->duration.to_frames() : 0; }
  // The clip's length in frames; the sequence's when the clip has none.
  std::int64_t clip_frames() const {
    const std::int64_t own = clip->duration.to_frames();
    return own > 0 ? own : sequence_frames();
  }
  // The keyframe edit's undo step, for local events.
  void record(const std::string& label) const {
    // Network events still edit the clip but leave no undo step here. Callers invoke this before
    // changing anything, because the step has to capture the earlier state.
    if (e.network_event || !clip) return;
    show_data* data = editor.get_show_data();
    const sub_sequence* part = data->sequence_iface.find_sub_sequence_of_container(clip->id);
    if (part == nullptr) return;
    if (auto action = editor.push_kf_editor_save_layer_container(part->id, clip->id, label))
      singleton<undo_manager>::get_instance()->push_action(std::move(action));
  }
  void report() const {
    if (editor.has_update_callback()) editor.call_update_callback(6);
  }
  void deselect_all() const { clip->clear_keyframe_selection(); }
  // The key must not be null. Clearing comes first, since doing it afterwards would also drop the
  // key just chosen.
  void select_alone(container_keyframe* key) const {
    deselect_all();
    key->selected = true;
    key->changed = true;
  }
  // The keyframe the graph's event names: parameter in the string value,
  // index among the parameter's keyframes (default first) in a data.
  container_keyframe* hit() const {
    if (e.s_value.empty()) return nullptr;
    std::int64_t parameter = 0;
    // std::stoll throws on text that is no number or does not fit; both are treated as a miss,
    // like an empty string.
    try {
      parameter = std::stoll(e.s_value);
    } catch (...) {
      return nullptr;
    }
    const std::vector<container_keyframe*> keys = clip->get_keyframes(parameter);
    const auto index = static_cast<std::int64_t>(std::trunc(e.a_data));
    // The index comes from the event and is checked against the clip's present list, so one past
    // the end counts as a miss instead of reading beyond the vector.
    if (index < 0 || index >= static_cast<std::int64_t>(keys.size())) return nullptr;
    return keys[static_cast<std::size_t>(index)];
  }
  // The parameter of the row selected in the window's parameter list: the
  // refresh lists the animated parameters in ascending order.
  std::int64_t listed_parameter(int row) const {
    const std::vector<std::int64_t> animated = clip->get_enabled_keyframe_parameters();
    // A row outside the list, such as a negative one for no selection, gives -1, which the callers
    // treat as nothing to do.
    if (row < 0 || row >= static_cast<int>(animated.size())) return -1;
    return animated[static_cast<std::size_t>(row)];
  }
  // The parameter of the row selected in the window's parameter list (the
  // current parameter's row when the window has no list).
  std::int64_t selected_list_parameter() const {
    if (const oglui::container* window = editor.find_view_window(view_index))
      if (const auto* rows = dynamic_cast<const oglui::list*>(const_cast<oglui::container*>(window)->find_item(
              editor.ui_id_base + keyframe_editor::parameter_list_offset, oglui::type_any)))
        return listed_parameter(rows->get_selected_index());
    // Also reached when the window itself is not found. The current parameter counts only while it
    // is among the animated ones, just as it would need a row in the list.
    const std::vector<std::int64_t> animated = clip->get_enabled_keyframe_parameters();
    return std::find(animated.begin(), animated.end(), clip->current_parameter) != animated.end()
               ? clip->current_parameter
               : -1;
  }
};

void keep_handles(container_keyframe& key) {
  // The incoming handle is kept at least one frame before the keyframe and the outgoing one at
  // least one frame after: offsets of -0.4 and 0.2 become -1 and 1. Neither handle can thus cross
  // its keyframe in time.
  key.ease_in.first = std::min(key.ease_in.first, -1.0);
  key.ease_out.first = std::max(key.ease_out.first, 1.0);
}

// Step 4: time and value steps of every selected keyframe.
void step_time(operation& op, int divisor, int sign) {
  // The step follows the zoom. A view showing 0.25 to 0.75 of an 800-frame sequence covers 400
  // frames, so divisor 200 moves by 2 frames and divisor 20 by 20.
  const double visible = (op.view.pan_zoom_out_x - op.view.pan_zoom_in_x) * static_cast<double>(op.sequence_frames());
  const auto frames = static_cast<std::int64_t>(std::trunc(visible / divisor));
  const std::int64_t last = op.clip_frames();
  for (container_keyframe* key : op.clip->get_selected_keyframes()) {
    // Locked keyframes, which the paste treats as defaults at time zero, keep their time;
    // step_value does not skip them, so their value can still change.
    if (key->locked) continue;
    const std::int64_t moved = std::clamp(key->time.to_frames() + sign * frames, std::int64_t{0}, last);
    key->time.from_frames(moved);
    key->changed = true;
    // The move may have carried the keyframe past a neighbour, and lookups by index or by last
    // element rely on the time order.
    op.clip->sort_keyframes(key->parameter_name);
    op.report();
  }
}

void step_value(operation& op, int divisor, int sign) {
  for (container_keyframe* key : op.clip->get_selected_keyframes()) {
    const parameter_entry* state = op.clip->find_parameter_state(key->parameter_name);
    if (!OXEL_ASSERT(state != nullptr, "kfi != 0")) continue;
    // The value step scales with the visible height: a range of 400 and divisor 200 give 2 with
    // the full height shown, and 1 when zoomed to half of it.
    const double step = (op.view.pan_zoom_out_y - op.view.pan_zoom_in_y) * (state->value_max - state->value_min) / divisor;
    key->d_value = std::clamp(key->d_value + sign * step, state->value_min, state->value_max);
    key->changed = true;
    op.report();
  }
}

// Step 3: previous or next keyframe.
void go_to_keyframe(operation& op, bool current_only, bool move_time, bool next) {
  if (next) op.editor.select_next_keyframe(op.view_index, current_only, false);
  else op.editor.select_previous_keyframe(op.view_index, current_only, false);
  if (!move_time) return;
  // The clock follows only when exactly one keyframe ended up selected. Its time is relative to
  // the clip, so a start of 100 and a keyframe at 20 set the clock to 120.
  if (const container_keyframe* key = op.clip->get_single_selected_keyframe())
    op.editor.set_time(op.clip->start + key->time, op.view_index);
}

void set_interpolation(operation& op, int type) {
  const std::vector<container_keyframe*> selected = op.clip->get_selected_keyframes();
  // Without a selection nothing will change, so no empty undo step is left behind.
  if (!selected.empty()) op.record("Change Keyframe Interpolation");
  for (container_keyframe* key : selected) {
    key->interpolation_type = type;
    if (type == 1) {
      // Type 1 keeps the two handles mirrored about the keyframe, and the one shorter in time
      // wins. Offsets of -10 and 4 frames become -4 and 4, while -4 and 10 also end as -4 and 4;
      // the value offset is mirrored along with it.
      if (key->ease_out.first < -key->ease_in.first) key->ease_in = {-key->ease_out.first, -key->ease_out.second};
      else key->ease_out = {-key->ease_in.first, -key->ease_in.second};
    }
    key->changed = true;
  }
  op.report();
}

// The graph's events (offset 541014).
void on_graph_event(operation& op) {
  oglui::event& e = op.e;
  keyframe_editor_view& view = op.view;
  switch (e.event_type) {
    case oglui::event_type::mouse_up:
      // The part reported in b_data is remembered on the keyframe, where selection_moved later
      // compares it with the part being dragged.
      if (container_keyframe* key = op.hit()) key->aux_int = static_cast<std::int32_t>(std::trunc(e.b_data));
      op.report();
      return;
    case oglui::event_type::mouse_double_click:
      if (container_keyframe* key = op.hit()) {
        op.editor.set_time(op.clip->start + key->time, op.view_index);
      } else if (e.b_value) {
        op.record("Add Keyframe");
        // a_data is used as show time here, without adding the clip's start. The new keyframe's
        // own time is relative to the clip, which is why the start is added when the clock is set
        // from it.
        const timing::time at = frames_time(e.a_data);
        if (container_keyframe* added = op.clip->add_keyframe_at(at, op.clip->current_parameter)) {
          op.select_alone(added);
          op.editor.set_time(op.clip->start + added->time, op.view_index);
        }
      }
      op.report();
      return;
    case oglui::event_type::move: {
      // The shift is limited so that both edges move by the same amount and the zoom stays
      // unchanged: a window of 0.2 to 0.5 moved by 0.7 is held to 0.5 and ends at 0.7 to 1.0. The
      // limits are in valid order as long as the window is no wider than 1.
      const auto shift = [](double& low, double& high, double by) {
        by = std::clamp(by, -low, 1.0 - high);
        low += by;
        high += by;
      };
      shift(view.pan_zoom_in_x, view.pan_zoom_out_x, e.a_data);
      shift(view.pan_zoom_in_y, view.pan_zoom_out_y, e.b_data);
      op.editor.apply_view_layout(op.view_index);
      return;
    }
    case oglui::event_type::resize: {
      const double r = e.d_value;
      // A positive amount widens the time window by half a percent of the whole per unit at both
      // ends, so 10 adds 0.05 on each side, stopping at 0 and 1. Zero or negative narrows it; the
      // value axis is not touched.
      if (r > 0) {
        view.pan_zoom_in_x = std::max(0.0, view.pan_zoom_in_x - 0.005 * r);
        view.pan_zoom_out_x = std::min(1.0, view.pan_zoom_out_x + 0.005 * r);
      } else {
        const double low = view.pan_zoom_in_x + 0.005 * -r;
        const double high = view.pan_zoom_out_x - 0.005 * -r;
        // Narrowing stops at a width of 5e-6. A step that would go below it, or make the edges
        // cross, gives that minimum width around the old middle instead.
        if (high - low >= 5e-6) {
          view.pan_zoom_in_x = low;
          view.pan_zoom_out_x = high;
        } else {
          const double middle = (view.pan_zoom_in_x + view.pan_zoom_out_x) / 2.0;
          view.pan_zoom_in_x = middle - 2.5e-6;
          view.pan_zoom_out_x = middle + 2.5e-6;
        }
      }
      op.editor.apply_view_layout(op.view_index);
      return;
    }
    case oglui::event_type::selection_changed:
      if (container_keyframe* key = op.hit()) {
        const int part = static_cast<int>(std::trunc(e.b_data));
        // Part 0 is the keyframe itself. Clicking one of its handles leaves the selection as it is
        // and merely records which part was taken.
        if (part == 0) {
          if (e.b_value) {
            key->selected = !key->selected;
            key->changed = true;
          } else {
            op.select_alone(key);
          }
        }
        key->aux_int = part;
        op.clip->current_parameter = key->parameter_name;
      } else {
        // A click that hits no keyframe clears the selection unless b_value is set, and in both
        // cases tries to make the nearest curve's parameter current.
        if (!e.b_value) op.deselect_all();
        op.editor.pick_parameter_at(e, op.view_index);
      }
      op.report();
      return;
    case oglui::event_type::selection_moved: {
      // An event with b_value set is applied without saving the clip; otherwise the undo step is
      // taken ahead of the first change.
      if (!e.b_value) op.record("Edit Keyframe");
      const int part = e.i_value;
      const std::int64_t last = op.clip_frames();
      for (container_keyframe* key : op.clip->get_selected_keyframes()) {
        // A selected keyframe moves only if the part stored on it matches the dragged one, so
        // dragging a handle leaves alone the keyframes last taken by another part.
        if (key->aux_int != part) continue;
        const parameter_entry* state = op.clip->find_parameter_state(key->parameter_name);
        if (!OXEL_ASSERT(state != nullptr, "kfi != 0")) continue;
        const double range = state->value_max - state->value_min;
        const double frame = static_cast<double>(key->time.to_frames());
        if (part == 1 || part == 2) {
          // The handle's frame (clip-relative) and height; never before the clip.
          const double x = std::max(e.a_data, 0.0) - frame;
          // The graph's height is turned back into a parameter value and then into an offset from
          // the keyframe: range 0 to 200, b_data 0.75 and a keyframe value of 100 give 150, stored
          // as 50.
          const std::pair<double, double> handle{x, range * e.b_data + state->value_min - key->d_value};
          if (part == 1) {
            key->ease_in = handle;
            if (key->interpolation_type == 1) key->ease_out = {-handle.first, -handle.second};
          } else {
            key->ease_out = handle;
            if (key->interpolation_type == 1) key->ease_in = {-handle.first, -handle.second};
          }
          // This comes after the mirroring so that the limit covers the opposite handle as well.
          keep_handles(*key);
        } else if (e.c_data == 0.0) {
          // With c_data at zero the drag changes the value alone. b_data is a difference here, as
          // a fraction of the range, unlike the absolute height it gives for a handle.
          key->d_value = std::clamp(key->d_value + range * e.b_data, state->value_min, state->value_max);
        } else if (!key->locked) {
          // Any other c_data makes the drag horizontal, with a_data as a difference in frames. The
          // result is held between the clip's start and its length, and a locked keyframe does not
          // move in time.
          const auto moved = static_cast<std::int64_t>(std::trunc(frame + e.a_data));
          key->time.from_frames(std::clamp(moved, std::int64_t{0}, last));
        }
        key->changed = true;
        op.clip->sort_keyframes(key->parameter_name);
      }
      op.report();
      return;
    }
    case oglui::event_type::multiple_selection: {
      const std::int64_t first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::trunc(e.a_data)));
      const std::int64_t last = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::trunc(e.b_data)));
      std::vector<container_keyframe*> inside;
      for (const std::int64_t p : op.clip->get_enabled_keyframe_parameters()) {
        const parameter_entry* state = op.clip->find_parameter_state(p);
        if (state == nullptr || !state->keyframes_visible) continue;
        const double range = state->value_max - state->value_min;
        for (container_keyframe* key : op.clip->get_keyframes(p)) {
          // The selection box is in show frames and 0..1 heights, so the clip's start is added and
          // the value is normalised in the same way build_curves does it. All four borders are
          // inclusive.
          const std::int64_t at = (op.clip->start + key->time).to_frames();
          const double v = range != 0.0 ? (key->d_value - state->value_min) / range : key->d_value;
          if (at >= first && at <= last && v >= e.c_data && v <= e.d_data) inside.push_back(key);
        }
      }
      if (inside.empty()) return;
      // The box toggles as a group: if 2 of the 3 keyframes inside are selected, all 3 become
      // selected, and a second pass over the same box deselects them. Keyframes outside keep their
      // state.
      const bool all_selected = std::all_of(inside.begin(), inside.end(), [](auto* k) { return k->selected; });
      for (container_keyframe* key : inside) {
        key->selected = !all_selected;
        key->changed = true;
      }
      if (!all_selected) op.clip->current_parameter = inside.back()->parameter_name;
      return;
    }
    case oglui::event_type::zoom: {
      // These are references into the view, so the assignments and clamps below change the window
      // directly.
      double& tl = view.pan_zoom_in_x;
      double& th = view.pan_zoom_out_x;
      double& vl = view.pan_zoom_in_y;
      double& vh = view.pan_zoom_out_y;
      if (e.b_value) {
        const auto about = [&](double& low, double& high, double at) {
          // A position that is not above zero leaves its axis unzoomed.
          if (!(at > 0.0)) return;
          const double w = high - low;
          // The point under the pointer keeps its relative place. For a window of 0.2 to 0.6, a
          // position of 0.3 and an amount of 2, f is 0.25 and the window becomes 0.19 to 0.63, in
          // which 0.3 is still a quarter of the way along. A negative amount narrows the window.
          const double f = w != 0.0 ? (at - low) / w : 0.5;
          low -= 0.05 * e.d_value * f * w;
          high += 0.05 * e.d_value * (1.0 - f) * w;
        };
        about(tl, th, e.a_data);
        about(vl, vh, e.b_data);
      } else {
        tl = e.a_data;
        th = e.c_data;
        vl = e.b_data;
        vh = e.d_data;
      }
      tl = std::clamp(tl, 0.0, 1.0);
      // The low edge is settled first, because the high one is bounded by it plus a minimum width.
      // The inner std::min keeps the lower bound from passing 1, which std::clamp requires when
      // the low edge is near the end.
      th = std::clamp(th, std::min(tl + 0.000005, 1.0), 1.0);
      vl = std::clamp(vl, 0.0, 1.0);
      vh = std::clamp(vh, std::min(vl + 0.02, 1.0), 1.0);
      op.editor.apply_view_layout(op.view_index);
      return;
    }
    default:
      return;
  }
}

// The rows of the id table that need the selected clip. False: not an id of
// the table.
bool on_clip_event(operation& op, int offset) {
  oglui::event& e = op.e;
  layer_container& clip = *op.clip;
  const std::int64_t current = clip.current_parameter;
  // The id standing for all parameters never qualifies, nor does a parameter without a default
  // keyframe; adding a keyframe and selecting the default one then have no effect on the
  // keyframes.
  const bool has_current = current != all_parameters_id && clip.has_default_keyframe(current);
  switch (offset) {
    case 541005: {
      op.record("Add Keyframe");
      if (has_current) {
        if (container_keyframe* key = clip.add_keyframe_at(op.view.current_time, current)) {
          op.select_alone(key);
          const std::int64_t at = op.view.current_time.to_frames();
          const std::int64_t start = clip.start.to_frames();
          // The view is refitted for the shortcut alone, and only strictly inside the clip: with a
          // start of 100 and 50 frames, that means 101 to 149.
          if (e.event_type == oglui::event_type::shortcut_key && at > start && at < start + op.clip_frames())
            op.editor.refit_view(op.view_index, false);
        }
      }
      op.report();
      return true;
    }
    case 541006:
      op.record("Delete Keyframe");
      clip.delete_selected_keyframes();
      op.report();
      return true;
    // The three flags are, in order, stay within the current parameter, move the clock along, and
    // go forward. The first four rows stay within the parameter and the next four search beyond
    // it.
    case 541007: go_to_keyframe(op, true, false, false); return true;
    case 541008: go_to_keyframe(op, true, false, true); return true;
    case 541018: go_to_keyframe(op, true, true, false); return true;
    case 541019: go_to_keyframe(op, true, true, true); return true;
    case 541020: go_to_keyframe(op, false, false, false); return true;
    case 541021: go_to_keyframe(op, false, false, true); return true;
    case 541022: go_to_keyframe(op, false, true, false); return true;
    case 541023: go_to_keyframe(op, false, true, true); return true;
    // Divisor 200 is the fine step and 20 the coarse one, ten times as large; the last argument
    // gives the direction.
    case 541024: step_time(op, 200, -1); return true;
    case 541025: step_time(op, 200, 1); return true;
    case 541028: step_time(op, 20, -1); return true;
    case 541029: step_time(op, 20, 1); return true;
    case 541026: step_value(op, 200, -1); return true;
    case 541027: step_value(op, 200, 1); return true;
    case 541030: step_value(op, 20, -1); return true;
    case 541031: step_value(op, 20, 1); return true;
    case 541032:
    case 541034:
      if (container_keyframe* key = has_current ? clip.find_default_keyframe(current) : nullptr) {
        op.select_alone(key);
        if (offset == 541034) op.editor.set_time(clip.start, op.view_index);
        op.report();
      }
      return true;
    case 541033:
    case 541035: {
      if (current == all_parameters_id && offset == 541033) {
        // Every parameter: the latest keyframe of them all.
        container_keyframe* latest = nullptr;
        // The list spans several parameters, so its last element need not be the latest and the
        // times are compared. On a tie the first one found stays.
        for (container_keyframe* key : clip.get_keyframes(all_parameters_id))
          if (latest == nullptr || key->time > latest->time) latest = key;
        if (latest != nullptr) op.select_alone(latest);
        op.report();
        return true;
      }
      const std::vector<container_keyframe*> keys = clip.get_keyframes(current);
      if (keys.empty()) return true;
      // Within one parameter the keyframes are kept in time order, which makes the last element
      // the latest; the edits above sort again after a move for this reason.
      container_keyframe* last = keys.back();
      op.select_alone(last);
      if (offset == 541035) op.editor.set_time(clip.start + last->time, op.view_index);
      op.report();
      return true;
    }
    case 541036:
    case 541037: {
      const std::vector<std::int64_t> animated = clip.get_enabled_keyframe_parameters();
      if (animated.empty()) return true;
      const auto at = std::find(animated.begin(), animated.end(), current);
      std::int64_t chosen;
      // Both directions wrap around. With animated parameters 0, 1 and 7, next from 7 gives 0 and
      // previous from 0 gives 7; a current parameter outside the list leads to the first or the
      // last.
      if (offset == 541037) chosen = at == animated.end() || at + 1 == animated.end() ? animated.front() : *(at + 1);
      else chosen = at == animated.end() || at == animated.begin() ? animated.back() : *(at - 1);
      if (chosen != current) {
        clip.current_parameter = chosen;
        // The selected keyframes belong to the parameter being left, so later edits would
        // otherwise still act on them.
        op.deselect_all();
        op.report();
      }
      return true;
    }
    case 541038: {
      const std::int64_t p = op.selected_list_parameter();
      if (p < 0) return true;
      if (op.editor.solo_parameter == p) {
        op.editor.solo_parameter = -1;
      } else {
        op.editor.solo_parameter = p;
        // build_curves drops hidden parameters even in solo, so the chosen one has to be made
        // visible for its curve to appear.
        clip.set_keyframes_visible(p, true);
      }
      return true;
    }
    case 541039: {
      const std::int64_t p = op.selected_list_parameter();
      if (p >= 0) clip.set_keyframes_visible(p, !clip.is_keyframes_visible(p));
      // Solo is ended so that the visibility flags decide again what is drawn; otherwise the
      // toggled parameter could stay out of the graph.
      op.editor.solo_parameter = -1;
      return true;
    }
    case 541009:
      op.editor.solo_parameter = -1;
      clip.set_keyframes_visible(all_parameters_id, e.b_value);
      return true;
    case 541109:
    case 541110:
    case 541111: {
      const std::int64_t p = op.selected_list_parameter();
      if (p < 0) return true;
      // Position x and y, and size x and y, are handled together. Row parameter 3 gives the pair 2
      // and 3, the same as row 2 would; a parameter without a partner gives two equal ids and the
      // loop runs once.
      const std::int64_t pair[2] = {std::min(p, partner_of(p)), std::max(p, partner_of(p))};
      for (std::size_t i = 0; i < (pair[0] == pair[1] ? 1u : 2u); ++i) {
        if (offset == 541109) op.editor.on_keyframe_parameter_enable(pair[i], false);
        else if (offset == 541110) op.editor.reset_parameter_animation(pair[i]);
        else op.editor.delete_parameter_animation(pair[i]);
      }
      return true;
    }
    case 50643000:
      if (e.event_type == oglui::event_type::selection_changed) {
        const std::int64_t p = op.listed_parameter(e.i_value);
        if (p >= 0) clip.current_parameter = p;
      }
      return true;
    case 50643001:
      if (e.event_type == oglui::event_type::selection_changed) {
        const std::int64_t p = op.listed_parameter(e.i_value);
        if (p >= 0) clip.set_keyframes_visible(p, !clip.is_keyframes_visible(p));
        op.editor.solo_parameter = -1;
      }
      return true;
    case 541015: set_interpolation(op, 0); return true;
    case 541016: set_interpolation(op, 1); return true;
    case 541017: set_interpolation(op, 2); return true;
    case 30112:
    case 30113: {
      container_keyframe* key = clip.get_single_selected_keyframe();
      if (key == nullptr || key->locked) return true;
      // Id 30112 takes the frame from the event and 30113 takes the view's time. Both are show
      // times, so the clip's start is subtracted: frame 80 with a start of 100 gives -20, which is
      // then raised to zero.
      const timing::time at = offset == 30112 ? frames_time(e.d_value) : op.view.current_time;
      key->time = frames_time(static_cast<double>((at - clip.start).to_frames()));
      if (key->time < timing::time()) key->time = timing::time();
      key->changed = true;
      clip.sort_keyframes(key->parameter_name);
      op.report();
      return true;
    }
    case 30131: {
      // Here a set b_value asks for the undo step, the reverse of its meaning in selection_moved.
      if (e.b_value) op.record("Keyframe Value Edit");
      container_keyframe* key = clip.get_single_selected_keyframe();
      if (key == nullptr) return true;
      const parameter_entry* state = clip.find_parameter_state(key->parameter_name);
      if (!OXEL_ASSERT(state != nullptr, "kfi != 0")) return true;
      // The entry shows (value + offset) * scale, so the typed number is divided by the scale
      // before the offset is taken off: 150 with scale 100 and offset 0.5 gives 1. A zero scale is
      // replaced by 1 to avoid the division.
      const double scale = state->display_scale != 0.0 ? state->display_scale : 1.0;
      // A typed value beyond the parameter's range is held at its end.
      key->d_value = std::clamp(e.d_value / scale - state->display_offset, state->value_min, state->value_max);
      key->changed = true;
      op.report();
      return true;
    }
    case 551002: {
      op.record("Reset Keyframe Ease");
      container_keyframe* key = clip.get_single_selected_keyframe();
      if (key == nullptr) return true;
      const std::vector<container_keyframe*> keys = clip.get_keyframes(key->parameter_name);
      const auto at = std::find(keys.begin(), keys.end(), key);
      // The first and last keyframes of a parameter lack a neighbour on one side, and null is
      // passed in its place.
      const container_keyframe* previous = at != keys.begin() ? *(at - 1) : nullptr;
      const container_keyframe* following = at + 1 < keys.end() ? *(at + 1) : nullptr;
      key->compute_ease_handles(previous, following, false);
      op.report();
      return true;
    }
    case 551008:
    case 551009: {
      op.record(offset == 551008 ? "Disable Keyframe Animation" : "Delete Keyframe Animation");
      const std::int64_t pair[2] = {current, partner_of(current)};
      for (std::size_t i = 0; i < (pair[0] == pair[1] ? 1u : 2u); ++i) {
        // Disabling keeps the keyframes, so the animation can be switched on again with them;
        // deleting clears them first. Both act on the partner parameter as well.
        if (offset == 551009) clip.clear_keyframes(pair[i]);
        clip.set_keyframes_enabled(pair[i], false);
      }
      op.report();
      return true;
    }
    case 551010:
      op.record("Reset Keyframe Animation");
      clip.clear_keyframes(current);
      op.report();
      return true;
    case 551011:
      op.deselect_all();
      for (const std::int64_t p : clip.get_enabled_keyframe_parameters()) {
        const parameter_entry* state = clip.find_parameter_state(p);
        // Hidden parameters are left out, so a later delete or move does not reach keyframes the
        // user cannot see.
        if (!OXEL_ASSERT(state != nullptr, "kfi != 0") || !state->keyframes_visible) continue;
        for (container_keyframe* key : clip.get_keyframes(p)) key->selected = key->changed = true;
      }
      return true;
    case 551012:
      op.deselect_all();
      for (container_keyframe* key : clip.get_keyframes(current)) key->selected = key->changed = true;
      return true;
    default:
      return false;
  }
}

}  // namespace

void keyframe_editor::set_time(const timing::time& t, int view) {
  if (view < 0 || view >= static_cast<int>(views.size())) return;
  // A view synced with the timeline does not set its own time. It hands the new time to the update
  // callback and leaves current_time unchanged here; an unsynced view stores the time and updates
  // its entry.
  if (views[static_cast<std::size_t>(view)].sync_with_timeline) {
    const show_data* data = get_show_data();
    if (has_update_callback())
      call_update_callback_time(t, 0, data != nullptr && data->sequence_iface.follow_composition, false);
    return;
  }
  views[static_cast<std::size_t>(view)].current_time = t;
  set_entry_time(t, view);
}

void keyframe_editor::pick_parameter_at(const oglui::event& e, int view) {
  show_data* data = get_show_data();
  if (data == nullptr || view < 0 || view >= static_cast<int>(views.size())) return;
  const sequence* s = data->sequence_iface.get_current_sequence(true);
  const auto clip = data->sequence_iface.get_selected_container(true);
  if (s == nullptr || !clip) return;
  const double sequence_frames = static_cast<double>(s->duration.to_frames());
  const oglui::container* window = find_view_window(view);
  const oglui::item* graph = window != nullptr
                                 ? const_cast<oglui::container*>(window)->find_item(ui_id_base + graph_offset,
                                                                                    oglui::type_any)
                                 : nullptr;
  // Distances are measured in pixels, so the graph's width is needed; 1000 stands in when the
  // graph is not found or has no width yet.
  const double width = graph != nullptr && graph->get_width() > 0 ? graph->get_width() : 1000.0;
  if (sequence_frames <= 0.0) return;
  // The event's frame is converted to a pixel: frame 250 of 500 at width 1000 gives 500. An empty
  // sequence has already returned above, which keeps this from dividing by zero.
  const double pointer = std::trunc(e.c_data) / sequence_frames * width;
  // A curve must pass within 0.05 of the pointer's height, on the 0..1 scale, to be picked at all.
  double best = 0.05;
  std::int64_t chosen = -1;
  for (const std::int64_t p : clip->get_enabled_keyframe_parameters()) {
    const parameter_entry* state = clip->find_parameter_state(p);
    if (state == nullptr || !state->keyframes_visible) continue;
    const double range = state->value_max - state->value_min;
    double distance = 1e300;
    // Eleven samples from 10 pixels left to 10 pixels right find a steep curve that passes beside
    // the pointer, where the height at the pointer's own column would be far off.
    for (int dx = -10; dx <= 10; dx += 2) {
      const double pixel = pointer + dx;
      if (pixel < 0.0) continue;
      const timing::time at = frames_time(pixel / width * sequence_frames);
      double value = 0.0;
      if (!clip->get_keyframed_value(at, p, value)) continue;
      const double normalised = range != 0.0 ? (value - state->value_min) / range : value;
      distance = std::min(distance, std::abs(e.d_data - normalised));
    }
    // The strict comparison keeps the first parameter on a tie. A curve that gave no sample keeps
    // its huge distance and is never chosen.
    if (distance < best) {
      best = distance;
      chosen = p;
    }
  }
  if (chosen >= 0) clip->current_parameter = chosen;
}

bool keyframe_editor::oglui_callback(oglui::event& e) {
  show_data* data = get_show_data();
  if (data == nullptr) return false;
  int index = 0;
  // The string id carries the index of the view; an empty one means the first view. Text that is
  // no number, a negative index or one past the last view makes the event unhandled.
  if (!e.string_id.empty()) {
    try {
      index = std::stoi(e.string_id);
    } catch (...) {
      return false;
    }
    if (index < 0) return false;
  }
  if (index >= static_cast<int>(views.size())) return false;
  // The handlers compare offsets from the editor's base id, so a new base needs no change in the
  // tables.
  const int offset = e.id - ui_id_base;
  if (offset >= window_offset && offset < window_offset + copy_paste_windows) {
    if (e.event_type == oglui::event_type::copy) copy_keyframes();
    else if (e.event_type == oglui::event_type::paste) paste_keyframes();
    // Any event on these window ids counts as handled, whether or not it is a copy or a paste.
    return true;
  }
  if (offset >= parameter_menu_first && offset <= parameter_menu_last) {
    on_parameter_menu_event(e);
    return true;
  }
  keyframe_editor_view& view = views[static_cast<std::size_t>(index)];
  // The view's own settings, with or without a clip.
  switch (offset) {
    case 541002:
    case 541013:
      // The time goes through set_time, so for a synced view it reaches the show's clock instead
      // of the view.
      set_time(frames_time(e.d_value), index);
      return true;
    case 541003:
      view.sync_with_timeline = e.b_value;
      if (view.panel) view.panel->sync_toggle = e.b_value;
      return true;
    case 541004:
      view.grid_subdivisions = static_cast<int>(std::trunc(e.d_value));
      apply_view_layout(index);
      return true;
    case 541011:
      if (e.event_type == oglui::event_type::resize) apply_view_layout(index);
      return true;
    case 541012:
      view.pan_zoom_in_x = e.a_data;
      view.pan_zoom_out_x = e.b_data;
      apply_view_layout(index);
      return true;
    case 551003:
    case 551004:
      refit_view(index, offset == 551004);
      return true;
    default:
      break;
  }
  operation op{*this, e, index, view, data->sequence_iface.get_current_sequence(true),
               data->sequence_iface.get_selected_container(true)};
  if (offset == graph_offset) {
    // Graph events are consumed even without a clip, but nothing is done with them, since the
    // handler dereferences the clip freely.
    if (op.clip) on_graph_event(op);
    return true;
  }
  if (!op.clip) {
    // The rows that need a clip still belong to the editor.
    static constexpr int clip_rows[] = {541005, 541006, 541007, 541008, 541009, 541015, 541016, 541017,
                                        541038, 541039, 541109, 541110, 541111, 30112,  30113,  30131,
                                        551002, 551008, 551009, 551010, 551011, 551012, 50643000, 50643001};
    // This range and clip_rows mirror the cases of on_clip_event, so that an id gets the same
    // answer with or without a clip. A row added to that switch has to be covered here too.
    if (offset >= 541018 && offset <= 541037) return true;
    if (offset >= 541109 && offset <= 541111)
      log_warning.begin_message("show.keyframe_editor")
          << "keyframe_editor::on_keyframe_parameter_enable : no clip selected" << log_end;
    return std::find(std::begin(clip_rows), std::end(clip_rows), offset) != std::end(clip_rows);
  }
  return on_clip_event(op, offset);
}

}  // namespace oxel::show
