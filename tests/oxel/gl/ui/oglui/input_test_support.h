#pragma once

#include <string>
#include <utility>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "platform/os/input.h"

namespace oxel::oglui::test {

// A keyboard and pointer whose modifier keys the test holds down; it records
// the cursor shapes installed and keeps the cursor's display counter.
class fake_input : public platform::os::input_backend {
 public:
  // The backend it stands in for (the window system's, once a window was
  // made) comes back after it: the tests after this one use it.
  fake_input() : previous_(platform::os::registered_input_backend()) { platform::os::register_input_backend(this); }
  ~fake_input() override { platform::os::register_input_backend(previous_); }
  fake_input(const fake_input&) = delete;
  fake_input& operator=(const fake_input&) = delete;

  void hold(bool control, bool alt, bool shift) { state_ = {control, alt, shift}; }

  bool get_pointer_position(int&, int&) override { return false; }
  bool set_pointer_position(int, int) override { return false; }
  bool get_window_origin(platform::os::window_handle, int&, int&) override { return false; }
  platform::os::cursor_shape set_cursor_shape(platform::os::cursor_shape s) override {
    shapes.push_back(s);
    return s;
  }
  bool is_cursor_showing() override { return counter >= 0; }
  int step_cursor_counter(bool show) override { return counter += show ? 1 : -1; }
  platform::os::modifier_state get_modifier_state() override { return state_; }
  bool set_modifier_state(const platform::os::modifier_state&) override { return false; }
  bool send_key(int, bool) override { return false; }

  std::vector<platform::os::cursor_shape> shapes;
  int counter = 0;

 private:
  platform::os::input_backend* previous_;
  platform::os::modifier_state state_;
};

// What an item saw of one pointer message.
struct pointer_seen {
  int id = 0;
  int state = 0;
  int button = 0;
  vector2i press_local;
  vector2i pointer_local;
};

// Everything the probes of one test saw, in order, as "id:what".
using journal = std::vector<std::string>;

// A leaf item at a place and size that records pointer, key and drag calls.
class input_probe : public probe_item {
 public:
  input_probe(int id, vector2i position, vector2i size, journal* log = nullptr)
      : probe_item("probe", id, type_button), log_(log) {
    set_position(position.x(), position.y());
    set_size(size.x(), size.y());
  }
  bool on_mouse(mouse_state& m) override {
    seen.push_back({id_, m.state, m.button, m.press_local, m.pointer_local});
    note("mouse");
    return consumes;
  }
  void on_mouse_enter(const vector2i& p) override {
    entered_at = p;
    note("enter");
    item::on_mouse_enter(p);
  }
  void on_mouse_leave() override {
    note("leave");
    item::on_mouse_leave();
  }
  bool on_key(int key, int phase) override {
    phases.push_back(phase);
    note("key");
    return takes_keys || item::on_key(key, phase);
  }
  bool accepts_drop(const drag_data&, const vector2i&) override { return accepts; }
  void on_drag_over(const drag_data&, const vector2i& p) override {
    drag_point = p;
    note("over");
  }
  void on_drag_leave() override { note("drag_leave"); }
  void on_drop(const drag_data&, const vector2i& p) override {
    drag_point = p;
    note("drop");
  }
  void forward_to_parent(bool on) { forward_mouse_to_parent_ = on; }
  void set_cursor(int cursor) { cursor_ = cursor; }
  void set_pointer_target_flag(bool on) { pointer_target_ = on; }

  bool consumes = true;
  bool takes_keys = false;
  bool accepts = false;
  std::vector<pointer_seen> seen;
  std::vector<int> phases;
  vector2i entered_at{-1, -1};
  vector2i drag_point{-1, -1};

 private:
  void note(const std::string& what) {
    if (log_) log_->push_back(std::to_string(id_) + ":" + what);
  }
  journal* log_;
};

// A container at a place and size that records the pointer messages it is offered.
class input_panel : public probe_container {
 public:
  input_panel(int id, vector2i position, vector2i size, journal* log = nullptr)
      : probe_container("panel", id), log_(log) {
    // Scroll bars only where a test shows them.
    horizontal_scroll_mode_ = 1;
    vertical_scroll_mode_ = 1;
    set_position(position.x(), position.y());
    set_size(size.x(), size.y());
  }
  bool on_mouse(mouse_state& m) override {
    seen.push_back({id_, m.state, m.button, m.press_local, m.pointer_local});
    if (log_) log_->push_back(std::to_string(id_) + ":mouse");
    return consumes;
  }
  bool on_key(int key, int phase) override {
    if (log_) log_->push_back(std::to_string(id_) + ":key");
    return takes_keys || item::on_key(key, phase);
  }
  bool accepts_drop(const drag_data&, const vector2i&) override { return accepts; }
  void on_drag_over(const drag_data&, const vector2i& p) override {
    drag_point = p;
    if (log_) log_->push_back(std::to_string(id_) + ":over");
  }
  void on_drop(const drag_data&, const vector2i& p) override {
    drag_point = p;
    if (log_) log_->push_back(std::to_string(id_) + ":drop");
  }
  void set_resizable(bool on, int corner) {
    resizable_ = on;
    grip_corner_ = corner;
  }
  void set_ignore_clip(bool on) { ignore_parent_clip_ = on; }
  void set_pointer_target_flag(bool on) { pointer_target_ = on; }
  // Shows the vertical bar (10 wide along the right edge) over content of the given height.
  void scroll_vertically(int content_height, double value) {
    // The bar first: placing it lays the container out again from its real children.
    vertical_scroll_bar_.set_size(size_.y(), 10);
    vertical_scroll_bar_.set_position(size_.x() - 10, 0);
    content_size_ = vector2i(size_.x(), content_height);
    vertical_scroll_mode_ = 2;
    vertical_scroll_active_ = true;
    set_vertical_scroll(value);
  }

  bool consumes = false;
  bool takes_keys = false;
  bool accepts = false;
  std::vector<pointer_seen> seen;
  vector2i drag_point{-1, -1};

 private:
  journal* log_;
};

// Registers a window with the interface (which then owns it) at its place.
template <typename Panel = input_panel>
Panel* window_at(int id, vector2i position, vector2i size, journal* log = nullptr) {
  auto* w = new Panel(id, position, size, log);
  ui().add_container(w);
  w->set_position(position.x(), position.y());
  return w;
}

// A child of the container, owned by it.
inline input_probe* child_at(container& parent, int id, vector2i position, vector2i size,
                             journal* log = nullptr) {
  auto* it = new input_probe(id, position, size, log);
  parent.add_item(it);
  it->set_position(position.x(), position.y());
  return it;
}

}  // namespace oxel::oglui::test
