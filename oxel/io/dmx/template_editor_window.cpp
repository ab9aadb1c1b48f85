// The "Custom Fixtures" window: the template list with its buttons, and the
// panel "Fixture Control" with one row of widgets per control of the
// current template, kept up to date with the data.
#include <algorithm>
#include <array>
#include <string>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/io/dmx/template_editor_internal.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::io::dmx {

namespace {

using namespace detail::editor_item;
using oglui::toolkit;

constexpr int label_style = 15;
constexpr int delete_icon_style = 23;
constexpr int delete_value_style = 12;
constexpr int new_style = 60;
constexpr int export_style = 62;
constexpr int import_style = 63;
constexpr int row_height = 16;
// Shared by the name list and its title, so that the two stay in line; the other columns pair
// their title and cells through the widths below in the same way.
constexpr int name_width = 140;
constexpr int cell_width = 80;
// A row with predefined values fills this column with two cells of 140, one of 40 and a button of
// 16, 336 together. The title and the blank filler take 342, so a change to one of those widths
// calls for a change here.
constexpr int predefined_width = 342;
constexpr int value_width = 40;
constexpr int toggle_width = 16;

// The "Type" combo's entries in the order the operator reads them; each
// entry's id is its type number.
constexpr std::array<const char*, control_type_count> type_order = {
    "Manual", "Slider", "Combo", "Pan", "Tilt", "Zoom", "Focus", "Intensity", "Color Red", "Color Green",
    "Color Blue", "Virtual Intensity", "Frost", "Iris", "Gobo Index", "Gobo Speed", "Target offset X",
    "Target offset Y", "Target offset Z", "Enable Tracking", "Ostrel ID", "Zoom Target Diameter",
    "Vertical Dampening", "Minimum Movement", "Flip Fade Out", "Flip Spin Duration", "Flip Fade In",
    "Blocker Fade In", "Blocker Fade out", "Blobify Distance", "Blobify Transition Time", "Blobify Diameter",
    "Tracking Enable Fade", "Tracker Lost Fade"};

// Finds the number by comparing the label with each type's default label. A label in type_order
// that matches none gets 0 and would select type 0, so the spelling must agree exactly. The array
// must also stay full: a missing entry would be a null pointer, from which no string can be made.
std::int32_t type_number(const std::string& label) {
  for (std::int32_t type = 0; type < control_type_count; ++type)
    if (label == get_control_type_defaults(type).label) return type;
  return 0;
}

oglui::widget* box(int id, int layout_mode) {
  auto* w = new oglui::widget("", id, true, false, true);
  w->set_layout_mode(layout_mode);
  return w;
}

oglui::label* header(const std::string& text, int width) {
  auto* l = new oglui::label(text, oglui::invalid_id);
  l->set_style(label_style);
  l->set_size(width, row_height);
  return l;
}

// An editable text field of a control row. The id says which property it edits and is the same in
// each row; the string id says which control. The event handler reads both, and in_row finds the
// widget again by both.
oglui::label* cell(int id, const std::string& sid, const std::string& text, int width) {
  auto* l = new oglui::label(text, id);
  l->set_style(label_style);
  l->set_editable(true);
  l->set_size(width, row_height);
  l->set_string_id(sid);
  return l;
}

// The combo counterpart of cell, with the same pairing of id and string id; the caller adds the
// entries and then selects one.
oglui::combo* choice(int id, const std::string& sid, int width) {
  auto* c = new oglui::combo("", id);
  c->set_size(width, row_height);
  c->set_string_id(sid);
  return c;
}

// "New..." and the predefined values. Entries that already match are kept,
// so that a refresh does not close an open list.
void fill_predefined(oglui::combo& values, const fixture_control& control) {
  // One more than the values, because "New..." takes index 0. The comparison below therefore
  // starts at index 1, and runs in the map's ascending order, which is also the order in which the
  // entries were added.
  bool same = values.get_item_count() == static_cast<int>(control.predefined_values.size()) + 1;
  int index = 1;
  for (auto it = control.predefined_values.begin(); same && it != control.predefined_values.end(); ++it, ++index) {
    const oglui::combo_item* entry = values.get_item(index);
    // Both number and text are compared, so a renamed value and a renumbered one each cause a
    // refill, even though the count is the same.
    same = entry != nullptr && entry->id == it->first && entry->name == it->second;
  }
  if (!same) {
    values.clear();
    values.add_item(oglui::combo_item("New...", -1));
    for (const auto& [value, text] : control.predefined_values) values.add_item(oglui::combo_item(text, value));
  }
  // Checked after a possible refill, which has dropped the old entries, and set only if it
  // differs, so an unchanged combo is left alone.
  if (values.get_selected_id() != control.selected_predefined_value)
    values.set_selected_by_id(control.selected_predefined_value);
}

oglui::list_item* template_row(const fixture_template& t) {
  // The row's id is the template's id. List events return it as caller_id, which is how the
  // handler knows the template to select, rename or remove.
  auto* row = new oglui::list_item(t.name, t.id);
  row->set_icon(true, delete_icon_style);
  return row;
}

// Widgets of different rows share their id, so the string id is needed to tell them apart. The
// result is null when no such widget exists or it is of another class, and callers test for that.
template <typename Item>
Item* in_row(oglui::container& panel, int id, const std::string& sid, int type) {
  return dynamic_cast<Item*>(panel.find_item_by_string_id(id, sid, type));
}

}  // namespace

void artnet_fixture_manager::open_custom_fixtures_window() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  // An existing window is shown again instead of being built twice, since a second one would
  // repeat all the item ids.
  if (oglui::container* shown = ui->get_container(oglui_base_id_ + window, oglui::type_widget)) {
    shown->show();
    return;
  }
  oglui::widget* made = build_custom_fixtures_window();
  // Centred on the screen, its top left corner kept on it.
  made->update_layout();
  // The size is read only after update_layout, as the position below is worked out from it.
  const oglui::vector2i screen = ui->get_screen_size();
  const oglui::vector2i size = made->get_size();
  // On a screen 1920 wide a window of 1500 starts at 210. On one 1280 wide the sum gives -110,
  // which becomes 0, so the title bar's left end stays visible.
  made->set_position(std::max(0, (screen.x() - size.x()) / 2), std::max(0, (screen.y() - size.y()) / 2));
  ui->add_container(made);
}

// Builds the widget tree without registering it: a row with the buttons and the template list on
// the left and the controls panel on the right. The caller lays it out, places it and hands it to
// the toolkit. Widgets that raise events get the base id plus their offset, from which the handler
// gets the offset back.
oglui::widget* artnet_fixture_manager::build_custom_fixtures_window() {
  const int b = oglui_base_id_;
  auto* w = new oglui::widget("Custom Fixtures", b + window, true, true, false);
  w->set_close_button(true);
  oglui::widget* content = box(oglui::invalid_id, oglui::layout_mode::row);
  oglui::widget* left = box(oglui::invalid_id, oglui::layout_mode::stacked);
  oglui::widget* buttons = box(oglui::invalid_id, oglui::layout_mode::row);
  const struct {
    const char* text;
    int offset;
    int style;
  } button_specs[] = {{"New", new_template, new_style}, {"Import", import_button, import_style},
                      {"Export", export_button, export_style}};
  for (const auto& spec : button_specs) {
    auto* button = new oglui::button(spec.text, b + spec.offset);
    button->set_style(spec.style);
    buttons->add_item(button);
  }
  left->add_item(buttons);
  auto* rows = new oglui::list("Custom Fixtures", b + template_list, true, false, true);
  rows->set_editable(true);
  rows->set_items_size(name_width, row_height);
  for (const auto& t : templates)
    if (t != nullptr) rows->add_item(template_row(*t));
  // Selected by template id, and only after the rows are in, since there is nothing to select
  // before.
  rows->select_item_by_custom_id(current_custom_fixture_id);
  left->add_item(rows);
  content->add_item(left);
  auto* panel = new oglui::widget("Fixture Control", b + controls_panel, true, true, true);
  panel->set_layout_mode(oglui::layout_mode::stacked);
  // The panel is passed in because the window is not yet among the toolkit's containers, so the
  // search made for a null panel would not find it.
  build_template_controls_panel(panel);
  content->add_item(panel);
  w->add_item(content);
  return w;
}

// Throws the panel's content away and builds it anew from the current template. With a null panel
// it looks up the one in the open window, and does nothing if there is no window, which lets the
// event handler call it on machines that do not show the editor.
void artnet_fixture_manager::build_template_controls_panel(oglui::container* panel) {
  const int b = oglui_base_id_;
  if (panel == nullptr) {
    oglui::oglui_interface* ui = toolkit();
    oglui::container* shown = ui == nullptr ? nullptr : ui->get_container(b + window, oglui::type_widget);
    if (shown == nullptr) return;
    panel = dynamic_cast<oglui::container*>(shown->find_item(b + controls_panel, oglui::type_widget));
    if (panel == nullptr) return;
  }
  // Pointers to the panel's earlier widgets must not be used after this;
  // refresh_template_controls_panel looks its list up after the rebuild for that reason.
  panel->delete_all_items(false);
  const fixture_template* current = find_template(current_custom_fixture_id);
  shown_template_id_ = current_custom_fixture_id;
  // Together with the template id this records what the panel shows, and the refresh compares both
  // to decide on a rebuild. The -1 tells a missing template from one with no controls, which
  // counts 0.
  shown_control_count_ = current == nullptr ? -1 : static_cast<std::int32_t>(current->controls.size());

  auto* add = new oglui::button("New", b + new_control);
  add->set_size(cell_width, 20);
  // Ties the button to this template, so its event says where the control goes without relying on
  // the current selection.
  add->set_string_id(std::to_string(current_custom_fixture_id));
  panel->add_item(add);
  oglui::widget* titles = box(oglui::invalid_id, oglui::layout_mode::row);
  titles->add_item(header("Name", name_width));
  // The titles must keep the order and the widths of the cells added to each row below, as nothing
  // else links a title to its column.
  for (const char* text : {"Break", "DMX", "Fine", "Depth", "Type", "Default", "Min", "Max"})
    titles->add_item(header(text, cell_width));
  titles->add_item(header("Predefined Values", predefined_width));
  for (const auto& [text, tip] : {std::pair{"I", "Invert"}, std::pair{"H", "Hide"}}) {
    oglui::label* l = header(text, toggle_width);
    l->set_tooltip(tip);
    titles->add_item(l);
  }
  panel->add_item(titles);
  // Without a template only the button and the titles are shown.
  if (current == nullptr) return;

  oglui::widget* body = box(oglui::invalid_id, oglui::layout_mode::row);
  auto* names = new oglui::list("Fixture Controls", b + control_list, true, false, true);
  names->set_editable(true);
  names->set_items_size(name_width, row_height);
  names->set_string_id(std::to_string(current->id));
  oglui::widget* column = box(oglui::invalid_id, oglui::layout_mode::stacked);
  // The names go into a list and the cells into a separate column, both filled in key order by
  // this one loop. Entry n of the list and row n of the column thus belong to the same control,
  // and the refresh counts on that when it updates names by index.
  for (const auto& [key, control] : current->controls) {
    const std::string sid = detail::control_string_id(current->id, key);
    auto* name_row = new oglui::list_item(control.name, control.dmx_channel);
    name_row->set_icon(true, delete_icon_style);
    // Overrides nothing in the list's own string id, which holds only the template; this one adds
    // the key, so a rename or a removal finds the control.
    name_row->set_string_id(sid);
    names->add_item(name_row);

    oglui::widget* row = box(oglui::invalid_id, oglui::layout_mode::row);
    row->add_item(cell(b + break_number, sid, std::to_string(control.break_group_value_), cell_width));
    // Channels are stored from 0 and shown from 1: a stored 0 reads "1", and the handler subtracts
    // 1 from what is typed. The fine channel follows the same rule.
    row->add_item(cell(b + channel, sid, std::to_string(control.dmx_channel + 1), cell_width));
    row->add_item(cell(b + fine_channel, sid, std::to_string(control.dmx_channel_fine + 1), cell_width));
    oglui::combo* depths = choice(b + depth, sid, cell_width);
    // The entry ids are the depths themselves, so the event's number can be stored directly. The
    // depth is also the step to the next new control: after a 16-bit one on channel 0 comes
    // channel 2.
    depths->add_item(oglui::combo_item("8-bit", 1));
    depths->add_item(oglui::combo_item("16-bit", 2));
    depths->set_selected_by_id(control.channel_depth);
    row->add_item(depths);
    oglui::combo* types = choice(b + type, sid, cell_width);
    // The list follows the reading order of type_order, but each id is the type number, so
    // selection and events do not depend on an entry's position.
    for (const char* text : type_order) types->add_item(oglui::combo_item(text, type_number(text)));
    types->set_selected_by_id(control.control_type);
    row->add_item(types);
    row->add_item(cell(b + default_value, sid, string_utils::to_string(control.value), cell_width));
    row->add_item(cell(b + min_value, sid, string_utils::to_string(control.min_value), cell_width));
    row->add_item(cell(b + max_value, sid, string_utils::to_string(control.max_value), cell_width));
    if (control.control_type == 2) {
      oglui::combo* values = choice(b + predefined_values, sid, name_width);
      fill_predefined(*values, control);
      row->add_item(values);
      const auto selected = control.predefined_values.find(control.selected_predefined_value);
      // The selection may point to no value, after a deletion for example; the text and number
      // cells are then built empty.
      const bool exists = selected != control.predefined_values.end();
      row->add_item(cell(b + predefined_text, sid, exists ? selected->second : "", name_width));
      row->add_item(cell(b + predefined_value, sid, exists ? std::to_string(selected->first) : "", value_width));
      auto* remove = new oglui::button("", b + delete_predefined);
      remove->set_style(delete_value_style);
      remove->set_size(toggle_width, row_height);
      remove->set_string_id(sid);
      row->add_item(remove);
    } else {
      // Takes the width of the predefined value widgets, so that the two toggles stay under their
      // titles.
      row->add_item(header("", predefined_width));
    }
    // The data stores visibility while the toggle says "Hide", hence the negation; the handler
    // negates it again on the way back.
    for (const auto& [offset, on] : {std::pair{inverted, control.is_inverted}, std::pair{hidden, !control.is_visible}}) {
      auto* t = new oglui::toggle("", b + offset, on);
      t->set_size(toggle_width, row_height);
      t->set_string_id(sid);
      row->add_item(t);
    }
    column->add_item(row);
  }
  // One row height per control and 4 more: three controls give 16 * 3 + 4 = 52. Using the same row
  // height as the cells keeps each name beside its row.
  names->set_size(name_width, row_height * static_cast<int>(current->controls.size()) + 4);
  body->add_item(names);
  body->add_item(column);
  panel->add_item(body);
}

// Brings the panel in line with the data. It rebuilds only when the template or its number of
// controls has changed and otherwise updates the existing widgets, finding cells by string id. A
// changed key leaves the count as it was, so the code that moves a control has to rebuild the
// panel itself.
void artnet_fixture_manager::refresh_template_controls_panel() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || oglui_base_id_ == oglui::invalid_id) return;
  const int b = oglui_base_id_;
  // Looked up inside the window, which the toolkit finds among its top
  // containers without searching every item.
  oglui::container* shown = ui->get_container(b + window, oglui::type_widget);
  auto* panel = shown == nullptr ? nullptr : dynamic_cast<oglui::container*>(shown->find_item(b + controls_panel, oglui::type_widget));
  if (panel == nullptr || !panel->is_displayed()) return;
  const fixture_template* current = find_template(current_custom_fixture_id);
  const std::int32_t count = current == nullptr ? -1 : static_cast<std::int32_t>(current->controls.size());
  if (current_custom_fixture_id != shown_template_id_ || count != shown_control_count_)
    build_template_controls_panel(panel);
  if (current == nullptr) return;
  // Looked up after the possible rebuild, which replaces the list.
  auto* names = dynamic_cast<oglui::list*>(panel->find_item(b + control_list, oglui::type_list));
  int index = 0;
  for (const auto& [key, control] : current->controls) {
    const std::string sid = detail::control_string_id(current->id, key);
    // Rows are found by position here, and their string id is written again along with the name
    // and the channel.
    if (oglui::list_item* row = names != nullptr ? names->get_list_item(index) : nullptr) {
      row->set_label(control.name);
      row->set_custom_id(control.dmx_channel);
      row->set_string_id(sid);
    }
    ++index;
    const auto text = [&](int offset, const std::string& value) {
      // A widget that is not found is skipped, so the same calls serve rows with and without the
      // predefined value cells.
      if (auto* l = in_row<oglui::label>(*panel, b + offset, sid, oglui::type_label)) l->set_label(value);
    };
    text(break_number, std::to_string(control.break_group_value_));
    text(channel, std::to_string(control.dmx_channel + 1));
    if (auto* fine = in_row<oglui::label>(*panel, b + fine_channel, sid, oglui::type_label)) {
      // A fine channel matters only from depth 2 on. For an 8-bit control the cell is emptied and
      // disabled, although the control still stores a number.
      const bool sixteen = control.channel_depth >= 2;
      fine->set_label(sixteen ? std::to_string(control.dmx_channel_fine + 1) : "");
      fine->set_enabled(sixteen);
    }
    if (auto* c = in_row<oglui::combo>(*panel, b + depth, sid, oglui::type_combo)) c->set_selected_by_id(control.channel_depth);
    if (auto* c = in_row<oglui::combo>(*panel, b + type, sid, oglui::type_combo)) c->set_selected_by_id(control.control_type);
    text(default_value, string_utils::to_string(control.value));
    text(min_value, string_utils::to_string(control.min_value));
    text(max_value, string_utils::to_string(control.max_value));
    // Rows built without predefined values have no such combo, and the lookup returns null for
    // them.
    if (auto* values = in_row<oglui::combo>(*panel, b + predefined_values, sid, oglui::type_combo))
      fill_predefined(*values, control);
    const auto selected = control.predefined_values.find(control.selected_predefined_value);
    if (selected != control.predefined_values.end()) {
      text(predefined_text, selected->second);
      text(predefined_value, std::to_string(selected->first));
    }
    if (auto* t = in_row<oglui::toggle>(*panel, b + inverted, sid, oglui::type_toggle)) t->set_value(control.is_inverted);
    if (auto* t = in_row<oglui::toggle>(*panel, b + hidden, sid, oglui::type_toggle)) t->set_value(!control.is_visible);
  }
}

// Brings the template list in line with the data, and does nothing while the window is closed or
// hidden.
void artnet_fixture_manager::refresh_custom_fixtures_list() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || oglui_base_id_ == oglui::invalid_id) return;
  const int b = oglui_base_id_;
  oglui::container* shown = ui->get_container(b + window, oglui::type_widget);
  if (shown == nullptr || !shown->is_displayed()) return;
  auto* rows = dynamic_cast<oglui::list*>(shown->find_item(b + template_list, oglui::type_list));
  if (rows == nullptr) return;
  // With equal counts, row n is taken to be template n and is updated in place. The ids are
  // written too, not just the names, because one template added and another removed between two
  // refreshes leave the count the same.
  if (rows->get_row_count() == static_cast<int>(templates.size())) {
    for (std::size_t i = 0; i < templates.size(); ++i) {
      oglui::list_item* row = rows->get_list_item(static_cast<int>(i));
      if (row == nullptr || templates[i] == nullptr) continue;
      row->set_label(templates[i]->name);
      row->set_custom_id(templates[i]->id);
    }
  } else {
    rows->clear();
    for (const auto& t : templates)
      if (t != nullptr) rows->add_item(template_row(*t));
  }
  // The row is searched again by template id, since rows may have been rebuilt or given other ids
  // above. The selection is set only if it differs.
  const int current = rows->get_index_by_custom_id(current_custom_fixture_id);
  if (current != rows->get_selected_index()) rows->select_item(current);
}

}  // namespace oxel::io::dmx
