/*
 * Checks how buttons answer pointer messages and which sizes and vertices they produce, without
 * reading any pixels. The input tests send presses, drags and releases through the interface in
 * surface coordinates, then look at the button's pressed state and at the events recorded by the
 * fixture. The shape tests use buttons outside any window and compare their size after a style
 * change, or the vertices copied out of their buffer. Skin pictures have to be set before the
 * style or the geometry that takes its measures from them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_test_support.h"
#include "pointer_test_support.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/button_variants.h"
#include "oxel/gl/ui/oglui/skin_texture.h"

namespace oxel::oglui {
namespace {

using test::double_click;
using test::drag;
using test::event_recording_fixture;
using test::fake_input;
using test::input_panel;
using test::oglui_fixture;
using test::press;
using test::release;
using test::ui;
using test::window_at;

// A button whose vertices the test reads.
class button_probe : public button {
 public:
  using button::button;
  // Builds the geometry for the current state and returns a copy of it. The copy is made while the
  // buffer is mapped, because the mapped pointer is no longer valid after unmap_buffer.
  std::vector<gl::vertex_t2f_v2f> built() {
    init_geometry();
    build_geometry();
    gl::vertex_t2f_v2f* v = vertices_.map_buffer();
    std::vector<gl::vertex_t2f_v2f> out(v, v + vertices_.get_size());
    vertices_.unmap_buffer();
    return out;
  }
  // Changes the flag alone; vertices already read stay as they were until built() is called again.
  void press_look(bool on) { pressed_ = on; }
};

// A button 60 x 20 at (50, 40) of an 800 x 600 surface, in a window at the origin.
class button_input : public event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    // A window at the origin makes the button's position its surface position, so it covers x 50
    // to 110 and y 40 to 60.
    window = window_at(1, {0, 0}, {300, 300});
    target = new button("Go", 7);
    window->add_item(target);
    target->set_position(50, 40);
    target->set_size(60, 20);
    target->set_string_id("go");
  }
  // Counts the button_pressed events of one id, so two buttons can be told apart and events of
  // other kinds do not disturb the count.
  int clicks(int id = 7) const {
    int count = 0;
    for (const event& e : events)
      if (e.id == id && e.event_type == event_type::button_pressed) ++count;
    return count;
  }

  fake_input keyboard;
  input_panel* window = nullptr;
  button* target = nullptr;
};

TEST_F(button_input, a_click_posts_one_button_pressed_event_with_the_buttons_ids) {
  ui().on_mouse_button(60, 50, 0, press);
  EXPECT_TRUE(target->is_pressed());
  EXPECT_TRUE(events.empty()) << "nothing before the release";
  ui().on_mouse_button(60, 50, 0, release);
  // Stops the test here if the count is wrong, because events[0] is read next.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, type_button);
  EXPECT_EQ(events[0].id, 7);
  EXPECT_EQ(events[0].string_id, "go");
  EXPECT_EQ(events[0].event_type, event_type::button_pressed);
  EXPECT_EQ(events[0].event_name, "Go");
  EXPECT_FALSE(target->is_pressed());
  // The press position outlasts the release.
  EXPECT_EQ(target->get_press_position(), vector2i(60, 50));
}

// One way of the pointer from press to release, with the pressed state expected just before the
// release and the number of clicks after it.
struct pointer_path {
  const char* name;
  // Surface points after the press at (60, 50): drags, then the release.
  std::vector<vector2i> drags;
  vector2i release_at;
  bool pressed_after_drags;
  int clicks;
};

void PrintTo(const pointer_path& p, std::ostream* os) { *os << p.name; }

class button_paths : public button_input, public ::testing::WithParamInterface<pointer_path> {};

TEST_P(button_paths, only_a_release_inside_clicks) {
  const pointer_path& p = GetParam();
  ui().on_mouse_button(60, 50, 0, press);
  for (const vector2i& at : p.drags) ui().on_mouse_button(at.x(), at.y(), -1, drag);
  // Has to be read before the release, which ends the pressed state in every case.
  EXPECT_EQ(target->is_pressed(), p.pressed_after_drags);
  ui().on_mouse_button(p.release_at.x(), p.release_at.y(), 0, release);
  EXPECT_EQ(clicks(), p.clicks);
  EXPECT_FALSE(target->is_pressed());
}

// The button ends at x = 110. A drag to 200 ends the pressed state and one back to 70 restores it.
// In the last row no drag is sent, so the button is still pressed when the release comes at 111,
// and the release point alone prevents the click.
INSTANTIATE_TEST_SUITE_P(
    button, button_paths,
    ::testing::Values(pointer_path{"release_outside", {{200, 50}}, {200, 50}, false, 0},
                      pointer_path{"out_and_back_in", {{200, 50}, {70, 55}}, {70, 55}, true, 1},
                      // Both edges belong to the button: 50 + 60 and 40 + 20.
                      pointer_path{"release_on_far_edges", {{110, 60}}, {110, 60}, true, 1},
                      pointer_path{"release_one_past_the_edge", {}, {111, 60}, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two quick clicks near each other come as a click and a double click: on
// the button next to the first one the second is that button's own click.
TEST_F(button_input, a_quick_click_on_the_neighbouring_button_is_its_click_and_a_double_click_clicks_twice) {
  auto* next = new button("Stop", 8);
  window->add_item(next);
  // The neighbour covers x 115 to 175 and the first button ends at 110, so the second click at 125
  // can belong to the neighbour alone.
  next->set_position(115, 40);
  next->set_size(60, 20);
  ui().on_mouse_button(100, 50, 0, press);
  ui().on_mouse_button(100, 50, 0, release);
  ui().on_mouse_button(125, 50, 0, double_click);
  EXPECT_TRUE(next->is_pressed());
  EXPECT_EQ(next->get_press_position(), vector2i(125, 50));
  EXPECT_FALSE(target->is_pressed());
  ui().on_mouse_button(125, 50, 0, release);
  EXPECT_EQ(clicks(7), 1);
  EXPECT_EQ(clicks(8), 1);

  // Emptied so that the second half counts from zero: one click from press and release, one from
  // double click and release.
  events.clear();
  ui().on_mouse_button(60, 50, 0, press);
  ui().on_mouse_button(60, 50, 0, release);
  ui().on_mouse_button(62, 51, 0, double_click);
  ui().on_mouse_button(62, 51, 0, release);
  EXPECT_EQ(clicks(7), 2) << "the double click presses the button again";
  EXPECT_EQ(clicks(8), 0);
}

// The action moves from the release to the press; the count after the release shows that it is not
// posted a second time.
TEST_F(button_input, action_on_press_posts_on_the_press_and_nothing_on_the_release) {
  target->set_action_on_mouse_down(true);
  ui().on_mouse_button(60, 50, 0, press);
  EXPECT_EQ(clicks(), 1);
  ui().on_mouse_button(60, 50, 0, release);
  EXPECT_EQ(clicks(), 1);
}

// Tries the guard in both modes, first with the action on the release and then on the press. One
// count at the end covers both clicks.
TEST_F(button_input, a_guarded_action_does_not_run_on_the_click_itself) {
  target->set_action_confirmation(true);
  ui().on_mouse_button(60, 50, 0, press);
  ui().on_mouse_button(60, 50, 0, release);
  target->set_action_on_mouse_down(true);
  ui().on_mouse_button(60, 50, 0, press);
  ui().on_mouse_button(60, 50, 0, release);
  EXPECT_EQ(clicks(), 0);
}

// A result of false means that the interface did not take the message. The left press at the same
// point comes last and shows that the button was indeed hit.
TEST_F(button_input, a_right_press_is_not_taken) {
  EXPECT_FALSE(ui().on_mouse_button(60, 50, 2, press));
  EXPECT_FALSE(target->is_pressed());
  EXPECT_FALSE(ui().on_mouse_button(60, 50, 2, release));
  EXPECT_EQ(clicks(), 0);
  EXPECT_TRUE(ui().on_mouse_button(60, 50, 0, press)) << "the left one is";
}

TEST_F(button_input, expand_button_posts_its_rows_id_and_relay_button_passes_hover_to_its_parent) {
  auto* expand = new expand_button();
  window->add_item(expand);
  expand->set_position(0, 100);
  expand->set_size(12, 12);
  // The event carries this id, so its receiver learns which row to expand or collapse.
  expand->set_target_id(4);
  auto* relay = new hover_relay_button();
  window->add_item(relay);
  relay->set_position(100, 100);
  relay->set_size(12, 12);

  ui().on_mouse_button(5, 105, 0, press);
  ui().on_mouse_button(5, 105, 0, release);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 4);
  EXPECT_EQ(events[0].type, type_button);
  EXPECT_EQ(events[0].event_type, event_type::button_pressed);

  ui().on_mouse_move(105, 105);
  EXPECT_TRUE(relay->is_hovered());
  EXPECT_TRUE(window->is_hovered()) << "the parent is told of the enter";
  // This point lies outside both the small button and the 300 x 300 window.
  ui().on_mouse_move(500, 500);
  EXPECT_FALSE(relay->is_hovered());
  EXPECT_FALSE(window->is_hovered()) << "and of the leave";
}

class button_shape : public oglui_fixture {};

TEST_F(button_shape, stretching_styles_keep_the_size_and_pictured_styles_take_their_pictures) {
  // The bytes can stay zero because the test uses just the picture's size of 24 x 18.
  ui().get_skin().set_texture(make_picture_skin_texture(picture<4>(24, 18, std::vector<std::uint8_t>(24 * 18 * 4))),
                              23, skin_state_free, 0);
  button b("b", 1);
  b.set_size(70, 20);
  for (const int style : {1, 15, 46}) {
    b.set_style(style);
    EXPECT_TRUE(b.stretchable_flag()) << style;
    EXPECT_EQ(b.get_size(), vector2i(70, 20)) << style;
  }
  // No picture was set for style 99, so there is no size to take over and 70 x 20 stays.
  b.set_style(99);
  EXPECT_FALSE(b.stretchable_flag()) << "a style without picture still draws no text";
  EXPECT_EQ(b.get_size(), vector2i(70, 20)) << "and keeps the size";
  b.set_style(23);
  EXPECT_EQ(b.get_size(), vector2i(24, 18));
  EXPECT_EQ(b.get_style(), 23);
}

// The strip is four columns of two vertices, top then bottom, which makes 8. Its ends are 10
// pixels wide and use 10 of the 40 picture columns, so the texture is cut at 0.25 and 0.75. At a
// width of 15 the right end starts at 15 - 10 = 5, left of where the left end stops at 10.
TEST_F(button_shape, strip_geometry_keeps_ten_pixel_ends_even_when_they_overlap_and_flips_when_pressed) {
  ui().get_skin().set_texture(make_picture_skin_texture(picture<4>(40, 8, std::vector<std::uint8_t>(40 * 8 * 4))),
                              1, skin_state_free, 0);
  button_probe b("b", 1);
  b.set_size(15, 20);
  const std::vector<gl::vertex_t2f_v2f> v = b.built();
  ASSERT_EQ(v.size(), 8u);
  const float xs[4] = {0, 10, 5, 15};
  const float us[4] = {0, 0.25f, 0.75f, 1};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(v[2 * i].x, xs[i]);
    EXPECT_FLOAT_EQ(v[2 * i].y, 0);
    EXPECT_FLOAT_EQ(v[2 * i + 1].y, 20);
    EXPECT_FLOAT_EQ(v[2 * i].s, us[i]);
    EXPECT_FLOAT_EQ(v[2 * i].t, 0);
    EXPECT_FLOAT_EQ(v[2 * i + 1].t, 1);
  }
  b.press_look(true);
  // The flip is part of the texture coordinates, so the geometry has to be built again to show it:
  // top and bottom swap their t.
  const std::vector<gl::vertex_t2f_v2f> pressed = b.built();
  EXPECT_FLOAT_EQ(pressed[0].t, 1);
  EXPECT_FLOAT_EQ(pressed[1].t, 0);
}

// Without a picture there is no width to divide by, and the texture coordinates are all expected
// to be 0.
TEST_F(button_shape, strip_without_picture_has_zero_texture_span_and_framed_style_an_inset_rectangle) {
  button_probe strip("b", 1);
  strip.set_size(50, 20);
  const std::vector<gl::vertex_t2f_v2f> bare = strip.built();
  for (const auto& vertex : bare) {
    EXPECT_FLOAT_EQ(vertex.s, 0);
    EXPECT_FLOAT_EQ(vertex.t, 0);
  }
  button_probe framed("f", 2);
  framed.set_style(15);
  framed.set_size(50, 20);
  const std::vector<gl::vertex_t2f_v2f> v = framed.built();
  // The outer rectangle comes first, then one inset by a pixel on every side: 50 - 1 = 49 and 20 -
  // 1 = 19. The corners run top left, bottom left, top right, bottom right.
  const float expected[8][2] = {{0, 0}, {0, 20}, {50, 0}, {50, 20}, {1, 1}, {1, 19}, {49, 1}, {49, 19}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
  }
}

}  // namespace
}  // namespace oxel::oglui
