// The selection of a list: the current row, the anchor of Shift ranges and the selected rows.
#include <algorithm>

#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// The numbers are ordered: extend_selection and deselect_row accept any mode from mode_multiple
// upwards, while select_all and the setters of several rows require exactly that mode.
constexpr int mode_none = 0;
constexpr int mode_single = 1;
constexpr int mode_multiple = 2;

}  // namespace

// Makes one row the whole selection. The old rows are removed one by one so that each list item's
// value is cleared too. An index out of range, such as -1, leaves nothing selected and resets the
// current row and the anchor; in mode_none the call does nothing.
void list::select_item(int index) {
  if (selection_mode_ == mode_none) return;
  while (!selected_indices_.empty()) remove_from_selection(selected_indices_.front());
  if (index >= 0 && index < get_item_count()) {
    selected_index_ = index;
    anchor_index_ = index;
    add_to_selection(index);
  } else {
    selected_index_ = -1;
    anchor_index_ = -1;
  }
}

void list::add_to_selection(int index) {
  if (index < 0 || index >= get_item_count()) return;
  // The index is stored once, but the item's value is set even when the row was already selected,
  // which brings the two back in step.
  if (!is_selected(index)) selected_indices_.push_back(index);
  if (list_item* it = get_list_item(index)) it->set_value(true);
}

// Leaves the current row and the anchor alone, so the current row can be one that is no longer
// selected. When nothing is selected, the item's value is not touched either.
void list::remove_from_selection(int index) {
  if (selected_indices_.empty()) return;
  const auto found = std::find(selected_indices_.begin(), selected_indices_.end(), index);
  if (found != selected_indices_.end()) selected_indices_.erase(found);
  if (list_item* it = get_list_item(index)) it->set_value(false);
}

void list::extend_selection(int index) {
  if (selection_mode_ >= mode_multiple) add_to_selection(index);
}

void list::deselect_row(int index) {
  if (selection_mode_ >= mode_multiple) remove_from_selection(index);
}

bool list::is_selected(int index) const {
  return std::find(selected_indices_.begin(), selected_indices_.end(), index) != selected_indices_.end();
}

void list::set_selection_mode(int mode) {
  selection_mode_ = mode;
  if (mode == mode_none) {
    selected_index_ = -1;
    anchor_index_ = -1;
    selected_indices_.clear();
    for (list_item* it : get_list_items()) it->set_value(false);
  } else if (mode == mode_single) {
    // Rebuilds the selection from the current row: {1, 3, 5} with current row 3 becomes {3}, and
    // without a current row it becomes empty. The loop then makes each item's value agree. A
    // change to mode_multiple needs no such step and keeps the selection.
    selected_indices_.clear();
    if (selected_index_ != -1) selected_indices_.push_back(selected_index_);
    const std::vector<list_item*> items = get_list_items();
    for (list_item* it : items) it->set_value(it->get_row_index() == selected_index_);
  }
}

void list::select_all() {
  if (selection_mode_ != mode_multiple) return;
  // Hidden rows are not added, yet one that was already selected stays so, because nothing is
  // cleared first. The current row does not change.
  for (int i = 0; i < get_item_count(); ++i)
    if (items_[static_cast<std::size_t>(i)]->is_visible()) add_to_selection(i);
}

void list::select_item_by_custom_id(int custom_id) { select_item(get_index_by_custom_id(custom_id)); }

void list::select_item_by_pointer(const list_item* it) {
  int row = -1;
  int level = -1;
  if (find_item_position(it, row, level)) select_item(row);
}

void list::set_selected_indices(const std::vector<int>& indices, int current) {
  if (selection_mode_ != mode_multiple) return;
  selected_indices_.clear();
  for (list_item* it : get_list_items()) it->set_value(false);
  // A current of -1 means that the old current row and anchor are kept. Any other value replaces
  // them, but takes effect only if it is also among the valid indices: {1, 4} with current 7 ends
  // with no current row.
  if (current != -1) {
    selected_index_ = -1;
    anchor_index_ = -1;
  }
  for (const int index : indices) {
    if (index < 0 || index >= get_item_count()) continue;
    add_to_selection(index);
    if (index == current) {
      selected_index_ = current;
      anchor_index_ = current;
    }
  }
}

void list::select_items_by_custom_ids(const std::vector<int>& custom_ids, int current_custom_id) {
  if (selection_mode_ != mode_multiple) return;
  std::vector<int> indices;
  // Ids without a row are dropped. An unknown current id becomes -1, which keeps the present
  // current row.
  for (const int id : custom_ids)
    if (const int index = get_index_by_custom_id(id); index != -1) indices.push_back(index);
  set_selected_indices(indices, get_index_by_custom_id(current_custom_id));
}

void list::edit_selected_item() {
  list_item* it = get_list_item(selected_index_);
  if (!it || !it->is_editable()) return;
  // Selecting the row again reduces a multiple selection to the row being renamed.
  select_item(selected_index_);
  it->start_rename();
}

// Starts a rename when the current row is editable; get_selected_list_item returns the same row
// without that effect.
list_item* list::get_selected_item() {
  edit_selected_item();
  return get_selected_list_item();
}

list_item* list::get_selected_list_item() const { return get_list_item(selected_index_); }

// The items come in the order in which they were selected, not in row order, and indices without a
// list item are left out.
std::vector<list_item*> list::get_selected_items() const {
  std::vector<list_item*> result;
  for (const int index : selected_indices_)
    if (list_item* it = get_list_item(index)) result.push_back(it);
  return result;
}

void list::focus_selected_item() {
  list_item* it = get_list_item(selected_index_);
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  if (!it || ui->get_focus_item() == it) return;
  ui->set_focus_item(it);
}

}  // namespace oxel::oglui
