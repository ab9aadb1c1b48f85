// The saved layout of a window the program makes only when it is opened: a
// save that never made it keeps its entry as it was read, and once opened
// the window takes the place the entry gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/wait_until.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;

// Named, not anonymous: the test sources are compiled in batches.
namespace workspace_program_support {

using oxel::test::item_tree;
using oxel::test::shown_item;

// The 3D Scene window, and its search window, which View > "Advanced
// Search" makes the first time it is asked for.
constexpr int scene_window_id = 120000001;
constexpr int scene_search_id = 120000401;
// The Timeline window, which the program makes at start.
constexpr int timeline_id = 20000050;

// The search window's entry in workspace 0, as a save writes it.
const std::string search_entry =
    "<widget_pos> 120000401 300 250 </widget_pos> <widget_visibility> 120000401 0 </widget_visibility>  "
    "<widget_mini> 120000401 0  </widget_mini> ";

// The toolkit's settings file of the project: workspace 0 holds the search
// window's entry alone, the other slots nothing.
std::string settings_file() {
  std::string text =
      "<oglui_save_v2>\n<zui_zoom> 1 </zui_zoom> <zui_pan> 0 0 </zui_pan> <system_zoom> 1 </system_zoom> "
      "<snap_dist> 10 </snap_dist> <widget_opacity_v2> 0.75 </widget_opacity_v2> "
      "<global_brightness_v2> 1 </global_brightness_v2> <color_brightness_v2> 1 </color_brightness_v2> "
      "\n<file_dialog_bookmarks>\n</file_dialog_bookmarks>\n "
      "\n<oglui_wp>\n<oglui_workspace> " +
      search_entry + "</oglui_workspace> \n</oglui_wp>\n";
  for (int slot = 1; slot < 5; ++slot) text += "\n<oglui_wp>\n\n</oglui_wp>\n";
  return text + "</oglui_save_v2>\n";
}

class workspace_program : public oxel::test::item_tree_program_fixture {
 protected:
  std::string layout_file() const { return project() + "/config/default_save.uuc"; }
  void click(unsigned long window, const shown_item& it) {
    x_.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 0);
    x_.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 2);
  }
  // The top-level window of that id in the tree; null when it is not shown.
  static const shown_item* window_of(const item_tree& t, int id) {
    for (const shown_item& it : t.items())
      if (it.depth == 0 && it.id == id) return &it;
    return nullptr;
  }
};

// A project whose layout places the 3D Scene window's search window, which
// the start does not make: Ctrl+S without opening it keeps its entry as it
// was, byte for byte; then opened through the 3D Scene window's View menu,
// it opens where the entry puts it, not in the middle of the screen where
// it would open by itself.
TEST_F(workspace_program, a_window_not_opened_keeps_its_saved_place_and_opens_there) {
  fs::create_directories(project() + "/config");
  std::ofstream(layout_file()) << settings_file();
  const unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();

  const auto before = oxel::test::file_stamp(layout_file());
  x_.send_chord(window, {"Control_L"}, "s");
  // The save writes every window the program made, the Timeline among them.
  std::string saved;
  ASSERT_TRUE(oxel::test::wait_until(*process_, 20000, [&] {
    if (oxel::test::file_stamp(layout_file()) == before) return false;
    saved = oxel::test::read_file(layout_file());
    return saved.find("<widget_pos> " + std::to_string(timeline_id) + " ") != std::string::npos &&
           saved.find("</oglui_save_v2>") != std::string::npos;
  })) << "no save came:\n" << saved;
  const std::size_t from = saved.find("<oglui_workspace>");
  ASSERT_NE(from, std::string::npos) << saved;
  const std::string layout = saved.substr(from, saved.find("</oglui_workspace>", from) - from);
  EXPECT_NE(layout.find(search_entry), std::string::npos) << "the search window's entry in\n" << layout;

  x_.send_chord(window, {"Alt_L"}, "c");
  item_tree tree = wait_for_tree([](const item_tree& t) { return window_of(t, scene_window_id) != nullptr; });
  const shown_item* scene = window_of(tree, scene_window_id);
  ASSERT_NE(scene, nullptr) << "Alt+C showed no 3D Scene window";
  // The window's own menu bar, under its title ("Primitive", "View",
  // "Options Panels"): View, then its last entry. A starved program can miss
  // a click: the menu again, within a bound.
  const int view_x = scene->area.x + 178, view_y = scene->area.y + 27;
  for (int attempt = 0; attempt < 3 && tree.find_label("Advanced Search") == nullptr; ++attempt) {
    x_.send_pointer(window, view_x, view_y, 1, 0);
    x_.send_pointer(window, view_x, view_y, 1, 2);
    tree = wait_for_tree([](const item_tree& t) { return t.find_label("Advanced Search") != nullptr; }, 20);
  }
  const shown_item* entry = tree.find_label("Advanced Search");
  ASSERT_NE(entry, nullptr) << "the View menu shows no \"Advanced Search\"";
  click(window, *entry);
  tree = wait_for_tree([](const item_tree& t) { return window_of(t, scene_search_id) != nullptr; });
  const shown_item* search = window_of(tree, scene_search_id);
  ASSERT_NE(search, nullptr) << "\"Advanced Search\" opened no search window";
  EXPECT_EQ(search->label, "3D Scene Search");
  EXPECT_EQ(search->area.x, 300);
  EXPECT_EQ(search->area.y, 250);

  x_.request_close(window);
  const auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

}  // namespace workspace_program_support
