#pragma once

#include <string>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// The labelled check mark of option panels: a skin picture square at the left
// ("check_empty" off, "check" on) and the text beside it. A click flips the
// state and posts `value_changed`; the state is not saved with the record.
class check_box : public item {
 public:
  check_box(const std::string& label, int id, bool value);

  int get_type() const override;
  // An auto-sized check box fits the square (as wide as it is high) and its text.
  void update_layout() override;
  // Elides the text to the room right of the square.
  void update_displayed_label() override;
  void draw(const vector2i& origin, float alpha) override;
  bool on_mouse(mouse_state& mouse) override;
  // A `value_changed` event of the check box's id sets the state.
  void apply_event(const event& e) override;

  // Posts `value_changed` with the state.
  virtual void post_value_changed();

  void set_value(bool value) { value_ = value; }
  bool get_value() const { return value_; }

 protected:
  bool value_;
  // Never filled: the check box draws only its skin picture and text.
  gl::gl_vertex_array<gl::vertex_2f> vertices_;
};

}  // namespace oxel::oglui
