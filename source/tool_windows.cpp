/*
 * Builds the tool windows (auto import, output control, code profiler, texture explorer, shortcut
 * lists) and moves values between their controls and the program. Each builder first asks the
 * toolkit for its window, so a repeated call adds no second one, and a new window is filled before
 * the toolkit gets it. The auto-import window is read back by position, so its builder and reader
 * must agree on the order of rows and items. The output control window is refreshed from the scene
 * and the model by update_output_control.
 */
#include "header/tool_windows.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "header/menu_window_support.h"
#include "header/program_folders.h"
#include "header/varelo_model.h"
#include "oxel/file_utils.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/system/folder_registry.h"

namespace menu_windows {

using namespace oxel::oglui;

namespace {

constexpr int output_control_list_id = 36003;
constexpr int brightness_slider_id = 227;
constexpr int contrast_slider_id = 228;
constexpr int master_contrast_slider_id = 272;

widget* make_row_box(const std::string& name) {
  auto* box = new widget(name, invalid_id, true, false, true);
  box->set_layout_mode(1);
  box->set_layout_alignment(1, 0);
  return box;
}

label* make_field(const std::string& text, int id, int width, int mode, bool editable) {
  auto* field = new label(text, id);
  field->set_editable(editable);
  field->set_text_mode(mode);
  field->set_size(width, default_item_height);
  field->set_style(15);
  return field;
}

void set_window_frame(container* window) {
  window->set_bar_height(18);
  window->set_resize_grip_size(18);
}

// The items that the shortcut lines fire. The toolkit's tree does not change
// while the window is filled (the window joins it only once full), so one walk
// over every place the toolkit's lookup searches (the top, modal, bar and popup
// containers and all below them) tells each id's items: an id that no item
// has finds nothing, an id that one item has finds that item, and only an id
// that several items share is left to the toolkit's own lookup (whose order
// decides), once per id.
class shortcut_targets {
 public:
  shortcut_targets() {
    oglui_interface* ui = toolkit();
    for (container* c : ui->get_top_containers()) gather(c);
    for (container* c : ui->get_modal_containers()) gather(c);
    for (item* root : {static_cast<item*>(ui->get_top_bar()), static_cast<item*>(ui->get_bottom_bar()),
                       static_cast<item*>(ui->get_popup()), ui->get_background_menu()})
      if (container* c = as_container(root)) gather(c);
  }

  // Returns null for an id that no item has. For a shared id the toolkit's answer is written back
  // through the references and the count set to 1, so the next call returns it without a lookup,
  // even if that answer is null.
  item* find(int id) {
    const auto entry = seen_.find(id);
    if (entry == seen_.end()) return nullptr;
    auto& [first, count] = entry->second;
    if (count > 1) {
      first = toolkit()->get_item(id, type_any);
      count = 1;
    }
    return first;
  }

 private:
  void gather(item* it) {
    // A new id starts with this item and count 0, then goes to 1; a known id keeps its first item
    // and only counts up, so two items with one id give 2.
    ++seen_.try_emplace(it->get_id(), it, 0).first->second.second;
    if (container* c = as_container(it))
      for (item* child : c->get_items())
        if (child != nullptr) gather(child);
  }

  // Per id: an item that has it, and how many do (1 once looked up).
  std::unordered_map<int, std::pair<item*, int>> seen_;
};

// One line of a shortcut section: the description, and the key as a control
// shaped after the item the shortcut fires.
void add_shortcut_line(container* section, const key_shortcut& shortcut, int item_id, const std::string& key_text,
                       shortcut_targets& targets) {
  // make_shortcut_section adds the column of descriptions first and the column of keys second; the
  // lookup here depends on that order.
  container* descriptions = as_container(section->get_item_at_index_typed(0, type_widget));
  container* keys = as_container(section->get_item_at_index_typed(1, type_widget));
  if (descriptions == nullptr || keys == nullptr) return;
  auto* description = new label(shortcut.action, invalid_id);
  description->set_alignment(1, 0);
  description->set_size(300, default_item_height);
  description->set_style(15);
  descriptions->add_item(description);

  // A missing item still gives a button with its id. A toggle starts with the value its target has
  // now, copied once. For other kinds, such as a slider, the button carries invalid_id and the
  // line only shows the key.
  item* target = targets.find(item_id);
  item* key = nullptr;
  if (target == nullptr || target->get_type() == type_button) {
    key = new button(key_text, item_id);
  } else if (target->get_type() == type_toggle) {
    key = new toggle(key_text, item_id, static_cast<toggle*>(target)->get_value());
  } else {
    key = new button(key_text, invalid_id);
  }
  key->set_size(150, description->get_height());
  key->set_style(15);
  keys->add_item(key);
}

container* make_shortcut_section(const std::string& context) {
  auto* section = new widget(context + " Shortcuts", invalid_id, true, true, true);
  section->set_spacing(0);
  section->set_layout_mode(1);
  section->set_minimize_button(true);
  // The widths match those add_shortcut_line gives to its descriptions (300) and keys (150).
  for (int width : {300, 150}) {
    widget* column = make_box();
    column->set_margin(0);
    column->set_spacing(0);
    column->set_min_size(width, 0);
    section->add_item(column);
  }
  section->minimize();
  return section;
}

// The window of the shortcut lists scrolls vertically all the time.
class shortcut_keys_widget : public widget {
 public:
  shortcut_keys_widget() : widget("Shortcut Keys", shortcut_keys_window_id, true, true, false) {
    vertical_scroll_mode_ = scroll_mode::always;
  }
};

}  // namespace

std::string auto_import_folder(const std::string& project_folder) {
  return oxel::file_utils::build_path(project_folder, "auto_import");
}

// The field is first set to 200 and then widened by the part of the text that does not fit: a cut
// width of 140 gives 340. The first set_size makes a field widened by an earlier path start from
// 200 again.
void show_auto_import_folder(label& field, const std::string& path) {
  field.set_label(path);
  field.set_size(200, default_item_height);
  field.set_size(200 + field.get_cut_text_width(), default_item_height);
}

// Rows and the items within them are read back by index in read_auto_import_window, so an item
// inserted in front of another shifts what the reader finds. An existing window is left alone,
// which keeps what the user has entered.
void create_auto_import_window() {
  oglui_interface* ui = toolkit();
  if (ui->get_container(auto_import_window_id, type_widget) != nullptr) return;
  auto* window = new widget("Auto Import", auto_import_window_id, true, true, false);
  set_window_frame(window);
  window->set_layout_mode(0);
  window->set_layout_alignment(1, 0);

  widget* location = make_row_box("Folder Location");
  location->add_item(new label("Current folder location : ", invalid_id));
  const std::string project =
      oxel::singleton<oxel::system::folder_registry>::get_instance()->get_folder(folder_project);
  label* folder = make_field("", 41204, 200, 0, false);
  show_auto_import_folder(*folder, auto_import_folder(project));
  location->add_item(folder);
  auto* browse = new button(". . .", 41205);
  browse->set_size(50, default_item_height);
  location->add_item(browse);
  window->add_item(location);

  widget* status = make_row_box("Play/Pause Importation");
  status->add_item(new label("Auto Import Status : ON", 41203));
  // False means that the import runs, in line with the "ON" label beside it; the reader negates
  // the value.
  auto* on = new toggle("Status", 41202, false);
  on->set_style(28);
  status->add_item(on);
  window->add_item(status);

  widget* interval = make_row_box("Interval");
  interval->add_item(new label("Check folder at time interval (min) : ", invalid_id));
  interval->add_item(make_field("5", invalid_id, 100, 3, true));
  interval->add_item(new button("Check Now", 41206));
  window->add_item(interval);

  widget* conflicts = make_row_box("Conflicts");
  conflicts->add_item(new label("Conflict options :", invalid_id));
  auto* choice = new combo("Conflict options", invalid_id);
  // The order counts: the reader turns index 1 into overwrite, 2 into keep existing and anything
  // else into ask.
  for (const char* entry : {"Ask", "Overwrite", "Keep existing"}) choice->add_item(combo_item(entry, -1));
  choice->set_selected_index(0);
  conflicts->add_item(choice);
  window->add_item(conflicts);

  widget* playlists = make_row_box("Playlists");
  playlists->add_item(new label("Media playlist selected :", invalid_id));
  playlists->add_item(new combo("Playlists", 41300));
  window->add_item(playlists);

  ui->add_container(window);
}

// Reads the controls into settings that start with their defaults. A control that is missing, of
// another type or without a usable value leaves its default, so without the window the caller gets
// plain defaults.
oxel::auto_import_settings read_auto_import_window() {
  oxel::auto_import_settings settings;
  const auto* window = as_container(toolkit()->get_container(auto_import_window_id, type_widget));
  if (window == nullptr) return settings;
  // The boxes in the order the builder adds them; the interval field and the
  // conflict combo have no id of their own.
  const auto box_item = [window](int box, int index) -> item* {
    const auto* row = as_container(window->get_item_at_index(box));
    return row != nullptr ? row->get_item_at_index(index) : nullptr;
  };
  // In each of the first four rows index 0 is the caption and index 1 the control that holds the
  // value.
  if (const auto* folder = dynamic_cast<const label*>(box_item(0, 1))) settings.folder = folder->get_label();
  if (const auto* paused = dynamic_cast<const toggle*>(box_item(1, 1))) settings.running = !paused->get_value();
  if (const auto* typed = dynamic_cast<const label*>(box_item(2, 1))) {
    // std::stod throws on text without a number and on values out of range. It accepts trailing
    // text, so "2.5 min" gives 2.5, while "0", "-3" and "inf" are turned down by the test below.
    try {
      std::size_t used = 0;
      const double minutes = std::stod(typed->get_label(), &used);
      if (used > 0 && minutes > 0.0 && std::isfinite(minutes)) settings.interval_minutes = minutes;
    } catch (const std::exception&) {
      // Not a number: the interval stays at its default.
    }
  }
  if (const auto* choice = dynamic_cast<const combo*>(box_item(3, 1))) {
    using conflict = oxel::auto_import_settings::conflict;
    const int chosen = choice->get_selected_index();
    settings.on_conflict = chosen == 1 ? conflict::overwrite : chosen == 2 ? conflict::keep_existing : conflict::ask;
  }
  return settings;
}

void create_output_control_window(oxel::varelo_model* model) {
  oglui_interface* ui = toolkit();
  if (ui->get_container(output_control_window_id, type_widget) != nullptr) return;
  auto* window = new widget("Output Control", output_control_window_id, true, true, false);
  // 512 wide at least; as high as its controls.
  window->set_min_size(512, 0);
  set_window_frame(window);
  window->delete_all_items(true);
  window->set_margin(10);

  auto* outputs = new list("Output list", output_control_list_id, true, false, true);
  outputs->set_items_size(160, default_item_height);
  outputs->set_max_size(200, 900);
  outputs->set_selection_mode(2);
  window->add_item(outputs);
  window->add_item(new line(160, 16, 1.0f, false, invalid_id));
  // Slider positions are hundredths of the stored values: 100 on the contrast scale of 0 to 200
  // stands for a factor of 1.0, and brightness runs from -1.0 to 1.0 around 0.
  auto add_slider = [&](const char* name, int id, double value, double low, double high) {
    auto* s = new slider(name, id, value, low, high);
    s->set_size(160, default_item_height);
    window->add_item(s);
  };
  add_slider("Brightness", brightness_slider_id, 0, -100, 100);
  add_slider("Contrast", contrast_slider_id, 100, 0, 200);
  auto* reset = new button("Reset", 10003047);
  reset->set_size(160, default_item_height);
  window->add_item(reset);
  window->add_item(new line(160, 16, 1.0f, false, invalid_id));
  add_slider("Master Contrast", master_contrast_slider_id, 100, 0, 100);

  window->hide();
  ui->add_container(window);
  update_output_control(model);
}

// Brings the list and the sliders in line with the scene and the model. Row k stands for the k-th
// projector or LED processor of the scene, and the selection is carried over by primitive id.
void update_output_control(oxel::varelo_model* model) {
  container* window = toolkit()->get_container(output_control_window_id, type_widget);
  if (window == nullptr || model == nullptr) return;
  // A hidden or minimized window is left as it is, so its rows and string id may be out of date
  // until a call finds it shown.
  if (!window->is_displayed() || window->is_minimized()) return;
  auto* outputs = static_cast<list*>(window->find_item(output_control_list_id, type_list));
  oxel::sg::scene_graph* scene = scene_of(model);
  if (outputs == nullptr || scene == nullptr) return;

  // The ids must be saved before the rows are rewritten: rows are reused by position, so after a
  // removal the row that was selected may stand for another primitive.
  std::set<int> selected;
  for (list_item* row : outputs->get_selected_items()) selected.insert(row->get_custom_id());

  std::vector<oxel::sg::primitive*> shown;
  for (oxel::sg::primitive* p : scene->get_primitive_list())
    if (p->is_type_of(oxel::sg::projector_type) || p->is_type_of(oxel::sg::led_processor_type)) shown.push_back(p);
  for (std::size_t k = 0; k < shown.size(); ++k) {
    list_item* row = outputs->get_list_item(static_cast<int>(k));
    if (row == nullptr) {
      row = new list_item(shown[k]->get_label(), shown[k]->get_id());
      outputs->add_item(row);
    }
    row->set_label(shown[k]->get_label());
    row->set_custom_id(shown[k]->get_id());
  }
  while (outputs->get_row_count() > static_cast<int>(shown.size())) outputs->remove_item_at(outputs->get_row_count() - 1);

  // Selected ids that are no longer in the scene drop out here. If 7 and 9 were selected, 7 is
  // gone and 9 is now row 0, the result is the index list {0} and the text "9 ".
  std::vector<int> reselected;
  std::string ids;
  for (std::size_t k = 0; k < shown.size(); ++k)
    if (selected.count(shown[k]->get_id()) != 0) {
      reselected.push_back(static_cast<int>(k));
      ids += std::to_string(shown[k]->get_id()) + " ";
    }
  outputs->set_selected_indices(reselected, reselected.empty() ? -1 : reselected.front());

  auto* brightness = static_cast<slider*>(window->find_item(brightness_slider_id, type_slider));
  auto* contrast = static_cast<slider*>(window->find_item(contrast_slider_id, type_slider));
  if (brightness != nullptr && contrast != nullptr) {
    // Without a selection there is no primitive to adjust, so both sliders are disabled and keep
    // their last positions. With several selected, they show the values of the first; a brightness
    // of 0.25 puts the slider at 25.
    brightness->set_enabled(!reselected.empty());
    contrast->set_enabled(!reselected.empty());
    if (!reselected.empty()) {
      const menu_windows::picture_adjustment first =
          menu_windows::picture_adjustment_of(shown[static_cast<std::size_t>(reselected.front())]);
      if (first.brightness != nullptr) {
        brightness->set_value(*first.brightness * 100.0, false);
        contrast->set_value(*first.contrast * 100.0, false);
      }
    }
  }
  window->set_string_id(ids);
  // This slider follows the model's own data and not the selection, so it is set in both cases,
  // 0.8 as 80.
  if (auto* master = static_cast<slider*>(window->find_item(master_contrast_slider_id, type_slider))) {
    master->set_value(model->get_data().master_contrast * 100.0, false);
  }
}

// Created hidden; a later call finds the window by its id and changes nothing.
void create_code_profiler_window() {
  oglui_interface* ui = toolkit();
  if (ui->get_container(code_profiler_window_id, type_widget) != nullptr) return;
  auto* window = new widget("Code Profiler", code_profiler_window_id, true, true, false);
  window->set_min_size(320, 240);
  window->set_margin(0);
  window->set_spacing(0);
  window->add_item(new icon("", 10003004));
  window->hide();
  ui->add_container(window);
}

void create_texture_explorer_window() {
  oglui_interface* ui = toolkit();
  if (ui->get_container(texture_explorer_window_id, type_widget) != nullptr) return;
  auto* window = new widget("Texture Explorer", texture_explorer_window_id, true, true, false);
  // 100 x 100 at least; it grows with the thumbnails it is given.
  window->set_min_size(100, 100);
  window->hide();
  ui->add_container(window);
}

// The window is filled only when it does not exist yet; a call that finds it hides it and does not
// read the shortcuts again.
void create_shortcut_keys_window() {
  oglui_interface* ui = toolkit();
  if (container* existing = ui->get_container(shortcut_keys_window_id, type_widget)) {
    existing->hide();
    return;
  }
  auto* window = new shortcut_keys_widget();
  window->set_max_size(620, 800);
  window->set_spacing(0);
  window->set_margin(0);
  window->update_layout();
  set_window_frame(window);

  std::map<std::string, container*> sections;
  auto section_of = [&](const std::string& context) {
    // operator[] gives a null pointer for a new context, and the reference writes the new section
    // into the map. Sections stand in the window in order of first use, not in the sorted order of
    // the map.
    container*& section = sections[context];
    if (section == nullptr) {
      section = make_shortcut_section(context);
      window->add_item(section);
    }
    return section;
  };
  // This must come before the window is added to the toolkit: the key controls carry the ids of
  // their targets and would otherwise be counted as further items with these ids.
  shortcut_targets targets;
  // An item's binding is left out when a line of the same group, key and
  // action is there already.
  std::set<std::tuple<std::string, std::string, std::string>> listed;
  const std::vector<key_shortcut> globals = ui->get_global_key_shortcuts();
  // Global shortcuts come first and are recorded, so that an item's own binding with the same
  // group, key and action is skipped below. Repeats among the globals are listed, as the result of
  // emplace is not tested here.
  for (const key_shortcut& shortcut : globals) {
    container* section = section_of(shortcut.group);
    const std::string key_text = shortcut.to_string();
    listed.emplace(shortcut.group, key_text, shortcut.action);
    if (!key_text.empty()) add_shortcut_line(section, shortcut, shortcut.target_id, key_text, targets);
  }
  for (const auto& [id, shortcuts] : ui->get_item_key_shortcuts()) {
    for (const key_shortcut& shortcut : shortcuts) {
      container* section = section_of(shortcut.group);
      const std::string key_text = shortcut.to_string();
      if (key_text.empty()) continue;
      if (!listed.emplace(shortcut.group, key_text, shortcut.action).second) continue;
      // A binding without a target of its own fires the item it is registered for, whose id is the
      // map key.
      add_shortcut_line(section, shortcut, shortcut.target_id == invalid_id ? id : shortcut.target_id, key_text,
                        targets);
    }
  }
  window->set_min_size(470, window->get_min_size().y());
  ui->add_container(window);
  window->hide();
}

}  // namespace menu_windows
