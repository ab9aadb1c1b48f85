// Label, size, position and visibility of an item.
#include <algorithm>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/timing/clock.h"

namespace oxel::oglui {
namespace {

// The configuration option that skips applying a label equal to the current one.
constexpr int keep_equal_label_option = 41;

// Where the limits cross, the high one is raised to the low one, because `std::clamp` is undefined
// for a high bound below the low bound: low 50 and high 20 give 50 whatever the size.
vector2i clamp_size(const vector2i& size, const vector2i& low, const vector2i& high) {
  return vector2i(std::clamp(size.x(), low.x(), std::max(low.x(), high.x())),
                  std::clamp(size.y(), low.y(), std::max(low.y(), high.y())));
}

}  // namespace

namespace detail {

// The text cut at its end until it plus "..." fits the room; empty when "..." alone does not fit.
std::string elide_text(const std::string& text, int room, int& width,
                       const std::function<int(const std::string&)>& measure) {
  // `width` is measured again for each candidate, so on return it belongs to the returned string.
  // With characters 10 pixels wide and a room of 50, "abcdef" shrinks through "abcde...",
  // "abcd..." and "abc..." (80, 70, 60) to "ab..." (50).
  width = measure(text);
  if (width <= room) return text;
  std::string shortened = text;
  while (!shortened.empty()) {
    shortened.pop_back();
    width = measure(shortened + "...");
    if (width <= room) return shortened + "...";
  }
  width = measure("...");
  if (width <= room) return "...";
  width = 0;
  return std::string();
}

}  // namespace detail

bool item::set_label(const std::string& text) {
  if (config_singleton::get_static_menu_state(keep_equal_label_option) && text == label_)
    return false;
  label_ = text;
  std::replace(label_.begin(), label_.end(), '\n', ' ');
  displayed_label_ = label_;
  // The automatic size depends on the label, so a full layout is needed. A fixed size only needs
  // the label cut again, which leaves the parent alone.
  if (auto_size_)
    update_layout();
  else
    update_displayed_label();
  // The tooltip takes the text as given, with the line breaks that became blanks in `label_`.
  if (label_as_tooltip_) tooltip_ = text;
  return true;
}

vector2i item::get_size() const { return size_; }

int item::get_width() const { return get_size().x(); }

int item::get_height() const { return get_size().y(); }

vector2i item::get_min_size() const { return min_size_; }

vector2i item::get_max_size() const { return max_size_; }

void item::set_size(int width, int height) {
  // An auto-sized item goes on even at an equal size, because the call must also switch automatic
  // sizing off.
  if (width == size_.x() && height == size_.y() && !auto_size_) return;
  size_ = clamp_size(vector2i(width, height), min_size_, max_size_);
  // Must be cleared before the layout, which would otherwise replace the new size with one
  // computed from the label.
  auto_size_ = false;
  update_layout();
}

void item::set_size_pair(const vector2i& size) { set_size(size.x(), size.y()); }

void item::set_width(int width) { set_size(width, size_.y()); }

void item::set_height(int height) { set_size(size_.x(), height); }

void item::set_min_size(int width, int height) {
  min_size_ = vector2i(width, height);
  // The limit set last wins: a minimum of 120 lifts a maximum of 100 to 120, and a smaller current
  // size grows with it.
  for (int i = 0; i < 2; ++i) {
    max_size_[i] = std::max(max_size_[i], min_size_[i]);
    size_[i] = std::max(size_[i], min_size_[i]);
  }
  update_layout();
}

void item::set_min_size_pair(const vector2i& size) { set_min_size(size.x(), size.y()); }

void item::set_max_size(int width, int height) {
  max_size_ = vector2i(width, height);
  // The mirror of `set_min_size`: a maximum below the minimum pulls the minimum down too, so the
  // two limits stay ordered.
  for (int i = 0; i < 2; ++i) {
    min_size_[i] = std::min(min_size_[i], max_size_[i]);
    size_[i] = std::min(size_[i], max_size_[i]);
  }
  update_layout();
}

void item::set_max_size_pair(const vector2i& size) { set_max_size(size.x(), size.y()); }

bool item::is_auto_size() const { return auto_size_; }

void item::set_auto_size(bool auto_size) {
  auto_size_ = auto_size;
  if (auto_size_) update_layout();
}

// `updating_` stops recursion: a parent's layout that resizes this item comes back here and
// returns at once. The label is cut after the size is known and before the parent is told.
void item::update_layout() {
  if (updating_) return;
  updating_ = true;
  if (auto_size_) {
    // The 8 pixels are those `update_displayed_label` takes off again: a text of 52 gives a width
    // of 60 and a room of 52, so it is not cut unless a limit narrows the item.
    const int width = measure_text(label_) + 8;
    size_.x() = std::min(std::max(width, min_size_.x()), max_size_.x());
    const int height = line_height();
    size_.y() = static_cast<int>(height + height / 4.0);
  }
  update_displayed_label();
  if (parent_) parent_->update_layout();
  updating_ = false;
}

// Shares the flag of the recursion guard, so layouts requested meanwhile are dropped, not queued.
// It is no counter: one `resume_updates` ends several suspensions.
void item::suspend_updates() { updating_ = true; }

void item::resume_updates(bool update_now) {
  updating_ = false;
  if (update_now) update_layout();
}

void item::update_displayed_label() {
  int width = 0;
  displayed_label_ = detail::elide_text(label_, get_width() - 8, width,
                                        [this](const std::string& text) { return measure_text(text); });
  label_size_ = vector2i(width, line_height());
}

int item::get_cut_text_width() const {
  // A picture style draws no text.
  if (!stretchable_ || displayed_label_ == label_) return 0;
  // At least 1, so that a cut label is told apart from the 0 returned above.
  return std::max(1, measure_text(label_) - label_size_.x());
}

void item::set_position(int x, int y) {
  position_ = vector2i(x, y);
  // Policy 0 means the position is the item's own; the record reader uses 1 for an item its parent
  // places.
  position_policy_ = 0;
}

void item::set_position_pair(const vector2i& position) { set_position(position.x(), position.y()); }

void item::set_position_policy(int policy) { position_policy_ = policy; }

void item::set_enabled(bool enabled) { enabled_ = enabled; }

void item::set_visible(bool visible) {
  // An unchanged state must not renew the time stamp or run the parent's layout.
  if (visible == visible_) return;
  visibility_time_ = static_cast<std::int64_t>(timing::get_system_time_ms());
  visible_ = visible;
  if (parent_) parent_->update_layout();
}

}  // namespace oxel::oglui
