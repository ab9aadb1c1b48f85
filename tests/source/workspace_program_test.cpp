// The saved layout of a window the program makes only when it is opened: a
// save that never made it keeps its entry as it was read, and once opened
// the window takes the place the entry gives it. A damaged entry of such a
// window costs that entry alone.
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

// The toolkit's settings file of the project: workspace 0 holds `entries`
// (the search window's entry alone unless given), the other slots nothing.
std::string settings_file(const std::string& entries = search_entry) {
  std::string text =
      "<oglui_save_v2>\n<zui_zoom> 1 </zui_zoom> <zui_pan> 0 0 </zui_pan> <system_zoom> 1 </system_zoom> "
      "<snap_dist> 10 </snap_dist> <widget_opacity_v2> 0.75 </widget_opacity_v2> "
      "<global_brightness_v2> 1 </global_brightness_v2> <color_brightness_v2> 1 </color_brightness_v2> "
      "\n<file_dialog_bookmarks>\n</file_dialog_bookmarks>\n "
      "\n<oglui_wp>\n<oglui_workspace> " +
      entries + "</oglui_workspace> \n</oglui_wp>\n";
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
  static bool window_at(const item_tree& t, int id, int x, int y) {
    const shown_item* it = window_of(t, id);
    return it != nullptr && it->area.x == x && it->area.y == y;
  }
  // Where the tree shows the window, for a failure's message.
  static std::string place_of(const item_tree& t, int id) {
    const shown_item* it = window_of(t, id);
    return it == nullptr ? "not shown" : std::to_string(it->area.x) + "," + std::to_string(it->area.y);
  }
  // Ctrl+S, then the saved settings file once it holds `wanted` (bounded);
  // empty when no such save came.
  std::string save_holding(unsigned long window, const std::string& wanted) {
    const auto before = oxel::test::file_stamp(layout_file());
    x_.send_chord(window, {"Control_L"}, "s");
    std::string saved;
    const bool came = oxel::test::wait_until(*process_, 20000, [&] {
      if (oxel::test::file_stamp(layout_file()) == before) return false;
      saved = oxel::test::read_file(layout_file());
      return saved.find(wanted) != std::string::npos && saved.find("</oglui_save_v2>") != std::string::npos;
    });
    return came ? saved : std::string();
  }
  void quit(unsigned long window) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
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

  // The save writes every window the program made, the Timeline among them.
  const std::string saved = save_holding(window, "<widget_pos> " + std::to_string(timeline_id) + " ");
  ASSERT_FALSE(saved.empty()) << "no save came:\n" << oxel::test::read_file(layout_file());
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
  quit(window);
}

// The search window's entry, which the start does not make, damaged so that
// it lacks its exact closing tag, right before the Timeline's entry: the
// Timeline opens where its own entry puts it, dragged elsewhere it is saved
// there with Ctrl+S, and the next start opens it where it was dragged. The
// damaged entry is written back once, as it was.
TEST_F(workspace_program, a_damaged_entry_before_the_timelines_keeps_the_timelines_move) {
  const std::string damaged = "<widget_pos> 120000401 300 250 </widget_po> ";
  const std::string timeline = std::to_string(timeline_id);
  fs::create_directories(project() + "/config");
  std::ofstream(layout_file()) << settings_file(damaged + "<widget_pos> " + timeline + " 300 200 </widget_pos> " +
                                                "<widget_visibility> " + timeline + " 1 </widget_visibility> ");
  unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  item_tree tree = wait_for_tree([](const item_tree& t) { return window_at(t, timeline_id, 300, 200); });
  ASSERT_TRUE(window_at(tree, timeline_id, 300, 200)) << "the Timeline opened at " << place_of(tree, timeline_id);

  // Its title bar dragged, in steps, as a hand drags it, where the Logs
  // window that the damaged entry's warning brings up does not cover it; the
  // Timeline stays whole on the screen. A starved program can miss the
  // press: the drag again, within a bound.
  for (int attempt = 0; attempt < 3 && !window_at(tree, timeline_id, 460, 180); ++attempt) {
    const shown_item* at = window_of(tree, timeline_id);
    ASSERT_NE(at, nullptr) << "the Timeline is no longer shown";
    const int grab_x = at->area.centre_x(), grab_y = at->area.y + 8;
    const int shift_x = 460 - at->area.x, shift_y = 180 - at->area.y;
    x_.send_pointer(window, grab_x, grab_y, 1, 1);
    x_.send_pointer(window, grab_x, grab_y, 1, 0);
    for (int step = 1; step <= 6; ++step)
      x_.send_pointer(window, grab_x + shift_x * step / 6, grab_y + shift_y * step / 6, 1, 1);
    x_.send_pointer(window, grab_x + shift_x, grab_y + shift_y, 1, 2);
    tree = wait_for_tree([](const item_tree& t) { return window_at(t, timeline_id, 460, 180); }, 20);
  }
  ASSERT_TRUE(window_at(tree, timeline_id, 460, 180)) << "dragged, the Timeline is at " << place_of(tree, timeline_id);

  const std::string saved = save_holding(window, "<widget_pos> " + timeline + " 460 180 </widget_pos> ");
  ASSERT_FALSE(saved.empty()) << "no save placed the Timeline at 460,180:\n" << oxel::test::read_file(layout_file());
  const std::size_t from = saved.find("<oglui_workspace>");
  const std::string layout = saved.substr(from, saved.find("</oglui_workspace>", from) - from);
  EXPECT_EQ(layout.find("<widget_pos> " + timeline + " 300 200"), std::string::npos)
      << "the Timeline's old place is saved too:\n" << layout;
  const std::size_t kept = layout.find(damaged);
  EXPECT_NE(kept, std::string::npos) << "the damaged entry, as it was, in\n" << layout;
  EXPECT_EQ(layout.find(damaged, kept + 1), std::string::npos) << "the damaged entry once, in\n" << layout;
  quit(window);

  window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  tree = wait_for_tree([](const item_tree& t) { return window_at(t, timeline_id, 460, 180); });
  EXPECT_TRUE(window_at(tree, timeline_id, 460, 180))
      << "after the restart the Timeline is at " << place_of(tree, timeline_id);
  quit(window);
}

}  // namespace workspace_program_support
