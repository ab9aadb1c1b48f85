// Dragging list rows out, reordering and nesting them by dragging, and drops onto rows.
#include <algorithm>
#include <set>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_internal.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/system/keyboard.h"

namespace oxel::oglui {
namespace {

bool ctrl_held() { return system::get_modifier_keys().control; }

}  // namespace

bool list::is_internal_drag(const drag_data& drag) const {
  return allow_internal_drops_ && drag.source_item == this;
}

// Only ancestors count here, not the row's own selection, so a selected row outside any selected
// sub-list gives false. Callers that must refuse the row itself test is_selected separately, as
// can_drop_onto does.
bool list::in_selected_sub_list(int index) const {
  const list_item* it = get_list_item(index);
  if (!it) return false;
  // The ancestors are the rows above whose level is below every level met so far.
  int level = it->level_;
  // With levels 0, 1, 2, 2 and index 3, row 2 is skipped as a sibling, row 1 lowers level to 1 and
  // row 0 lowers it to 0, which ends the walk because a top-level row has no ancestor.
  for (int i = index - 1; i >= 0 && level > 0; --i) {
    const list_item* above = get_list_item(i);
    if (!above || above->level_ >= level) continue;
    level = above->level_;
    if (is_selected(i)) return true;
  }
  return false;
}

// Gives -1 when the topmost item under the point is not one of this list's list items, for
// instance a sub-list button or a gap between rows. Kind and type are both tested before the
// static_cast, which checks nothing itself.
int list::get_index_at(const vector2i& point) {
  if (items_.empty()) return -1;
  const item* under = get_item_at(point, item_query());
  if (!under || under->get_kind() != kind_item || under->get_type() != type_list_item) return -1;
  const auto* it = static_cast<const list_item*>(under);
  // A list item sits in a row widget, and that widget sits in the list, so the owner is the
  // grandparent. An item belonging to another list fails here.
  if (!it->get_parent() || it->get_parent()->get_parent() != this) return -1;
  return it->row_index_;
}

// Row positions ignore scrolling, so the scrolled distance is added to the point before the two
// are compared. The bar's value is a fraction of the overhang: content 500 high in a list 200 high
// with value 0.5 adds 150.
int list::content_y(const vector2i& point) const {
  const int scroll = vertical_scroll_active_
                         ? static_cast<int>((content_size_.y() - size_.y()) * vertical_scroll_bar_.get_value())
                         : 0;
  return point.y() + scroll;
}

// The result is a row and whether the drop goes below it. The indexed lookup is used only while
// the shown rows are current and their middles are stacked; otherwise the rows are scanned in
// order.
std::pair<int, bool> list::get_drop_position(const vector2i& point) {
  if (items_.empty()) return {-1, false};
  const int y = content_y(point);
  return shown_rows_current() && drop_middles_stacked_ ? drop_position_by_index(y) : drop_position_by_scan(y);
}

// Rows are split at their middles. With three visible rows of one level, 20 high at y 0, 20 and
// 40, the middles are 10, 30 and 50: y 5 gives {0, false}, y 25 gives {1, false} and y 55 gives
// {2, true}.
std::pair<int, bool> list::drop_position_by_scan(int y) {
  std::pair<int, bool> result(-1, false);
  if (items_.empty()) return result;
  const std::vector<list_item*> list_items = get_list_items();
  if (!OXEL_ASSERT(list_items.size() == items_.size())) return result;
  int last = -1;
  // Trailing rows may be hidden in a collapsed sub-list, so the lower limit is taken from the last
  // visible row. When no row is visible the result stays {-1, false}.
  for (int i = get_item_count() - 1; i >= 0; --i)
    if (items_[static_cast<std::size_t>(i)]->is_visible()) {
      last = i;
      break;
    }
  if (last == -1) return result;
  if (y <= detail::row_middle(*items_[0])) return {0, false};
  if (y >= detail::row_middle(*items_[static_cast<std::size_t>(last)])) return {last, true};
  int previous = 0;
  for (int j = 1; j <= last; ++j) {
    const item* row = items_[static_cast<std::size_t>(j)];
    if (!row->is_visible()) continue;
    const item* above = items_[static_cast<std::size_t>(previous)];
    // Where the next visible row is shallower, the lower half of the deeper row means "below it".
    // Since moved rows take the target's level, this is what lets a drop extend the end of a
    // sub-list; past the row's bottom edge the shallower row becomes the target.
    if (list_items[previous]->level_ > list_items[j]->level_ &&
        y <= detail::row_bottom(*above))
      return {previous, true};
    if (y <= detail::row_middle(*row)) return {j, false};
    previous = j;
  }
  return result;
}

// A selected row cannot be nested into itself, nor into a row of its own sub-list, because that
// sub-list moves along with it.
bool list::can_drop_onto(int index) {
  if (!get_list_item(index) || is_selected(index)) return false;
  return !in_selected_sub_list(index);
}

// Unlike can_drop_onto, this lets a selected target pass. move_selection then inserts the block
// where that row stood among the kept rows, which gathers scattered selected rows there.
bool list::can_drop_at(int index) { return !in_selected_sub_list(index); }

// Splits the rows into kept and moved ones, then splices the moved block into the kept rows. With
// A, B, C, D on one level, A and C selected and a drop below D, kept is B, D, insert_index becomes
// 2 and the order ends as B, D, A, C.
void list::move_selection(int index, bool below, bool onto) {
  const list_item* target = get_list_item(index);
  if (!target) return;
  const int new_level = target->level_ + (onto ? 1 : 0);
  // The selection is remembered as item pointers, since these still identify the rows once their
  // indices have changed.
  const std::vector<list_item*> selected_items = get_selected_items();
  const list_item* current = get_list_item(selected_index_);

  std::vector<item*> moved;
  std::set<const item*> moved_set;
  std::vector<item*> kept;
  int insert_index = 0;
  for (int i = 0; i < get_item_count(); ++i) {
    item* row = items_[static_cast<std::size_t>(i)];
    // The insertion point counts kept rows only, because selected rows above the target no longer
    // take up a place.
    if (i == index) insert_index = static_cast<int>(kept.size());
    // A row that already moved with its ancestor is skipped even if it is selected itself, so it
    // keeps its depth relative to that ancestor and is not moved twice.
    if (moved_set.count(row)) continue;
    list_item* it = row_item(row);
    if (is_selected(i) && it) {
      const int shift = new_level - it->level_;
      // Nesting exists only as levels and row order, so the sub-list is collected before the
      // item's own level changes. Its rows then shift by the same amount: an item going from level
      // 2 to 0 takes a level 3 row to level 1.
      const std::vector<list_item*> descendants = get_descendants(it);
      it->level_ = new_level;
      moved.push_back(row);
      moved_set.insert(row);
      for (list_item* d : descendants) {
        d->level_ += shift;
        moved.push_back(d->get_parent());
        moved_set.insert(d->get_parent());
      }
      continue;
    }
    kept.push_back(row);
    // A drop onto the target makes the block its first children, directly after it. A drop below
    // it has to step over the target's whole sub-list, or the block would split that sub-list.
    if (i == index && below)
      insert_index += onto ? 1 : static_cast<int>(get_descendants(it).size()) + 1;
  }
  // The clamp keeps the iterator passed to insert within the vector.
  if (!report_assertion(insert_index <= static_cast<int>(kept.size()), "insert_index <= (int)moved_items.size()",
                        __FILE__, __LINE__, nullptr))
    insert_index = static_cast<int>(kept.size());
  kept.insert(kept.begin() + insert_index, moved.begin(), moved.end());
  items_ = kept;

  // Levels and order are final here. The maximum level must be renewed before the layout runs,
  // because the layout chooses between the flat and the indented form by it.
  renumber_items();
  update_max_level();
  selected_index_ = -1;
  anchor_index_ = -1;
  selected_indices_.clear();
  for (int i = 0; i < get_item_count(); ++i) {
    const list_item* it = get_list_item(i);
    if (it == current) selected_index_ = i;
    if (std::find(selected_items.begin(), selected_items.end(), it) != selected_items.end())
      selected_indices_.push_back(i);
    // The scan ends early once the current row, if there was one, and all selected items have been
    // found again.
    if ((selected_index_ != -1 || !current) && selected_indices_.size() == selected_items.size()) break;
  }
  update_layout();
}

// Control is read at the moment of each call, here and again in on_drop, so pressing or releasing
// it during the drag switches between nesting and reordering.
bool list::accepts_drop(const drag_data& drag, const vector2i& point) {
  if (!is_internal_drag(drag)) return container::accepts_drop(drag, point);
  if (allow_child_drops_ && ctrl_held()) return can_drop_onto(get_index_at(point));
  return can_drop_at(get_drop_position(point).first);
}

// For an internal drag only the point and flags are stored; draw_drop_indicator works out the line
// from them at drawing time. Other drags go to the container and light up the row under the drop
// position.
void list::on_drag_over(const drag_data& drag, const vector2i& point) {
  if (is_internal_drag(drag)) {
    drop_position_ = point;
    drop_highlight_ = true;
    internal_drag_over_ = true;
    return;
  }
  internal_drag_over_ = false;
  container::on_drag_over(drag, point);
  if (!drop_highlight_) return;
  const item* under = get_item_at(drop_position_, item_query());
  for (list_item* it : get_list_items()) it->drop_highlight_ = it == under;
}

void list::on_drag_leave() {
  drop_highlight_ = false;
  internal_drag_over_ = false;
  for (list_item* it : get_list_items()) it->drop_highlight_ = false;
}

// An internal drop rearranges the rows, while a drop from elsewhere changes no row and is only
// reported. Each path that reaches the end clears the drag state through on_drag_leave.
void list::on_drop(const drag_data& drag, const vector2i& point) {
  if (is_internal_drag(drag)) {
    if (items_.empty()) return;
    if (allow_child_drops_ && ctrl_held()) {
      const int index = get_index_at(point);
      if (can_drop_onto(index)) {
        // The move event is built before the rows move, so its target index and selection are the
        // old positions. The selection_changed event that follows carries the new ones.
        post_move_event(index, true, true);
        move_selection(index, true, true);
        post_list_event(event_type::selection_changed);
      }
    } else {
      const auto [index, below] = get_drop_position(point);
      if (can_drop_at(index)) {
        post_move_event(index, below, false);
        move_selection(index, below, false);
        post_list_event(event_type::selection_changed);
      }
    }
    on_drag_leave();
    return;
  }
  const bool by_id = std::find(drop_ids_.begin(), drop_ids_.end(), drag.source_id) != drop_ids_.end();
  const bool by_name =
      std::find(drop_strings_.begin(), drop_strings_.end(), drag.source_string_id) != drop_strings_.end();
  // A match on either the source's number or its string is enough.
  if (by_id || by_name) {
    drop_position_ = point;
    const item* under = get_item_at(point, item_query());
    if (under && under->get_kind() == kind_item && under->get_type() == type_list_item) {
      const auto* it = static_cast<const list_item*>(under);
      if (it->row_index_ != -1 && it->get_parent() && it->get_parent()->get_parent() == this) {
        event e;
        e.event_type = event_type::drop;
        e.id = id_;
        e.string_id = str_id_;
        // The caller fields describe what is dragged, and s_data and c_data the row it lands on.
        // For a drag begun by a list, kind_id is the custom id of that list's current row.
        e.caller_id = drag.kind_id;
        e.caller_string_id = drag.kind;
        e.i_value = drag.source_id;
        e.s_value = drag.source_string_id;
        e.s_data = it->get_label();
        e.a_data = point.x();
        e.b_data = point.y();
        e.c_data = it->row_index_;
        e.l_value = drag.values;
        e.l_value_ids = drag.value_ids;
        post_event(std::move(e));
      }
    }
  }
  on_drag_leave();
}

}  // namespace oxel::oglui
