/*
 * Saves a snapshot of a tab widget and checks that there is one PNG per page, that spaces and
 * slashes in labels become underscores in the file names, and that the current page is unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "frame_test_support.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "tests/support/temp_folder.h"

namespace oxel::oglui {
namespace {

using tab_widget_frame = test::frame_fixture;

TEST_F(tab_widget_frame, a_snapshot_saves_every_page_and_keeps_the_current_one) {
  auto* t = new tab_widget("Set up", 40, true, true, false);
  test::ui().add_container(t);
  for (const char* name : {"Page/A", "Page B", "Page C"}) t->add_new_tab(name)->set_size(60, 40);
  t->set_current_tab(1);
  const oxel::test::temp_folder folder;

  t->save_snapshot(folder.file("shot"));

  for (const char* name : {"shot_Set_up_Page_A.png", "shot_Set_up_Page_B.png", "shot_Set_up_Page_C.png"})
    EXPECT_TRUE(std::filesystem::exists(folder.file(name))) << name;
  // Page 1, in the middle, is current, so a save that ended on either the first or the last page
  // would be noticed.
  EXPECT_EQ(t->get_current_tab_index(), 1);
  EXPECT_TRUE(t->get_tab(1)->is_visible());
  EXPECT_FALSE(t->get_tab(2)->is_visible());
}

}  // namespace
}  // namespace oxel::oglui
