// Setting the values of a container's items by id, and the container's own
// frame settings that need no layout code of their own.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// The search every by-id setter shares. Direct children only: the first
// child of the id is the target; one of another type is left alone, yet the
// answer is still true. Otherwise every item of the id and type in the
// subtree is set, and the answer is whether there was one.
template <typename Target, typename Apply>
bool set_by_id(std::vector<item*>& children, container& self, int id, int type, bool direct_children_only,
               Apply apply) {
  if (direct_children_only) {
    for (item* child : children) {
      if (child->get_id() != id) continue;
      if (child->get_type() == type) apply(*static_cast<Target*>(child));
      return true;
    }
    return false;
  }
  const std::vector<item*> found = self.find_items(id, type);
  for (item* it : found)
    if (it->get_type() == type) apply(*static_cast<Target*>(it));
  return !found.empty();
}

}  // namespace

bool container::set_slider_ltc_value_by_id(int id, double frames, bool direct_children_only) {
  return set_by_id<slider_ltc>(items_, *this, id, type_slider_ltc, direct_children_only,
                               [frames](slider_ltc& s) { s.set_value(frames, true); });
}

bool container::set_slider_2d_value_by_id(int id, const vector2d& value, bool direct_children_only) {
  return set_by_id<slider_2d>(items_, *this, id, type_slider_2d, direct_children_only,
                              [&value](slider_2d& s) { s.set_value(value, true); });
}

bool container::set_toggle_value_by_id(int id, bool value, bool direct_children_only) {
  return set_by_id<toggle>(items_, *this, id, type_toggle, direct_children_only,
                           [value](toggle& t) { t.set_value(value); });
}

bool container::set_combo_index_by_id(int id, int index, bool direct_children_only) {
  return set_by_id<combo>(items_, *this, id, type_combo, direct_children_only,
                          [index](combo& c) { c.set_selected_index(index); });
}

bool container::set_combo_selection_by_id(int id, int entry_id, bool direct_children_only) {
  return set_by_id<combo>(items_, *this, id, type_combo, direct_children_only,
                          [entry_id](combo& c) { c.set_selected_by_id(entry_id); });
}

void container::set_visible_in_place(bool visible) {
  item::set_visible(visible);
  if (!visible_) fade_alpha_ = 0.0f;
}

void container::set_horizontal_scroll_bar_mode(int mode) {
  horizontal_scroll_mode_ = mode;
  update_layout();
}

vector2d container::get_scroll_offset() const {
  // The offset the children are shown at, as the scroll bars place them.
  if (!vertical_scroll_active_) return vector2d(0.0, 0.0);
  const double x = horizontal_scroll_active_
                       ? -(content_size_.x() - size_.x()) * horizontal_scroll_bar_.get_value()
                       : 0.0;
  return vector2d(x, -(content_size_.y() - size_.y()) * vertical_scroll_bar_.get_value());
}

void container::set_handle_containers(bool enable, const std::vector<container*>& containers) {
  if (!enable) {
    handle_containers_enabled_ = false;
    handle_containers_.clear();
    return;
  }
  for (container* c : containers)
    if (c && contains(c)) handle_containers_.push_back(c);
  handle_containers_enabled_ = !handle_containers_.empty();
}

void container::set_background_texture(std::shared_ptr<gl::texture_rectangle> texture) {
  background_texture_ = std::move(texture);
  update_layout();
}

void container::set_menu_bar(std::shared_ptr<menu_bar> bar) {
  if (bar == menu_bar_) return;
  // A bar handed on must not keep pointing here.
  if (menu_bar_ && menu_bar_->get_parent() == this) menu_bar_->parent_ = nullptr;
  menu_bar_ = std::move(bar);
  if (menu_bar_) menu_bar_->set_parent(this);
  update_layout();
}

void container::set_scroll_bar_size(int size) {
  // The bars' height is their thickness; a vertical bar shows it as its width.
  horizontal_scroll_bar_.set_height(size);
  vertical_scroll_bar_.set_height(size);
  update_layout();
}

void container::set_scroll_bars(bool horizontal, bool vertical) {
  horizontal_scroll_mode_ = horizontal ? scroll_mode::when_needed : scroll_mode::never;
  vertical_scroll_mode_ = vertical ? scroll_mode::when_needed : scroll_mode::never;
  update_layout();
}

void container::set_keep_scroll_bar_room(bool keep) {
  keep_scroll_bar_room_ = keep;
  update_layout();
}

void container::set_toggled_items(bool enable, const std::vector<item*>& items) {
  toggled_items_.clear();
  toggled_items_hidden_ = false;
  if (!enable) return;
  for (item* it : items)
    if (it != nullptr && std::find(items_.begin(), items_.end(), it) != items_.end()) toggled_items_.push_back(it);
}

void container::toggle_toggled_items() {
  toggled_items_hidden_ = !toggled_items_hidden_;
  suspend_updates();
  // An item taken out of the container since is no longer touched.
  for (item* it : toggled_items_)
    if (std::find(items_.begin(), items_.end(), it) != items_.end()) it->set_visible(!toggled_items_hidden_);
  resume_updates(true);
}

}  // namespace oxel::oglui
