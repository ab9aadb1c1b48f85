/*
 * Calls setters and pickers of the toolkit's items and reads the outcome back through their
 * getters: choice, size, texts, camera angles, tooltip. Each test builds its own items on top of
 * oglui_fixture. The style test also loads a skin into the shared object behind test::ui() and
 * takes its expected sizes from it, so the load must come before the sizes are asked for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/status_bar.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_item;

// The first two fields go into the call; found is its expected return value and selected the index
// expected afterwards, -1 standing for no choice.
struct combo_pick_case {
  int id;
  const char* name;
  bool found;
  int selected;
};

class combo_pick : public oglui_fixture, public ::testing::WithParamInterface<combo_pick_case> {};

TEST_P(combo_pick, needs_both_the_id_and_the_name) {
  combo c("Mode", 1);
  c.add_item(combo_item("a", 11));
  c.add_item(combo_item("b", 12));
  c.add_item(combo_item("b", 13));
  // A choice is made beforehand, so the -1 after a miss shows that the call itself cleared index
  // 0.
  c.set_selected_index(0);
  EXPECT_EQ(c.select_by_id_and_name(GetParam().id, GetParam().name), GetParam().found);
  EXPECT_EQ(c.get_selected_index(), GetParam().selected) << "a miss leaves no choice";
}

// Ids 12 and 13 share the name "b", so 13 must reach index 2 past index 1. The misses pair an id
// with another item's name (11 with "b"), use an id that is not there (14), or differ in case only
// ("A").
INSTANTIATE_TEST_SUITE_P(cases, combo_pick,
                         ::testing::Values(combo_pick_case{13, "b", true, 2}, combo_pick_case{12, "b", true, 1},
                                           combo_pick_case{11, "b", false, -1}, combo_pick_case{14, "a", false, -1},
                                           combo_pick_case{11, "A", false, -1}));

TEST_F(oglui_fixture, a_direct_width_ignores_bounds_and_non_positive_widths) {
  probe_item it("it", 1);
  it.set_max_size(50, 50);
  it.set_size(40, 20);
  it.set_width_direct(120);
  EXPECT_EQ(it.get_size(), vector2i(120, 20)) << "no clamping to the maximum";
  // Neither 0 nor -5 may change the width: the 120 from the call above stays.
  it.set_width_direct(0);
  it.set_width_direct(-5);
  EXPECT_EQ(it.get_size().x(), 120);
}

TEST_F(oglui_fixture, the_status_bar_texts_go_to_their_fields_and_the_slider_keeps_its_default) {
  status_bar bar("status", 3);
  bar.set_status_text("Saving");
  bar.set_info_text("3 cues");
  bar.set_clock_text("12:00");
  EXPECT_EQ(bar.get_field_1()->get_label(), "Saving");
  EXPECT_EQ(bar.get_field_2()->get_label(), "3 cues");
  EXPECT_EQ(bar.get_field_3()->get_label(), "12:00");
  slider s("Gain", 2, 0.5, 0.0, 1.0);
  s.set_default_value(0.75);
  EXPECT_DOUBLE_EQ(s.get_default_value(), 0.75);
  EXPECT_DOUBLE_EQ(s.get_value(), 0.5) << "only stored";
}

}  // namespace
}  // namespace oxel::oglui

namespace oxel::oglui {
namespace {

// The eye comes back from the angles and distance that look_at derives.
TEST_F(oglui_fixture, look_at_frames_the_centre_from_the_eye) {
  struct framing {
    view_control_widget::vector3d eye, centre;
    double distance, yaw, pitch;
  };
  const double pi = std::acos(-1.0);
  // Yaw turns from +z towards +x and pitch rises towards +y. For the eye (3, 4, 0) the horizontal
  // distance is 3, so the distance is 5, yaw pi / 2 and pitch atan2(4, 3). Straight above, or with
  // eye and centre equal, there is no horizontal direction and yaw is 0.
  const framing cases[] = {
      {{0, 0, 5}, {0, 0, 0}, 5, 0, 0},
      {{1, 2, 3}, {1, 2, -1}, 4, 0, 0},
      {{3, 0, 0}, {0, 0, 0}, 3, pi / 2, 0},
      {{0, 0, -2}, {0, 0, 0}, 2, pi, 0},
      {{0, 4, 0}, {0, 0, 0}, 4, 0, pi / 2},
      {{3, 4, 0}, {0, 0, 0}, 5, pi / 2, std::atan2(4.0, 3.0)},
      {{2, 2, 2}, {2, 2, 2}, 0, 0, 0},
  };
  for (const framing& f : cases) {
    view_control_widget view("view", 1);
    view.look_at(f.eye, f.centre);
    EXPECT_EQ(view.get_target(), f.centre);
    EXPECT_NEAR(view.get_distance(), f.distance, 1e-12);
    EXPECT_NEAR(view.get_yaw(), f.yaw, 1e-12);
    EXPECT_NEAR(view.get_pitch(), f.pitch, 1e-12);
    if (f.distance > 0) {
      for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(view.get_eye()[axis], f.eye[axis], 1e-9) << axis;
    }
  }
}

// Only the combo's box style (74) and the flat style (3) resize it, to the box picture.
TEST_F(oglui_fixture, a_combo_style_sizes_it_to_its_box_picture) {
  test::ui().get_skin().load(OXEL_INSTALLED_SKIN_FOLDER);
  const skin_texture_size box = test::ui().get_skin().get_texture_size(static_cast<skin_style>(74));
  ASSERT_GT(box.width, 0);
  ASSERT_GT(box.height, 0);
  struct style_case {
    int style;
    vector2i size;
  };
  // From 333 x 77, style 74 takes both width and height of the picture, style 3 only the height,
  // and style 5 changes nothing.
  for (const style_case c : {style_case{74, vector2i(box.width, box.height)}, style_case{3, vector2i(333, box.height)},
                             style_case{5, vector2i(333, 77)}}) {
    combo choice("c", 1);
    choice.set_size(333, 77);
    choice.set_style(c.style);
    EXPECT_EQ(choice.get_size(), c.size) << c.style;
    EXPECT_EQ(choice.get_style(), c.style);
  }
}

TEST_F(oglui_fixture, a_node_description_is_its_tooltip_text) {
  tree_graph_box node;
  EXPECT_EQ(tree_graph::get_node_description(node), "");
  node.tooltip_ = "Blends two inputs";
  EXPECT_EQ(tree_graph::get_node_description(node), "Blends two inputs");
}

}  // namespace
}  // namespace oxel::oglui
