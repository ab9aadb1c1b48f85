// The base answers of an item to the frame, the pointer, the focus and drags.
#include <algorithm>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"

namespace oxel::oglui {
namespace {

// Being in either list suffices; when both are empty no source is accepted.
bool accepts_source(const drag_data& drag, const std::vector<int>& ids,
                    const std::vector<std::string>& strings) {
  if (std::find(ids.begin(), ids.end(), drag.source_id) != ids.end()) return true;
  return std::find(strings.begin(), strings.end(), drag.source_string_id) != strings.end();
}

}  // namespace

bool item::accepts_drop(const drag_data& drag, const vector2i& point) {
  (void)point;
  return accept_drops_ && accepts_source(drag, drop_ids_, drop_strings_);
}

bool item::hit_test(const vector2i& point) {
  // Goes through the virtual get_size, so a class that overrides it also changes its hit area. The
  // far edges are outside: with a size of 100 x 20, (99, 19) hits and (100, 19) does not.
  const vector2i size = get_size();
  return point.x() >= 0 && point.x() < size.x() && point.y() >= 0 && point.y() < size.y();
}

bool item::lets_pointer_through(const vector2i& point) {
  (void)point;
  return false;
}

// init_geometry runs once, before the first build, so build_geometry can rely on what it set up.
void item::render(const vector2i& origin, float alpha) {
  if (!initialized_) {
    initialized_ = true;
    init_geometry();
  }
  if (geometry_dirty_) {
    build_geometry();
    // Without caching the flag stays set and the geometry is rebuilt at every frame. A caching
    // item must set geometry_dirty_ again whenever something its geometry depends on changes, or
    // the old shape keeps being drawn.
    if (cache_geometry_) geometry_dirty_ = false;
  }
  draw(origin, alpha);
}

void item::init_geometry() {}

void item::draw(const vector2i& origin, float alpha) {
  (void)origin;
  (void)alpha;
}

void item::build_geometry() {}

void item::add_opaque_cover(const vector2i& origin, float alpha, const std::array<int, 4>& bounds,
                            std::vector<std::array<int, 4>>& out) const {
  (void)origin;
  (void)alpha;
  (void)bounds;
  (void)out;
}

bool item::on_char(unsigned char character) {
  (void)character;
  return false;
}

bool item::on_mouse(mouse_state& mouse) {
  (void)mouse;
  return false;
}

void item::on_mouse_enter(const vector2i& point) {
  (void)point;
  hovered_ = true;
  // Arrow items leave the cursor alone on entering; the others install theirs here and
  // on_mouse_leave puts the arrow back.
  if (cursor_ != cursor_arrow) detail::install_cursor(cursor_);
}

void item::on_mouse_leave() {
  hovered_ = false;
  if (cursor_ != cursor_arrow) detail::install_cursor(cursor_arrow);
}

// The call climbs the parent chain with the same focus item, so the containers around it learn of
// the change as well; on_focus_lost climbs the same way.
bool item::on_focus_gained(item* focus_item) {
  focused_ = focus_item == this;
  if (parent_) return parent_->on_focus_gained(focus_item);
  return focused_;
}

void item::on_focus_lost(item* new_focus_item) {
  focused_ = false;
  if (parent_) parent_->on_focus_lost(new_focus_item);
}

void item::on_drag_over(const drag_data& drag, const vector2i& point) {
  // Reset first, so a highlight left by an earlier accepted source does not survive a refused one.
  // In that case drop_position_ keeps its last accepted point.
  drop_highlight_ = false;
  if (accepts_source(drag, drop_ids_, drop_strings_)) {
    drop_position_ = point;
    drop_highlight_ = true;
  }
}

void item::on_drag_leave() { drop_highlight_ = false; }

}  // namespace oxel::oglui
