#pragma once

#include <iosfwd>
#include <string>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// The push button: a skinned or flat rectangle with a text that posts
// `button_pressed` when clicked. It may ask for confirmation first, act on the
// press instead of the release, and repeat its event every drawn frame while held.
class button : public item {
 public:
  button(const std::string& label, int id);
  button(const button& other) = default;
  button& operator=(const button& other) = default;

  int get_type() const override;
  // The `<button>` record: the base record and the click options.
  void write(std::ostream& out) const override;
  // Reads a `<button>` record, or the bare `<item>` base record of older files;
  // any other record is left in the stream.
  void read(std::istream& in) override;
  void init_geometry() override;
  void draw(const vector2i& origin, float alpha) override;
  // Fills the vertices for the current style and size, relative to the item's corner.
  void build_geometry() override;
  bool on_mouse(mouse_state& mouse) override;
  // Styles 1, 15 and 46 stretch with the item; others take their skin picture's size.
  void set_style(int style) override;

  // The click action: the confirmation box when the action is guarded, else the event.
  virtual void on_click();

  // Horizontal 0 centre, 1 left, 2 right; vertical 0 centre, 1 and 2 the other ends.
  void set_label_alignment(int horizontal, int vertical);
  // Draws the text in this colour instead of the interface's item colour.
  void set_text_color(const color4& color);
  bool has_text_color() const { return !auto_text_color_; }
  color4 get_text_color() const { return text_color_; }
  vector2i get_label_alignment() const { return label_alignment_; }
  void set_action_on_mouse_down(bool on) { action_on_mouse_down_ = on; }
  bool is_action_on_mouse_down() const { return action_on_mouse_down_; }
  void set_send_event_on_button_hold(bool on) { send_event_on_button_hold_ = on; }
  bool is_send_event_on_button_hold() const { return send_event_on_button_hold_; }
  // Where the pointer was at the last pointer message, in toolkit pixels.
  vector2i get_press_position() const { return press_position_; }
  // The picture drawn in place of a skin texture under style -1; its owner fills it.
  gl::texture_rectangle& picture() { return picture_; }

 protected:
  // The event of a click: the button's type, id and string id, `button_pressed`.
  event make_click_event() const;

  bool action_on_mouse_down_ = false;
  bool send_event_on_button_hold_ = false;
  vector2i press_position_;
  vector2i label_alignment_;
  gl::gl_vertex_array<gl::vertex_t2f_v2f> vertices_;
  gl::texture_rectangle picture_;
  bool auto_text_color_ = true;
  color4 text_color_{0.0, 0.0, 0.0, 1.0};

 private:
  // The stored members of the record, by tag (defined beside `read` and `write`).
  static auto record_fields();
};

}  // namespace oxel::oglui
