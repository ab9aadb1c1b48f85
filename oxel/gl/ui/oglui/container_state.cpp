// Visibility, minimising, focus loss, title and flags of a container and its subtree.
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_internal.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

}  // namespace

// Tests visible_ rather than the argument, so the steps follow the state that item::set_visible
// left behind. Only a container without a parent asks the interface for the foreground;
// set_visible_in_place hides the same way but skips that request.
void container::set_visible(bool visible) {
  item::set_visible(visible);
  if (!visible_)
    fade_alpha_ = 0.0f;
  else if (!parent_)
    singleton<oglui_interface>::get_instance()->set_foreground_container(this);
}

void container::show() { set_visible(true); }

void container::hide() { set_visible(false); }

void container::minimize() {
  if (minimized_) return;
  minimized_ = true;
  // The parent lays out again because the flag has changed; a container without a parent triggers
  // no layout here.
  if (parent_) parent_->update_layout();
}

void container::restore() {
  if (!minimized_) return;
  minimized_ = false;
  if (parent_) parent_->update_layout();
}

vector2i container::get_bar_size() const { return bar_visible_ ? bar_size_ : vector2i(0, 0); }

// Stores the height only; unlike set_scroll_bar_size, no layout runs here.
void container::set_bar_height(int height) { bar_size_.y() = height; }

void container::set_bar_button_size(int size) { bar_button_size_ = vector2i(size, size); }

int container::title_bar_decorations_width() const {
  // Every button the bar draws (container_input.cpp lists them).
  const int buttons = (close_button_ ? 1 : 0) + (fit_button_ ? 1 : 0) + (minimize_button_ ? 1 : 0) +
                      (info_button_ ? 1 : 0) + (fold_button_ ? 1 : 0);
  // With three buttons 16 wide this gives 3 * 16 + 10 = 58; an icon at a line height of 14 adds
  // 19, making 77.
  int width = buttons * bar_button_size_.x() + 10;
  if (bar_icon_) width += line_height() + 5;
  return width;
}

// Measures the full label_, not displayed_label_, so a title that is already shortened still asks
// for its whole width.
int container::title_room_needed() const { return measure_text(label_) + title_bar_decorations_width(); }

void container::update_displayed_label() {
  // Without a bar the title takes no width, yet label_size_ keeps one line of height.
  if (!bar_visible_) {
    displayed_label_.clear();
    label_size_ = vector2i(0, line_height());
    return;
  }
  // A container 200 wide with 58 of decorations leaves 142 for the text.
  const int room = get_width() - title_bar_decorations_width();
  int width = 0;
  displayed_label_ = detail::elide_text(label_, room, width,
                                        [this](const std::string& text) { return measure_text(text); });
  label_size_ = vector2i(width, line_height());
}

int container::get_cut_text_width() const { return bar_visible_ ? item::get_cut_text_width() : 0; }

// The loss climbs the parent chain, so each ancestor decides for itself whether to hide; focus
// moving to an item inside keeps that container shown.
void container::on_focus_lost(item* new_focus_item) {
  if (hide_on_focus_loss_ && !detail::is_inside_for_focus(*this, new_focus_item)) {
    set_visible(false);
    detail::report_hidden(*this);
  }
  focused_ = false;
  if (parent_) parent_->on_focus_lost(new_focus_item);
}

// Switching this on hides the container at once, and switching it off shows it.
void container::set_hide_on_focus_loss(bool on) {
  hide_on_focus_loss_ = on;
  set_visible(!on);
}

void container::set_string_id_recursive(const std::string& text, bool recursive, bool force) {
  // Without force only empty ids are filled; a container that keeps its own id still passes the
  // text down.
  if (force || str_id_.empty()) str_id_ = text;
  if (!recursive) return;
  for (item* child : items_) {
    if (container* sub = as_container(child))
      sub->set_string_id_recursive(text, recursive, force);
    else if (force || child->get_string_id().empty())
      child->set_string_id(text);
  }
}

void container::set_zoomable(bool zoomable, bool extra) {
  zoomable_ = zoomable;
  for (item* child : items_) {
    if (container* sub = as_container(child))
      sub->set_zoomable(zoomable, extra);
    else
      child->set_zoomable_flag(zoomable);
  }
}

void container::set_children_enabled(bool enabled) {
  for (item* child : items_) child->set_enabled(enabled);
}

void container::set_children_visible(bool visible) {
  for (item* child : items_) child->set_visible(visible);
}

void container::apply_event(const event& e) {
  if (e.id != id_) return;
  switch (e.event_type) {
    case event_type::rename: set_label(e.s_value); break;
    // Fractions are dropped: 199.9 becomes 199.
    case event_type::resize: set_size(static_cast<int>(e.a_data), static_cast<int>(e.b_data)); break;
    case event_type::close: hide(); break;
    case event_type::minimize: minimize(); break;
    case event_type::restore: restore(); break;
    default: break;
  }
}

double container::get_horizontal_scroll_value() const {
  // An inactive bar counts as 0 whatever value it holds, matching the zero x offset in
  // apply_display_offsets.
  return horizontal_scroll_active_ ? horizontal_scroll_bar_.get_value() : 0.0;
}

}  // namespace oxel::oglui
