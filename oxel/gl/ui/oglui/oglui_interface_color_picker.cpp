// The interface's one shared colour picker and its window.
#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/color_picker.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {

// Keeps one colour picker, built with its window on the first request and reused from then on, so
// each later call only gives it a new title, target, preview and colour. Target and preview are
// set before the colour. Setting a colour from outside also posts the picker's colour event, and
// does nothing until the picker exists.
void oglui_interface::show_color_picker(const std::string& title, const color4& color, int target_id,
                                        const std::string& target_string_id, int preview_id,
                                        const std::string& preview_string_id) {
  if (!color_picker_) {
    auto* holder = new widget("Color Picker", invalid_id, false, true, false, vector2i(50, 50));
    color_picker_ = new color_picker("", invalid_id);
    holder->add_item(color_picker_);
    add_container(holder);
    holder->set_position(50, 50);
  }
  container* color_picker_container = color_picker_->get_parent();
  if (!OXEL_ASSERT(color_picker_container != 0 && color_picker_ != 0)) return;
  // Needed although set_foreground_container also shows a window: that call returns early when the
  // window is already frontmost, which would leave a closed picker hidden.
  color_picker_container->set_visible(true);
  set_foreground_container(color_picker_container);
  color_picker_container->set_label(title);
  color_picker_->set_target(target_id, target_string_id);
  color_picker_->set_preview(preview_id, preview_string_id);
  color_picker_->set_color(color);
}

bool oglui_interface::is_color_picker_shown() const {
  return color_picker_ && color_picker_->get_parent() && color_picker_->get_parent()->is_visible();
}

void oglui_interface::set_color_picker_color(const color4& color) {
  if (!color_picker_) return;
  color_picker_->set_color(color);
  color_picker_->post_color_event();
}

}  // namespace oxel::oglui
