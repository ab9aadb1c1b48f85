// Runs the program on screens of two sizes, opens every window that the
// menus' keys reach, then those only the menus reach (with the pointer, on
// the menu bar), one after the other, and checks with the toolkit's own
// item tree that each lies inside the screen and that no item of it stands
// outside its parent's visible area (unless that parent scrolls).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "header/varelo_data.h"
#include "header/varelo_model.h"
#include "header/varelo_output.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "tests/source/item_tree.h"
#include "tests/source/own_display.h"
#include "tests/source/paused_project.h"
#include "tests/source/program_run.h"
#include "tests/source/wait_until.h"
#include "tests/source/x_window_client.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/scoped_environment.h"

namespace whole_windows {

using oxel::test::item_tree;
using oxel::test::own_display;
using oxel::test::rectangle;
using oxel::test::shown_item;

struct screen_size {
  int width;
  int height;
  // The station asks for a 1920 x 1080 mosaic of the interface over two
  // outputs of 960 x 540 (as the demo's), whatever the screen.
  bool asks_1920_by_1080 = false;
};

// One window the menus reach, the start of its title and the key that opens
// it, or (no key) the menu bar's entries that lead to it, clicked in turn.
struct window_key {
  const char* title;
  std::vector<std::string> modifiers;
  const char* key;
  std::vector<std::string> menu_path = {};
  // A window made to scroll its body (a long list of sections).
  bool scrolls = false;
  // Sized from its corner and maximised as well.
  bool sized = false;
  // An item of the window (a text field, the current time): its key closes
  // the window once that item was clicked into.
  int field = 0;
  // A button of the window and the title of the file dialog it opens.
  int dialog_button = 0;
  const char* dialog_title = nullptr;
  // The start of a text the window's content shows (its Part's content), and
  // whether that content is refreshed while it is shown.
  const char* shows = nullptr;
  bool refreshed = false;
};

// Every window a key of the main menus opens, then those only the menus reach.
const std::vector<window_key>& window_keys() {
  static const std::vector<window_key> keys = {
      // First: the 3D Scene lies in the lowest window layer, under every other window.
      {"3D Scene", {"Alt_L"}, "c", {}, false, true, 120002334},
      {"Settings", {"Alt_L"}, "s"},
      {"Shadow", {"Alt_L"}, "z"},
      {"I/O Manager", {"Alt_L"}, "i"},
      {"Mapping Manager", {"Alt_L"}, "n"},
      {"Network Monitor", {"Alt_L"}, "m"},
      // Clicked into its current time field, then its key.
      {"Timeline", {"Alt_L"}, "t", {}, false, false, 20001013},
      {"Screen Mixer", {"Alt_L", "Shift_L"}, "t", {}, false, false, 0, 0, nullptr, "No screen of this sequence"},
      {"File Manager", {"Alt_L"}, "f", {}, false, false, 0, 71100001, "Import file(s)"},
      {"Keyframe Editor", {"Alt_L"}, "k"},
      {"Cue Editor", {"Alt_L"}, "q", {}, false, true, 70042},
      {"Color Correction", {"Alt_L"}, "g"},
      {"FX Graph", {"Alt_L"}, "x", {}, false, true},
      {"Preview", {"Alt_L"}, "v"},
      {"Output Control", {"Alt_L"}, "o"},
      {"Time Code", {"Alt_L"}, "d"},
      {"Rendering", {"Alt_L"}, "r"},
      {"Logs", {"Alt_L"}, "l", {}, true},
      {"Undo Stack", {"Alt_L"}, "u"},
      {"Shortcut Keys", {}, "F1", {}, true},
      {"Advanced Options", {"Control_L", "Alt_L", "Shift_L"}, "F7", {}, true},
      {"Auto Import", {}, nullptr, {"System", "Auto Import"}},
      {"Code Profiler", {}, nullptr, {"System", "Tools", "Monitoring", "Profiler"}, true, false, 0, 0, nullptr,
       "Mean (ms)", true},
      {"Texture Explorer", {}, nullptr, {"System", "Tools", "Monitoring", "Texture Explorer"}, true, false, 0, 0,
       nullptr, "id: "},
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

// A left click at (px, py) of the program's window, the pointer moved there first.
void click(oxel::test::x_window_client& x, unsigned long window, int px, int py) {
  x.send_pointer(window, px, py, 1, 1);
  x.send_pointer(window, px, py, 1, 0);
  x.send_pointer(window, px, py, 1, 2);
}

// The rows between the menu bar and the status bar.
int room_between_bars(const item_tree& tree, const rectangle& screen) {
  constexpr int menu_bar_id = 295, status_bar_id = 316;
  int room = screen.height;
  for (const int bar : {menu_bar_id, status_bar_id})
    if (const shown_item* b = tree.find(bar)) room -= b->area.height;
  return room;
}

// What is wrong with the shown window at `at`: not inside `screen`, an item
// outside its parent (one that scrolls holds what it scrolls), siblings
// over each other, text cut short.
std::vector<std::string> window_faults(const item_tree& tree, int at, const rectangle& screen, bool scrolls = false) {
  std::vector<std::string> faults;
  const shown_item& it = tree.items()[static_cast<std::size_t>(at)];
  // A window as wide as the screen or as tall as the room between the menu
  // bar and the status bar holds more than the screen: it scrolls the rest.
  scrolls = scrolls || it.area.width >= screen.width || it.area.height >= room_between_bars(tree, screen);
  if (!screen.holds(it.area))
    faults.push_back(oxel::test::describe_item(it, it.area) + " is not inside the screen");
  for (const std::vector<std::string>& more :
       {oxel::test::items_outside_their_parents(tree, at, true), oxel::test::overlapping_siblings(tree, at),
        oxel::test::items_with_cut_text(tree, at),
        scrolls ? std::vector<std::string>{} : oxel::test::scrolling_window_bodies(tree, at)})
    faults.insert(faults.end(), more.begin(), more.end());
  return faults;
}

// The Shortcut Keys window's sections, one per group of keys: no group
// twice, whatever the case of its name.
void expect_each_group_once(const item_tree& tree, int window) {
  std::set<std::string> groups;
  for (const shown_item& it : tree.items()) {
    if (it.parent != window) continue;
    std::string name = it.label;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(groups.insert(name).second) << "\"" << it.label << "\" is listed twice";
  }
  EXPECT_GT(groups.size(), 1u) << "the window lists its groups";
}

// A stage of a plane and a projector in front of it, so that the 3D Scene
// window shows a device's panels; the station makes its windows from the
// displays, or asks for a 1920 x 1080 mosaic.
void write_stage_project(const std::string& project, bool asks_1920_by_1080 = false) {
  oxel::test::write_paused_project(project, [asks_1920_by_1080](oxel::varelo_model& model, oxel::show::sequence&) {
    if (asks_1920_by_1080) {
      varelo_data& station = model.get_local_station();
      station.auto_window_creation = false;
      station.ui.custom_projector_resolution = true;
      station.ui.controller_resolution_x = 1920;
      station.ui.controller_resolution_y = 1080;
      if (station.get_output_count() < 2) station.add_output();
      for (int k = 0; k < 2; ++k) {
        varelo_output* output = station.get_output(k);
        ASSERT_NE(output, nullptr);
        output->c_width = 960;
        output->c_height = 540;
        output->o_x = 960 * k;
      }
    }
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
  // Sizes the shown window of that title from its corner, larger then as
  // small as it gets, then maximises and restores it with its title bar's
  // button, and checks it whole after each step.
  void check_sizing(oxel::test::child_process& process, oxel::test::x_window_client& x, unsigned long window,
                    const std::string& title, const rectangle& screen);
  // Waits (bounded) for the window's content to show `key.shows`, then,
  // when it is refreshed, for it to change.
  void check_content(oxel::test::child_process& process, const window_key& key);
  // Presses the window's button that opens a file dialog, checks that its
  // file name and file type rows show whole above its buttons, then closes
  // it with Cancel.
  void check_dialog(oxel::test::child_process& process, oxel::test::x_window_client& x, unsigned long window,
                    const window_key& key, const rectangle& screen);
  // Clicks into the window's text field, then types the window's key: the
  // window closes, as it does wherever the keyboard focus is.
  void check_key_from_field(oxel::test::child_process& process, oxel::test::x_window_client& x, unsigned long window,
                            const window_key& key);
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

void whole_windows_program::check_content(oxel::test::child_process& process, const window_key& key) {
  // The labels of the window, in order, as one text.
  const auto texts = [&](const item_tree& t) {
    const int at = window_titled(t, key.title);
    std::string all;
    for (std::size_t i = 0; at >= 0 && i < t.items().size(); ++i)
      if (static_cast<int>(i) != at && t.inside(static_cast<int>(i), at)) all += t.items()[i].label + "\n";
    return all;
  };
  const std::string wanted = key.shows;
  const auto showing = [&](const item_tree& t) { return ("\n" + texts(t)).find("\n" + wanted) != std::string::npos; };
  item_tree tree = wait_for_tree(process, showing);
  ASSERT_TRUE(showing(tree)) << "the window shows no \"" << wanted << "\"";
  if (!key.refreshed) return;
  const std::string before = texts(tree);
  tree = wait_for_tree(process, [&](const item_tree& t) { return showing(t) && texts(t) != before; });
  EXPECT_NE(texts(tree), before) << "its figures were not refreshed";
}

void whole_windows_program::check_dialog(oxel::test::child_process& process, oxel::test::x_window_client& x,
                                         unsigned long window, const window_key& key, const rectangle& screen) {
  item_tree tree = item_tree::read(tree_file());
  const shown_item* button = tree.find(key.dialog_button);
  ASSERT_NE(button, nullptr) << "the window shows no button " << key.dialog_button;
  click(x, window, button->area.centre_x(), button->area.centre_y());
  // The file dialog's last rows, "File name" and "File type", lie whole
  // above its buttons.
  const auto rows_whole = [&](const item_tree& t, std::vector<std::string>* faults) {
    const int at = window_titled(t, key.dialog_title);
    if (at < 0) return false;
    const shown_item& dialog = t.items()[static_cast<std::size_t>(at)];
    const shown_item* open = t.find_label("Open", at);
    bool whole = open != nullptr && screen.holds(dialog.area);
    for (const char* caption : {"File name: ", "File type: "}) {
      const shown_item* text = t.find_label(caption, at);
      if (text == nullptr) {
        whole = false;
        if (faults) faults->push_back(std::string("no \"") + caption + "\"");
        continue;
      }
      // The row holding the caption, and the field beside it.
      const shown_item& row = t.items()[static_cast<std::size_t>(text->parent)];
      for (const shown_item& it : t.items()) {
        if (it.parent != text->parent) continue;
        const bool fits = dialog.client.holds(it.area) && (open == nullptr || it.area.bottom() <= open->area.y) &&
                          it.cut_text == 0;
        if (!fits && faults)
          faults->push_back(oxel::test::describe_item(it, it.area) + " in the row of \"" + caption +
                            "\" is cut or under the buttons");
        whole = whole && fits;
      }
      whole = whole && dialog.client.holds(row.area);
      // No scroll bar of a container around the row lies over it.
      for (int up = row.parent; up >= 0 && up != at; up = t.items()[static_cast<std::size_t>(up)].parent)
        if (t.items()[static_cast<std::size_t>(up)].scrolls) {
          whole = false;
          if (faults)
            faults->push_back(oxel::test::describe_item(t.items()[static_cast<std::size_t>(up)],
                                                        t.items()[static_cast<std::size_t>(up)].area) +
                              " around the row of \"" + caption + "\" scrolls");
        }
    }
    return whole;
  };
  tree = wait_for_tree(process, [&](const item_tree& t) { return rows_whole(t, nullptr); });
  ASSERT_GE(window_titled(tree, key.dialog_title), 0) << "\"" << key.dialog_title << "\" did not open";
  std::vector<std::string> faults;
  EXPECT_TRUE(rows_whole(tree, &faults)) << key.dialog_title;
  for (const std::string& fault : faults) ADD_FAILURE() << key.dialog_title << ": " << fault;
  const shown_item* cancel = tree.find_label("Cancel", window_titled(tree, key.dialog_title));
  ASSERT_NE(cancel, nullptr) << "the dialog has no Cancel button";
  click(x, window, cancel->area.centre_x(), cancel->area.centre_y());
  tree = wait_for_tree(process, [&](const item_tree& t) { return window_titled(t, key.dialog_title) < 0; });
  EXPECT_LT(window_titled(tree, key.dialog_title), 0) << "Cancel did not close \"" << key.dialog_title << "\"";
}

void whole_windows_program::check_key_from_field(oxel::test::child_process& process, oxel::test::x_window_client& x,
                                                 unsigned long window, const window_key& key) {
  item_tree tree = item_tree::read(tree_file());
  const shown_item* field = tree.find(key.field);
  ASSERT_NE(field, nullptr) << "the window shows no field " << key.field;
  click(x, window, field->area.centre_x(), field->area.centre_y());
  x.send_chord(window, key.modifiers, key.key);
  tree = wait_for_tree(process, [&](const item_tree& t) { return window_titled(t, key.title) < 0; });
  std::string shown;
  for (const shown_item& it : tree.items())
    if (it.depth == 0) shown += " \"" + it.label + "\"";
  EXPECT_LT(window_titled(tree, key.title), 0)
      << "its key did not close the window while its field was clicked into; shown, back to front:" << shown;
}

void whole_windows_program::check_sizing(oxel::test::child_process& process, oxel::test::x_window_client& x,
                                         unsigned long window, const std::string& title, const rectangle& screen) {
  const auto area_of = [&](const item_tree& t) {
    const int at = window_titled(t, title);
    return at < 0 ? rectangle{} : t.items()[static_cast<std::size_t>(at)].area;
  };
  item_tree tree = item_tree::read(tree_file());
  const rectangle opened = area_of(tree);
  ASSERT_GT(opened.width, 0) << "the window is not shown";
  const auto faults_after = [&](const std::string& step, const std::function<bool(const rectangle&)>& sized) {
    tree = wait_for_tree(process, [&](const item_tree& t) {
      const int at = window_titled(t, title);
      return at >= 0 && sized(area_of(t)) && window_faults(t, at, screen).empty();
    });
    const rectangle now = area_of(tree);
    EXPECT_TRUE(sized(now)) << step << ": the window is " << now.x << "," << now.y << " " << now.width << "x"
                            << now.height;
    if (window_titled(tree, title) >= 0)
      for (const std::string& fault : window_faults(tree, window_titled(tree, title), screen))
        ADD_FAILURE() << step << ": " << fault;
    return now;
  };
  // Each drag takes the grip at its own point (a press where the last
  // release was would be a double click) and moves once, so that the first
  // new size the tree shows is the last.
  const auto drag_corner = [&](const rectangle& from, int to_x, int to_y, int inset) {
    x.send_pointer(window, from.right() - inset, from.bottom() - inset, 1, 1);
    x.send_pointer(window, from.right() - inset, from.bottom() - inset, 1, 0);
    x.send_pointer(window, to_x, to_y, 1, 1);
    x.send_pointer(window, to_x, to_y, 1, 2);
  };
  // Larger, as far as the screen leaves room below and right of it.
  const int wider_x = std::min(screen.right() - 8, opened.right() + opened.width / 3);
  const int taller_y = std::min(screen.bottom() - 24, opened.bottom() + opened.height / 4);
  drag_corner(opened, wider_x, taller_y, 3);
  const rectangle grown = faults_after("grown from the corner", [&](const rectangle& r) {
    return r.width > opened.width || r.height > opened.height;
  });
  // As small as it lets itself be.
  drag_corner(grown, grown.x + 40, grown.y + 40, 9);
  const rectangle shrunk =
      faults_after("shrunk from the corner", [&](const rectangle& r) { return r.width < grown.width; });
  // The title bar's maximise button: its second button from the right.
  const shown_item& shown = tree.items()[static_cast<std::size_t>(window_titled(tree, title))];
  const int bar_height = shown.client.y - shown.area.y;
  const auto press_maximise = [&](const rectangle& r) {
    click(x, window, r.right() - 24, r.y + bar_height / 2);
  };
  press_maximise(shrunk);
  const rectangle maximised = faults_after("maximised", [&](const rectangle& r) { return r.width == screen.width; });
  EXPECT_GT(maximised.height, screen.height * 3 / 4) << "it takes the screen between the bars";
  press_maximise(maximised);
  faults_after("restored", [&](const rectangle& r) { return r.width == shrunk.width && r.height == shrunk.height; });
}

// Each window, opened by its key on a screen of that size, lies inside the
// screen, and every item of it inside its parent's client area, unless the
// parent is a list or scrolls its content.
void whole_windows_program::check_every_window(const screen_size& screen) {
  // Written on the suite's own display: the window layer this process opens
  // for it stays open after the test, when the screen of the test is gone.
  write_stage_project(project(), screen.asks_1920_by_1080);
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
  // The menu bar along the screen's top edge, the status bar along its bottom edge.
  constexpr int menu_bar_id = 295, status_bar_id = 316;
  const auto bars_in_place = [&](const item_tree& t) {
    const shown_item* menu = t.find(menu_bar_id);
    const shown_item* status = t.find(status_bar_id);
    const auto along = [&](const shown_item* bar, int y) {
      return bar != nullptr && bar->area.height > 0 && bar->area.x == 0 && bar->area.width == screen.width &&
             bar->area.y == (y < 0 ? screen.height - bar->area.height : y);
    };
    return along(menu, 0) && along(status, -1);
  };
  {
    const item_tree tree = wait_for_tree(*process, bars_in_place);
    for (const int bar : {menu_bar_id, status_bar_id}) {
      const shown_item* it = tree.find(bar);
      ASSERT_NE(it, nullptr) << "no bar " << bar;
      EXPECT_TRUE(bars_in_place(tree)) << oxel::test::describe_item(*it, it->area) << " on a screen of "
                                       << screen.width << " x " << screen.height;
    }
  }
  // The windows the screen cut to its size, as first shown.
  struct cut_window {
    std::string title;
    int id;
    rectangle area;
  };
  std::vector<cut_window> cut;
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
    // Its content first: the checks below hold for the window as it shows it.
    if (key.shows != nullptr) check_content(*process, key);
    tree = wait_for_tree(*process, [&](const item_tree& t) {
      const int at = window_titled(t, key.title);
      return at >= 0 && window_faults(t, at, whole, key.scrolls).empty();
    });
    const int shown = window_titled(tree, key.title);
    ASSERT_GE(shown, 0) << "the window did not open";
    const shown_item& it = tree.items()[static_cast<std::size_t>(shown)];
    std::printf("[ window   ] %s %dx%d\n", key.title, it.area.width, it.area.height);
    if (!key.sized && (it.area.width >= screen.width || it.area.height >= room_between_bars(tree, whole)))
      cut.push_back({key.title, it.id, it.area});
    for (const std::string& fault : window_faults(tree, shown, whole, key.scrolls)) ADD_FAILURE() << fault;
    if (std::string(key.title) == "Shortcut Keys") expect_each_group_once(tree, shown);
    if (key.dialog_button != 0) check_dialog(*process, x, window, key, whole);
    // Sized while it is the front window.
    if (key.sized) check_sizing(*process, x, window, key.title, whole);
    if (key.field != 0) {
      check_key_from_field(*process, x, window, key);
      open();
      wait_for_tree(*process, [&](const item_tree& t) { return window_titled(t, key.title) >= 0; });
    }
  }
  x.request_close(window);
  const auto result = process->finish(60000);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  if (!screen.asks_1920_by_1080) return;
  // Saved on the way out, the layout keeps the sizes those windows asked for
  // (the screen the station asks for holds them): on that screen they open
  // as they would have without the small one.
  EXPECT_FALSE(cut.empty()) << "a screen of 720 rows cuts the Timeline, which asks for more";
  const std::string layout = oxel::test::read_file(project() + "/config/default_save.uuc");
  for (const cut_window& w : cut) {
    const std::string tag = "<widget_size> " + std::to_string(w.id) + " ";
    const std::size_t at = layout.find(tag);
    int width = 0, height = 0;
    if (at != std::string::npos) std::sscanf(layout.c_str() + at + tag.size(), "%d %d", &width, &height);
    EXPECT_TRUE(width > w.area.width || height > w.area.height)
        << w.title << " is kept as " << width << " x " << height << ", the size the screen cut it to ("
        << w.area.width << " x " << w.area.height << "), not the one it asked for";
  }
  int cut_logged = 0;
  for (std::size_t at = 0; (at = result.output.find("the display it opens on shows", at)) != std::string::npos; ++at)
    ++cut_logged;
  EXPECT_EQ(cut_logged, 1) << "the cut is logged once";
  // The station still asks for what it asked for.
  const std::string saved = oxel::test::read_file(project() + "/config/default_save.vrx");
  for (const char* field : {"<auto_window_creation>\n0\n</auto_window_creation>",
                            "<controller_resolution_x> 1920 </controller_resolution_x>",
                            "<controller_resolution_y> 1080 </controller_resolution_y>"})
    EXPECT_NE(saved.find(field), std::string::npos) << field;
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

TEST_F(whole_windows_program, every_window_lies_inside_a_1280_by_720_screen_under_a_1920_by_1080_mosaic) {
  check_every_window({1280, 720, true});
}

}  // namespace whole_windows
