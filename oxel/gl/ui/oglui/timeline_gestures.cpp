// Pointer gestures of the timeline: clip blocks report clicks, edge presses
// and scrubbing; the timeline turns presses and drags into selections, moves
// and trims of the selected clips (shown by ghost blocks until the release),
// drops, zoom and pan. Nothing here changes the show: every result is an
// event for the timeline's controller.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"
#include "oxel/timing/time.h"

namespace oxel::oglui {
namespace {

// Pointer actions and buttons of the toolkit's mouse messages.
constexpr int action_press = 0;
constexpr int action_release = 1;
constexpr int action_drag = 3;
constexpr int action_double_click = 4;
constexpr int action_wheel_forward = 5;
constexpr int action_wheel_backward = 6;
constexpr int button_left = 0;
constexpr int button_middle = 1;
constexpr int button_right = 2;

// A press this many pixels from a selected block's end trims that edge.
constexpr int gesture_edge_pixels = 4;
// A move starts once the pointer left the press by more than this.
constexpr int gesture_move_threshold = 10;
// Snapping reaches this many pixels' worth of frames.
constexpr int gesture_snap_pixels = 10;

timing::time gesture_time_of(std::int64_t frames) {
  timing::time t;
  t.from_frames(frames);
  return t;
}

// Cuts toward zero, so 12.9 gives 12 and -0.7 gives 0.
std::int64_t gesture_trunc(double value) { return static_cast<std::int64_t>(std::trunc(value)); }

// Null for a null item, for one without a parent and for one whose parent is not a row.
layer_widget* gesture_row_of(const item* it) {
  return it != nullptr ? dynamic_cast<layer_widget*>(it->get_parent()) : nullptr;
}

// Gives -1 for an item outside a row, so callers must test the index before they use it on the
// rows.
int gesture_row_index_of(const item* it) {
  const layer_widget* row = gesture_row_of(it);
  return row != nullptr ? row->row_index : -1;
}

// A move by `offset` frames of a block from `s` to `e` (`e` equal to `s`:
// to the show's end), cut so that the block stays inside the show.
double gesture_move_inside(double offset, double s, double e, double duration) {
  // In a show of 1000 frames a block from 100 to 200 moved by -150 gets -100 and starts at 0;
  // moved by 850 it gets 800 and ends at 1000. A block with `e` equal to `s` has no end of its
  // own, so just its start is held inside.
  if (offset + s < 0.0) return -s;
  if (offset + e > duration && e != s) return duration - e;
  if (offset + s > duration) return duration - s;
  return offset;
}

// A trim by `amount` frames of the out point (else the in point) of a block
// from `s` to `e`, cut so that the block keeps a length and stays inside
// the show.
double gesture_trim_inside(double amount, double s, double e, double duration, bool out_edge) {
  const double length = e - s;
  if (out_edge) {
    if (length != 0.0 && length + amount <= 0.0) return -length;
    if (s - amount > duration) return s - duration;
    // A block from 100 to 200 in a show of 250 frames, trimmed by 80, gets 50 and ends at the
    // show's end.
    if (e + amount > duration && length != 0.0) return duration - e;
    return amount;
  }
  if (length != 0.0 && length - amount <= 0.0) return length;
  if (s + amount > duration) return duration - s;
  // The in point stops at frame 0: a block starting at 100, trimmed by -130, gets -100.
  if (s + amount < 0.0) return -s;
  return amount;
}

// Shows or hides the ruler's reference time for a gesture; `shown` keeps
// whether this gesture set it, so only such a flag is cleared (the ruler may
// already be gone with its window otherwise).
void gesture_show_reference(time_bar_widget* ruler, bool on, bool& shown) {
  // Without a ruler the flag drops even on a request to show, so the later hide does nothing.
  if (ruler == nullptr || (!on && !shown)) {
    shown = false;
    return;
  }
  ruler->set_show_reference_time(on);
  shown = on;
}

// Where a block's out point stands for a trim: its out, or, for a clip
// that runs on (out equal to in), where its block stops: the next clip's
// start or the show's end (`show_end` frames).
std::int64_t gesture_shown_out(const layer_clip_item& clip, double show_end) {
  // A clip with in and out both at 100, followed by one at 300 in a show of 1000 frames, is taken
  // to end at 300.
  if (clip.out_time != clip.in_time) return clip.out_time;
  return std::min(static_cast<std::int64_t>(show_end), clip.next_in_time);
}

// Returns a list of its own, so a caller may add blocks to the row while going through it. Ghosts
// in the row are blocks too and would be listed.
std::vector<layer_clip_item*> gesture_clips_of(const layer_widget& row) {
  std::vector<layer_clip_item*> clips;
  for (item* it : row.get_items())
    if (auto* clip = dynamic_cast<layer_clip_item*>(it)) clips.push_back(clip);
  return clips;
}

}  // namespace

// ---- clip blocks ----

bool layer_clip_item::on_mouse(mouse_state& mouse) {
  // The pointer is taken relative to the block. A press either trims an edge, clicks at once or
  // leaves the click to the release; `press_blocked` and `click_on_press` carry that choice from
  // one message to the next.
  const int x = mouse.pointer_local.x();
  const int y = mouse.pointer_local.y();
  const int w = get_width();
  const int h = get_height();
  const bool inside = x >= 0 && x <= w && y >= 0 && y <= h;
  const bool left = mouse.button == button_left;
  const bool right = mouse.button == button_right;
  if (!left && !right) return false;
  // `place` is a fraction of the block's width and is not cut to 0 to 1, so a drag that leaves the
  // block posts values outside that range.
  const auto post_scrub = [this](double place) {
    event e;
    e.type = get_type();
    e.id = get_id();
    e.string_id = get_string_id();
    e.event_type = event_type::minimize;
    e.value_type = value_type::real;
    e.d_value = place;
    post_event(e);
  };
  switch (mouse.state) {
    case action_double_click:
      if (left) {
        if (scrub_mode)
          post_scrub(w > 0 ? static_cast<double>(x) / w : 0.0);
        else
          start_label_edit();
        return true;
      }
      // A right double click is handled like a right press, but it marks the block pressed in the
      // same way.
      if (click_on_press) post_click(false);
      pressed_ = true;
      return true;
    case action_press:
      if (left) {
        // Kept as the base of the drag, which adds its travel to this value and so does not jump
        // to the pointer.
        if (scrub_mode) press_scrub_value = scrub_value;
        // Edge 0 is the out point, 1 the in point and -1 neither. On a block 100 pixels wide, x
        // from 96 up takes the out point and x up to 4 the in point. The out point is tested
        // first, so it wins where the zones overlap on a narrow block. It is not offered when the
        // next clip starts before this one ends, as the block's right side is then not its out
        // point.
        int edge = -1;
        if (selected && x >= w - gesture_edge_pixels && next_in_time >= end_frame())
          edge = 0;
        else if (selected && x <= gesture_edge_pixels)
          edge = 1;
        // The geometry is stored before the event is posted, so a handler can already read it. The
        // block flag then keeps the drag from changing the pressed look and the release from
        // counting as a click.
        if (edge >= 0) {
          press_position = get_position();
          press_size = get_size();
          pressed_edge = edge;
          press_blocked = true;
          post_edge_press(edge);
        } else if (click_on_press) {
          post_click(false);
        }
      } else if (click_on_press) {
        post_click(false);
      }
      pressed_ = true;
      return true;
    case action_drag:
      if (left && scrub_mode) {
        // Travel is measured from the press: on a block 200 pixels wide, 50 pixels add 0.25 to the
        // value at the press.
        const double travel = static_cast<double>(mouse.pointer.x() - mouse.press.x());
        post_scrub((w > 0 ? travel / w : 0.0) + press_scrub_value);
      } else if (!press_blocked) {
        // The pressed look follows the pointer out of the block and back in.
        pressed_ = inside;
      }
      return true;
    case action_release:
      // Clicks here when the press did not, and only over the block. The flags must be reset after
      // this test, since it reads what the press left in them; the next press then clicks at once
      // unless `click_on_press` is cleared again.
      if (!press_blocked && !click_on_press && inside) post_click(true);
      click_on_press = true;
      press_blocked = false;
      pressed_ = false;
      return true;
    default:
      return false;
  }
}

void layer_clip_item::on_mouse_enter(const vector2i& point) {
  hovered_ = true;
  const int w = get_width();
  // The same zones as in the press, so that the resize cursor shows where a trim would start. For
  // whole pixels, x below 5 below equals the press's x up to 4.
  const bool at_end = point.x() >= w - gesture_edge_pixels && next_in_time >= end_frame();
  const bool at_start = point.x() < gesture_edge_pixels + 1;
  cursor_ = selected && !scrub_mode && (at_end || at_start) ? cursor_size_we : cursor_arrow;
  detail::install_cursor(cursor_);
}

void layer_clip_item::on_mouse_leave() {
  hovered_ = false;
  cursor_ = cursor_arrow;
  detail::install_cursor(cursor_arrow);
}

// ---- the region bar ----

bool time_region_item::on_mouse(mouse_state& mouse) {
  // Unlike a clip block, a region looks neither at the button nor at a following neighbour.
  const int x = mouse.pointer_local.x();
  const int y = mouse.pointer_local.y();
  const int w = get_width();
  const int h = get_height();
  switch (mouse.state) {
    // The second press of a double click counts as a press of its own, so it can also start a
    // trim.
    case action_press:
    case action_double_click: {
      int edge = -1;
      // The out edge comes first here too, so it wins on a region too narrow for both zones.
      if (selected && x >= w - gesture_edge_pixels)
        edge = 0;
      else if (selected && x <= gesture_edge_pixels)
        edge = 1;
      if (edge >= 0) {
        press_position = get_position();
        press_size = get_size();
        pressed_edge = edge;
        press_blocked = true;
        post_edge_press(edge);
        return true;
      }
      if (action_on_mouse_down) post_click();
      pressed_ = true;
      return true;
    }
    case action_release:
      // Reached with `action_on_mouse_down` cleared when on_region_event put the click off to the
      // release. The flag is restored after the test, so the delay lasts for one press.
      if (!press_blocked && !action_on_mouse_down && x >= 0 && x <= w && y >= 0 && y <= h) post_click();
      action_on_mouse_down = true;
      press_blocked = false;
      pressed_ = false;
      return true;
    case action_drag:
      if (!press_blocked) pressed_ = x >= 0 && x <= w && y >= 0 && y <= h;
      return true;
    default:
      return false;
  }
}

void time_region_item::on_mouse_enter(const vector2i& point) {
  item::on_mouse_enter(point);
  const bool at_edge = point.x() <= gesture_edge_pixels || point.x() >= get_width() - gesture_edge_pixels;
  cursor_ = selected && at_edge ? cursor_size_we : cursor_arrow;
  detail::install_cursor(cursor_);
}

void time_region_item::on_mouse_leave() {
  item::on_mouse_leave();
  cursor_ = cursor_arrow;
  detail::install_cursor(cursor_arrow);
}

// Takes the event by value to stamp it with the bar's type and id; receivers see the bar as the
// sender, and the region is named by the data alone.
void time_regions_widget::post_bar_event(event e) {
  e.type = get_type();
  e.id = get_id();
  post_event(std::move(e));
}

void time_regions_widget::show_reference(bool on) { gesture_show_reference(time_bar, on, reference_shown_); }

// Needs a clicked region, which the drag code has checked. A ghost left from before goes first, so
// there is at most one. The copy is disabled and stands in for the region until the release.
void time_regions_widget::start_ghost() {
  remove_ghost();
  auto* ghost = new time_region_item(*clicked_region);
  ghost->reset_contextual_menu();
  ghost->set_enabled(false);
  add_region_item(ghost);
  ghost_region = ghost;
  show_reference(true);
}

// The pointer is cleared first, then looked up among the children by address without being
// followed, because a rebuild of the regions may already have taken the ghost away.
void time_regions_widget::remove_ghost() {
  if (ghost_region == nullptr) return;
  time_region_item* ghost = ghost_region;
  ghost_region = nullptr;
  const std::vector<item*> children = get_items();
  if (std::find(children.begin(), children.end(), ghost) != children.end()) remove_item(ghost, true);
}

// Does not remove the ghost: the release does that beforehand, while `moving` and `trimming` still
// tell which gesture ran.
void time_regions_widget::end_interaction() {
  show_reference(false);
  move_armed = false;
  moving = false;
  trim_armed = false;
  trimming = false;
}

// Arms a gesture from what a region reports; on_mouse carries it out on the following drags. An id
// that matches no region leaves nothing clicked.
void time_regions_widget::on_region_event(const event& e) {
  clicked_region = nullptr;
  for (time_region_item* region : region_items())
    if (region->region_id == e.caller_id) clicked_region = region;
  if (clicked_region == nullptr) return;
  const oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const bool pressed = ui->get_mouse_state() == action_press;
  if (e.event_type == event_type::value_changed) {
    clicked_region->action_on_mouse_down = true;
    if (pressed) move_armed = true;
    // A press on a region that is already selected does not post a selection, so a selection of
    // several can be dragged whole. Clearing the flag makes the region click again at the release,
    // when `pressed` is false and the selection is posted, unless a move is running.
    if (pressed && clicked_region->selected) {
      clicked_region->action_on_mouse_down = false;
    } else if (!moving) {
      event out;
      out.event_type = event_type::selection_changed;
      out.value_type = value_type::integer;
      out.i_value = clicked_region->region_id;
      out.caller_id = clicked_region->region_id;
      out.a_data = system::get_modifier_keys().control ? 1.0 : 0.0;
      post_bar_event(std::move(out));
    }
  } else if (e.event_type == event_type::resize && pressed) {
    // The edge code is the region's own: 0 for the out point, 1 for the in point.
    trim_armed = true;
    trim_edge = e.i_value;
  }
}

bool time_regions_widget::on_mouse(mouse_state& mouse) {
  // A message that a child consumes stops here, so the gestures below see just what the children
  // let through.
  if (container::on_mouse(mouse)) return true;
  // The clicked block may have gone with a rebuild of the regions.
  const std::vector<time_region_item*> regions = region_items();
  // Compared by address without being followed, as the region may no longer exist.
  if (std::find(regions.begin(), regions.end(), clicked_region) == regions.end()) clicked_region = nullptr;
  const double width = get_width();
  const double duration = static_cast<double>(show_duration);
  // Pixels become frames by the bar's share of the show: 50 pixels on a bar 500 wide in a show of
  // 1000 frames are 100 frames.
  const double travel = width > 0.0 ? (mouse.pointer.x() - mouse.press.x()) / width * duration : 0.0;
  switch (mouse.state) {
    case action_press:
      return true;
    case action_release:
      if (moving) {
        remove_ghost();
        // A move that came back to its start posts nothing.
        if (move_offset != 0.0) {
          event e;
          e.event_type = event_type::selection_moved;
          e.value_type = value_type::real;
          e.d_value = move_offset;
          e.c_data = mouse.ctrl ? 1.0 : 0.0;
          post_bar_event(std::move(e));
        }
      } else if (trimming) {
        remove_ghost();
        if (trim_amount != 0.0) {
          event e;
          e.event_type = 15;
          e.value_type = value_type::real;
          e.d_value = trim_amount;
          e.a_data = trim_edge;
          post_bar_event(std::move(e));
        }
      }
      // Comes after the branches above, which need the flags and amounts of the gesture.
      end_interaction();
      return true;
    case action_drag: {
      // If the region went away in mid-drag, the rest of the drag is swallowed without effect.
      if (clicked_region == nullptr) return true;
      const double s = static_cast<double>(clicked_region->in_time);
      const double e = static_cast<double>(clicked_region->out_time);
      // Tested before the trim, so a press that armed both would move.
      if (move_armed) {
        if (!moving) {
          const vector2i moved = mouse.pointer - mouse.press;
          // More than 10 pixels along either axis starts the move. The test is skipped once the
          // move runs, so coming back near the press moves the ghost back and does not end the
          // gesture.
          if (std::abs(moved.x()) <= gesture_move_threshold && std::abs(moved.y()) <= gesture_move_threshold)
            return true;
          move_offset = 0.0;
          start_ghost();
          moving = true;
        }
        // The travel counts from the press, not from the last message, so each drag replaces the
        // offset and errors do not build up.
        move_offset = gesture_move_inside(travel, s, e, duration);
        const std::int64_t in = gesture_trunc(s + move_offset);
        if (ghost_region != nullptr) ghost_region->set_time_range(in, gesture_trunc(e + move_offset));
        if (time_bar != nullptr) time_bar->set_reference_time(gesture_time_of(in));
      } else if (trim_armed) {
        // A trim has no threshold: the first drag after the press on an edge starts it.
        if (!trimming) {
          trim_amount = 0.0;
          start_ghost();
          trimming = true;
        }
        if (trim_edge != 0 && trim_edge != 1) return true;
        trim_amount = gesture_trim_inside(travel, s, e, duration, trim_edge == 0);
        // The frame of the edge that moves; the ghost keeps the region's other end, and the ruler
        // shows this frame.
        const std::int64_t reference = gesture_trunc(trim_edge == 0 ? e + trim_amount : s + trim_amount);
        if (ghost_region != nullptr) {
          if (trim_edge == 0)
            ghost_region->set_time_range(clicked_region->in_time, reference);
          else
            ghost_region->set_time_range(reference, clicked_region->out_time);
        }
        if (time_bar != nullptr) time_bar->set_reference_time(gesture_time_of(reference));
      }
      return true;
    }
    default:
      return false;
  }
}

// ---- the timeline ----

void timeline_widget::post_timeline_event(event e) {
  e.type = get_type();
  e.id = get_id();
  post_event(std::move(e));
}

// Takes a new set of rows. The running gesture and the block lists go first because they hold
// plain pointers to blocks that are lost when old rows are removed.
void timeline_widget::set_layers(const std::vector<layer_widget*>& layers) {
  cancel_interaction();
  // The old rows' blocks may go with them.
  remembered_clip = nullptr;
  dragged_clips_.clear();
  other_clips_.clear();
  ghost_clips_.clear();
  rows_.clear();
  std::vector<item*> children;
  for (layer_widget* row : layers) {
    if (row == nullptr) continue;
    row->set_position_policy(1);
    // Null rows are skipped, so the index is the row's place in `rows_` and not in `layers`. The
    // row arithmetic of a move depends on this.
    row->row_index = static_cast<int>(rows_.size());
    // A row without an id is named by its index. The release of a move reads the id back as a
    // number, and a drop names its row by it.
    if (row->get_string_id().empty()) row->set_string_id(std::to_string(rows_.size()));
    row->set_forward_mouse_to_parent(true);
    OXEL_ASSERT(get_width() < row->get_max_size().x(), "size_.x() < layers[ i ]->max_size().x()");
    row->set_size(get_width() - 2 * get_margin(), row->get_height());
    // The callback keeps `this`, so a row must not send events once the timeline is gone.
    item::set_event_callback(row, [this](const event& e) { on_layer_event(e); });
    row->set_duration(show_duration);
    rows_.push_back(row);
    children.push_back(row);
  }
  // Children that are not among the new rows go; the new rows are adopted.
  for (item* it : get_items())
    if (std::find(children.begin(), children.end(), it) == children.end()) remove_item(it, true);
  // The children are fetched anew on each pass, so a row that stayed, or one listed twice, is not
  // added again.
  for (item* it : children) {
    const std::vector<item*> now = get_items();
    if (std::find(now.begin(), now.end(), it) == now.end()) container::add_item(it);
  }
}

void timeline_widget::show_ruler_reference(bool on) { gesture_show_reference(time_bar, on, ruler_reference_shown_); }

// A ghost that sits in a row is taken out through that row; one without a row is deleted here
// directly. The list is emptied last, so no pointer to a removed ghost remains in it.
void timeline_widget::remove_ghosts() {
  for (layer_clip_item* ghost : ghost_clips_) {
    if (layer_widget* row = gesture_row_of(ghost))
      row->remove_item(ghost, true);
    else
      delete ghost;
  }
  ghost_clips_.clear();
}

// Splits the blocks into those that move and those that can be snapped to, and gives each moving
// block a ghost. A block and its ghost are pushed together, so both lists share their indexes; the
// move and trim steps depend on that. False means nothing can be dragged, so the gesture does not
// start and the next drag tries again.
bool timeline_widget::collect_dragged(bool master_rule) {
  dragged_clips_.clear();
  other_clips_.clear();
  remove_ghosts();
  bool mark = false;
  for (layer_widget* row : rows_) {
    // The mark is set at a labelled row when an earlier row already gave a dragged block, and it
    // stays for the rows after it. With selected blocks in rows 0 and 2 and a label on row 1, the
    // block in row 2 forbids a change of row. Blocks in row 1 alone do not, since the list is
    // still empty when that row is reached.
    if (master_rule && !dragged_clips_.empty() && row->label_shown) mark = true;
    // The list is made before ghosts are added to the row, so the loop does not meet the ghosts it
    // creates.
    for (layer_clip_item* clip : gesture_clips_of(*row)) {
      // A block in scrub mode stays put even when selected and serves as a snap target.
      if (!clip->selected || clip->scrub_mode) {
        other_clips_.push_back(clip);
        continue;
      }
      if (mark) row_change_forbidden = true;
      dragged_clips_.push_back(clip);
      auto* ghost = new layer_clip_item(*clip);
      // A ghost is never cut by the clip after it: it shows the whole clip.
      ghost->next_in_time = show_duration;
      row->add_clip_item(ghost);
      ghost_clips_.push_back(ghost);
    }
  }
  return !dragged_clips_.empty();
}

namespace {

// The nearest of the candidate frames to any moving edge: `best` keeps the
// signed difference, the record where it came from.
struct snap_search {
  std::int64_t threshold = 0;
  std::int64_t best = 0;
  timeline_widget::snap_record record;

  // `difference` is target minus edge, so adding it to the offset lands the edge on the target.
  // Sizes are compared without the sign, and on a tie the earlier offer stays: with `best` at 11,
  // offers of 8, -5 and 5 leave -5.
  void offer(std::int64_t difference, int row, int target_row, std::int64_t target) {
    if (std::llabs(difference) >= std::llabs(best)) return;
    best = difference;
    record.row_index = row;
    record.target_row_index = target_row;
    record.time = target;
  }
};

}  // namespace

// One drag message of a move. The order matters: the row change, the raw offset, snapping, then
// the cut to the show, since a snap could push a block outside. Ghosts and ruler take the final
// offset; the real blocks are not touched.
void timeline_widget::move_step(const mouse_state& mouse) {
  const double width = get_width();
  const double duration = static_cast<double>(show_duration);
  if (!moving) {
    const vector2i travel = current_position - press_position;
    if (std::abs(travel.x()) <= gesture_move_threshold && std::abs(travel.y()) <= gesture_move_threshold) return;
    move_offset = 0.0;
    // Must be reset before the collection, which may set `row_change_forbidden`.
    row_offset = 0;
    row_change_forbidden = false;
    if (!collect_dragged(true)) return;
    show_ruler_reference(true);
    moving = true;
  }
  const int rows = static_cast<int>(rows_.size());
  // Across rows.
  if (!row_change_forbidden) {
    // Stays -1 when the pointer is over no row; the ghosts then keep the rows they had.
    int under = -1;
    for (int i = 0; i < rows; ++i) {
      const int top = rows_[i]->get_position().y();
      if (current_position.y() >= top && current_position.y() < top + rows_[i]->get_height()) under = i;
    }
    if (under >= 0) {
      const int previous = row_offset;
      row_offset = under - start_row_index;
      // Cuts the shared row offset so that the whole selection fits. With four rows, blocks in
      // rows 1 and 3 and the pointer one row down, the offset 1 would put the second block in row
      // 4, so it becomes 4 - 3 - 1 = 0.
      for (layer_clip_item* clip : dragged_clips_) {
        const int index = gesture_row_index_of(clip);
        if (index + row_offset < 0) row_offset = -index;
        if (index + row_offset > rows - 1) row_offset = rows - index - 1;
      }
      // One disabled target row is enough to bring back the previous offset for the whole
      // selection.
      for (layer_clip_item* clip : dragged_clips_) {
        const int target = gesture_row_index_of(clip) + row_offset;
        if (target < 0 || target >= rows || !rows_[target]->is_enabled()) row_offset = previous;
      }
      for (std::size_t i = 0; i < ghost_clips_.size() && i < dragged_clips_.size(); ++i) {
        // Counted from the row of the original block, not from the ghost's present one, or the
        // offset would be added again at each drag.
        const int target = gesture_row_index_of(dragged_clips_[i]) + row_offset;
        layer_widget* from = gesture_row_of(ghost_clips_[i]);
        // A ghost that is already in its target row needs no transfer.
        if (target < 0 || target >= rows || from == nullptr || from == rows_[target]) continue;
        from->transfer_clip_item(ghost_clips_[i], rows_[target]);
      }
    }
  }
  // In time.
  move_offset = width > 0.0 ? (current_position.x() - press_position.x()) / width * duration : 0.0;
  if (mouse.shift) {
    snap_search search;
    // Ten pixels in frames: in a timeline 1000 wide with 5000 frames the reach is 50. `best`
    // starts at 51, beyond the reach, so the test after the loop fails if no candidate came
    // nearer.
    search.threshold = gesture_trunc(gesture_snap_pixels / width * duration);
    search.best = search.threshold + 1;
    for (std::size_t i = 0; i < dragged_clips_.size(); ++i) {
      const layer_clip_item* clip = dragged_clips_[i];
      const std::int64_t s = gesture_trunc(static_cast<double>(clip->in_time) + move_offset);
      const std::int64_t e = gesture_trunc(static_cast<double>(clip->out_time) + move_offset);
      const int ghost_row = i < ghost_clips_.size() ? gesture_row_index_of(ghost_clips_[i]) : -1;
      // Both ends of the moving block are tried against both ends of the other one. A block from
      // 100 to 200 moved by 95 stands at 195 to 295; another starting at 300 offers 5, so the
      // offset becomes 100 and the two blocks meet.
      for (const layer_clip_item* other : other_clips_) {
        const int other_row = gesture_row_index_of(other);
        for (const std::int64_t target : {other->in_time, other->out_time})
          for (const std::int64_t edge : {s, e}) search.offer(target - edge, ghost_row, other_row, target);
      }
      // The ruler's current time and the extra positions belong to no row, so the record names the
      // ghost's row as the target too.
      if (time_bar != nullptr) {
        const std::int64_t r = time_bar->get_current_time().to_frames();
        for (const std::int64_t edge : {s, e}) search.offer(r - edge, ghost_row, ghost_row, r);
      }
      for (const std::int64_t p : extra_snap_positions)
        for (const std::int64_t edge : {s, e}) search.offer(p - edge, ghost_row, ghost_row, p);
    }
    if (search.best < search.threshold) {
      // `best` is signed: a target to the left of the edge lowers the offset.
      move_offset += static_cast<double>(search.best);
      snap = search.record;
      snap.snapped = true;
    } else {
      snap.snapped = false;
    }
  } else {
    snap.snapped = false;
  }
  // Within the show.
  for (const layer_clip_item* clip : dragged_clips_) {
    // Each block in turn cuts the one offset they share, so the selection keeps its spacing. For
    // blocks starting at 100 and 40, an offset of -150 becomes -100 and then -40.
    const std::int64_t s = clip->in_time;
    const std::int64_t e = clip->out_time;
    const double before = move_offset;
    move_offset = gesture_move_inside(move_offset, static_cast<double>(s), static_cast<double>(e), duration);
    // A cut takes the blocks off the target they had snapped to, so the snap no longer holds.
    if (move_offset != before) snap.snapped = false;
  }
  for (std::size_t i = 0; i < ghost_clips_.size() && i < dragged_clips_.size(); ++i)
    ghost_clips_[i]->set_time_range(gesture_trunc(static_cast<double>(dragged_clips_[i]->in_time) + move_offset),
                                    gesture_trunc(static_cast<double>(dragged_clips_[i]->out_time) + move_offset));
  // The ruler follows the start of the remembered block, not that of the first one in the
  // selection.
  if (remembered_clip != nullptr && time_bar != nullptr)
    time_bar->set_reference_time(
        gesture_time_of(gesture_trunc(static_cast<double>(remembered_clip->in_time) + move_offset)));
}

// One drag message of a trim, in the order of a move: raw amount, snapping, cut, ghosts, ruler. It
// has no pixel threshold, and it collects without the label rule because a trim does not change
// rows.
void timeline_widget::trim_step(const mouse_state& mouse) {
  const double width = get_width();
  const double duration = static_cast<double>(show_duration);
  if (!trimming) {
    trim_amount = 0.0;
    if (!collect_dragged(false)) return;
    show_ruler_reference(true);
    trimming = true;
  }
  if (resize_edge != 0 && resize_edge != 1) return;
  trim_amount = width > 0.0 ? (current_position.x() - press_position.x()) / width * duration : 0.0;
  const bool out_edge = resize_edge == 0;
  if (mouse.shift) {
    snap_search search;
    search.threshold = gesture_trunc(gesture_snap_pixels / width * duration);
    search.best = search.threshold + 1;
    for (std::size_t i = 0; i < dragged_clips_.size(); ++i) {
      const layer_clip_item* clip = dragged_clips_[i];
      // A clip that runs on is measured from where its block is seen to stop, so the edge under
      // the pointer is the one that snaps.
      const double edge_frame = static_cast<double>(out_edge ? gesture_shown_out(*clip, duration) : clip->in_time);
      const std::int64_t m = gesture_trunc(edge_frame + trim_amount);
      const int ghost_row = i < ghost_clips_.size() ? gesture_row_index_of(ghost_clips_[i]) : -1;
      // Just one edge of a block moves in a trim, so there are two candidates for each other block
      // where a move has four.
      for (const layer_clip_item* other : other_clips_)
        for (const std::int64_t target : {other->in_time, other->out_time})
          search.offer(target - m, ghost_row, gesture_row_index_of(other), target);
      if (time_bar != nullptr) {
        const std::int64_t r = time_bar->get_current_time().to_frames();
        search.offer(r - m, ghost_row, ghost_row, r);
      }
      for (const std::int64_t p : extra_snap_positions) search.offer(p - m, ghost_row, ghost_row, p);
    }
    if (search.best < search.threshold) {
      trim_amount += static_cast<double>(search.best);
      snap = search.record;
      snap.snapped = true;
    } else {
      snap.snapped = false;
    }
  } else {
    snap.snapped = false;
  }
  // All blocks share one amount, so the tightest limit decides. With out points at 900 and 950 in
  // a show of 1000 frames, an amount of 200 becomes 100 and then 50.
  for (const layer_clip_item* clip : dragged_clips_) {
    const double before = trim_amount;
    const std::int64_t out = out_edge ? gesture_shown_out(*clip, duration) : clip->out_time;
    trim_amount = gesture_trim_inside(trim_amount, static_cast<double>(clip->in_time), static_cast<double>(out),
                                      duration, out_edge);
    if (trim_amount != before) snap.snapped = false;
  }
  for (std::size_t i = 0; i < ghost_clips_.size() && i < dragged_clips_.size(); ++i) {
    const layer_clip_item* clip = dragged_clips_[i];
    const std::int64_t s = clip->in_time;
    const std::int64_t e = clip->out_time;
    if (out_edge) {
      // The trim starts from the visible end: a clip with in and out at 100 that is shown up to
      // 300, trimmed by -50, gets a ghost from 100 to 250.
      const double out = static_cast<double>(gesture_shown_out(*clip, duration));
      ghost_clips_[i]->set_time_range(s, gesture_trunc(out + trim_amount));
    } else if (e == s) {
      // In and out move together here, so they stay equal and the ghost still counts as a clip
      // that runs on.
      ghost_clips_[i]->set_time_range(gesture_trunc(static_cast<double>(s) + trim_amount),
                                      gesture_trunc(static_cast<double>(e) + trim_amount));
    } else {
      ghost_clips_[i]->set_time_range(gesture_trunc(static_cast<double>(s) + trim_amount), e);
    }
  }
  if (remembered_clip != nullptr && time_bar != nullptr) {
    const layer_clip_item& clicked = *remembered_clip;
    double frame = static_cast<double>(clicked.in_time) + trim_amount;
    // The ruler shows the frame of the edge that is being dragged.
    if (out_edge) frame = static_cast<double>(gesture_shown_out(clicked, duration)) + trim_amount;
    time_bar->set_reference_time(gesture_time_of(gesture_trunc(frame)));
  }
}

bool timeline_widget::on_mouse(mouse_state& mouse) {
  const double ctrl = mouse.ctrl ? 1.0 : 0.0;
  if (mouse.state == action_wheel_forward || mouse.state == action_wheel_backward) {
    // No zoom during a gesture: its press position is kept in pixels of the timeline, and a new
    // scale would change the frame they stand for.
    if (pending_drag || resize_pending || rubber_band) return false;
    event e;
    e.event_type = event_type::resize;
    e.value_type = value_type::real;
    // The pointer relative to the parent: at 500 in a timeline placed at -300 this is 200.
    e.d_value = mouse.pointer_local.x() + get_position().x();
    e.a_data = mouse.state == action_wheel_backward ? 1.0 : -1.0;
    e.c_data = ctrl;
    post_timeline_event(e);
    return true;
  }
  // Panning posts the step since the previous message, not since the press, as a share of the
  // timeline's size. From 400 to 380 in a width of 1000 gives 0.02, positive when the pointer goes
  // left or up.
  if (mouse.button == button_middle && mouse.state == action_drag) {
    const mouse_state previous = singleton<oglui_interface>::get_instance()->get_previous_mouse_state();
    event e;
    e.event_type = event_type::move;
    e.a_data = get_width() > 0 ? static_cast<double>(previous.pointer.x() - mouse.pointer.x()) / get_width() : 0.0;
    e.b_data = get_height() > 0 ? static_cast<double>(previous.pointer.y() - mouse.pointer.y()) / get_height() : 0.0;
    post_timeline_event(e);
    return true;
  }
  if (mouse.button != button_left) return false;
  switch (mouse.state) {
    case action_press:
      press_position = mouse.pointer_local;
      current_position = press_position;
      moving = false;
      trimming = false;
      rubber_band = false;
      cancelled = false;
      // If this is still null at the release and no gesture ran, the release counts as a click on
      // empty ground.
      remembered_clip = nullptr;
      return true;
    case action_release: {
      // A cancelled gesture posts no result, but the code after this block still ends the
      // interaction and clears its flags.
      if (!cancelled) {
        if (moving) {
          // Done before the event is posted, so a receiver finds the rows without ghosts.
          remove_ghosts();
          if (move_offset != 0.0 || row_offset != 0) {
            // The number that the row's id starts with, or -1 when the index is out of range or
            // the id does not start with a number.
            const auto row_id = [this](int index) {
              int id = -1;
              if (index < 0 || index >= static_cast<int>(rows_.size())) return -1;
              std::istringstream in(rows_[static_cast<std::size_t>(index)]->get_string_id());
              return (in >> id) ? id : -1;
            };
            event e;
            e.event_type = event_type::selection_moved;
            e.value_type = value_type::real;
            e.d_value = move_offset;
            e.a_data = row_id(start_row_index);
            e.b_data = row_id(start_row_index + row_offset);
            e.c_data = ctrl;
            e.d_data = row_offset;
            e.s_data = "adjust_sources=ask_user";
            post_timeline_event(e);
          }
        } else if (trimming) {
          remove_ghosts();
          if (trim_amount != 0.0) {
            event e;
            e.event_type = 15;
            e.value_type = value_type::real;
            e.d_value = trim_amount;
            e.a_data = resize_edge;
            post_timeline_event(e);
          }
        } else if (rubber_band) {
          // Sorted, so the band may be drawn in any direction.
          const int left = std::min(press_position.x(), current_position.x());
          const int right = std::max(press_position.x(), current_position.x());
          const int top = std::min(press_position.y(), current_position.y());
          const int bottom = std::max(press_position.y(), current_position.y());
          // The list starts with -1, so it is not empty even when the band catches nothing; blocks
          // 4 and 7 give "-1 4 7".
          std::string ids = "-1";
          for (layer_widget* row : rows_) {
            const int row_top = row->get_position().y();
            if (!row->is_enabled() || row_top + row->get_height() < top || row_top >= bottom) continue;
            for (layer_clip_item* clip : gesture_clips_of(*row)) {
              const int x = clip->get_position().x();
              // Touching is enough on the left but not on the right. For a band from 100 to 200, a
              // block that ends at 100 is taken and one that starts at 200 is not.
              if (x + clip->get_width() >= left && x < right) ids += " " + clip->get_string_id();
            }
          }
          event e;
          e.event_type = event_type::selection_changed;
          e.string_id = ids;
          e.a_data = ctrl;
          post_timeline_event(e);
        } else if (remembered_clip == nullptr && !mouse.ctrl) {
          // A plain click on empty ground selects -1, while with control held the selection stays
          // as it is.
          event e;
          e.event_type = event_type::selection_changed;
          e.value_type = value_type::integer;
          e.i_value = -1;
          e.a_data = ctrl;
          post_timeline_event(e);
        }
      }
      // Posted at each left release, after the result if there is one, so a receiver gets the
      // result before the end of the gesture.
      event ended;
      ended.event_type = event_type::mouse_up;
      post_timeline_event(ended);
      show_ruler_reference(false);
      // `moving` and `trimming` are not cleared here; the next press does that.
      pending_drag = false;
      resize_pending = false;
      rubber_band = false;
      snap.snapped = false;
      return true;
    }
    case action_drag: {
      // Updated even when the gesture is cancelled, since the motion event below reports it.
      current_position = mouse.pointer_local;
      if (!cancelled) {
        if (pending_drag) {
          move_step(mouse);
        } else if (resize_pending) {
          trim_step(mouse);
        } else if (!rubber_band) {
          // The first drag of a band posts an empty selection once, unless control is held to add
          // to the old one. `rubber_band` then keeps later drags out of this branch.
          if (!mouse.ctrl) {
            event clear;
            clear.event_type = event_type::selection_changed;
            post_timeline_event(clear);
          }
          rubber_band = true;
        }
      }
      event e;
      e.event_type = event_type::mouse_motion;
      e.a_data = current_position.x();
      e.b_data = current_position.y();
      post_timeline_event(e);
      return true;
    }
    default:
      return false;
  }
}

void timeline_widget::on_drag_over(const drag_data& drag, const vector2i& point) {
  container::on_drag_over(drag, point);
  // Stays null when highlighting is off or the pointer is over no row; both cases clear the
  // highlights and hide the reference time.
  layer_widget* under = nullptr;
  if (drop_highlight_)
    for (layer_widget* row : rows_) {
      const int top = row->get_position().y();
      if (point.y() >= top && point.y() < top + row->get_height()) under = row;
    }
  // One pass lights the row under the pointer and clears the others, so at most one is lit.
  for (layer_widget* row : rows_) row->set_drop_highlight(row == under);
  if (time_bar == nullptr) return;
  if (under != nullptr && get_width() > 0) {
    // Shows the frame where the drop would land: x 250 in a width of 1000 and a show of 4000
    // frames gives 1000.
    time_bar->set_reference_time(
        gesture_time_of(gesture_trunc(static_cast<double>(point.x()) / get_width() * static_cast<double>(show_duration))));
    show_ruler_reference(true);
  } else {
    show_ruler_reference(false);
  }
}

void timeline_widget::on_drag_leave() {
  container::on_drag_leave();
  drop_highlight_ = false;
  for (layer_widget* row : rows_) row->set_drop_highlight(false);
  show_ruler_reference(false);
}

void timeline_widget::on_drop(const drag_data& drag, const vector2i& point) {
  // A drop is accepted when either the number or the string id of its source is listed.
  const bool by_id = std::find(drop_ids_.begin(), drop_ids_.end(), drag.source_id) != drop_ids_.end();
  const bool by_name =
      std::find(drop_strings_.begin(), drop_strings_.end(), drag.source_string_id) != drop_strings_.end();
  if (by_id || by_name) {
    drop_position_ = point;
    layer_widget* under = nullptr;
    for (layer_widget* row : rows_) {
      const int top = row->get_position().y();
      if (point.y() >= top && point.y() < top + row->get_height()) under = row;
    }
    if (under != nullptr) {
      under->set_drop_highlight(false);
      // The event names its row by this id, so a row without one gets no drop event.
      if (!under->get_string_id().empty()) {
        event e;
        e.event_type = event_type::drop;
        e.string_id = under->get_string_id();
        e.value_type = value_type::integer;
        e.i_value = drag.kind_id;
        e.a_data = 1.0;
        // The frame under the pointer, with its fraction kept, unlike the one shown on the ruler.
        e.c_data = get_width() > 0 ? static_cast<double>(point.x()) / get_width() * static_cast<double>(show_duration)
                                   : 0.0;
        e.s_data = drag.kind;
        post_timeline_event(e);
      }
    }
  }
  // Runs for refused drops too, so that no highlight or reference time is left behind.
  on_drag_leave();
}

}  // namespace oxel::oglui
