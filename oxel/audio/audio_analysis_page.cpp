// The audio analysis module's page of the I/O Manager: "Add Analyzer", then
// one row per analyzer: its switch, name, input channel, gain and "Remove",
// and below them its bands' levels.
#include <algorithm>
#include <cstdio>
#include <string>

#include "oxel/audio/audio_analysis_interface.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/singleton.h"

namespace oglui = oxel::oglui;

namespace {

constexpr int row_height = 20;

// Makes an unlabelled box that lays its items out in a line when `across` is set and otherwise
// keeps the default layout with tighter spacing. The box is a bare `new`; the callers hand it on
// through add_item.
oglui::widget* holder(int id, bool across) {
  auto* box = new oglui::widget("", id, true, false, true);
  if (across) box->set_layout_mode(1);
  box->set_margin(0);
  box->set_spacing(across ? 8 : 4);
  return box;
}

// "63Hz 0.00  125Hz 0.01 ...": each band's centre and its value.
std::string levels_text(const audio_analysis_interface::analyzer& a) {
  std::string text;
  const std::vector<int> centres = a.get_band_frequencies();
  for (std::size_t i = 0; i < centres.size(); ++i) {
    // Room for 15 characters and the terminator; snprintf cuts a longer number, so a very large
    // gain shortens the text instead of running past the array.
    char value[16];
    std::snprintf(value, sizeof value, "%.2f", a.get_band_value(static_cast<int>(i)));
    if (!text.empty()) text += "  ";
    text += std::to_string(centres[i]) + "Hz " + value;
  }
  return text.empty() ? "no band" : text;
}

}  // namespace

// Can be called again for the same page, since it empties the page first. The page id has to be
// stored before any item is made, because each item's id is an offset from it. The rows are left
// to update_ui; if that cannot find the rows box yet, rows_outdated_ stays set and a later call
// fills it.
void audio_analysis_interface::build_ui(oglui::container* page) {
  if (page == nullptr) return;
  page_id_ = page->get_id();
  page->delete_all_items(false);
  page->set_margin(8);
  page->set_spacing(8);
  auto* add = new oglui::button("Add Analyzer", page_id_ + add_button);
  add->set_size(140, row_height);
  page->add_item(add);
  page->add_item(holder(page_id_ + rows_box, false));
  rows_outdated_ = true;
  update_ui();
}

// Counts only filled slots, the same way rebuild_rows numbers its rows. With slots {id 1, empty,
// id 3}, row 1 gives id 3 and row 2 gives -1.
int audio_analysis_interface::analyzer_on_row(int row) const {
  int index = 0;
  for (const std::optional<analyzer>& slot : analyzers_) {
    if (!slot) continue;
    if (index++ == row) return slot->id;
  }
  return -1;
}

void audio_analysis_interface::rebuild_rows(oglui::container& rows) {
  rows_outdated_ = false;
  rows.delete_all_items(false);
  int row = 0;
  for (const std::optional<analyzer>& slot : analyzers_) {
    if (!slot) continue;
    // Analyzers past this limit stay in the list but get no row; show_levels and on_ui_event stop
    // at the same bound.
    if (row == most_rows) break;
    // Each row owns ten ids. On page id 1000, row 2 starts at 1000 + 100 + 20 = 1120, so its name
    // label is 1123 and its gain slider 1125. on_ui_event undoes this sum, so both must change
    // together.
    const int ids = page_id_ + first_row + row * row_ids;
    oglui::widget* row_box = holder(oglui::invalid_id, false);
    oglui::widget* line = holder(oglui::invalid_id, true);
    auto* on = new oglui::toggle("on", ids + row_toggle, slot->enabled);
    on->set_size(40, row_height);
    line->add_item(on);
    auto* name = new oglui::label(slot->name, ids + row_name);
    name->set_size(140, row_height);
    name->set_editable(true);
    name->set_alignment(0, 1);
    line->add_item(name);
    // The running device's inputs, and the analyzer's own when it is past them.
    const int inputs = std::max(oxel::singleton<oxel::audio::audio_device_manager>::get_instance()->get_input_channel_count(),
                                slot->channel + 1);
    // With no inputs on the device and an analyzer on channel 2, max(0, 3) offers three entries,
    // so the selection below has an entry to match. The text counts from 1, while the item id is
    // the channel itself, counted from 0.
    auto* channel = new oglui::combo("input", ids + row_channel);
    for (int c = 0; c < inputs; ++c) channel->add_item(oglui::combo_item("Input " + std::to_string(c + 1), c));
    channel->set_selected_by_id(slot->channel);
    channel->set_size(90, row_height);
    line->add_item(channel);
    auto* gain = new oglui::slider("gain", ids + row_gain, slot->db_gain, 0.0, most_gain);
    gain->set_size(120, row_height);
    line->add_item(gain);
    auto* remove = new oglui::button("Remove", ids + row_remove);
    remove->set_size(80, row_height);
    line->add_item(remove);
    row_box->add_item(line);
    auto* levels = new oglui::label(levels_text(*slot), ids + row_levels);
    levels->set_size(720, row_height);
    levels->set_alignment(0, 1);
    row_box->add_item(levels);
    rows.add_item(row_box);
    ++row;
  }
}
// Does nothing until build_ui has stored a page id. Widgets are recreated only when the rows are
// outdated; otherwise just their contents are refreshed.
void audio_analysis_interface::update_ui() {
  oglui::oglui_interface* ui = oglui::toolkit();
  if (page_id_ < 0 || ui == nullptr) return;
  auto* rows = dynamic_cast<oglui::container*>(ui->get_item(page_id_ + rows_box, oglui::type_widget));
  if (rows == nullptr) return;
  if (rows_outdated_) rebuild_rows(*rows);
  show_levels();
}

void audio_analysis_interface::show_levels() {
  oglui::oglui_interface* ui = oglui::toolkit();
  if (page_id_ < 0 || ui == nullptr || rows_outdated_) {
    // Outdated rows may stand for other analyzers than the list now holds, so nothing is written
    // by row number until update_ui has rebuilt them.
    if (rows_outdated_) request_ui_update();
    return;
  }
  int row = 0;
  for (const std::optional<analyzer>& slot : analyzers_) {
    if (!slot) continue;
    if (row == most_rows) break;
    const int ids = page_id_ + first_row + row * row_ids;
    if (auto* levels = dynamic_cast<oglui::label*>(ui->get_item(ids + row_levels, oglui::type_label)))
      levels->set_label(levels_text(*slot));
    // The switch is refreshed along with the levels, so an analyzer switched from elsewhere shows
    // its state without a rebuild.
    if (auto* on = dynamic_cast<oglui::toggle*>(ui->get_item(ids + row_toggle, oglui::type_toggle)))
      on->set_value(slot->enabled);
    ++row;
  }
}

void audio_analysis_interface::on_ui_event(const oglui::event& e) {
  if (page_id_ < 0) return;
  // Splits an item id back into row and control. On page id 1000, event id 1123 gives offset 123,
  // row (123 - 100) / 10 = 2 and control 23 % 10 = 3, the name.
  const int offset = e.id - page_id_;
  if (offset == add_button) {
    add_analyzer(make_new_analyzer());
    request_ui_update();
    return;
  }
  if (offset < first_row || offset >= first_row + most_rows * row_ids) return;
  const int id = analyzer_on_row((offset - first_row) / row_ids);
  // The row has no analyzer behind it in the present list, for instance when the event comes from
  // a row that has not been rebuilt yet.
  if (id < 0) return;
  switch ((offset - first_row) % row_ids) {
    case row_toggle:
      set_analyzer_enabled(id, e.b_value);
      break;
    case row_remove:
      remove_analyzer(id);
      request_ui_update();
      break;
    case row_name:
      // A name left empty gets the one it had back on the page.
      if (e.event_type == oglui::event_type::rename) rename_analyzer(id, e.s_value);
      rows_outdated_ = true;
      request_ui_update();
      break;
    case row_channel:
      set_analyzer_channel(id, e.i_value);
      break;
    case row_gain:
      set_analyzer_gain(id, e.d_value);
      break;
    // The levels label and the spare ids 6 to 9 of a row end here.
    default:
      break;
  }
}
