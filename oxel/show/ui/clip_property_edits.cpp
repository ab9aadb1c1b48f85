// The edits of the Clip Editor's shared clip properties: transition times,
// in and out points, duration, position and size with their anchor, the
// clip kind and colour. Each writes one clip or every selected clip, the
// same value for all (absolute) or keeping the clips' distances to the
// first (relative).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/color_correction.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/clip_editor_ids.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

using namespace clip_editor_ids;
using clip_list = std::vector<std::shared_ptr<layer_container>>;

// Both ends count as inside, so a last offset must itself be a valid id.
bool in_range_of(int offset, int first, int last) { return offset >= first && offset <= last; }

// Rounds to the nearest frame, halves away from zero: 12.5 becomes 13 and -0.5 becomes -1.
// Negative results pass through, so the callers limit them.
std::int64_t frames_of(double value) { return static_cast<std::int64_t>(std::llround(value)); }

timing::time time_of(std::int64_t frames) {
  timing::time t;
  t.from_frames(frames);
  return t;
}

// Whether any clip from the second on differs from the first by `key`.
template <typename Key>
bool any_differs(const clip_list& clips, Key key) {
  // Starting at the second clip means an empty or one-clip list never reaches front() and gives
  // false. Keys are compared exactly, also those that are doubles.
  for (std::size_t i = 1; i < clips.size(); ++i)
    if (key(*clips[i]) != key(*clips.front())) return true;
  return false;
}

// The length in frames the Clip Editor shows: a clip that runs on, as far
// as it runs on its layer.
std::int64_t shown_length(const layer_container& c, const sequence& seq) {
  // The span comes from the sequence, not from the clip's own duration, so the result can change
  // once clips move. Take it before an edit to learn the old length.
  return seq.get_clip_span(c).length().to_frames();
}

// The result runs parallel to `clips`: entry i belongs to clip i. The time handlers rely on that
// when they index both lists together.
std::vector<std::int64_t> shown_lengths(const clip_list& clips, const sequence& seq) {
  std::vector<std::int64_t> lengths;
  for (const auto& clip : clips) lengths.push_back(shown_length(*clip, seq));
  return lengths;
}

// A clip's new length in frames; none: the clip keeps its duration.
using new_length = std::optional<std::int64_t>;
// Distinct from a length of 0, which is a real length and gets written.
constexpr new_length kept_length = std::nullopt;

// The anchor's column (-1 left, 0 centre, 1 right) and row (-1 top, 0 middle, 1 bottom).
int anchor_column(int anchor) { return anchor % 3 - 1; }
// Anchors are numbered row by row from the top left, 0 to 8. Anchor 5 gives column 5 % 3 - 1 = 1
// and row 5 / 3 - 1 = 0, the middle of the right edge.
int anchor_row(int anchor) { return anchor / 3 - 1; }

// A clip for which no layer is found is passed over. A layer holding several of the clips is
// sorted once for each, which costs time but gives the same order.
void sort_layers_of(sequence& seq, const clip_list& clips) {
  for (const auto& clip : clips)
    if (layer* row = seq.find_layer_of_container(clip)) row->sort_containers();
}

// Writes the clips' new starts in frames (a start left in its frame stays
// as it is), re-sorts their layers, then gives each clip its new length in
// frames (none below 0), once every clip stands where it goes: a clip that
// runs on and there shows that length keeps running on.
void write_clip_times(sequence& seq, const clip_list& clips, const std::vector<std::int64_t>& starts,
                      const std::vector<new_length>& lengths) {
  // `starts` and `lengths` must each have one entry per clip, in the order of `clips`. Comparing
  // whole frames before writing keeps any part of a start finer than a frame when the clip doesn't
  // move.
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (starts[i] != clips[i]->start.to_frames()) clips[i]->start = time_of(starts[i]);
  sort_layers_of(seq, clips);
  // This needs a loop of its own: shown_length asks the sequence for the span, which is only
  // meaningful after all starts are written and the layers are in order again.
  for (std::size_t i = 0; i < clips.size(); ++i) {
    layer_container& c = *clips[i];
    // The empty length is tested first, as it must not be dereferenced. A clip that runs on and
    // shows 100 frames after the move, with 100 asked for, gets no fixed duration; with 80 asked
    // for, it does.
    if (!lengths[i] || (c.runs_on() && *lengths[i] == shown_length(c, seq))) continue;
    c.duration = time_of(std::max<std::int64_t>(0, *lengths[i]));
  }
}

std::vector<std::int64_t> starts_of(const clip_list& clips) {
  std::vector<std::int64_t> starts;
  for (const auto& clip : clips) starts.push_back(clip->start.to_frames());
  return starts;
}

}  // namespace

// With a single clip there are no distances to keep, so the edit counts as absolute even when
// relative_edit is on.
bool layer_interface::is_relative(const selection_item& item) const {
  return relative_edit && item.containers.size() > 1;
}

// Call this before writing anything, with `values_differ` taken from the old values. Besides
// events that carry b_value, it records an absolute edit that is about to make differing clips
// equal. Once they are equal, further events without b_value add no record.
void layer_interface::record_continuous_edit(const selection_item& item, const oglui::event& e, bool values_differ) {
  if (e.b_value || (values_differ && !is_relative(item) && item.containers.size() > 1)) record_clip_edit(item, e);
}

// Transition times.

void layer_interface::on_container_transition_time_event(const oglui::event& e, double container_state::*field) {
  // The field pointer picks which time is edited, so the handlers below share the decoding, the
  // undo record and the limit at 0.
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  record_continuous_edit(item, e, any_differs(item.containers, [field](const layer_container& c) {
                           return c.state.*field;
                         }));
  const double value = e.d_value;
  if (!is_relative(item)) {
    for (const auto& clip : item.containers) clip->state.*field = std::max(0.0, value);
    return;
  }
  // Must be read before the first clip is written, or the distance would always be 0. It uses the
  // value as entered, before the limit: -1 entered over 2 gives -3, so the first clip goes to 0
  // and one at 5 goes to 2.
  const double delta = value - item.containers.front()->state.*field;
  item.containers.front()->state.*field = std::max(0.0, value);
  for (std::size_t i = 1; i < item.containers.size(); ++i) {
    double& time = item.containers[i]->state.*field;
    // The limit applies to each clip on its own. With a delta of -2, a time of 1 becomes 0 while a
    // time of 5 becomes 3.
    time = std::max(0.0, time + delta);
  }
}

void layer_interface::on_container_auto_cross_mix_event(const oglui::event& e) {
  on_container_transition_time_event(e, &container_state::cd);
}
void layer_interface::on_container_auto_fade_in_event(const oglui::event& e) {
  on_container_transition_time_event(e, &container_state::fi);
}
void layer_interface::on_container_auto_fade_out_event(const oglui::event& e) {
  on_container_transition_time_event(e, &container_state::fo);
}
void layer_interface::on_container_preload_time_event(const oglui::event& e) {
  on_container_transition_time_event(e, &container_state::pt);
}
void layer_interface::on_container_slide_show_event(const oglui::event& e) {
  on_container_transition_time_event(e, &container_state::ad);
}

// Clip times, in whole frames.

void layer_interface::on_container_in_point_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  const clip_list& clips = item.containers;
  record_continuous_edit(item, e, any_differs(clips, [](const layer_container& c) { return c.start.to_frames(); }));
  const std::int64_t end_of_show = item.seq->duration.to_frames();
  // The old lengths have to be taken before any start changes, since both the lock and the limit
  // at the end of the show work from them.
  const std::vector<std::int64_t> shown = shown_lengths(clips, *item.seq);
  std::int64_t in = frames_of(e.d_value);
  std::vector<std::int64_t> starts;
  if (is_relative(item)) {
    // One delta serves all clips and is narrowed as the loop meets clips that can't follow it.
    // Starts 10 and 4 with 2 entered give -8; the second clip cuts that to -4, and the starts
    // become 6 and 0.
    std::int64_t delta = in - clips.front()->start.to_frames();
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const std::int64_t start = clips[i]->start.to_frames();
      if (start + delta < 0) delta = -start;
      // Locked clips take their length along, so the end counts too. In a show of 100 frames, a
      // clip at 80 showing 15 frames turns a delta of 10 into 5.
      if (duration_lock && start + shown[i] + delta > end_of_show) delta = end_of_show - (start + shown[i]);
    }
    // The starts are built only after the loop, when delta is final. The limit at 0 is repeated
    // because a clip reaching past the end of the show can lower delta after earlier clips were
    // checked.
    for (const auto& clip : clips) starts.push_back(std::max<std::int64_t>(0, clip->start.to_frames() + delta));
  } else {
    // The common start gives way to the longest clip. In a show of 100 frames, lengths of 30 and
    // 50 bring an entered 80 down to 70 and then to 50.
    if (duration_lock)
      for (const std::int64_t length : shown)
        if (length + in > end_of_show) in = end_of_show - length;
    // A clip longer than the sequence still starts at 0.
    starts.assign(clips.size(), std::max<std::int64_t>(0, in));
  }
  // Unlocked, a clip of its own length keeps its end and one that runs on
  // goes on running on; locked, each keeps the length it showed.
  std::vector<new_length> lengths;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const layer_container& clip = *clips[i];
    // Still the old end, since write_clip_times has not run yet. A clip from 10 to 30 moved to 15
    // gets length 15; moved to 40, past its end, it gets 0.
    const std::int64_t old_end = clip.start.to_frames() + clip.duration.to_frames();
    if (duration_lock)
      lengths.push_back(clip.runs_on() ? shown[i] : kept_length);
    else
      lengths.push_back(clip.runs_on() ? kept_length : std::max<std::int64_t>(0, old_end - starts[i]));
  }
  write_clip_times(*item.seq, clips, starts, lengths);
}

void layer_interface::on_container_out_point_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  const clip_list& clips = item.containers;
  sequence& seq = *item.seq;
  const std::vector<std::int64_t> shown = shown_lengths(clips, seq);
  // The end is start plus shown length, thus the frame after the clip's last one. The entered out
  // point is read the same way.
  const auto end_of = [&seq](const layer_container& c) { return c.start.to_frames() + shown_length(c, seq); };
  record_continuous_edit(item, e, any_differs(clips, end_of));
  const std::int64_t end_of_show = seq.duration.to_frames();
  const std::int64_t out = frames_of(e.d_value);
  std::vector<std::int64_t> starts = starts_of(clips);
  // The clips' ends all move by `delta` (relative), or all come to `out`.
  std::int64_t delta = 0;
  // Starts as the entered frame and is only raised below, as far as the clips need it.
  std::int64_t common_out = out;
  if (is_relative(item)) {
    // Measured from the first clip's shown end, so a clip that runs on also has an end to move
    // from.
    delta = out - (starts.front() + shown.front());
    for (std::size_t i = 0; i < clips.size(); ++i) {
      const std::int64_t start = starts[i], end = start + shown[i];
      if (duration_lock) {
        // The start is checked first: a clip at 5 with a delta of -8 changes it to -5, so that it
        // lands on 0. The end of the show is checked only for a clip that passes this.
        if (start + delta < 0)
          delta = -start;
        else if (end + delta > end_of_show)
          delta = end_of_show - end;
      } else if (end + delta < start) {
        // The clip shrinks to length 0 at most. From 10 to 30 with a delta of -25, the end would
        // fall on 5, so delta becomes -20 for the whole selection.
        delta = start - end;
      } else if (end + delta > end_of_show) {
        delta = end_of_show - end;
      }
    }
  } else {
    for (std::size_t i = 0; i < clips.size(); ++i) {
      // Locked clips need room before their end. Shown lengths of 30 and 50 raise an entered 40 to
      // 50, which puts the starts at 20 and 0.
      if (duration_lock && common_out - shown[i] < 0) common_out = shown[i];
      // Unlocked, the latest start is the lower limit. Starts of 10 and 60 raise an entered 40 to
      // 60, for lengths of 50 and 0.
      if (!duration_lock && common_out < starts[i]) common_out = starts[i];
    }
  }
  // Locked, a clip moves and keeps the length it showed; unlocked, its end moves.
  std::vector<new_length> lengths;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    const std::int64_t end = starts[i] + shown[i];
    const std::int64_t new_end = is_relative(item) ? end + delta : common_out;
    if (duration_lock) {
      // The start moves by as much as the end does. Unlocked, `starts` keeps its old values, and
      // write_clip_times then leaves the starts alone.
      starts[i] += new_end - end;
      lengths.push_back(clips[i]->runs_on() ? shown[i] : kept_length);
    } else {
      // A clip that runs on gets a length here as well; write_clip_times drops it again if that is
      // what the clip shows anyway.
      lengths.push_back(new_end - starts[i]);
    }
  }
  write_clip_times(seq, clips, starts, lengths);
}

void layer_interface::on_container_duration_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  const clip_list& clips = item.containers;
  sequence& seq = *item.seq;
  const std::vector<std::int64_t> shown = shown_lengths(clips, seq);
  record_continuous_edit(item, e,
                         any_differs(clips, [&seq](const layer_container& c) { return shown_length(c, seq); }));
  const std::int64_t end_of_show = seq.duration.to_frames();
  const std::vector<std::int64_t> starts = starts_of(clips);
  std::int64_t length = frames_of(e.d_value);
  std::vector<new_length> lengths;
  if (is_relative(item)) {
    // The change is common to all clips and shrinks to what the tightest one allows. In a show of
    // 100 frames, clips at 0 showing 40 and at 70 showing 20, with 60 entered, get a delta of 20,
    // cut to 10: lengths 50 and 30.
    std::int64_t delta = length - shown.front();
    for (std::size_t i = 0; i < clips.size(); ++i) {
      if (starts[i] + shown[i] + delta > end_of_show) delta = end_of_show - starts[i] - shown[i];
      // No clip is left shorter than nothing.
      if (shown[i] + delta < 0) delta = -shown[i];
    }
    // A second pass, because delta may still change up to the last clip of the loop above.
    for (const std::int64_t l : shown) lengths.push_back(l + delta);
  } else {
    // The latest start decides for all. With starts at 0 and 70 in a show of 100 frames, an
    // entered 60 becomes 30 for both. A negative result is raised to 0 in write_clip_times.
    for (const std::int64_t start : starts)
      if (start + length > end_of_show) length = end_of_show - start;
    lengths.assign(clips.size(), new_length(length));
  }
  write_clip_times(seq, clips, starts, lengths);
}

// Geometry.

bool layer_interface::entered_point_to_stored(const selection_item& item, std::int64_t parameter_id, double& x,
                                              double& y) {
  // The item must hold at least one clip. Its first clip alone decides the screen and the display
  // scale, also when several clips are edited.
  layer_container& first = *item.containers.front();
  if (!percent_scaling && data_ != nullptr) {
    if (const sub_sequence* part = data_->sequence_iface.find_sub_sequence_of_container(first.id)) {
      // Read without adding a record for a screen that has none.
      const auto stored = item.seq->resolutions.find(part->screen_id);
      const std::pair<int, int> screen = stored != item.seq->resolutions.end() ? stored->second : std::pair{0, 0};
      // A screen without a stored resolution takes the values as percent,
      // as the page shows them for it.
      if (screen.first > 0 && screen.second > 0) {
        // Pixels become percent of the screen, each axis by its own size: 480 on a width of 1920
        // gives 25.
        x = x * 100.0 / screen.first;
        y = y * 100.0 / screen.second;
      }
    }
  }
  const parameter_entry* state = first.find_parameter_state(parameter_id);
  // On false, x and y may already have been turned from pixels into percent, but the display scale
  // has not been applied.
  if (state == nullptr) return false;
  // Undoes the display form (stored + offset) * scale. With scale 100 and offset 0.5, an entered
  // 75 gives 0.75 - 0.5 = 0.25. Both axes use the scale of the one parameter passed in.
  x = x / state->display_scale - state->display_offset;
  y = y / state->display_scale - state->display_offset;
  return true;
}

void layer_interface::on_container_position_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  const clip_list& clips = item.containers;
  record_continuous_edit(item, e,
                         any_differs(clips, [](const layer_container& c) { return c.get_default_value(0); }) ||
                             any_differs(clips, [](const layer_container& c) { return c.get_default_value(1); }));
  layer_container& first = *clips.front();
  double x = e.a_data, y = e.b_data;
  const bool relative = is_relative(item);
  const bool found = first.has_default_keyframe(0) && first.has_default_keyframe(1) &&
                     first.find_parameter_state(0) != nullptr;
  if (relative)
    OXEL_ASSERT(found, "dkf_pos_x != 0 && dkf_pos_y != 0 && kfi != 0");
  else
    OXEL_ASSERT(first.find_parameter_state(0) != nullptr, "kfi != 0");
  double dx = 0.0, dy = 0.0;
  // The order of the conditions matters: the conversion changes x and y and must run for absolute
  // edits too, so `relative` is tested last.
  if (found && entered_point_to_stored(item, 0, x, y) && relative) {
    dx = x - first.get_default_value(0);
    dy = y - first.get_default_value(1);
  }
  const double half_w = first.get_default_value(2) / 2.0, half_h = first.get_default_value(3) / 2.0;
  // The entered point is where the anchor lies, the stored one is the clip's centre. With the left
  // edge as anchor (-1), 40 entered and a width of 20, the centre is 40 + 10 = 50.
  x -= anchor_column(anchor_index) * half_w;
  // The sign is the reverse of x because stored y grows upwards while rows count downwards: for
  // the top edge (-1), the centre lies half a height below the entered y.
  y += anchor_row(anchor_index) * half_h;
  if (!relative) {
    for (const auto& clip : clips) {
      clip->set_default_value(0, x);
      clip->set_default_value(1, y);
    }
    return;
  }
  first.set_default_value(0, x);
  first.set_default_value(1, y);
  for (std::size_t i = 1; i < clips.size(); ++i) {
    layer_container& clip = *clips[i];
    // A relative move needs a stored value on both axes to add to, so a clip lacking either one
    // stays untouched.
    if (!clip.has_default_keyframe(0) || !clip.has_default_keyframe(1)) continue;
    clip.set_default_value(0, clip.get_default_value(0) + dx);
    clip.set_default_value(1, clip.get_default_value(1) + dy);
  }
}

void layer_interface::on_container_size_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  const clip_list& clips = item.containers;
  record_continuous_edit(item, e,
                         any_differs(clips, [](const layer_container& c) { return c.get_default_value(2); }) ||
                             any_differs(clips, [](const layer_container& c) { return c.get_default_value(3); }));
  layer_container& first = *clips.front();
  double w = e.a_data, h = e.b_data;
  const bool relative = is_relative(item);
  if (relative)
    OXEL_ASSERT(first.has_default_keyframe(2) && first.has_default_keyframe(3) &&
                    first.find_parameter_state(2) != nullptr,
                "dkf_size_x != 0 && dkf_size_y != 0 && kfi != 0");
  else
    OXEL_ASSERT(first.find_parameter_state(2) != nullptr, "kfi != 0");
  // Width and height share the scale of parameter 2. The values change in place, so this has to
  // come before the differences are taken.
  entered_point_to_stored(item, 2, w, h);
  const int column = anchor_column(anchor_index), row = anchor_row(anchor_index);
  // The anchored edge stays where it was.
  const auto resize = [column, row](layer_container& clip, double new_w, double new_h) {
    // The growth must be read before the new size is stored. With the left edge as anchor, a width
    // going from 20 to 30 moves a centre at 50 to 55, and the left edge stays at 40. A centred
    // anchor gives 0 and moves nothing.
    const double dw = new_w - clip.get_default_value(2), dh = new_h - clip.get_default_value(3);
    clip.set_default_value(0, clip.get_default_value(0) - column * dw / 2.0);
    clip.set_default_value(1, clip.get_default_value(1) + row * dh / 2.0);
    clip.set_default_value(2, new_w);
    clip.set_default_value(3, new_h);
  };
  if (!relative) {
    for (const auto& clip : clips) resize(*clip, w, h);
    return;
  }
  // Taken once before the loop, since the loop also resizes the first clip and would otherwise
  // change its own reference.
  const double dw = w - first.get_default_value(2), dh = h - first.get_default_value(3);
  for (const auto& clip : clips) {
    if (!clip->has_default_keyframe(2) || !clip->has_default_keyframe(3)) continue;
    resize(*clip, clip->get_default_value(2) + dw, clip->get_default_value(3) + dh);
  }
}

void layer_interface::on_anchor_event(const oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (offset < anchor_first_offset || offset > anchor_last_offset) return;
  // Set before the window is looked for, so the choice also holds while the editor isn't open.
  // Later position and size edits read it.
  anchor_index = offset - anchor_first_offset;
  if (clip_editor_w_ == nullptr || !has_window()) return;
  auto* geometry =
      oglui::as_container(clip_editor_w_->find_item(ui_id_base + geometry_box_offset, oglui::type_widget));
  if (geometry == nullptr) return;
  // Writes all nine toggles, so exactly the chosen one is on, whichever was on before. One that
  // isn't found is skipped.
  for (int k = 0; k < 9; ++k)
    if (auto* toggle = static_cast<oglui::toggle*>(
            geometry->find_item(ui_id_base + anchor_first_offset + k, oglui::type_toggle)))
      toggle->set_value(k == anchor_index);
}

void layer_interface::on_scaling_mode_event(const oglui::event& e) {
  // An id other than the percent toggle's selects pixels. Only the reading of values entered later
  // changes; the stored ones stay as they are.
  percent_scaling = e.id - ui_id_base == percent_offset;
  if (clip_editor_w_ == nullptr || !has_window()) return;
  if (auto* percent = static_cast<oglui::toggle*>(clip_editor_w_->find_item(ui_id_base + percent_offset,
                                                                            oglui::type_toggle)))
    percent->set_value(percent_scaling);
  if (auto* pixels = static_cast<oglui::toggle*>(clip_editor_w_->find_item(ui_id_base + pixels_offset,
                                                                           oglui::type_toggle)))
    pixels->set_value(!percent_scaling);
}

// Kind and colour.

void layer_interface::on_container_kind_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  // data_ is needed further down for the default colour, so the edit stops here before anything is
  // recorded or changed.
  if (item.seq == nullptr || item.containers.empty() || data_ == nullptr) return;
  const std::shared_ptr<layer_container> clip = item.containers.front();
  const int kind = e.i_value;
  // Nothing is recorded for an unchanged kind or one outside 0 to clip_kind_count - 1. A master
  // clip keeps its kind for good, though another clip may be turned into one.
  if (kind == clip->state.mm || kind < 0 || kind >= clip_kind_count || clip->state.mm == clip_kind_master) return;
  // The undo action is made while the clip still has its old kind. Events that came over the
  // network add none.
  if (!e.network_event)
    if (auto action = push_modify_containers_action(item.seq->id, multiple_selection_item_id, {clip->id},
                                                    e.event_name, true))
      singleton<undo_manager>::get_instance()->push_action(std::move(action));
  item.seq->set_container_kind(clip->id, kind);
  // `kind` was checked against its range above, so it can serve as an index. The clip's previous
  // colour is replaced by the default of its new kind.
  clip->state.cc_v2 = data_->default_clips_color[static_cast<std::size_t>(kind)];
  for (sub_sequence* part : item.seq->sub_sequences) part->refresh_layers();
}

void layer_interface::on_container_color_component_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  // A reference into the first clip, so each case writes directly to it and leaves the other two
  // components alone. An unknown id changes nothing.
  clip_color& colour = item.containers.front()->state.cc_v2;
  switch (e.id - ui_id_base) {
    case 50643048: colour.r = e.d_value; break;
    case 50643049: colour.g = e.d_value; break;
    case 50643050: colour.b = e.d_value; break;
    default: break;
  }
}

void layer_interface::on_container_reset_color_correction_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  auto* corrections = singleton<color_correction_interface>::get_instance();
  for (const auto& clip : item.containers) {
    const std::shared_ptr<color_correction>& correction = clip->state.ccs;
    if (!correction) {
      singleton<log_manager>::get_instance()->add_message(
          "layer_interface::on_container_reset_color_correction_event : invalid layer container", WARNING, "");
      continue;
    }
    // Copies the settings of a newly made correction for the same target into the existing object.
    // The object itself stays, so whatever else holds the pointer sees the reset values.
    correction->copy_settings_from(color_correction(correction->target));
    corrections->apply_correction(*correction);
  }
  // Once after the loop is enough, as the display needs refreshing only when all clips are done.
  corrections->update_oglui();
}

}  // namespace oxel::show

// Parameter animation switches and colour-correction items.
namespace oxel::show {

void layer_interface::on_container_animation_event(oglui::event& e) {
  const std::shared_ptr<layer_container> clip = get_selected_container();
  if (!clip) return;
  // Two ids arrive in one event: i_value tells which control's parameters are meant, and id, read
  // further down, tells what to do with them.
  const int item = e.i_value - ui_id_base;
  std::vector<std::int64_t> ids;
  if (in_range_of(item, color_panels_offset, color_panels_last_offset)) {
    const std::int64_t key = decode_selection_item(e.caller_string_id).key_id;
    // A key id of -1 means there is none; the list then stays empty and the event does nothing.
    if (key != -1) ids.push_back(key);
  } else if (in_range_of(item, 40000, 49999)) {
    const selection_item caller = decode_selection_item(e.caller_string_id);
    // Each parameter has a block of 256 ids, with the key id as the place inside it. Parameter 3
    // with key 5 gives 20000000 + 768 + 5 = 20000773.
    ids.push_back(20000000 + 256 * static_cast<std::int64_t>(caller.parameter_id) + caller.key_id);
  } else if (in_range_of(item, 531000, 540999)) {
    // An effect item of the FX Stack page: that parameter of the stack's
    // current effect, whose clip parameters start at the entry's id.
    const auto* stack = dynamic_cast<const media::fx::stack_fx*>(clip->state.fxs.get());
    // The cast gives null for a clip without effects or with another kind of effect. The index is
    // then -1 and fails the range check below.
    const int current = stack != nullptr ? stack->selected_index : -1;
    if (current >= 0 && current < static_cast<int>(stack->entries.size())) {
      const std::int64_t id = static_cast<std::int64_t>(stack->entries[static_cast<std::size_t>(current)].id) +
                              (item - 531000);
      // The sum may point past the parameters this effect has, so only an id the clip knows is
      // taken.
      if (clip->find_parameter_state(id) != nullptr) ids.push_back(id);
    }
  } else {
    ids = get_item_parameter_ids(item);
  }
  const int entry = e.id - ui_id_base;
  for (const std::int64_t id : ids) {
    if (entry == animate_offset) {
      clip->set_keyframes_enabled(id, true);
    } else if (entry == disable_animation_offset) {
      clip->set_keyframes_enabled(id, false);
    } else if (entry == delete_animation_offset) {
      // Deleting clears the keyframes and switches animation off, whereas the reset below clears
      // them and leaves the switch as it is.
      clip->clear_keyframes(id);
      clip->set_keyframes_enabled(id, false);
    } else if (entry == reset_animation_offset) {
      clip->clear_keyframes(id);
    }
  }
}

void layer_interface::on_container_color_correction_parameter_event(const oglui::event& e) {
  selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.key_id == -1) return;
  // Without clips in the event's own id, the edit goes to the clips selected in the sequence. This
  // is why `item` is not const here.
  if (item.containers.empty()) item.containers = item.seq->get_selected_containers();
  if (item.containers.empty()) return;
  const bool slider = e.type == oglui::type_slider || e.type == oglui::type_slider_ltc ||
                      e.type == oglui::type_slider_2d;
  // A slider sends many events, so it is recorded only when b_value is set; other controls are
  // recorded at every event.
  if (!slider || e.b_value) record_clip_edit(item, e);
  if (!slider && e.type != oglui::type_toggle) return;
  // For a slider b_value only steers the undo record, but for a toggle it is the value itself,
  // stored as 1 or 0.
  const double value = slider ? e.d_value : (e.b_value ? 1.0 : 0.0);
  for (const auto& clip : item.containers)
    if (clip->has_default_keyframe(item.key_id)) clip->set_default_value(item.key_id, value);
}

}  // namespace oxel::show
