// The canvas tools of the preview windows: the 2D tool turns pointer steps
// into canvas events (move, resize, path points, their handles and windows),
// the events edit the selected clip with one undo step per drag, and the FX
// tool hands the pointer to the selected effect clip and keeps what the
// effect sets of its own parameters as the clip's values.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/show/clip_kind.h"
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

using canvas_point = std::array<double, 2>;

// Canvas events, by offset from the id base.
constexpr int move_point_event = 50643036;
constexpr int move_in_handle_event = 50643037;
constexpr int move_out_handle_event = 50643038;
constexpr int add_keyframe_event = 50643039;
// Concerns the window drawn at a path keyframe and edits the size at that keyframe's time;
// drag_handle_event resizes the clip at the canvas time instead.
constexpr int resize_window_event = 50643060;
constexpr int drag_handle_event = 50643061;
constexpr int move_clip_event = 50643062;
constexpr int go_to_keyframe_event = 50643063;

// Clip parameters the tools edit.
constexpr std::int64_t tool_position_x = 0;
// The position is the clip's centre, not its corner: resizing that keeps one edge in place
// therefore has to move the position by half of the size change.
constexpr std::int64_t tool_position_y = 1;
constexpr std::int64_t tool_size_x = 2;
constexpr std::int64_t tool_size_y = 3;

// Pi / 180: an angle of 90 degrees becomes about 1.5708 radians.
constexpr double degrees_to_radians = 0.017453292519943295;

// The selected clip the canvas edits and the sub-sequence holding it.
struct edited_clip {
  // May be set while clip is empty: there is a current sequence, but no single selected clip to
  // edit. The mouse handlers tell the two cases apart.
  sequence* owner = nullptr;
  sub_sequence* part = nullptr;
  std::shared_ptr<layer_container> clip;
};

// Keeps the rule that a non-null clip comes with a non-null owner and part, so callers that have
// tested clip may use the other two directly.
edited_clip find_edited_clip(const show_data* data) {
  edited_clip found;
  if (data == nullptr) return found;
  found.owner = data->sequence_iface.get_current_sequence(true);
  if (found.owner == nullptr) return found;
  found.clip = found.owner->get_single_selected_container();
  if (found.clip) found.part = found.owner->find_sub_sequence_of_container(found.clip->id);
  // A selected clip that belongs to no sub-sequence is dropped here, since its undo step and its
  // screen are found through the part.
  if (found.part == nullptr) found.clip.reset();
  return found;
}

// The parameter's value at show time `at`: its keyframed value when animated,
// else its default value; false when the clip lacks the parameter.
bool read_value(layer_container& clip, std::int64_t id, const timing::time& at, double& value) {
  // On this early return the output is left untouched, so callers must test the result or preset
  // the variable.
  if (!clip.has_default_keyframe(id)) return false;
  if (clip.is_keyframes_enabled(id)) return clip.get_keyframed_value(at, id, value);
  value = clip.get_default_value(id);
  return true;
}

// Writes the value into the keyframe at `at` (made when missing) of an
// animated parameter, else into its default value.
void write_value(layer_container& clip, std::int64_t id, const timing::time& at, double value) {
  if (clip.is_keyframes_enabled(id))
    clip.set_keyframe_value(id, true, at, value);
  else
    clip.set_default_value(id, value);
}

// The values of a stack clip's effect parameters, by clip parameter id.
std::vector<std::pair<std::int64_t, double>> effect_values(const layer_container& clip) {
  // Filled in the order of the stack's entries and of their parameter ids. keep_effect_changes
  // relies on that order to pair two lists by position. A clip whose effect is not a stack gives
  // an empty list.
  std::vector<std::pair<std::int64_t, double>> values;
  const auto* stack = dynamic_cast<const media::fx::stack_fx*>(clip.state.fxs.get());
  if (stack == nullptr) return values;
  for (const media::fx::stack_fx::entry& e : stack->entries) {
    if (!e.fx) continue;
    // The clip parameter id is the sum of both ids: an entry with id 2000 and an effect parameter
    // 5 give 2005.
    for (const int parameter : e.fx->get_parameter_ids())
      values.emplace_back(static_cast<std::int64_t>(e.id) + parameter, e.fx->get_parameter(parameter).value);
  }
  return values;
}

bool is_one_of(int value, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// The x and y signs of a keyframe window's handle group (0: that component is dropped).
std::array<int, 2> window_handle_signs(int group) {
  // The step these signs multiply is the last pointer position minus the current one, so 1 grows
  // the window towards lower coordinates and -1 towards higher ones. For group 31000 a step of
  // (0.02, -0.01) adds 0.02 to the width and 0.01 to the height.
  switch (group) {
    case 31000: return {1, -1};
    case 41000: return {1, 1};
    case 51000: return {-1, 1};
    case 61000: return {-1, -1};
    case 71000: return {1, 0};
    case 81000: return {0, 1};
    case 91000: return {-1, 0};
    case 101000: return {0, -1};
    default: return {0, 0};
  }
}

}  // namespace

namespace {

// Hands a canvas event to the toolkit's event path (which reaches the show
// and this manager), or straight to the manager without a toolkit.
void send_canvas_event(preview_window_manager& manager, oglui::event e) {
  if (singleton<oglui::oglui_interface>::exists()) {
    singleton<oglui::oglui_interface>::get_instance()->dispatch_event(std::move(e));
    return;
  }
  manager.oglui_callback(e);
}

oglui::event make_canvas_event(int base, int offset, int type) {
  oglui::event e;
  e.type = type;
  e.id = base + offset;
  return e;
}

}  // namespace

// Returns false for a missing window or the 3D mode, so the event stays free for others. In the
// canvas modes the event is taken even when no effect clip is selected.
bool preview_window_manager::on_fx_tool_mouse(const oglui::mouse_event& e, int index) {
  const preview_window* w = get_window(index);
  if (w == nullptr || w->preview_mode == 2) return false;
  const edited_clip target = find_edited_clip(get_show_data());
  if (target.owner == nullptr) return true;
  if (!target.clip || target.clip->state.mm != clip_kind_fx_stack || !target.clip->state.fxs) return true;
  // Mouse y counts downwards and the canvas upwards: in a view 600 high, y = 100 becomes 500.
  const canvas_point pointer{static_cast<double>(e.x), static_cast<double>(e.height - e.y)};
  canvas_point u = window_to_canvas(pointer, e.width, e.height, w->preview_mode == 0, index);
  if (w->preview_mode == 0) {
    clip_transform g;
    // Turns the canvas point into a fraction of the clip's own picture. With the centre at 0.5 and
    // a size of 0.5, a pointer at 0.75 gives (0.75 - 0.5) / 0.5 + 0.5 = 1, the picture's edge. A
    // size of zero would divide by zero, so the point is then left in canvas coordinates.
    if (get_current_clip_transform(g) && g.size[0] != 0.0 && g.size[1] != 0.0)
      u = {(u[0] - g.position[0]) / g.size[0] + 0.5, (u[1] - g.position[1]) / g.size[1] + 0.5};
  }
  // Effects that take view events (the keyer's picker) see the pointer in
  // the picture's pixels, scaled to the surface, y upwards.
  oglui::mouse_event routed = e;
  // In a view 800 wide, a fraction of 0.25 becomes 200. A pointer outside the clip gives values
  // below 0 or above the view's size; they are not clamped.
  routed.x = static_cast<int>(e.width * u[0]);
  routed.y = static_cast<int>(e.height * u[1]);
  // The snapshot has to be taken before the effect sees the event, as the effect changes its
  // parameters in place.
  const std::vector<std::pair<std::int64_t, double>> before = effect_values(*target.clip);
  if (target.clip->state.fxs->on_view_mouse_event(routed)) {
    keep_effect_changes(target.part->id, *target.clip, before);
    return true;
  }
  // The effect did not take the view event, so the same pointer is offered as a mouse state. The
  // press position equals the pointer at each event, so it carries no drag distance.
  oglui::mouse_state m;
  m.pointer = oglui::vector2i(static_cast<int>(e.width * u[0]), static_cast<int>(e.height * u[1]));
  m.pointer_local = m.pointer;
  m.press = m.pointer;
  m.press_local = m.pointer;
  m.state = e.state;
  m.button = e.button;
  m.ctrl = e.ctrl_down;
  m.alt = e.alt_down;
  m.shift = e.shift_down;
  return target.clip->state.fxs->on_mouse_event(m);
}

void preview_window_manager::keep_effect_changes(int sub_sequence_id, layer_container& clip,
                                                 const std::vector<std::pair<std::int64_t, double>>& before) {
  // The clip's parameters drive its effects at every frame: what an effect
  // changed of its own parameters (the keyer's picked key) becomes the
  // clip's values, in one undo step, or the next frame would undo it.
  const std::vector<std::pair<std::int64_t, double>> after = effect_values(clip);
  // One time for all writes, so that several changed parameters land on keyframes at the same
  // moment.
  const timing::time now = get_canvas_time();
  bool recorded = false;
  for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
    const auto& [id, value] = after[i];
    // Values are compared exactly, since an untouched parameter reads back the same number. The id
    // test skips pairs that no longer line up, and a parameter the clip does not have cannot be
    // stored.
    if (before[i].first != id || before[i].second == value || !clip.has_default_keyframe(id)) continue;
    // The clip is saved just before the first write, so an event that changes nothing leaves no
    // undo step. The flag is set even when no action was returned, so the save is tried once.
    if (!recorded) {
      if (auto action = push_canvas_save_layer_container(sub_sequence_id, clip.id))
        singleton<undo_manager>::get_instance()->push_action(std::move(action));
      recorded = true;
    }
    write_value(clip, id, now, value);
  }
}

// Turns one pointer step into at most one canvas event. active_handle_id is the handle being held
// and previous_handle_id the one held at the previous step; when they are equal, the event counts
// as the continuation of a drag and gets no new undo step.
bool preview_window_manager::on_transform_tool_mouse(const oglui::mouse_event& e, int index) {
  preview_window* w = get_window(index);
  if (w == nullptr || w->preview_mode != 0) return false;
  const bool left = e.button == 0;
  // Only the left button edits: the wheel and the other buttons zoom and pan,
  // also while no clip is selected.
  const bool left_event = (left && (e.state == 0 || e.state == 3 || e.state == 4)) || (e.state == 1 && e.button <= 0);
  if (!left_event) {
    // Keeps a drag alive across other events: the held handle stays, so the next left step still
    // counts as its continuation.
    w->previous_handle_id = w->active_handle_id;
    return false;
  }
  const canvas_point pointer{static_cast<double>(e.x), static_cast<double>(e.height - e.y)};
  const canvas_point q = window_to_canvas(pointer, e.width, e.height, false, index);
  clip_transform g;
  const edited_clip target = find_edited_clip(get_show_data());
  // The left button is consumed here although there is nothing to edit, so it does not fall
  // through to another use.
  if (target.owner == nullptr || !get_current_clip_transform(g)) {
    w->previous_handle_id = w->active_handle_id;
    return true;
  }
  const canvas_point r = window_to_canvas(pointer, e.width, e.height, true, index);
  const canvas_point size{g.size[0], g.size[1]};
  const canvas_point offset{g.center[0], g.center[1]};
  // A centre of (0.5, 0.5) with a size of (0.4, 0.2) gives the corner (0.3, 0.4).
  const canvas_point corner{g.position[0] - size[0] / 2, g.position[1] - size[1] / 2};
  // The pointer in the coordinates of the clip's position parameters, that is, without the centre
  // offset. Events that set a position or a path point send this value.
  const canvas_point at{q[0] - offset[0], q[1] - offset[1]};
  if (e.state == 4 && left) {
    if (e.shift_down) {
      if (w->active_handle_id == 0) w->active_handle_id = pick_canvas_handle(corner, size, offset, q, r, index);
      // Path point ids start at 1000, so handle 1004 jumps to entry 4 of canvas_keyframes.
      if (w->active_handle_id >= 1000 && w->active_handle_id <= 10999) {
        oglui::event jump = make_canvas_event(ui_id_base, go_to_keyframe_event, 2);
        jump.i_value = w->active_handle_id - 1000;
        send_canvas_event(*this, std::move(jump));
      }
    } else {
      oglui::event add = make_canvas_event(ui_id_base, add_keyframe_event, 2);
      add.b_data = at[0];
      add.c_data = at[1];
      send_canvas_event(*this, std::move(add));
    }
  } else if (left && (e.state == 0 || e.state == 3)) {
    // Previous minus current, against the direction of movement: from 0.50 to 0.48 the step is
    // 0.02. The signs used by the resize events depend on this.
    canvas_point step{w->last_pointer[0] - q[0], w->last_pointer[1] - q[1]};
    // The handle is picked once and then held, so the pointer may leave it during the drag. While
    // nothing has been hit, each step tries again. The step is zeroed on picking because
    // last_pointer still belongs to an earlier gesture.
    if (w->active_handle_id == 0) {
      w->active_handle_id = pick_canvas_handle(corner, size, offset, q, r, index);
      step = {0.0, 0.0};
    }
    w->last_pointer = q;
    // The size, pivot and angle are stored before the event is sent, so they describe the clip as
    // it was before this step.
    w->drag_size = size;
    w->pivot_x = g.position[0];
    w->pivot_y = g.position[1];
    w->pivot_angle = g.rotation[2];
    const int handle = w->active_handle_id;
    // Must be read before the end of the method, where previous_handle_id is brought up to date.
    // The first step of a drag is thus no continuation and is the one that records the undo step.
    const bool continuation = handle == w->previous_handle_id;
    if (handle >= 1000 && handle <= 30999) {
      const int group = get_handle_group(index);
      const int offsets[] = {move_point_event, move_in_handle_event, move_out_handle_event};
      // Groups 1000, 11000 and 21000 give 0, 1 and 2: the point, its in handle and its out handle.
      // The range test above keeps the index within the table.
      const int which = (group - 1000) / 10000;
      oglui::event drag = make_canvas_event(ui_id_base, offsets[which], 4);
      drag.i_value = get_handle_item_index(index);
      drag.a_data = which;
      drag.b_data = at[0];
      drag.c_data = at[1];
      drag.b_value = continuation;
      send_canvas_event(*this, std::move(drag));
    } else if (handle >= 31000 && handle <= 110999) {
      const int group = get_handle_group(index);
      const std::array<int, 2> signs = window_handle_signs(group);
      // A handle in the middle of an edge moves only across that edge.
      if (signs[0] == 0) step[0] = 0.0;
      if (signs[1] == 0) step[1] = 0.0;
      oglui::event resize = make_canvas_event(ui_id_base, resize_window_event, 4);
      resize.i_value = get_handle_item_index(index);
      // The signed step is the growth of the size, positive for a larger window whichever edge is
      // held.
      resize.a_data = signs[0] * step[0];
      resize.b_data = signs[1] * step[1];
      // With ctrl the centre follows by half a step, which keeps the opposite edge in place: a
      // step of 0.02 on the edge at lower x widens by 0.02 and moves the centre by -0.01, so the
      // other edge moves by -0.01 + 0.01 = 0.
      resize.c_data = e.ctrl_down ? -step[0] / 2 : 0.0;
      resize.d_data = e.ctrl_down ? -step[1] / 2 : 0.0;
      resize.d_value = e.shift_down ? 1.0 : 0.0;
      // The group goes along because the receiver needs to know the held edge when it works out
      // the centre offset again for a fixed ratio.
      resize.l_value = {group};
      resize.b_value = continuation;
      send_canvas_event(*this, std::move(resize));
    } else if (handle >= 1 && handle <= 8) {
      oglui::event drag = make_canvas_event(ui_id_base, drag_handle_event, 4);
      drag.i_value = handle;
      // Unlike the window handles, the step is sent without signs; apply_canvas_edit first has to
      // turn it into the rotated clip's axes and then picks the signs by handle.
      drag.a_data = step[0];
      drag.b_data = step[1];
      drag.key_modifiers_state.ctrl = e.ctrl_down;
      drag.key_modifiers_state.alt = e.alt_down;
      drag.key_modifiers_state.shift = e.shift_down;
      drag.b_value = continuation;
      send_canvas_event(*this, std::move(drag));
    } else if (handle == 9) {
      oglui::event move = make_canvas_event(ui_id_base, move_clip_event, 4);
      // An absolute position and not a step: the clip's centre is put under the pointer.
      move.a_data = at[0];
      move.b_data = at[1];
      move.b_value = continuation;
      send_canvas_event(*this, std::move(move));
    }
  } else {
    // Ends the drag. previous_handle_id becomes 0 as well just below, so the next grab of the same
    // handle starts a new undo step.
    w->active_handle_id = 0;
  }
  // The dispatch may have changed the windows; the record is looked up again.
  if (preview_window* again = get_window(index)) again->previous_handle_id = again->active_handle_id;
  return true;
}

// Returns true when the event was a canvas edit, even if its keyframe is gone and nothing changed;
// false without a selected clip or for another offset.
bool preview_window_manager::apply_canvas_edit(const oglui::event& e, int offset) {
  const edited_clip target = find_edited_clip(get_show_data());
  if (!target.clip) return false;
  layer_container& clip = *target.clip;
  // Brings clip.values to the canvas time first, since the handle drag below reads the rotation
  // from there.
  clip.apply_keyframed_values(get_canvas_time());
  const auto record_undo = [&] {
    if (auto action = push_canvas_save_layer_container(target.part->id, clip.id))
      singleton<undo_manager>::get_instance()->push_action(std::move(action));
  };
  // Saving must come before the edit. Jumping to a keyframe edits nothing, and adding one saves
  // for itself once it is known that the path is animated, so neither leaves an empty undo step.
  if (offset != go_to_keyframe_event && offset != add_keyframe_event && !e.b_value) record_undo();
  const timing::time now = get_canvas_time();

  // The path keyframe of the event, when it still belongs to the clip.
  const auto path_keyframe = [&]() -> container_keyframe* {
    if (e.i_value < 0 || e.i_value >= static_cast<int>(canvas_keyframes.size())) return nullptr;
    // The list may hold keyframes the clip no longer has, so the pointer is compared with the
    // clip's own ones before anything is read through it. The cases below rely on getting null in
    // that situation.
    container_keyframe* k = canvas_keyframes[static_cast<std::size_t>(e.i_value)];
    for (const std::int64_t id : {tool_position_x, tool_position_y})
      for (const container_keyframe* owned : clip.get_keyframes(id))
        if (owned == k) return k;
    return nullptr;
  };

  switch (offset) {
    case move_point_event:
    case move_in_handle_event:
    case move_out_handle_event: {
      container_keyframe* k = path_keyframe();
      if (k == nullptr) return true;
      // Keyframe times count from the clip's start: a clip starting at 10 s with a keyframe at 2 s
      // is edited at 12 s of the show.
      const timing::time at = clip.start + k->time;
      clip.clear_keyframe_selection();
      // The event carries x in b_data and y in c_data, while the keyframe found may belong to
      // either axis. The found one is changed directly, and the other axis is written through the
      // clip at the same time, so the path point keeps both coordinates.
      const bool on_x = k->parameter_name == tool_position_x;
      const std::int64_t other = on_x ? tool_position_y : tool_position_x;
      const double own = on_x ? e.b_data : e.c_data;
      const double theirs = on_x ? e.c_data : e.b_data;
      if (offset == move_point_event) {
        k->d_value = own;
        k->changed = true;
        clip.set_keyframe_value(other, true, at, theirs);
      } else if (offset == move_in_handle_event) {
        // The handle is kept relative to the keyframe's value: a value of 0.4 with the pointer at
        // 0.55 stores 0.15.
        k->ease_in.second = own - k->d_value;
        clip.set_keyframe_ease_in(other, true, at, theirs);
        // In this interpolation type the two handles stay opposite: an in handle of (-0.5, 0.15)
        // gives an out handle of (0.5, -0.15). The out handle case mirrors the other way round.
        if (k->interpolation_type == 1) k->ease_out = {-k->ease_in.first, -k->ease_in.second};
      } else {
        k->ease_out.second = own - k->d_value;
        clip.set_keyframe_ease_out(other, true, at, theirs);
        if (k->interpolation_type == 1) k->ease_in = {-k->ease_out.first, -k->ease_out.second};
      }
      k->selected = true;
      k->changed = true;
      return true;
    }
    case add_keyframe_event:
      // A path point needs keyframes on both axes. Without them the event is still taken, but
      // nothing changes.
      if (!clip.is_keyframes_enabled(tool_position_x) || !clip.is_keyframes_enabled(tool_position_y)) return true;
      record_undo();
      clip.set_keyframe_value(tool_position_x, true, now, e.b_data);
      clip.set_keyframe_value(tool_position_y, true, now, e.c_data);
      return true;
    case resize_window_event: {
      const container_keyframe* k = path_keyframe();
      if (k == nullptr) return true;
      // The window belongs to its keyframe, so the size and position are edited at that keyframe's
      // time and not at the canvas time.
      const timing::time at = clip.start + k->time;
      double dx = e.a_data;
      double dy = e.b_data;
      double ox = e.c_data;
      double oy = e.d_data;
      const int group = e.l_value.empty() ? 0 : e.l_value.front();
      double w = 0.0;
      double h = 0.0;
      const bool has_size = read_value(clip, tool_size_x, at, w) && read_value(clip, tool_size_y, at, h);
      if (e.d_value != 0.0 && has_size && h != 0.0) {
        // Keeps the ratio by letting the larger change lead: a 0.4 by 0.2 clip has a ratio of 2,
        // so a change of (0.1, 0.02) becomes (0.1, 0.05). The absolute value lets a mirrored clip
        // grow in both directions together.
        const double ratio = std::fabs(w / h);
        if (std::fabs(e.a_data) > std::fabs(e.b_data)) {
          dy = e.a_data / ratio;
          // The centre offset has to match the new dy, not the one sent. In the listed groups the
          // y sign is -1, which makes the offset half of the growth with the same sign; in the
          // others it is opposite. The line for ox does the same with the groups whose x sign is
          // -1.
          if (e.b_data != 0.0 && e.c_data != 0.0) oy = is_one_of(group, {31000, 61000, 101000}) ? dy * 0.5 : dy * -0.5;
        } else {
          dx = e.b_data * ratio;
          if (e.a_data != 0.0 && e.d_data != 0.0) ox = is_one_of(group, {51000, 61000, 91000}) ? dx * 0.5 : dx * -0.5;
        }
      }
      if (has_size) {
        clip.set_keyframe_value(tool_size_x, true, at, w + dx);
        clip.set_keyframe_value(tool_size_y, true, at, h + dy);
      }
      double v = 0.0;
      if (read_value(clip, tool_position_x, at, v)) write_value(clip, tool_position_x, at, v + ox);
      if (read_value(clip, tool_position_y, at, v)) write_value(clip, tool_position_y, at, v + oy);
      return true;
    }
    case drag_handle_event: {
      const int h = e.i_value;
      const std::pair<int, int> screen = target.owner->get_screen_resolution(target.part->screen_id);
      // A screen without a size counts as 1, as the width and height are divisors below.
      const double sw = screen.first > 0 ? screen.first : 1.0;
      const double sh = screen.second > 0 ? screen.second : 1.0;
      const double angle = clip.values.angle * degrees_to_radians;
      const double cs = std::cos(angle);
      const double sn = std::sin(angle);
      // e = S^-1 R^-1 S (a, b), then o = S^-1 R S o: the step in the clip's
      // axes and the offset back in canvas axes, S the screen's size.
      const double ax = e.a_data * sw;
      const double ay = e.b_data * sh;
      // On a 1920x1080 screen with the clip turned by 90 degrees, a step of (0.1, 0) is 192 pixels
      // and becomes (0, -192 / 1080), about (0, -0.178): the rotation has to be done in pixels, as
      // canvas units differ in length between the axes.
      canvas_point d{(ax * cs + ay * sn) / sw, (-ax * sn + ay * cs) / sh};
      // The step is previous minus current, so it already grows the clip on the sides at lower
      // coordinates. Handles 3, 4 and 7 are on the higher x side and 1, 4 and 8 on the higher y
      // side, where the sign has to be turned.
      if (is_one_of(h, {3, 4, 7})) d[0] = -d[0];
      if (is_one_of(h, {1, 4, 8})) d[1] = -d[1];
      // Handles 6 and 8 change the height and 5 and 7 the width. This comes before the ratio step,
      // so that with shift an edge handle still changes both: for a ratio of 2, handle 8 with (0,
      // 0.05) gives (0.1, 0.05).
      if (is_one_of(h, {6, 8})) d[0] = 0.0;
      if (is_one_of(h, {5, 7})) d[1] = 0.0;
      double w = 0.0;
      double hgt = 0.0;
      if (e.key_modifiers_state.shift && read_value(clip, tool_size_x, now, w) &&
          read_value(clip, tool_size_y, now, hgt) && hgt != 0.0) {
        const double s = w / hgt;
        if (std::fabs(d[0]) > std::fabs(d[1]))
          d[1] = s != 0.0 ? d[0] / s : d[1];
        else
          d[0] = d[1] * s;
      }
      canvas_point o{0.0, 0.0};
      if (!e.key_modifiers_state.ctrl) {
        // The centre stays in place, so both edges move: shifting the held edge by 0.05 means a
        // size change of 0.1.
        d = {d[0] * 2, d[1] * 2};
      } else {
        // With ctrl the opposite edge stays, so the centre moves by half the growth towards the
        // held side. For handle 3 a growth of 0.1 in x gives -0.05, which the next line turns into
        // 0.05.
        o = {-d[0] / 2, -d[1] / 2};
        if (is_one_of(h, {3, 4, 7})) o[0] = -o[0];
        if (is_one_of(h, {1, 4, 8})) o[1] = -o[1];
        if (is_one_of(h, {6, 8})) o[0] = 0.0;
        if (is_one_of(h, {5, 7})) o[1] = 0.0;
        const double px = o[0] * sw;
        const double py = o[1] * sh;
        // The offset was worked out in the clip's own axes, while the position is in canvas axes,
        // so it is rotated back in pixels.
        o = {(px * cs - py * sn) / sw, (px * sn + py * cs) / sh};
      }
      double v = 0.0;
      if (clip.has_default_keyframe(tool_size_x) && clip.has_default_keyframe(tool_size_y) &&
          clip.is_keyframes_enabled(tool_size_x)) {
        // Reading and writing both use the canvas time, so the change is added to the animated
        // value of this moment and the keyframe is made here if there is none.
        if (read_value(clip, tool_size_x, now, v)) clip.set_keyframe_value(tool_size_x, true, now, v + d[0]);
        if (read_value(clip, tool_size_y, now, v)) clip.set_keyframe_value(tool_size_y, true, now, v + d[1]);
        if (read_value(clip, tool_position_x, now, v)) write_value(clip, tool_position_x, now, v + o[0]);
        if (read_value(clip, tool_position_y, now, v)) write_value(clip, tool_position_y, now, v + o[1]);
      } else {
        // Width and height are tested one by one, so a clip that has just one of them is still
        // resized along it.
        if (clip.has_default_keyframe(tool_size_x))
          clip.set_default_value(tool_size_x, clip.get_default_value(tool_size_x) + d[0]);
        if (clip.has_default_keyframe(tool_size_y))
          clip.set_default_value(tool_size_y, clip.get_default_value(tool_size_y) + d[1]);
        if (read_value(clip, tool_position_x, now, v)) clip.set_default_value(tool_position_x, v + o[0]);
        if (read_value(clip, tool_position_y, now, v)) clip.set_default_value(tool_position_y, v + o[1]);
      }
      return true;
    }
    case move_clip_event:
      if (clip.has_default_keyframe(tool_position_x) && clip.has_default_keyframe(tool_position_y) &&
          clip.is_keyframes_enabled(tool_position_x)) {
        // Both coordinates come from the event as they are; since no earlier value is added,
        // repeating the same event gives the same position.
        clip.set_keyframe_value(tool_position_x, true, now, e.a_data);
        clip.set_keyframe_value(tool_position_y, true, now, e.b_data);
      } else {
        clip.set_default_value(tool_position_x, e.a_data);
        clip.set_default_value(tool_position_y, e.b_data);
      }
      return true;
    case go_to_keyframe_event: {
      const container_keyframe* k = path_keyframe();
      if (k == nullptr) return true;
      const show_data* data = get_show_data();
      // Moves the show time to the keyframe and leaves the clip's values as they are. Without show
      // data the follow option counts as off.
      call_update_callback_time(clip.start + k->time, 0, data != nullptr && data->sequence_iface.follow_composition,
                                false);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace oxel::show
