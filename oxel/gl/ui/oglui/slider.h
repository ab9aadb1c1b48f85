#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

class container;

// A real value between a minimum and a maximum, drawn as a horizontal or
// vertical bar with the value as text; the containers' scroll bars are
// sliders. Dragging moves the value relative to the pointer (Shift fine,
// Shift+Ctrl finer, Ctrl unclamped), the wheel steps it, a double click or F2
// opens an editor for a typed value, Ctrl+Alt+press restores the first value.
// Names: start_value_edit is `open_value_editor`, on_editor_event is
// `on_value_edited`; post_value_event_with_undo builds the undo and redo events
// from the two values it is given.
class slider : public item {
 public:
  slider(const std::string& label, int id, double value, double min_value, double max_value);
  // Copies every member except an open editor, which stays with the original.
  slider(const slider& other);
  slider& operator=(const slider&) = delete;
  ~slider() override;

  int get_type() const override;
  // The item's label, then the value text follows it.
  bool set_label(const std::string& text) override;
  // The stored size with width and height exchanged for a vertical slider.
  vector2i get_size() const override;
  // Label, value and range as text; empty for scroll bars.
  std::string get_tooltip() const override;
  // The height follows the style's skin picture (at least 14 pixels for style 4).
  void set_style(int style) override;
  void render(const vector2i& origin, float alpha) override;
  void init_geometry() override;
  void draw(const vector2i& origin, float alpha) override;
  void build_geometry() override;
  // F2 opens the value editor; the slider never reports a key as its own.
  bool on_key(int key, int key_phase) override;
  bool on_mouse(mouse_state& mouse) override;
  // A `value_changed` event of the slider's id sets the value without clamping.
  void apply_event(const event& e) override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // Stores the value, held within the range unless `no_clamp`.
  void set_value(double value, bool no_clamp);
  double get_value() const { return value_; }
  void set_min_value(double value) { min_value_ = value; }
  void set_max_value(double value) { max_value_ = value; }
  double get_min_value() const { return min_value_; }
  double get_max_value() const { return max_value_; }
  double get_default_value() const { return default_value_; }
  // The value a click with Ctrl and Alt held restores.
  void set_default_value(double value) { default_value_ = value; }
  void set_precision(int precision);
  int get_precision() const { return slider_precision_; }
  void set_edit_precision(int precision) { slider_edit_precision_ = precision; }
  int get_edit_precision() const { return slider_edit_precision_; }
  void set_vertical(bool vertical) { vertical_ = vertical; }
  bool is_vertical() const { return vertical_; }
  void set_show_value(bool show) { show_value_ = show; }
  bool is_value_shown() const { return show_value_; }
  void set_editable(bool editable) { editable_ = editable; }
  bool is_editable() const { return editable_; }
  // Typed values outside the range are refused; without this they are clamped.
  void set_unclamped_edit(bool unclamped) { unclamped_edit_ = unclamped; }
  void set_undo_on_release(bool undo) { undo_on_release_ = undo; }
  bool is_undo_on_release() const { return undo_on_release_; }
  void set_wheel_enabled(bool enabled) { wheel_enabled_ = enabled; }
  bool is_wheel_enabled() const { return wheel_enabled_; }
  // The value text's own colour in place of the interface's text colour.
  void set_text_color(const color4& color);
  // The filled part of the bar in this colour instead of the interface's container colour.
  void set_bar_color(const color4& color);
  bool has_automatic_bar_color() const { return auto_bar_color_; }
  color4 get_bar_color() const { return bar_color_; }
  const std::string& get_value_text() const { return value_text_; }
  bool is_editing() const { return edit_enable_; }
  container* get_value_editor() const { return value_editor_w_.get(); }

  // Writes the value text: the displayed label, ": " and the value, or the value alone.
  void update_value_text();
  // Posts `value_changed` with the value and the two flags.
  void post_value_event(bool need_remote_update, bool b_value);
  // The same carrying the way back and forth between two values.
  void post_value_event_with_undo(bool need_remote_update, bool b_value, double old_value,
                                  double new_value);
  // Opens the typed-value editor over the slider; refused while one is open.
  void open_value_editor();
  // The editor's report: a rename takes the typed value, a rename or a hide closes it.
  void on_value_edited(const event& e);

 protected:
  // Where the drawing of the current frame starts.
  vector2i draw_origin_;
  std::string value_text_;
  double edit_start_value_ = 0.0;
  double value_;
  double default_value_;
  double min_value_;
  double max_value_;
  int slider_precision_ = 2;
  int slider_edit_precision_ = -1;
  bool vertical_ = false;
  bool show_value_ = true;
  bool editable_ = true;
  bool edit_enable_ = false;
  bool unclamped_edit_ = true;
  std::unique_ptr<container> value_editor_w_;
  // Dies with the slider (a copy gets its own), so that an editor report
  // still queued then finds the slider gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool undo_on_release_ = false;
  // Per vertex: texture coordinates (u, v), then the position (x, y).
  gl::gl_vertex_array<gl::vertex_t2f_v2f> vertices_;
  bool auto_text_color_ = true;
  color4 text_color_{0.0, 0.0, 0.0, 1.0};
  bool auto_bar_color_ = true;
  color4 bar_color_{1.0, 1.0, 1.0, 1.0};

 private:
  // The pointer's answers, one per kind of message.
  void on_press(const mouse_state& mouse);
  void on_release();
  void on_drag(const mouse_state& mouse);
  bool on_wheel(const mouse_state& mouse);
  // The value after a finished drag or edit, with undo information when asked for.
  void post_finished_edit(bool b_value);
  // The stored members of the record, by tag (defined beside `read` and `write`).
  static auto record_fields();
};

}  // namespace oxel::oglui
