// Runs the program on screens of two sizes, opens every window that the
// menus' keys reach, then those only the menus reach (with the pointer, on
// the menu bar), one after the other, and checks with the toolkit's own
// item tree that each lies inside the screen and that no item of it stands
// outside its parent's visible area (unless that parent scrolls).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "header/varelo_model.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "tests/source/item_tree.h"
#include "tests/source/paused_project.h"
#include "tests/source/program_run.h"
#include "tests/source/wait_until.h"
#include "tests/source/x_window_client.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/scoped_environment.h"

namespace whole_windows {

using oxel::test::item_tree;
using oxel::test::rectangle;
using oxel::test::shown_item;

// A virtual X server of the given size for one test, on a display number it
// picks itself (-displayfd), stopped (not killed, so that it removes its
// socket and lock) when the object goes.
class own_display {
 public:
  own_display(const std::string& folder, int width, int height) {
    const std::string number_file = folder + "/display_number";
    // Its messages go to a file: a pipe nobody reads would fill and stop it.
    // It never resets (see tests/support/private_display.sh).
    const std::string command = "exec Xvfb -displayfd 3 -screen 0 " + std::to_string(width) + "x" +
                                std::to_string(height) + "x24 -nolisten tcp -noreset 3> '" + number_file + "' > '" + folder +
                                "/display_server.log' 2>&1";
    server_ = std::make_unique<oxel::test::child_process>("/bin/bash",
                                                          std::vector<std::string>{"bash", "-c", command});
    // Bounded: 30 s for the server to take connections.
    for (int look = 0; look < 300 && server_->started(); ++look) {
      std::string number = oxel::test::read_file(number_file);
      while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
      if (!number.empty()) {
        name_ = ":" + number;
        return;
      }
      if (kill(server_->pid(), 0) != 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~own_display() {
    if (server_ != nullptr && server_->pid() > 0) {
      kill(server_->pid(), SIGTERM);
      server_->finish(10000);
    }
  }
  own_display(const own_display&) = delete;
  own_display& operator=(const own_display&) = delete;

  // ":N", empty when the server did not come up.
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<oxel::test::child_process> server_;
  std::string name_;
};

struct screen_size {
  int width;
  int height;
};

// One window the menus reach, the start of its title and the key that opens
// it, or (no key) the menu bar's entries that lead to it, clicked in turn.
struct window_key {
  const char* title;
  std::vector<std::string> modifiers;
  const char* key;
  std::vector<std::string> menu_path = {};
};

// Every window a key of the main menus opens, then those only the menus reach.
const std::vector<window_key>& window_keys() {
  static const std::vector<window_key> keys = {
      {"Settings", {"Alt_L"}, "s"},
      {"Shadow", {"Alt_L"}, "z"},
      {"3D Scene", {"Alt_L"}, "c"},
      {"I/O Manager", {"Alt_L"}, "i"},
      {"Mapping Manager", {"Alt_L"}, "n"},
      {"Network Monitor", {"Alt_L"}, "m"},
      {"Timeline", {"Alt_L"}, "t"},
      {"Screen Mixer", {"Alt_L", "Shift_L"}, "t"},
      {"File Manager", {"Alt_L"}, "f"},
      {"Keyframe Editor", {"Alt_L"}, "k"},
      {"Cue Editor", {"Alt_L"}, "q"},
      {"Color Correction", {"Alt_L"}, "g"},
      {"FX Graph", {"Alt_L"}, "x"},
      {"Preview", {"Alt_L"}, "v"},
      {"Output Control", {"Alt_L"}, "o"},
      {"Time Code", {"Alt_L"}, "d"},
      {"Rendering", {"Alt_L"}, "r"},
      {"Logs", {"Alt_L"}, "l"},
      {"Undo Stack", {"Alt_L"}, "u"},
      {"Shortcut Keys", {}, "F1"},
      {"Advanced Options", {"Control_L", "Alt_L", "Shift_L"}, "F7"},
      {"Auto Import", {}, nullptr, {"System", "Auto Import"}},
      {"Code Profiler", {}, nullptr, {"System", "Tools", "Monitoring", "Profiler"}},
      {"Texture Explorer", {}, nullptr, {"System", "Tools", "Monitoring", "Texture Explorer"}},
      {"About", {}, nullptr, {"Help", "About"}},
  };
  return keys;
}

// The index of the shown window whose title starts with `title`; -1 when none.
int window_titled(const item_tree& tree, const std::string& title) {
  for (std::size_t i = 0; i < tree.items().size(); ++i) {
    const shown_item& it = tree.items()[i];
    if (it.depth == 0 && it.label.compare(0, title.size(), title) == 0) return static_cast<int>(i);
  }
  return -1;
}

// A stage of a plane and a projector in front of it, so that the 3D Scene
// window shows a device's panels.
void write_stage_project(const std::string& project) {
  oxel::test::write_paused_project(project, [](oxel::varelo_model& model, oxel::show::sequence&) {
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    ASSERT_NE(scene.add_primitive("Plane", nullptr), nullptr);
    auto* device = dynamic_cast<oxel::sg::projector*>(scene.add_primitive("Projector", nullptr));
    ASSERT_NE(device, nullptr);
    device->set_translation({0.0, 0.0, 3.0}, true);
    device->look_at({0.0, 0.0, 0.0});
  });
}

class whole_windows_program : public oxel::test::program_fixture {
 protected:
  void check_every_window(const screen_size& screen);
  // Clicks the menu bar's entries in turn with the pointer: the bar's button,
  // then each entry of the menus it opens (a sub-menu's entry is pointed at
  // until its menu shows); false when an entry never showed.
  bool open_from_menus(oxel::test::child_process& process, oxel::test::x_window_client& x, unsigned long window,
                       const std::vector<std::string>& path);
  std::string tree_file() const { return folder_.file("items.txt"); }
  // Waits (bounded: 15 s) until the tree passes `done`.
  item_tree wait_for_tree(oxel::test::child_process& process, const std::function<bool(const item_tree&)>& done) {
    return oxel::test::wait_for_tree_file(process, tree_file(), 15000, done);
  }
};

bool whole_windows_program::open_from_menus(oxel::test::child_process& process, oxel::test::x_window_client& x,
                                            unsigned long window, const std::vector<std::string>& path) {
  constexpr int menu_bar_id = 295;
  // The bar lists its open menus under it: every entry is looked for there.
  const auto entry = [](const item_tree& t, const std::string& label) -> const shown_item* {
    const int bar = t.index_of(t.find(menu_bar_id));
    return bar < 0 ? nullptr : t.find_label(label, bar);
  };
  for (std::size_t step = 0; step < path.size(); ++step) {
    const bool last = step + 1 == path.size();
    item_tree tree = wait_for_tree(process, [&](const item_tree& t) { return entry(t, path[step]) != nullptr; });
    const shown_item* it = entry(tree, path[step]);
    if (it == nullptr) return false;
    const int px = it->area.centre_x(), py = it->area.centre_y();
    x.send_pointer(window, px, py, 1, 1);
    if (!last && step > 0) {
      // A sub-menu opens under the pointer; a click opens it too.
      tree = wait_for_tree(process, [&](const item_tree& t) { return entry(t, path[step + 1]) != nullptr; });
      if (entry(tree, path[step + 1]) != nullptr) continue;
    }
    x.send_pointer(window, px, py, 1, 0);
    x.send_pointer(window, px, py, 1, 2);
  }
  return true;
}

// Each window, opened by its key on a screen of that size, lies inside the
// screen, and every item of it inside its parent's client area, unless the
// parent is a list or scrolls its content.
void whole_windows_program::check_every_window(const screen_size& screen) {
  // Written on the suite's own display: the window layer this process opens
  // for it stays open after the test, when the screen of the test is gone.
  write_stage_project(project());
  if (HasFatalFailure()) return;
  own_display display(folder_.path(), screen.width, screen.height);
  ASSERT_FALSE(display.name().empty()) << "no virtual X server of " << screen.width << " x " << screen.height;
  const oxel::test::scoped_environment display_name("DISPLAY", display.name());
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open());
  environment_.push_back("DISPLAY=" + display.name());
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file());
  const auto process = start({"-no_splash"});
  const unsigned long window =
      oxel::test::wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  wait_for_tree(*process, [](const item_tree& t) { return !t.empty(); });
  const rectangle whole{0, 0, screen.width, screen.height};
  for (const window_key& key : window_keys()) {
    SCOPED_TRACE(key.title);
    const auto open = [&] {
      if (key.key != nullptr)
        x.send_chord(window, key.modifiers, key.key);
      else
        EXPECT_TRUE(open_from_menus(*process, x, window, key.menu_path)) << "the menus did not lead to it";
    };
    open();
    item_tree tree = wait_for_tree(*process, [&](const item_tree& t) { return window_titled(t, key.title) >= 0; });
    // A window shown and in front before its key was hidden by it: the key again.
    if (window_titled(tree, key.title) < 0) {
      open();
      tree = wait_for_tree(*process, [&](const item_tree& t) { return window_titled(t, key.title) >= 0; });
    }
    // A few frames for the window to take the size of its content; then, as a
    // loaded machine draws few frames a second, until the toolkit has placed
    // it whole (a window that stays past the edge still fails, after the bound).
    process->collect(1000);
    tree = wait_for_tree(*process, [&](const item_tree& t) {
      const int at = window_titled(t, key.title);
      return at >= 0 && whole.holds(t.items()[static_cast<std::size_t>(at)].area) &&
             oxel::test::items_outside_their_parents(t, at, true).empty();
    });
    const int shown = window_titled(tree, key.title);
    ASSERT_GE(shown, 0) << "the window did not open";
    const shown_item& it = tree.items()[static_cast<std::size_t>(shown)];
    EXPECT_TRUE(whole.holds(it.area)) << "\"" << it.label << "\" at " << it.area.x << "," << it.area.y << " "
                                      << it.area.width << "x" << it.area.height;
    for (const std::string& outside : oxel::test::items_outside_their_parents(tree, shown, true))
      ADD_FAILURE() << outside;
  }
  x.request_close(window);
  const auto result = process->finish(60000);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

// The I/O Manager's Art-Net page (Alt+I, then its tab), read through the
// item tree on the suite's display: the node, bound to no interface, says so,
// and the network interface combo, opened with the pointer, lists the
// machine's interfaces, the loopback among them, from the page's first showing.
TEST_F(whole_windows_program, the_art_net_page_lists_the_machines_interfaces_and_says_the_node_is_unbound) {
  write_stage_project(project());
  if (HasFatalFailure()) return;
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file());
  const auto process = start({"-no_splash"});
  const unsigned long window =
      oxel::test::wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  wait_for_tree(*process, [](const item_tree& t) { return !t.empty(); });
  x.send_chord(window, {"Alt_L"}, "i");
  item_tree tree = wait_for_tree(*process, [](const item_tree& t) { return window_titled(t, "I/O Manager") >= 0; });
  ASSERT_GE(window_titled(tree, "I/O Manager"), 0) << "Alt+I opened no I/O Manager";
  const auto click = [&](const rectangle& r) {
    x.send_pointer(window, r.centre_x(), r.centre_y(), 1, 0);
    x.send_pointer(window, r.centre_x(), r.centre_y(), 1, 2);
  };
  const std::string caption = "Select network interface :";
  const auto in_manager = [](const item_tree& t, const std::string& label) {
    return t.find_label(label, window_titled(t, "I/O Manager"));
  };
  // A starved program can miss a click: the tab again, within a bound.
  for (int attempt = 0; attempt < 3 && in_manager(tree, caption) == nullptr; ++attempt) {
    const shown_item* tab = in_manager(tree, "Art-Net");
    ASSERT_NE(tab, nullptr) << "the I/O Manager has no Art-Net tab";
    click(tab->area);
    tree = wait_for_tree(*process, [&](const item_tree& t) { return in_manager(t, caption) != nullptr; });
  }
  const shown_item* label = in_manager(tree, caption);
  ASSERT_NE(label, nullptr) << "the Art-Net page did not show";
  EXPECT_NE(in_manager(tree, "Not bound"), nullptr) << "the status of a node bound to no interface";
  EXPECT_EQ(in_manager(tree, "Send : 0Hz"), nullptr);
  // The combo stands in the settings box beside the caption.
  constexpr int combo_type = 12;
  const shown_item* combo = nullptr;
  for (const shown_item& it : tree.items())
    if (it.type == combo_type && it.parent == label->parent && it.area.y >= label->area.bottom()) {
      combo = &it;
      break;
    }
  ASSERT_NE(combo, nullptr) << "no interface combo under the caption";
  const rectangle combo_area = combo->area;
  const std::string loopback = "localhost : 127.0.0.1";
  for (int attempt = 0; attempt < 3 && tree.find_label(loopback) == nullptr; ++attempt) {
    click(combo_area);
    tree = wait_for_tree(*process, [&](const item_tree& t) { return t.find_label(loopback) != nullptr; });
  }
  EXPECT_NE(tree.find_label(loopback), nullptr) << "the opened combo lists the loopback interface";
  EXPECT_NE(tree.find_label("Art-Net disabled"), nullptr);
  x.send_chord(window, {}, "Escape");
  x.request_close(window);
  const auto result = process->finish(60000);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

TEST_F(whole_windows_program, every_window_lies_inside_a_1920_by_1080_screen_and_holds_its_items) {
  check_every_window({1920, 1080});
}

TEST_F(whole_windows_program, every_window_lies_inside_a_1280_by_720_screen_and_holds_its_items) {
  check_every_window({1280, 720});
}

}  // namespace whole_windows
