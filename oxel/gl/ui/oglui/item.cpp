/*
 * Ties an item to its surroundings: its parent, the interface and the receiver of its events.
 * Construction takes the font from the interface and sizes the item to its label; destruction
 * undoes the links to interface and parent. Absolute position, visibility and root are found by
 * walking the parent pointers at each call, so no cached copy goes stale when an ancestor moves or
 * hides.
 */
#include "oxel/gl/ui/oglui/item.h"

#include <algorithm>
#include <cstdlib>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"

namespace oxel::oglui {

item::item(const std::string& name, int id)
    : id_(id),
      label_(name),
      displayed_label_(name),
      font_(singleton<oglui_interface>::get_instance()->get_default_font()) {
  OXEL_ASSERT(id_ != -1);
  // Measured in the body because measure_text reads font_. The 8 spare pixels equal the margin
  // label elision keeps: a 200-pixel label gives a width of 208, unless default_item_width is
  // larger.
  label_size_ = vector2i(measure_text(label_), line_height());
  size_.x() = std::max(default_item_width, label_size_.x() + 8);
}

item::item(const item& other) = default;

item& item::operator=(const item& other) = default;

item::~item() {
  if (oglui_interface* ui = detail::live_interface()) {
    // Read before forget_item, which clears the interface's references to this item and with them
    // the answer.
    const bool had_focus = ui->get_focus_item() == this;
    ui->forget_item(this);
    if (had_focus && parent_) ui->set_focus_item(parent_);
  }
  // false unlists the item without deleting it, since its destructor is already running.
  if (parent_) parent_->remove_item(this, false);
}

int item::get_kind() const { return kind_item; }

void item::save_snapshot(const std::string& path_prefix) { (void)path_prefix; }

void item::set_tooltip(const std::string& text) { tooltip_ = text; }

std::string item::get_tooltip() const { return tooltip_; }

void item::set_contextual_menu(std::shared_ptr<contextual_menu> menu) {
  OXEL_ASSERT(!menu || !menu->get_parent(),
              "item::set_contextual_menu : contextual menu already have a parent");
  contextual_menu_ = std::move(menu);
}

void item::reset_contextual_menu() { contextual_menu_.reset(); }

bool item::is_right_click(const vector2i& offset) const {
  return std::abs(offset.x()) < right_click_slop && std::abs(offset.y()) < right_click_slop;
}

void item::set_pointer_target(bool pointer_target) { pointer_target_ = pointer_target; }

void item::set_parent(container* parent) {
  OXEL_ASSERT(parent != 0);
  if (parent_) parent_->remove_item(this, false);
  parent_ = parent;
}

void item::set_style(int style) { style_ = style; }

void item::apply_event(const event& e) { (void)e; }

container* item::get_root_container() {
  item* top = this;
  while (top->parent_) top = top->parent_;
  return as_container(top);
}

// An item at (10, 5) scrolled by (0, -20) in a top-level container at (100, 50) gives (110, 35).
vector2i item::get_absolute_position() const {
  vector2i position = position_ + display_offset_;
  for (const item* ancestor = parent_; ancestor; ancestor = ancestor->parent_)
    position += ancestor->position_ + ancestor->display_offset_;
  return position;
}

bool item::is_displayed() const {
  for (const item* it = this; it; it = it->parent_)
    if (!it->visible_) return false;
  return singleton<oglui_interface>::get_instance()->is_ui_visible();
}

void item::set_colors(const color4& foreground, const color4& secondary) {
  foreground_colors_ = foreground;
  secondary_colors_ = secondary;
  auto_colors_ = false;
}

void item::set_event_callback(item* target, event_callback callback) {
  // An empty callback sends later events back to the interface's queue.
  if (target) target->event_callback_ = std::move(callback);
}

int item::measure_text(const std::string& text) const { return get_text_width(text, font_); }

int item::line_height() const { return get_line_height(font_); }

}  // namespace oxel::oglui
