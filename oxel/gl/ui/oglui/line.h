#pragma once

#include <iosfwd>
#include <string>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// A horizontal or vertical separator line of a given thickness, centred in its
// rectangle. A manipulable line is a splitter: it shows a resize cursor and
// reports each drag step as a `move` event with the pointer's displacement
// across the line (its owner moves it), and a double click as `mouse_double_click`.
class line : public item {
 public:
  // A horizontal line 120 x 8, one pixel thick.
  line(const std::string& name, int id);
  // An anonymous line of that size, thickness and direction.
  line(int width, int height, float line_width, bool vertical, int id);

  int get_type() const override;
  // Its name is not drawn.
  int get_cut_text_width() const override { return 0; }
  // The `<line>` record: the base record, direction, thickness and manipulability.
  void write(std::ostream& out) const override;
  // Reads a `<line>` record (the cursor is not updated); any other record is left in the stream.
  void read(std::istream& in) override;
  void init_geometry() override;
  void draw(const vector2i& origin, float alpha) override;
  // The line's quad and, under a horizontal line, three grip points; relative to the corner.
  void build_geometry() override;
  bool on_mouse(mouse_state& mouse) override;

  // Both keep the cursor in step: a manipulable line shows the resize arrows across it.
  void set_vertical(bool vertical);
  void set_manipulable(bool manipulable);
  bool is_vertical() const { return vertical_; }
  bool is_manipulable() const { return manipulable_; }
  void set_line_width(float width) { line_width_ = width; }
  float get_line_width() const { return line_width_; }
  bool is_dragging() const { return dragging_; }

 protected:
  // Posts the displacement since the last step as a `move` event.
  void drag_step(const vector2i& pointer);
  void update_cursor();

  bool vertical_ = false;
  float line_width_ = 1.0f;
  bool manipulable_ = false;
  bool dragging_ = false;
  vector2i press_position_;
  gl::gl_vertex_array<gl::vertex_2f> vertices_;

 private:
  // The stored members of the record, by tag (defined beside `read` and `write`).
  static auto record_fields();
};

}  // namespace oxel::oglui
