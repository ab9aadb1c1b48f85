// Walking an entry's children: lookups by id, its sub-folders, and the orders
// of the file list.
#include "oxel/string_utils.h"
#include "oxel/system/file_browser_entry.h"

namespace oxel::oglui {

// Tests a child before its own descendants and never tests this entry itself, so asking a folder
// for its own id finds nothing.
std::shared_ptr<file_browser_entry> file_browser_entry::find_by_id(std::int32_t wanted) const {
  for (const auto& child : children) {
    if (!child) continue;
    if (child->id == wanted) return child;
    if (auto found = child->find_by_id(wanted)) return found;
  }
  return nullptr;
}

std::vector<std::shared_ptr<file_browser_entry>> file_browser_entry::get_sub_folders() const {
  std::vector<std::shared_ptr<file_browser_entry>> folders;
  for (const auto& child : children)
    if (child && child->is_folder) folders.push_back(child);
  return folders;
}

// Adds one for a sub-folder plus its own count: with A holding B, and C beside A, the result is (1
// + 1) + 1 = 3.
unsigned file_browser_entry::count_folder_descendants() const {
  unsigned count = 0;
  for (const auto& child : children)
    if (child && child->is_folder) count += 1 + child->count_folder_descendants();
  return count;
}

// Both pointers must be set, here and in the three orders below, since they are dereferenced
// without a test.
bool is_before_by_name(const std::shared_ptr<file_browser_entry>& a,
                       const std::shared_ptr<file_browser_entry>& b) {
  return string_utils::compare_ignoring_case(a->get_path(), b->get_path()) < 0;
}

bool is_before_by_date(const std::shared_ptr<file_browser_entry>& a,
                       const std::shared_ptr<file_browser_entry>& b) {
  // An unknown time is 0 and so goes before the known ones.
  return a->modification_time < b->modification_time;
}

bool is_before_by_type(const std::shared_ptr<file_browser_entry>& a,
                       const std::shared_ptr<file_browser_entry>& b) {
  // Letter case counts here: "Z" goes before "a".
  return a->type_text < b->type_text;
}

bool is_before_by_size(const std::shared_ptr<file_browser_entry>& a,
                       const std::shared_ptr<file_browser_entry>& b) {
  // Compares exact sizes, so entries whose size texts look alike still have an order.
  return a->size < b->size;
}

}  // namespace oxel::oglui
