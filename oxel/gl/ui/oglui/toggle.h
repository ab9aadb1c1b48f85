#pragma once

#include <cstdint>
#include <memory>
#include <iosfwd>
#include <string>

#include "oxel/bit_field.h"
#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// The two-state item: a clip-style switch, a tab, a flat selectable row or a
// skinned on/off picture, with a text, an optional picture at its left, an
// optional skin icon at its right that acts as a small button of its own, and
// in-place renaming. Every change of state made with the pointer posts `value_changed`.
// Names: start_label_edit is `start_rename`, end_label_edit is `on_editor_event`,
// the colour of the toggle is `set_color`.
class toggle : public item {
 public:
  // Bits of the undo options: which events carry undo and redo events.
  static constexpr int undo_value_bit = 0;
  static constexpr int undo_rename_bit = 1;

  toggle(const std::string& label, int id, bool value);
  // Copies every member, sharing the picture; an open rename editor is not copied.
  toggle(const toggle& other);
  toggle& operator=(const toggle& other) = delete;
  ~toggle() override;

  int get_type() const override;
  // The `<toggle>` record: the base record, the state and the click and edit options.
  void write(std::ostream& out) const override;
  // Reads a `<toggle>` record, setting the state without an event; any other
  // record is left in the stream.
  void read(std::istream& in) override;
  // An auto-sized toggle fits its text, the picture square and the icon.
  void update_layout() override;
  // Elides the text to the room the picture square and the icon leave.
  void update_displayed_label() override;
  void init_geometry() override;
  void draw(const vector2i& origin, float alpha) override;
  // The bindings first; then F2 starts renaming an editable toggle.
  bool on_key(int key, int key_phase) override;
  bool on_mouse(mouse_state& mouse) override;
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
  // A `value_changed` event of the toggle's id sets the state, a `rename` the label.
  void apply_event(const event& e) override;
  // The flat styles stretch with the item; the others take their skin picture's size.
  void set_style(int style) override;

  // Inverts the state and returns the new one.
  virtual bool toggle_value();
  // Posts `value_changed` with the state, and the way back when value undo is on.
  virtual void post_value_changed();
  // Posts `rename` with the new and the old text, and the way back when rename undo is on.
  virtual void post_rename();
  // The rename editor reports its commit (`rename`) or its closing (`hide`).
  virtual void on_editor_event(const event& e);

  // Opens the in-place editor over an editable toggle; nothing while one is open.
  void start_rename();
  void set_value(bool value) { value_ = value; }
  bool get_value() const { return value_; }
  void set_undo_options(bit_field<std::uint32_t> options) { undo_options_ = options; }
  bit_field<std::uint32_t> get_undo_options() const { return undo_options_; }
  // Horizontal 0 centre, 1 left, 2 right; vertical 0 centre, 1 top, 2 bottom.
  void set_label_alignment(int horizontal, int vertical);
  void set_action_on_mouse_down(bool on) { action_on_mouse_down_ = on; }
  bool is_action_on_mouse_down() const { return action_on_mouse_down_; }
  void set_editable(bool on) { editable_ = on; }
  bool is_editable() const { return editable_; }
  bool is_editing() const { return editing_; }
  // Shows or hides the skin icon at the right end; its size is its picture's.
  void set_icon(bool shown, int style);
  vector2i get_icon_size() const { return icon_size_; }
  bool is_icon_shown() const { return icon_shown_; }
  int get_icon_style() const { return icon_style_; }
  bool is_icon_hovered() const { return icon_hovered_; }
  // The icon is drawn only while the toggle is on or under the pointer; a
  // click where it is not drawn is no click on it.
  bool is_icon_drawn() const { return icon_shown_ && (value_ || hovered_); }
  // Shares the texture as the picture at the left, sized by `scale` (0 to 1).
  void set_icon_texture(const gl::texture_rectangle& texture, double scale);
  const gl::texture_rectangle& get_icon_texture() const { return picture_; }
  // Draws the text in this colour instead of the interface's item colour.
  void set_text_color(const color4& color);
  // The toggle's face in this colour, on and off, instead of the automatic
  // (interface) colours: both item colours take it.
  void set_color(const color4& color) { set_colors(color, color); }
  container* get_label_editor() const { return label_editor_w_.get(); }

 protected:
  // Fills the vertices of the flat styles for the current state at the alpha.
  void fill_geometry(float alpha);
  // Whether the local point is on the icon (bounds excluded).
  bool is_in_icon_area(const vector2i& point) const;
  void draw_text_parts(const vector2i& origin, float alpha);

  bool value_;
  bool action_on_mouse_down_ = false;
  vector2i label_alignment_;
  bool editable_ = false;
  bool editing_ = false;
  std::unique_ptr<container> label_editor_w_;
  gl::texture_rectangle picture_;
  double picture_scale_ = 1.0;
  bool icon_shown_ = false;
  int icon_style_ = no_icon_style;
  vector2i icon_size_;
  bool icon_hovered_ = false;
  bool icon_pressed_ = false;
  bool icon_press_active_ = false;
  gl::gl_vertex_array<gl::color_vertex_2f> vertices_;
  bit_field<std::uint32_t> undo_options_;
  bool auto_text_color_ = true;
  color4 text_color_{0.0, 0.0, 0.0, 1.0};

 private:
  static constexpr int no_icon_style = 46;
  // The stored members of the record, by tag (defined beside `read` and `write`).
  static auto record_fields();
};

}  // namespace oxel::oglui
