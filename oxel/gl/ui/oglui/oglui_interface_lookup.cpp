// Finding items anywhere in the toolkit by id, string id and type.
#include <algorithm>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/timing/clock.h"

namespace oxel::oglui {
namespace {

// A mismatching type is reported at most this often.
constexpr std::int64_t type_report_interval_ms = 5000;

// Searches the separate roots the toolkit keeps: top containers, bars, background menu, modal
// containers and pop-up. get_item and get_item_by_string_id try a remembered container first, then
// the top containers from last to first, then the other roots. item_container_ids_ maps an item id
// to the top container that held it and is only a hint, since a miss there falls through to the
// full search. A type_filter of 0 accepts any type; otherwise the result must also pass
// check_item_type.
std::vector<item*> items_with_id(item* root, int id) {
  if (container* c = as_container(root)) return c->find_items(id, 0);
  if (root && root->get_id() == id) return {root};
  return {};
}

// Unlike items_with_id, this gives null for a root that is not a container, even when the root's
// own id matches.
item* find_in(item* root, int id, int type_filter) {
  if (container* c = as_container(root)) return c->find_item(id, type_filter);
  return nullptr;
}

}  // namespace

// A null item counts as a mismatch. The timer is shared by all items: with failures at 0, 3000,
// 6000 and 8000 ms, the first opens the window, the second is silent, the third is reported and
// the fourth is silent again.
bool oglui_interface::check_item_type(const item* it, int expected_type) {
  const int type = expected_type;
  if (it && it->get_type() == type) return true;
  const std::int64_t now = timing::get_precise_time_ms();
  // The first failure opens a window; a report comes only once the window is
  // older than the interval, and each report opens the next window.
  if (!type_report_window_open_) {
    type_report_window_open_ = true;
    last_type_report_ms_ = now;
  } else if (now - last_type_report_ms_ > type_report_interval_ms) {
    last_type_report_ms_ = now;
    std::ostringstream message;
    message << "Unexpected UI item type for item '" << (it ? it->get_id() : invalid_id)
            << "'. Expected type '" << type << "'. Actual type '"
            << (it ? it->get_type() : -1) << "'";
    const std::string text = message.str();
    OXEL_ASSERT(it && it->get_type() == type, text.c_str());
  }
  return false;
}

// Compares only the top containers' own ids, not those of nested ones. The type is checked after
// the choice, so a last match of the wrong type gives null even if an earlier container with that
// id would fit.
container* oglui_interface::get_container(int id, int type_filter) {
  container* found = nullptr;
  for (auto it = top_containers_.rbegin(); it != top_containers_.rend() && !found; ++it)
    if ((*it)->get_id() == id) found = *it;
  if (found && type_filter != 0 && !check_item_type(found, type_filter)) return nullptr;
  return found;
}

// Gives the id of the top container, not of the nearest parent, and -1 when no top container holds
// the item. The first holder in the list wins.
int oglui_interface::find_owning_container_id(int item_id) {
  for (container* c : top_containers_)
    if (c->find_item(item_id, 0)) return c->get_id();
  return -1;
}

// The order settles duplicate ids: top bar, background menu, bottom bar, modal containers, then
// the pop-up.
item* oglui_interface::find_in_special_containers(int id, int type_filter) {
  if (item* found = find_in(top_bar_, id, type_filter)) return found;
  if (item* found = find_in(background_menu_, id, type_filter)) return found;
  if (item* found = find_in(bottom_bar_, id, type_filter)) return found;
  for (container* modal : modal_containers_)
    if (item* found = modal->find_item(id, type_filter)) return found;
  return find_in(popup_, id, type_filter);
}

item* oglui_interface::get_item(int id, int type_filter) {
  // If the item has left the remembered container, this lookup fails and the search below replaces
  // the entry once it finds the item in another top container.
  if (const auto cached = item_container_ids_.find(id); cached != item_container_ids_.end())
    if (item* found = get_item_in_container(cached->second, id, type_filter)) return found;

  item* found = nullptr;
  // A top container's own id wins over an equal id of an item inside any of them; the next loop
  // runs only if this one found nothing.
  for (auto it = top_containers_.rbegin(); it != top_containers_.rend() && !found; ++it)
    if ((*it)->get_id() == id) found = *it;
  for (auto it = top_containers_.rbegin(); it != top_containers_.rend() && !found; ++it) {
    found = (*it)->find_item(id, type_filter);
    // An entry needs two real ids: invalid_id cannot lead a later lookup back to one container.
    if (found && (*it)->get_id() != invalid_id && id != invalid_id)
      item_container_ids_[id] = (*it)->get_id();
  }
  if (!found) found = find_in_special_containers(id, type_filter);
  // Needed although find_item had the filter: a top container matched by its own id has not been
  // checked yet.
  if (found && type_filter != 0 && !check_item_type(found, type_filter)) return nullptr;
  return found;
}

// If several top containers share the id, the last in the list decides, even when it holds no such
// item.
item* oglui_interface::get_item_in_container(int container_id, int item_id, int type_filter) {
  item* found = nullptr;
  for (container* c : top_containers_)
    if (c->get_id() == container_id) found = c->find_item(item_id, type_filter);
  if (found && type_filter != 0 && !check_item_type(found, type_filter)) return nullptr;
  return found;
}

item* oglui_interface::get_item_by_string_id(int id, const std::string& string_id, int type_filter) {
  item* found = nullptr;
  // The hint is keyed by id alone, so it may name a container whose item has the same id but
  // another string id; the search then goes on.
  if (const auto cached = item_container_ids_.find(id); cached != item_container_ids_.end()) {
    for (container* c : top_containers_)
      if (c->get_id() == cached->second) found = c->find_item_by_string_id(id, string_id, type_filter);
  }
  for (auto it = top_containers_.rbegin(); it != top_containers_.rend() && !found; ++it)
    if ((*it)->get_id() == id && (*it)->get_string_id() == string_id) found = *it;
  for (auto it = top_containers_.rbegin(); it != top_containers_.rend() && !found; ++it) {
    found = (*it)->find_item_by_string_id(id, string_id, type_filter);
    if (found) item_container_ids_[id] = (*it)->get_id();
  }
  if (!found) {
    for (item* root : std::initializer_list<item*>{top_bar_, background_menu_, bottom_bar_})
      if (container* c = as_container(root); c && !found)
        found = c->find_item_by_string_id(id, string_id, type_filter);
    for (container* modal : modal_containers_)
      if (!found) found = modal->find_item_by_string_id(id, string_id, type_filter);
    if (!found && popup_) found = popup_->find_item_by_string_id(id, string_id, type_filter);
  }
  if (found && type_filter != 0 && !check_item_type(found, type_filter)) return nullptr;
  return found;
}

// Returns all matches, those from the bars, menus and modal containers ahead of those from the top
// containers. With a filter, each match of another type goes through check_item_type and so can
// cause a mismatch report.
std::vector<item*> oglui_interface::get_items_by_id(int id, int type_filter) {
  std::vector<item*> found;
  auto gather = [&found, id](item* root) {
    const std::vector<item*> more = items_with_id(root, id);
    found.insert(found.end(), more.begin(), more.end());
  };
  gather(top_bar_);
  gather(background_menu_);
  gather(bottom_bar_);
  for (container* modal : modal_containers_) gather(modal);
  gather(popup_);
  for (container* c : top_containers_) gather(c);
  if (type_filter != 0)
    std::erase_if(found, [this, type_filter](item* it) { return !check_item_type(it, type_filter); });
  return found;
}

}  // namespace oxel::oglui
