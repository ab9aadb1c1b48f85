// The media manager window's panels laid out for the room of their window:
// a window cut to a small screen holds the body and the side column, the
// task list keeps all its columns in view, and room given back brings the
// sizes the body and the panels asked for back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/media_panel_helpers.h"

namespace oxel::media {
namespace {

using oxel::media::panel_helpers::base;
using oglui::vector2i;

// A rectangle on the surface: left, top, right, bottom.
struct area {
  int left, top, right, bottom;
  bool holds(const area& a) const { return a.left >= left && a.top >= top && a.right <= right && a.bottom <= bottom; }
};

area area_of(const oglui::item& it) {
  const vector2i at = it.get_absolute_position();
  return {at.x(), at.y(), at.x() + it.get_width(), at.y() + it.get_height()};
}

std::string describe(const area& a) {
  return std::to_string(a.left) + "," + std::to_string(a.top) + " to " + std::to_string(a.right) + "," +
         std::to_string(a.bottom);
}

// The File Manager's window on a 1920 x 1080 surface, sizing itself to the
// view's content until a case gives it a size, as the interface does when
// it cuts the window to a smaller screen.
class media_view_layout : public ::testing::Test {
 protected:
  void SetUp() override {
    window = panel_helpers::open_file_manager(system);
    view().update(true);
  }
  void TearDown() override { singleton<oglui::oglui_interface>::destroy_instance(); }

  media_view& view() { return system.get_view(); }
  oglui::table_widget& table() { return *view().tasks.get_table(); }
  oglui::widget& body() { return *view().get_root(); }
  void size_window(int width, int height) {
    window->set_size(width, height);
    view().update(true);
  }
  // The window's room for its content: inside its margins, below its title bar.
  area room() const {
    const area whole = area_of(*window);
    const int m = window->get_margin();
    return {whole.left + m, whole.top + window->get_bar_size()[1] + m, whole.right - m, whole.bottom - m};
  }
  // The task list's columns, their widths added, and the table's width.
  int columns_width() {
    int width = 0;
    for (int column = 0; column < table().get_column_count(); ++column) width += table().get_column(column).width;
    return width;
  }
  // Every panel the window shows lies in its room; the task list holds its
  // columns beside the room of its scroll bar.
  void expect_held() {
    const area inside = room();
    for (const oglui::item* panel : {static_cast<const oglui::item*>(&body()),
                                     static_cast<const oglui::item*>(view().preview.get_root()),
                                     static_cast<const oglui::item*>(view().tasks.get_root())})
      if (panel->is_visible())
        EXPECT_TRUE(inside.holds(area_of(*panel))) << describe(area_of(*panel)) << " in " << describe(inside);
    EXPECT_LE(columns_width() + 20, table().get_width()) << "the Status column lies past the task list";
    EXPECT_FALSE(window->is_horizontal_scroll_active() || window->is_vertical_scroll_active())
        << "the window scrolls its content";
  }
  // The sizes the window's panels open with.
  void expect_opening_sizes(const vector2i& body_size) {
    EXPECT_EQ(body().get_size(), body_size);
    EXPECT_EQ(view().preview.get_size()[0], 520);
    EXPECT_EQ(table().get_width(), 506);
    EXPECT_EQ(table().get_column(1).width, 300) << "the Media Name column";
  }

  media_system system;
  oglui::widget* window = nullptr;
};

TEST_F(media_view_layout, a_window_that_sizes_itself_keeps_the_opening_sizes) {
  expect_opening_sizes({1000, 880});
}

// The interface cuts the window to a screen of 1280 x 720 (the room between
// its bars): the body narrows to what its toolbar needs and the side column
// takes the rest, every panel in the window; given room again, the opening
// sizes come back.
TEST_F(media_view_layout, a_window_cut_to_a_small_screen_holds_its_panels_until_it_has_room_again) {
  size_window(1280, 690);
  expect_held();
  EXPECT_LT(body().get_width(), 1000);
  const int toolbar_end = area_of(*view().toolbar.get_root()->get_items().back()).right;
  EXPECT_LE(toolbar_end, area_of(body()).right) << "the toolbar's search icon stays in the body";
  EXPECT_LT(view().preview.get_size()[0], 520);
  EXPECT_GE(view().preview.get_size()[0], media_view_preview::narrowest_width);

  size_window(1800, 1000);
  expect_opening_sizes({1000, 880});
}

// With an import, a conversion and a library refresh queued the status bar
// shows all its text fields: as the window is cut to a small screen and
// given room again, every shown field and separator lies in the body.
TEST_F(media_view_layout, the_status_bar_keeps_its_shown_fields_in_the_body_as_the_window_is_resized) {
  media_task_manager& tasks = system.get_task_manager();
  tasks.post_task(std::make_shared<media_task_import>("/in/new.mov", 1, 1000, ""), false);
  tasks.post_task(std::make_shared<media_task_convert>("clip.mov", converter(), ""), false);
  tasks.post_task(std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{}), false);
  const oglui::widget& bar = *view().status_bar.get_root();
  for (const vector2i size : {vector2i(1280, 690), vector2i(1800, 1000), vector2i(1000, 600)}) {
    SCOPED_TRACE(testing::Message() << "window " << size.x() << " x " << size.y());
    size_window(size.x(), size.y());
    view().status_bar.dirty = true;
    view().update(true);
    int shown_fields = 0;
    for (const oglui::item* it : bar.get_items()) {
      if (!it->is_visible()) continue;
      shown_fields += it->get_type() == oglui::type_label ? 1 : 0;
      EXPECT_TRUE(area_of(body()).holds(area_of(*it)))
          << "\"" << it->get_label() << "\" at " << describe(area_of(*it)) << " in the body at " << describe(area_of(body()));
    }
    EXPECT_EQ(shown_fields, 4) << "the queued tasks show their fields";
    EXPECT_FALSE(bar.is_horizontal_scroll_active()) << "the status bar scrolls its fields";
  }
}

// With the preview hidden the tasks overview alone takes the side column,
// and the task list still shows every column in the window.
TEST_F(media_view_layout, the_tasks_overview_alone_fits_the_side_column) {
  media_view_preferences changed = view().preferences;
  changed.preview_view_visible = false;
  view().set_preferences(changed);
  size_window(1280, 690);
  EXPECT_FALSE(view().preview.get_root()->is_visible());
  expect_held();
  EXPECT_GT(table().get_width(), 400) << "the table takes the side column the preview left";
}

// A window smaller than the narrowest layout: the panels stop at their
// narrowest and the window scrolls the rest; the task list keeps its
// columns, the Media Name column narrower.
TEST_F(media_view_layout, a_window_below_the_narrowest_layout_scrolls_the_rest) {
  size_window(900, 500);
  EXPECT_EQ(view().preview.get_size()[0], media_view_preview::narrowest_width);
  EXPECT_EQ(table().get_width(), media_view_tasks::narrowest_table_width);
  EXPECT_LE(columns_width() + 20, table().get_width());
  EXPECT_LT(table().get_column(1).width, 300);
  EXPECT_GE(body().get_width(), 800) << "the body's minimum";
  EXPECT_TRUE(window->is_horizontal_scroll_active());
}

// The body sized by its grip in a window with room: that size is the one
// the layout returns to after the window was cut and given room again.
TEST_F(media_view_layout, the_size_the_body_grip_gave_comes_back_with_the_room) {
  body().set_size(900, 700);
  oglui::event resized(0, base + media_view::body_offset);
  resized.event_type = oglui::event_type::resize;
  resized.a_data = 900;
  resized.b_data = 700;
  ASSERT_TRUE(system.get_controller().dispatch(resized));
  view().update(true);
  EXPECT_EQ(body().get_size(), vector2i(900, 700));
  EXPECT_EQ(view().preferences.width, 900);

  size_window(1280, 690);
  expect_held();
  EXPECT_EQ(view().preferences.width, 900) << "the preferences keep the size asked for";
  size_window(1800, 1000);
  expect_opening_sizes({900, 700});
}

}  // namespace
}  // namespace oxel::media
