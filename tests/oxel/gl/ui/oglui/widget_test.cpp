#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_level.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui::test {
namespace {

using widget_test = oglui_fixture;

TEST_F(widget_test, without_title_bar_its_minimum_is_the_button_height) {
  widget box("box", 3, true, false, true);
  EXPECT_EQ(box.get_type(), type_widget);
  EXPECT_EQ(box.get_min_size(), vector2i(0, 16));
}

TEST_F(widget_test, title_bar_makes_room_for_the_title_and_its_buttons) {
  widget window("window", 4, true, true, false);
  const int title = get_text_width("window", window.get_font());
  EXPECT_EQ(window.get_min_size(), vector2i(title + 40, 16 + 16));
}

TEST_F(widget_test, null_item_is_ignored_without_a_report) {
  widget box("box", 3, true, false, true);
  oxel::test::log_capture log;
  box.add_item(nullptr);
  EXPECT_EQ(box.get_item_count(), 0);
  EXPECT_EQ(log.count(ERROR), 0);
  box.add_item(new probe_item("child", 5));
  EXPECT_EQ(box.get_item_count(), 1);
}

}  // namespace
}  // namespace oxel::oglui::test
