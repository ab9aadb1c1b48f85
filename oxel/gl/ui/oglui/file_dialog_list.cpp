// Filling the file list: which entries are shown, in what order, as which rows.
#include <fnmatch.h>

#include <algorithm>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/string_utils.h"

namespace oxel::oglui {
namespace {

using entry_ptr = std::shared_ptr<file_browser_entry>;
using entry_order = bool (*)(const entry_ptr&, const entry_ptr&);

// The halved mode picks the key and its lowest bit the direction: 5 / 2 = 2 is type, and 5 being
// odd means descending. Modes 0 and 1 fall to the default, the name.
entry_order order_of(int sort_mode) {
  switch (sort_mode / 2) {
    case 1: return is_before_by_date;
    case 2: return is_before_by_type;
    case 3: return is_before_by_size;
    default: return is_before_by_name;
  }
}

std::string file_tooltip(const file_browser_entry& entry) {
  return "Name: " + entry.name + "\n" + "Type: " + entry.type_text + "\n" + "Size: " +
         entry.get_size_text() + "\n" + "Date modified: " + entry.get_date_text();
}

}  // namespace

namespace detail {

bool matches_pattern(const std::string& file_name, const std::string& pattern) {
  // "*.*" has always meant every file, with or without an extension.
  if (pattern == "*.*") return true;
  // Both sides are lowered, so letter case counts nowhere: "*.CRV" accepts "Part.crv". FNM_PERIOD
  // keeps a wildcard from matching a leading dot, so "*.crv" rejects ".part.crv".
  return fnmatch(string_utils::to_lower(pattern).c_str(), string_utils::to_lower(file_name).c_str(),
                 FNM_PERIOD) == 0;
}

void sort_entries(std::vector<entry_ptr>& entries, int sort_mode) {
  const entry_order before = order_of(sort_mode);
  // Descending order runs the same comparison over reversed iterators; negating it would make
  // equal entries compare as before each other, which std::sort forbids. Entries with equal keys
  // may end up in any order.
  if (sort_mode % 2 == 0)
    std::sort(entries.begin(), entries.end(), before);
  else
    std::sort(entries.rbegin(), entries.rend(), before);
}

}  // namespace detail

// The combo's selected index is also the index into file_types_. Without file types every file
// passes; with them, but with no valid selection, none does. One matching pattern is enough.
bool file_dialog::matches_file_types(const file_browser_entry& entry) const {
  if (!has_file_types_) return true;
  if (!file_type_combo_) return false;
  const int index = file_type_combo_->get_selected_index();
  if (index < 0 || index >= static_cast<int>(file_types_.size())) return false;
  for (const std::string& pattern : file_types_[static_cast<std::size_t>(index)].patterns)
    if (detail::matches_pattern(entry.name, pattern)) return true;
  return false;
}

// Rebuilds all rows from current_folder_ and the sort mode. It does nothing until the overlay and
// all four columns exist, because they must be filled together.
void file_dialog::refresh_file_list() {
  if (!overlay_list_) return;
  for (list* column : column_lists_)
    if (!column) return;
  for_each_file_list([](list& l) {
    l.suspend_updates();
    l.clear();
    l.resume_updates(false);
  });
  // The typed or followed name belonged to the old rows.
  if (file_name_field_) file_name_field_->set_label("");
  std::vector<entry_ptr> folders;
  std::vector<entry_ptr> files;
  if (current_folder_) {
    for (const entry_ptr& child : current_folder_->children) {
      if (!child) continue;
      if (child->is_folder)
        folders.push_back(child);
      else if (matches_file_types(*child))
        files.push_back(child);
    }
  }
  // Descending by name, date or size puts the folders after the files; descending by type (5)
  // still shows them first.
  const bool folders_first = sort_mode != 1 && sort_mode != 3 && sort_mode != 7;
  if (folders_first) fill_folder_rows(folders);
  if (mode != choose_folder) fill_file_rows(files);
  if (!folders_first) fill_folder_rows(folders);

  // One column is enough to ask, since append_rows gives every list the same number of rows.
  const bool empty = column_lists_[0]->get_row_count() == 0;
  if (empty_label_) empty_label_->set_visible(empty);
  for (list* column : column_lists_) column->set_visible(!empty);
  // The cast needs file_area_ to be a view_widget. An empty list shows the label instead of the
  // columns and needs no scroll bars.
  if (auto* area = static_cast<detail::view_widget*>(file_area_)) {
    const int scroll = empty ? scroll_mode::never : scroll_mode::when_needed;
    area->set_scroll_modes(scroll, scroll);
  }
  // Comes after the rows are in, because the auto fit of the name column in layout() acts only on
  // a list with rows.
  layout();
}

void file_dialog::for_each_file_list(const std::function<void(list&)>& action) {
  if (overlay_list_) action(*overlay_list_);
  for (list* column : column_lists_)
    if (column) action(*column);
}

// Sorts a copy, so the caller's order stays untouched.
void file_dialog::fill_file_rows(const std::vector<entry_ptr>& files) {
  std::vector<entry_ptr> sorted = files;
  detail::sort_entries(sorted, sort_mode);
  append_rows(sorted);
}

void file_dialog::fill_folder_rows(const std::vector<entry_ptr>& folders) {
  std::vector<entry_ptr> sorted = folders;
  // Folders have no size and one type: they keep the listing's order then.
  if (sort_mode < 4) detail::sort_entries(sorted, sort_mode);
  append_rows(sorted);
}

// Adds one row per entry to the overlay and to each column, in the same order, so that a row index
// means the same entry in all five lists.
void file_dialog::append_rows(const std::vector<entry_ptr>& entries) {
  if (!overlay_list_) return;
  for (list* column : column_lists_)
    if (!column) return;
  // Index 0 is for the overlay, 1 to 4 are for columns 0 to 3.
  std::vector<list_item*> rows[5];
  for (auto& r : rows) r.reserve(entries.size());
  for (const entry_ptr& entry : entries) {
    auto* name = new list_item(entry->name, entry->id);
    rows[1].push_back(name);
    rows[2].push_back(new list_item(entry->get_date_text(), -1));
    rows[3].push_back(new list_item(entry->get_type_text(), -1));
    rows[4].push_back(new list_item(entry->is_folder ? std::string() : entry->get_size_text(), -1));
    // The overlay's item has no text; it carries the entry's id, the tooltip and the drop settings
    // for the whole row. select_entry_row finds rows by this id, while the date, type and size
    // items have only -1.
    auto* over = new list_item("", entry->id);
    over->set_drop_strings(drop_strings_accepted_);
    over->set_accept_drops(true);
    over->set_tooltip(entry->is_folder ? entry->get_path() : file_tooltip(*entry));
    rows[0].push_back(over);
  }
  overlay_list_->add_list_items(rows[0]);
  for (int c = 0; c < 4; ++c) column_lists_[c]->add_list_items(rows[c + 1]);
  overlay_list_->set_string_id_recursive(detail::file_browser_string, true, true);
}

}  // namespace oxel::oglui
