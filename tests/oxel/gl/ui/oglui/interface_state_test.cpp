#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/status_bar.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui {
namespace {

using test::oglui_fixture;
using test::probe_container;
using test::probe_item;
using test::type_report_clock;
using test::ui;

// Surface, both zooms and the pan, a point in surface pixels, the toolkit
// point it maps to and the surface point that toolkit point maps back to.
struct conversion_case {
  const char* name;
  int width, height;
  float zoom, system_zoom;
  vector2i pan;
  vector2i surface;
  vector2i toolkit;
  vector2i back;
};

class interface_conversions : public oglui_fixture,
                              public ::testing::WithParamInterface<conversion_case> {};

TEST_P(interface_conversions, surface_and_toolkit_points_follow_zoom_and_pan) {
  const conversion_case& c = GetParam();
  ui().set_surface_size(c.width, c.height);
  ui().set_system_zoom(c.system_zoom);
  ui().set_zui_zoom(c.zoom);
  ui().set_zui_pan(c.pan.x(), c.pan.y());
  EXPECT_EQ(ui().screen_to_ui(c.surface), c.toolkit);
  EXPECT_EQ(ui().to_window_position(c.toolkit), c.back);
}

INSTANTIATE_TEST_SUITE_P(
    cases, interface_conversions,
    ::testing::Values(
        conversion_case{"identity", 1920, 1080, 1, 1, {0, 0}, {37, 900}, {37, 900}, {37, 900}},
        conversion_case{"centre_stays", 1920, 1080, 2, 1, {0, 0}, {960, 540}, {960, 540}, {961, 541}},
        conversion_case{"corner", 1920, 1080, 2, 1, {0, 0}, {1920, 1080}, {1440, 810}, {1921, 1081}},
        // The centre is taken in whole pixels: (400, 300) on an odd surface.
        conversion_case{"odd_surface", 801, 601, 2, 1, {0, 0}, {200, 100}, {300, 200}, {201, 101}},
        // The scaled point is truncated before the (whole) pan applies.
        conversion_case{"negative_then_pan", 800, 600, 2, 1, {-10, 0}, {-401, 300}, {10, 300}, {-399, 301}},
        conversion_case{"pan", 800, 600, 2, 1, {10, -20}, {500, 100}, {440, 220}, {501, 101}},
        // Both zooms multiply; the system zoom adds its own centring offset.
        conversion_case{"system_zoom", 800, 600, 1, 2, {0, 0}, {800, 600}, {400, 300}, {801, 601}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(oglui_fixture, interface_settings_store_within_their_ranges) {
  ui().set_surface_size(1920, 1080);
  struct zoom_case {
    float value;
    float stored;
  };
  for (const zoom_case& c : {zoom_case{2.0f, 2.0f}, zoom_case{0.4f, 2.0f}, zoom_case{0.5f, 0.5f},
                             zoom_case{4.5f, 0.5f}, zoom_case{4.0f, 4.0f}}) {
    ui().set_zui_zoom(c.value);
    EXPECT_FLOAT_EQ(ui().get_zoom(), c.stored) << c.value;
  }
  ui().set_system_zoom(0.5f);
  EXPECT_FLOAT_EQ(ui().get_system_zoom(), 1.0f);
  EXPECT_EQ(ui().get_system_offset(), vector2i(0, 0));
  ui().set_system_zoom(2.0f);
  EXPECT_EQ(ui().get_system_offset(), vector2i(480, 270));
  EXPECT_FLOAT_EQ(ui().get_zoom(true), 8.0f);
  ui().set_zui_pan(5, -7);
  EXPECT_EQ(ui().get_view_offset(false), vector2i(5, -7));
  EXPECT_EQ(ui().get_view_offset(true), vector2i(485, 263));

  for (const auto& [value, stored] : {std::pair{1.5f, 1.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.4f, 0.4f}}) {
    ui().set_widget_opacity(value);
    EXPECT_FLOAT_EQ(ui().get_widget_opacity(), stored) << value;
  }
  ui().set_global_brightness(0.5f);
  EXPECT_FLOAT_EQ(ui().get_global_brightness(), 1.0f);
  ui().set_snap_distance(23);
  EXPECT_EQ(ui().get_snap_distance(), 23);
  ui().set_default_item_color(color4(0.1, 0.2, 0.3, 0.4));
  EXPECT_EQ(ui().get_default_item_color(), color4(0.1, 0.2, 0.3, 0.4));
}

TEST_F(oglui_fixture, showing_the_interface_stamps_the_change_and_hides_every_item) {
  type_report_clock clock;
  auto* c = new probe_container("c", 1);
  auto* inner = new probe_item("inner", 2);
  c->add_item(inner);
  ui().add_container(c);
  ASSERT_TRUE(inner->is_displayed());
  clock.clock.advance_ms(250);
  const std::int64_t now = timing::get_precise_time_ms();
  ui().set_ui_visible(false);
  EXPECT_EQ(ui().get_ui_visibility_time(), now);
  EXPECT_FALSE(inner->is_displayed());
  ui().set_ui_visible(true);
  c->set_visible(false);
  EXPECT_FALSE(inner->is_displayed()) << "a hidden container hides its items";
  ui().set_all_containers_visible(true);
  EXPECT_TRUE(inner->is_displayed());
  ui().set_all_containers_visible(false);
  EXPECT_FALSE(c->is_visible());
}

// Drawing order back to front, which containers are displayed, the direction,
// and the order that results.
struct cycle_case {
  const char* name;
  std::string displayed;
  bool backwards;
  std::string expected;
};

class interface_cycling : public oglui_fixture, public ::testing::WithParamInterface<cycle_case> {};

TEST_P(interface_cycling, brings_the_next_displayed_container_to_the_front) {
  std::vector<container*> made;
  for (const char name : std::string("ABC")) {
    auto* c = new probe_container(std::string(1, name), 1);
    ui().add_container(c);
    made.push_back(c);
  }
  // Showing a top-level container raises it: only hide.
  for (container* c : made)
    if (GetParam().displayed.find(c->get_label()) == std::string::npos) c->set_visible(false);
  std::string before;
  for (container* c : ui().get_top_containers()) before += c->get_label();
  ASSERT_EQ(before, "ABC");
  ui().cycle_foreground_container(GetParam().backwards);
  std::string order;
  for (container* c : ui().get_top_containers()) order += c->get_label();
  EXPECT_EQ(order, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, interface_cycling,
    ::testing::Values(cycle_case{"forward_all", "ABC", false, "CAB"},
                      cycle_case{"backward_all", "ABC", true, "BCA"},
                      cycle_case{"backward_only_back_shown", "A", true, "BCA"},
                      cycle_case{"forward_only_back_shown", "A", false, "ABC"},
                      cycle_case{"forward_skips_hidden_front", "AB", false, "BCA"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(oglui_fixture, cycling_needs_two_containers_and_a_visible_interface) {
  auto* a = new probe_container("A", 1);
  ui().add_container(a);
  ui().cycle_foreground_container(false);
  auto* b = new probe_container("B", 2);
  ui().add_container(b);
  ui().set_ui_visible(false);
  ui().cycle_foreground_container(false);
  EXPECT_EQ(ui().get_top_containers(), (std::vector<container*>{a, b}));
  ui().set_ui_visible(true);
  // No displayed container: the loop gives up after its bound and says so.
  a->set_visible(false);
  b->set_visible(false);
  oxel::test::log_capture log;
  {
    oxel::test::expect_assertions expected;
    ui().cycle_foreground_container(false);
  }
  EXPECT_EQ(log.count(ERROR, "assert_loop_counter < 100"), 1);
}

TEST_F(oglui_fixture, type_checks_report_only_after_a_five_second_window) {
  auto* c = new probe_container("c", 1);
  c->add_item(new probe_item("label", 5, type_label));
  ui().add_container(c);
  type_report_clock clock;
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected;
  // Milliseconds since the previous check, and the reports counted after it.
  struct step {
    double after_ms;
    int reports;
  };
  for (const step& s : {step{0, 0}, step{1000, 0}, step{4001, 1}, step{1000, 1}, step{4500, 2}}) {
    clock.clock.advance_ms(s.after_ms);
    EXPECT_FALSE(ui().check_item_type(ui().get_item(5, 0), type_slider));
    EXPECT_EQ(log.count(ERROR, "Unexpected UI item type for item '5'. Expected type '4'. Actual type '21'"),
              s.reports)
        << s.after_ms;
  }
  EXPECT_FALSE(ui().check_item_type(nullptr, type_label));
  EXPECT_TRUE(ui().check_item_type(ui().get_item(5, 0), type_label));
}

TEST_F(oglui_fixture, gl_widget_brackets_refuse_missing_foreign_and_hidden_widgets) {
  auto* c = new probe_container("c", 1);
  c->add_item(new probe_item("label", 5, type_label));
  ui().add_container(c);
  oxel::test::expect_assertions expected;
  EXPECT_FALSE(ui().begin_gl_widget_draw(1, 404));
  EXPECT_FALSE(ui().end_gl_widget_draw(1, 404));
  EXPECT_FALSE(ui().begin_gl_widget_draw(1, 5)) << "a label is no GL widget";
  EXPECT_FALSE(ui().begin_gl_widget_draw(2, 5)) << "no container 2";
}

TEST_F(oglui_fixture, hooks_are_kept_and_the_status_text_reaches_the_second_field) {
  ui().set_status_info_text("nothing to show it");
  auto* bar = new status_bar("status", 3);
  ui().set_bottom_bar(bar);
  ui().set_status_info_text("42 cues");
  EXPECT_EQ(bar->get_field_2()->get_label(), "42 cues");
  std::string seen;
  ui().set_layout_hook([&seen](const std::string& record) { seen = record; });
  ui().set_event_filter([](const event& e) { return e.id == 7; });
  ASSERT_TRUE(ui().get_layout_hook());
  ui().get_layout_hook()("<layout/>");
  EXPECT_EQ(seen, "<layout/>");
  event e;
  e.id = 7;
  EXPECT_TRUE(ui().get_event_filter()(e));
}

}  // namespace
}  // namespace oxel::oglui
