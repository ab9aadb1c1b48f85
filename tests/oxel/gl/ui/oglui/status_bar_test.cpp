/*
 * Checks how a status bar divides its width among three fields, which field a double click reports
 * and when the bar fades. The fixture installs a bar 1020 wide with id 8 as the screen's bottom
 * bar, and the layout tests read field and separator positions straight from it. Double clicks
 * travel through ui() like real pointer input and come back as button_pressed events that
 * field_events() filters out. The single click and hover tests call the bar's own handlers
 * instead.
 */
#include "oxel/gl/ui/oglui/status_bar.h"

#include <gtest/gtest.h>

#include "menu_test_support.h"
#include "pointer_test_support.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"

namespace oxel::oglui {
namespace {

using test::double_click;
using test::ui;

class status_bar_input : public test::menu_fixture {
 protected:
  void SetUp() override {
    menu_fixture::SetUp();
    bar = new status_bar("status", 8);
    bar->set_size(1020, 16);
    ui().set_bottom_bar(bar);
    // The size is set again after the bar is installed, so the tests start from 1020 by 16
    // whatever set_bottom_bar did to it.
    bar->set_size(1020, 16);
  }
  // A double click at the x of the bar, as the pointer input delivers it.
  void double_click_at(int x) {
    // The y offset of 8 is half the bar's height of 16, which keeps the pointer on the bar for
    // each x under test.
    const vector2i p(bar->get_absolute_position().x() + x, bar->get_absolute_position().y() + 8);
    move_to(p);
    ui().on_mouse_button(p.x(), p.y(), 0, test::press);
    ui().on_mouse_button(p.x(), p.y(), 0, test::release);
    ui().on_mouse_button(p.x(), p.y(), 0, double_click);
    ui().on_mouse_button(p.x(), p.y(), 0, test::release);
  }
  std::vector<event> field_events() const { return of_kind(type_status_bar, event_type::button_pressed); }

  status_bar* bar = nullptr;
};

// The fields share 1000 of the 1020 pixels. At first they get 200, 600 and 200, with a gap of 5
// after each of the first two, and each separator starts at the x of the field to its right. With
// the proportions 1, 1 and 2 the third field gets 1000 * 2 / 4 = 500.
TEST_F(status_bar_input, the_fields_share_the_width_by_their_proportions) {
  EXPECT_EQ(bar->get_field_1()->get_size(), vector2i(200, 12));
  EXPECT_EQ(bar->get_field_2()->get_size(), vector2i(600, 12));
  EXPECT_EQ(bar->get_field_3()->get_size(), vector2i(200, 12));
  EXPECT_EQ(bar->get_field_2()->get_position().x(), bar->get_field_1()->get_position().x() + 200 + 5);
  EXPECT_EQ(bar->get_field_3()->get_position().x(), bar->get_field_2()->get_position().x() + 600 + 5);
  EXPECT_EQ(bar->get_separator_1()->get_position().x(), bar->get_field_2()->get_position().x());
  EXPECT_EQ(bar->get_separator_2()->get_position().x(), bar->get_field_3()->get_position().x());
  bar->set_field_proportions({1.0f, 1.0f, 2.0f});
  EXPECT_EQ(bar->get_field_3()->get_width(), 500);
}

// A status text wider than the first field's share takes the middle field's
// room as far as it needs (and no further than the clock's field), so that
// it reads whole; a shorter one gives the shares back.
TEST_F(status_bar_input, a_long_status_text_takes_the_middle_fields_room) {
  const std::string reason =
      "The \"Screen\" row holds no clips: drop the media on a layer's row below it (the Append Layer button "
      "beside \"Layers\" adds one).";
  bar->set_status_text(reason);
  const label& status = *bar->get_field_1();
  ASSERT_EQ(status.get_label(), reason);
  ASSERT_GT(status.get_text_lines().at(0).line_width, 200) << "the text is wider than the share";
  ASSERT_LE(status.get_text_lines().at(0).line_width + 8, 800) << "and fits the first two fields";
  EXPECT_EQ(status.get_cut_text_width(), 0) << "it reads whole";
  EXPECT_EQ(status.get_width(), status.get_text_lines().at(0).line_width + 8);
  EXPECT_EQ(status.get_width() + bar->get_field_2()->get_width(), 800) << "taken from the middle field";
  EXPECT_EQ(bar->get_field_3()->get_width(), 200) << "the clock keeps its share";
  EXPECT_EQ(bar->get_field_2()->get_position().x(), status.get_width() + 5);
  EXPECT_EQ(bar->get_separator_1()->get_position().x(), bar->get_field_2()->get_position().x());

  bar->set_status_text(reason + " " + reason + " " + reason);
  EXPECT_EQ(status.get_width(), 800) << "never past the clock's field";
  EXPECT_EQ(bar->get_field_2()->get_width(), 0);
  EXPECT_EQ(bar->get_field_3()->get_width(), 200);

  // A short text restores the shares, so the widths come from the proportions again and not from
  // the last long text.
  bar->set_status_text("Ready");
  EXPECT_EQ(status.get_width(), 200);
  EXPECT_EQ(bar->get_field_2()->get_width(), 600);
}

struct field_case {
  const char* name;
  int x;
  int index;
};

class status_bar_fields : public status_bar_input, public ::testing::WithParamInterface<field_case> {};

// A double click beside the fields still posts one event, with index -1, so a listener must expect
// that value.
TEST_P(status_bar_fields, a_double_click_reports_the_field_under_the_pointer) {
  double_click_at(GetParam().x);
  const std::vector<event> found = field_events();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, 8);
  EXPECT_EQ(found[0].i_value, GetParam().index);
}

// The first field still counts at x 200, its right edge. 202 falls in the gap, 205 is the first
// pixel of the second field, and 1015 lies beyond the third field, which ends at 1010.
INSTANTIATE_TEST_SUITE_P(places, status_bar_fields,
                         ::testing::Values(field_case{"first", 10, 0}, field_case{"first_end", 200, 0},
                                           field_case{"gap", 202, -1}, field_case{"second", 205, 1},
                                           field_case{"third", 900, 2}, field_case{"past_the_end", 1015, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(status_bar_input, a_single_click_posts_nothing_and_is_not_consumed) {
  mouse_state m;
  m.state = test::press;
  m.button = 0;
  m.press_local = vector2i(10, 5);
  EXPECT_FALSE(bar->on_mouse(m));
  // The second call changes both state and button: it is a double click, but not with button 0, so
  // it must be left unconsumed too.
  m.state = double_click;
  m.button = 2;
  EXPECT_FALSE(bar->on_mouse(m)) << "right button";
  ui().deliver_events();
  EXPECT_TRUE(field_events().empty());
}

TEST_F(status_bar_input, the_bar_is_faint_unless_the_pointer_is_over_it) {
  EXPECT_FLOAT_EQ(bar->get_opacity_factor(), 0.3f);
  bar->on_mouse_enter(vector2i(10, 5));
  EXPECT_FLOAT_EQ(bar->get_opacity_factor(), 1.0f);
  bar->on_mouse_leave();
  EXPECT_FLOAT_EQ(bar->get_opacity_factor(), 0.3f);
  // With fading off, leaving the bar must not bring back the 0.3, so the factor stays at 1.
  bar->set_fade_when_idle(false);
  bar->on_mouse_enter(vector2i(10, 5));
  bar->on_mouse_leave();
  EXPECT_FLOAT_EQ(bar->get_opacity_factor(), 1.0f);
}

}  // namespace
}  // namespace oxel::oglui
