#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/timing/time.h"

namespace oxel::oglui {

class container;

// A flat horizontal slider whose value is a position in frames, shown as a
// time code at the global frame rate. It drags like the slider (Shift fine,
// always clamped) and takes typed time codes, absolute or with a sign relative
// to the current time.
// Names: start_value_edit is `open_value_editor`, on_editor_event is
// `on_value_edited`; post_value_event_with_undo builds the undo and redo events
// from the two frame counts it is given.
class slider_ltc : public item {
 public:
  // A negative minimum becomes 0 and a maximum below the minimum the minimum;
  // the value is kept as given.
  slider_ltc(const std::string& label, int id, double value, double min_value, double max_value);
  // Copies every member except an open editor.
  slider_ltc(const slider_ltc& other);
  slider_ltc& operator=(const slider_ltc&) = delete;
  ~slider_ltc() override;

  int get_type() const override;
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

  // Stores the frame position, held within the range unless `no_clamp`.
  void set_value(double frames, bool no_clamp);
  // The same with the time's whole frames.
  void set_time(const timing::time& value, bool no_clamp);
  // A negative minimum becomes 0; the maximum is left alone.
  void set_min_value(double frames);
  // A maximum below the minimum becomes the minimum.
  void set_max_value(double frames);
  double get_value() const { return value_; }
  double get_min_value() const { return min_value_; }
  double get_max_value() const { return max_value_; }
  const timing::time& get_time() const { return time_; }
  const std::string& get_value_text() const { return value_text_; }
  void set_show_value(bool show) { show_value_ = show; }
  bool is_value_shown() const { return show_value_; }
  void set_editable(bool editable) { editable_ = editable; }
  bool is_editable() const { return editable_; }
  // Typed times outside the range are refused; without this they are clamped.
  void set_unclamped_edit(bool unclamped) { unclamped_edit_ = unclamped; }
  void set_undo_on_release(bool undo) { undo_on_release_ = undo; }
  bool is_editing() const { return edit_enable_; }
  container* get_value_editor() const { return value_editor_w_.get(); }

  // The time of the value's whole frames and its time code.
  void update_value_text();
  void post_value_event(bool need_remote_update, bool b_value);
  void post_value_event_with_undo(bool need_remote_update, bool b_value, double old_value,
                                  double new_value);
  // Opens the time-code editor over the slider; refused while one is open.
  void open_value_editor();
  // The editor's report: a rename takes the typed time code, a rename or a hide closes it.
  void on_value_edited(const event& e);

 protected:
  vector2i draw_origin_;
  timing::time time_;
  std::string value_text_;
  // Drawn in place of the time code while the editor is open.
  std::string editing_text_;
  double edit_start_value_ = 0.0;
  double value_;
  double min_value_;
  double max_value_;
  bool show_value_ = true;
  bool editable_ = true;
  bool edit_enable_ = false;
  bool unclamped_edit_ = true;
  std::unique_ptr<container> value_editor_w_;
  // Dies with the slider (a copy gets its own), so that an editor report
  // still queued then finds the slider gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  bool undo_on_release_ = false;
  gl::gl_vertex_array<gl::vertex_2f> vertices_;

 private:
  void post_finished_edit(bool b_value);
  // The stored members of the record, by tag (defined beside `read` and `write`).
  static auto record_fields();
};

}  // namespace oxel::oglui
