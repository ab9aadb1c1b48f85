// The search for the item under a point inside a container.
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_internal.h"
#include "oxel/gl/ui/oglui/menu_bar.h"

namespace oxel::oglui {
namespace {

// The right and bottom edges are excluded: a width of 100 takes 0 to 99, so neighbouring items
// never share a point, and an item of size 0 is never hit.
bool within(const vector2i& point, const vector2i& size) {
  return point.x() >= 0 && point.y() >= 0 && point.x() < size.x() && point.y() < size.y();
}

}  // namespace

namespace detail {

// Takes a point relative to the container and includes both ends: with a width of 200 and a grip
// of 20, the right side spans 180 to 200. The corner codes are those draw_decorations() uses, and
// an unknown code has no grip.
bool on_resize_grip(const vector2i& p, const vector2i& size, const vector2i& grip, int corner) {
  const int w = size.x();
  const int h = size.y();
  const bool left = p.x() >= 0 && p.x() <= grip.x();
  const bool right = p.x() >= w - grip.x() && p.x() <= w;
  const bool top = p.y() >= 0 && p.y() <= grip.y();
  const bool bottom = p.y() >= h - grip.y() && p.y() <= h;
  switch (corner) {
    case 10: return right && bottom;
    case 8: return left && bottom;
    case 2: return left && top;
    case 4: return right && top;
    default: return false;
  }
}

}  // namespace detail

// Asks the parts in order of precedence: title bar, grip, menu bar, header, scroll bars, children
// and finally the container itself. The first hit wins, so reordering the steps changes who gets a
// click where parts overlap. The point is relative to the container and not yet scrolled.
item* container::get_item_at(const vector2i& point, const item_query& query) {
  // A hidden or disabled container also takes its children out of the search.
  if (!visible_ || !enabled_) return nullptr;
  const vector2i size = get_size();
  // A container that ignores its parent's clip searches on outside its own box, since its children
  // may be shown there.
  if (!ignore_parent_clip_ && !within(point, size)) return nullptr;
  // Limits only the container and its own parts; children are still searched when the container
  // itself is not a pointer target.
  const bool self_allowed = !query.pointer_targets_only || pointer_target_;
  if (bar_visible_ && self_allowed && point.y() >= 0 && point.y() < get_bar_size().y()) return this;
  if (resizable_ && self_allowed &&
      detail::on_resize_grip(point, size, resize_grip_size_, grip_corner_))
    return this;
  if (get_menu_bar_height() > 0) {
    if (item* hit = menu_bar_->get_item_at(point - menu_bar_->get_position(), query)) return hit;
  }
  if (header_item_ && !query.containers_only) {
    item* header = header_item_.get();
    const vector2i local = point - header->get_position();
    if (container* sub = as_container(header)) {
      // A miss inside a header container does not end the search; the scroll bars and children are
      // still tried.
      if (item* hit = sub->get_item_at(local, query)) return hit;
    } else if (within(local, header->get_size()) && header->hit_test(local) &&
               (!query.pointer_targets_only || header->pointer_target_)) {
      return header;
    }
  }
  if (!query.containers_only && self_allowed) {
    for (slider* bar : {&horizontal_scroll_bar_, &vertical_scroll_bar_}) {
      const bool shown = bar == &horizontal_scroll_bar_ ? horizontal_scroll_active_ : vertical_scroll_active_;
      if (shown && within(point - bar->get_position(), bar->get_size())) return bar;
    }
  }
  // Turns the scroll value into an offset: with content 500 high in a container of 300, a value of
  // 0.5 gives 100, so a point at y 20 looks for children at 120. Without an active bar the offset
  // is 0.
  const vector2i scroll(
      horizontal_scroll_active_
          ? static_cast<int>((content_size_.x() - size_.x()) * horizontal_scroll_bar_.get_value())
          : 0,
      vertical_scroll_active_
          ? static_cast<int>((content_size_.y() - size_.y()) * vertical_scroll_bar_.get_value())
          : 0);
  // Children are searched in content coordinates, while the container's own parts are tested with
  // the unscrolled point.
  if (item* hit = get_child_at(point + scroll, query)) return hit;
  // A point let through to what lies beneath is not this container's either.
  if (lets_pointer_through(point) || child_lets_pointer_through(point + scroll)) return nullptr;
  return hit_test(point) && self_allowed ? this : nullptr;
}

bool container::child_lets_pointer_through(const vector2i& content_point) const {
  for (item* child : items_) {
    const vector2i local = content_point - child->get_position();
    if (child->is_visible() && within(local, child->get_size()) && child->lets_pointer_through(local)) return true;
  }
  return false;
}

// Goes from last to first because draw_items() paints the last item on top.
item* container::get_child_at(const vector2i& content_point, const item_query& query) {
  for (auto child = items_.rbegin(); child != items_.rend(); ++child)
    if (item* hit = child_at(*child, content_point, query)) return hit;
  return nullptr;
}

item* container::child_at(item* child, const vector2i& content_point, const item_query& query) {
  if (!child->is_visible()) return nullptr;
  const vector2i local = content_point - child->get_position();
  // No box check comes first, because the child container makes its own and may answer outside its
  // box. When the query does not descend, it is tested below like a plain item.
  if (container* sub = as_container(child); sub && query.descend) return sub->get_item_at(local, query);
  if (query.containers_only) return nullptr;
  if (query.pointer_targets_only && !child->pointer_target_) return nullptr;
  return within(local, child->get_size()) && child->hit_test(local) ? child : nullptr;
}

// Tells whether a child can be hit beyond its own size, which holds only for containers that
// ignore their parent's clip.
bool container::answers_outside_its_box(const item& child) {
  const container* sub = as_container(&child);
  return sub && sub->ignore_parent_clip_;
}

}  // namespace oxel::oglui
