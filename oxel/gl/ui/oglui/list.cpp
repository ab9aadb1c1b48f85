// The rows of a list: inserting, removing and finding them.
#include "oxel/gl/ui/oglui/list.h"

#include <algorithm>
#include <climits>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/list_internal.h"
#include "oxel/gl/ui/oglui/list_item.h"

namespace oxel::oglui {

list::list(const std::string& name, int id, bool visible, bool bar_visible, bool fixed,
           const vector2i& position)
    : container(name, id, visible, bar_visible, fixed, position) {}

list::~list() {
  item_contextual_menu_.reset();
  selected_indices_.clear();
}

int list::get_type() const { return type_list; }

list_item* list::row_item(const item* row) {
  const container* box = as_container(row);
  if (!box || box->get_type() != type_widget || box->get_item_count() < 2) return nullptr;
  item* second = box->get_item_at_index(1);
  return second && second->get_type() == type_list_item ? static_cast<list_item*>(second) : nullptr;
}

item* list::row_button(const item* row) {
  const container* box = as_container(row);
  if (!box || box->get_item_count() < 1) return nullptr;
  item* first = box->get_item_at_index(0);
  return first && first->get_type() == type_button ? first : nullptr;
}

void list::with_updates_suspended(const std::function<void()>& change) {
  const bool was_updating = updating_;
  updating_ = true;
  change();
  updating_ = was_updating;
  update_layout();
}

void list::add_item(item* it) {
  if (!OXEL_ASSERT(it && it->get_kind() == kind_item && it->get_type() == type_list_item,
                   "list::add_item : only list items can be added to a list"))
    return;
  insert_list_item(static_cast<list_item*>(it), get_item_count(), 0);
}

void list::insert_list_item(list_item* it, int index, int level) {
  if (!it || index < 0) return;
  const int count = get_item_count();
  index = std::min(index, count);
  const bool before_end = index != count;
  max_level_ = std::max(max_level_, level);

  it->row_index_ = index;
  it->level_ = level;
  it->set_position_policy(position_policy::flow);
  it->set_pointer_target(pointer_target_);
  it->editable_ = editable_;
  item::set_event_callback(it, [this](const event& e) { on_row_event(e); });
  it->set_contextual_menu(item_contextual_menu_);

  if (auto_size_mode_) {
    if (it->get_width() < widest_item_) {
      it->set_size(widest_item_, it->get_height());
    } else if (it->get_width() > widest_item_) {
      widest_item_ = it->get_width();
      items_size_.x() = widest_item_;
      with_updates_suspended([this] {
        for (list_item* other : get_list_items()) other->set_size(widest_item_, other->get_height());
      });
    }
  } else {
    it->set_size(items_size_.x(), items_size_.y());
  }

  auto* row = new detail::list_row(pointer_target_);
  item* button = detail::make_sub_list_button(index, pointer_target_);
  item::set_event_callback(button, [this](const event& e) { on_row_event(e); });
  row->add_item(button);
  row->add_item(it);
  row->set_pointer_target(pointer_target_);
  insert_item(index, row);

  for (int& selected : selected_indices_)
    if (selected >= index) ++selected;
  if (selected_index_ >= index) ++selected_index_;
  if (anchor_index_ >= index) ++anchor_index_;
  if (before_end) renumber_items();
}

void list::add_child_item(list_item* parent, list_item* it) {
  if (!it) return;
  int row = -1;
  int level = -1;
  if (!find_item_position(parent, row, level)) {
    insert_list_item(it, get_item_count(), 0);
    return;
  }
  int place = row + 1;
  const std::vector<list_item*> items = get_list_items();
  while (place < static_cast<int>(items.size()) && items[place]->level_ > level) ++place;
  insert_list_item(it, place, level + 1);
}

void list::add_list_items(const std::vector<list_item*>& items) {
  with_updates_suspended([&] {
    for (list_item* it : items) insert_list_item(it, get_item_count(), 0);
  });
}

void list::clear() {
  selected_index_ = -1;
  anchor_index_ = -1;
  selected_indices_.clear();
  max_level_ = 0;
  shown_rows_.clear();
  delete_all_items(true);
  widest_item_ = get_width() - 2 * margin_;
  if (auto_size_mode_) items_size_.x() = widest_item_;
}

void list::remove_item_at(int index) { remove_list_item(get_list_item(index)); }

void list::remove_list_item(list_item* it) {
  if (!it) return;
  if (it->level_ < max_level_) {
    const std::vector<list_item*> descendants = get_descendants(it);
    if (!descendants.empty())
      with_updates_suspended([&] {
        // Deepest last rows first, so that each removal finds nothing below it.
        for (auto d = descendants.rbegin(); d != descendants.rend(); ++d) remove_list_item(*d);
      });
  }
  int row = -1;
  int level = -1;
  if (!find_item_position(it, row, level)) return;
  remove_from_selection(row);
  if (!OXEL_ASSERT(it->get_parent() != 0)) return;
  remove_item(it->get_parent(), true);
  for (int& selected : selected_indices_)
    if (selected > row) --selected;
  if (selected_index_ == row)
    selected_index_ = -1;
  else if (selected_index_ > row)
    --selected_index_;
  if (anchor_index_ == row)
    anchor_index_ = -1;
  else if (anchor_index_ > row)
    --anchor_index_;
  renumber_items();
  if (max_level_ != 0) update_max_level();
  update_layout();
}

void list::remove_items(const std::vector<list_item*>& rows) {
  with_updates_suspended([&] {
    for (list_item* it : rows) {
      // Compared by address only: an item removed with an earlier one's sub-list is gone.
      const bool held = std::any_of(items_.begin(), items_.end(),
                                    [&](const item* row) { return it && row_item(row) == it; });
      if (held) remove_list_item(it);
    }
  });
}

void list::remove_rows(int start, int count) {
  if (start < 0) return;
  with_updates_suspended([&] {
    for (int removed = 0; count < 0 || removed < count; ++removed) {
      list_item* it = get_list_item(start);
      if (!it) break;
      remove_list_item(it);
    }
  });
}

std::vector<list_item*> list::get_list_items() const {
  std::vector<list_item*> result;
  result.reserve(items_.size());
  for (const item* row : items_)
    if (list_item* it = row_item(row)) result.push_back(it);
  return result;
}

list_item* list::get_list_item(int index) const {
  if (index < 0 || index >= get_item_count()) return nullptr;
  return row_item(items_[static_cast<std::size_t>(index)]);
}

list_item* list::find_item_by_custom_id(int custom_id) const {
  for (const item* row : items_)
    if (list_item* it = row_item(row); it && it->custom_id_ == custom_id) return it;
  return nullptr;
}

bool list::find_item_position(const list_item* it, int& row, int& level) const {
  row = -1;
  level = -1;
  if (!it) return false;
  const item* holder = it->get_parent();
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == holder && row_item(holder) == it) {
      row = static_cast<int>(i);
      level = it->level_;
      return true;
    }
  return false;
}

int list::get_index_by_custom_id(int custom_id) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (list_item* it = row_item(items_[i]); it && it->custom_id_ == custom_id) return static_cast<int>(i);
  return -1;
}

std::vector<list_item*> list::get_descendants(const list_item* it) const {
  std::vector<list_item*> result;
  int row = -1;
  int level = -1;
  if (!find_item_position(it, row, level)) return result;
  for (int i = row + 1; i < get_item_count(); ++i) {
    list_item* next = get_list_item(i);
    if (!next || next->level_ <= level) break;
    result.push_back(next);
  }
  return result;
}

bool list::is_descendant(const list_item* ancestor, const list_item* it) const {
  if (!ancestor || !it) return false;
  const std::vector<list_item*> descendants = get_descendants(ancestor);
  return std::find(descendants.begin(), descendants.end(), it) != descendants.end();
}

void list::renumber_items() {
  std::vector<list_item*> list_items;
  std::vector<item*> sub_list_buttons;
  for (const item* row : items_) {
    if (list_item* it = row_item(row)) list_items.push_back(it);
    if (item* button = row_button(row)) sub_list_buttons.push_back(button);
  }
  OXEL_ASSERT(list_items.size() == items_.size());
  OXEL_ASSERT(sub_list_buttons.size() == items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (list_item* it = row_item(items_[i])) it->row_index_ = static_cast<int>(i);
    if (item* button = row_button(items_[i])) detail::set_sub_list_target(*button, static_cast<int>(i));
  }
}

void list::update_widest_row() {
  const std::vector<list_item*> list_items = get_list_items();
  OXEL_ASSERT(list_items.size() == items_.size());
  widest_item_ = 0;
  for (const list_item* it : list_items) widest_item_ = std::max(widest_item_, it->get_width());
}

void list::update_max_level() {
  const std::vector<list_item*> list_items = get_list_items();
  OXEL_ASSERT(list_items.size() == items_.size());
  max_level_ = 0;
  for (const list_item* it : list_items) max_level_ = std::max(max_level_, it->level_);
}

void list::set_pointer_target(bool pointer_target) {
  container::set_pointer_target(pointer_target);
  for (item* row : items_) {
    row->set_pointer_target(pointer_target);
    if (list_item* it = row_item(row)) it->set_pointer_target(pointer_target);
  }
}

void list::set_editable(bool editable) {
  editable_ = editable;
  for (list_item* it : get_list_items()) it->editable_ = editable;
}

void list::set_items_size(int width, int height) {
  auto_size_mode_ = false;
  items_size_ = vector2i(width, height);
  widest_item_ = width;
  const bool was_updating = updating_;
  updating_ = true;
  for (list_item* it : get_list_items()) it->set_size(width, height);
  updating_ = was_updating;
  update_layout();
}

void list::set_item_contextual_menu(std::shared_ptr<contextual_menu> menu) {
  item_contextual_menu_ = std::move(menu);
  for (list_item* it : get_list_items()) it->set_contextual_menu(item_contextual_menu_);
}

}  // namespace oxel::oglui
