// The tooltip window: filled once the pointer rests over an item, hidden at the next press.
#include <memory>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/timing/clock.h"

namespace oxel::oglui {
namespace {

// How long the pointer rests before the tooltip shows, in milliseconds.
constexpr double tooltip_delay_ms = 500.0;
// The tooltip sits this far below the pointer.
constexpr int tooltip_offset_y = 20;

// An anonymous borderless window that lines its content up on the left.
class tooltip_window : public widget {
 public:
  tooltip_window() : widget(" ", invalid_id, true, false, true) {
    set_margin(0);
    set_spacing(0);
    horizontal_alignment_ = 1;
    vertical_alignment_ = 0;
  }
};

}  // namespace

void oglui_interface::update_tooltip() {
  const double now = timing::get_system_time_ms();
  if (tooltip_ == nullptr) {
    // Child 0 shows the text, child 1 the picture.
    tooltip_ = new tooltip_window();
    auto* text = new label("", invalid_id);
    text->set_alignment(1, 0);
    text->set_text_mode(2);
    text->set_style(15);
    tooltip_->add_item(text);
    tooltip_->add_item(new icon("", invalid_id));
    tooltip_->hide();
    tooltip_time_ = now;
  }
  const bool delay_passed = now - tooltip_time_ > tooltip_delay_ms;
  if (tooltip_forced_ || (delay_passed && !tooltip_shown_)) {
    fill_tooltip();
  } else if (!delay_passed) {
    tooltip_->hide();
  }
  // Only a resting pointer keeps it: a press or a drag hides it.
  if (!tooltip_forced_ && mouse_.state != 2) tooltip_->hide();
  tooltip_->render(tooltip_->get_position(), 1.0f);
}

void oglui_interface::fill_tooltip() {
  // The item under the pointer, as the last pointer message found it.
  item* target = hover_item_;
  std::string text;
  std::shared_ptr<gl::texture> picture;
  if (target) {
    text = target->get_tooltip();
    picture = target->texture_;
  }
  const bool has_picture = picture && picture->is_valid();
  const std::vector<item*> children = tooltip_->get_items();
  if (!children.empty() && children[0]->get_type() == type_label) {
    item* label = children[0];
    label->set_label(text);
    label->set_visible(!text.empty());
  }
  if (children.size() > 1 && children[1]->get_type() == type_icon) {
    item* icon = children[1];
    icon->texture_ = picture;
    icon->set_size(picture ? picture->get_width() : 0, picture ? picture->get_height() : 0);
    icon->set_visible(has_picture);
  }
  if (has_picture || !text.empty()) {
    // Below the pointer, moved back inside the surface.
    int x = mouse_.pointer.x();
    int y = mouse_.pointer.y() + tooltip_offset_y;
    const vector2i size = tooltip_->get_size();
    if (x + size.x() > surface_width_) x = surface_width_ - size.x();
    if (y + size.y() > surface_height_) y = surface_height_ - size.y();
    tooltip_->set_position(x, y);
    tooltip_->show();
  }
  tooltip_shown_ = true;
}

}  // namespace oxel::oglui
