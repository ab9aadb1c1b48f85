// Construction, destruction and the child list of a container.
#include "oxel/gl/ui/oglui/container.h"

#include <algorithm>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"

namespace oxel::oglui {
namespace {

// Scroll bars are drawn this many pixels thick.
constexpr int scroll_bar_thickness = 10;
// Skin style of the scroll bars.
constexpr int scroll_bar_style = 6;

// The bars are members and not in items_, so they need their parent and callback set here and not
// by add_item. The callback may hold the plain owner pointer because the bars live no longer than
// the owner.
void prepare_scroll_bar(slider& bar, container* owner, bool vertical) {
  bar.set_parent(owner);
  bar.set_wheel_enabled(true);
  bar.set_style(scroll_bar_style);
  bar.set_height(scroll_bar_thickness);
  bar.set_vertical(vertical);
  item::set_event_callback(&bar, [owner](const event& e) { owner->on_scroll_bar_event(e); });
}

}  // namespace

// A fixed container starts without close and minimise buttons; set_close_button and
// set_minimize_button can still turn them on.
container::container(std::string name, int id, bool visible, bool bar_visible, bool fixed,
                     const vector2i& position)
    : item(name, id),
      bar_visible_(bar_visible),
      fixed_(fixed),
      close_button_(!fixed),
      minimize_button_(!fixed),
      horizontal_scroll_bar_("", invalid_id, 0.0, 0.0, 1.0),
      vertical_scroll_bar_("", invalid_id, 0.0, 0.0, 1.0) {
  auto_colors_ = false;
  position_ = position;
  prepare_scroll_bar(horizontal_scroll_bar_, this, false);
  prepare_scroll_bar(vertical_scroll_bar_, this, true);
  set_bar_height(default_item_height);
  // During construction a virtual call runs this class's version, so a derived class's override of
  // set_visible is not reached from here.
  set_visible(visible);
  background_color_ = singleton<oglui_interface>::get_instance()->get_container_color();
  // Replaces whatever fourth component the interface's colour had.
  background_color_.w() = 0.25;
}

container::~container() {
  // The interface may already be gone, so each use of it is guarded; the children are deleted
  // either way.
  oglui_interface* ui = detail::live_interface();
  // Decided before the children go: the focus inside this container moves to its parent.
  item* focus = ui ? ui->get_focus_item() : nullptr;
  const bool focus_inside = focus && (focus == this || contains(focus));
  std::vector<item*> children;
  // The children are moved to a local list first, so destructors that change items_ cannot disturb
  // the loop.
  children.swap(items_);
  for (item* child : children) delete_child(child);
  id_cache_.clear();
  // The bars are destroyed after this body has run; without a parent they cannot reach back into a
  // container that is half gone.
  horizontal_scroll_bar_.parent_ = nullptr;
  vertical_scroll_bar_.parent_ = nullptr;
  if (header_item_) header_item_->parent_ = nullptr;
  header_item_.reset();
  // A bar still shared elsewhere must not point at this container any more.
  if (menu_bar_ && menu_bar_->get_parent() == this) menu_bar_->parent_ = nullptr;
  menu_bar_.reset();
  label_editor_w_.reset();
  if (ui) {
    ui->forget_item(&horizontal_scroll_bar_);
    ui->forget_item(&vertical_scroll_bar_);
    ui->forget_container(this);
    // delete_child may have moved the focus onto this container, so it is passed on here. When a
    // parent's delete_child is what deletes this container, parent_ is already null and the focus
    // has moved before.
    if (focus_inside && parent_) ui->set_focus_item(parent_);
  }
}

void container::take_focus_from(item* child) {
  oglui_interface* ui = detail::live_interface();
  if (!ui) return;
  item* focus = ui->get_focus_item();
  const container* sub = as_container(child);
  const bool focus_inside = focus == child || (focus && sub && sub->contains(focus));
  if (focus_inside) ui->set_focus_item(this);
}

// Does not touch items_: callers empty the list first. The focus moves while the child is still
// whole, and parent_ is cleared so that the child's destructor does not come back here.
void container::delete_child(item* child) {
  if (!child) return;
  take_focus_from(child);
  child->parent_ = nullptr;
  delete child;
}

int container::get_kind() const { return kind_container; }

int container::get_type() const {
  OXEL_ASSERT(0);
  return 0;
}

vector2i container::get_size() const { return minimized_ ? bar_size_ : size_; }

void container::set_margin(int margin) {
  margin_ = margin;
  update_layout();
}

void container::set_spacing(int spacing) {
  spacing_ = spacing;
  update_layout();
}

void container::delete_all_items(bool update) {
  std::vector<item*> children;
  children.swap(items_);
  for (item* child : children) delete_child(child);
  items_.clear();
  id_cache_.clear();
  if (update) update_layout();
}

// The container becomes the owner. With three children, index 1 inserts between the first and the
// second, while -1 or 3 appends.
void container::insert_item(int index, item* item) {
  if (!OXEL_ASSERT(item != 0)) return;
  item->set_parent(this);
  if (index < 0 || index >= static_cast<int>(items_.size()))
    items_.push_back(item);
  else
    items_.insert(items_.begin() + index, item);
  update_layout();
}

void container::add_item(item* item) {
  if (!OXEL_ASSERT(item != 0)) return;
  item->set_parent(this);
  items_.push_back(item);
  update_layout();
}

// Lays out once after the whole batch, where add_item would do so for each child.
void container::add_items(const std::vector<item*>& items) {
  for (item* it : items) {
    if (!it) continue;
    it->set_parent(this);
    items_.push_back(it);
  }
  update_layout();
}

void container::add_slider(const slider& s) { add_item(new slider(s)); }

void container::remove_item(item* it, bool delete_it) {
  const auto found = std::find(items_.begin(), items_.end(), it);
  // A pointer that is no child here is ignored, and it is only compared, not followed.
  if (!it || found == items_.end()) return;
  // One child container may be cached under several ids; an entry left behind would lead find_item
  // to a child that is gone.
  for (auto entry = id_cache_.begin(); entry != id_cache_.end();)
    entry = entry->second == it ? id_cache_.erase(entry) : std::next(entry);
  if (delete_it) {
    // The child's destructor takes it out of the list.
    take_focus_from(it);
    // The destructor changes items_, so found must not be used after this.
    delete it;
  } else {
    // Without deletion the child passes to the caller, who must now delete it.
    items_.erase(found);
    it->parent_ = nullptr;
  }
  update_layout();
}

bool container::remove_item_by_id(int id, bool delete_it) {
  const auto found =
      std::find_if(items_.begin(), items_.end(), [id](const item* child) { return child->get_id() == id; });
  if (found == items_.end()) return false;
  remove_item(*found, delete_it);
  return true;
}

void container::remove_items(const std::vector<item*>& items, bool delete_it) {
  // The earlier value is put back and not plain false, so a call made inside another update does
  // not end that one.
  const bool was_updating = updating_;
  updating_ = true;
  for (item* it : items) remove_item(it, delete_it);
  updating_ = was_updating;
  update_layout();
}

void container::remove_items_at(const std::vector<int>& indices, bool delete_it) {
  // Pointers are collected before anything is removed, since each removal shifts the later
  // indices: for children a, b, c and indices 0 and 1, removing a first would make index 1 mean c.
  // An index given twice does nothing the second time.
  std::vector<item*> doomed;
  for (const int index : indices)
    if (index >= 0 && index < static_cast<int>(items_.size())) doomed.push_back(items_[index]);
  remove_items(doomed, delete_it);
}

void container::remove_item_at(int index, bool delete_it) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  remove_item(items_[index], delete_it);
}

void container::set_header_item(std::shared_ptr<item> header) {
  if (header == header_item_) return;
  // The old header may outlive this container: it must not call back into it.
  if (header_item_ && header_item_->parent_ == this) header_item_->parent_ = nullptr;
  // This may destroy the old header if nobody else shares it, so its parent_ was cleared before.
  header_item_ = std::move(header);
  if (header_item_) header_item_->parent_ = this;
  update_layout();
}

}  // namespace oxel::oglui
