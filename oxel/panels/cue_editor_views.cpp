// The refreshes of the "Cue Editor": playlists, cue list, edit area and Progress view.
#include <cstdio>
#include <sstream>
#include <utility>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/panels/cue_editor_items.h"
#include "oxel/string_utils.h"

namespace oxel {

namespace {

using cue_editor::anonymous;
constexpr int execute_button_style = 33;
constexpr int execute_button_width = 36;

// Returns the item with its own type, so a control can be created, sized and passed to add_item in
// one expression, and calls such as set_editable remain possible afterwards.
template <typename T>
T* sized(T* it) {
  it->set_size(cue_editor::control_width, cue_editor::row_height);
  return it;
}

// Fills the place of a control an event does not have. The columns are separate widgets, so a
// column with an item missing would show the later rows beside the wrong events.
oglui::label* empty_cell() { return sized(new oglui::label("", anonymous)); }

// Converts a limit to frames, the unit in which the delay and timing sliders hold their values.
std::int64_t frames_of_ms(double ms) {
  timing::time t;
  t.from_milliseconds(ms);
  return t.to_frames();
}

// The buffer is bounded: snprintf cuts off a number too long for it and still ends the text.
std::string one_decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

// Shows the current playlist in two places, the toggles of the built-in ones and the list of the
// user's own, of which at most one is marked.
void cue_interface::update_playlist_view() {
  oglui::widget* w = get_editor_widget();
  if (w == nullptr) return;
  const int current = playlists.get_current_playlist();
  // The built-in playlists are numbered without a gap from the first number on, and the loop ends
  // at the first number that has no playlist.
  for (int number = media_playlist_interface::first_built_in_number; playlists.get_playlist(number) != nullptr;
       ++number)
    if (auto* t = dynamic_cast<oglui::toggle*>(w->find_item(base_id + number, oglui::type_toggle)))
      t->set_value(number == current);
  auto* rows = find_editor_item<oglui::list>(offset::playlist_list, oglui::type_list);
  if (rows == nullptr) return;
  const std::vector<media_playlist>& user = playlists.get_user_playlists();
  // With an unchanged count the rows stay and only get new labels and ids, which covers a rename,
  // a move and a change of selection. Both must be set, since after a move a row stands for
  // another playlist.
  if (rows->get_row_count() == static_cast<int>(user.size())) {
    for (std::size_t i = 0; i < user.size(); ++i)
      if (oglui::list_item* row = rows->get_list_item(static_cast<int>(i))) {
        row->set_label(user[i].name);
        row->set_custom_id(user[i].id);
      }
  } else {
    rows->clear();
    for (const media_playlist& playlist : user) rows->add_item(new oglui::list_item(playlist.name, playlist.id));
  }
  // If a built-in playlist is current, -1 clears the row selection.
  rows->select_item(current >= 0 && current < static_cast<int>(user.size()) ? current : -1);
}

// Rebuilds the cue rows and the column of execute buttons beside them from the current playlist
// and the search text. The two are separate widgets, so for each row exactly one item must go into
// the button column.
void cue_interface::update_cue_list_view() {
  auto* rows = find_editor_item<oglui::list>(offset::cue_list, oglui::type_list);
  auto* buttons = find_editor_item<oglui::widget>(offset::execute_column, oglui::type_widget);
  if (rows == nullptr || buttons == nullptr) return;
  rows->clear();
  buttons->delete_all_items(true);
  const media_playlist* list = current_playlist();
  if (list != nullptr) {
    if (auto* area = find_editor_item<oglui::widget>(offset::cue_area, oglui::type_widget)) area->set_label(list->name);
    std::vector<std::string> words;
    // Splits the search text at white space. Each word must occur somewhere in the name, in any
    // order and regardless of case: "in blue" finds "Blue Intro". An empty text gives no words, so
    // every cue matches.
    std::istringstream split(string_utils::to_lower(search_text));
    for (std::string word; split >> word;) words.push_back(word);
    int selected_row = -1;
    for (const media_playlist_item_param& entry : list->items) {
      // Entries hold names, so the cue is looked up through its id; an entry whose cue does not
      // exist is left out of the view.
      const cue* c = std::as_const(cues).find(find_cue_id(entry.name));
      if (c == nullptr) continue;
      const std::string lower = string_utils::to_lower(c->name);
      bool matches = true;
      for (const std::string& word : words) matches = matches && lower.find(word) != std::string::npos;
      if (!matches) continue;
      // Read before the row is added, when the count equals the index the new row will get.
      if (c->id == selected_cue_id) selected_row = rows->get_row_count();
      rows->add_item(new oglui::list_item(c->name, c->id));
      // Beside the 120-pixel rows in the 165-pixel box; the ids above 2999
      // would reach the event rows' controls, so such a cue gets no button.
      if (c->id < 0 || c->id > offset::execute_cue_last - offset::execute_cue) {
        // An empty label of the button's size holds the place, so that the buttons of the later
        // rows stay level with them.
        auto* none = new oglui::label("", anonymous);
        none->set_size(execute_button_width, rows->get_items_size().y());
        buttons->add_item(none);
        continue;
      }
      // The cue's id is part of the button's id, and on_cue_list_event subtracts it again to know
      // which cue to start.
      auto* execute = new oglui::button("Execute Cue", base_id + offset::execute_cue + c->id);
      execute->set_tooltip("Execute Cue");
      execute->set_style(execute_button_style);
      execute->set_size(execute_button_width, rows->get_items_size().y());
      buttons->add_item(execute);
    }
    // Remains -1 if the search hides the selected cue or the playlist does not hold it. No row is
    // marked then, though selected_cue_id keeps its value.
    rows->select_item(selected_row);
  }
  // Removing makes sense only in a user's playlist, whose numbers lie below the first built-in
  // one.
  if (editor_->cue_menu != nullptr)
    if (oglui::item* remove = editor_->cue_menu->find_item(base_id + offset::remove_from_playlist, 0))
      remove->set_enabled(playlists.get_current_playlist() < media_playlist_interface::first_built_in_number &&
                          list != nullptr);
}

// Adds one event of the cue to the name list and the five columns. One item goes into each of
// them, an empty cell where the event has no such control, so the rows line up across the columns.
void cue_interface::add_event_row(const cue& c, int row) {
  const cue_event_info& step = c.event_list[static_cast<std::size_t>(row)];
  // The first id of this row's block; a column number is added for each control.
  // on_event_row_control divides the offset by events_per_row to get back to row and column.
  const int first_id = base_id + offset::event_row + row * events_per_row;
  const auto column = [this](int id) { return find_editor_item<oglui::widget>(id, oglui::type_widget); };
  oglui::widget* delays = column(offset::delay_column);
  oglui::widget* timings = column(offset::timing_column);
  oglui::widget* values = column(offset::value_column);
  oglui::widget* ease_ins = column(offset::ease_in_column);
  oglui::widget* ease_outs = column(offset::ease_out_column);
  auto* names = find_editor_item<oglui::list>(offset::event_list, oglui::type_list);
  // Checked before anything is added, since a row put into only some of the columns would shift
  // all rows after it.
  if (names == nullptr || delays == nullptr || timings == nullptr || values == nullptr || ease_ins == nullptr ||
      ease_outs == nullptr)
    return;

  std::string name = step.name;
  // An event that starts another cue shows that cue's present name, so it follows a rename. If the
  // cue does not exist, the stored name is shown.
  if (is_execute_cue_button(step.event.id))
    if (const cue* started = std::as_const(cues).find(step.event.id - base_id - offset::execute_cue))
      name = "Exec " + started->name;
  // The row carries the cue's id, by which rename_event finds the cue again.
  auto* name_row = new oglui::list_item(name, c.id);
  // The toolkit's rows have one text: the event's kind shows as the row's tool tip.
  name_row->set_tooltip(mapping::get_event_type_name(step.event.event_type));
  names->add_item(name_row);

  // The upper limit of 600000 milliseconds is ten minutes, converted to frames.
  delays->add_item(sized(new oglui::slider_ltc("", first_id + row_column::delay_column,
                                                     static_cast<double>(step.execution_delay.to_frames()), 0.0,
                                                     static_cast<double>(frames_of_ms(600000.0)))));
  const int type = step.event.type;
  // Only the slider kinds have values that can move gradually, so only they get the timing and
  // ease controls.
  const bool glides = type == oglui::type_slider || type == oglui::type_slider_ltc || type == oglui::type_slider_2d;
  const int value_id = first_id + row_column::value_column;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  // The item the event drives, if there is one at present. It is used only for its value range, so
  // that the editor's slider covers the same span.
  oglui::item* live = ui->get_item_by_string_id(step.event.id, step.event.string_id, type);
  switch (type) {
    case oglui::type_toggle:
      values->add_item(sized(new oglui::toggle(step.name, value_id, step.event.b_value)));
      break;
    case oglui::type_slider: {
      // The cast gives null both when there is no item and when it is of another kind. The range
      // then runs from 0 to the stored value, so a stored 0.7 gives a slider from 0 to 0.7.
      const auto* found = dynamic_cast<const oglui::slider*>(live);
      values->add_item(sized(new oglui::slider("", value_id, step.event.d_value,
                                                     found ? found->get_min_value() : 0.0,
                                                     found ? found->get_max_value() : step.event.d_value)));
      break;
    }
    case oglui::type_slider_ltc: {
      const auto* found = dynamic_cast<const oglui::slider_ltc*>(live);
      values->add_item(sized(new oglui::slider_ltc("", value_id, step.event.d_value,
                                                         found ? found->get_min_value() : 0.0,
                                                         found ? found->get_max_value() : step.event.d_value)));
      break;
    }
    case oglui::type_slider_2d: {
      const auto* found = dynamic_cast<const oglui::slider_2d*>(live);
      const oglui::vector2d value(step.event.a_data, step.event.b_data);
      values->add_item(sized(new oglui::slider_2d("", value_id, value,
                                                        found ? found->get_min_value() : oglui::vector2d(0.0, 0.0),
                                                        found ? found->get_max_value() : value)));
      break;
    }
    case oglui::type_label: {
      auto* text = sized(new oglui::label(step.event.s_value, value_id));
      text->set_editable(true);
      values->add_item(text);
      break;
    }
    // Other kinds of item have no value to edit here, but the column still needs its cell.
    default:
      values->add_item(empty_cell());
      break;
  }
  if (glides) {
    // The transition time goes up to 10000 milliseconds, which is ten seconds, again in frames.
    timings->add_item(sized(new oglui::slider_ltc("", first_id + row_column::timing_column,
                                                        static_cast<double>(step.execution_time.to_frames()), 0.0,
                                                        static_cast<double>(frames_of_ms(10000.0)))));
    ease_ins->add_item(sized(new oglui::slider("", first_id + row_column::ease_in_column, step.ease_in, 0.0, 1.0)));
    ease_outs->add_item(sized(new oglui::slider("", first_id + row_column::ease_out_column, step.ease_out, 0.0, 1.0)));
  } else {
    timings->add_item(empty_cell());
    ease_ins->add_item(empty_cell());
    ease_outs->add_item(empty_cell());
  }
}

// Rebuilds the edit area for the selected cue. The rows are cleared before the cue is looked up,
// so that no controls of the former cue remain when none is selected.
void cue_interface::update_edit_view() {
  auto* area = find_editor_item<oglui::widget>(offset::edit_area, oglui::type_widget);
  auto* names = find_editor_item<oglui::list>(offset::event_list, oglui::type_list);
  if (area == nullptr || names == nullptr) return;
  names->clear();
  for (const int id : {offset::delay_column, offset::timing_column, offset::value_column, offset::ease_in_column,
                       offset::ease_out_column})
    if (auto* c = find_editor_item<oglui::widget>(id, oglui::type_widget)) c->delete_all_items(true);
  const cue* c = find_cue(selected_cue_id);
  if (c == nullptr) {
    area->set_label("Edit cue - No cue selected");
    // Without a cue the controls of the area have nothing to act on, so it is disabled until a cue
    // is shown again.
    area->set_enabled(false);
    return;
  }
  area->set_label("Edit cue - " + c->name + " - " + std::to_string(c->id));
  if (auto* id_slider = find_editor_item<oglui::slider>(offset::cue_id_slider, oglui::type_slider))
    id_slider->set_value(static_cast<double>(c->id), false);
  area->set_enabled(true);
  for (int row = 0; row < static_cast<int>(c->event_list.size()); ++row) add_event_row(*c, row);
  // The rows were made anew and have lost their marks, so the selection is restored from the flags
  // kept in the cue.
  std::vector<int> chosen;
  for (int row = 0; row < static_cast<int>(c->event_list.size()); ++row)
    if (c->event_list[static_cast<std::size_t>(row)].selected) chosen.push_back(row);
  // The leading event counts only if its index is valid and its flag is set; otherwise -1 is
  // passed and the list has no leading row.
  const bool current_chosen = c->selected_event >= 0 && c->selected_event < static_cast<int>(c->event_list.size()) &&
                              c->event_list[static_cast<std::size_t>(c->selected_event)].selected;
  names->set_selected_indices(chosen, current_chosen ? c->selected_event : -1);
}

// Redraws the progress of the running events from active_events. It returns at once when the area
// is hidden or minimized, so nothing is built that cannot be seen.
void cue_interface::update_progress_view() {
  auto* area = find_editor_item<oglui::widget>(offset::progress_area, oglui::type_widget);
  if (area == nullptr || !area->is_displayed() || area->is_minimized()) return;
  oglui::widget* columns[3] = {
      find_editor_item<oglui::widget>(offset::progress_name_column, oglui::type_widget),
      find_editor_item<oglui::widget>(offset::progress_status_column, oglui::type_widget),
      find_editor_item<oglui::widget>(offset::progress_value_column, oglui::type_widget)};
  const char* titles[3] = {"Name", "Status", "Progress"};
  for (const oglui::widget* c : columns)
    if (c == nullptr) return;
  // Nothing ran and nothing shows: the frame's refresh has nothing to redo.
  if (active_events.empty() && columns[0]->get_item_count() == 1) return;
  // The titles are items of the columns too and vanish with the rest, so they are put back first.
  // This also explains the count of 1 above: a column without events holds just its title.
  for (int i = 0; i < 3; ++i) {
    columns[i]->delete_all_items(true);
    auto* title = sized(new oglui::label(titles[i], anonymous));
    title->set_style(cue_editor::stretched_style);
    columns[i]->add_item(title);
  }
  for (const cue_event_info& e : active_events.items()) {
    // All times here are in milliseconds. With a start at 10000, a delay of 2000 and a duration of
    // 4000, the event runs from 12000 to 16000: at 11500 it shows "0.5s remaining" and at 13000
    // "25.0% completed".
    const std::int64_t begin = e.start_time + e.execution_delay.get_milliseconds();
    const std::int64_t end = begin + e.execution_time.get_milliseconds();
    std::string status = "In progress";
    std::string progress;
    if (e.current_time < begin) {
      status = "Pending";
      progress = one_decimal(static_cast<double>(begin - e.current_time) / 1000.0) + "s remaining";
    } else if (e.current_time > end) {
      status = "Completed";
      progress = " - ";
    } else {
      const double length = static_cast<double>(end - begin);
      // An event without a duration begins and ends at the same moment. The fixed share of 1.0
      // avoids a division by zero and shows it as fully done.
      const double share = length > 0.0 ? static_cast<double>(e.current_time - begin) / length : 1.0;
      progress = one_decimal(share * 100.0) + "% completed";
    }
    columns[0]->add_item(sized(new oglui::label(e.name, anonymous)));
    columns[1]->add_item(sized(new oglui::label(status, anonymous)));
    columns[2]->add_item(sized(new oglui::label(progress, anonymous)));
  }
}

}  // namespace oxel
