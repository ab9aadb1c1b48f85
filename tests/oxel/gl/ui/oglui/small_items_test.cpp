/*
 * Checks the line, the icon and the custom item without looking at pixels: the line's vertices,
 * the icon's fitting arithmetic, and the events and callbacks that pointer messages lead to.
 * Messages go in through the surface, which hands them to the item under the pointer. The parent
 * window records in its seen list what an item passes on, so that list tells a message the item
 * took from one it forwarded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_test_support.h"
#include "pointer_test_support.h"
#include "oxel/gl/ui/oglui/custom_item.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/icon_internal.h"
#include "oxel/gl/ui/oglui/line.h"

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

// A line whose vertices the test reads.
class line_probe : public line {
 public:
  using line::line;
  // Builds the geometry without drawing a frame. The vertices are copied while the buffer is
  // mapped, since the pointer is no longer valid after the unmapping.
  std::vector<gl::vertex_2f> built() {
    init_geometry();
    build_geometry();
    gl::vertex_2f* v = vertices_.map_buffer();
    std::vector<gl::vertex_2f> out(v, v + vertices_.get_size());
    vertices_.unmap_buffer();
    return out;
  }
};

class small_items : public event_recording_fixture {
 protected:
  // The window starts at the surface's origin, so an item's position in it is also its place in
  // surface coordinates.
  void SetUp() override {
    event_recording_fixture::SetUp();
    window = window_at(1, {0, 0}, {400, 400});
  }
  fake_input keyboard;
  input_panel* window = nullptr;
};

TEST_F(small_items, horizontal_line_is_centred_with_grip_points_below_its_middle) {
  line_probe l(100, 8, 2.0f, false, 3);
  const std::vector<gl::vertex_2f> v = l.built();
  ASSERT_EQ(v.size(), 7u);
  // Four corners of the bar, then three grip points. Centring 2 in a height of 8 gives y from 3 to
  // 5; the points sit at y = 7, 4 pixels apart around x = 50. They are in the buffer although
  // nothing made this line manipulable.
  const float expected[7][2] = {{0, 3}, {0, 5}, {100, 3}, {100, 5}, {46, 7}, {50, 7}, {54, 7}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
  }
  line_probe upright(8, 50, 3.0f, true, 4);
  const std::vector<gl::vertex_2f> u = upright.built();
  // A thickness of 3 in a width of 8 leaves 2.5 on either side; the halves are kept and not
  // rounded.
  EXPECT_FLOAT_EQ(u[0].x, 2.5f);
  EXPECT_FLOAT_EQ(u[3].x, 5.5f);
  EXPECT_FLOAT_EQ(u[3].y, 50.0f);
}

TEST_F(small_items, line_defaults_and_cursor_follow_direction_and_manipulability) {
  // The constructor with a name alone gives a fixed horizontal line. The resize cursor appears
  // once the line can be moved and points across it: up and down for a horizontal line, sideways
  // for a vertical one.
  line named("split", 5);
  EXPECT_EQ(named.get_size(), vector2i(120, 8));
  EXPECT_EQ(named.get_type(), type_line);
  EXPECT_EQ(named.get_cursor(), cursor_arrow);
  named.set_manipulable(true);
  EXPECT_EQ(named.get_cursor(), cursor_size_ns);
  named.set_vertical(true);
  EXPECT_EQ(named.get_cursor(), cursor_size_we);
  named.set_manipulable(false);
  EXPECT_EQ(named.get_cursor(), cursor_arrow);
}

// a and b are the values expected in the a_data and b_data of the move event.
struct drag_case {
  const char* name;
  bool vertical;
  double a;
  double b;
};

// GoogleTest finds this by the argument's type and prints the case name in messages instead of the
// raw bytes.
void PrintTo(const drag_case& c, std::ostream* os) { *os << c.name; }

// The fixture is already a test class, so the parameter comes in through the interface;
// TestWithParam would add a second test base.
class line_drag : public small_items, public ::testing::WithParamInterface<drag_case> {};

TEST_P(line_drag, each_step_posts_the_displacement_across_the_line) {
  const drag_case& c = GetParam();
  auto* l = new line(c.vertical ? 8 : 100, c.vertical ? 100 : 8, 1.0f, c.vertical, 6);
  window->add_item(l);
  l->set_position(50, 50);
  // Without this the line would take the messages and post nothing.
  l->set_manipulable(true);
  ui().on_mouse_button(54, 54, 0, press);
  // The pointer moves by (5, 3). A vertical line reports just the 5 in x and a horizontal one just
  // the 3 in y; the part along the line is reported as 0.
  ui().on_mouse_button(59, 57, -1, drag);
  ui().on_mouse_button(59, 57, 0, release);
  ASSERT_EQ(events.size(), 2u) << "one per drag step and one for the release";
  EXPECT_EQ(events[0].type, type_line);
  EXPECT_EQ(events[0].event_type, event_type::move);
  EXPECT_EQ(events[0].a_data, c.a);
  EXPECT_EQ(events[0].b_data, c.b);
  EXPECT_EQ(events[1].a_data, 0.0) << "the release moved no further";
  EXPECT_EQ(events[1].b_data, 0.0);
  EXPECT_FALSE(l->is_dragging());
}

// The generator turns the case name into the suffix of the test name, so names must consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(line, line_drag,
                         ::testing::Values(drag_case{"vertical", true, 5.0, 0.0},
                                           drag_case{"horizontal", false, 0.0, 3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(small_items, a_fixed_line_takes_the_pointer_but_reports_nothing) {
  auto* l = new line(100, 8, 1.0f, false, 6);
  window->add_item(l);
  l->set_position(50, 50);
  // The window would accept and record any message handed on to it, so its empty list shows that
  // the fixed line kept them.
  window->consumes = true;
  EXPECT_TRUE(ui().on_mouse_button(54, 54, 0, press));
  ui().on_mouse_button(70, 60, -1, drag);
  ui().on_mouse_button(70, 60, 0, release);
  ui().on_mouse_button(54, 54, 0, double_click);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(window->seen.empty()) << "the line handles the messages itself";
  l->set_manipulable(true);
  ui().on_mouse_button(54, 54, 0, press);
  ui().on_mouse_button(54, 54, 0, release);
  ui().on_mouse_button(54, 54, 0, double_click);
  // The press posts nothing itself: the release gives the zero move and the double click the
  // second event.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event_type, event_type::move) << "a click without motion moves by zero";
  EXPECT_EQ(events[1].event_type, event_type::mouse_double_click);
}

struct fit_case {
  const char* name;
  vector2i item;
  vector2i texture;
  detail::icon_placement expected;
};

// Same purpose as the printer for the drag cases.
void PrintTo(const fit_case& c, std::ostream* os) { *os << c.name; }

class icon_fit : public ::testing::TestWithParam<fit_case> {};

// Calls the fitting function directly, so no icon, window or texture is needed.
TEST_P(icon_fit, keeps_the_ratio_inside_the_item_and_centres_the_rest) {
  const fit_case& c = GetParam();
  const detail::icon_placement p = detail::fit_icon_texture(c.item, c.texture);
  EXPECT_FLOAT_EQ(p.x, c.expected.x);
  EXPECT_FLOAT_EQ(p.y, c.expected.y);
  EXPECT_FLOAT_EQ(p.width, c.expected.width);
  EXPECT_FLOAT_EQ(p.height, c.expected.height);
}

// The smaller of the two scales wins and the spare room is halved and cut to whole pixels. A 100 x
// 200 texture in 100 x 50 becomes 25 x 50 at x = 37, from 37.5; a 400 x 100 one becomes 100 x 25
// at y = 12. A texture of size 0 has no ratio to keep, so it gets the whole item.
INSTANTIATE_TEST_SUITE_P(
    icon, icon_fit,
    ::testing::Values(fit_case{"wide_texture_fills", {100, 50}, {200, 100}, {0, 0, 100, 50}},
                      fit_case{"tall_texture_is_centred_across", {100, 50}, {100, 200}, {37, 0, 25, 50}},
                      fit_case{"wider_texture_is_centred_down", {100, 50}, {400, 100}, {0, 12, 100, 25}},
                      fit_case{"tall_texture_in_a_narrow_item", {20, 100}, {50, 100}, {0, 30, 20, 40}},
                      fit_case{"empty_texture_takes_the_item", {30, 30}, {0, 0}, {0, 0, 30, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

// A custom item that hands the pointer messages it does not take to its parent.
class forwarding_custom_item : public custom_item {
 public:
  // Sets the inherited flag, which a plain custom_item in this test leaves as it is.
  forwarding_custom_item(const std::string& name, int id) : custom_item(name, id) {
    forward_mouse_to_parent_ = true;
  }
};

TEST_F(small_items, custom_item_hands_drawing_and_pointer_to_its_callbacks_and_passes_without_one) {
  auto* custom = new forwarding_custom_item("plot", 9);
  window->add_item(custom);
  custom->set_position(10, 10);
  custom->set_size(50, 40);
  custom->set_string_id("p");
  window->consumes = true;
  ui().on_mouse_button(20, 20, 0, press);
  ui().on_mouse_button(20, 20, 0, release);
  EXPECT_EQ(window->seen.size(), 2u) << "without a callback the parent gets the messages";

  // Stands alone without a parent, so the result comes from the item itself.
  custom_item fixed("fixed", 10);
  mouse_state m;
  EXPECT_FALSE(fixed.on_mouse(m)) << "not handled without a callback";

  std::vector<std::string> calls;
  // Each callback appends a line of text to one list, so a single comparison covers the arguments,
  // the number of calls and their order. The list is captured by reference and has to outlive the
  // calls.
  custom->set_mouse_callback([&calls](int id, const std::string& sid, mouse_state& m) {
    calls.push_back(std::to_string(id) + sid + ":" + std::to_string(m.state) + "@" +
                    std::to_string(m.pointer_local.x()) + "," + std::to_string(m.pointer_local.y()));
    return true;
  });
  custom->set_draw_callback([&calls](int id, const std::string& sid, int x, int y, int w, int h, float a) {
    calls.push_back("draw " + std::to_string(id) + sid + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(a));
  });
  // The pointer at (25, 30) less the item's position (10, 10) is the local point (15, 20).
  ui().on_mouse_button(25, 30, 0, press);
  // Called directly and not by way of a frame, so the position and the alpha are exactly the ones
  // passed in, while 50x40 is the item's own size.
  custom->draw(vector2i(3, 4), 0.5f);
  EXPECT_EQ(calls, (std::vector<std::string>{"9p:0@15,20", "draw 9p 3 4 50x40 0.500000"}));
}

}  // namespace
}  // namespace oxel::oglui
