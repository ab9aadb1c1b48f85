// The "Timeline Search" window: clips of the current sequence found by
// words of their names, their kind and their screen.
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <string>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/show/sequence.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/string_utils.h"

namespace oxel::show {

namespace {

// Filters the current sequence's clips by the stored text, kind and screen into search_results, a
// list of clip ids, and shows that list in a table. find_callback takes the window's events: a
// changed filter runs search_containers again, trims the sequence's selection to the clips found
// and then fills the table through update_search_window. Next, previous and picks in the table set
// the selection first and fill the table after, because its rows are marked from the sequence's
// selection. The list holds ids, not clips, so a clip is looked up again, and the lookup checked,
// before it is used.
constexpr int minimum_result_rows = 10;

// Item offsets from the timeline's id base.
constexpr int find_text_offset = 51200002;
constexpr int find_screen_offset = 51200003;
constexpr int find_kind_offset = 51200004;
constexpr int find_next_offset = 51200005;
constexpr int find_previous_offset = 51200006;
constexpr int find_results_offset = 51200007;
// An event type, not an id offset: find_callback compares it with event_type, since a double click
// also moves the show's time while a plain selection change does not.
constexpr int find_double_click = 5;

// Only the clips of `ids` become selected.
void select_only(sequence& seq, const std::vector<int>& ids) {
  // Clearing first makes the result depend on the list alone: an empty list leaves nothing
  // selected, and an id that finds no clip is passed over.
  clear_container_selection(seq);
  for (const int id : ids)
    if (const auto clip = seq.find_container(id)) clip->selected = true;
}

sequence* current_sequence(const show_data* data) {
  return data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
}

}  // namespace

void time_line::search_containers() {
  // Cleared before the sequence is checked, so results of an earlier sequence do not outlive it.
  search_results.clear();
  const sequence* seq = current_sequence(get_show_data());
  if (seq == nullptr) return;
  // -1 stands for all screens. An id that finds no sub-sequence also leaves the filter null and
  // narrows nothing.
  const sub_sequence* filter =
      search_sub_sequence_filter == -1 ? nullptr : seq->find_sub_sequence(search_sub_sequence_filter);
  for (const auto& clip : seq->get_containers()) {
    // A screen's master clip is no clip the operator placed.
    if (clip->state.mm == clip_kind_master) continue;
    if (search_kind_filter != -1 && search_kind_filter != clip->state.mm) continue;
    // Each call gets the whole search text, so one field must hold all the words: one word from
    // the name and another from the kind name do not add up to a match.
    const bool match = string_utils::contains_all_words(clip->name, search_text) ||
                       string_utils::contains_all_words(clip->state.mn2, search_text) ||
                       string_utils::contains_all_words(clip->get_kind_name(), search_text);
    if (!match) continue;
    if (filter != nullptr && filter->find_container(clip->id) == nullptr) continue;
    search_results.push_back(clip->id);
  }
  // The order matters beyond the table: next and previous step through this list by index.
  std::sort(search_results.begin(), search_results.end(),
            [seq](int a, int b) { return compare_container_start(*seq, a, b); });
}

void time_line::update_search_window() {
  const sequence* seq = current_sequence(get_show_data());
  if (search_screen_combo != nullptr) {
    search_screen_combo->clear();
    search_screen_combo->add_item(oglui::combo_item("All Screens", -1));
    if (seq != nullptr)
      for (const sub_sequence* part : seq->sub_sequences)
        search_screen_combo->add_item(oglui::combo_item(part->name, part->id));
    search_screen_combo->set_selected_by_id(search_sub_sequence_filter);
  }
  if (search_table == nullptr) return;
  // 3 results give max(10, 3) = 10 rows, 25 results give 25; rows past the last result stay blank.
  const int rows = std::max(minimum_result_rows, static_cast<int>(search_results.size()));
  search_table->set_row_count(rows);
  search_table->clear_selection();
  for (int row = 0; row < rows; ++row) {
    search_table->set_row_header(row, "");
    search_table->clear_row(row);
  }
  if (seq == nullptr) return;
  const std::vector<int> selected = seq->get_selected_container_ids();
  for (std::size_t j = 0; j < search_results.size(); ++j) {
    const int row = static_cast<int>(j);
    const int id = search_results[j];
    const auto clip = seq->find_container(id);
    search_table->set_row_header(row, std::to_string(id));
    search_table->set_cell_text(0, row, std::to_string(j + 1));
    // A clip that went after the search leaves its row with the number and the id, the other cells
    // blank.
    if (!clip) continue;
    const sub_sequence* part = seq->find_sub_sequence_of_container(id);
    search_table->set_cell_text(1, row, clip->get_name());
    search_table->set_cell_text(2, row, part != nullptr ? part->name : std::string());
    search_table->set_cell_text(3, row, clip->start.to_string());
    if (std::find(selected.begin(), selected.end(), id) != selected.end()) search_table->select_cell({row, 0});
  }
}

bool time_line::find_callback(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  // False leaves the event to other handlers. From here on it counts as handled, even when there
  // is no sequence to search.
  if (offset < find_text_offset || offset > find_results_offset) return false;
  sequence* seq = current_sequence(get_show_data());
  if (seq == nullptr) return true;
  const auto refresh = [this] {
    request_layer_interface_update();
    update_clip_items();
  };
  // A sub-sequence with `ite` set has a time of its own, which is moved to the clip's start along
  // with the show's.
  const auto go_to = [&](const layer_container& clip) {
    if (sub_sequence* part = seq->find_sub_sequence_of_container(clip.id); part != nullptr && part->ite)
      part->set_time(clip.start);
    call_update_callback_time(clip.start, 0, false, true);
    recenter_view(0.2);
  };
  switch (offset) {
    case find_text_offset:
    case find_screen_offset:
    case find_kind_offset: {
      if (offset == find_text_offset) search_text = e.s_value;
      if (offset == find_screen_offset) search_sub_sequence_filter = e.i_value;
      if (offset == find_kind_offset) search_kind_filter = e.i_value;
      search_containers();
      // The selection keeps only the clips found.
      std::vector<int> kept;
      for (const int id : seq->get_selected_container_ids())
        if (std::find(search_results.begin(), search_results.end(), id) != search_results.end()) kept.push_back(id);
      select_only(*seq, kept);
      update_search_window();
      refresh();
      return true;
    }
    case find_next_offset:
    case find_previous_offset: {
      // An empty list would make the modulo below divide by zero and count - 1 wrap round.
      if (search_results.empty()) return true;
      const std::vector<int> selected = seq->get_selected_container_ids();
      // With no clip or several selected there is no place to step from: -1 is not found in the
      // list, so next takes the first result and previous the last.
      const int current = selected.size() == 1 ? selected.front() : -1;
      const auto at = std::find(search_results.begin(), search_results.end(), current);
      const std::size_t count = search_results.size();
      std::size_t chosen = 0;
      // Both directions wrap: of 3 results, next from index 2 gives (2 + 1) % 3 = 0, and previous
      // from index 0 gives 2.
      if (offset == find_next_offset)
        chosen = at == search_results.end() ? 0 : (static_cast<std::size_t>(at - search_results.begin()) + 1) % count;
      else
        chosen = at == search_results.end() || at == search_results.begin()
                     ? count - 1
                     : static_cast<std::size_t>(at - search_results.begin()) - 1;
      const auto clip = seq->find_container(search_results[chosen]);
      if (!clip) return true;
      select_only(*seq, {clip->id});
      go_to(*clip);
      refresh();
      update_search_window();
      return true;
    }
    default: {
      if (e.event_type != find_double_click && e.event_type != oglui::event_type::selection_changed) return true;
      std::vector<int> picked;
      // The picked rows arrive as ids joined by a bar: "12|15" gives 12 and 15.
      for (const std::string& field : string_utils::split(e.s_data, '|', false))
        if (!field.empty()) picked.push_back(std::atoi(field.c_str()));
      if (!picked.empty()) {
        select_only(*seq, picked);
        if (e.event_type == find_double_click) {
          // The selection is read back instead of counting `picked`, as ids without a clip select
          // nothing. Several selected clips give no single time to go to.
          const std::vector<int> selected = seq->get_selected_container_ids();
          if (selected.size() == 1)
            if (const auto clip = seq->find_container(selected.front())) go_to(*clip);
        }
      }
      refresh();
      update_search_window();
      return true;
    }
  }
}

}  // namespace oxel::show
