// The row widget of a list and the sub-list button it holds.
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list_internal.h"

namespace oxel::oglui::detail {
namespace {

constexpr int layout_row = 1;

// Interim sub-list button until the toolkit's expand button is available:
// a click posts `button_pressed` with the row index as id.
class sub_list_button : public item {
 public:
  explicit sub_list_button(int target) : item("default button", invalid_id), target_id_(target) {}
  int get_type() const override { return type_button; }
  bool on_mouse(mouse_state& mouse) override {
    if (mouse.button != 0) return false;
    if (mouse.state == 1 && hit_test(mouse.pointer_local)) {
      event e;
      e.type = type_button;
      e.id = target_id_;
      e.event_type = event_type::button_pressed;
      post_event(std::move(e));
    }
    return mouse.state == 0 || mouse.state == 1 || mouse.state == 3;
  }
  int target_id_;
  bool collapsed_ = false;
};

}  // namespace

list_row::list_row(bool pointer_target) : widget(std::string(), invalid_id, true, false, true) {
  layout_mode_ = layout_row;
  spacing_ = 0;
  margin_ = 0;
  forward_mouse_to_parent_ = true;
  set_min_size(0, 0);
  pointer_target_ = pointer_target;
}

item* make_sub_list_button(int row_index, bool pointer_target) {
  auto* button = new sub_list_button(row_index);
  button->set_visible(false);
  button->set_pointer_target(pointer_target);
  return button;
}

void set_sub_list_target(item& button, int row_index) {
  static_cast<sub_list_button&>(button).target_id_ = row_index;
}


void set_sub_list_collapsed(item& button, bool collapsed) {
  static_cast<sub_list_button&>(button).collapsed_ = collapsed;
}

list_pointer_flags& shared_list_pointer_flags() {
  static list_pointer_flags flags;
  return flags;
}

}  // namespace oxel::oglui::detail
