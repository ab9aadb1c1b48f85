#pragma once

#include "oxel/gl/ui/oglui/list.h"

namespace oxel::oglui {

// The drop-down of a combo: a list whose highlighted row follows the pointer
// while a button is held, the choice being made on the release.
class combo_list : public list {
 public:
  combo_list();

  bool on_mouse(mouse_state& mouse) override;
  // Taking the focus itself starts a new pointer gesture.
  bool on_focus_gained(item* focus_item) override;

  bool is_tracking() const { return tracking_; }
  // Draws a background of the colour behind the rows.
  void set_background(bool on, const color4& color) {
    draw_background_ = on;
    background_color_ = color;
  }

 protected:
  bool tracking_ = false;
};

}  // namespace oxel::oglui
