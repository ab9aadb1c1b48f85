// How a list sizes, indents, shows and draws its rows.
#include <algorithm>
#include <climits>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_internal.h"
#include "oxel/gl/ui/oglui/list_item.h"

namespace oxel::oglui {

// Sets each row's indentation, button and visibility, then lets the container measure the result.
// The index of shown rows is rebuilt last, since it depends on what was set before.
void list::update_content_size() {
  const std::vector<list_item*> list_items = get_list_items();
  if (auto_size_mode_) {
    widest_item_ = 0;
    for (list_item* it : list_items) {
      it->set_auto_size(true);
      widest_item_ = std::max(widest_item_, it->get_width());
    }
    items_size_.x() = widest_item_;
    // A second pass is needed because the common width is known only after every item has been
    // measured.
    for (list_item* it : list_items) it->set_size(widest_item_, it->get_height());
  }

  const int row_height = items_size_.y();
  // Level of the collapsed row whose sub-list is being hidden, or INT_MAX when there is none. With
  // levels 0, 1, 2, 0 and row 0 collapsed it becomes 0: rows 1 and 2 are hidden, and row 3 resets
  // it and is shown.
  int threshold = INT_MAX;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    item* row = items_[i];
    item* expand_b = row_button(row);
    list_item* lit = row_item(row);
    if (!OXEL_ASSERT(expand_b != 0 && lit != 0)) continue;
    // The row lays itself out once, after its parts are placed.
    row->suspend_updates();
    bool shown = false;
    // Without nesting no room is reserved for sub-list buttons, so the items start at the left
    // edge.
    if (max_level_ == 0) {
      expand_b->set_visible(false);
      lit->set_position(0, 0);
      shown = lit->is_visible();
    } else {
      const int level = lit->level_;
      const list_item* next = i + 1 < items_.size() ? row_item(items_[i + 1]) : nullptr;
      const bool has_children = lit->has_children_ || (next && next->level_ > level);
      // A row no deeper than the collapsed one ends the hidden stretch. This has to come before
      // the row's own collapsed state is tested, because that may begin a new stretch.
      if (level <= threshold) threshold = INT_MAX;
      const int indent = level * level_indent_;
      if (has_children) {
        // A collapsed row inside a hidden sub-list does not replace the threshold; otherwise its
        // deeper level would make its siblings visible.
        if (level < threshold && lit->collapsed_) threshold = level;
        expand_b->set_position(indent, 0);
        expand_b->set_size(row_height, row_height);
        detail::set_sub_list_collapsed(*expand_b, lit->collapsed_);
        expand_b->set_visible(true);
        lit->set_position(indent + row_height, 0);
        shown = level <= threshold;
      } else {
        expand_b->set_visible(false);
        // Rows without a sub-list leave the button's width free, so items of one level line up.
        lit->set_position(indent + row_height, 0);
        shown = lit->is_visible() && level <= threshold;
      }
    }
    lit->update_layout();
    row->set_visible(shown);
    row->resume_updates(true);
  }
  container::update_content_size();
  index_shown_rows();
}

void list::draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) {
  // Shown rows are stacked in row order, so the first one that reaches the
  // clip is found by halving and the walk stops at the first one past it.
  const auto reaches_top = [&](int index) {
    const item* row = items_[static_cast<std::size_t>(index)];
    // The clip holds left, top, right and bottom in that order. A row whose bottom edge only
    // touches the clip's top does not count as reaching it.
    return row->get_position().y() + row->get_display_offset().y() + row->get_height() > clip[1];
  };
  auto row = std::partition_point(shown_rows_.begin(), shown_rows_.end(),
                                  [&](int index) { return !reaches_top(index); });
  for (; row != shown_rows_.end(); ++row) {
    // The shown indices are kept apart from items_, so an index past the current row count ends
    // the walk before it is used.
    if (*row >= get_item_count()) break;
    item* child = items_[static_cast<std::size_t>(*row)];
    const vector2i place = child->get_position() + child->get_display_offset();
    if (place.y() >= clip[3]) break;
    if (!child->is_visible()) continue;
    const vector2i size = child->get_size();
    if (place.x() < clip[2] && place.x() + size.x() > clip[0])
      child->render(origin + place, child->is_enabled() ? alpha : alpha / 2.0f);
  }
  // The insertion line comes after the rows so that it is painted over them.
  draw_drop_indicator(origin, alpha);
}

}  // namespace oxel::oglui
