// The row widget of a list and the sub-list button it holds.
#include "oxel/gl/ui/oglui/button_variants.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/list_internal.h"

namespace oxel::oglui::detail {
namespace {

}  // namespace

list_row::list_row(bool pointer_target) : widget(std::string(), invalid_id, true, false, true) {
  layout_mode_ = layout_mode::row;
  spacing_ = 0;
  margin_ = 0;
  forward_mouse_to_parent_ = true;
  set_min_size(0, 0);
  pointer_target_ = pointer_target;
}

item* make_sub_list_button(int row_index, bool pointer_target) {
  auto* button = new expand_button();
  button->set_target_id(row_index);
  button->set_visible(false);
  button->set_pointer_target(pointer_target);
  return button;
}

// The list puts only expand buttons in the first place of its rows.
void set_sub_list_target(item& button, int row_index) { static_cast<expand_button&>(button).set_target_id(row_index); }

void set_sub_list_collapsed(item& button, bool collapsed) {
  static_cast<expand_button&>(button).set_collapsed(collapsed);
}

list_pointer_flags& shared_list_pointer_flags() {
  static list_pointer_flags flags;
  return flags;
}

}  // namespace oxel::oglui::detail
