#pragma once

#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui::detail {

// The anonymous widget a list builds around each list item: one row, left to
// right, the sub-list button then the list item, without margins; pointer
// messages climb through it to the list.
class list_row : public widget {
 public:
  explicit list_row(bool pointer_target);
};

// What the list keeps of one pointer gesture; there is one pointer, so every
// list shares it.
struct list_pointer_flags {
  bool row_pressed = false;
  bool drag_started = false;
  bool selection_pending = false;

  void clear() { *this = list_pointer_flags(); }
};
list_pointer_flags& shared_list_pointer_flags();

// The heights an internal drop is placed by: a row's middle and its bottom edge.
inline int row_middle(const item& row) { return row.get_position().y() + row.get_height() / 2; }
inline int row_bottom(const item& row) { return row.get_position().y() + row.get_height(); }

}  // namespace oxel::oglui::detail

namespace oxel::oglui::detail {

// The sub-list button of a row: hidden, carrying the row index as the id of
// its click event.
item* make_sub_list_button(int row_index, bool pointer_target);
void set_sub_list_target(item& button, int row_index);
void set_sub_list_collapsed(item& button, bool collapsed);

}  // namespace oxel::oglui::detail
