// The mapping editor's tables: one per applying preset, one row per mapping
// that passes the filters, with the controls that edit it in place.
#include <cctype>
#include <sstream>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/auto_parameter_editors.h"
#include "oxel/string_utils.h"

namespace oxel::mapping {

namespace {

// Used for boxes and labels, which need no id of their own because no handler looks for them.
constexpr int table_anonymous = oglui::invalid_id;
constexpr int table_text_style = 15;
const oglui::color4 local_header_colour(0.3, 0.3, 0.3, 1.0);
const oglui::color4 external_header_colour(0.4, 0.4, 0.4, 1.0);

// One column's heading and its width, which the cells below have to repeat for the two to line up.
struct table_column {
  const char* header;
  int width;
};
// "D", "Name", "ID", local "Min" and "Max", then the external side.
constexpr table_column table_columns[10] = {{"D", 16},    {"Name", 120}, {"ID", 120},  {"Min", 60}, {"Max", 60},
                                            {"Type", 120}, {"Mode", 120}, {"Tag", 240}, {"Min", 60}, {"Max", 60}};
// The position is the value stored in mapping_mode, so reordering the names would change the
// meaning of existing mappings.
constexpr const char* mode_names[4] = {"Direct Mapping", "Push to Toggle", "Relative Knob", "Relative Trigger"};

oglui::widget* table_box(int margin, int spacing, int layout) {
  auto* w = new oglui::widget("", table_anonymous, true, false, true);
  w->set_margin(margin);
  w->set_spacing(spacing);
  w->set_layout_mode(layout);
  return w;
}

oglui::label* table_label(const std::string& text, int width, const std::string& string_id = {}) {
  auto* l = new oglui::label(text, table_anonymous);
  l->set_style(table_text_style);
  l->set_size(width, 16);
  l->set_string_id(string_id);
  return l;
}

// Sliders of the same column share one id in every row. The string id, such as "3 17", is what
// lets on_mapping_event find the mapping to change.
oglui::slider* range_slider(int id, double min_value, double max_value, double value, const std::string& string_id) {
  auto* s = new oglui::slider("", id, 0.0, 0.0, 100.0);
  s->set_min_value(min_value);
  s->set_max_value(max_value);
  s->set_value(value, false);
  s->set_style(table_text_style);
  s->set_size(60, 16);
  s->set_string_id(string_id);
  return s;
}

// Whether `token` followed by the id occurs in the text, ended by a character
// that is not a digit or by the end of the text.
bool holds_scope_token(const std::string& text, const std::string& token, std::int32_t id) {
  // Looking for id 4, the text "4" after the token matches but "42" does not, because the
  // character after the match is a digit. The search then goes on from the next position, as a
  // later token may still fit.
  const std::string wanted = token + std::to_string(id);
  for (std::size_t at = text.find(wanted); at != std::string::npos; at = text.find(wanted, at + 1)) {
    const std::size_t end = at + wanted.size();
    if (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end]))) return true;
  }
  return false;
}

}  // namespace

// Names are compared exactly. A device that is not in the table, including the entry for no
// device, gets the neutral grey at the end.
oglui::color4 mapping_manager::get_device_colour(const std::string& device) {
  static const struct {
    const char* name;
    oglui::color4 colour;
  } colours[] = {{"Audio Analysis", oglui::color4(0.149, 0.3098, 0.0255, 1.0)},
                 {"Kalvex", oglui::color4(0.7412, 0.0, 0.0627, 1.0)},
                 {"MIDI", oglui::color4(0.4392, 0.2353, 0.0784, 1.0)},
                 {"Art-Net", oglui::color4(0.1882, 0.3608, 0.9412, 1.0)},
                 {"Keyboard", oglui::color4(0.1373, 0.0, 0.7412, 1.0)},
                 {"Network Protocol", oglui::color4(0.498, 0.2745, 0.4196, 1.0)}};
  for (const auto& entry : colours)
    if (device == entry.name) return entry.colour;
  return oglui::color4(0.4, 0.4, 0.4, 1.0);
}

bool mapping_manager::passes_filters(const mapping_data& mapping) const {
  // While learning, the filters are set aside and every mapping is shown.
  if (learning_) return true;
  if (type_filter_ != "All" && type_filter_ != mapping.external_device_type) return false;
  if (!search_filter_.empty()) {
    // Only the mapping's texts are lowered here. The search words are compared as stored, so
    // search_filter_ has to hold lower-case text.
    const std::string texts[3] = {string_utils::to_lower(mapping.local_event.name),
                                  string_utils::to_lower(mapping.external_device_type),
                                  string_utils::to_lower(mapping.external_event.get_tag_text())};
    // Every word must occur in at least one of the three texts, though not all in the same one.
    // "knob midi" passes a mapping named "Knob 1" on the device "MIDI". A filter of spaces alone
    // has no words and passes everything.
    std::istringstream words(search_filter_);
    for (std::string word; words >> word;) {
      bool found = false;
      for (const std::string& text : texts) found = found || text.find(word) != std::string::npos;
      if (!found) return false;
    }
  }
  const std::string& sid = mapping.local_event.string_id;
  const auto requires_token = [&](const char* token, std::int32_t id) {
    // An id of -1 stands for no requirement, so that scope level lets the mapping through.
    return id != -1 && !holds_scope_token(sid, token, id);
  };
  // The levels add up: 1 checks the first token, 2 the first two and 3 all three.
  if (scope_filter_ >= 1 && requires_token("</sid> ", scope_sequence_id_)) return false;
  if (scope_filter_ >= 2 && requires_token("</ssid> ", scope_sub_sequence_id_)) return false;
  if (scope_filter_ >= 3 && requires_token("</cid> ", scope_container_id_)) return false;
  return !(active_only_ != 0 && !mapping.active);
}

// Builds one preset's table as side-by-side columns, not as row widgets. Rows line up only because
// each mapping adds exactly one item to every column, so a cell with nothing to show still gets an
// empty label. Leaving one out would shift all later cells of that column upwards.
void mapping_manager::build_mapping_table(oglui::container* tables, const mapping_preset* preset) {
  if (tables == nullptr || preset == nullptr) return;
  const int base = base_id_;
  auto* table = new oglui::widget(preset->name, table_anonymous, true, true, true);
  table->set_margin(4);
  table->set_spacing(0);
  table->set_layout_alignment(1, 0);
  tables->add_item(table);

  oglui::widget* sides = table_box(0, 0, oglui::layout_mode::row);
  // The two widths are the sums of the columns beneath: 16 + 120 + 120 + 60 + 60 is 376, and 120 +
  // 120 + 240 + 60 + 60 is 600.
  oglui::label* local_side = table_label("Local Item", 376);
  local_side->set_colors(local_header_colour, local_header_colour);
  oglui::label* external_side = table_label("External Device", 600);
  external_side->set_colors(external_header_colour, external_header_colour);
  sides->add_item(local_side);
  sides->add_item(external_side);
  table->add_item(sides);
  oglui::widget* headers = table_box(0, 0, oglui::layout_mode::row);
  for (int c = 0; c < 10; ++c) {
    oglui::label* header = table_label(table_columns[c].header, table_columns[c].width);
    // The first five columns belong to the local side, the rest to the external device.
    const oglui::color4& colour = c < 5 ? local_header_colour : external_header_colour;
    header->set_colors(colour, colour);
    if (c == 0) header->set_tooltip("Dynamic Mapping");
    headers->add_item(header);
  }
  table->add_item(headers);
  oglui::widget* separator = table_box(0, 0, oglui::layout_mode::stacked);
  separator->set_size(720, 2);
  table->add_item(separator);

  oglui::widget* body = table_box(0, 0, oglui::layout_mode::row);
  // Entry 1 stays null because the names list takes that place in the body, so code below must add
  // names to the list and not to column[1].
  oglui::widget* column[10] = {};
  auto* names = new oglui::list("", base + panel_names, true, false, true);
  names->set_margin(0);
  names->set_spacing(0);
  names->set_selection_mode(2);
  names->set_editable(true);
  names->set_items_size(120, 16);
  names->set_item_contextual_menu(mapping_item_menu_);
  // The Delete key reaches on_mapping_event as a shortcut_key event, which asks before anything is
  // removed.
  names->set_key_shortcuts({oglui::global_shortcut_delete});
  for (int c = 0; c < 10; ++c) {
    if (c == 1) {
      body->add_item(names);
      continue;
    }
    const bool tight = c == 0 || c == 7 || c == 9;
    column[c] = table_box(tight ? 0 : 2, tight ? 0 : 2, oglui::layout_mode::stacked);
    if (c == 7) column[c]->set_layout_alignment(1, 0);
    body->add_item(column[c]);
  }
  table->add_item(body);

  // Entry 0 means no device, and the mappable objects follow in the order of objects_.
  std::vector<std::string> device_names{no_external_device_type};
  for (const mappable_object* object : objects_) device_names.push_back(object->get_name());
  const auto device_combo = [&](const std::string& device, const std::string& sid) {
    auto* types = new oglui::combo("External Device Types", base + panel_device_type);
    for (std::size_t i = 0; i < device_names.size(); ++i)
      types->add_item(oglui::combo_item(device_names[i], static_cast<int>(i)));
    // A device that matches none of the objects falls back to entry 0. The search starts at 1
    // because 0 is already the default.
    int chosen = 0;
    for (std::size_t i = 1; i < device_names.size(); ++i)
      if (device_names[i] == device) {
        chosen = static_cast<int>(i);
        break;
      }
    types->set_selected_index(chosen);
    const oglui::color4 colour = get_device_colour(device);
    types->set_colors(colour, colour);
    types->set_size(120, 16);
    types->set_string_id(sid);
    return types;
  };
  const auto mode_combo = [&](const mapping_data& m, const std::string& sid) {
    auto* modes = new oglui::combo("Mapping Mode", base + panel_mapping_mode);
    for (int i = 0; i < 4; ++i) modes->add_item(oglui::combo_item(mode_names[i], i));
    // A stored mode outside 0 to 3 has no entry, and the combo then shows the first one. The
    // mapping itself is not changed.
    if (!modes->set_selected_by_id(m.external_event.mapping_mode)) modes->set_selected_index(0);
    const oglui::color4 colour = get_device_colour(m.external_device_type);
    modes->set_colors(colour, colour);
    modes->set_size(120, 16);
    modes->set_string_id(sid);
    return modes;
  };

  int shown = 0;
  // Rows come grouped by device and, within a device, in the order of its list.
  for (const auto& [device, list] : preset->mappings)
    for (const mapping_data& m : list) {
      if (!passes_filters(m)) continue;
      ++shown;
      // Preset id and mapping id with a space between, the form parse_row takes apart. The
      // controls of the row carry this text, and their events are traced back to the mapping by
      // it.
      const std::string sid = std::to_string(preset->id) + " " + std::to_string(m.id);
      const local_event_data& local = m.local_event;
      auto* dynamic = new oglui::toggle("", base + panel_dynamic, m.dynamic);
      dynamic->set_style(115);
      dynamic->set_colors(oglui::color4(1.0, 1.0, 1.0, 1.0), oglui::color4(1.0, 1.0, 1.0, 1.0));
      dynamic->set_size(16, 16);
      dynamic->set_tooltip("Enable/disable dynamic mapping");
      // Without the cid token in the local string id the mapping cannot be made dynamic by hand.
      dynamic->set_enabled(local.string_id.find("</cid>") != std::string::npos);
      dynamic->set_string_id(sid);
      column[0]->add_item(dynamic);
      auto* name = new oglui::list_item(local.name, -1);
      if (!m.active) {
        name->set_style(18);
        name->set_tooltip("Inactive");
      }
      name->set_string_id(sid);
      names->add_item(name);
      oglui::label* id = table_label(local_id_text(local), 120, sid);
      // The cell is only 120 wide, so the tooltip repeats the text for ids that do not fit.
      id->set_tooltip(id->get_label());
      column[2]->add_item(id);
      // Only these item types have a range to rescale; the others get empty labels in both
      // columns.
      const bool ranged = local.item_type == oglui::type_toggle || local.item_type == oglui::type_slider ||
                          local.item_type == oglui::type_combo;
      for (const int c : {3, 4}) {
        const double value = c == 3 ? local.rescale_min : local.rescale_max;
        if (ranged)
          column[c]->add_item(range_slider(base + (c == 3 ? panel_local_min : panel_local_max), local.min_value,
                                           local.max_value, value, sid));
        else
          column[c]->add_item(table_label("", 60, sid));
      }
      column[5]->add_item(device_combo(m.external_device_type, sid));
      column[6]->add_item(mode_combo(m, sid));
      oglui::widget* tag = table_box(0, 0, oglui::layout_mode::row);
      tag->set_layout_alignment(1, 0);
      tag->set_string_id(sid);
      const external_event_data& external = m.external_event;
      // The parameters share the 240 of the Tag column equally, so three get 80 each. The check
      // for an empty set avoids a division by zero.
      const int limit = external.parameters.empty() ? 240 : 240 / static_cast<int>(external.parameters.size());
      for (const auto& [slot, parameter] : external.parameters) {
        // The ids start at panel_parameters, which on_mapping_event subtracts again to find the
        // parameter an event belongs to.
        oglui::widget* editor = build_auto_parameter_widget(parameter.get(), base + panel_parameters, 200);
        if (editor == nullptr) continue;
        editor->set_bar_visible(false);
        editor->set_margin(0);
        editor->set_spacing(0);
        editor->set_max_size(limit, 16);
        editor->set_size(limit, 16);
        if (oglui::item* first = editor->get_item_at_index(0)) first->set_size(limit, 16);
        // Applied to the nested controls too, since the event comes from one of them and must
        // carry the row's text.
        editor->set_string_id_recursive(sid, true, true);
        tag->add_item(editor);
      }
      // Covers both a mapping without parameters and one whose parameters gave no editor.
      if (tag->get_item_count() == 0) tag->add_item(table_label("", 240, sid));
      column[7]->add_item(tag);
      for (const int c : {8, 9}) {
        const double value = c == 8 ? external.rescale_min : external.rescale_max;
        // With equal limits there is no range for a slider to cover, so the cell gets an empty
        // label.
        if (external.max_value != external.min_value)
          column[c]->add_item(range_slider(base + (c == 8 ? panel_external_min : panel_external_max),
                                           external.min_value, external.max_value, value, sid));
        else
          column[c]->add_item(table_label("", 60, sid));
      }
    }
  // Replaces the plain name given at creation, because the count is known only after filtering:
  // with 5 mappings and 2 passing, the title says 2.
  table->set_label(preset->name + " (" + std::to_string(shown) + " mappings)");

  // Preset 0 also counts as current when the current id is 0 or negative, so with -1 the learned
  // row still has a table to appear in.
  const bool current = preset->id == current_preset_id_ || (preset->id == 0 && current_preset_id_ <= 0);
  // A provisional red row for the item just learned, which is not yet a mapping. It must come
  // last: the mode, tag and external range columns get no cell for it, which would misalign any
  // row added afterwards.
  if (learning_ && current && learned_local_event_.id != oglui::invalid_id) {
    const local_event_data& learned = learned_local_event_;
    auto* dynamic = new oglui::toggle("", base + panel_dynamic, false);
    dynamic->set_style(20);
    dynamic->set_size(16, 16);
    dynamic->set_tooltip("Enable/disable dynamic mapping");
    column[0]->add_item(dynamic);
    auto* name = new oglui::list_item(learned.name, -1);
    name->set_colors(oglui::color4(1.0, 0.0, 0.0, 1.0), oglui::color4(1.0, 0.0, 0.0, 1.0));
    names->add_item(name);
    oglui::label* id = table_label(local_id_text(learned), 120);
    id->set_tooltip(id->get_label());
    column[2]->add_item(id);
    for (const int c : {3, 4}) {
      // The empty string id names no mapping, so moving these sliders changes nothing stored. Only
      // slider items get them here, while toggles and combos get empty labels.
      if (learned.item_type == oglui::type_slider)
        column[c]->add_item(range_slider(base + (c == 3 ? panel_local_min : panel_local_max), learned.min_value,
                                         learned.max_value, c == 3 ? learned.rescale_min : learned.rescale_max, ""));
      else
        column[c]->add_item(table_label("", 60));
    }
    // Takes the place of the device combo. Pressing it makes on_mapping_event build a mapping
    // without a device and pass it to confirm_mapping.
    auto* map = new oglui::button("Map", base + panel_map_learned);
    map->set_size(120, 16);
    column[5]->add_item(map);
  }
  // The preset id alone, without a mapping id. Every table's list has the same numeric id, and
  // this text is how the rename and delete handlers find the right one.
  names->set_string_id(std::to_string(preset->id));
  // Done last, when all the rows are in the list.
  names->update_layout();
}

}  // namespace oxel::mapping
