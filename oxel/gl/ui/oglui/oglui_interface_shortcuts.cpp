// The interface's registries of key bindings.
#include <algorithm>

#include "oxel/gl/ui/oglui/oglui_interface.h"

namespace oxel::oglui {
namespace {

// Erasing the equal binding before appending keeps at most one match per list and moves a re-added
// binding to the end.
void replace_or_append(std::vector<key_shortcut>& list, const key_shortcut& shortcut) {
  const auto equal = std::find_if(list.begin(), list.end(), [&shortcut](const key_shortcut& other) {
    return is_same_binding(other, shortcut);
  });
  if (equal != list.end()) list.erase(equal);
  list.push_back(shortcut);
}

// Returns false and leaves the list alone when nothing matches.
bool remove_first_equal(std::vector<key_shortcut>& list, const key_shortcut& shortcut) {
  const auto equal = std::find_if(list.begin(), list.end(), [&shortcut](const key_shortcut& other) {
    return is_same_binding(other, shortcut);
  });
  if (equal == list.end()) return false;
  list.erase(equal);
  return true;
}

}  // namespace

bool oglui_interface::remove_global_key_shortcut(const key_shortcut& shortcut) {
  return remove_first_equal(global_shortcuts_, shortcut);
}

bool oglui_interface::remove_key_shortcut(int item_id, const key_shortcut& shortcut) {
  const auto bindings = item_shortcuts_.find(item_id);
  // Looked up with find, since operator[] would leave an empty list behind for an item that never
  // had a shortcut.
  if (bindings == item_shortcuts_.end()) return false;
  return remove_first_equal(bindings->second, shortcut);
}

void oglui_interface::add_global_key_shortcut(const key_shortcut& shortcut) {
  replace_or_append(global_shortcuts_, shortcut);
}

void oglui_interface::add_key_shortcut(int item_id, const key_shortcut& shortcut) {
  // Here operator[] is wanted: the first shortcut of an item creates its list.
  replace_or_append(item_shortcuts_[item_id], shortcut);
}

// Matches on the target_id stored in each shortcut, not on the item it was registered for. Global
// shortcuts come first, then the item lists in the map's order; the result is empty when nothing
// targets the event.
std::vector<key_shortcut> oglui_interface::get_key_shortcuts(int event_id) const {
  std::vector<key_shortcut> found;
  for (const key_shortcut& shortcut : global_shortcuts_)
    if (shortcut.target_id == event_id) found.push_back(shortcut);
  for (const auto& [item_id, list] : item_shortcuts_)
    for (const key_shortcut& shortcut : list)
      if (shortcut.target_id == event_id) found.push_back(shortcut);
  return found;
}

}  // namespace oxel::oglui
