// The fixture manager's panel in the node's "Art-Net Fixtures" tab: the
// presets, the fixture type choice, the save mode and one window per live
// fixture holding that fixture's own panel.
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/singleton.h"

namespace oxel::io::dmx {

namespace {

// The skin pictures of the panel's buttons and icons.
constexpr int add_preset_style = 60, save_preset_style = 88, add_fixture_style = 77, close_style = 12,
              delete_icon_style = 23;
// type_entries must list the built-in kinds first, and at least this many of them: build_oglui
// cuts the list to this length, and resize would pad a shorter one with unnamed entries of id 0.
constexpr std::size_t built_in_kind_count = 5;
constexpr int window_width = 200;

oglui::widget* group(const std::string& title, int id, int layout_mode) {
  auto* w = new oglui::widget(title, id, true, !title.empty(), true);
  w->set_layout_mode(layout_mode);
  return w;
}

// An untitled row of items side by side, without margin.
oglui::widget* row_of(std::initializer_list<oglui::item*> items) {
  oglui::widget* r = group("", oglui::invalid_id, 1);
  r->set_margin(0);
  for (oglui::item* it : items) r->add_item(it);
  return r;
}

// A negative style leaves the button with the look it was constructed with, as for "Edit
// Fixtures...", which passes -1.
oglui::button* button_of(const std::string& label, int id, int style) {
  auto* b = new oglui::button(label, id);
  if (style >= 0) b->set_style(style);
  return b;
}

// The entries of the type combo: the built-in kinds, then the templates.
std::vector<std::pair<std::string, int>> type_entries(const artnet_fixture_manager& m) {
  const std::vector<std::int32_t> codes = m.get_fixture_type_codes();
  const std::vector<std::string> names = m.get_fixture_type_names();
  std::vector<std::pair<std::string, int>> entries;
  // Codes and names are parallel lists matched by index. The loop ends with the shorter one, so an
  // entry always has both its name and its code.
  for (std::size_t i = 0; i < codes.size() && i < names.size(); ++i) entries.emplace_back(names[i], codes[i]);
  return entries;
}

// Emptying the combo comes first, so callers set the selection after this and not before.
void fill_combo(oglui::combo& combo, const std::vector<std::pair<std::string, int>>& entries) {
  combo.clear();
  for (const auto& [name, id] : entries) combo.add_item(oglui::combo_item(name, id));
}

// Order counts as well as content: a renamed template, a changed id or two swapped entries are
// each enough for false, and the combo is then filled again.
bool shows_entries(const oglui::combo& combo, const std::vector<std::pair<std::string, int>>& entries) {
  if (combo.get_item_count() != static_cast<int>(entries.size())) return false;
  for (int i = 0; i < combo.get_item_count(); ++i) {
    const oglui::combo_item* shown = combo.get_item(i);
    const auto& [name, id] = entries[static_cast<std::size_t>(i)];
    if (shown->name != name || shown->id != id) return false;
  }
  return true;
}

}  // namespace

// Builds the fixed frame only. Preset rows and fixture windows are left to update_oglui, which
// fills them from the manager's state. Each id used in events is the panel's id plus an offset,
// and on_oglui_event subtracts the same base to find the item again.
void artnet_fixture_manager::build_oglui(oglui::container* panel) {
  if (panel == nullptr) return;
  const int b = panel->get_id();
  // From here on find_panel can look the panel up and on_oglui_event can turn ids into offsets. A
  // null panel has returned before this and leaves the earlier base in place.
  oglui_base_id_ = b;
  panel->delete_all_items(false);
  panel->set_margin(0);
  panel->set_spacing(8);
  panel->set_layout_mode(1);

  oglui::widget* presets_box = group("Presets", b + presets_group, 0);
  presets_box->set_margin(8);
  presets_box->set_min_size(180, presets_box->get_min_size().y());
  presets_box->add_item(row_of({button_of("Add New Preset", b + add_preset_button, add_preset_style),
                                button_of("Save Selected Presets", b + save_preset_button, save_preset_style)}));
  // Rows stacked top to bottom, one per preset.
  auto* rows = new oglui::list("Presets", b + presets_list, true, false, true);
  rows->set_editable(true);
  rows->set_items_size(140, 16);
  presets_box->add_item(row_of({rows}));
  panel->add_item(presets_box);

  oglui::widget* fixtures_box = group("Fixtures", oglui::invalid_id, 0);
  fixtures_box->set_spacing(8);
  fixtures_box->set_margin(8);
  fixtures_box->set_layout_alignment(1, 0);
  fixtures_box->set_min_size(480, fixtures_box->get_min_size().y());
  auto* types = new oglui::combo("Fixture Type", b + fixture_type_combo);
  // The built-in kinds; the templates come with the first refresh.
  std::vector<std::pair<std::string, int>> built_in = type_entries(*this);
  built_in.resize(built_in_kind_count);
  fill_combo(*types, built_in);
  // An entry has to be selected from the start, because the "Add New Fixture" event does nothing
  // while the combo's selected index is negative. It follows fill_combo, which empties the combo.
  types->set_selected_by_id(barco_code);
  fixtures_box->add_item(row_of({types, button_of("Add New Fixture", b + add_fixture_button, add_fixture_style),
                                 button_of("Edit Fixtures...", b + edit_fixtures_button, -1)}));
  auto* modes = new oglui::combo("Save Mode", b + save_mode_combo);
  modes->set_size(180, modes->get_height());
  modes->set_colors(oglui::color4{1.0, 0.0, 0.0, 1.0}, oglui::color4{0.0, 1.0, 0.0, 1.0});
  // The ids are the values of save_mode that route_fixture_event tests: with 1 an event is also
  // applied to the current preset's copy of the fixture, with 2 to the copy in every preset that
  // has one, and with 0 to the live fixture alone.
  for (const auto& [name, id] : {std::pair<const char*, int>{"Save Changes Manually", 0},
                                 {"Auto Save Changes to Current Preset", 1},
                                 {"Auto Save Changes to All Presets", 2}})
    modes->add_item(oglui::combo_item(name, id));
  modes->set_selected_by_id(save_mode);
  fixtures_box->add_item(row_of({modes}));
  // Starts empty. update_fixture_windows finds this box by its id and sees that its item count
  // differs from the number of fixtures, which makes it create the windows.
  oglui::widget* windows = group("", b + fixture_list_box, 2);
  windows->set_spacing(8);
  windows->set_margin(8);
  windows->set_min_size(480, windows->get_min_size().y());
  windows->set_size(560, 238);
  fixtures_box->add_item(windows);
  panel->add_item(fixtures_box);
}

// The panel is looked up by id on each call and no pointer to it is kept, so callers have to
// handle null: it is the result before build_oglui has run and while no interface exists.
oglui::container* artnet_fixture_manager::find_panel() const {
  if (oglui_base_id_ == oglui::invalid_id || !singleton<oglui::oglui_interface>::exists()) return nullptr;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  return oglui::as_container(ui->get_item(oglui_base_id_, oglui::type_any));
}

// The panel's widgets are touched only while the interface is visible and the panel displayed.
// Changes made meanwhile are not lost, since each helper compares the widgets with the manager's
// present state at the next shown refresh. The counter goes up on every call, shown or not.
void artnet_fixture_manager::update_oglui() {
  ++fixture_list_updates_;
  oglui::container* panel = find_panel();
  if (panel != nullptr && singleton<oglui::oglui_interface>::get_instance()->is_ui_visible() &&
      panel->is_displayed()) {
    update_presets_list(*panel);
    panel->set_combo_selection_by_id(oglui_base_id_ + save_mode_combo, save_mode, false);
    update_fixture_windows(*panel);
    update_fixture_types(*panel);
  }
  // The template editor's window floats apart from the panel.
  refresh_custom_fixtures_list();
  refresh_template_controls_panel();
}

// Matches rows to presets by position: existing rows are relabelled, missing ones added, surplus
// ones removed. With two presets and four rows, the row at index 2 is removed twice. Labels, icons
// and the selection are set only where they differ.
void artnet_fixture_manager::update_presets_list(oglui::container& panel) {
  auto* rows = oglui::find_typed_item<oglui::list>(&panel, oglui_base_id_ + presets_list, oglui::type_list);
  if (rows == nullptr) return;
  const int count = static_cast<int>(presets.size());
  for (int i = 0; i < count; ++i) {
    const std::string& name = presets[static_cast<std::size_t>(i)].name;
    oglui::list_item* row = rows->get_list_item(i);
    if (row == nullptr) {
      row = new oglui::list_item(name, i);
      rows->add_item(row);
    }
    if (row->get_label() != name) row->set_label(name);
    if (!row->is_icon_shown() || row->get_icon_style() != delete_icon_style) row->set_icon(true, delete_icon_style);
  }
  while (rows->get_row_count() > count) rows->remove_item_at(count);
  // An index outside the presets becomes -1, no selection: with three presets, 0 to 2 are passed
  // on and 3 gives -1.
  const int selected = current_preset_index >= 0 && current_preset_index < count ? current_preset_index : -1;
  if (rows->get_selected_index() != selected) rows->select_item(selected);
}

// Windows are rebuilt when their number differs from the fixtures' or a rebuild is requested, and
// otherwise updated in place. Code that swaps one fixture for another leaves the count equal, so
// it has to set rebuild_fixture_panels for the new fixture to get a window.
void artnet_fixture_manager::update_fixture_windows(oglui::container& panel) {
  auto* windows = oglui::find_typed_item<oglui::container>(&panel, oglui_base_id_ + fixture_list_box);
  if (windows == nullptr) return;
  const int window_id = oglui_base_id_ + fixture_window;
  if (windows->get_item_count() != static_cast<int>(fixtures.size()) || rebuild_fixture_panels) {
    // Cleared only once the box is found and the rebuild begins, so a request made while the panel
    // is hidden waits for the next shown refresh.
    rebuild_fixture_panels = false;
    windows->delete_all_items(false);
    for (const std::unique_ptr<artnet_fixture>& f : fixtures) {
      auto* w = new oglui::widget(f->name, window_id, true, true, true);
      w->set_close_button(true);
      w->set_close_button_style(close_style);
      w->set_title_editable(true);
      w->set_min_size(120, 20);
      // The fixture's controls take the window's width as it is now.
      w->set_size(window_width, 20);
      f->build_oglui(w);
      // Then the window fits the panel it holds: at the fixed 20 of its
      // start only the title bar showed and every control lay outside.
      w->set_auto_size(true);
      // All windows share one numeric id, so the string id tells the fixtures apart: fixture 7
      // gets "7", which the event code reads back as 7. It is set after build_oglui so that the
      // fixture's controls exist and receive it too.
      w->set_string_id_recursive(std::to_string(f->id), true, false);
      windows->add_item(w);
    }
    windows->update_layout();
    return;
  }
  for (const std::unique_ptr<artnet_fixture>& f : fixtures) {
    const std::string key = std::to_string(f->id);
    // The numeric id alone would match any fixture's window, so the fixture's id is searched for
    // as well. A fixture without a window is passed over.
    auto* w = dynamic_cast<oglui::widget*>(windows->find_item_by_string_id(window_id, key, oglui::type_widget));
    if (w == nullptr) continue;
    f->update_oglui(w);
    // Repeated after the update so that a control created by it carries the fixture's id too;
    // route_fixture_event drops events whose string id has no leading number.
    w->set_string_id_recursive(key, true, false);
  }
}

void artnet_fixture_manager::update_fixture_types(oglui::container& panel) {
  auto* types = oglui::find_typed_item<oglui::combo>(&panel, oglui_base_id_ + fixture_type_combo, oglui::type_combo);
  if (types == nullptr) return;
  // Filled again only when the types changed, so that an open drop-down
  // stays as it is; the chosen type stays chosen.
  const std::vector<std::pair<std::string, int>> entries = type_entries(*this);
  if (shows_entries(*types, entries)) return;
  // Both values are read before fill_combo clears the combo. The id counts only if an entry was
  // selected, so a combo without a choice stays without one.
  const bool chosen = types->get_selected_index() >= 0;
  const int chosen_id = types->get_selected_id();
  fill_combo(*types, entries);
  if (chosen) types->set_selected_by_id(chosen_id);
}

}  // namespace oxel::io::dmx
