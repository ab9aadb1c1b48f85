// The view transform, the drawing surface and the placement of top-level containers on it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"

namespace oxel::oglui {
namespace {

// Surfaces whose width-to-height ratio is this close to a two-screen ratio count as two screens.
constexpr double two_screen_tolerance = 0.1;

bool is_two_screen_ratio(double ratio) {
  // A 3840 by 1080 surface has the ratio 3.56 and matches 32:9, while 2560 by 1080 gives 2.37,
  // which is about 0.3 away from 8:3 and counts as one screen.
  for (const double wide : {32.0 / 9.0, 16.0 / 5.0, 8.0 / 3.0})
    if (std::fabs(ratio - wide) <= two_screen_tolerance) return true;
  return false;
}

// A window's size taken down to the room of a surface `width` wide between the rows `top` and `bottom`.
vector2i shrunk_into(const vector2i& size, int width, int top, int bottom) {
  return vector2i(std::min(size.x(), width), std::min(size.y(), bottom - top));
}

// The place of a window of `size` at `position` moved into that room.
vector2i moved_into(const vector2i& position, const vector2i& size, int width, int top, int bottom) {
  // The lower bound is applied last, so a window too large for the room sticks to the left and top
  // edges: at x 50 with width 1000 on a surface 800 wide, the minimum is -200 and the result 0.
  return vector2i(std::max(0, std::min(position.x(), width - size.x())),
                  std::max(top, std::min(position.y(), bottom - size.y())));
}

}  // namespace

// The conversions scale about the surface's centre, taken in whole pixels;
// each result is truncated toward zero before the (whole) offset applies.
vector2i oglui_interface::screen_to_ui(const vector2i& point) const {
  // The floor of 0.1 keeps the division below away from zero.
  const double z = std::max(static_cast<double>(zoom_ * system_zoom_), 0.1);
  const double cx = surface_width_ / 2;
  const double cy = surface_height_ / 2;
  const vector2i offset = get_view_offset(true);
  // With a surface 800 wide, a combined zoom of 2 and no offset, x 600 becomes (600 - 400) / 2 +
  // 400 = 500.
  return vector2i(static_cast<int>((point.x() - cx) / z + cx) - offset.x(),
                  static_cast<int>((point.y() - cy) / z + cy) - offset.y());
}

// Goes the opposite way to screen_to_ui, so the offset is added before scaling instead of
// subtracted after it.
vector2i oglui_interface::to_window_position(const vector2i& point) const {
  const float product = zoom_ * system_zoom_;
  const double z = std::max(static_cast<double>(product), 0.1);
  const double cx = surface_width_ / 2;
  const double cy = surface_height_ / 2;
  const vector2i offset = get_view_offset(true);
  vector2i result(static_cast<int>((point.x() + offset.x() - cx) * z + cx),
                  static_cast<int>((point.y() + offset.y() - cy) * z + cy));
  // Under any zoom the truncated result is moved one pixel right and down. With the numbers used
  // for screen_to_ui, 500 gives 601 rather than 600, and 601 converts back to 500.
  if (product != 1.0f) result += vector2i(1, 1);
  return result;
}

// The stored system zoom is never below 1 (`set_system_zoom` and the settings
// reader raise it), so these need not raise it again.
vector2i oglui_interface::screen_to_unzoomed(const vector2i& point) const {
  // Only the system zoom and its offset take part here; the user's zoom_ and pan_ are left out, as
  // they are in to_unzoomed_window_position.
  const double z = std::max(static_cast<double>(system_zoom_), 1.0);
  const double cx = surface_width_ / 2;
  const double cy = surface_height_ / 2;
  return vector2i(static_cast<int>((point.x() - cx) / z + cx) - system_offset_.x(),
                  static_cast<int>((point.y() - cy) / z + cy) - system_offset_.y());
}

vector2i oglui_interface::to_unzoomed_window_position(const vector2i& point) const {
  const double z = std::max(static_cast<double>(system_zoom_), 1.0);
  const double cx = surface_width_ / 2;
  const double cy = surface_height_ / 2;
  vector2i result(static_cast<int>((point.x() + system_offset_.x() - cx) * z + cx),
                  static_cast<int>((point.y() + system_offset_.y() - cy) * z + cy));
  if (z != 1.0) result += vector2i(1, 1);
  return result;
}

vector2i oglui_interface::get_view_offset(bool with_system_offset) const {
  return with_system_offset ? pan_ + system_offset_ : pan_;
}

float oglui_interface::get_zoom(bool with_system_zoom) const {
  return with_system_zoom ? zoom_ * system_zoom_ : zoom_;
}

void oglui_interface::set_zui_zoom(float zoom) {
  // A zoom out of range is ignored, not clamped, so the previous value stays. NaN fails both
  // comparisons and is ignored too.
  if (zoom >= 0.5f && zoom <= 4.0f) zoom_ = zoom;
}

void oglui_interface::set_widget_opacity(float opacity) {
  // std::clamp would let NaN through, so it has to be turned away first.
  if (std::isnan(opacity)) return;
  widget_opacity_ = std::clamp(opacity, 0.0f, 1.0f);
}

// Depends on the surface size and the system zoom, so it must run again whenever either changes.
// It divides by the zoom, which set_system_zoom and set_surface_size raise to at least 1
// beforehand.
void oglui_interface::recompute_system_offset() {
  // The zoom scales about the surface's centre; the offset brings the
  // toolkit's origin back to the surface's top-left corner.
  const double z = system_zoom_;
  const int half_width = surface_width_ / 2;
  const int half_height = surface_height_ / 2;
  // For a width of 800 and a zoom of 2 this is 400 - 200 = 200. screen_to_ui takes window x 0 to
  // 200 before the offset and to 0 after it.
  system_offset_ = vector2i(static_cast<int>(half_width - half_width / z),
                            static_cast<int>(half_height - half_height / z));
}

void oglui_interface::set_system_zoom(float zoom) {
  system_zoom_ = std::max(zoom, 1.0f);
  recompute_system_offset();
}

// The order matters: the new size and offset must be in place before the waiting containers are
// centred, because screen_to_ui reads both.
void oglui_interface::set_surface_size(int width, int height) {
  surface_width_ = width;
  surface_height_ = height;
  system_zoom_ = std::max(system_zoom_, 1.0f);
  recompute_system_offset();
  if (top_bar_) top_bar_->set_size(width, top_bar_->get_height());
  if (bottom_bar_) {
    bottom_bar_->set_size(width, bottom_bar_->get_height());
    // The bottom bar keeps its height, so its top edge has to follow the surface's lower edge.
    bottom_bar_->set_position(0, height - bottom_bar_->get_height());
  }
  // Containers that asked to be centred wait here until the surface has a real size.
  if (width > 0 && height > 0 && !centre_when_sized_.empty()) {
    const vector2i middle = screen_to_ui(get_default_position());
    for (container* c : centre_when_sized_)
      c->set_position(middle.x() - c->get_width() / 2, middle.y() - c->get_height() / 2);
    // Cleared so that later resizes leave these containers where they are.
    centre_when_sized_.clear();
  }
}

vector2i oglui_interface::get_default_position() const {
  int x = surface_width_ / 2;
  // The height check guards the division. On a two-screen surface the point is the middle of the
  // left half: 3840 by 1080 gives x 960.
  if (surface_height_ > 0 &&
      is_two_screen_ratio(static_cast<double>(surface_width_) / surface_height_))
    x = surface_width_ / 4;
  return vector2i(x, surface_height_ / 2);
}

// Direction 0 takes the largest screen and acts as a toggle between fitted and former placement.
// Any other value steps that many entries through screens_, counted from the screen whose centre
// is nearest to the container's.
void oglui_interface::fit_container(container* c, int direction) {
  if (!c || !c->has_fit_button() || screens_.empty()) return;
  std::size_t chosen = 0;
  if (direction == 0) {
    // Starting at -1 lets even a screen of zero area be chosen; among equal areas the first one
    // wins.
    long long largest = -1;
    for (std::size_t i = 0; i < screens_.size(); ++i) {
      const long long area = static_cast<long long>(screens_[i].width) * screens_[i].height;
      if (area > largest) {
        largest = area;
        chosen = i;
      }
    }
  } else {
    // The centre is converted to window pixels because the screen rectangles are given in them.
    const vector2i centre =
        to_window_position(c->get_absolute_position() + vector2i(c->get_width() / 2, c->get_height() / 2));
    long long nearest = std::numeric_limits<long long>::max();
    std::size_t on = 0;
    for (std::size_t i = 0; i < screens_.size(); ++i) {
      const long long dx = screens_[i].x + screens_[i].width / 2 - centre.x();
      const long long dy = screens_[i].y + screens_[i].height / 2 - centre.y();
      // Squared distances are enough for comparing and need no root; dx and dy are 64-bit so that
      // the products have room.
      if (dx * dx + dy * dy < nearest) {
        nearest = dx * dx + dy * dy;
        on = i;
      }
    }
    const long long target = static_cast<long long>(on) + direction;
    // There is no wrapping: stepping past either end of the list leaves the container untouched.
    if (target < 0 || target >= static_cast<long long>(screens_.size())) return;
    chosen = static_cast<std::size_t>(target);
  }
  const screen_rectangle& output = screens_[chosen];
  const vector2i top_left = screen_to_ui(vector2i(output.x, output.y));
  const int top_height = top_bar_ ? top_bar_->get_height() : 0;
  const int bottom_height = bottom_bar_ ? bottom_bar_->get_height() : 0;
  // Remembered before any sizing and written back at the end, so fitting does not change whether
  // the container sizes itself.
  const bool auto_size = c->is_auto_size();
  const std::optional<container::fit_record> fitted = c->get_fit_record();
  // The toggle puts the old placement back only while position and size both equal what the last
  // fit left; after any move or resize, the container is fitted anew.
  if (direction == 0 && fitted && c->get_position() == fitted->position_after && c->get_size() == fitted->size_after) {
    // Fitted and not moved or sized since: the fit button puts it back.
    c->set_position(fitted->position_before.x(), fitted->position_before.y());
    c->set_size(fitted->size_before.x(), fitted->size_before.y());
    // Without a record the next press fits the container again.
    c->set_fit_record(std::nullopt);
  } else {
    container::fit_record record{c->get_position(), c->get_size(), {}, {}};
    c->set_position(top_left.x(), top_left.y() + top_height);
    // On a 1920 by 1080 screen with bars of 30 and 20, the container becomes 1920 by 1030 and
    // starts 30 below the screen's top.
    c->set_size(output.width, output.height - bottom_height - top_height);
    // Read back from the container instead of reusing the requested numbers, so the later
    // comparison holds even if the container settled on other values.
    record.position_after = c->get_position();
    record.size_after = c->get_size();
    c->set_fit_record(record);
  }
  report_fitted(*c);
  c->auto_size_ = auto_size;
}

void oglui_interface::gather_containers() {
  const int top = top_bar_ ? top_bar_->get_height() : 0;
  // Only positions change here; each container keeps its size.
  for (container* c : top_containers_) {
    vector2i position = c->get_position();
    if (position.x() < 0) position.x() = 0;
    if (position.x() + c->get_width() > surface_width_) position.x() = surface_width_ - c->get_width();
    if (position.y() <= top) position.y() = top;
    if (position.y() + c->get_height() > surface_height_)
      position.y() = surface_height_ - c->get_height();
    c->set_position(position.x(), position.y());
  }
}

bool oglui_interface::is_where_surface_fit_left(const container& c) {
  const std::optional<container::fit_record>& record = c.get_surface_fit_record();
  // For a self-sizing container the position alone decides, since its size may change with its
  // content without anyone having moved it.
  return record && c.get_position() == record->position_after &&
         (c.is_auto_size() || c.get_size() == record->size_after);
}

void oglui_interface::note_surface_fit(container& c, const vector2i& position_before, const vector2i& size_before) {
  const std::optional<container::fit_record>& last = c.get_surface_fit_record();
  // Fitted again before anyone moved it: the place asked for stays the first one.
  const bool untouched = last && position_before == last->position_after &&
                         (c.is_auto_size() || size_before == last->size_after);
  // Keeps the original request through repeated fits. A window 100 wide asked for at x 700 moves
  // to 500 on a surface 600 wide and to 300 on one 400 wide, and the record still says 700. Had it
  // been moved in between, the new place would be recorded instead.
  container::fit_record record{untouched ? last->position_before : position_before,
                               untouched ? last->size_before : size_before, c.get_position(), c.get_size()};
  c.set_surface_fit_record(record);
}

// Gives the position and size a layout should store. A container that was moved or resized since
// its last surface fit, or never had one, reports its current placement; otherwise the place it
// first asked for is used, so a temporarily small surface does not end up in the layout.
std::pair<vector2i, vector2i> oglui_interface::get_layout_placement(const container& c) const {
  if (!is_where_surface_fit_left(c)) return {c.get_position(), c.get_size()};
  // Where the window asked to be, kept on the surface the layouts are made for.
  const container::fit_record& asked = *c.get_surface_fit_record();
  // Each axis falls back to the current surface when no layout size is set for it.
  const int width = layout_surface_.x() > 0 ? layout_surface_.x() : surface_width_;
  const int height = layout_surface_.y() > 0 ? layout_surface_.y() : surface_height_;
  const int top = top_bar_ && top_bar_->is_visible() ? top_bar_->get_height() : 0;
  const int bottom = height - (bottom_bar_ && bottom_bar_->is_visible() ? bottom_bar_->get_height() : 0);
  const vector2i size = c.is_auto_size() ? c.get_size() : shrunk_into(asked.size_before, width, top, bottom);
  return {moved_into(asked.position_before, size, width, top, bottom), c.is_auto_size() ? c.get_size() : size};
}

// Compares the visible containers with those noted by the previous call and moves or shrinks only
// the ones that are newly shown, have grown, or face a resized surface. The rest may stay partly
// outside, where the user put them.
void oglui_interface::keep_shown_containers_on_surface() {
  if (surface_width_ <= 0 || surface_height_ <= 0) return;
  const vector2i surface(surface_width_, surface_height_);
  const bool resized = surface != surface_of_shown_;
  surface_of_shown_ = surface;
  // Between the pinned bars: a window under one could not be grabbed.
  const int top = top_bar_ && top_bar_->is_visible() ? top_bar_->get_height() : 0;
  const int bottom = surface_height_ - (bottom_bar_ && bottom_bar_->is_visible() ? bottom_bar_->get_height() : 0);
  // A window the user is resizing by its grip keeps where it is.
  const bool button_held = mouse_.state == 0 || mouse_.state == 3 || mouse_.state == 4;
  std::vector<std::pair<const container*, vector2i>> shown;
  for (container* c : top_containers_) {
    if (!c->is_visible()) continue;
    const auto last = std::find_if(shown_on_surface_.begin(), shown_on_surface_.end(),
                                   [c](const auto& seen) { return seen.first == c; });
    const bool newly_shown = last == shown_on_surface_.end();
    // Growth is measured against the size noted last time; shrinking never triggers a fit.
    const bool grown =
        !newly_shown && !button_held && (c->get_width() > last->second.x() || c->get_height() > last->second.y());
    if (newly_shown || grown || resized) {
      const vector2i position_before = c->get_position();
      const vector2i size_before = c->get_size();
      // One larger than the room between the bars takes that room and
      // scrolls its content; its owner hears of the new size.
      const vector2i size = shrunk_into(c->get_size(), surface_width_, top, bottom);
      if (size != c->get_size()) {
        c->set_size(size.x(), size.y());
        report_fitted(*c);
      }
      // Worked out after the resize, because the allowed position depends on the size the
      // container now has.
      const vector2i position = moved_into(c->get_position(), c->get_size(), surface_width_, top, bottom);
      if (position != c->get_position()) c->set_position(position.x(), position.y());
      // A container that already fitted gets no new record, so its earlier one survives.
      if (c->get_position() != position_before || c->get_size() != size_before)
        note_surface_fit(*c, position_before, size_before);
    }
    // The size is noted after fitting, and also while a button is held, so neither the fit nor a
    // finished grip resize counts as growth next time.
    shown.emplace_back(c, c->get_size());
  }
  // Hidden containers drop out of the list here, so they count as newly shown when they reappear.
  shown_on_surface_ = std::move(shown);
}

}  // namespace oxel::oglui
