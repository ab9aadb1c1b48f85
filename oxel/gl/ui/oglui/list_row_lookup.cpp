// Finding the rows of a long list under a point by halving the shown rows,
// which the layout stacks from top to bottom, instead of asking every row.
#include <algorithm>

#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_internal.h"
#include "oxel/gl/ui/oglui/list_item.h"

namespace oxel::oglui {
namespace {

int top_of(const item& row) { return row.get_position().y(); }
int box_bottom_of(const item& row) { return row.get_position().y() + row.get_size().y(); }

}  // namespace

void list::index_shown_rows() {
  shown_rows_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->is_visible()) shown_rows_.push_back(static_cast<int>(i));
  rows_indexed_ = items_.size();

  shown_rows_stacked_ = true;
  drop_middles_stacked_ = true;
  const item* above = nullptr;
  for (int index : shown_rows_) {
    const item& row = *items_[static_cast<std::size_t>(index)];
    if (answers_outside_its_box(row) ||
        (above && (top_of(row) < top_of(*above) || box_bottom_of(row) < box_bottom_of(*above))))
      shown_rows_stacked_ = false;
    if (index > 0) {
      // The drop search compares a row with the shown row above it, or with
      // the first row when none above is shown.
      const item& compared = above ? *above : *items_[0];
      const bool after_first = above && above != items_[0];
      if (detail::row_middle(row) < detail::row_bottom(compared) ||
          (after_first && detail::row_middle(row) < detail::row_middle(*above)))
        drop_middles_stacked_ = false;
    }
    above = &row;
  }
  for (const item* row : items_)
    if (!row_item(row)) drop_middles_stacked_ = false;
}

bool list::shown_rows_current() const { return !updating_ && rows_indexed_ == items_.size(); }

item* list::get_child_at(const vector2i& content_point, const item_query& query) {
  if (!shown_rows_current() || !shown_rows_stacked_) return container::get_child_at(content_point, query);
  // Only a shown row whose box spans the height can answer, and those rows
  // are a run: their tops at or above it, their bottoms below it.
  const int y = content_point.y();
  const auto row_at = [this](int index) -> const item& { return *items_[static_cast<std::size_t>(index)]; };
  const auto first = std::partition_point(shown_rows_.begin(), shown_rows_.end(),
                                          [&](int index) { return box_bottom_of(row_at(index)) <= y; });
  const auto end = std::partition_point(first, shown_rows_.end(),
                                        [&](int index) { return top_of(row_at(index)) <= y; });
  // The last row in order is asked first, as the plain search does.
  for (auto row = end; row != first;) {
    --row;
    if (item* hit = child_at(items_[static_cast<std::size_t>(*row)], content_point, query)) return hit;
  }
  return nullptr;
}

std::pair<int, bool> list::drop_position_by_index(int y) {
  if (shown_rows_.empty()) return {-1, false};
  const int last = shown_rows_.back();
  if (y <= detail::row_middle(*items_[0])) return {0, false};
  if (y >= detail::row_middle(*items_[static_cast<std::size_t>(last)])) return {last, true};
  // The scan stops at the first shown row after the first whose middle is at
  // or below the height; no row before it can stop it, its middle lying above
  // the height and at or below the bottom of the row it is compared with.
  const auto after_first = shown_rows_.begin() + (shown_rows_.front() == 0 ? 1 : 0);
  const auto found = std::partition_point(after_first, shown_rows_.end(), [&](int index) {
    return y > detail::row_middle(*items_[static_cast<std::size_t>(index)]);
  });
  const int j = *found;
  const int previous = found == shown_rows_.begin() ? 0 : *(found - 1);
  const item* above = items_[static_cast<std::size_t>(previous)];
  if (row_item(above)->level_ > row_item(items_[static_cast<std::size_t>(j)])->level_ &&
      y <= detail::row_bottom(*above))
    return {previous, true};
  return {j, false};
}

}  // namespace oxel::oglui
