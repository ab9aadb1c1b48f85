// Finding items in a container's subtree by id, string id and type.
#include <algorithm>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// A filter of 0 accepts any type without asking the interface.
bool passes(item* it, int type_filter) {
  if (type_filter == 0) return true;
  return singleton<oglui_interface>::get_instance()->check_item_type(it, type_filter);
}

}  // namespace

// Both variants search alike and may read the cache; only this one records new entries in it.
item* container::find_item(int id, int type_filter) { return find_item_in_subtree(id, type_filter, true); }

item* container::find_item_uncached(int id, int type_filter) { return find_item_in_subtree(id, type_filter, false); }

// Looks at the container itself, then the cached branch, the direct children and finally the
// deeper levels, stopping at the first match. Nested calls pass a filter of 0, and the type is
// checked once on the item found; if it does not fit, the result is null and the search does not
// go on.
item* container::find_item_in_subtree(int id, int type_filter, bool remember) {
  // Each child container is asked the same way (through its own override).
  const auto ask = [remember](container* sub, int wanted) {
    return remember ? sub->find_item(wanted, 0) : sub->find_item_uncached(wanted, 0);
  };
  item* found = nullptr;
  if (id_ == id) found = this;
  if (!found) {
    // The cached pointer is compared with the current children before it is used, so an entry for
    // a child that has since left is never dereferenced. A stale entry only means that the full
    // search follows.
    const auto cached = id_cache_.find(id);
    if (cached != id_cache_.end() &&
        std::find(items_.begin(), items_.end(), cached->second) != items_.end()) {
      if (container* child = as_container(cached->second)) found = ask(child, id);
    }
  }
  if (!found) {
    for (item* child : items_)
      if (child->get_id() == id) {
        found = child;
        break;
      }
  }
  if (!found) {
    for (item* child : items_) {
      container* sub = as_container(child);
      if (!sub || !(found = ask(sub, id))) continue;
      // What is remembered is the direct child that leads to the item, not the item itself. Each
      // level below keeps its own entry, so a later search follows the branch step by step.
      if (remember) id_cache_[id] = sub;
      break;
    }
  }
  return found && passes(found, type_filter) ? found : nullptr;
}

// Both ids must match on the same item. Direct children are preferred to deeper ones, the cache
// plays no part, and the type is checked only at the end.
item* container::find_item_by_string_id(int id, const std::string& string_id, int type_filter) {
  item* found = nullptr;
  if (id_ == id && str_id_ == string_id) found = this;
  if (!found) {
    for (item* child : items_)
      if (child->get_id() == id && child->get_string_id() == string_id) {
        found = child;
        break;
      }
  }
  if (!found) {
    for (item* child : items_)
      if (container* sub = as_container(child))
        if ((found = sub->find_item_by_string_id(id, string_id, 0))) break;
  }
  return found && passes(found, type_filter) ? found : nullptr;
}

// Collects every holder of the id, depth first in child order, with the container itself ahead of
// its children.
std::vector<item*> container::find_items(int id, int type_filter) {
  std::vector<item*> found;
  if (id_ == id) found.push_back(this);
  for (item* child : items_) {
    // A child container adds itself at the start of its own search, so it must not be added here
    // as well, or it would appear twice.
    if (container* sub = as_container(child)) {
      const std::vector<item*> deeper = sub->find_items(id, 0);
      found.insert(found.end(), deeper.begin(), deeper.end());
    } else if (child->get_id() == id) {
      found.push_back(child);
    }
  }
  if (type_filter != 0)
    found.erase(std::remove_if(found.begin(), found.end(),
                               [type_filter](item* it) { return !passes(it, type_filter); }),
                found.end());
  return found;
}

// Compares the exact type value, unlike the type filters elsewhere in this class, which ask the
// interface. Type 0 collects the whole subtree, this container included.
std::vector<item*> container::find_items_by_type(int type) {
  std::vector<item*> found;
  if (type == 0 || get_type() == type) found.push_back(this);
  for (item* child : items_) {
    if (container* sub = as_container(child)) {
      const std::vector<item*> deeper = sub->find_items_by_type(type);
      found.insert(found.end(), deeper.begin(), deeper.end());
    } else if (type == 0 || child->get_type() == type) {
      found.push_back(child);
    }
  }
  return found;
}

std::vector<item*> container::get_items() const { return items_; }

item* container::get_item_at_index(int index) const {
  // The lower bound is tested too, so a negative index gives null instead of wrapping to a huge
  // unsigned one.
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[index];
}

item* container::get_item_at_index_typed(int index, int expected_type) {
  item* child = get_item_at_index(index);
  if (!child || expected_type == 0) return child;
  return passes(child, expected_type) ? child : nullptr;
}

item* container::find_first_item_by_type(int type) {
  // The container itself comes first in the list, so it is the result if its own type matches.
  const std::vector<item*> found = find_items_by_type(type);
  return found.empty() ? nullptr : found.front();
}

bool container::contains(const item* it) const {
  if (!it) return false;
  // The container counts as containing itself and its scroll bars. The menu bar and the header are
  // covered too, although neither is looked up through items_.
  if (it == this || it == &horizontal_scroll_bar_ || it == &vertical_scroll_bar_) return true;
  if (menu_bar_ && (menu_bar_.get() == it || menu_bar_->contains(it))) return true;
  if (header_item_) {
    if (header_item_.get() == it) return true;
    if (const container* header = as_container(header_item_.get()); header && header->contains(it))
      return true;
  }
  for (item* child : items_) {
    if (child == it) return true;
    if (const container* sub = as_container(child); sub && sub->contains(it)) return true;
  }
  return false;
}

double container::get_slider_value(int id) {
  const std::vector<item*> sliders = find_items(id, type_slider);
  // The first slider in depth-first order decides; -1 means there is none. The cast relies on the
  // filter having let only sliders through.
  return sliders.empty() ? -1.0 : static_cast<slider*>(sliders.front())->get_value();
}

// Returns whether the id was found, not whether a slider was set: a label with that id also gives
// true, with nothing changed.
bool container::set_slider_value(int id, double value, bool direct_children_only) {
  if (direct_children_only) {
    for (item* child : items_) {
      if (child->get_id() != id) continue;
      if (passes(child, type_slider)) static_cast<slider*>(child)->set_value(value, true);
      // The first direct child with the id ends the walk, whatever its type, while the subtree
      // variant sets every slider that carries the id.
      return true;
    }
    return false;
  }
  // One walk of the subtree: the id found at all, and the sliders among its holders.
  const std::vector<item*> found = find_items(id, 0);
  for (item* it : found)
    if (passes(it, type_slider)) static_cast<slider*>(it)->set_value(value, true);
  return !found.empty();
}

bool container::set_item_label(int id, const std::string& label, bool direct_children_only) {
  if (direct_children_only) {
    for (item* child : items_)
      if (child->get_id() == id) {
        child->set_label(label);
        return true;
      }
    return false;
  }
  // This list can include the container itself when it has the id, whereas the direct variant
  // looks at children only. It is complete before the first label changes.
  const std::vector<item*> found = find_items(id, 0);
  for (item* it : found) it->set_label(label);
  return !found.empty();
}

}  // namespace oxel::oglui
