// How a container sizes itself to its content, shows its scroll bars and
// places its children (stacked, in one row, in a grid or by anchors).
#include <algorithm>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/menu_bar.h"

namespace oxel::oglui {
namespace {

// Scroll-bar modes.

// Room left between a title bar or header and the vertical scroll bar, and
// between each scroll bar and the container's edges.
constexpr int bar_gap = 2;
// Extra height under a header item.
constexpr int header_gap = 4;

// Hidden children take no part in the flow, so they leave neither a gap nor spacing behind.
bool is_flow(const item& child) {
  return child.is_visible() && child.get_position_policy() == position_policy::flow;
}

// std::clamp is undefined when the lower bound exceeds the upper one, so the upper bound is raised
// first and the minimum wins: clamp_to(50, 100, 80) gives 100.
int clamp_to(int value, int low, int high) { return std::clamp(value, low, std::max(low, high)); }

// Content exactly as large as the container needs no bar, and any mode other than these two shows
// none.
bool bar_wanted(int mode, int content, int size) {
  return mode == scroll_mode::always || (mode == scroll_mode::when_needed && content > size);
}

// Column of an anchor policy: 0 left, 1 centre, 2 right; row likewise top,
// middle, bottom. Values outside 2..10 anchor to the top left.
int anchor_column(int policy) { return policy >= 2 && policy <= 10 ? (policy - 2) % 3 : 0; }
// Policy 4 gives column 2 and row 0, the top right; policy 8 gives column 0 and row 2, the bottom
// left; policy 10 gives column 2 and row 2, the bottom right.
int anchor_row(int policy) { return policy >= 2 && policy <= 10 ? (policy - 2) / 3 : 0; }

// The number of grid columns of `cell_width` with `spacing` between them
// that fit in `room`, at least 1 and at most `count` (0 without children).
int grid_columns(long long room, long long cell_width, long long spacing, int count) {
  const auto row_width = [&](long long columns) {
    return columns * cell_width + (columns - 1) * spacing;
  };
  // A first guess that leaves out the spacing, then lowered. With a room of 310, cells of 100 and
  // a spacing of 10 it starts at 3, which needs 320, and drops to 2, which needs 210.
  long long columns = room / cell_width;
  if (cell_width + spacing > 0) {
    // Wider rows need more room, so no more columns than children are tried.
    columns = std::min<long long>(columns, count);
    while (columns > 1 && row_width(columns) > room) --columns;
  } else if (columns > 1 && row_width(columns) > room) {
    // A negative spacing that outweighs a cell: fewer columns never fit better.
    columns = 1;
  }
  // The minimum of 1 is applied before the limit of `count`, so a narrow room still gets one
  // column while an empty grid gets 0. Callers must check for that 0 before dividing by it.
  return static_cast<int>(std::min<long long>(std::max<long long>(columns, 1), count));
}

}  // namespace

void container::update_layout() {
  // Laying out can lead back here, for instance through the parent's own layout. The flag makes
  // such a nested call return at once, and it stays set until the parent is done, so the recursion
  // ends.
  if (updating_) return;
  updating_ = true;
  update_content_size();
  apply_display_offsets();
  update_displayed_label();
  if (parent_) parent_->update_layout();
  updating_ = false;
}

int container::compute_bar_width() {
  // A hidden bar keeps its stored width and measures nothing.
  if (!bar_visible_) return bar_size_.x();
  // A label measuring 100 gives 140; an icon at a line height of 16 brings that to 161. This width
  // holds only until update_content_size sets the bar to the container's full width.
  int width = std::max(0, measure_text(label_) + 40);
  if (bar_icon_) width += line_height() + 5;
  bar_size_.x() = width;
  return width;
}

int container::get_menu_bar_height() const {
  return menu_bar_ && menu_bar_->is_visible() ? menu_bar_->get_height() : 0;
}

void container::set_layout_mode(int mode) {
  layout_mode_ = mode;
  update_layout();
}

void container::set_up_as_bar() {
  layout_mode_ = layout_mode::row;
  update_layout();
  horizontal_alignment_ = 1;
  update_layout();
  margin_ = 1;
  update_layout();
  spacing_ = 1;
  update_layout();
  draw_background_ = true;
  update_layout();
  horizontal_scroll_mode_ = scroll_mode::never;
  vertical_scroll_mode_ = scroll_mode::never;
  update_layout();
}

void container::set_layout_alignment(int horizontal, int vertical) {
  horizontal_alignment_ = horizontal;
  vertical_alignment_ = vertical;
  update_layout();
}

// Measures the children, settles the container's size and scroll bars, then places everything. The
// order matters: bars depend on content and size, and place_items reads the resulting size_,
// content_size_ and bar flags. Only the grid sets child positions while measuring.
void container::update_content_size() {
  compute_bar_width();
  const int m = margin_;
  const int s = spacing_;
  int cw = m;
  int ch = m;
  const int menu_height = get_menu_bar_height();
  int header_height = menu_height;
  if (header_item_) {
    header_item_->set_auto_size(true);
    cw = std::max(cw, header_item_->get_width());
    header_height += header_item_->get_height() + header_gap;
  }
  const int bar_height = get_bar_size().y();
  // The top of the content area, below the title bar, menu bar, header and one margin. place_items
  // computes the same value, and the two have to agree.
  const int y0 = header_height + bar_height + m;

  std::vector<item*> flow;
  for (item* child : items_) {
    if (!child->is_visible()) continue;
    const int policy = child->get_position_policy();
    if (policy == position_policy::flow) {
      flow.push_back(child);
    } else if (policy == position_policy::absolute) {
      // An absolute child extends the content to its far edge, while an anchored one, whose place
      // is not known yet, only asks for its own size inside the margins.
      cw = std::max(cw, child->get_position().x() + child->get_width());
      ch = std::max(ch, child->get_position().y() + child->get_height());
    } else {
      cw = std::max(cw, m + child->get_width());
      ch = std::max(ch, y0 + child->get_height());
    }
  }

  if (layout_mode_ == layout_mode::stacked) {
    int bottom = y0;
    for (std::size_t i = 0; i < flow.size(); ++i) {
      cw = std::max(cw, m + flow[i]->get_width());
      // Spacing goes between children only: heights of 20, 30 and 10 with a spacing of 5 add 20 +
      // 35 + 15 = 70.
      bottom += flow[i]->get_height() + (i > 0 ? s : 0);
    }
    cw += m;
    ch = std::max(bottom, ch) + m;
  } else if (layout_mode_ == layout_mode::row) {
    int right = m;
    for (std::size_t i = 0; i < flow.size(); ++i) {
      right += flow[i]->get_width() + (i > 0 ? s : 0);
      ch = std::max(ch, y0 + flow[i]->get_height());
    }
    cw = m + std::max(right, cw);
    ch += m;
  } else if (layout_mode_ == layout_mode::grid) {
    // All cells share the size of the largest child. Starting at 1 keeps the division in
    // grid_columns defined when there are no children or they have no size.
    int cell_width = 1;
    int cell_height = 1;
    for (const item* child : flow) {
      cell_width = std::max(cell_width, child->get_width());
      cell_height = std::max(cell_height, child->get_height());
    }
    const int available = auto_size_ ? max_size_.x() : size_.x();
    const int count = static_cast<int>(flow.size());
    // Room for the vertical scroll bar is set aside whether or not it shows, so its appearance
    // does not change the number of columns. A self-sizing container uses its maximum width, as
    // its own is not known yet.
    const int columns = grid_columns(available - 2 * m - vertical_scroll_bar_.get_width() - bar_gap,
                                     cell_width, s, count);
    // An empty grid has no rows; its content is the margins alone.
    const int rows = columns > 0 ? (count + columns - 1) / columns : 0;
    const int grid_width = columns > 0 ? columns * cell_width + (columns - 1) * s : 0;
    const int grid_height = rows > 0 ? (rows - 1) * s + rows * cell_height : 0;
    cw = std::max(cw, m + grid_width) + m;
    ch = m + std::max(ch, header_height + grid_height + 2 * m + bar_height);
    for (int i = 0; i < count; ++i) {
      // With 3 columns, child 4 goes to column 4 % 3 = 1 and row 4 / 3 = 1. The loop does not run
      // for an empty grid, so `columns` is never 0 here.
      flow[i]->set_position(m + (i % columns) * (cell_width + s),
                            bar_height + header_height + m + (i / columns) * (cell_height + s));
      // Set again after the move so that the child still counts as flow on the next pass.
      flow[i]->set_position_policy(position_policy::flow);
    }
  }

  if (auto_size_) {
    // A window that sizes itself shows its whole title beside its buttons.
    if (bar_visible_) cw = std::max(cw, title_room_needed());
    // Only a self-sizing container changes size here; where the limits contradict each other, the
    // minimum wins.
    size_.x() = clamp_to(cw, min_size_.x(), max_size_.x());
    size_.y() = clamp_to(ch, min_size_.y(), max_size_.y());
  }

  const int horizontal_bar_height = horizontal_scroll_bar_.get_height();
  const int vertical_bar_width = vertical_scroll_bar_.get_width();
  auto show_horizontal_bar = [&] {
    // A shown bar adds its height to the content, and in a self-sizing container also to the size,
    // up to the maximum. It must therefore run before the vertical bar is decided and at most once
    // with effect.
    horizontal_scroll_active_ = bar_wanted(horizontal_scroll_mode_, cw, size_.x());
    if (!horizontal_scroll_active_) return;
    ch += horizontal_bar_height + bar_gap;
    if (auto_size_)
      size_.y() = std::min(size_.y() + horizontal_bar_height + bar_gap, max_size_.y());
  };
  show_horizontal_bar();
  vertical_scroll_active_ = bar_wanted(vertical_scroll_mode_, ch, size_.y());
  if (vertical_scroll_active_) {
    cw += vertical_bar_width + bar_gap;
    if (auto_size_) size_.x() = std::min(size_.x() + vertical_bar_width + bar_gap, max_size_.x());
    // The vertical bar takes width that the content may now lack.
    if (!horizontal_scroll_active_) show_horizontal_bar();
  }

  // The horizontal bar stops short of the corner when a grip or the vertical bar is there, so that
  // they do not overlap.
  const bool grip_corner_taken = resizable_ || vertical_scroll_active_;
  const int horizontal_length =
      size_.x() - (grip_corner_taken ? bar_button_size_.x() : 0) - 2 * bar_gap;
  // In a container too small for the bar, the last usable length is kept rather than a zero or
  // negative one.
  if (horizontal_length > 0) horizontal_scroll_bar_.set_width(horizontal_length);
  horizontal_scroll_bar_.set_position(bar_gap, size_.y() - horizontal_scroll_bar_.get_height());
  const bool grip_below = resizable_ || horizontal_scroll_active_;
  const int vertical_length = size_.y() - bar_height -
                              (grip_below ? bar_button_size_.y() : 0) - header_height - 2 * bar_gap;
  if (vertical_length > 0) vertical_scroll_bar_.set_width(vertical_length);
  vertical_scroll_bar_.set_position(size_.x() - vertical_scroll_bar_.get_width(),
                                    header_height + bar_height + bar_gap);

  if (!auto_size_) {
    // The content of a fixed-size container is never smaller than the container itself, so
    // place_items can anchor children to its real edges.
    cw = std::max(cw, size_.x());
    ch = std::max(ch, size_.y());
  }
  content_size_ = vector2i(cw, ch);

  bar_size_.x() = size_.x();
  if (menu_height > 0) {
    menu_bar_->set_position(0, bar_height);
    if (menu_bar_->get_width() != size_.x()) menu_bar_->set_size(size_.x(), menu_height);
  }
  if (header_item_) {
    header_item_->set_size(size_.x(), header_item_->get_height());
    header_item_->set_position(0, bar_height + menu_height);
  }
  // Last, because it needs the final size, content size and scroll-bar flags.
  place_items();
}

void container::place_items() {
  const int m = margin_;
  const int width = size_.x();
  // Anchors refer to the whole content, not just the visible part, so a right or bottom anchor can
  // lie beyond the view until it is scrolled there.
  const int whole_width = std::max(content_size_.x(), width);
  const int whole_height = std::max(content_size_.y(), size_.y());
  // A container that keeps the bars' room leaves it free also while they are hidden.
  const int bars_x =
      vertical_scroll_active_ || keep_scroll_bar_room_ ? vertical_scroll_bar_.get_width() + bar_gap : 0;
  const int bars_y =
      horizontal_scroll_active_ || keep_scroll_bar_room_ ? horizontal_scroll_bar_.get_height() + bar_gap : 0;
  const int header_height =
      get_menu_bar_height() + (header_item_ ? header_item_->get_height() + header_gap : 0);
  const int y0 = header_height + get_bar_size().y() + m;

  for (item* child : items_) {
    const int policy = child->get_position_policy();
    // Flow children are placed further down or by the grid. The comparison relies on the anchor
    // policies being numbered above flow.
    if (!child->is_visible() || policy <= position_policy::flow) continue;
    const int w = child->get_width();
    const int h = child->get_height();
    int x = m;
    // Centres between the margins. With a whole width of 200, a margin of 10, no bar and a child
    // 40 wide, x = 90 + 10 - 20 = 80, which leaves 80 on each side.
    if (anchor_column(policy) == 1) x = (whole_width - 2 * m - bars_x) / 2 + m - w / 2;
    if (anchor_column(policy) == 2) x = whole_width - m - bars_x - w;
    int y = y0;
    // Centres between the content's top and the bottom margin, not over the full height: with a
    // height of 220, y0 = 30, a margin of 10 and a child 40 high, y = 90 + 30 - 20 = 100.
    if (anchor_row(policy) == 1) y = (whole_height - y0 - m - bars_y) / 2 + y0 - h / 2;
    if (anchor_row(policy) == 2) y = whole_height - m - bars_y - h;
    child->set_position(x, y);
    child->set_position_policy(policy);
  }

  // Grid children already have their positions from update_content_size, so only stacked and row
  // layouts are handled here.
  if (layout_mode_ == layout_mode::stacked) {
    int y = y0;
    for (item* child : items_) {
      if (!is_flow(*child)) continue;
      const int w = child->get_width();
      // Alignment 0 centres, 2 aligns right and any other value stays at the left margin. A child
      // too wide for the container also starts at the margin and never left of it. With a width of
      // 200, a child of 60 and 14 for the bar, centring gives 70 - 7 = 63.
      int x = m;
      if (horizontal_alignment_ == 0)
        x = std::max(m, (width - w) / 2 - bars_x / 2);
      else if (horizontal_alignment_ == 2)
        x = std::max(m, width - w - m - bars_x);
      child->set_position(x, y);
      child->set_position_policy(position_policy::flow);
      y += child->get_height() + spacing_;
    }
  } else if (layout_mode_ == layout_mode::row) {
    int x = m;
    for (item* child : items_) {
      if (!is_flow(*child)) continue;
      child->set_position(x, y0);
      child->set_position_policy(position_policy::flow);
      x += child->get_width() + spacing_;
    }
  }
}

}  // namespace oxel::oglui
