// Pointer gestures of the keyframe curve editor, driven through the
// interface's pointer messages: what it reports for clicks on empty space and
// on keys, key drags (whole frames, snapping onto the play head), rubber
// bands, the wheel, the middle-button pan and the right-button zoom.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input_test_support.h"
#include "mouse_message.h"
#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"

namespace oxel::oglui {
namespace {

using test::event_recording_fixture;
using test::fake_input;
using test::mouse_message;
using test::ui;

constexpr int press = mouse_action::press;
constexpr int release = mouse_action::release;
constexpr int drag = mouse_action::drag;

timing::time frames(std::int64_t n) {
  timing::time t;
  t.from_frames(n);
  return t;
}

// A curve widget 300 x 110 pixels showing 300 frames (one per pixel) and
// values 0 to 1 in the middle 90 % of its height (value v at y = 5.5 + 99 x (1 - v)).
// Parameter 7 has keys at frames 100 (value 0.5, pixel (100, 55)) and 200
// (value 0.1, pixel (200, 94.6)); the play head stands at frame 150.
class keyframe_editor_widget_gestures : public event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    holder = new container("curves", 60, true, false, false, vector2i(0, 0));
    holder->set_size(400, 200);
    ui().add_container(holder);
    graph = new keyframe_editor_widget("graph", 61);
    holder->add_item(graph);
    graph->set_position_policy(0);
    graph->set_position(10, 20);
    graph->set_size(300, 110);
    graph->span = frames(300);
    graph->current_time = frames(150);
    graph->clip_end = 300;
    keyframe_point first;
    first.x = 100;
    first.y = 0.5;
    keyframe_point second;
    second.x = 200;
    second.y = 0.1;
    graph->keyframes[7] = {first, second};
    graph->current_parameter = 7;
    events.clear();
  }

  void send(double x, double y, int button, int action) {
    const vector2i origin = graph->get_absolute_position();
    ui().on_mouse_button(origin.x() + static_cast<int>(x), origin.y() + static_cast<int>(y), button, action);
    ui().deliver_events();
  }
  std::vector<int> kinds() const {
    std::vector<int> out;
    for (const event& e : events) out.push_back(e.event_type);
    return out;
  }

  fake_input keys;
  container* holder = nullptr;
  keyframe_editor_widget* graph = nullptr;
};

TEST_F(keyframe_editor_widget_gestures, a_press_on_empty_space_reports_its_place_and_a_drag_selects_a_box) {
  // A double click without Ctrl is a press.
  for (const int action : {press, mouse_action::double_click}) {
    SCOPED_TRACE(action);
    events.clear();
    send(30, 22, 0, action);
    ASSERT_EQ(kinds(), (std::vector<int>{event_type::selection_changed}));
    EXPECT_EQ(events[0].s_value, "");
    EXPECT_EQ(events[0].a_data, -1.0);
    EXPECT_DOUBLE_EQ(events[0].c_data, 30.0);
    EXPECT_DOUBLE_EQ(events[0].d_data, 1.0 - 22.0 / 110.0);
    EXPECT_TRUE(graph->rubber_band_armed);
    send(30, 22, 0, release);
  }
  events.clear();
  send(30, 22, 0, press);
  send(60, 50, -1, drag);
  EXPECT_TRUE(graph->rubber_band_active);
  send(80, 88, 0, release);
  ASSERT_EQ(kinds(), (std::vector<int>{event_type::selection_changed, event_type::multiple_selection}));
  const event& band = events[1];
  EXPECT_DOUBLE_EQ(band.a_data, 30.0);
  EXPECT_DOUBLE_EQ(band.b_data, 80.0);
  EXPECT_DOUBLE_EQ(band.c_data, 1.0 - 88.0 / 110.0);
  EXPECT_DOUBLE_EQ(band.d_data, 1.0 - 22.0 / 110.0);
  EXPECT_FALSE(graph->rubber_band_armed);

  // With Ctrl a double click on empty space adds a key there.
  events.clear();
  keys.hold(true, false, false);
  send(42, 30, 0, mouse_action::double_click);
  ASSERT_EQ(kinds(), (std::vector<int>{event_type::mouse_double_click}));
  EXPECT_DOUBLE_EQ(events[0].a_data, 42.0);
  EXPECT_TRUE(events[0].b_value);
  EXPECT_FALSE(graph->rubber_band_armed);
}

TEST_F(keyframe_editor_widget_gestures, a_key_is_selected_on_press_or_on_a_still_release_when_already_selected) {
  struct key_case {
    bool selected;
    std::vector<int> on_press;
    std::vector<int> on_release;
  };
  const key_case cases[] = {
      {false, {event_type::selection_changed}, {}},
      {true, {}, {event_type::selection_changed}},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.selected);
    graph->keyframes[7][1].selected = c.selected;
    events.clear();
    send(202, 94, 0, press);  // within 7 pixels of the second key
    EXPECT_EQ(kinds(), c.on_press);
    EXPECT_TRUE(graph->keyframe_grabbed);
    const std::size_t before = events.size();
    send(202, 94, 0, release);
    ASSERT_EQ(events.size() - before, c.on_release.size());
    for (const event& e : events) {
      EXPECT_EQ(e.s_value, "7");
      EXPECT_EQ(e.a_data, 1.0);
      EXPECT_EQ(e.b_data, 0.0);
    }
    EXPECT_FALSE(graph->keyframe_grabbed);
  }
  // A double click on a key reports it, then selects it.
  events.clear();
  graph->keyframes[7][1].selected = false;
  send(100, 55, 0, mouse_action::double_click);
  EXPECT_EQ(kinds(), (std::vector<int>{event_type::mouse_double_click, event_type::selection_changed}));
  EXPECT_EQ(events[0].a_data, 0.0);
  send(100, 55, 0, release);
}

TEST_F(keyframe_editor_widget_gestures, a_key_drag_reports_whole_frames_and_ends_with_a_release_event) {
  // 900 pixels for 300 frames: one pixel is a third of a frame, and the
  // first key (frame 100) lies at pixel 300.
  graph->set_size(900, 110);
  graph->keyframes[7][0].selected = true;
  send(300, 55, 0, press);
  EXPECT_TRUE(events.empty()) << "an already selected key is not reported on press";
  for (const int x : {301, 302, 303}) send(x, 55, -1, drag);
  send(303, 55, 0, release);
  ASSERT_EQ(kinds(), (std::vector<int>{event_type::selection_moved, event_type::selection_moved,
                                       event_type::selection_moved, event_type::mouse_up}));
  std::vector<double> steps;
  for (std::size_t i = 0; i < 3; ++i) steps.push_back(events[i].a_data);
  EXPECT_EQ(steps, (std::vector<double>{0.0, 0.0, 1.0}));
  EXPECT_FALSE(events[0].b_value) << "not yet moved on the first step";
  EXPECT_TRUE(events[1].b_value);
  EXPECT_EQ(events[0].i_value, 0);
  EXPECT_EQ(events[3].s_value, "7");
  EXPECT_EQ(events[3].a_data, 0.0);
  EXPECT_EQ(events[3].b_data, 0.0);

  // Upward is a positive value change, as a fraction of the height; leftward
  // fractions are carried the same way.
  events.clear();
  send(300, 55, 0, press);
  send(297, 44, -1, drag);
  send(297, 44, 0, release);
  ASSERT_GE(events.size(), 1u);
  EXPECT_DOUBLE_EQ(events[0].b_data, 11.0 / 110.0);
  EXPECT_DOUBLE_EQ(events[0].a_data, -1.0);
}

TEST_F(keyframe_editor_widget_gestures, a_shift_drag_snaps_a_selected_key_onto_the_play_head_until_it_leaves) {
  graph->keyframes[7][0].selected = true;
  keys.hold(false, false, true);
  // The key at frame 100 is dragged right toward the play head at 150 (the
  // reach is 20 frames); the copy follows each step as the editor would.
  send(100, 55, 0, press);
  events.clear();
  std::vector<double> steps;
  std::vector<bool> snapped;
  for (const int x : {110, 120, 132, 136, 146, 156}) {
    send(x, 55, -1, drag);
    ASSERT_FALSE(events.empty());
    EXPECT_DOUBLE_EQ(events.back().d_data, 1.0) << "Shift held";
    steps.push_back(events.back().a_data);
    snapped.push_back(keyframe_editor_widget::gesture().snap_index == 0);
    graph->keyframes[7][0].x += events.back().a_data;
  }
  // 40 and 30 frames away: no snap; 18 after the step: onto the play head;
  // then 4 and 4 + 10 pixels of motion stay there; 24 leaves it.
  EXPECT_EQ(steps, (std::vector<double>{10.0, 10.0, 30.0, 0.0, 0.0, 24.0}));
  EXPECT_EQ(snapped, (std::vector<bool>{false, false, true, true, true, false}));
  send(156, 55, 0, release);
  EXPECT_EQ(keyframe_editor_widget::gesture().snap_index, -1);

  // Released while snapped (4 pixels of motion held back): the next drag
  // starts afresh and moves by its own motion only.
  graph->keyframes[7][0].x = 100;
  send(100, 55, 0, press);
  send(132, 55, -1, drag);
  graph->keyframes[7][0].x += events.back().a_data;
  send(136, 55, -1, drag);
  ASSERT_EQ(keyframe_editor_widget::gesture().snap_index, 0);
  ASSERT_DOUBLE_EQ(graph->keyframes[7][0].x, 150.0);
  send(136, 55, 0, release);
  events.clear();
  send(150, 55, 0, press);
  send(152, 55, -1, drag);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_DOUBLE_EQ(events[0].a_data, 2.0);
  send(152, 55, 0, release);

  // Without Shift nothing snaps.
  graph->keyframes[7][0].x = 100;
  keys.hold(false, false, false);
  send(100, 55, 0, press);
  events.clear();
  send(132, 55, -1, drag);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_DOUBLE_EQ(events[0].a_data, 32.0);
  EXPECT_DOUBLE_EQ(events[0].d_data, 0.0);
  send(132, 55, 0, release);
}

TEST_F(keyframe_editor_widget_gestures, a_right_drag_beyond_ten_pixels_zooms_else_the_menu_opens) {
  auto menu = std::make_shared<contextual_menu>("graph menu", 62);
  graph->set_menu(menu);
  struct right_case {
    int dx;
    int dy;
    bool zooms;
  };
  // Up to 10 pixels (in any direction) the release opens the menu, beyond it zooms.
  const right_case cases[] = {{0, 0, false}, {5, 0, false}, {10, 0, false}, {6, 8, false},
                              {11, 0, true},  {0, -11, true}, {8, 7, true}};
  for (const right_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    events.clear();
    send(50, 60, 2, press);
    if (c.dx != 0 || c.dy != 0) send(50 + c.dx, 60 + c.dy, -1, drag);
    EXPECT_EQ(graph->get_contextual_menu() == nullptr, c.zooms);
    send(50 + c.dx, 60 + c.dy, 2, release);
    const bool zoomed = !events.empty() && events.back().event_type == event_type::zoom;
    EXPECT_EQ(zoomed, c.zooms);
    EXPECT_EQ(ui().get_popup() == menu.get(), !c.zooms) << "the menu opens exactly when nothing zooms";
    EXPECT_FALSE(graph->right_pressed);
    ui().set_popup(nullptr);
    graph->set_menu(menu);
  }
  // Without a menu a short right drag is still no zoom.
  graph->set_menu(nullptr);
  events.clear();
  send(50, 60, 2, press);
  send(55, 60, -1, drag);
  send(55, 60, 2, release);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(ui().get_popup(), nullptr);

  // The zoom box, clamped to the widget, as fractions from the top left.
  events.clear();
  send(270, 20, 2, press);
  send(330, 80, -1, drag);
  send(330, 80, 2, release);
  ASSERT_FALSE(events.empty());
  const event& zoom = events.back();
  EXPECT_FALSE(zoom.b_value);
  EXPECT_DOUBLE_EQ(zoom.a_data, 270.0 / 300.0);
  EXPECT_DOUBLE_EQ(zoom.c_data, 1.0);
  EXPECT_DOUBLE_EQ(zoom.b_data, 20.0 / 110.0);
  EXPECT_DOUBLE_EQ(zoom.d_data, 80.0 / 110.0);
}

TEST_F(keyframe_editor_widget_gestures, the_wheel_zooms_about_the_pointer_and_the_middle_button_pans) {
  struct wheel_case {
    int action;
    bool ctrl;
    bool shift;
    double d_value;
    double a_data;
    double b_data;
  };
  const wheel_case cases[] = {
      {mouse_action::wheel_backward, false, false, 1.0, 60.0 / 300.0, -1.0},
      {mouse_action::wheel_forward, false, false, -1.0, 60.0 / 300.0, -1.0},
      {mouse_action::wheel_forward, false, true, -1.0, -1.0, 33.0 / 110.0},
      {mouse_action::wheel_backward, true, true, 1.0, 60.0 / 300.0, 33.0 / 110.0},
  };
  for (const wheel_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << c.ctrl << c.shift);
    events.clear();
    mouse_state wheel = mouse_message(c.action, 0, {60, 33});
    wheel.ctrl = c.ctrl;
    wheel.shift = c.shift;
    EXPECT_TRUE(graph->on_mouse(wheel));
    ui().deliver_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, event_type::zoom);
    EXPECT_TRUE(events[0].b_value);
    EXPECT_EQ(events[0].d_value, c.d_value);
    EXPECT_DOUBLE_EQ(events[0].a_data, c.a_data);
    EXPECT_DOUBLE_EQ(events[0].b_data, c.b_data);
  }
  events.clear();
  send(200, 60, 1, press);
  send(170, 38, -1, drag);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event_type, event_type::move);
  EXPECT_DOUBLE_EQ(events.back().a_data, 30.0 / 300.0);
  EXPECT_DOUBLE_EQ(events.back().b_data, 22.0 / 110.0);
  send(170, 38, 1, release);
}

TEST_F(keyframe_editor_widget_gestures, clearing_the_curves_keeps_the_view) {
  graph->clear_curves();
  graph->clear_curves();
  EXPECT_TRUE(graph->keyframes.empty());
  EXPECT_EQ(graph->span, frames(300));
  // Nothing to pick: a press on the old key is a press on empty space.
  send(100, 55, 0, press);
  ASSERT_EQ(kinds(), (std::vector<int>{event_type::selection_changed}));
  EXPECT_EQ(events[0].a_data, -1.0);
  send(100, 55, 0, release);
}

}  // namespace
}  // namespace oxel::oglui
