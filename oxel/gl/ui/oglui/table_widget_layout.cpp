// The table's layout and drawing: the body sized below the header, the
// header following the body's horizontal scrolling.
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {

void table_widget::update_content_size() {
  container::update_content_size();
  if (!body_widget_) return;
  // The same offset at which `rebuild` places the body: a table 300 high with a header of 32
  // leaves 266.
  const int room = header_height_ + 2;
  if (is_auto_size()) {
    body_widget_->set_min_size(get_min_size().x(), body_widget_->get_min_size().y());
    body_widget_->set_max_size(get_max_size().x(), get_max_size().y() - room);
  } else {
    body_widget_->set_min_size(get_width(), body_widget_->get_min_size().y());
    body_widget_->set_max_size(get_width(), get_height() - room);
  }
}

void table_widget::draw(const vector2i& origin, float alpha) {
  // The rebuild comes first because it creates the parts positioned below. The flags are cleared
  // only afterwards, as `rebuild_rows` reads `structure_changed_`.
  if (needs_rebuild_) {
    rebuild();
    needs_rebuild_ = false;
    structure_changed_ = false;
  }
  if (body_widget_) {
    // Content 500 wide in a body of 300, scrolled to 0.5, shifts header and handles to -100, in
    // step with the cells.
    int x = 0;
    if (body_widget_->is_horizontal_scroll_active())
      x = -static_cast<int>((body_widget_->get_content_size().x() - body_widget_->get_width()) *
                            body_widget_->get_horizontal_scroll_value());
    header_widget_->set_position(x, 2);
    separators_widget_->set_position(x, 2);
  }
  container::draw(origin, alpha);
}

}  // namespace oxel::oglui
