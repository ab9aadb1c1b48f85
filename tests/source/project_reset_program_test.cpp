// File > Reset Project on the running demo, as a user meets it: every window
// opened on the demo, each holding a part of it (a picked clip, a projector
// and its Projector View, a graph module, a cue, a media row), shows the new
// empty project at once, the outputs and the 3D view draw nothing of the
// old show, and a project built on it saves as a new project holding the
// same additions does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "source/tools/demo_maker/demo_layout.h"
#include "tests/source/demo_project_fixture.h"
#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/saved_text_differences.h"
#include "tests/source/saved_text_tree.h"
#include "tests/source/wait_until.h"
#include "tests/support/file_text.h"
#include "tests/support/free_ports.h"

// Named, not anonymous: the test sources are compiled in batches.
namespace project_reset_support {

using oxel::test::item_tree;
using oxel::test::rectangle;
using oxel::test::shown_item;

constexpr int screen_width = 1920;
constexpr int screen_height = 1080;

// The items the test reads (the toolkit ids of the program's windows).
constexpr int menu_bar_id = 295;
constexpr int status_bar_id = 316;
constexpr int timeline_layer_list_id = 20001052;
constexpr int timeline_rows_id = 20001053;
constexpr int timeline_play_head_id = 71399001;
constexpr int timeline_pan_zoom_id = 20001051;
constexpr int append_layer_id = 20001058;
constexpr int scene_view_id = 120000032;
constexpr int preview_canvas_id = 20000127;
constexpr int scene_list_id = 120000003;
constexpr int scene_presets_id = 120000508;
constexpr int graph_list_id = 70763209;
constexpr int graph_view_id = 71010001;
constexpr int graph_minimap_id = 71010002;
constexpr int graph_zoom_label_id = 71010004;
constexpr int node_properties_id = 71020000;
constexpr int clip_in_id = 20000142;
constexpr int clip_duration_id = 20000143;
constexpr int clip_out_id = 20000145;
constexpr int graph_create_id = 70763202;
constexpr int add_node_button_id = 71000001;
constexpr int add_node_lists_id = 71000004;
constexpr int cue_list_id = 71000;
constexpr int add_cue_id = 70031;
constexpr int list_row_type = 14;
constexpr int clip_block_type = 42;
constexpr int graph_box_type = 1000;

// The windows the test opens, by the start of their title, with the key
// (Alt+) that shows them, in the order they open.
struct tool_window {
  const char* title;
  const char* key;
};
constexpr tool_window timeline{"Timeline", "t"}, preview{"Preview", "v"}, keyframes{"Keyframe Editor", "k"},
    graph_editor{"FX Graph", "x"}, cue_editor{"Cue Editor", "q"}, mappings{"Mapping Manager", "n"},
    files{"File Manager", "f"}, io_manager{"I/O Manager", "i"}, scene{"3D Scene", "c"};
const std::vector<tool_window> all_windows{timeline, preview, keyframes, graph_editor, cue_editor,
                                           mappings,  files,   io_manager, scene};

// What of the demo's project its windows name: its layers and clips, its
// scene's primitives and preset, its graph and the graph's modules, its cue,
// its media, its input devices and its MIDI slot.
const std::vector<std::string> demo_names{
    "Test Pattern", "Still", "Pixelized Still", "Clip With Sound", "Pulse Graph", "Live Bars", "Screen",
    "Tracking Camera", "Projector 1", "Calibration Box", "Projector 2", "Demo", "Pulse", "Sin~", "solid color",
    "Texture Output", "Faster Pulse", demo::pattern_file, demo::still_file, demo::sound_clip_file,
    demo::tracking_camera_name, demo::capture_input_name, "1- Demo Controller", "Projector View"};

// The top-level item whose label starts with `title`; null when none is shown.
const shown_item* window_titled(const item_tree& tree, const std::string& title) {
  for (const shown_item& it : tree.items())
    if (it.depth == 0 && it.label.rfind(title, 0) == 0) return &it;
  return nullptr;
}

// The item labelled `label` inside the window titled `title`; null when none.
const shown_item* item_in(const item_tree& tree, const std::string& title, const std::string& label) {
  const shown_item* w = window_titled(tree, title);
  return w == nullptr ? nullptr : tree.find_label(label, tree.index_of(w));
}

// The labels of the rows of the list (or lists) under the item of that id.
std::vector<std::string> rows_of(const item_tree& tree, int list_id) {
  std::vector<std::string> rows;
  const int list = tree.index_of(tree.find(list_id));
  if (list < 0) return rows;
  for (std::size_t i = 0; i < tree.items().size(); ++i)
    if (tree.items()[i].type == list_row_type && tree.inside(static_cast<int>(i), list))
      rows.push_back(tree.items()[i].label);
  return rows;
}

// The clips' blocks on the Timeline's layer rows (the screen's "Root" row
// holds the screen's own).
int clips_on_layers(const item_tree& tree) {
  const int rows = tree.index_of(tree.find(timeline_rows_id));
  int n = 0;
  for (std::size_t i = 0; rows >= 0 && i < tree.items().size(); ++i) {
    const shown_item& it = tree.items()[i];
    const shown_item* row = tree.parent_of(it);
    n += it.type == clip_block_type && it.id != timeline_play_head_id && tree.inside(static_cast<int>(i), rows) &&
                 row != nullptr && row->label != "Root"
             ? 1
             : 0;
  }
  return n;
}

int graph_boxes(const item_tree& tree) {
  int n = 0;
  for (const shown_item& it : tree.items()) n += it.type == graph_box_type ? 1 : 0;
  return n;
}

// The times the Clip Editor's shared page shows ("In 00:00:00:00"), In, Out
// and duration.
std::vector<std::string> clip_times_shown(const item_tree& tree) {
  std::vector<std::string> times;
  for (const int id : {clip_in_id, clip_out_id, clip_duration_id})
    if (const shown_item* slider = tree.find(id)) times.push_back(slider->label + " " + slider->value);
  return times;
}

// What the FX Graph's view shows: its zoom label, then each module's box as
// "title at x,y" from the view's corner; empty without the view.
std::vector<std::string> graph_view_shown(const item_tree& tree) {
  const shown_item* view = tree.find(graph_view_id);
  const shown_item* zoom = tree.find(graph_zoom_label_id);
  if (view == nullptr) return {};
  std::vector<std::string> shown{zoom != nullptr ? zoom->label : "no zoom label"};
  for (const shown_item& it : tree.items())
    if (it.type == graph_box_type)
      shown.push_back(it.label + " at " + std::to_string(it.area.x - view->area.x) + "," +
                      std::to_string(it.area.y - view->area.y));
  return shown;
}

// The last item (the one drawn over the others: a menu's entry) labelled
// `label`, with `command` one that names a command (a group of entries
// names none); null when none.
const shown_item* entry_labelled(const item_tree& tree, const std::string& label, bool command = true) {
  const shown_item* found = nullptr;
  for (const shown_item& it : tree.items())
    if (it.label == label && (!command || it.id != -999999999)) found = &it;
  return found;
}

// The demo's names some shown item still carries, each as "name (in window)".
std::vector<std::string> demo_names_left(const item_tree& tree) {
  std::vector<std::string> left;
  std::string window;
  for (const shown_item& it : tree.items()) {
    if (it.depth == 0) window = it.label;
    if (std::find(demo_names.begin(), demo_names.end(), it.label) != demo_names.end())
      left.push_back(it.label + " (in " + window + ")");
  }
  return left;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += " \"" + p + "\"";
  return out;
}

// The share of the area's pixels (every fourth along both axes) that are
// dark: their channels add up to less than 30.
double dark_share(const std::vector<std::uint8_t>& rgb, int width, int height) {
  int dark = 0, looked = 0;
  for (int y = 0; y < height; y += 4)
    for (int x = 0; x < width; x += 4, ++looked) {
      const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
      dark += rgb[i] + rgb[i + 1] + rgb[i + 2] < 30 ? 1 : 0;
    }
  return looked > 0 ? static_cast<double>(dark) / looked : 1.0;
}

// The pixels of the 3D view that its panels leave free and that carry a
// colour (channels more than 60 apart): the show projected on the stage; the
// empty stage's grid and the interface are grey.
int coloured_view_pixels(const item_tree& tree, const std::vector<std::uint8_t>& screen) {
  const shown_item* view = tree.find(scene_view_id);
  if (view == nullptr) return -1;
  // What the view holds and what lies beside it in its window (the list,
  // the toolbars, the Projector View) covers it.
  const int index = tree.index_of(view);
  std::vector<rectangle> panels;
  for (std::size_t i = 0; i < tree.items().size(); ++i) {
    const shown_item& it = tree.items()[i];
    if (static_cast<int>(i) != index && (it.parent == index || it.parent == view->parent)) panels.push_back(it.area);
  }
  int coloured = 0;
  for (int y = view->area.y; y < view->area.bottom() && y < screen_height; y += 2)
    for (int x = view->area.x; x < view->area.right() && x < screen_width; x += 2) {
      if (std::any_of(panels.begin(), panels.end(), [&](const rectangle& r) {
            return x >= r.x && x < r.right() && y >= r.y && y < r.bottom();
          }))
        continue;
      const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
      const int low = std::min({screen[i], screen[i + 1], screen[i + 2]});
      const int high = std::max({screen[i], screen[i + 1], screen[i + 2]});
      coloured += high - low > 60 ? 1 : 0;
    }
  return coloured;
}

// A field of the saved file ("record/field") in which a reset project
// differs from a new project by nature, why, and what each of its values
// must be in the file that holds it: what is wrong, else empty (`shown`: the
// windows as the file was saved). A name made of a counter differs in its
// numbers alone.
struct differing_field {
  const char* field;
  const char* why;
  std::function<std::string(const oxel::test::saved_tree& file, int value, const item_tree& shown)> check;
  bool numbers_only = false;
};

using saved_tree = oxel::test::saved_tree;

bool as_number(const std::string& text, long long& number) {
  std::istringstream in(text);
  return static_cast<bool>(in >> number) && in.peek() == std::char_traits<char>::eof();
}

// The numbers the records of `kind` ("layer/id") hold in the file.
std::vector<long long> ids_of(const saved_tree& file, const std::string& kind) {
  const std::string::size_type slash = kind.find('/');
  std::vector<long long> ids;
  for (const std::string& v : file.values_of(kind.substr(0, slash), kind.substr(slash + 1))) {
    long long id = 0;
    if (as_number(v, id)) ids.push_back(id);
  }
  return ids;
}

// An item's own id: a number that no other item of its kind holds.
auto own_id() {
  return [](const saved_tree& file, int n, const item_tree&) -> std::string {
    long long id = 0;
    if (!as_number(file.value(n), id)) return "not a number";
    const std::vector<long long> all = ids_of(file, oxel::test::field_of(file, n));
    return std::count(all.begin(), all.end(), id) == 1 ? "" : "another item of its kind holds it";
  };
}

// A counter of the ids of `kind`: past every one of them, or, when it holds
// the last one handed out, at least that one.
auto counter_of(const std::string& kind, bool holds_last = false) {
  return [kind, holds_last](const saved_tree& file, int n, const item_tree&) -> std::string {
    long long next = 0;
    if (!as_number(file.value(n), next)) return "not a number";
    for (const long long id : ids_of(file, kind))
      if (holds_last ? id > next : id >= next) return kind + " " + std::to_string(id) + " is not behind it";
    return {};
  };
}

// An id naming an item of `kind` in the same file; when `scope` is given,
// one inside the record of that tag that holds the id (its own sequence,
// its own primitive). With `none_allowed`, -1 names none.
auto names_one_of(const std::string& kind, const std::string& scope = {}, bool none_allowed = false) {
  return [kind, scope, none_allowed](const saved_tree& file, int n, const item_tree&) -> std::string {
    if (none_allowed && file.value(n) == "-1") return {};
    const std::string::size_type slash = kind.find('/');
    const int own = scope.empty() ? 0 : file.enclosing(n, scope);
    for (const int item : file.find(kind.substr(0, slash), kind.substr(slash + 1)))
      if (file.value(item) == file.value(n) && (scope.empty() || file.enclosing(item, scope) == own)) return {};
    return "names no " + kind + (scope.empty() ? "" : " of its " + scope);
  };
}

// A name that holds a number is `prefix` and the item's id (beside it, as `id_tag`).
auto name_of_id(const std::string& prefix, const std::string& id_tag = "id") {
  return [prefix, id_tag](const saved_tree& file, int n, const item_tree&) -> std::string {
    const std::string name = file.value(n);
    if (name.find_first_of("0123456789") == std::string::npos) return {};
    const std::string made = prefix + file.sibling_value(n, id_tag);
    return name == made ? "" : "not \"" + made + "\"";
  };
}

// The size ("width height") of the item `id` of the windows shown.
auto size_of_shown(int id) {
  return [id](const saved_tree& file, int n, const item_tree& shown) -> std::string {
    const shown_item* it = shown.find(id);
    if (it == nullptr) return "no item " + std::to_string(id) + " is shown";
    const std::string size = std::to_string(it->area.width) + " " + std::to_string(it->area.height);
    return file.value(n) == size ? "" : "the item shows " + size;
  };
}

// The items of the 3D Scene window and of the FX Graph window that give the
// saved sizes: the 3D view's window, the view drawn inside it, the graph's.
constexpr int scene_view_window_id = 120001102;
constexpr int graph_view_window_id = 71010000;

// The saved window sizes, each the size of the window shown.
struct shown_size {
  const char* field;
  int item_id;
};
constexpr shown_size shown_sizes[] = {{"graph_interface/graph_size", graph_view_window_id},
                                      {"sg_ui_data/view_size", scene_view_window_id}};

// The fields a reset project's file holds other than a new project's. The
// ids come from counters that go on across a reset (a reset does not rewind
// them: an id of the old project is not handed out again), and the names
// are made of them; the cue was made at another moment.
const std::vector<differing_field>& fields_differing_by_nature() {
  static const std::vector<differing_field> fields = {
      {"time_code_iter/id", "a time-code input's id, from the inputs' counter", own_id()},
      {"time_code_iter/name", "a time-code input's name, made of its id", name_of_id("Time Code "), true},
      {"time_line/tc_id", "the Timeline's time-code input", names_one_of("time_code_iter/id")},
      {"graph/id", "a graph's id, from the graphs' counter", own_id()},
      {"graph/name", "a graph's name, made of its id", name_of_id("Graph "), true},
      {"graph_manager/next_graph_id", "the graphs' counter (the last id it gave)", counter_of("graph/id", true)},
      {"sequence_interface/next_generate_sequence_id", "the sequences' counter", counter_of("ssd/ssd_id")},
      {"sequence_interface/current_sequence_id", "the sequence shown", names_one_of("ssd/ssd_id")},
      {"sequence_interface/next_generate_sub_sequence_id", "the screens' counter", counter_of("sequence/sequence_id")},
      {"sequence_interface/next_generate_layer_id", "the layers' counter", counter_of("layer/id")},
      {"sequence_interface/next_generate_container_id", "the clips' counter", counter_of("lc_v4/id")},
      {"ssd/ssd_id", "a sequence's id, from the sequences' counter", own_id()},
      {"ssd/ssd_name", "a sequence's name, made of its id", name_of_id("Sequence ", "ssd_id"), true},
      {"sequence/sequence_id", "a screen's id, from the screens' counter", own_id()},
      {"sequence/current_layer_id", "the screen's current layer", names_one_of("layer/id", "sequence", true)},
      {"layer/id", "a layer's id, from the layers' counter", own_id()},
      {"layer/name", "a new layer's name, made of its id", name_of_id("layer "), true},
      {"lc_v4/id", "a clip's id, from the clips' counter", own_id()},
      {"automation_data/ad_id", "a primitive's automation's id, from the scene's counter", own_id()},
      {"primitive/current_ad_id", "the primitive's current automation",
       names_one_of("automation_data/ad_id", "primitive")},
      {"sg/next_ad_id", "the scene's counter of automations", counter_of("automation_data/ad_id")},
      {"cue_list_iter/cue_creation_time", "the moment the cue was made", nullptr},
  };
  return fields;
}

// The records of the undo list (each undoable object with its state), in
// the file's order.
std::vector<std::string> undo_records(const std::string& text) {
  const saved_tree file(text);
  std::vector<std::string> records;
  for (const int n : file.find("undo_manager", "undoable_obj_iter")) {
    std::string record;
    for (const int c : file.at(n).children) record += file.at(c).tag + "=" + file.value(c) + ";";
    records.push_back(record);
  }
  return records;
}

// Every undoable object's flag in the file's undo list turned off; how many.
int turn_undo_off(std::string& text) {
  const std::string on = "<is_enabled>\n1\n</is_enabled>";
  const std::string off = "<is_enabled>\n0\n</is_enabled>";
  const std::string::size_type begin = text.find("<undo_manager>");
  const std::string::size_type end = text.find("</undo_manager>");
  int turned = 0;
  if (begin == std::string::npos || end == std::string::npos) return turned;
  for (std::string::size_type at = text.find(on, begin); at != std::string::npos && at < end;
       at = text.find(on, at + off.size())) {
    text.replace(at, on.size(), off);
    ++turned;
  }
  return turned;
}

}  // namespace project_reset_support

using namespace project_reset_support;

class project_reset_program : public oxel::test::item_tree_program_fixture {
 protected:
  void click(unsigned long window, const shown_item& it) {
    x_.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 1);
    x_.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 0);
    x_.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 2);
  }
  item_tree tree() const { return item_tree::read(tree_file()); }
  // Turns of the wheel at the item's middle: button 4 turns it away from the user, 5 towards.
  void turn_wheel(unsigned long window, const shown_item& it, int button, int turns) {
    for (int turn = 0; turn < turns; ++turn) {
      x_.send_pointer(window, it.area.centre_x(), it.area.centre_y(), button, 0);
      x_.send_pointer(window, it.area.centre_x(), it.area.centre_y(), button, 2);
    }
  }
  // Clicks the item labelled `label` in the window titled `title`; false when none shows.
  bool click_in(unsigned long window, const std::string& title, const std::string& label) {
    const item_tree t = tree();
    const shown_item* it = item_in(t, title, label);
    if (it != nullptr) click(window, *it);
    return it != nullptr;
  }
  std::string shown_windows() const {
    std::string out;
    const item_tree t = tree();
    for (const shown_item& it : t.items())
      if (it.depth == 0) out += " \"" + it.label + "\"";
    return out;
  }
  // The window's key until it is shown and in front (drawn over the others).
  bool bring_up(unsigned long window, const tool_window& w) {
    const auto in_front = [&](const item_tree& t) {
      const shown_item* last = nullptr;
      for (const shown_item& it : t.items())
        if (it.depth == 0 && it.id != menu_bar_id && it.id != status_bar_id) last = &it;
      return last != nullptr && last->label.rfind(w.title, 0) == 0;
    };
    for (int attempt = 0; attempt < 3 && !in_front(tree()); ++attempt) {
      x_.send_chord(window, {"Alt_L"}, w.key);
      wait_for_tree(in_front, 40);
    }
    return in_front(tree());
  }
  // Hides every window of the list, the one drawn last first, with its key.
  // A key shows a window that is not the toolkit's front one (a window
  // hidden before it may still be), and hides it once it is: a window may
  // take two presses.
  bool hide_all(unsigned long window) {
    for (int step = 0; step < 30; ++step) {
      const item_tree t = tree();
      const tool_window* front = nullptr;
      for (const shown_item& it : t.items())
        for (const tool_window& w : all_windows)
          if (it.depth == 0 && it.label.rfind(w.title, 0) == 0) front = &w;
      if (front == nullptr) return true;
      x_.send_chord(window, {"Alt_L"}, front->key);
      oxel::test::wait_for_input_taken(*process_);
      wait_for_tree([&](const item_tree& now) { return window_titled(now, front->title) == nullptr; }, 4);
    }
    return false;
  }
  // Opens a menu with a click at (x, y) and goes through its entries by
  // label, each once it shows: the pointer rests on those before the last
  // (a group opens its entries), the last is clicked. The entry that never
  // showed, else empty.
  std::string pick(unsigned long window, int x, int y, const std::vector<std::string>& entries) {
    x_.send_pointer(window, x, y, 1, 1);
    x_.send_pointer(window, x, y, 1, 0);
    x_.send_pointer(window, x, y, 1, 2);
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const bool last = k + 1 == entries.size();
      const item_tree t =
          wait_for_tree([&](const item_tree& now) { return entry_labelled(now, entries[k], last) != nullptr; });
      const shown_item* it = entry_labelled(t, entries[k], last);
      if (it == nullptr) return entries[k];
      if (!last) x_.send_pointer(window, it->area.centre_x(), it->area.centre_y(), 1, 1);
      else click(window, *it);
    }
    return {};
  }
  // The 3D Scene window's own menu bar, under its title: "Primitive", "View", "Options Panels".
  std::string pick_in_scene_menu(unsigned long window, int column, const std::vector<std::string>& entries) {
    const item_tree t = tree();
    const shown_item* editor = window_titled(t, scene.title);
    if (editor == nullptr) return "the 3D Scene window";
    return pick(window, editor->area.x + column, editor->area.y + 27, entries);
  }
  // Clicks the item of that id (in the window in front) until `done` holds (three tries).
  bool press_until(unsigned long window, int id, const std::function<bool(const item_tree&)>& done) {
    for (int attempt = 0; attempt < 3 && !done(tree()); ++attempt) {
      const item_tree t = tree();
      const shown_item* it = t.find(id);
      if (it == nullptr) return false;
      click(window, *it);
      wait_for_tree(done, 40);
    }
    return done(tree());
  }
  // The outputs (the top half of the main window, where the demo's two
  // outputs stand) with the interface hidden (Tab), then shown again.
  std::vector<std::uint8_t> outputs_without_interface(unsigned long window) {
    x_.send_chord(window, {}, "Tab");
    wait_for_tree([](const item_tree& t) { return t.find(menu_bar_id) == nullptr; });
    oxel::test::wait_for_frames(*process_, frame_count_file(), 3, 20000);
    std::vector<std::uint8_t> shown = x_.capture(0, 0, screen_width, demo::output_height);
    x_.send_chord(window, {}, "Tab");
    wait_for_tree([](const item_tree& t) { return t.find(menu_bar_id) != nullptr; });
    return shown;
  }
  // Adds, each with its own window alone on the screen, a layer (the
  // Timeline's Append Layer button) and an empty clip on it (its row's
  // right-click menu), a plane (the 3D Scene's "Primitive" menu), a graph
  // (the FX Graph window's create button) with one module of type `module`
  // (the add-node pop-up; its first type when `module` is empty, which then
  // names it), and a cue (the Cue Editor); then saves (Ctrl+S). What went
  // wrong, else empty; the saved text in `saved`, the windows as it was
  // saved in `shown`.
  std::string add_one_of_each(unsigned long window, std::string& module, std::string& saved, item_tree& shown) {
    if (!hide_all(window)) return "the windows do not hide; shown:" + shown_windows();
    if (!bring_up(window, timeline)) return "no Timeline; shown:" + shown_windows();
    const std::size_t layers = rows_of(tree(), timeline_layer_list_id).size();
    const auto appended = [&](const item_tree& t) { return rows_of(t, timeline_layer_list_id).size() == layers + 1; };
    if (!press_until(window, append_layer_id, appended)) return "the Append Layer button added no layer";
    // A right click on the new layer's row, where it holds no clip, offers the clips to add.
    const auto has_clip = [](const item_tree& t) { return clips_on_layers(t) == 1; };
    for (int attempt = 0; attempt < 3 && !has_clip(tree()); ++attempt) {
      const item_tree t = tree();
      const std::string name = rows_of(t, timeline_layer_list_id).back();
      const shown_item* row = t.find_label(name, t.index_of(t.find(timeline_rows_id)));
      if (row == nullptr) return "no row of the new layer \"" + name + "\" on the Timeline";
      const int x = row->area.x + row->area.width / 2, y = row->area.centre_y();
      x_.send_pointer(window, x, y, 3, 0);
      x_.send_pointer(window, x, y, 3, 2);
      const item_tree menu =
          wait_for_tree([](const item_tree& now) { return entry_labelled(now, "Add Empty Clip") != nullptr; });
      if (const shown_item* entry = entry_labelled(menu, "Add Empty Clip")) click(window, *entry);
      wait_for_tree(has_clip, 40);
    }
    if (!has_clip(tree())) return "\"Add Empty Clip\" added no clip";

    if (!bring_up(window, scene)) return "no 3D Scene; shown:" + shown_windows();
    if (const std::string missing = pick_in_scene_menu(window, 60, {"Default Objects", "Plane"}); !missing.empty())
      return "no \"" + missing + "\" in the 3D Scene's menu";
    const auto has_plane = [](const item_tree& t) {
      const std::vector<std::string> rows = rows_of(t, scene_list_id);
      return std::find(rows.begin(), rows.end(), "Plane") != rows.end();
    };
    if (!has_plane(wait_for_tree(has_plane))) return "no Plane in the 3D Scene's list";

    if (!bring_up(window, graph_editor)) return "no FX Graph; shown:" + shown_windows();
    if (!press_until(window, graph_create_id, [](const item_tree& t) { return rows_of(t, graph_list_id).size() == 1; }))
      return "the FX Graph window's create button made no graph";
    const auto node_row = [&](const item_tree& t) -> const shown_item* {
      const int lists = t.index_of(t.find(add_node_lists_id));
      for (std::size_t i = 0; lists >= 0 && i < t.items().size(); ++i)
        if (t.items()[i].type == list_row_type && t.inside(static_cast<int>(i), lists) &&
            (module.empty() || t.items()[i].label == module))
          return &t.items()[i];
      return nullptr;
    };
    if (!press_until(window, add_node_button_id, [&](const item_tree& t) { return node_row(t) != nullptr; }))
      return "no \"" + module + "\" in the add-node pop-up";
    if (module.empty()) {
      const item_tree t = tree();
      const shown_item* first = node_row(t);
      if (first == nullptr) return "the add-node pop-up closed by itself";
      module = first->label;
    }
    const auto one_box = [](const item_tree& t) { return graph_boxes(t) == 1; };
    for (int attempt = 0; attempt < 3 && !one_box(tree()); ++attempt) {
      const item_tree t = tree();
      if (const shown_item* row = node_row(t)) x_.send_double_click(window, row->area.centre_x(), row->area.centre_y());
      wait_for_tree(one_box, 40);
    }
    if (!one_box(tree())) return "double clicking \"" + module + "\" added no module";

    if (!bring_up(window, cue_editor)) return "no Cue Editor; shown:" + shown_windows();
    if (!press_until(window, add_cue_id, [](const item_tree& t) { return rows_of(t, cue_list_id).size() == 1; }))
      return "the Cue Editor's add button made no cue";

    const auto before = oxel::test::file_stamp(saved_file());
    x_.send_chord(window, {"Control_L"}, "s");
    if (!oxel::test::wait_for_write(*process_, saved_file(), before)) return "Ctrl+S saved nothing";
    process_->collect(250);
    saved = oxel::test::read_file(saved_file());
    shown = tree();
    return {};
  }
  // Closes the main window: the program ends with exit code 0, and neither
  // an error nor a sanitizer's report came.
  void finish(unsigned long window, const std::string& run) {
    x_.request_close(window);
    const auto result = process_->finish(60000);
    ASSERT_FALSE(result.timed_out) << run << ": " << result.output;
    EXPECT_EQ(result.exit_code, 0) << run << ": " << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << run << ": " << result.output;
    EXPECT_EQ(result.errors.find("Sanitizer"), std::string::npos) << run << ": " << result.errors;
  }
  // With VARELO_TEST_SHOTS, the screen and the item tree of this moment go to that folder.
  void shoot(const std::string& name) {
    const char* folder = std::getenv("VARELO_TEST_SHOTS");
    if (folder == nullptr) return;
    x_.write_ppm(std::string(folder) + "/" + name + ".ppm", x_.capture(0, 0, screen_width, screen_height),
                 screen_width, screen_height);
    std::filesystem::copy_file(tree_file(), std::string(folder) + "/" + name + ".items.txt",
                               std::filesystem::copy_options::overwrite_existing);
  }
};

// The demo with every window open, each holding a part of it (the Timeline
// and the Preview zoomed in with the wheel, the FX Graph's view zoomed out
// and panned, so that its Minimap shows); File > Reset Project, "Yes". At
// once every window shows the new project: the Timeline its one sequence
// with the screen's row alone and the Clip Editor no clip (its shared page
// untitled and at 0, not greyed on the picked clip), the 3D Scene an empty
// list with the one new preset and no Projector View, the FX Graph no graph
// and no module and no Minimap, at 100% as its view was built, its Node
// Properties pane as high as its editor, the Cue Editor no cue, the Mapping
// Manager no mapping, the File Manager no media, the I/O Manager an empty
// MIDI slot, the Keyframe Editor and the Preview what they show with no clip
// picked; none of them names a part of the demo. The wheel over the empty
// graph view moves its zoom label and logs no missing graph. The outputs go
// dark and the 3D view draws no colour of the show.
// Then a layer, a clip, a plane, a graph module and a cue are added and
// saved: the file is the one a new project (an empty start) holding the
// same additions saves, the show at rest at 0 (the demo's played), the
// calibration display's colours, the windows' and views' sizes, the
// Timeline's and the Preview's zoom and the undo flags (the demo's file
// turned them off) a new project's, but for the fields of
// fields_differing_by_nature (ids from counters that go on across a reset,
// names made of them, the cue's making), each of which holds what it names
// in the same file; the FX Graph's view shows the module as the new
// project's does, at the same zoom, and its Node Properties pane is the
// new project's size.
TEST_F(project_reset_program, a_reset_shows_the_new_project_in_every_window_and_saves_as_a_new_project_does) {
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::vector<std::string> empty_start_environment = environment_;
  ASSERT_TRUE(oxel::test::make_demo_project(project(), folder_.file("make_demo.txt"), environment_));
  // The demo's file turns every undoable object's recording off, as a user
  // may: a new project records with each.
  {
    std::string demo = oxel::test::read_file(saved_file());
    ASSERT_GT(turn_undo_off(demo), 0) << "the demo's file lists no undoable object";
    std::ofstream(saved_file(), std::ios::binary) << demo;
  }
  process_ = start({"-no_splash"});
  unsigned long window = oxel::test::focus_main_window(*process_, x_);
  ASSERT_NE(window, 0u) << process_->output();
  wait_for_tree([](const item_tree& t) { return t.find(menu_bar_id) != nullptr; });
  // Alt+L hides the Logs window, should a warning have brought it up.
  for (int attempt = 0; attempt < 3 && window_titled(tree(), "Logs") != nullptr; ++attempt) {
    x_.send_chord(window, {"Alt_L"}, "l");
    wait_for_tree([](const item_tree& t) { return window_titled(t, "Logs") == nullptr; }, 20);
  }
  const std::vector<std::uint8_t> demo_outputs = outputs_without_interface(window);
  EXPECT_LT(dark_share(demo_outputs, screen_width, demo::output_height), 0.6) << "the demo's outputs show its show";

  // Every window, each in front as it opens, with a part of the demo picked
  // in it. First the Keyframe Editor and the Preview as they are with no
  // clip picked. The Timeline and the 3D Scene window lie under the other
  // windows (the toolkit's lower layer): they are used before those open.
  const auto labels_of = [](const item_tree& t, const std::string& title) {
    std::vector<std::string> labels;
    const shown_item* w = window_titled(t, title);
    for (std::size_t i = 0; w != nullptr && i < t.items().size(); ++i)
      if (t.inside(static_cast<int>(i), t.index_of(w)) && !t.items()[i].label.empty())
        labels.push_back(t.items()[i].label);
    return labels;
  };
  ASSERT_TRUE(bring_up(window, keyframes)) << shown_windows();
  ASSERT_TRUE(bring_up(window, preview)) << shown_windows();
  const item_tree unpicked = tree();
  ASSERT_TRUE(hide_all(window)) << shown_windows();
  ASSERT_TRUE(bring_up(window, timeline)) << shown_windows();
  const auto clip_picked = [](const item_tree& t) { return item_in(t, "Timeline", "No Clip Selected") == nullptr; };
  for (int attempt = 0; attempt < 3 && !clip_picked(tree()); ++attempt) {
    const item_tree t = tree();
    const shown_item* block = nullptr;
    for (const shown_item& it : t.items())
      if (it.type == clip_block_type && it.label == "Test Pattern") block = &it;
    ASSERT_NE(block, nullptr) << "the Timeline shows no Test Pattern clip";
    click(window, *block);
    wait_for_tree(clip_picked, 40);
  }
  ASSERT_TRUE(clip_picked(tree())) << "the Clip Editor took the Test Pattern clip";
  // The wheel over the Timeline's pan-zoom slider zooms in on the show:
  // the picked clip's block grows.
  {
    const auto block_width = [](const item_tree& t) {
      for (const shown_item& it : t.items())
        if (it.type == clip_block_type && it.label == "Test Pattern") return it.area.width;
      return -1;
    };
    const item_tree t = tree();
    const shown_item* slider = t.find(timeline_pan_zoom_id);
    ASSERT_NE(slider, nullptr) << "the Timeline's pan-zoom slider";
    const int unzoomed = block_width(t);
    turn_wheel(window, *slider, 4, 3);
    EXPECT_GT(block_width(wait_for_tree([&](const item_tree& now) { return block_width(now) > unzoomed; })), unzoomed)
        << "the wheel zooms the Timeline in";
  }
  // The 3D view projects the show once it draws textured; then projector
  // 1's row opens its Projector View over it.
  ASSERT_TRUE(bring_up(window, scene)) << shown_windows();
  ASSERT_EQ(pick_in_scene_menu(window, 178, {"Texture Rendering"}), "");
  int coloured = -1;
  oxel::test::wait_until(*process_, 20000, [&] {
    coloured = coloured_view_pixels(tree(), x_.capture(0, 0, screen_width, screen_height));
    return coloured > 200;
  });
  shoot("before_reset");
  EXPECT_GT(coloured, 200) << "the textured 3D view shows the demo's show on its stage";
  const auto projector_view = [](const item_tree& t) { return item_in(t, "3D Scene", "Projector View") != nullptr; };
  for (int attempt = 0; attempt < 3 && !projector_view(tree()); ++attempt) {
    ASSERT_TRUE(click_in(window, scene.title, "Projector 1")) << "no row of projector 1 in the 3D Scene window";
    wait_for_tree(projector_view, 40);
  }
  ASSERT_TRUE(projector_view(tree())) << "projector 1's row opens its Projector View";
  ASSERT_TRUE(bring_up(window, keyframes)) << shown_windows();
  ASSERT_TRUE(bring_up(window, preview)) << shown_windows();
  // The wheel over the Preview's picture zooms it in (seen in the file saved below).
  {
    const item_tree t = tree();
    const shown_item* canvas = t.find(preview_canvas_id, "", t.index_of(window_titled(t, "Preview - ")));
    ASSERT_NE(canvas, nullptr) << "the Preview window's picture";
    turn_wheel(window, *canvas, 4, 3);
    oxel::test::wait_for_input_taken(*process_);
  }
  ASSERT_TRUE(bring_up(window, files)) << shown_windows();
  EXPECT_TRUE(click_in(window, files.title, demo::pattern_file)) << "the demo's test pattern";
  ASSERT_TRUE(bring_up(window, graph_editor)) << shown_windows();
  // The wheel at the view's middle zooms it out there (which shows the
  // whole demo graph)...
  const auto zoomed_out = [](const item_tree& t) {
    const shown_item* zoom = t.find(graph_zoom_label_id);
    return zoom != nullptr && zoom->label == "Zoom : 50%";
  };
  for (int attempt = 0; attempt < 3 && !zoomed_out(tree()); ++attempt) {
    const item_tree t = tree();
    const shown_item* view = t.find(graph_view_id);
    ASSERT_NE(view, nullptr) << "the FX Graph's view";
    turn_wheel(window, *view, 5, 1);
    wait_for_tree(zoomed_out, 40);
  }
  ASSERT_TRUE(zoomed_out(tree())) << "one step of the wheel zooms the demo graph's view out to 50%";
  // ... and, panned with the right button, a module of the demo graph
  // leaves the view: its Minimap comes up.
  const auto minimap_shown = [](const item_tree& t) { return t.find(graph_minimap_id) != nullptr; };
  for (int attempt = 0; attempt < 3 && !minimap_shown(tree()); ++attempt) {
    const item_tree t = tree();
    const shown_item* view = t.find(graph_view_id);
    ASSERT_NE(view, nullptr) << "the FX Graph's view";
    const int x = view->area.right() - 30, y = view->area.bottom() - 30;
    x_.send_pointer(window, x, y, 3, 1);
    x_.send_pointer(window, x, y, 3, 0);
    for (int step = 1; step <= 8; ++step) x_.send_pointer(window, x - 150 * step / 8, y - 120 * step / 8, 3, 1);
    oxel::test::wait_for_input_taken(*process_);
    x_.send_pointer(window, x - 150, y - 120, 3, 2);
    wait_for_tree(minimap_shown, 40);
  }
  ASSERT_TRUE(minimap_shown(tree())) << "the zoomed-out, panned demo graph's view brings up its Minimap";
  ASSERT_TRUE(bring_up(window, cue_editor)) << shown_windows();
  EXPECT_TRUE(click_in(window, cue_editor.title, "Faster Pulse")) << "the demo's cue";
  ASSERT_TRUE(bring_up(window, io_manager)) << shown_windows();
  ASSERT_TRUE(bring_up(window, mappings)) << shown_windows();
  for (const tool_window& w : all_windows) EXPECT_NE(window_titled(tree(), w.title), nullptr) << w.title;
  shoot("all_open");
  const std::vector<std::string> times_at_start{"In 00:00:00:00", "Out 00:00:00:00", "duration 00:00:00:00"};
  ASSERT_NE(clip_times_shown(tree()), times_at_start) << "the Clip Editor shows the picked clip's times";
  // Saved now, the demo holds the Timeline's and the Preview's zoom.
  {
    const auto before = oxel::test::file_stamp(saved_file());
    x_.send_chord(window, {"Control_L"}, "s");
    ASSERT_TRUE(oxel::test::wait_for_write(*process_, saved_file(), before)) << "Ctrl+S saved nothing";
    const oxel::test::saved_tree demo_views(oxel::test::read_file(saved_file()));
    const std::vector<std::string> starts = demo_views.values_of("time_line", "time_pos_min");
    ASSERT_EQ(starts.size(), 1u) << "the Timeline's part of the show";
    EXPECT_NE(starts.front(), "0") << "the Timeline zoomed in";
    const std::vector<std::string> zooms = demo_views.values_of("pwm_data_iter", "view_zoom");
    EXPECT_NE(std::count(zooms.begin(), zooms.end(), "0.95"), static_cast<std::ptrdiff_t>(zooms.size()))
        << "a Preview zoomed in";
  }

  // File > Reset Project, and "Yes" in the box that asks.
  {
    const item_tree t = tree();
    const shown_item* file_menu = t.find_label("File", t.index_of(t.find(menu_bar_id)));
    ASSERT_NE(file_menu, nullptr) << "the menu bar's File";
    ASSERT_EQ(pick(window, file_menu->area.centre_x(), file_menu->area.centre_y(), {"Reset Project"}), "");
  }
  {
    const item_tree asked =
        wait_for_tree([](const item_tree& t) { return window_titled(t, "Confirm Reset Project") != nullptr; });
    const shown_item* yes = item_in(asked, "Confirm Reset Project", "Yes");
    ASSERT_NE(yes, nullptr) << "Reset Project asks first; shown:" << shown_windows();
    click(window, *yes);
  }
  const auto reset_shown = [](const item_tree& t) {
    return rows_of(t, timeline_layer_list_id) == std::vector<std::string>{"Root"} &&
           rows_of(t, scene_list_id).empty() && rows_of(t, graph_list_id).empty() && demo_names_left(t).empty();
  };
  const item_tree after = wait_for_tree(reset_shown);
  shoot("after_reset");
  EXPECT_EQ(joined(demo_names_left(after)), "") << "what the windows still show of the demo";
  for (const tool_window& w : all_windows)
    EXPECT_NE(window_titled(after, w.title), nullptr) << w.title << " is still open; shown:" << shown_windows();
  EXPECT_EQ(rows_of(after, timeline_layer_list_id), std::vector<std::string>{"Root"}) << "the new sequence's rows";
  EXPECT_EQ(clips_on_layers(after), 0) << "no clip on the Timeline";
  EXPECT_NE(item_in(after, timeline.title, "No Clip Selected"), nullptr) << "the Clip Editor holds no clip";
  EXPECT_EQ(rows_of(after, scene_list_id), std::vector<std::string>{}) << "the 3D Scene's list";
  EXPECT_EQ(rows_of(after, scene_presets_id), std::vector<std::string>{"Scene Preset 0"}) << "the new scene's preset";
  EXPECT_EQ(item_in(after, scene.title, "Projector View"), nullptr) << "no device is picked";
  EXPECT_EQ(rows_of(after, graph_list_id), std::vector<std::string>{}) << "the FX Graph's list";
  EXPECT_EQ(graph_boxes(after), 0) << "the graph view and its minimap hold no module";
  EXPECT_EQ(after.find(graph_minimap_id), nullptr) << "the FX Graph shows no Minimap, as a new project's";
  {
    const shown_item* zoom = after.find(graph_zoom_label_id);
    ASSERT_NE(zoom, nullptr) << "the FX Graph's zoom label";
    EXPECT_EQ(zoom->label, " Zoom : 100%") << "the FX Graph's view at the zoom of a new editor, labelled as built";
  }
  // The Node Properties pane as high as the editor beside it, as in a new
  // project (the demo's file gave the editor its least size).
  rectangle reset_node_properties;
  {
    const shown_item* properties = after.find(node_properties_id);
    const shown_item* editor = after.find(graph_view_window_id);
    ASSERT_TRUE(properties != nullptr && editor != nullptr) << "the FX Graph's Node Properties pane and editor";
    EXPECT_EQ(properties->area.height, editor->area.height) << "the Node Properties pane beside the reset editor";
    reset_node_properties = properties->area;
  }
  // The Clip Editor's shared page as built: no title and no times of the demo's clip.
  EXPECT_NE(item_in(after, timeline.title, "Clip Properties"), nullptr) << "the shared page's title";
  EXPECT_EQ(clip_times_shown(after), times_at_start) << "the Clip Editor's times";
  EXPECT_EQ(rows_of(after, cue_list_id), std::vector<std::string>{}) << "the Cue Editor's cues";
  EXPECT_NE(item_in(after, mappings.title, "Global Mappings (0 mappings)"), nullptr);
  EXPECT_NE(item_in(after, files.title, "All Playback Media : Showing 0 of 0 media"), nullptr) << "the File Manager";
  EXPECT_NE(item_in(after, io_manager.title, "1- No Device"), nullptr) << "the MIDI slot is empty";
  EXPECT_EQ(labels_of(after, keyframes.title), labels_of(unpicked, keyframes.title)) << "the Keyframe Editor";
  // The demo's Preview names its current layer on the Screen; a new project's
  // names the root sequence and the output's size alone.
  EXPECT_EQ(labels_of(after, preview.title),
            (std::vector<std::string>{"Preview - Root - Preview 2D", "Widget GL", "Tools", "Screen : 1920x1080",
                                      "Preview 2D", "2D Transform", "UV Preview", "Reset View"}))
      << "the Preview";

  // The wheel over the empty graph view zooms it out, then back: its label
  // follows each turn (no turn logs a missing graph: seen as the run ends).
  ASSERT_TRUE(bring_up(window, graph_editor)) << shown_windows();
  for (const auto& [button, label] : {std::pair{5, "Zoom : 50%"}, std::pair{4, "Zoom : 100%"}}) {
    const item_tree t = tree();
    const shown_item* view = t.find(graph_view_id);
    ASSERT_NE(view, nullptr) << "the FX Graph's view";
    turn_wheel(window, *view, button, 1);
    const auto labelled = [label = std::string(label)](const item_tree& now) {
      const shown_item* zoom = now.find(graph_zoom_label_id);
      return zoom != nullptr && zoom->label == label;
    };
    EXPECT_TRUE(labelled(wait_for_tree(labelled))) << "the zoom label after a turn of the wheel (button " << button
                                                   << ") over the empty graph view";
  }

  const std::vector<std::uint8_t> reset_outputs = outputs_without_interface(window);
  EXPECT_GT(dark_share(reset_outputs, screen_width, demo::output_height), 0.98) << "the outputs go dark";
  // The 3D Scene window alone: its view draws the empty stage.
  ASSERT_TRUE(hide_all(window)) << shown_windows();
  ASSERT_TRUE(bring_up(window, scene)) << shown_windows();
  oxel::test::wait_for_frames(*process_, frame_count_file(), 3, 20000);
  EXPECT_LT(coloured_view_pixels(tree(), x_.capture(0, 0, screen_width, screen_height)), 20)
      << "the 3D view draws nothing of the show";
  shoot("reset_scene");

  // The additions, saved; the module is of the add-node pop-up's first type.
  std::string module;
  std::string reset_saved;
  item_tree reset_windows;
  ASSERT_EQ(add_one_of_each(window, module, reset_saved, reset_windows), "") << "after the reset";
  finish(window, "the demo reset");
  if (HasFatalFailure()) return;
  EXPECT_EQ(process_->output().find("You must select a valid graph first."), std::string::npos)
      << "the wheel over the empty graph view logged a missing graph";

  // A new project: an empty start without the demo's devices.
  std::filesystem::remove_all(project());
  ASSERT_NE(oxel::test::give_private_network_ports(project()), 0);
  std::filesystem::remove(tree_file());
  environment_ = empty_start_environment;
  window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  std::string new_saved;
  item_tree new_windows;
  ASSERT_EQ(add_one_of_each(window, module, new_saved, new_windows), "") << "on an empty start";
  finish(window, "the empty start");

  if (const char* folder = std::getenv("VARELO_TEST_SHOTS")) {
    std::ofstream(std::string(folder) + "/reset_saved.vrx") << reset_saved;
    std::ofstream(std::string(folder) + "/new_saved.vrx") << new_saved;
  }
  // The file is a new project's but for the fields that differ by nature,
  // each value of which is what its field says it is in the file that holds it.
  const oxel::test::saved_tree new_file(oxel::test::without_undo_section(new_saved));
  const oxel::test::saved_tree reset_file(oxel::test::without_undo_section(reset_saved));
  std::vector<std::string> let_be, numbered;
  for (const differing_field& f : fields_differing_by_nature()) (f.numbers_only ? numbered : let_be).push_back(f.field);
  EXPECT_EQ(oxel::test::field_differences(new_file, reset_file, let_be, numbered), std::vector<std::string>{});
  for (const auto& [file, shown, run] : {std::tuple{&new_file, &new_windows, "the new project"},
                                         std::tuple{&reset_file, &reset_windows, "the reset project"}})
    for (const differing_field& f : fields_differing_by_nature()) {
      const std::string::size_type slash = std::string(f.field).find('/');
      const std::vector<int> values = file->find(std::string(f.field).substr(0, slash),
                                                 std::string(f.field).substr(slash + 1));
      EXPECT_FALSE(values.empty()) << run << " saves no " << f.field;
      for (const int n : values)
        if (f.check) EXPECT_EQ(f.check(*file, n, *shown), "") << run << ": " << f.field << " '" << file->value(n)
                                                              << "' (" << f.why << ")";
    }
  // The windows of both, as large as a new project's (compared above), save
  // the sizes they show.
  for (const auto& [file, shown, run] : {std::tuple{&new_file, &new_windows, "the new project"},
                                         std::tuple{&reset_file, &reset_windows, "the reset project"}})
    for (const shown_size& s : shown_sizes) {
      const std::string::size_type slash = std::string(s.field).find('/');
      const std::vector<int> values =
          file->find(std::string(s.field).substr(0, slash), std::string(s.field).substr(slash + 1));
      EXPECT_EQ(values.size(), 1u) << run << ": " << s.field;
      for (const int n : values) EXPECT_EQ(size_of_shown(s.item_id)(*file, n, *shown), "") << run << ": " << s.field;
    }
  // The reset's Node Properties pane as the new project's.
  if (const shown_item* properties = new_windows.find(node_properties_id)) {
    EXPECT_EQ(reset_node_properties.width, properties->area.width) << "the Node Properties pane after the reset";
    EXPECT_EQ(reset_node_properties.height, properties->area.height) << "the Node Properties pane after the reset";
  } else {
    ADD_FAILURE() << "the new project's FX Graph shows no Node Properties pane";
  }
  // Both FX Graph windows, holding the same graph, show its Minimap alike.
  EXPECT_EQ(reset_windows.find(graph_minimap_id) != nullptr, new_windows.find(graph_minimap_id) != nullptr)
      << "the reset project's FX Graph shows its Minimap as the new project's does";
  // ... and its view alike: at the same zoom, the module where the new project's stands.
  EXPECT_EQ(graph_view_shown(reset_windows), graph_view_shown(new_windows))
      << "the reset project's FX Graph view as the new project's";
  // The undo list holds the same undoable objects, each as enabled as in a
  // new project (the demo's file had turned them off), in the same order:
  // the reset's new scene editor takes the old one's place.
  EXPECT_EQ(undo_records(new_saved), undo_records(reset_saved));
  for (const std::string& record : undo_records(reset_saved))
    EXPECT_NE(record.find("is_enabled=1;"), std::string::npos) << record;
}
