// How a toggle sizes itself and elides its text around the picture and the icon.
#include <algorithm>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/toggle.h"

namespace oxel::oglui {

void toggle::update_layout() {
  if (updating_) return;
  updating_ = true;
  if (auto_size_) {
    int width = measure_text(label_) + 8;
    if (picture_.is_valid() && size_.y() < width - 8) width += size_.y() + 4;
    if (icon_shown_) width += icon_size_.x() + 4;
    size_.x() = std::min(std::max(width, min_size_.x()), max_size_.x());
  }
  update_displayed_label();
  if (parent_) parent_->update_layout();
  updating_ = false;
}

void toggle::update_displayed_label() {
  const vector2i size = get_size();
  int room = size.x() - 8;
  if (picture_.is_valid() && size.y() < size.x() - 8) room -= size.y() + 4;
  if (icon_shown_) room -= icon_size_.x() + 4;
  int width = 0;
  displayed_label_ = detail::elide_text(label_, room, width,
                                        [this](const std::string& text) { return measure_text(text); });
  label_size_ = vector2i(width, line_height());
}

}  // namespace oxel::oglui
