/*
 * Exercises the setters that reach controls through a container by id, and then a few settings of
 * the container itself. A by-id case builds a fresh tree, makes one setter call on its root,
 * compares the returned bool and then inspects the controls. Answer and effect are checked apart
 * because a call can answer true and still set nothing. The later tests look at the drawing order
 * of registered containers, at settings written to a stream and read back by a second container,
 * and at which containers are accepted as handles.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "tests/support/expect_assertions.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_container;
using test::probe_item;
using test::ui;

// A panel holding, as direct children, a slider (id 1, range 0..100), a
// time-code slider (2), a 2D slider (3), a toggle (4), a combo (5) with three
// entries and a label (6); a nested container (9) holds a second slider of id 1.
struct panel {
  probe_container root{"root", 100};
  slider* gain = new slider("Gain", 1, 10.0, 0.0, 100.0);
  slider_ltc* time = new slider_ltc("Time", 2, 0.0, 0.0, 100.0);
  slider_2d* pan = new slider_2d("Pan", 3, vector2d(0, 0), vector2d(0, 0), vector2d(1, 1));
  toggle* mute = new toggle("Mute", 4, false);
  combo* mode = new combo("Mode", 5);
  probe_item* caption = new probe_item("Caption", 6, type_label);
  probe_container* inner = new probe_container("inner", 9);
  // Shares id 1 with gain but sits one level deeper, so a call limited to direct children must
  // leave it at 10 while a subtree call changes both.
  slider* nested_gain = new slider("Nested", 1, 10.0, 0.0, 100.0);

  panel() {
    // The tree takes over these raw pointers: root is a plain member and deletes its items with
    // it, so the panel needs no destructor and a test must not delete the controls itself.
    for (item* it : std::vector<item*>{gain, time, pan, mute, mode, caption, inner}) root.add_item(it);
    inner->add_item(nested_gain);
    mode->add_item(combo_item("a", 11));
    mode->add_item(combo_item("b", 12));
    mode->add_item(combo_item("c", 13));
  }
};

// One row of the table. The call returns the setter's own answer, while holds looks at the panel
// afterwards, including controls that should have stayed untouched.
struct by_id_case {
  const char* name;
  std::function<bool(panel&)> call;
  bool answer;
  std::function<bool(panel&)> holds;
};

class container_by_id : public oglui_fixture, public ::testing::WithParamInterface<by_id_case> {};

TEST_P(container_by_id, sets_the_targets_of_the_id_and_type) {
  panel p;
  // Declared before the call so that it is in force while a case addresses an item of another
  // type. It covers the cases with matching types too.
  oxel::test::expect_assertions wrong_types_are_reported;
  EXPECT_EQ(GetParam().call(p), GetParam().answer);
  EXPECT_TRUE(GetParam().holds(p));
}

// The last argument of the setters decides the depth: true stops at root's direct children, false
// searches the subtree. For id 1, setting 40 with true gives gain 40 and leaves nested_gain at 10,
// while 150 with false reaches both and is stored although their range ends at 100.
INSTANTIATE_TEST_SUITE_P(
    cases, container_by_id,
    ::testing::Values(
        by_id_case{"slider_beyond_range_unclamped_at_any_depth",
                   [](panel& p) { return p.root.set_slider_value(1, 150.0, false); }, true,
                   [](panel& p) { return p.gain->get_value() == 150.0 && p.nested_gain->get_value() == 150.0; }},
        by_id_case{"slider_direct_children_only",
                   [](panel& p) { return p.root.set_slider_value(1, 40.0, true); }, true,
                   [](panel& p) { return p.gain->get_value() == 40.0 && p.nested_gain->get_value() == 10.0; }},
        by_id_case{"time_code_unclamped", [](panel& p) { return p.root.set_slider_ltc_value_by_id(2, 250.0, true); },
                   true, [](panel& p) { return p.time->get_value() == 250.0; }},
        by_id_case{"two_dimensional", [](panel& p) {
                     // The second coordinate, 2.0, lies above the slider's maximum of 1 and is
                     // expected back unchanged, so the 2D setter does not clamp either.
                     return p.root.set_slider_2d_value_by_id(3, vector2d(0.25, 2.0), false);
                   },
                   true, [](panel& p) { return p.pan->get_value() == vector2d(0.25, 2.0); }},
        by_id_case{"toggle", [](panel& p) { return p.root.set_toggle_value_by_id(4, true, false); }, true,
                   [](panel& p) { return p.mute->get_value(); }},
        by_id_case{"combo_index", [](panel& p) { return p.root.set_combo_index_by_id(5, 2, true); }, true,
                   [](panel& p) { return p.mode->get_selected_index() == 2; }},
        by_id_case{"combo_selection", [](panel& p) { return p.root.set_combo_selection_by_id(5, 12, false); },
                   true, [](panel& p) { return p.mode->get_selected_id() == 12; }},
        // A direct child of the id but of another type: answered true, nothing set.
        by_id_case{"direct_child_of_wrong_type", [](panel& p) { return p.root.set_toggle_value_by_id(1, true, true); },
                   true, [](panel& p) { return !p.mute->get_value() && p.gain->get_value() == 10.0; }},
        by_id_case{"combo_index_on_a_label", [](panel& p) { return p.root.set_combo_index_by_id(6, 1, true); },
                   true, [](panel& p) { return p.mode->get_selected_index() == 0; }},
        by_id_case{"missing_id", [](panel& p) { return p.root.set_toggle_value_by_id(77, true, true); }, false,
                   [](panel& p) { return !p.mute->get_value(); }},
        by_id_case{"missing_id_in_subtree", [](panel& p) { return p.root.set_slider_2d_value_by_id(77, {}, false); },
                   false, [](panel& p) { return p.pan->get_value() == vector2d(0, 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The list of top containers has the raised one at its end. Hiding and showing A in place must
// leave it as A, B.
TEST_F(oglui_fixture, showing_in_place_keeps_the_drawing_order) {
  auto* a = new probe_container("A", 1);
  auto* b = new probe_container("B", 2);
  ui().add_container(a);
  ui().add_container(b);
  a->set_visible_in_place(false);
  EXPECT_FLOAT_EQ(a->get_fade_alpha(), 0.0f);
  a->set_visible_in_place(true);
  EXPECT_TRUE(a->is_visible());
  EXPECT_EQ(ui().get_top_containers(), (std::vector<container*>{a, b}));
  // A is already visible at this point, yet the plain setter still moves it behind B in the list,
  // giving B, A.
  a->set_visible(true);
  EXPECT_EQ(ui().get_top_containers(), (std::vector<container*>{b, a})) << "the plain setter raises";
}

TEST_F(oglui_fixture, item_and_container_settings_reach_their_records) {
  probe_container c("c", 1);
  c.set_automatic_colors(false);
  c.set_allow_scroll_edit(true);
  c.set_horizontal_scroll_bar_mode(2);
  c.set_style_value(7);
  EXPECT_EQ(c.get_style(), 7);
  std::ostringstream out;
  // The first three settings travel through the stream. The receiving container has another label
  // and id and never had the setters called on it, so the values checked there can only come from
  // its defaults or from read.
  c.write(out);
  probe_container copy("copy", 2);
  std::istringstream in(out.str());
  copy.read(in);
  EXPECT_FALSE(copy.has_automatic_colors());
  EXPECT_TRUE(copy.is_scroll_edit_allowed());
  EXPECT_EQ(copy.get_horizontal_scroll_bar_mode(), 2);
  c.set_resize_grip_size(20);
  // A single number sets both sides of the grip, so 20 comes back as 20 by 20.
  EXPECT_EQ(c.get_resize_grip_size(), vector2i(20, 20));
  c.set_background_color(color4(0.5, 0.25, 0, 1));
  EXPECT_EQ(c.get_background_color(), color4(0.5, 0.25, 0, 1));
  EXPECT_EQ(c.get_scroll_offset(), vector2d(0, 0)) << "no vertical scroll bar in use";
}

TEST_F(oglui_fixture, handle_containers_keep_only_descendants) {
  probe_container root("root", 1);
  auto* inner = new probe_container("inner", 2);
  root.add_item(inner);
  probe_container stranger("stranger", 3);
  // Neither entry qualifies, since stranger is not below root and the other is null. With nothing
  // left in the list the feature stays off, although true was passed.
  root.set_handle_containers(true, {&stranger, nullptr});
  EXPECT_FALSE(root.has_handle_containers());
  root.set_handle_containers(true, {inner, &stranger});
  EXPECT_TRUE(root.has_handle_containers());
  EXPECT_EQ(root.get_handle_containers(), (std::vector<container*>{inner}));
  // Passing false empties the list even though inner would be accepted as a descendant.
  root.set_handle_containers(false, {inner});
  EXPECT_FALSE(root.has_handle_containers());
  EXPECT_TRUE(root.get_handle_containers().empty());
}

}  // namespace
}  // namespace oxel::oglui
