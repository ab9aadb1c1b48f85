#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

class container;

// A pair of real values (x, y) inside a rectangle of ranges, drawn as a dark
// field with a cross-hair whose gap marks the value. It drags like the slider
// (Shift fine, Ctrl both axes by one step), takes typed pairs and restores
// its first value on Ctrl+Alt+press.
// Names: start_value_edit is `open_value_editor`, on_editor_event is
// `on_value_edited`; post_value_event_with_undo builds the undo and redo events
// from the two values it is given; set_invert_x and set_invert_y are
// `set_x_inverted` and `set_y_inverted`.
class slider_2d : public item {
 public:
  slider_2d(const std::string& label, int id, const vector2d& value, const vector2d& min_value,
            const vector2d& max_value);
  // Copies every member except an open editor.
  slider_2d(const slider_2d& other);
  slider_2d& operator=(const slider_2d&) = delete;
  ~slider_2d() override;

  int get_type() const override;
  // Label, value and range as text.
  std::string get_tooltip() const override;
  void render(const vector2i& origin, float alpha) override;
  void init_geometry() override;
  void draw(const vector2i& origin, float alpha) override;
  void build_geometry() override;
  // F2 opens the value editor; the slider never reports a key as its own.
  bool on_key(int key, int key_phase) override;
  bool on_mouse(mouse_state& mouse) override;
  // A `value_changed` event of the slider's id sets the value to (a_data, b_data) without clamping.
  void apply_event(const event& e) override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // Stores the value, each component held within its range unless `no_clamp`.
  void set_value(const vector2d& value, bool no_clamp);
  vector2d get_value() const { return value_; }
  vector2d get_default_value() const { return default_value_; }
  void set_min_value(const vector2d& value) { min_value_ = value; }
  void set_max_value(const vector2d& value) { max_value_ = value; }
  vector2d get_min_value() const { return min_value_; }
  vector2d get_max_value() const { return max_value_; }
  void set_precision(int precision);
  void set_edit_precision(int precision) { slider_edit_precision_ = precision; }
  void set_mouse_precision(double precision) { mouse_precision_ = precision; }
  void set_slider_size(int size) { slider_size_ = size; }
  void set_x_inverted(bool inverted) { x_inverted_ = inverted; }
  void set_y_inverted(bool inverted) { y_inverted_ = inverted; }
  void set_show_value(bool show) { show_value_ = show; }
  void set_editable(bool editable) { editable_ = editable; }
  // Typed values outside the ranges are refused; without this they are clamped.
  void set_unclamped_edit(bool unclamped) { unclamped_edit_ = unclamped; }
  void set_undo_on_release(bool undo) { undo_on_release_ = undo; }
  const std::string& get_label_text() const { return label_text_; }
  const std::string& get_value_text() const { return value_text_; }
  bool is_editing() const { return edit_enable_; }
  container* get_value_editor() const { return value_editor_w_.get(); }

  // The label line (the displayed label and " : ") and the value line "x y".
  void update_value_text();
  void post_value_event(bool need_remote_update, bool b_value);
  void post_value_event_with_undo(bool need_remote_update, bool b_value, const vector2d& old_value,
                                  const vector2d& new_value);
  // Opens the editor of the pair over the slider; refused while one is open.
  void open_value_editor();
  // The editor's report: a rename takes the typed pair, a rename or a hide closes it.
  void on_value_edited(const event& e);

 protected:
  vector2i draw_origin_;
  std::string label_text_;
  std::string value_text_;
  std::string spare_text_;
  vector2d edit_start_value_{0.0, 0.0};
  vector2d value_;
  vector2d default_value_;
  vector2d min_value_;
  vector2d max_value_;
  double mouse_precision_ = 1.0;
  int slider_size_ = 120;
  int slider_precision_ = 2;
  int slider_edit_precision_ = -1;
  bool show_value_ = true;
  bool y_inverted_ = false;
  bool x_inverted_ = false;
  bool editable_ = true;
  bool edit_enable_ = false;
  bool unclamped_edit_ = true;
  std::unique_ptr<container> value_editor_w_;
  // Dies with the slider (a copy gets its own), so that an editor report
  // still queued then finds the slider gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool undo_on_release_ = false;
  gl::gl_vertex_array<gl::vertex_2f> vertices_;
  // The cross-hair's centre as last built.
  float handle_x_ = 0.0f;
  float handle_y_ = 0.0f;
  // The value line as last drawn (the label line uses the item's cache).
  item_texture value_cache_;

 private:
  void on_drag(const mouse_state& mouse);
  void post_finished_edit(bool b_value);
  // The stored members of the record, by tag (defined beside `read` and `write`).
  static auto record_fields();
};

}  // namespace oxel::oglui
