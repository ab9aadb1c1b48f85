// The demo's windows as a newcomer opens them on a 1920 x 1080 screen, read
// through the toolkit's item tree: each window's content fits it. The Cue
// Editor's lists follow its width; the FX Graph shows the demo graph's
// modules at its opening size, its minimap (when it shows) in a corner; a
// media row dropped on the "Screen" row is refused with a status message
// that reads whole; in the 3D Scene window projector 1's Primitive Preset
// holds its "Blending" column whole, the Projector View's calibration
// toggles lie inside the window, and a quick second click on an open choice
// box closes it. On a screen of its own, 1280 x 720 or 1920 x 1080, the File
// Manager shows its Preview's text and every column of its task list whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/source/demo_item_tree_program.h"
#include "tests/source/demo_project_fixture.h"
#include "tests/source/item_tree.h"
#include "tests/source/own_display.h"
#include "tests/source/wait_until.h"
#include "tests/source/x_window_client.h"
#include "tests/support/scoped_environment.h"

// Named, not anonymous: the test sources are compiled in batches.
namespace demo_windows_support {

using oxel::test::item_tree;
using oxel::test::own_display;
using oxel::test::rectangle;
using oxel::test::shown_item;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;
constexpr int status_bar_id = 316;
constexpr int popup_type = 39, list_row_type = 14, graph_box_type = 1000;

// The Cue Editor (base 70000) and the parts of its lists' column.
constexpr int cue_editor_id = 70001;
struct cue_part {
  const char* name;
  int id;
};
constexpr std::array<cue_part, 4> cue_parts{{{"playlist list", 70600},
                                             {"cue box", 70053},
                                             {"cue list", 71000},
                                             {"search field", 70042}}};

// The FX Graph window, its graph view and the minimap window over it.
constexpr int fx_graph_id = 70763200, graph_view_id = 71010001, minimap_id = 71010002;

// The Timeline's "Screen" row (the show's base 20000000).
constexpr int screen_row_id = 20002001;

// The Timeline window, its editor (the panel with the File, Edit and View
// menus) and its File menu's last entry.
constexpr int timeline_id = 20000050, timeline_editor_id = 20001000;
constexpr int menu_type = 26, menu_entry_type = 28, clip_type = 42;
constexpr const char* last_file_entry = "Add Shadow Session";

// The 3D Scene window (base 120000000) and its items.
constexpr int scene_id = 120000001, scene_list_id = 120000003, task_bar_id = 120001110;
constexpr int projector_view_id = 120001115, view_area_id = 120000054, device_list_id = 120001113;
constexpr int presets_id = 120000542, blending_id = 120000558, camera_choice_id = 120002372;
constexpr std::array<int, 2> calibration_toggles{120001159, 120001150};
constexpr std::array<int, 5> blending_sliders{120000559, 120000560, 120000561, 120000564, 120000565};

bool meet(const rectangle& a, const rectangle& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

std::string describe(const shown_item& it) { return oxel::test::describe_item(it, it.area); }

// The items of the subtree at `root` whose text is cut, but for list rows
// (a list row's text is its tool tip too).
std::vector<std::string> cut_texts(const item_tree& tree, int root) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < tree.items().size(); ++i) {
    const shown_item& it = tree.items()[i];
    if (it.cut_text > 0 && it.type != list_row_type && tree.inside(static_cast<int>(i), root))
      out.push_back(describe(it) + " cuts " + std::to_string(it.cut_text) + " px of its text");
  }
  return out;
}

// The File Manager (the show's base 20000000 + 3000), its Preview panel's
// empty page and its task list (the media manager's base 71100000 + 39).
constexpr int file_manager_id = 20003000, task_table_id = 71100039, detail_table_id = 71100023;
constexpr const char* no_preview_text = "No Preview Available";
constexpr std::array<const char*, 3> task_columns{"#", "Media Name", "Status"};

// The nearest item above `index` labelled `label`; null when none.
const shown_item* ancestor_labelled(const item_tree& tree, int index, const std::string& label) {
  for (const shown_item* it = tree.parent_of(tree.items()[static_cast<std::size_t>(index)]); it != nullptr;
       it = tree.parent_of(*it))
    if (it->label == label) return it;
  return nullptr;
}

// What keeps the File Manager from showing its content whole on `screen`:
// the window past the screen, the Preview's text cut or past its panel or
// the window's visible area, a column of the task list past the table or
// that area.
std::vector<std::string> file_manager_faults(const item_tree& tree, const rectangle& screen) {
  const shown_item* window = tree.find(file_manager_id);
  if (window == nullptr) return {"no File Manager is shown"};
  const int at = tree.index_of(window);
  std::vector<std::string> faults;
  const auto inside = [&](const shown_item& it, const shown_item& holder, const rectangle& room) {
    if (!room.holds(it.area))
      faults.push_back(describe(it) + " is not inside " + oxel::test::describe_item(holder, room));
  };
  if (!screen.holds(window->area)) faults.push_back(describe(*window) + " is not inside the screen");
  const shown_item* text = tree.find_label(no_preview_text, at);
  const shown_item* panel = text != nullptr ? ancestor_labelled(tree, tree.index_of(text), "Preview") : nullptr;
  if (text == nullptr || panel == nullptr) {
    faults.push_back(std::string("the Preview panel shows no \"") + no_preview_text + "\"");
  } else {
    if (text->cut_text > 0) faults.push_back(describe(*text) + " cuts " + std::to_string(text->cut_text) + " px");
    inside(*text, *panel, panel->client);
    inside(*text, *window, window->client);
  }
  const shown_item* table = tree.find(task_table_id, {}, at);
  if (table == nullptr) {
    faults.push_back("no task list is shown");
    return faults;
  }
  for (const char* column : task_columns) {
    const shown_item* header = tree.find_label(column, tree.index_of(table));
    if (header == nullptr) {
      faults.push_back(std::string("the task list shows no column \"") + column + "\"");
      continue;
    }
    inside(*header, *table, table->area);
    inside(*header, *window, window->client);
  }
  return faults;
}

// The horizontal scroll bar along the bottom of `box` (10 pixels high, its
// knob at its left end while the box shows its content from the start):
// empty when, past the knob, the bar shows nothing brighter than its track;
// else where it does. The track is read at the bar's middle, clear of text
// written at its left end.
std::string text_on_scroll_bar(const std::vector<std::uint8_t>& rgb, int width, const rectangle& box) {
  constexpr int bar_height = 10, knob_margin = 4, looked_at = 80, brighter = 16;
  const auto shade = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return std::max({static_cast<int>(rgb[at]), static_cast<int>(rgb[at + 1]), static_cast<int>(rgb[at + 2])});
  };
  const int top = box.bottom() - bar_height;
  if (top < 0 || box.right() > width || rgb.size() < static_cast<std::size_t>(box.bottom()) * width * 3)
    return "the bar lies off the picture";
  const int track = shade(box.x + box.width / 2, top + bar_height / 2);
  // The knob: the first run of columns brighter than the track at the bar's middle row.
  int x = box.x;
  while (x < box.right() && shade(x, top + bar_height / 2) <= track + brighter) ++x;
  while (x < box.right() && shade(x, top + bar_height / 2) > track + brighter) ++x;
  x += knob_margin;
  for (int column = x; column < std::min(x + looked_at, box.right()); ++column)
    for (int y = top; y < box.bottom(); ++y)
      if (shade(column, y) > track + brighter)
        return "(" + std::to_string(column) + ", " + std::to_string(y) + ") is " + std::to_string(shade(column, y)) +
               " on a track of " + std::to_string(track);
  return "";
}

}  // namespace demo_windows_support

using namespace demo_windows_support;

class demo_windows_program : public oxel::test::demo_item_tree_fixture {
 protected:
  void shoot(const std::string& name) {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x_.write_ppm(std::string(folder) + "/windows_" + name + ".ppm", x_.capture(0, 0, screen_width, screen_height),
                   screen_width, screen_height);
  }
  // A program on a screen of its own: the X server, $DISPLAY naming it, a
  // client of it and the program's main window, focused.
  struct own_screen {
    std::optional<own_display> display;
    std::optional<oxel::test::scoped_environment> display_name;
    std::optional<oxel::test::x_window_client> x;
    unsigned long window = 0;
  };
  // Makes the demo and starts the program on it on a screen of its own of
  // that size, its main window focused.
  void start_on_own_screen(int width, int height, own_screen& own) {
    ASSERT_TRUE(oxel::test::make_demo_project(project(), folder_.file("make_demo.txt"), environment_));
    own.display.emplace(folder_.path(), width, height);
    ASSERT_FALSE(own.display->name().empty()) << "no virtual X server of " << width << " x " << height;
    own.display_name.emplace("DISPLAY", own.display->name());
    own.x.emplace();
    ASSERT_TRUE(own.x->is_open()) << own.x->open_error();
    environment_.push_back("DISPLAY=" + own.display->name());
    process_ = start({"-no_splash"});
    own.window = oxel::test::focus_main_window(*process_, *own.x);
    ASSERT_NE(own.window, 0u) << oxel::test::demo_start_failure(*process_);
  }
  // Makes the demo and starts the program on it on a screen of its own of
  // that size, opens the File Manager with Alt+F (again, within a bound,
  // when a busy program missed it), waits (bounded) until its content shows
  // whole, checks that and hands the tree to `more`; then closes the program.
  void check_file_manager_on(int width, int height,
                             const std::function<void(const item_tree&, const std::vector<std::uint8_t>&)>& more) {
    own_screen own;
    ASSERT_NO_FATAL_FAILURE(start_on_own_screen(width, height, own));
    oxel::test::x_window_client& x = *own.x;
    const unsigned long window = own.window;
    item_tree tree = wait_for_tree([](const item_tree& t) { return !t.empty(); });
    for (int attempt = 0; attempt < 3 && tree.find(file_manager_id) == nullptr; ++attempt) {
      x.send_chord(window, {"Alt_L"}, "f");
      tree = wait_for_tree([](const item_tree& t) { return t.find(file_manager_id) != nullptr; }, 40);
    }
    ASSERT_NE(tree.find(file_manager_id), nullptr) << "Alt+F opened no File Manager";
    const rectangle screen{0, 0, width, height};
    tree = wait_for_tree([&](const item_tree& t) { return file_manager_faults(t, screen).empty(); });
    const std::vector<std::uint8_t> picture = x.capture(0, 0, width, height);
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x.write_ppm(std::string(folder) + "/windows_file_manager_" + std::to_string(width) + ".ppm", picture, width,
                  height);
    for (const std::string& fault : file_manager_faults(tree, screen)) ADD_FAILURE() << fault;
    more(tree, picture);
    x.request_close(window);
    const auto result = process_->finish(60000);
    EXPECT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
  }
  // Clicks the labelled item under `under` until `done` holds (bounded: three clicks).
  item_tree click_until(const std::string& label, int under, const std::function<bool(const item_tree&)>& done) {
    item_tree tree = item_tree::read(tree_file());
    for (int attempt = 0; attempt < 3 && !done(tree); ++attempt) {
      const shown_item* it = tree.find_label(label, tree.index_of(tree.find(under)));
      if (it == nullptr) break;
      click(*it);
      tree = wait_for_tree(done, 40);
    }
    return tree;
  }
};

// The Cue Editor opens in its list view, as narrow as its lists; made 300
// pixels wider from its corner, its lists, the cue rows' box and the search
// field end as far from its right edge as before, every item inside its
// parent and no text cut. The FX Graph opens at its size (about 800 x 350)
// showing the demo graph's three modules whole in its view, none under the
// minimap, which, when it shows, keeps to a corner of the view. The demo's
// media dropped on the Timeline's "Screen" row is refused: the status bar
// says why and what to do, the whole text shown on the screen.
TEST_F(demo_windows_program, the_cue_editor_follows_its_width_the_fx_graph_shows_its_modules_and_a_refusal_reads_whole) {
  start_on_demo();
  if (HasFatalFailure()) return;

  item_tree tree = open(cue_editor_id, "q");
  const shown_item* editor = tree.find(cue_editor_id);
  ASSERT_NE(editor, nullptr) << "Alt+Q opened no Cue Editor";
  const rectangle opened = editor->area;
  std::array<int, cue_parts.size()> gaps{};
  for (std::size_t i = 0; i < cue_parts.size(); ++i) {
    const shown_item* part = tree.find(cue_parts[i].id);
    ASSERT_NE(part, nullptr) << cue_parts[i].name;
    gaps[i] = opened.right() - part->area.right();
    EXPECT_GE(gaps[i], 0) << cue_parts[i].name << " inside the editor";
  }
  const int wider = opened.right() + 300;
  drag(opened.right() - 3, opened.bottom() - 3, wider, opened.bottom() - 3);
  const auto follows = [&](const item_tree& t) {
    const shown_item* e = t.find(cue_editor_id);
    if (e == nullptr || e->area.width < opened.width + 250) return false;
    for (std::size_t i = 0; i < cue_parts.size(); ++i) {
      const shown_item* part = t.find(cue_parts[i].id);
      if (part == nullptr || std::abs(e->area.right() - part->area.right() - gaps[i]) > 1) return false;
    }
    return true;
  };
  tree = wait_for_tree(follows);
  shoot("cue_editor_wider");
  editor = tree.find(cue_editor_id);
  ASSERT_NE(editor, nullptr);
  EXPECT_GE(editor->area.width, opened.width + 250) << "the corner's drag widens the editor";
  for (std::size_t i = 0; i < cue_parts.size(); ++i)
    if (const shown_item* part = tree.find(cue_parts[i].id)) {
      EXPECT_NEAR(editor->area.right() - part->area.right(), gaps[i], 1)
          << "the " << cue_parts[i].name << " follows the editor's width: " << describe(*part) << " in "
          << describe(*editor);
    }
  const int editor_at = tree.index_of(editor);
  for (const std::string& fault : oxel::test::items_outside_their_parents(tree, editor_at, true)) ADD_FAILURE() << fault;
  for (const std::string& fault : cut_texts(tree, editor_at)) ADD_FAILURE() << fault;
  x_.send_chord(window_, {"Alt_L"}, "q");

  // The FX Graph: the modules whole in the view, clear of the minimap.
  const auto modules_shown = [](const item_tree& t, std::vector<std::string>* faults) {
    const shown_item* view = t.find(graph_view_id);
    if (view == nullptr) return false;
    const shown_item* minimap = t.find(minimap_id);
    int boxes = 0;
    bool shown = true;
    for (const shown_item& it : t.items()) {
      if (it.type != graph_box_type || !t.inside(t.index_of(&it), t.index_of(view))) continue;
      ++boxes;
      const bool whole = view->area.holds(it.area), clear = minimap == nullptr || !meet(it.area, minimap->area);
      if (faults != nullptr && !whole) faults->push_back(describe(it) + " is not whole in the view " + describe(*view));
      if (faults != nullptr && !clear) faults->push_back(describe(it) + " is under the minimap " + describe(*minimap));
      shown = shown && whole && clear;
    }
    if (faults != nullptr && boxes != 3) faults->push_back(std::to_string(boxes) + " modules in the view, not 3");
    return shown && boxes == 3;
  };
  tree = open(fx_graph_id, "x");
  ASSERT_NE(tree.find(fx_graph_id), nullptr) << "Alt+X opened no FX Graph";
  tree = wait_for_tree([&](const item_tree& t) { return modules_shown(t, nullptr); });
  shoot("fx_graph");
  const shown_item* graph_window = tree.find(fx_graph_id);
  ASSERT_NE(graph_window, nullptr);
  EXPECT_LT(graph_window->area.width, screen_width / 2) << "at its opening size: " << describe(*graph_window);
  EXPECT_LT(graph_window->area.height, screen_height / 2) << "at its opening size: " << describe(*graph_window);
  std::vector<std::string> faults;
  EXPECT_TRUE(modules_shown(tree, &faults)) << "the demo graph's modules show at the opening size";
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  const shown_item* view = tree.find(graph_view_id);
  if (const shown_item* minimap = tree.find(minimap_id); minimap != nullptr && view != nullptr) {
    EXPECT_LE(minimap->area.width, view->area.width / 3) << describe(*minimap) << " in " << describe(*view);
    EXPECT_LE(minimap->area.height, view->area.height / 2) << describe(*minimap) << " in " << describe(*view);
    EXPECT_TRUE(view->area.holds(minimap->area)) << describe(*minimap) << " in " << describe(*view);
  }
  x_.send_chord(window_, {"Alt_L"}, "x");

  // The Timeline and the File Manager, moved down by its title bar so that
  // the "Screen" row shows; the demo's pattern dragged onto that row.
  tree = open(20000050, "t");
  ASSERT_NE(tree.find(screen_row_id), nullptr) << "the Timeline shows the \"Screen\" row";
  tree = open(20003000, "f");
  tree = wait_for_tree([](const item_tree& t) { return t.find_label("demo_pattern.mp4") != nullptr; });
  const shown_item* manager = tree.find(20003000);
  ASSERT_NE(manager, nullptr) << "Alt+F opened no File Manager";
  const rectangle row = tree.find(screen_row_id)->area;
  if (meet(manager->area, row)) {
    const int shift = row.bottom() + 40 - manager->area.y;
    drag(manager->area.x + 500, manager->area.y + 8, manager->area.x + 500, manager->area.y + 8 + shift);
    tree = wait_for_tree([&](const item_tree& t) {
      const shown_item* m = t.find(20003000);
      return m != nullptr && !meet(m->area, row);
    });
  }
  const shown_item* media = tree.find_label("demo_pattern.mp4");
  ASSERT_NE(media, nullptr);
  ASSERT_FALSE(meet(tree.find(20003000)->area, row)) << "the File Manager still covers the \"Screen\" row";
  drag(media->area.centre_x(), media->area.centre_y(), row.x + 150, row.centre_y());
  const std::string reason = "The \"Screen\" row holds no clips: drop the media on a layer's row below it";
  const auto status_field = [&](const item_tree& t) -> const shown_item* {
    const int bar = t.index_of(t.find(status_bar_id));
    for (std::size_t i = 0; bar >= 0 && i < t.items().size(); ++i)
      if (t.items()[i].parent == bar && t.items()[i].label.rfind(reason, 0) == 0) return &t.items()[i];
    return nullptr;
  };
  tree = wait_for_tree([&](const item_tree& t) { return status_field(t) != nullptr; });
  shoot("refused_drop");
  const shown_item* field = status_field(tree);
  ASSERT_NE(field, nullptr) << "the status bar says why the drop did nothing";
  const shown_item* bar = tree.find(status_bar_id);
  EXPECT_EQ(field->cut_text, 0) << "the message reads whole: " << describe(*field);
  EXPECT_TRUE(bar->area.holds(field->area)) << describe(*field) << " in " << describe(*bar);
  EXPECT_TRUE((rectangle{0, 0, screen_width, screen_height}.holds(field->area))) << describe(*field);
  finish();
}

// Projector 1 in the 3D Scene window's list, the Calibration task, then
// projector 1 in the Projector View's device list: the Primitive Preset of
// projector 1 holds every column whole (no scroll bar; its "Blending"
// sliders inside it, no text cut but a list row's), and the Projector
// View's "Controls Locked" and "Enable Calibration" toggles lie inside the
// view area, the Projector View and the 3D Scene window. The camera choice
// opened by a click closes at a quick second click (a double click of the
// window system) and opens again at the next click.
TEST_F(demo_windows_program, the_primitive_preset_and_the_calibration_toggles_fit_and_a_quick_click_closes_a_choice) {
  start_on_demo();
  if (HasFatalFailure()) return;
  item_tree tree = open(scene_id, "c");
  ASSERT_NE(tree.find(scene_id), nullptr) << "Alt+C opened no 3D Scene";
  tree = click_until("Projector 1", scene_list_id, [](const item_tree& t) { return t.find(projector_view_id) != nullptr; });
  ASSERT_NE(tree.find(projector_view_id), nullptr) << "projector 1's Projector View opens";
  tree = click_until("Calibration", task_bar_id, [](const item_tree& t) { return t.find(device_list_id) != nullptr; });
  ASSERT_NE(tree.find(device_list_id), nullptr) << "the Calibration task shows the device list";
  const auto presets_of_projector = [](const item_tree& t) {
    const shown_item* presets = t.find(presets_id);
    return presets != nullptr && presets->label == "Primitive Preset - Projector 1" && t.find(blending_id) != nullptr;
  };
  tree = click_until("Projector 1", device_list_id, presets_of_projector);
  ASSERT_TRUE(presets_of_projector(tree)) << "projector 1's Primitive Preset";

  // Whole once laid out: the frames after the choice size the window.
  const auto presets_whole = [](const item_tree& t, std::vector<std::string>* faults) {
    const shown_item* presets = t.find(presets_id);
    if (presets == nullptr) return false;
    bool whole = !presets->scrolls;
    if (faults != nullptr && presets->scrolls) faults->push_back(describe(*presets) + " scrolls its columns");
    for (const int id : blending_sliders) {
      const shown_item* slider = t.find(id);
      const bool inside = slider != nullptr && presets->client.holds(slider->area) && slider->cut_text == 0;
      if (faults != nullptr && !inside)
        faults->push_back((slider != nullptr ? describe(*slider) : "slider " + std::to_string(id)) +
                          " is not whole in " + describe(*presets));
      whole = whole && inside;
    }
    for (const std::string& cut : cut_texts(t, t.index_of(presets))) {
      if (faults != nullptr) faults->push_back(cut);
      whole = false;
    }
    return whole;
  };
  tree = wait_for_tree([&](const item_tree& t) { return presets_whole(t, nullptr); });
  shoot("primitive_preset");
  std::vector<std::string> faults;
  EXPECT_TRUE(presets_whole(tree, &faults)) << "projector 1's Primitive Preset holds its columns whole";
  for (const std::string& fault : faults) ADD_FAILURE() << fault;

  const shown_item* scene = tree.find(scene_id);
  const shown_item* projector_view = tree.find(projector_view_id);
  const shown_item* area = tree.find(view_area_id);
  ASSERT_TRUE(scene != nullptr && projector_view != nullptr && area != nullptr);
  for (const int id : calibration_toggles) {
    const shown_item* toggle = tree.find(id);
    ASSERT_NE(toggle, nullptr) << id << " shows in the Calibration task";
    for (const shown_item* holder : {area, projector_view, scene})
      EXPECT_TRUE(holder->client.holds(toggle->area)) << describe(*toggle) << " inside " << describe(*holder);
  }

  // The camera choice: a click opens it, a slow one closes it, a quick pair
  // of clicks opens and closes it, the next click opens it again. Each click
  // lands 20 pixels from the one before, so that the window system pairs
  // only the quick pair's presses.
  const shown_item* choice = tree.find(camera_choice_id);
  ASSERT_NE(choice, nullptr) << "the 3D view's camera choice";
  const rectangle box = choice->area;
  const std::string chosen = choice->label;
  const auto open_popup = [](const item_tree& t) {
    for (const shown_item& it : t.items())
      if (it.depth == 0 && it.type == popup_type) return true;
    return false;
  };
  click(box.centre_x(), box.centre_y());
  tree = wait_for_tree(open_popup);
  ASSERT_TRUE(open_popup(tree)) << "a click opens the choice";
  click(box.centre_x() - 20, box.centre_y());
  tree = wait_for_tree([&](const item_tree& t) { return !open_popup(t); });
  ASSERT_FALSE(open_popup(tree)) << "a slow second click closes it";
  x_.send_double_click(window_, box.centre_x() + 20, box.centre_y());
  oxel::test::wait_for_input_taken(*process_);
  tree = wait_for_tree([&](const item_tree& t) { return !open_popup(t) && t.find(camera_choice_id) != nullptr; });
  shoot("choice_after_quick_pair");
  EXPECT_FALSE(open_popup(tree)) << "the quick second click closes the choice it opened";
  ASSERT_NE(tree.find(camera_choice_id), nullptr);
  EXPECT_EQ(tree.find(camera_choice_id)->label, chosen) << "and chooses nothing";
  click(box.centre_x(), box.centre_y());
  tree = wait_for_tree(open_popup);
  EXPECT_TRUE(open_popup(tree)) << "the next click opens it again";
  x_.send_chord(window_, {}, "Escape");
  finish();
}

// On a screen of 1280 x 720 the File Manager takes the room between the bars
// and lays its panels out in it: the Preview's "No Preview Available" reads
// whole inside its panel and the window, every column of the task list
// ("#", "Media Name", "Status") lies inside the table and the window, and
// the window holds its whole content without scrolling.
TEST_F(demo_windows_program, the_file_manager_shows_its_preview_text_and_task_columns_whole_at_1280_by_720) {
  check_file_manager_on(1280, 720, [](const item_tree& tree, const std::vector<std::uint8_t>& picture) {
    const shown_item* window = tree.find(file_manager_id);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->scrolls) << describe(*window) << " scrolls its content";
    // The media list is wider than its room: the box that holds it scrolls
    // it, and its horizontal scroll bar shows its knob on its track, no text.
    const shown_item* table = tree.find(detail_table_id, {}, tree.index_of(window));
    ASSERT_NE(table, nullptr) << "no media list is shown";
    const shown_item* box = tree.parent_of(*table);
    ASSERT_TRUE(box != nullptr && box->scrolls) << "the media list's box does not scroll it";
    std::string text = text_on_scroll_bar(picture, 1280, box->area);
    EXPECT_TRUE(text.empty()) << describe(*box) << "'s scroll bar shows text: " << text;
  });
}

// On a screen of 1920 x 1080, with room for the panels' opening sizes, the
// File Manager keeps them: the Preview 520 pixels wide, the task list 506
// with its "Media Name" column 300.
TEST_F(demo_windows_program, the_file_manager_keeps_its_panels_opening_sizes_at_1920_by_1080) {
  check_file_manager_on(1920, 1080, [](const item_tree& tree, const std::vector<std::uint8_t>&) {
    const int at = tree.index_of(tree.find(file_manager_id));
    const shown_item* text = tree.find_label(no_preview_text, at);
    ASSERT_NE(text, nullptr);
    const shown_item* panel = ancestor_labelled(tree, tree.index_of(text), "Preview");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->area.width, 520) << describe(*panel);
    const shown_item* table = tree.find(task_table_id, {}, at);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->area.width, 506) << describe(*table);
    const shown_item* name = tree.find_label("Media Name", tree.index_of(table));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->area.width, 300) << describe(*name);
  });
}

// On a screen of 1280 x 720 the Timeline's File menu, taller than the room
// below its bar, opens where every entry lies on the screen; a click on its
// last entry, "Add Shadow Session", adds that clip to the Timeline.
TEST_F(demo_windows_program, at_1280_by_720_the_timelines_file_menu_fits_the_screen_and_its_last_entry_works) {
  constexpr int width = 1280, height = 720;
  own_screen own;
  ASSERT_NO_FATAL_FAILURE(start_on_own_screen(width, height, own));
  oxel::test::x_window_client& x = *own.x;
  const unsigned long window = own.window;
  const auto click_at = [&](int px, int py) {
    x.send_pointer(window, px, py, left_button, 1);
    x.send_pointer(window, px, py, left_button, 0);
    x.send_pointer(window, px, py, left_button, 2);
  };
  const auto shot = [&](const std::string& name) {
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x.write_ppm(std::string(folder) + "/windows_" + name + "_1280.ppm", x.capture(0, 0, width, height), width, height);
  };
  item_tree tree = wait_for_tree([](const item_tree& t) { return !t.empty(); });
  for (int attempt = 0; attempt < 3 && tree.find(timeline_id) == nullptr; ++attempt) {
    x.send_chord(window, {"Alt_L"}, "t");
    tree = wait_for_tree([](const item_tree& t) { return t.find(timeline_id) != nullptr; }, 40);
  }
  ASSERT_NE(tree.find(timeline_id), nullptr) << "Alt+T opened no Timeline";
  // The open menu: a top-level menu holding the last entry.
  const auto open_menu = [](const item_tree& t) -> const shown_item* {
    for (const shown_item& it : t.items())
      if (it.depth == 0 && it.type == menu_type && t.find_label(last_file_entry, t.index_of(&it)) != nullptr) return &it;
    return nullptr;
  };
  // The menu bar is not listed with the editor's items: it lies across the
  // top of the editor's client area, "File" its first title, at its left end.
  for (int attempt = 0; attempt < 3 && open_menu(tree) == nullptr; ++attempt) {
    const shown_item* editor = tree.find(timeline_editor_id);
    ASSERT_NE(editor, nullptr) << "the Timeline shows no editor";
    const rectangle client = editor->client;
    click_at(client.x + 16, client.y + 8);
    tree = wait_for_tree([&](const item_tree& t) { return open_menu(t) != nullptr; }, 40);
  }
  shot("timeline_file_menu");
  const shown_item* menu = open_menu(tree);
  ASSERT_NE(menu, nullptr) << "a click on the Timeline's \"File\" opened no menu";
  const rectangle screen{0, 0, width, height};
  EXPECT_TRUE(screen.holds(menu->area)) << describe(*menu) << " is not inside the screen";
  const int menu_at = tree.index_of(menu);
  int entries = 0;
  for (std::size_t i = 0; i < tree.items().size(); ++i) {
    const shown_item& it = tree.items()[i];
    if (it.type != menu_entry_type || !tree.inside(static_cast<int>(i), menu_at)) continue;
    ++entries;
    EXPECT_TRUE(screen.holds(it.area)) << describe(it) << " lies off the screen";
  }
  EXPECT_GT(entries, 0) << "the File menu lists no entries";
  const shown_item* last = tree.find_label(last_file_entry, menu_at);
  ASSERT_NE(last, nullptr);
  const auto added_clips = [](const item_tree& t) {
    int count = 0;
    for (const shown_item& it : t.items()) count += it.type == clip_type && it.label == "Shadow Session" ? 1 : 0;
    return count;
  };
  ASSERT_EQ(added_clips(tree), 0) << "the demo holds a Shadow Session clip already";
  click_at(last->area.centre_x(), last->area.centre_y());
  tree = wait_for_tree([&](const item_tree& t) { return open_menu(t) == nullptr && added_clips(t) > 0; });
  shot("timeline_after_last_entry");
  EXPECT_EQ(open_menu(tree), nullptr) << "choosing the entry closes the menu";
  EXPECT_EQ(added_clips(tree), 1) << "\"" << last_file_entry << "\" added no Shadow Session clip to the Timeline";
  x.request_close(window);
  const auto result = process_->finish(60000);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}
