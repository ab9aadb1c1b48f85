/*
 * Presses Ctrl+Alt+F4 while labelled windows are open and reads back the PNG files this leaves
 * behind. The fixture enters a temporary working folder once the frame is set up and leaves it
 * before the frame is torn down, so the relative screenshots folder is created there. The tests
 * add windows, send the keys through ui() and then check picture sizes, a few pixels and which
 * files exist.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "oxel/picture/picture.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"
#include "tests/support/temp_folder.h"

namespace oxel::oglui::test {
namespace {

// Runs in a fresh working folder, since the pictures go to a relative folder.
class snapshot_test : public frame_fixture {
 protected:
  void SetUp() override {
    frame_fixture::SetUp();
    previous_ = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
  }
  void TearDown() override {
    // The old folder is restored first, so folder_ is no longer the working folder when it is
    // destroyed with the fixture. EXPECT instead of ASSERT lets the base teardown run even if
    // chdir fails.
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    frame_fixture::TearDown();
  }
  static test_window* add_window(const std::string& label, int id, int x, int y) {
    auto* w = new test_window("window", id, true);
    w->set_background(true);
    ui().add_container(w);
    w->set_label(label);
    w->set_position(x, y);
    w->set_size(100, 50);
    return w;
  }
  // The modifiers are sent before F4, so they are already held when it arrives.
  static void press_ctrl_alt_f4(bool shift) {
    ui().on_key(17, key_phases::first_press);
    ui().on_key(18, key_phases::first_press);
    if (shift) ui().on_key(16, key_phases::first_press);
    ui().on_key(115, key_phases::first_press);
  }
  std::string shot(const std::string& name) const {
    return folder_.file("screenshots/_" + name + ".png");
  }

  oxel::test::temp_folder folder_;
  std::string previous_;
};

TEST_F(snapshot_test, ctrl_alt_f4_writes_the_front_window_as_a_png_of_its_size_top_row_first) {
  test_window* back = add_window("back", 1, 5, 20);
  test_window* front = add_window("my win/2", 2, 80, 30);
  // The back window gets a different size, so a picture of the wrong window would fail the size
  // checks.
  back->set_size(120, 60);
  press_ctrl_alt_f4(false);

  picture<3> written;
  // The space and the slash of "my win/2" both become underscores, so the label cannot add a
  // subfolder to the path.
  ASSERT_TRUE(picture<3>::read_png(shot("my_win_2"), written, true));
  EXPECT_EQ(written.width(), front->get_width());
  EXPECT_EQ(written.height(), front->get_height());
  ASSERT_EQ(front->get_size(), vector2i(100, 50));
  EXPECT_FALSE(std::filesystem::exists(shot("back"))) << "only the front window without Shift";
  // The picture's last row is the window's top: the front window's light bar
  // gradient starts there, above a dark background.
  const int bar_row = written.height() - 1 - front->get_bar_size().y() / 2;
  // With a picture 50 high and a title bar 20 high, bar_row is 50 - 1 - 10 = 39, the middle of the
  // bar. Row 3 lies near the window's bottom edge.
  EXPECT_GE(written.get_value(3, bar_row), 150);
  EXPECT_LE(written.get_value(35, 3), 40);
  EXPECT_EQ(front->get_position(), vector2i(80, 30)) << "the window goes back where it was";
}

TEST_F(snapshot_test, with_shift_every_labelled_window_is_written_at_its_own_size) {
  add_window("one", 1, 5, 20)->set_size(120, 60);
  add_window("two", 2, 80, 30);
  add_window("", 3, 0, 0);
  press_ctrl_alt_f4(true);

  struct expected_t {
    const char* name;
    int width;
    int height;
  };
  for (const expected_t& e : {expected_t{"one", 120, 60}, expected_t{"two", 100, 50}}) {
    SCOPED_TRACE(e.name);
    picture<3> written;
    ASSERT_TRUE(picture<3>::read_png(shot(e.name), written, true));
    EXPECT_EQ(written.width(), e.width);
    EXPECT_EQ(written.height(), e.height);
  }
  // The unlabelled window has no name to write under.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.file("screenshots")),
                          std::filesystem::directory_iterator()),
            2);
}

}  // namespace
}  // namespace oxel::oglui::test
