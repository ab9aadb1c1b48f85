// The timeline's region commands.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

// Item offsets from the timeline's id base.
constexpr int region_row_offset = 1055;
// An offset added to this group also needs a case in the first switch of on_region_event;
// otherwise the event is returned as not handled.
constexpr int show_current_region_offset = 1026;
constexpr int move_region_group_offset = 1027;
constexpr int add_region_offset = 1031;
constexpr int delete_region_offset = 1032;
constexpr int set_in_point_offset = 1034;
constexpr int in_point_value_offset = 1035;
constexpr int set_out_point_offset = 1037;
constexpr int out_point_value_offset = 1038;
constexpr int region_list_offset = 1039;
// This and the paste offset must equal those in region_entries, the table behind the region's
// right-click menu.
constexpr int copy_region_offset = 1117;
constexpr int paste_region_offset = 1118;
constexpr int next_region_offset = 50643042;
constexpr int previous_region_offset = 50643043;

// The pointer state of a double click.
constexpr int double_click_state = 4;

// Only the clips (but master clips) starting in [from, to), on every layer,
// become selected.
void select_clips_starting_in(sequence& s, const timing::time& from, const timing::time& to) {
  // Clips outside the range are deselected by the same assignment. The start counts and the end
  // does not: for 100 to 200, a clip starting at 100 is selected, while one starting at 200, or at
  // 99 and reaching in, is not.
  for (sub_sequence* screen : s.sub_sequences) {
    if (screen == nullptr) continue;
    for (layer* row : screen->layers) {
      if (row == nullptr) continue;
      for (const auto& clip : row->containers)
        if (clip) clip->selected = clip->state.mm != clip_kind_master && !(clip->start < from) && clip->start < to;
    }
  }
}

// Finds the sub sequence of screen -1, whose regions the panel shows and edits. The result is null
// when the show data, the current sequence or that sub sequence is missing, so callers have to
// test it.
sub_sequence* master_screen(show_data* data) {
  sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  return current != nullptr ? current->find_sub_sequence_by_screen(-1) : nullptr;
}

}  // namespace

// Empties the box and fills it again with widgets that hold no region yet: the list is empty and
// both time sliders stand at 0 until update_region_list_w fills them in. Without a current
// sequence it returns before emptying, so the box keeps what it had.
void time_line::build_regions_panel(oglui::container& box) {
  show_data* data = get_show_data();
  const sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (current == nullptr) return;
  box.delete_all_items(false);
  box.set_margin(2);
  const int b = ui_id_base;
  const double frames = static_cast<double>(current->duration.to_frames());
  // Makes a row and adds it to the box at once, so callers only fill the row they get back and
  // rows appear in the order of the calls.
  const auto row = [&box]() {
    auto* made = new oglui::widget("", oglui::invalid_id, true, false, true, oglui::vector2i(0, 0));
    made->set_layout_mode(1);
    // Side by side without a gap: the widths below fill the transport
    // column's 200 pixels.
    made->set_margin(0);
    made->set_spacing(0);
    made->set_scroll_bars(false, false);
    box.add_item(made);
    return made;
  };
  oglui::container* options = row();
  // std::tuple deduces const char* for the labels, so literals of different lengths still give one
  // tuple type, which the braced list needs.
  for (const auto& [label, offset, value] : {std::tuple{"display", show_current_region_offset, show_current_region},
                                             std::tuple{"move", move_region_group_offset, move_region_group}}) {
    auto* t = new oglui::toggle(label, b + offset, value);
    t->set_style(15);
    t->set_size(100, t->get_height());
    options->add_item(t);
  }
  // Each line is a 50 pixel button and a 150 pixel slider, the same 200 as the two 100 pixel
  // toggles above.
  for (const auto& [label, button_offset, slider_label, slider_offset] :
       {std::tuple{"In", set_in_point_offset, "In time", in_point_value_offset},
        std::tuple{"Out", set_out_point_offset, "Out time", out_point_value_offset}}) {
    oglui::container* line = row();
    auto* set = new oglui::button(label, b + button_offset);
    set->set_style(15);
    set->set_size(50, 16);
    line->add_item(set);
    auto* time = new oglui::slider_ltc(slider_label, b + slider_offset, 0.0, 0.0, frames);
    time->set_show_value(false);
    time->set_size(150, 16);
    line->add_item(time);
  }
  oglui::container* buttons = row();
  for (const auto& [label, offset, style] :
       {std::tuple{"new", add_region_offset, 60}, std::tuple{"", delete_region_offset, 64},
        std::tuple{"previous region", previous_region_offset, 30}, std::tuple{"next region", next_region_offset, 31}}) {
    auto* button = new oglui::button(label, b + offset);
    button->set_style(style);
    if (*label != '\0') button->set_tooltip(label);
    buttons->add_item(button);
  }
  // The list as wide as the box's room inside its margins.
  auto* regions = new oglui::list("Regions", b + region_list_offset, true, false, true, oglui::vector2i(0, 0));
  regions->set_margin(0);
  regions->set_editable(true);
  regions->set_items_size(180, 16);
  // With the margin of 2 set above, a box at most 200 wide gives a list of 196. At 150 the result
  // would be 146, so the minimum of 180, the width of an item, is used.
  regions->set_size(std::max(box.get_max_size().x() - 2 * box.get_margin(), 180), 120);
  box.add_item(regions);
}

// Brings the region widgets in line with the data: first the list, then the two toggles, then the
// in and out sliders. Labels, selection and toggles are written only where they differ. The
// sliders need a current region and keep their last values without one.
void time_line::update_region_list_w() {
  if (window == nullptr) return;
  sub_sequence* root = master_screen(get_show_data());
  const auto find = [this](int offset) { return window->find_item(ui_id_base + offset, oglui::type_any); };
  if (auto* regions = dynamic_cast<oglui::list*>(find(region_list_offset))) {
    const std::vector<time_region> none;
    const std::vector<time_region>& shown = root != nullptr ? root->regions : none;
    // The rows are made anew only when their number changed; otherwise the existing items are
    // updated in place.
    if (static_cast<int>(shown.size()) != regions->get_row_count()) {
      regions->clear();
      std::vector<oglui::list_item*> rows;
      for (const time_region& region : shown) rows.push_back(new oglui::list_item(region.name, region.id));
      regions->add_list_items(rows);
      regions->update_layout();
    } else {
      for (std::size_t i = 0; i < shown.size(); ++i) {
        oglui::list_item* entry = regions->get_list_item(static_cast<int>(i));
        if (entry == nullptr) continue;
        if (entry->get_label() != shown[i].name) entry->set_label(shown[i].name);
        // Written even when the label is the same: after one region is removed and another added,
        // the count can match while the ids do not. on_region_event picks the region by this id.
        entry->set_custom_id(shown[i].id);
      }
    }
    int selected = -1;
    for (std::size_t i = 0; root != nullptr && i < shown.size(); ++i)
      if (shown[i].id == root->current_region_id) selected = static_cast<int>(i);
    if (selected != regions->get_selected_index()) regions->select_item(selected);
  }
  if (regions_panel_w != nullptr) {
    for (const auto& [offset, value] : {std::pair{show_current_region_offset, show_current_region},
                                        std::pair{move_region_group_offset, move_region_group}})
      if (auto* t = dynamic_cast<oglui::toggle*>(regions_panel_w->find_item(ui_id_base + offset, oglui::type_any)))
        if (t->get_value() != value) t->set_value(value);
  }
  const time_region* region = root != nullptr ? root->get_current_region() : nullptr;
  if (region == nullptr) return;
  // Not tested for null, because root was found through this same current sequence.
  const sequence* current = get_show_data()->sequence_iface.get_current_sequence();
  const double frames = static_cast<double>(current->duration.to_frames());
  for (const auto& [offset, at] : {std::pair{in_point_value_offset, region->start.to_frames()},
                                   std::pair{out_point_value_offset, (region->start + region->duration).to_frames()}})
    if (auto* slider = dynamic_cast<oglui::slider_ltc*>(find(offset))) {
      // The limit goes first, so that the value is set against the present length of the sequence
      // and not an earlier one. A region starting at 100 and lasting 50 frames gives 100 and 150.
      slider->set_max_value(frames);
      slider->set_value(static_cast<double>(at), true);
    }
}

void time_line::scroll_view(double fraction) {
  if (window == nullptr || zoom_slider == nullptr) return;
  // The slider does the moving and the view takes the range read back from it, so both show the
  // same window.
  zoom_slider->move_window(fraction);
  set_view_range(zoom_slider->get_low_value(), zoom_slider->get_high_value());
  update_widget_sizes();
}

// Shifts the view without changing its width, so that the cursor lands at the given fraction of
// it. For a view of 100 to 200, a cursor at 300 and a fraction of 0.2, the shift is 300 - 120 =
// 180 and the view becomes 280 to 380.
void time_line::recenter_view(double fraction) {
  if (window == nullptr || zoom_slider == nullptr) return;
  const double low = zoom_slider->get_low_value();
  const double high = zoom_slider->get_high_value();
  double shift = zoom_slider->get_cursor_value() - (low + (high - low) * fraction);
  // At an end of the timeline the view stops there and the cursor lands elsewhere in it. In the
  // example above, a maximum of 350 cuts the shift to 150, which gives 250 to 350.
  if (low + shift < zoom_slider->get_min_value())
    shift = zoom_slider->get_min_value() - low;
  else if (high + shift > zoom_slider->get_max_value())
    shift = zoom_slider->get_max_value() - high;
  zoom_slider->set_range(low + shift, high + shift);
  set_view_range(low + shift, high + shift);
  update_widget_sizes();
}

// Returns true for each id of the region commands, even when there is nothing to act on, and false
// for others. Commands that need no current region return early; the rest fall through to the
// second half, which ends in rebuild_rows.
bool time_line::on_region_event(const oglui::event& e) {
  const int offset = e.id - ui_id_base;
  // Filters by id before the data is looked up, so that with no sequence open the events of other
  // widgets are still handed back.
  switch (offset) {
    case region_row_offset:
    case show_current_region_offset:
    case move_region_group_offset:
    case add_region_offset:
    case delete_region_offset:
    case set_in_point_offset:
    case in_point_value_offset:
    case set_out_point_offset:
    case out_point_value_offset:
    case region_list_offset:
    case copy_region_offset:
    case paste_region_offset:
    case next_region_offset:
    case previous_region_offset:
      break;
    default:
      return false;
  }
  show_data* data = get_show_data();
  sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  sub_sequence* root = current != nullptr ? current->find_sub_sequence_by_screen(-1) : nullptr;
  if (root == nullptr) return true;
  // Has to be called before the change it records, so that the action is made while the old
  // regions are still in place.
  const auto record = [&](const char* label) {
    singleton<undo_manager>::get_instance()->push_action(push_modify_sub_sequences_action(root->id, label));
  };
  // Moves the play head by setting the timeline's own time and the master clock together. The view
  // is recentred last, a fifth of the way in, which leaves most of it for what follows the edge.
  const auto jump_to = [&](const timing::time& t) {
    time_current = t;
    data->master_clock.set_time(t);
    set_current_time(t);
    rebuild_rows();
    recenter_view(0.2);
  };
  // Cut toward zero to whole frames, so -3.7 becomes -3. The meaning depends on the sender: a
  // distance from the region bar, a position from the two time sliders.
  const std::int64_t frames = static_cast<std::int64_t>(e.d_value);
  const std::int64_t current_frame = time_current.to_frames();
  switch (offset) {
    case move_region_group_offset:
      move_region_group = e.b_value;
      return true;
    case show_current_region_offset:
      show_current_region = e.b_value;
      if (region_row != nullptr) region_row->set_visible(show_current_region);
      return true;
    case next_region_offset:
      jump_to(root->get_next_region_edge(true));
      return true;
    case previous_region_offset:
      jump_to(root->get_previous_region_edge(true));
      return true;
    case add_region_offset:
      record("Add Region");
      root->add_time_region_at_current_time(data->region_show_time);
      rebuild_rows();
      return true;
    case copy_region_offset:
      copy_containers(true);
      return true;
    default:
      break;
  }
  // Handled before the current region is fetched below, because a selection is what makes a region
  // current. Choosing in the list also jumps to the region's start; choosing on the bar leaves the
  // play head where it is.
  if (offset == region_row_offset || offset == region_list_offset) {
    if (e.event_type == oglui::event_type::selection_changed) {
      // The list names the row's region by its custom id, the bar by its value.
      root->set_current_region(offset == region_list_offset ? e.caller_id : e.i_value);
      if (offset == region_list_offset) {
        if (const time_region* region = root->get_current_region()) jump_to(region->start);
      } else if (region_row != nullptr) {
        // The blocks show the new current region at once; a rebuild now
        // would drop the block the pointer is still pressing.
        for (oglui::item* it : region_row->get_items())
          if (auto* block = dynamic_cast<oglui::time_region_item*>(it))
            block->selected = block->region_id == root->current_region_id;
      }
      if (offset == region_row_offset && e.mouse_state == double_click_state) {
        if (const time_region* region = root->get_current_region()) {
          select_clips_starting_in(*current, region->start, region->start + region->duration);
          update_clip_items();
          rebuild_rows();
        }
      }
      return true;
    }
  }
  // From here on a command works on the current region and does nothing without one.
  time_region* region = root->get_current_region();
  if (region == nullptr) return true;
  switch (offset) {
    case delete_region_offset: {
      record("Delete Region");
      // Copied first, because region points to an entry of root->regions, and erase_if moves
      // entries while it still calls the predicate.
      const int id = region->id;
      std::erase_if(root->regions, [id](const time_region& r) { return r.id == id; });
      // No neighbour takes over as current, so the commands below do nothing until another region
      // is chosen.
      root->current_region_id = -1;
      break;
    }
    case paste_region_offset: {
      // Recorded for the whole sequence and not through record, because pasting changes clips as
      // well as regions.
      singleton<undo_manager>::get_instance()->push_action(
          push_modify_sequence_action(current->id, "Copy/Paste Region", true));
      paste_containers(region->start, true);
      update_clip_items();
      break;
    }
    case region_row_offset:
      if (e.event_type == oglui::event_type::selection_moved) {
        // In group mode move_region_with_clips records its own undo step, so none is pushed here.
        // The bar sends a distance: a start of 100 with -20 asks for 80.
        if (move_region_group) {
          move_region_with_clips(region->start.to_frames() + frames, true);
        } else {
          record("Move Region");
          root->move_current_time_region(region->start.to_frames() + frames);
        }
      } else if (e.event_type == 15) {
        // The bar names the trimmed edge in a_data: 1 the in point, 0 the out point.
        record("Changed Region In/Out");
        if (e.a_data == 1.0)
          root->set_current_region_start(region->start.to_frames() + frames);
        else if (e.a_data == 0.0)
          root->set_current_region_end((region->start + region->duration).to_frames() + frames);
      }
      break;
    case in_point_value_offset:
      // In group mode a new in point moves the whole region and its clips instead of changing the
      // length. The out point has no such mode and just moves the end.
      if (move_region_group) {
        move_region_with_clips(frames, e.b_value);
        break;
      }
      // Values that come without b_value still change the region but add no undo step.
      if (e.b_value) record("Changed Region In Point");
      root->set_current_region_start(frames);
      break;
    case set_in_point_offset:
      if (move_region_group) {
        move_region_with_clips(current_frame, true);
        break;
      }
      record("Set Region In Point");
      root->set_current_region_start(current_frame);
      break;
    case out_point_value_offset:
      if (e.b_value) record("Changed Region Out Point");
      root->set_current_region_end(frames);
      break;
    case set_out_point_offset:
      record("Set Region Out Point");
      root->set_current_region_end(current_frame);
      break;
    case region_list_offset:
      if (e.event_type == oglui::event_type::rename) {
        record("Rename Region");
        root->rename_region(region->id, e.s_value);
      }
      break;
    default:
      break;
  }
  rebuild_rows();
  return true;
}

// Moves the current region to start at the target frame and takes the clips in its old range
// along. Callers pass record_undo as false to move without adding an undo step. The step covers
// the sequence, since clips change too.
void time_line::move_region_with_clips(std::int64_t target, bool record_undo) {
  show_data* data = get_show_data();
  sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  sub_sequence* root = current != nullptr ? current->find_sub_sequence_by_screen(-1) : nullptr;
  if (root == nullptr || root->get_current_region() == nullptr) return;
  if (record_undo)
    singleton<undo_manager>::get_instance()->push_action(
        push_modify_sequence_action(current->id, "Move Region", false));
  const int region_id = root->current_region_id;
  // A copy, not a pointer: the old start and end are still needed after the move, to find the
  // clips that belonged to the region.
  const time_region before = *root->get_current_region();
  const timing::time old_end = before.start + before.duration;
  root->move_current_time_region(target);
  // Looked up again by id, since the move may have changed where the region stands among the
  // others.
  const time_region* after = root->find_region(region_id);
  if (after == nullptr) return;
  // The clips follow the region by the distance it really moved, so they
  // stay inside it when a neighbour pushed it further than asked.
  const std::int64_t shift = after->start.to_frames() - before.start.to_frames();
  // The range is the old place of the region, as the clips are still there. With a region of 100
  // to 150 asked to go to 120 but ending up at 130, the clips in 100 to 150 move by 30.
  if (shift != 0) current->move_containers_in_range(shift, before.start, old_end);
  update_clip_items();
}

}  // namespace oxel::show
