#pragma once

#include <array>
#include <functional>
#include <memory>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"

namespace oxel::oglui {

class contextual_menu;
class list_item;

// The list box: rows stacked from top to bottom, each an anonymous widget
// holding a sub-list button and one list item. It adds a selection (none,
// single, or multiple with Ctrl and Shift), an optional hierarchy of levels
// whose rows with deeper rows below can be collapsed, uniform row sizes,
// arrow-key navigation, renaming, and dragging rows out, within and into it.
// Row i is child i; its list item carries the row index i (`renumber_items`
// renumbers the rows).
// Names: select_all_visible is `select_all`, select_items_by_custom_id is
// `select_items_by_custom_ids`, remove_item is `remove_list_item`, deselect is
// `remove_from_selection`, renumber_rows is `renumber_items`, on_row_event handles the rows,
// toggle_selection is `extend_selection`.
class list : public container {
 public:
  list(const std::string& name, int id, bool visible, bool bar_visible, bool fixed,
       const vector2i& position = vector2i(0, 0));
  // Deletes the rows with their list items and sub-list buttons.
  ~list() override;

  int get_type() const override;
  void write(std::ostream& out) const override;
  // Reads the record written by `write`; leaves the stream alone when none starts here.
  void read(std::istream& in) override;
  // Internal drags ask where they would land; other drags the item rule.
  bool accepts_drop(const drag_data& drag, const vector2i& point) override;
  // Also copied to every row and its list item.
  void set_pointer_target(bool pointer_target) override;
  // Arrow keys move the selection, Ctrl+A selects every visible row.
  bool on_key(int key, int key_phase) override;
  // Selection by pointer and the start of row drags.
  bool on_mouse(mouse_state& mouse) override;
  void on_drag_over(const drag_data& drag, const vector2i& point) override;
  void on_drag_leave() override;
  void on_drop(const drag_data& drag, const vector2i& point) override;
  // Sizes, indents, shows or hides the rows, then lets the container place the shown ones.
  void update_content_size() override;
  // Draws only the rows that meet the clip, then the drop indicator of an internal drag.
  void draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) override;
  // A list item is appended at level 0; any other item is refused with a report.
  void add_item(item* it) override;
  using container::remove_item_at;

  // Rows. The list owns every list item handed to it. A null item or a
  // negative index is ignored; an index past the end appends.
  void insert_list_item(list_item* it, int index, int level);
  // Inserts right after the parent's sub-list, one level deeper; appends at level 0 when
  // the parent is not in the list.
  void add_child_item(list_item* parent, list_item* it);
  // Appends each at level 0 with one layout at the end.
  void add_list_items(const std::vector<list_item*>& items);
  // Deletes every row and empties the selection.
  void clear();
  void remove_item_at(int index);
  // Removes the item's row and its sub-list rows; null or foreign items change nothing.
  void remove_list_item(list_item* it);
  // Removes the rows of the items in turn with one layout at the end; an item
  // no longer in the list (also one removed with an earlier item's sub-list) is skipped.
  using container::remove_items;
  void remove_items(const std::vector<list_item*>& rows);
  // Removes `count` rows from `start` on (fewer when the list ends first); a
  // negative count removes every row from `start` on.
  void remove_rows(int start, int count);
  std::vector<list_item*> get_list_items() const;
  // The widest row: the largest width of the row items (0 without rows).
  void update_widest_row();
  int get_widest_row() const { return widest_item_; }
  list_item* get_list_item(int index) const;
  list_item* find_item_by_custom_id(int custom_id) const;
  // The item's row and level; false with (-1, -1) when it is not in the list.
  bool find_item_position(const list_item* it, int& row, int& level) const;
  int get_index_by_custom_id(int custom_id) const;
  // The rows that follow the item while they are deeper than it, in row order.
  std::vector<list_item*> get_descendants(const list_item* it) const;
  bool is_descendant(const list_item* ancestor, const list_item* it) const;
  int get_row_count() const { return get_item_count(); }

  // Selection. Out-of-range indices are ignored (`select_item` takes them as "none").
  void select_item(int index);
  void add_to_selection(int index);
  void remove_from_selection(int index);
  // Adds the row in multiple selection mode only.
  void extend_selection(int index);
  // Takes the row out of the selection, in multiple selection mode only.
  void deselect_row(int index);
  bool is_selected(int index) const;
  // 0 none, 1 single, 2 multiple.
  void set_selection_mode(int mode);
  int get_selection_mode() const { return selection_mode_; }
  // Adds every visible row, in multiple selection mode only.
  void select_all();
  void select_item_by_custom_id(int custom_id);
  void select_item_by_pointer(const list_item* it);
  // Multiple selection mode only: the rows in the given order, `current` the current row.
  void set_selected_indices(const std::vector<int>& indices, int current);
  void select_items_by_custom_ids(const std::vector<int>& custom_ids, int current_custom_id);
  // Selects the current row and opens its rename editor when it is editable.
  void edit_selected_item();
  // The same, answering the current row (null when none).
  list_item* get_selected_item();
  int get_selected_index() const { return selected_index_; }
  int get_anchor_index() const { return anchor_index_; }
  list_item* get_selected_list_item() const;
  std::vector<list_item*> get_selected_items() const;
  std::vector<int> get_selection() const { return selected_indices_; }
  // Gives the current row's list item the keyboard focus.
  void focus_selected_item();

  // Settings copied to every row.
  void set_editable(bool editable);
  bool is_editable() const { return editable_; }
  // Every list item gets this size; ends the auto size mode.
  void set_items_size(int width, int height);
  vector2i get_items_size() const { return items_size_; }
  bool is_auto_size_mode() const { return auto_size_mode_; }
  void set_item_contextual_menu(std::shared_ptr<contextual_menu> menu);
  void set_items_draggable(bool on) { items_draggable_ = on; }
  bool are_items_draggable() const { return items_draggable_; }
  void set_allow_internal_drops(bool on) { allow_internal_drops_ = on; }
  bool allows_internal_drops() const { return allow_internal_drops_; }
  void set_allow_child_drops(bool on) { allow_child_drops_ = on; }
  void set_arrow_keys_enabled(bool on) { arrow_keys_enabled_ = on; }
  int get_max_level() const { return max_level_; }
  int get_level_indent() const { return level_indent_; }
  bool is_internal_drag_over() const { return internal_drag_over_; }

  // Dragging rows (list_drag.cpp).
  // The row whose list item is under the point; -1 when none.
  int get_index_at(const vector2i& point);
  // Where an internal drop at the point goes: in front of the row, or with
  // `below` after the row and its sub-list; (-1, false) without rows.
  std::pair<int, bool> get_drop_position(const vector2i& point);
  // A row may receive the selection as children unless it is selected or inside a selected sub-list.
  bool can_drop_onto(int index);
  // The selection may go next to a row that is not inside a selected sub-list.
  bool can_drop_at(int index);
  // Moves the selected rows with their sub-lists in front of the row, after
  // it (`below`), or into it as its first children (`onto`).
  void move_selection(int index, bool below, bool onto);
  // `selection_moved` describing the move, from the selection before it.
  void post_move_event(int index, bool below, bool onto);

  // Gives every row its index again and recomputes the deepest level.
  void renumber_items();
  void update_max_level();
  // Posts a list event of the type describing the current row and the selection.
  void post_list_event(int event_type);
  // The events of the rows' list items and sub-list buttons.
  void on_row_event(const event& e);

 protected:
  // The row's list item and sub-list button; null when the child is no row.
  static list_item* row_item(const item* row);
  static item* row_button(const item* row);
  // A click in multiple selection mode: Ctrl toggles the row, Shift selects
  // the range from the anchor, a plain click selects the row alone (with its
  // sub-list when asked).
  void apply_multiple_click(int row, bool ctrl, bool shift, bool with_descendants);
  // A drag that started in this list and may be dropped back into it.
  bool is_internal_drag(const drag_data& drag) const;
  // Whether the row lies in the sub-list of a selected row.
  bool in_selected_sub_list(int index) const;
  // Scrolls just enough to show the row at the top (`upwards`) or the bottom edge.
  void scroll_to_row(int index, bool upwards);
  // Runs `update_layout` once, keeping the nested layouts of a bulk change quiet.
  void with_updates_suspended(const std::function<void()>& change);
  // Where the insertion line of an internal drag goes, relative to the list;
  // false when none is drawn (a Ctrl drop onto a row highlights the row instead).
  bool drop_line_position(vector2i& position);
  // Drawn after the rows while an internal drag is over the list.
  void draw_drop_indicator(const vector2i& origin, float alpha);
  // The point's height in the content: the vertical scroll added.
  int content_y(const vector2i& point) const;
  // Where an internal drop at that height goes, found by looking at every row
  // from the top; the answer whenever the index of the shown rows cannot be used.
  std::pair<int, bool> drop_position_by_scan(int y);
  // The same, halving the shown rows (list_row_lookup.cpp).
  std::pair<int, bool> drop_position_by_index(int y);
  // Only the shown rows that span the point's height are asked (list_row_lookup.cpp).
  item* get_child_at(const vector2i& content_point, const item_query& query) override;
  // Records the shown rows after a layout and whether their places are in
  // order for the searches by halving.
  void index_shown_rows();
  // Whether the rows are still as the last layout left them: no layout is
  // suspended or running and no row came or went since.
  bool shown_rows_current() const;
  int selected_index_ = -1;
  int anchor_index_ = -1;
  std::vector<int> selected_indices_;
  int selection_mode_ = 1;
  bool editable_ = false;
  bool items_draggable_ = false;
  bool allow_internal_drops_ = false;
  bool allow_child_drops_ = false;
  bool internal_drag_over_ = false;
  std::shared_ptr<contextual_menu> item_contextual_menu_;
  bool auto_size_mode_ = true;
  vector2i items_size_{default_item_width, default_item_height};
  int widest_item_ = 0;
  int max_level_ = 0;
  int level_indent_ = 20;
  bool arrow_keys_enabled_ = true;
  // The rows shown, top to bottom, as the last layout placed them.
  std::vector<int> shown_rows_;
  // The number of rows of that layout.
  std::size_t rows_indexed_ = 0;
  // The shown rows' tops and bottoms never go up from one to the next, and
  // none answers the pointer outside its box: the rows under a height are a run.
  bool shown_rows_stacked_ = false;
  // Every row holds a list item, the middles of the shown rows after the
  // first never go up, and each lies at or below the bottom of the row the
  // drop search compares it with: the first middle at or below a height is
  // the only row where the drop search can stop.
  bool drop_middles_stacked_ = false;
};

}  // namespace oxel::oglui
