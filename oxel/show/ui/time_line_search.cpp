// The "Timeline Search" window: clips of the current sequence found by
// words of their names, their kind and their screen.
#include <algorithm>
#include <string>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/string_utils.h"

namespace oxel::show {

namespace {

constexpr int minimum_result_rows = 10;

sequence* current_sequence(const show_data* data) {
  return data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
}

}  // namespace

void time_line::search_containers() {
  search_results.clear();
  const sequence* seq = current_sequence(get_show_data());
  if (seq == nullptr) return;
  const sub_sequence* filter =
      search_sub_sequence_filter == -1 ? nullptr : seq->find_sub_sequence(search_sub_sequence_filter);
  for (const auto& clip : seq->get_containers()) {
    if (search_kind_filter != -1 && search_kind_filter != clip->state.mm) continue;
    const bool match = string_utils::contains_all_words(clip->name, search_filter) ||
                       string_utils::contains_all_words(clip->state.mn2, search_filter) ||
                       string_utils::contains_all_words(clip->get_kind_name(), search_filter);
    if (!match) continue;
    if (filter != nullptr && filter->find_container(clip->id) == nullptr) continue;
    search_results.push_back(clip->id);
  }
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
    if (!clip) continue;
    const sub_sequence* part = seq->find_sub_sequence_of_container(id);
    search_table->set_cell_text(1, row, clip->get_name());
    search_table->set_cell_text(2, row, part != nullptr ? part->name : std::string());
    search_table->set_cell_text(3, row, clip->start.to_string());
    if (std::find(selected.begin(), selected.end(), id) != selected.end()) search_table->select_cell({row, 0});
  }
}

}  // namespace oxel::show
