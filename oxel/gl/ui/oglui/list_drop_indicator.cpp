// The insertion line an internal drag draws over a list.
#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/system/keyboard.h"

namespace oxel::oglui {

// Returns false when no line is to be drawn. With Control held and child drops allowed, the row
// under the pointer is highlighted instead; highlights are cleared first on every call, so
// releasing Control removes them.
bool list::drop_line_position(vector2i& position) {
  const std::vector<list_item*> list_items = get_list_items();
  if (!OXEL_ASSERT(list_items.size() == items_.size())) return false;
  for (list_item* it : list_items) it->drop_highlight_ = false;
  if (allow_child_drops_ && system::get_modifier_keys().control) {
    const item* under = get_item_at(drop_position_, item_query());
    for (list_item* it : list_items)
      if (it == under) it->drop_highlight_ = true;
    return false;
  }
  const auto [index, below] = get_drop_position(drop_position_);
  position = vector2i(0, 0);
  if (index < 0 || index >= get_item_count()) return true;
  const item* row = items_[static_cast<std::size_t>(index)];
  // Adding the item's position inside its row starts the line at that row's indentation, which
  // shows the level the dropped rows will get.
  position = row->get_position() + list_items[static_cast<std::size_t>(index)]->get_position() +
             items_[0]->get_display_offset();
  // For a row at y 40, 20 high, with spacing 4, the line lies at 58 for below and at 36 for above.
  // The first row gets no upward shift.
  if (below)
    position.y() += row->get_height() - 2;
  else if (index != 0)
    position.y() -= spacing_ / 2 + 2;
  return true;
}

void list::draw_drop_indicator(const vector2i& origin, float alpha) {
  if (!drop_highlight_ || !internal_drag_over_ || items_.empty()) return;
  vector2i position;
  if (!drop_line_position(position)) return;
  line indicator(items_size_.x(), 2, 2.0f, false, invalid_id);
  indicator.set_colors(color4(1.0, 1.0, 1.0, 1.0), color4(1.0, 1.0, 1.0, 1.0));
  indicator.set_line_width(2.0f);
  indicator.set_size(items_size_.x(), 2);
  indicator.update_layout();
  indicator.render(origin + position, alpha);
}

}  // namespace oxel::oglui
