#pragma once

#include "oxel/gl/ui/oglui/button.h"

namespace oxel::oglui {

// A button that also tells its parent when the pointer enters and leaves it,
// so that the parent stays highlighted while the pointer is over the button.
class hover_relay_button : public button {
 public:
  hover_relay_button();

  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
};

// The expand/collapse triangle of a hierarchical list's rows; its click event
// carries the id of the row it belongs to.
class expand_button : public button {
 public:
  expand_button();

  // The triangle, pointing down, or turned by -45 degrees and lighter when collapsed.
  void draw(const vector2i& origin, float alpha) override;
  void init_geometry() override {}
  void build_geometry() override {}
  // Posts `button_pressed` with the target id as its id.
  void on_click() override;

  void set_target_id(int id) { target_id_ = id; }
  int get_target_id() const { return target_id_; }
  void set_collapsed(bool collapsed) { collapsed_ = collapsed; }
  bool is_collapsed() const { return collapsed_; }

 protected:
  int target_id_ = -1;
  bool collapsed_ = false;
};

}  // namespace oxel::oglui
