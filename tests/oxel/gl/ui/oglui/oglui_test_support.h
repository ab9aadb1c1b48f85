#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "platform/os/input.h"
#include "tests/support/fake_clock.h"

namespace oxel::oglui::test {

inline oglui_interface& ui() { return *singleton<oglui_interface>::get_instance(); }

// A keyboard whose modifier keys the test holds down.
class held_keys : public platform::os::input_backend {
 public:
  // The backend it stands in for comes back after it.
  explicit held_keys(platform::os::modifier_state state)
      : previous_(platform::os::registered_input_backend()), state_(state) {
    platform::os::register_input_backend(this);
  }
  ~held_keys() override { platform::os::register_input_backend(previous_); }
  bool get_pointer_position(int&, int&) override { return false; }
  bool set_pointer_position(int, int) override { return false; }
  bool get_window_origin(platform::os::window_handle, int&, int&) override { return false; }
  platform::os::cursor_shape set_cursor_shape(platform::os::cursor_shape s) override { return s; }
  bool is_cursor_showing() override { return true; }
  int step_cursor_counter(bool) override { return 0; }
  platform::os::modifier_state get_modifier_state() override { return state_; }
  bool set_modifier_state(const platform::os::modifier_state&) override { return false; }
  bool send_key(int, bool) override { return false; }

 private:
  platform::os::input_backend* previous_;
  platform::os::modifier_state state_;
};

// Each test starts with a fresh interface and leaves none behind.
class oglui_fixture : public ::testing::Test {
 protected:
  void SetUp() override { singleton<oglui_interface>::destroy_instance(); }
  void TearDown() override { singleton<oglui_interface>::destroy_instance(); }
};

// Drives the millisecond clock of the interface's type check for one scope.
class type_report_clock {
 public:
  type_report_clock() { timing::set_time_source(clock.function()); }
  ~type_report_clock() { timing::set_time_source(nullptr); }
  type_report_clock(const type_report_clock&) = delete;
  type_report_clock& operator=(const type_report_clock&) = delete;
  // Opens the report window of the type check and lets it pass, so that the
  // next mismatch is reported.
  void let_next_mismatch_report() {
    ui().check_item_type(nullptr, type_button);
    clock.advance_ms(5001);
  }

  oxel::test::fake_clock clock;
};

// A fresh interface on an 800 x 600 surface whose application records the events it receives.
class event_recording_fixture : public oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    ui().set_surface_size(800, 600);
    ui().set_event_callback([this](event& e) {
      events.push_back(e);
      return true;
    });
  }

  std::vector<event> events;
};

// A leaf item of a chosen type that records what happens to it.
class probe_item : public item {
 public:
  probe_item(const std::string& name, int id, int type = type_label, int* destroyed = nullptr)
      : item(name, id), type_(type), destroyed_(destroyed) {}
  ~probe_item() override {
    if (destroyed_) ++*destroyed_;
  }
  int get_type() const override { return type_; }
  // Counts the layouts that run, not those a suspension swallows.
  void update_layout() override {
    if (!updating_) ++layouts;
    item::update_layout();
  }
  void init_geometry() override { ++inits; }
  void build_geometry() override { ++builds; }
  void draw(const vector2i&, float) override { ++draws; }
  bool on_char(unsigned char c) override {
    chars.push_back(c);
    return takes_chars;
  }
  bool on_focus_gained(item* focus) override {
    calls.push_back("gained");
    return item::on_focus_gained(focus);
  }
  void on_focus_lost(item* next) override {
    calls.push_back("lost");
    item::on_focus_lost(next);
  }
  void set_cache_geometry(bool on) { cache_geometry_ = on; }

  int layouts = 0;
  int inits = 0;
  int builds = 0;
  int draws = 0;
  bool takes_chars = false;
  std::vector<unsigned char> chars;
  std::vector<std::string> calls;

 private:
  int type_;
  int* destroyed_;
};

// A container of a chosen type (a plain container has none) that counts its layouts.
class probe_container : public container {
 public:
  probe_container(const std::string& name, int id, int type = type_widget, int* destroyed = nullptr,
                  bool bar_visible = false)
      : container(name, id, true, bar_visible, false, vector2i(0, 0)),
        type_(type),
        destroyed_(destroyed) {}
  ~probe_container() override {
    if (destroyed_) ++*destroyed_;
  }
  int get_type() const override { return type_; }
  void update_layout() override {
    if (!updating_) ++layouts;
    container::update_layout();
  }
  bool on_char(unsigned char c) override {
    chars.push_back(c);
    return takes_chars;
  }
  void set_hide_rule(bool on) { hide_on_focus_loss_ = on; }

  int layouts = 0;
  bool takes_chars = false;
  std::vector<unsigned char> chars;

 private:
  int type_;
  int* destroyed_;
};

}  // namespace oxel::oglui::test
