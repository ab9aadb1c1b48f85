// The preview windows: their records and persistence, the canvas navigation,
// the panel with its toolbar events, the canvas tools editing the selected
// clip (with undo) and the refresh's texts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/fx/keyer_fx.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

// Item ids are this base plus a fixed offset. A free-standing window's container is the base + 37
// + its number, while the items inside use the same offsets in each window and are told apart by
// their text id.
constexpr int pw_base = 20000000;
constexpr int pw_canvas = pw_base + 127;

oglui::oglui_interface* toolkit() { return singleton<oglui::oglui_interface>::get_instance(); }
undo_manager* undo_stack() { return singleton<undo_manager>::get_instance(); }

// A pointer event on window 0's canvas of 640 x 480 at canvas point (cx, cy)
// (zoom 1, no pan: the canvas fills the view).
oglui::mouse_event canvas_pointer(double cx, double cy, int state, int button, bool ctrl = false,
                                  bool shift = false) {
  // Canvas y runs upwards and pixel y downwards, hence the flip: (0.7, 0.7) becomes pixel (448,
  // 144). In these cases state 0 is a press, 1 a release, 3 a move, 4 a double click, and 5 and 6
  // the two wheel directions; buttons 0, 1 and 2 are left, middle and right.
  const int x = static_cast<int>(std::lround(cx * 640));
  const int y = 480 - static_cast<int>(std::lround(cy * 480));
  return oglui::mouse_event(x, y, 640, 480, button, state, pw_canvas, "0", ctrl, false, shift);
}

// A show with one selected clip on the root screen, the preview manager
// wired to it; the toolkit hands the canvas events back to the manager.
class preview_window_fixture : public test_support::show_test {
 protected:
  // The order follows the wiring: the manager gets its show and id base first, then its window,
  // then the toolkit and undo stack are pointed at it, and last comes the clip the tools will
  // edit.
  void SetUp() override {
    show_test::SetUp();
    data = std::make_unique<show_data>();
    manager.set_show_data(data.get());
    manager.ui_id_base = pw_base;
    manager.set_update_callback([this](const type::show_update_event& e) {
      // The record is copied for the cases to look at later, but its data pointer must not be
      // followed after the call. The requested time is therefore copied out at once.
      reports.push_back(e);
      // The payload lives only for the call.
      if (e.kind == 2 && e.data != nullptr) requested_times.push_back(static_cast<const show_time_request*>(e.data)->time);
    });
    manager.add_window();
    // A new window starts at 0.95. The pointer helper assumes that the canvas fills the view, so
    // the zoom has to be exactly 1.
    manager.preview_windows[0].zoom = 1.0;
    toolkit()->set_event_callback([this](oglui::event& e) { return manager.oglui_callback(e); });
    // The undo stack is shared by the whole program and has to know the manager for the edits the
    // cases make and undo. TearDown takes the registration back.
    undo_stack()->register_object(&manager);
    current = data->sequence_iface.get_current_sequence();
    root = current->sub_sequences.front();
    row = root->add_layer(false);
    clip = row->create_container(row->id, timing::time(0.0), clip_kind_media);
    clip->duration = timing::time(10e6);
    clip->selected = true;
    // Values 0 and 1 are the clip's centre, 2 and 3 its width and height, all as parts of the
    // canvas. The clip therefore spans 0.3 to 0.7 on both axes, and the cases derive their handle
    // positions from that.
    clip->set_default_value(0, 0.5);
    clip->set_default_value(1, 0.5);
    clip->set_default_value(2, 0.4);
    clip->set_default_value(3, 0.4);
    clip->set_default_value(142, 0.0);
    clip->set_default_value(143, 0.0);
    data->master_clock.pause();
  }
  void TearDown() override {
    // The undo steps go before the manager is unregistered, and the toolkit's handler, which
    // captures this fixture, is removed too. Otherwise both would keep pointing at members that
    // are about to be destroyed.
    undo_stack()->clear();
    undo_stack()->unregister_object(&manager);
    toolkit()->set_event_callback(nullptr);
    show_test::TearDown();
  }
  // A left drag on the canvas from `from` through `steps`, released at the end.
  void drag(std::array<double, 2> from, const std::vector<std::array<double, 2>>& steps, bool ctrl = false,
            bool shift = false) {
    // Press, moves and release go straight to the manager. The release repeats the last position,
    // so it ends the drag without adding a distance; with no steps it falls on the starting point.
    manager.on_mouse_event(canvas_pointer(from[0], from[1], 0, 0, ctrl, shift));
    for (const auto& s : steps) manager.on_mouse_event(canvas_pointer(s[0], s[1], 3, 0, ctrl, shift));
    const auto& last = steps.empty() ? from : steps.back();
    manager.on_mouse_event(canvas_pointer(last[0], last[1], 1, 0, ctrl, shift));
  }
  // What the clip shows now: the default value, or the keyframed value at the clock's current time
  // once the parameter is animated. A plain read of the default would miss an edit that went into
  // a keyframe.
  double value(std::int64_t id) {
    double v = clip->get_default_value(id);
    if (clip->is_keyframes_enabled(id)) clip->get_keyframed_value(data->master_clock.get_current_time(), id, v);
    return v;
  }

  std::unique_ptr<show_data> data;
  preview_window_manager manager;
  // Everything the manager reported, in order. The data pointers inside are stale by the time a
  // case reads this list; use requested_times for the times.
  std::vector<type::show_update_event> reports;
  std::vector<timing::time> requested_times;
  sequence* current = nullptr;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
  std::shared_ptr<layer_container> clip;
};

TEST(preview_window_record, a_new_window_has_the_documented_settings) {
  const preview_window w;
  EXPECT_EQ(w.width, 640.0);
  EXPECT_EQ(w.height, 480.0);
  EXPECT_EQ(w.zoom, 0.95);
  EXPECT_EQ(w.pan_x, 0.0);
  EXPECT_EQ(w.pan_y, 0.0);
  EXPECT_EQ(w.path_opacity, 1.0);
  EXPECT_EQ(w.uv_blend, 1.0);
  EXPECT_EQ(w.preview_mode, 0);
  EXPECT_EQ(w.canvas_manipulation_tool, 1);
  EXPECT_EQ(w.view_type, -2);
  EXPECT_EQ(w.base_container_id, -1);
  EXPECT_TRUE(w.show_item_boxes);
  EXPECT_TRUE(w.show_item_points);
  EXPECT_FALSE(w.checkerboard);
  EXPECT_FALSE(w.uv_preview);
  preview_window_manager manager;
  // A window number that does not exist, here with no windows at all, gives the defaults: no pan,
  // and tool 1.
  EXPECT_EQ(manager.get_view_pan(-1), (std::pair<double, double>{0.0, 0.0}));
  EXPECT_EQ(manager.get_canvas_tool(3), 1);
}

TEST(preview_window_record, a_saved_window_keeps_its_view_and_loses_its_options) {
  preview_window_manager saved;
  saved.add_window();
  saved.add_window();
  preview_window& w = saved.preview_windows[1];
  w.width = 800;
  // Every field set from here on differs from a new window's default, so a field that was not
  // restored shows up in the checks, and so does an option that was saved by mistake.
  w.height = 300;
  w.zoom = 0.41;
  w.pan_x = 0.25;
  w.pan_y = -0.5;
  w.canvas_manipulation_tool = 3;
  w.preview_mode = 1;
  w.path_opacity = 0.3;
  w.view_type = 4;
  w.base_container_id = 20000038;
  w.checkerboard = true;
  w.uv_preview = true;
  w.uv_blend = 0.2;
  w.show_item_boxes = false;
  std::stringstream text;
  write_preview_windows(text, saved);
  preview_window_manager loaded;
  // The receiving manager already has one window. Ending with two and not three shows that reading
  // replaces the list instead of adding to it.
  loaded.add_window();
  read_preview_windows(text, loaded);
  ASSERT_EQ(loaded.preview_windows.size(), 2u);
  const preview_window& r = loaded.preview_windows[1];
  EXPECT_EQ(std::make_pair(r.width, r.height), std::make_pair(800.0, 300.0));
  EXPECT_DOUBLE_EQ(r.zoom, 0.41);
  EXPECT_EQ(loaded.get_view_pan(1), (std::pair<double, double>{0.25, -0.5}));
  EXPECT_EQ(r.canvas_manipulation_tool, 3);
  EXPECT_EQ(r.preview_mode, 1);
  EXPECT_DOUBLE_EQ(r.path_opacity, 0.3);
  EXPECT_EQ(r.view_type, 4);
  EXPECT_EQ(r.base_container_id, 20000038);
  // From here the fields are expected back at their defaults although the saved window had changed
  // them: the display options do not outlive a session.
  EXPECT_FALSE(r.checkerboard);
  EXPECT_FALSE(r.uv_preview);
  EXPECT_EQ(r.uv_blend, 1.0);
  EXPECT_TRUE(r.show_item_boxes);
}

using preview_navigation = preview_window_fixture;

TEST_F(preview_navigation, the_wheel_zooms_with_a_floor_towards_the_user_and_none_away) {
  clip->selected = false;
  preview_window& w = manager.preview_windows[0];
  w.zoom = 0.95;
  for (int i = 0; i < 10; ++i) manager.on_mouse_event(canvas_pointer(0.5, 0.5, 6, 1));
  // Each wheel step is worth 0.06, so ten steps from 0.95 give 0.35.
  EXPECT_NEAR(w.zoom, 0.35, 1e-9);
  for (int i = 0; i < 30; ++i) manager.on_mouse_event(canvas_pointer(0.5, 0.5, 6, 1));
  // Thirty more steps would pass zero, but the zoom stops at 0.06, one step's worth. Exact
  // equality shows that it is set to the floor, not left just above it.
  EXPECT_DOUBLE_EQ(w.zoom, 0.06);
  for (int i = 0; i < 100; ++i) manager.on_mouse_event(canvas_pointer(0.5, 0.5, 5, 1));
  // A hundred steps of 0.06 from the floor give 6.06, so no upper limit is met on the way.
  EXPECT_NEAR(w.zoom, 6.06, 1e-9);
  // Another window's events (text id "1") do not reach window 0.
  manager.add_window();
  oglui::mouse_event other = canvas_pointer(0.5, 0.5, 5, 1);
  other.string_id = "1";
  manager.on_mouse_event(other);
  EXPECT_NEAR(manager.preview_windows[0].zoom, 6.06, 1e-9);
  // The second window goes one step up from its default, 0.95 + 0.06 = 1.01, while the first keeps
  // its zoom. The text id alone decides which window an event belongs to.
  EXPECT_NEAR(manager.preview_windows[1].zoom, 1.01, 1e-9);
}

TEST_F(preview_navigation, the_middle_drag_zoom_keeps_the_floor_and_the_right_drag_pans) {
  preview_window& w = manager.preview_windows[0];
  w.zoom = 0.5;
  // Middle button dragged down a long way: the zoom stops at the wheel's floor.
  manager.on_mouse_event(canvas_pointer(0.5, 0.9, 3, 1));
  manager.on_mouse_event(canvas_pointer(0.5, -40.0, 3, 1));
  // The pointer went down about 40 canvas heights, far more than the zoom of 0.5 can give away at
  // 0.06 per height.
  EXPECT_DOUBLE_EQ(w.zoom, 0.06);
  manager.on_mouse_event(canvas_pointer(0.5, -30.0, 3, 1));
  // Ten heights back up, from -40 to -30, add 10 * 0.06 and give 0.66. The way counts from the
  // previous pointer position: measured from where the drag began, it would still point downwards
  // and leave the zoom at the floor.
  EXPECT_NEAR(w.zoom, 0.06 + 10 * 0.06, 1e-9);
  // The right button pans by the pointer's way over the zoom.
  w.zoom = 0.5;
  manager.on_mouse_event(canvas_pointer(0.5, 0.5, 0, 2));  // the press only takes the pointer
  EXPECT_EQ(manager.get_view_pan(0), (std::pair<double, double>{0.0, 0.0}));
  manager.on_mouse_event(canvas_pointer(0.6, 0.45, 3, 2));
  // The pointer moved by (0.1, -0.05). At zoom 0.5 that is (0.2, -0.1) of the picture, so the
  // picture keeps up with the pointer at any zoom.
  EXPECT_NEAR(w.pan_x, 0.1 / 0.5, 1e-9);
  EXPECT_NEAR(w.pan_y, -0.05 / 0.5, 1e-9);
  // Reset View: zoom and pan only.
  w.preview_mode = 1;
  // The tool, like the mode and the checkerboard, is given a value other than its default, so that
  // a reset reaching too far would be noticed.
  w.canvas_manipulation_tool = 0;
  w.checkerboard = true;
  oglui::event reset(2, pw_base + 50643032);
  reset.string_id = "";  // an empty text id means window 0
  EXPECT_TRUE(manager.oglui_callback(reset));
  EXPECT_EQ(w.zoom, 0.95);
  EXPECT_EQ(manager.get_view_pan(0), (std::pair<double, double>{0.0, 0.0}));
  EXPECT_EQ(w.preview_mode, 1);
  EXPECT_EQ(w.canvas_manipulation_tool, 0);
  EXPECT_TRUE(w.checkerboard);
}

TEST_F(preview_navigation, the_fx_tool_without_an_effect_clip_neither_zooms_nor_pans) {
  preview_window& w = manager.preview_windows[0];
  // The selected clip is a media clip, so there is no effect to receive the pointer. The tool must
  // still not fall back to navigation, neither for the wheel nor for the right drag.
  w.canvas_manipulation_tool = 3;
  manager.on_mouse_event(canvas_pointer(0.5, 0.5, 6, 1));
  manager.on_mouse_event(canvas_pointer(0.5, 0.5, 3, 2));
  manager.on_mouse_event(canvas_pointer(0.7, 0.7, 3, 2));
  EXPECT_EQ(w.zoom, 1.0);
  EXPECT_EQ(manager.get_view_pan(0), (std::pair<double, double>{0.0, 0.0}));
  // The 3D mode leaves the pointer alone.
  w.canvas_manipulation_tool = 1;
  // The tool is back at 1, with which the wheel does zoom in the 2D mode, so it is the 3D mode
  // alone that stops it here.
  w.preview_mode = 2;
  manager.on_mouse_event(canvas_pointer(0.5, 0.5, 6, 1));
  EXPECT_EQ(w.zoom, 1.0);
}

// An effect whose canvas hook records what it is handed.
class recording_effect : public media::fx::light_fx {
 public:
  recording_effect() : light_fx("recording", "recording", 0) {}
  void init_gl() override {}
  void free_gl() override {}
  void render(int, int) override {}
  bool on_mouse_event(oglui::mouse_state& m) override {
    // Keeps a copy of each state, so the case can look at it after the call has returned.
    // Returning true tells the caller that the effect has used the event.
    seen.push_back(m);
    return true;
  }
  std::vector<oglui::mouse_state> seen;
};

TEST_F(preview_navigation, the_fx_tool_hands_the_pointer_to_the_effect_in_the_clips_rectangle) {
  clip->set_kind(clip_kind_fx_stack);
  // The geometry is written again after the change of kind, so the rectangle maths below does not
  // depend on what the change left behind.
  clip->set_default_value(0, 0.5);
  clip->set_default_value(1, 0.5);
  clip->set_default_value(2, 0.4);
  clip->set_default_value(3, 0.4);
  auto effect = std::make_unique<recording_effect>();
  // The plain pointer is taken before ownership moves to the clip. It stays good for as long as
  // the clip keeps this effect.
  recording_effect* hook = effect.get();
  clip->state.fxs = std::move(effect);
  manager.preview_windows[0].canvas_manipulation_tool = 3;
  // The clip's top right corner is (0.7, 0.7): (1, 1) of its rectangle.
  manager.on_mouse_event(canvas_pointer(0.7, 0.7, 0, 0));
  ASSERT_EQ(hook->seen.size(), 1u);
  // The clip spans 0.3 to 0.7, so (0.7 - 0.3) / 0.4 = 1 on both axes, and that is scaled back to
  // the 640 x 480 view. The y of 480 at the top edge shows that the effect gets y upwards.
  EXPECT_NEAR(hook->seen[0].pointer.x(), 640, 2);
  EXPECT_NEAR(hook->seen[0].pointer.y(), 480, 2);
  EXPECT_EQ(hook->seen[0].state, 0);
  // The effect took the wheel: no zoom.
  manager.on_mouse_event(canvas_pointer(0.5, 0.5, 6, 1));
  EXPECT_EQ(manager.preview_windows[0].zoom, 1.0);
}

// The keyer's picker through the output view: the application marks the
// event as coming from it, the fx tool maps the pointer into the picture.
TEST_F(preview_navigation, a_ctrl_drag_on_the_output_view_reaches_the_keyer_of_the_selected_stack) {
  clip->set_kind(clip_kind_fx_stack);
  auto stack = std::make_unique<media::fx::stack_fx>();
  media::fx::stack_fx::entry entry;
  entry.fx = std::make_shared<media::fx::keyer_fx>();
  stack->entries.push_back(entry);
  // An entry has to be selected, as the pointer goes to the selected effect of the stack.
  stack->selected_index = 0;
  // The entry shares ownership of the keyer, so this pointer stays valid after the stack is moved
  // into the clip.
  auto* keyer = dynamic_cast<media::fx::keyer_fx*>(stack->entries[0].fx.get());
  clip->state.fxs = std::move(stack);
  manager.preview_windows[0].canvas_manipulation_tool = 3;
  // The same press is sent twice and differs only in its mark, so the mark is the one thing that
  // can start the picker.
  oglui::mouse_event press = canvas_pointer(0.5, 0.5, 0, 0, true);
  manager.on_mouse_event(press);
  EXPECT_FALSE(keyer->selecting) << "not marked as coming from the output view";
  press.output_view = true;
  manager.on_mouse_event(press);
  ASSERT_TRUE(keyer->selecting);
  // The clip's centre is the middle of its picture, y upwards.
  EXPECT_NEAR(keyer->selection_start[0], 0.5, 0.01);
  EXPECT_NEAR(keyer->selection_start[1], 0.5, 0.01);
  oglui::mouse_event move = canvas_pointer(0.6, 0.65, 3, 0, true);
  move.output_view = true;
  manager.on_mouse_event(move);
  // (0.6, 0.65) of the canvas is (0.75, 0.875) of the clip's rectangle.
  EXPECT_NEAR(keyer->selection_end[0], 0.75, 0.01);
  EXPECT_NEAR(keyer->selection_end[1], 0.875, 0.01);
  EXPECT_EQ(manager.preview_windows[0].zoom, 1.0);
}

// An effect that, like the keyer's picker, sets its own slider from a view
// event: the release's x over the view's width.
class picking_effect : public media::fx::light_fx {
 public:
  picking_effect() : light_fx("picking", "picking", 0) {
    // The parameter has id 2 and starts at 0.1, a value that the case's pick of 0.75 cannot be
    // mistaken for.
    add_parameter(media::fx::fx_parameter("picked", 2, media::fx::fx_parameter_type::slider, 0.1, 0.0, 1.0, 0.1, ""));
  }
  void init_gl() override {}
  void free_gl() override {}
  void render(int, int) override {}
  bool on_view_mouse_event(const oglui::mouse_event& e) override {
    // Acts on the release alone, so a press must leave no trace. The cast comes before the
    // division because both numbers are whole and would otherwise give 0 for nearly every
    // position.
    if (e.state == 1) set_parameter_value(2, static_cast<double>(e.x) / e.width, true);
    return true;
  }
};

// The clip's parameters drive its effects at every frame, so what the effect
// set under the fx tool becomes the clip's value, in one undo step.
TEST_F(preview_navigation, what_an_effect_sets_on_a_view_event_becomes_the_clips_value_with_undo) {
  clip->set_kind(clip_kind_fx_stack);
  auto stack = std::make_unique<media::fx::stack_fx>();
  media::fx::stack_fx::entry entry;
  entry.fx = std::make_shared<picking_effect>();
  // The clip sees a stack's parameters as entry id plus parameter id: 520 + 2 = 522, the number
  // used in the checks below.
  entry.id = 520;
  stack->entries.push_back(entry);
  stack->selected_index = 0;
  clip->state.fxs = std::move(stack);
  // Gives the clip its own values for the stack's parameters. It has to follow the move above, as
  // it works from the effects the clip holds.
  clip->add_stack_fx_keyframes();
  ASSERT_TRUE(clip->has_default_keyframe(522));
  ASSERT_DOUBLE_EQ(clip->get_default_value(522), 0.1);
  manager.preview_windows[0].canvas_manipulation_tool = 3;
  manager.on_mouse_event(canvas_pointer(0.5, 0.5, 0, 0));
  EXPECT_EQ(undo_stack()->get_undo_count(), 0u) << "nothing changed on the press";
  // (0.6, 0.5) of the canvas is 0.75 of the clip's rectangle.
  manager.on_mouse_event(canvas_pointer(0.6, 0.5, 1, 0));
  EXPECT_NEAR(clip->get_default_value(522), 0.75, 0.01);
  EXPECT_EQ(undo_stack()->get_undo_count(), 1u);
  // The next frame applies the clip's values: the pick stays.
  clip->apply_keyframed_values(timing::time(0.0));
  EXPECT_NEAR(clip->state.fxs->get_parameter(522).value, 0.75, 0.01);
  undo_stack()->undo();
  EXPECT_DOUBLE_EQ(clip->get_default_value(522), 0.1);
}

using preview_tools = preview_window_fixture;

TEST_F(preview_tools, the_right_edge_handle_widens_the_clip_around_its_centre_or_with_ctrl_from_its_left_edge) {
  // Handle 7 sits at the middle of the right edge: (0.7, 0.5).
  drag({0.7, 0.5}, {{0.75, 0.5}, {0.8, 0.5}});
  // The handle travels 0.1 in total. The left edge mirrors it around the fixed centre, so the
  // width grows by twice that, from 0.4 to 0.6.
  EXPECT_NEAR(value(2), 0.6, 1e-6);
  EXPECT_NEAR(value(3), 0.4, 1e-6);
  EXPECT_NEAR(value(0), 0.5, 1e-6);
  EXPECT_NEAR(value(1), 0.5, 1e-6);
  EXPECT_EQ(undo_stack()->get_undo_count(), 1u) << "one step for the whole drag";

  // With Ctrl the left edge stays: 0.1 wider, the centre 0.05 to the right.
  drag({0.8, 0.5}, {{0.9, 0.5}}, true);
  EXPECT_NEAR(value(2), 0.7, 1e-6);
  EXPECT_NEAR(value(0), 0.55, 1e-6);
  EXPECT_EQ(undo_stack()->get_undo_count(), 2u);
  // Takes back the Ctrl drag as a whole, both width and centre, and leaves the first drag's 0.6 in
  // place.
  undo_stack()->undo();
  EXPECT_NEAR(value(2), 0.6, 1e-6);
  EXPECT_NEAR(value(0), 0.5, 1e-6);
}

TEST_F(preview_tools, a_rotated_clip_resizes_along_its_own_axes_scaled_by_the_screen_aspect) {
  // A screen that is not square is needed here. Canvas coordinates are parts of the width on one
  // axis and of the height on the other, and a turned clip mixes the two.
  current->set_screen_resolution(root->screen_id, 1920, 1080);
  clip->set_default_value(123, 90.0);
  // Handle 8 (middle of the top edge) of a clip turned by 90 degrees; the
  // pointer moves 0.1 to the right: the top edge comes in.
  oglui::event e(4, pw_base + 50643061, 8);
  e.a_data = -0.1;
  e.b_data = 0.0;
  EXPECT_TRUE(manager.oglui_callback(e));
  EXPECT_NEAR(value(2), 0.4, 1e-9);
  // A tenth of the width is 192 pixels, which is about 0.178 of the 1080 lines. The opposite edge
  // mirrors it, so the height falls by about 0.356 to 0.044.
  EXPECT_NEAR(value(3), 0.4 - 2 * 0.1 * 1920.0 / 1080.0, 1e-9);
}

TEST_F(preview_tools, shift_keeps_the_ratio_of_the_size) {
  clip->set_default_value(2, 0.6);
  clip->set_default_value(3, 0.3);
  // Handle 4, the top right corner, at (0.8, 0.65), pulled out mostly to the right.
  drag({0.8, 0.65}, {{0.9, 0.67}}, false, true);
  EXPECT_NEAR(value(2) / value(3), 2.0, 1e-9);
  // The corner moves 0.1 to the right, so the width grows by 0.2 to 0.8. The height follows to 0.4
  // by the ratio 2:1, where the pointer's own 0.02 upwards would have given 0.34.
  EXPECT_NEAR(value(2), 0.8, 1e-3);
}

TEST_F(preview_tools, a_drag_on_a_paused_animated_clip_keys_the_current_time_under_one_undo_step) {
  clip->set_keyframes_enabled(0, true);
  clip->set_keyframes_enabled(1, true);
  data->master_clock.set_time_now(timing::time(2e6));
  // Remembered so that the undo can be shown to remove the new keyframe altogether, not just to
  // restore its value.
  const std::size_t keys_before = clip->get_keyframes(0).size();
  // The centre handle (9) moves the clip in three steps.
  drag({0.5, 0.5}, {{0.55, 0.5}, {0.6, 0.45}, {0.62, 0.4}});
  EXPECT_EQ(undo_stack()->get_undo_count(), 1u);
  const timing::time now = data->master_clock.get_current_time();
  ASSERT_NE(clip->find_keyframe_at(now, 0), nullptr);
  ASSERT_NE(clip->find_keyframe_at(now, 1), nullptr);
  // The key holds the last of the three positions: the moves rewrite one keyframe at the paused
  // time instead of leaving one each.
  EXPECT_NEAR(clip->find_keyframe_at(now, 0)->d_value, 0.62, 1e-3);
  EXPECT_NEAR(clip->find_keyframe_at(now, 1)->d_value, 0.4, 1e-3);
  // An animated parameter is edited through its keyframes, so the default value must stay as it
  // was.
  EXPECT_EQ(clip->get_default_value(0), 0.5);
  undo_stack()->undo();
  EXPECT_EQ(clip->get_keyframes(0).size(), keys_before);
  EXPECT_EQ(clip->find_keyframe_at(now, 0), nullptr);
}

TEST_F(preview_tools, a_playing_animated_clip_is_locked) {
  clip->set_keyframes_enabled(0, true);
  data->master_clock.play();
  EXPECT_TRUE(manager.is_transform_locked(0));
  // The handle is hit exactly as in the paused case, yet neither the clip nor the undo stack may
  // change.
  drag({0.5, 0.5}, {{0.6, 0.5}});
  EXPECT_EQ(undo_stack()->get_undo_count(), 0u);
  EXPECT_NEAR(clip->get_default_value(0), 0.5, 1e-12);
  // Not animated: free even while playing.
  clip->set_keyframes_enabled(0, false);
  EXPECT_FALSE(manager.is_transform_locked(0));
}

// An animated clip's geometry is locked while the show runs and free while
// it rests, a show never started (new, or stopped at its start) included.
TEST_F(preview_tools, an_animated_clip_is_locked_only_while_the_show_runs) {
  // Animated from the start, so the clock's state is the only thing that differs between the rows.
  clip->set_keyframes_enabled(0, true);
  const struct {
    const char* name;
    // A plain function pointer is enough, as the lambdas capture nothing and get the clock as an
    // argument.
    void (*bring)(time_engine&);
    bool locked;
  } rows[] = {
      {"never started", [](time_engine& c) { c.reset_transport(); }, false},
      {"playing", [](time_engine& c) { c.play(); }, true},
      {"paused", [](time_engine& c) { c.pause(); }, false},
      {"playing backwards", [](time_engine& c) { c.set_play_speed(-1.0); }, true},
      {"stopped at its start", [](time_engine& c) { c.reset_transport(); }, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one clock and run in order, each starting from the state the row before left.
    // The last one thus resets a clock that was running backwards, while the first resets the
    // fixture's paused one.
    r.bring(data->master_clock);
    EXPECT_EQ(manager.is_transform_locked(0), r.locked);
  }
}

TEST_F(preview_tools, a_path_point_drag_keys_the_other_axis_at_its_time) {
  clip->set_keyframes_enabled(0, true);
  clip->set_keyframes_enabled(1, true);
  // Only the horizontal axis gets a keyframe at this time. The vertical one has none, which is the
  // gap the drag must fill.
  container_keyframe* x1 = clip->add_keyframe_at(timing::time(1e6), 0);
  ASSERT_NE(x1, nullptr);
  x1->d_value = 0.3;
  // Nothing is drawn here, so the list of path points is built by hand. The drag event names its
  // point by the index in this list.
  manager.build_canvas_items(clip.get(), clip->get_keyframes(0), clip->get_keyframes(1), {0.0, 0.0});
  ASSERT_EQ(manager.canvas_keyframes.size(), 2u);
  ASSERT_EQ(manager.canvas_keyframes[1], x1);
  ASSERT_EQ(clip->find_keyframe_at(timing::time(1e6), 1), nullptr);
  // Index 1 picks the keyframe x1 from the list just built; b_data and c_data carry the point's
  // new horizontal and vertical position.
  oglui::event e(4, pw_base + 50643036, 1);
  e.a_data = 0;
  e.b_data = 0.35;
  e.c_data = 0.2;
  EXPECT_TRUE(manager.oglui_callback(e));
  EXPECT_EQ(x1->d_value, 0.35);
  EXPECT_TRUE(x1->selected);
  const container_keyframe* y1 = clip->find_keyframe_at(timing::time(1e6), 1);
  // The new vertical keyframe sits at x1's time. Both axes then have a key for the point, and the
  // whole drag still counts as one undo step.
  ASSERT_NE(y1, nullptr);
  EXPECT_EQ(y1->d_value, 0.2);
  EXPECT_EQ(undo_stack()->get_undo_count(), 1u);
}

TEST_F(preview_tools, a_double_click_keys_the_pointer_only_on_an_animated_position) {
  // The same double click is sent twice in this case. Here the position is not animated, so it
  // must leave keyframes, default value and undo stack alone.
  manager.on_mouse_event(canvas_pointer(0.25, 0.75, 4, 0));
  EXPECT_EQ(undo_stack()->get_undo_count(), 0u);
  EXPECT_EQ(clip->get_keyframes(0).size(), 1u) << "the default keyframe only";
  EXPECT_EQ(clip->get_default_value(0), 0.5);

  clip->set_keyframes_enabled(0, true);
  clip->set_keyframes_enabled(1, true);
  data->master_clock.set_time_now(timing::time(3e6));
  manager.on_mouse_event(canvas_pointer(0.25, 0.75, 4, 0));
  const timing::time now = data->master_clock.get_current_time();
  ASSERT_NE(clip->find_keyframe_at(now, 0), nullptr);
  EXPECT_NEAR(clip->find_keyframe_at(now, 0)->d_value, 0.25, 1e-3);
  // Both axes are keyed at the paused time from one click, and together they make a single undo
  // step.
  EXPECT_NEAR(clip->find_keyframe_at(now, 1)->d_value, 0.75, 1e-3);
  EXPECT_EQ(undo_stack()->get_undo_count(), 1u);
}

TEST_F(preview_tools, shift_double_click_on_a_path_point_moves_the_show_to_its_time) {
  // The clip does not start at zero, so a time wrongly counted from the clip's start would come
  // out different from the 3e6 expected below.
  clip->start = timing::time(1e6);
  clip->set_keyframes_enabled(0, true);
  clip->set_keyframes_enabled(1, true);
  clip->set_keyframe_value(0, true, timing::time(3e6), 0.2);
  clip->set_keyframe_value(1, true, timing::time(3e6), 0.8);
  // The click is matched against the path points, and these exist only after they are built, so
  // this comes before the pointer event.
  manager.build_canvas_items(clip.get(), clip->get_keyframes(0), clip->get_keyframes(1), {0.0, 0.0});
  ASSERT_EQ(manager.canvas_items.size(), 2u);
  manager.on_mouse_event(canvas_pointer(0.2, 0.8, 4, 0, false, true));
  // The wish to move the show leaves the manager as a report of kind 2 with the time as its
  // payload. It is no edit, so nothing may reach the undo stack.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].kind, 2);
  ASSERT_EQ(requested_times.size(), 1u);
  EXPECT_EQ(requested_times[0], timing::time(3e6));
  EXPECT_EQ(undo_stack()->get_undo_count(), 0u);
}

TEST_F(preview_tools, a_replayed_edit_changes_the_clip_and_records_nothing) {
  // Recording is switched off around the replay and on again right after it, since the stack is
  // shared with the other cases.
  undo_stack()->is_enable_ = false;
  oglui::event e(4, pw_base + 50643062, 0);
  e.a_data = 0.1;
  e.b_data = 0.2;
  // Marks the event as one that came over the network. It must change the clip like a local one,
  // here moving the centre to (0.1, 0.2).
  e.network_event = true;
  EXPECT_TRUE(manager.oglui_callback(e));
  undo_stack()->is_enable_ = true;
  EXPECT_EQ(clip->get_default_value(0), 0.1);
  EXPECT_EQ(clip->get_default_value(1), 0.2);
  EXPECT_EQ(undo_stack()->get_undo_count(), 0u);
}

// The panel of window 0 built by the manager.
class preview_panel : public preview_window_fixture {
 protected:
  void TearDown() override {
    // A case may have built one window, two or none, so both container ids are looked up and
    // missing ones are skipped. The windows go while the manager and the show they belong to still
    // exist.
    for (const int id : {pw_base + 37, pw_base + 38})
      if (oglui::item* w = toolkit()->get_item(id, oglui::type_widget))
        toolkit()->remove_container(dynamic_cast<oglui::container*>(w), true);
    preview_window_fixture::TearDown();
  }
  oglui::item* item(int offset, int window = 0) {
    // Looks inside one window's container, because the same item id occurs in each window and a
    // search through the whole toolkit could return the wrong one.
    return toolkit()->get_item_in_container(pw_base + 37 + window, pw_base + offset, 0);
  }
};

TEST_F(preview_panel, the_first_window_is_titled_by_screen_and_mode_and_names_its_window_on_every_item) {
  // Removes the window that the fixture added, so the one built next gets number 0 and is the only
  // record.
  manager.preview_windows.clear();
  oglui::container* window = manager.build_oglui_interface(nullptr, -1);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->get_id(), pw_base + 37);
  EXPECT_EQ(window->get_label(), "Preview - Root - Preview 2D");
  EXPECT_EQ(toolkit()->get_item(pw_base + 37, oglui::type_widget), window);
  oglui::item* view = item(127);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->get_type(), oglui::type_widget_gl);
  EXPECT_EQ(view->get_size(), oglui::vector2i(640, 480));
  EXPECT_EQ(view->get_min_size(), oglui::vector2i(630, 340));
  ASSERT_EQ(manager.preview_windows.size(), 1u);
  EXPECT_EQ(manager.preview_windows[0].base_container_id, pw_base + 37);
  for (const int offset : {127, 1848, 50643030, 50643032, 50643034, 50643064, 50643089, 50643090, 50643091}) {
    ASSERT_NE(item(offset), nullptr) << offset;
    // The text id is how an event finds its way back to its window, so an item without it could
    // not be told from its twin in another window.
    EXPECT_EQ(item(offset)->get_string_id(), "0") << offset;
  }
  auto* info = dynamic_cast<oglui::label*>(item(50643034));
  ASSERT_NE(info, nullptr);
  // No refresh has run yet, so this is the text the build puts in, with all three lines at zero.
  EXPECT_EQ(info->get_label(), "Screen : 0x0\nLayer : 0x0\nMedia : 0x0");
  // A second free-standing window is number 1.
  manager.build_oglui_interface(nullptr, -1);
  ASSERT_NE(item(127, 1), nullptr);
  EXPECT_EQ(item(127, 1)->get_string_id(), "1");
  EXPECT_EQ(manager.preview_windows.size(), 2u);
}

TEST_F(preview_panel, a_second_build_for_the_same_container_reuses_its_record) {
  manager.preview_windows.clear();
  auto* holder = new oglui::widget("Clip Editor", pw_base + 5000, true, true, false);
  toolkit()->add_container(holder);
  manager.build_oglui_interface(holder, pw_base + 5000);
  ASSERT_EQ(manager.preview_windows.size(), 1u);
  // A zoom other than the default marks the record. If the second build made a new one, the mark
  // would be gone.
  manager.preview_windows[0].zoom = 0.3;
  // Empties the holder but keeps it, so that the second build meets the same container id, which
  // is what the record is matched by.
  holder->delete_all_items(true);
  manager.build_oglui_interface(holder, pw_base + 5000);
  EXPECT_EQ(manager.preview_windows.size(), 1u);
  EXPECT_EQ(manager.preview_windows[0].zoom, 0.3);
  EXPECT_EQ(manager.preview_windows[0].base_container_id, pw_base + 5000);
  // TearDown looks just for the two free-standing windows, so this container has to be removed
  // here.
  toolkit()->remove_container(holder, true);
}

TEST_F(preview_panel, the_modes_and_tools_show_their_items_and_the_display_menu) {
  manager.preview_windows.clear();
  manager.build_oglui_interface(nullptr, -1);
  // Sends a change for window 0 as the toolkit would, and also requires that the manager reports
  // the event as handled.
  const auto send = [&](int offset, int value) {
    oglui::event e(12, pw_base + offset, value);
    e.string_id = "0";
    EXPECT_TRUE(manager.oglui_callback(e));
  };
  EXPECT_FALSE(item(50643089)->is_visible());
  EXPECT_TRUE(item(50643090)->is_visible());
  EXPECT_FALSE(item(50643091)->is_visible());
  send(1848, 1);  // Layer View
  EXPECT_EQ(manager.get_preview_mode(0), 1);
  EXPECT_TRUE(item(50643089)->is_visible());
  EXPECT_FALSE(item(50643090)->is_visible());
  EXPECT_FALSE(item(50643091)->is_visible());
  EXPECT_FALSE(item(50643030)->is_visible());
  EXPECT_TRUE(item(50643032)->is_visible());
  send(1848, 2);  // Preview 3D
  EXPECT_FALSE(item(50643032)->is_visible());
  send(1848, 0);
  // "UV Preview" brings the blend slider, whose value becomes the UV blend.
  oglui::event uv(3, pw_base + 50643090, true);
  EXPECT_TRUE(manager.oglui_callback(uv));
  EXPECT_TRUE(item(50643091)->is_visible());
  // The slider is set first, and the event then carries 0. That the blend becomes 0.25 shows that
  // the manager reads the slider itself and not the event's value.
  dynamic_cast<oglui::slider*>(item(50643091))->set_value(0.25, false);
  send(50643091, 0);
  EXPECT_EQ(manager.preview_windows[0].uv_blend, 0.25);

  ASSERT_NE(manager.canvas_menu, nullptr);
  EXPECT_EQ(item(127)->get_contextual_menu(), manager.canvas_menu);
  send(50643030, 0);  // No Transform
  EXPECT_EQ(manager.get_canvas_tool(0), 0);
  // With tool 0 the canvas gives up its menu; choosing tool 1 again must bring back the very same
  // one.
  EXPECT_EQ(item(127)->get_contextual_menu(), nullptr);
  send(50643030, 1);
  EXPECT_EQ(item(127)->get_contextual_menu(), manager.canvas_menu);

  // The display options.
  oglui::event boxes(30, pw_base + 50643057, false);
  EXPECT_TRUE(manager.oglui_callback(boxes));
  EXPECT_FALSE(manager.preview_windows[0].show_item_boxes);
  oglui::event points(30, pw_base + 50643058, false);
  EXPECT_TRUE(manager.oglui_callback(points));
  EXPECT_FALSE(manager.preview_windows[0].show_item_points);
  // A resize of the view puts the Tools panel on its corner and asks for a layout.
  item(50643064)->set_position(300, 300);
  oglui::event resized(17, pw_base + 127);
  resized.event_type = oglui::event_type::resize;
  EXPECT_TRUE(manager.oglui_callback(resized));
  EXPECT_EQ(item(50643064)->get_position(), item(127)->get_position() + oglui::vector2i(2, 2));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().kind, 7);
  EXPECT_EQ(reports.back().modules.get_bits(), 128u);
  // Other ids are not the preview's.
  oglui::event other(2, pw_base + 50643100);
  // False means not handled, which leaves the event to whoever else may want it.
  EXPECT_FALSE(manager.oglui_callback(other));
}

TEST_F(preview_panel, the_refresh_writes_title_and_info_and_skips_a_minimised_window) {
  manager.preview_windows.clear();
  oglui::container* window = manager.build_oglui_interface(nullptr, -1);
  current->set_screen_resolution(root->screen_id, 1920, 1080);
  clip->set_default_value(2, 0.5);
  clip->set_default_value(3, 0.5);
  // The layer's line in the text is worked out from the values in force, so the new size is
  // applied before the text is asked for.
  clip->apply_keyframed_values(timing::time(0.0));
  // No layer is current yet, so the text ends after the screen's line.
  EXPECT_EQ(preview_window_manager::get_info_text(*current, *root), "Screen : 1920x1080");
  root->current_layer_id = row->id;
  row->current_container_id = clip->id;
  ASSERT_NE(row->get_current_container(), nullptr);
  const std::string with_layer = preview_window_manager::get_info_text(*current, *root);
  // Half of 1920 x 1080 is 960 x 540. The media line is checked apart from this, against the
  // layer's real texture size.
  EXPECT_EQ(with_layer.substr(0, with_layer.find("\nMedia : ")), "Screen : 1920x1080\nLayer : 960x540");
  EXPECT_EQ(with_layer.substr(with_layer.find("\nMedia : ")),
            "\nMedia : " + std::to_string(row->output_texture.get_width()) + "x" +
                std::to_string(row->output_texture.get_height()));

  // A mode number without a name: the title then ends after the screen's name instead of showing a
  // wrong or empty mode.
  manager.preview_windows[0].preview_mode = 7;
  manager.update_oglui_interface();
  EXPECT_EQ(window->get_label(), "Preview - Root");
  EXPECT_EQ(item(50643034)->get_label(), with_layer);
  // Minimised: the texts stay as they were.
  window->minimize();
  // Together with the cleared current layer below, this would alter both the title and the info
  // text if the refresh still reached the window.
  manager.preview_windows[0].preview_mode = 1;
  root->current_layer_id = -1;
  manager.update_oglui_interface();
  EXPECT_EQ(window->get_label(), "Preview - Root");
  EXPECT_EQ(item(50643034)->get_label(), with_layer);
}

}  // namespace
}  // namespace oxel::show
