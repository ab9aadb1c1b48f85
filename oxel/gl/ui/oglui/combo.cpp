#include "oxel/gl/ui/oglui/combo.h"

#include <cmath>

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui {
namespace {

// Events come from remote text too: an index that is no int selects nothing.
int to_index(double value) {
  return std::isfinite(value) && value > -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value)
                                                                                : -1;
}

}  // namespace

combo::combo(const std::string& name, int id) : item(name, id) {
  style_ = 3;
  tooltip_ = name;
  set_selected_index(-1);
}

int combo::get_type() const { return type_combo; }

void combo::apply_event(const event& e) {
  if (e.id == id_ && e.event_type == event_type::selection_changed)
    set_selected_index(to_index(e.a_data));
}

void combo::add_item(const combo_item& entry) {
  entries_.push_back(entry);
  if (selected_index_ < 0) selected_index_ = 0;
}

void combo::clear() {
  entries_.clear();
  selected_index_ = -1;
}

const combo_item* combo::get_item(int index) const {
  return index >= 0 && index < get_item_count() ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

int combo::get_selected_index() const { return get_item(selected_index_) ? selected_index_ : -1; }

void combo::set_selected_index(int index) {
  selected_index_ = index;
  highlighted_index_ = index;
  const combo_item* chosen = get_item(index);
  set_label(chosen ? chosen->name : std::string());
}

}  // namespace oxel::oglui
