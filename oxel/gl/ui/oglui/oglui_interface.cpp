// Construction and destruction of the interface, and its registries of top-level containers.
#include "oxel/gl/ui/oglui/oglui_interface.h"

#include <algorithm>
#include <set>

#include "oxel/assert.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/ui/oglui/color_picker.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/gl_skin_texture.h"
#include "oxel/gl/ui/oglui/item_factory.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/threading/thread_id.h"

namespace oxel::oglui {

namespace detail {

// Callers must handle null: that is the answer while no interface exists, before it is built and
// after it is gone.
oglui_interface* live_interface() {
  return singleton<oglui_interface>::exists() ? singleton<oglui_interface>::get_instance() : nullptr;
}

}  // namespace detail

oglui_interface::oglui_interface()
    : program_(std::make_unique<gl::cg::fragment_program>()),
      flat_program_(std::make_unique<gl::cg::fragment_program>()),
      skin_(make_gl_skin_texture),
      item_factory_(new item_factory()) {
  // The thread that runs this constructor becomes the singleton's thread, so the first use must
  // come from the thread that will drive the interface.
  singleton<oglui_interface>::set_single_thread_id(threading::get_current_thread_id());
}

// Works in three steps: collect the owned pointers, empty the registries and pointers, then
// delete. Because the registries are empty by then, an item destructor that leads back to
// forget_item or forget_container finds nothing to change. The pop-up is only cleared, not
// collected, since it is owned elsewhere.
oglui_interface::~oglui_interface() {
  // A container may sit in several of these places at once; each is deleted once.
  std::vector<item*> owned(top_containers_.begin(), top_containers_.end());
  owned.insert(owned.end(), modal_containers_.begin(), modal_containers_.end());
  owned.push_back(tooltip_);
  owned.push_back(top_bar_);
  owned.push_back(background_menu_);
  owned.push_back(bottom_bar_);
  top_containers_.clear();
  modal_containers_.clear();
  centre_when_sized_.clear();
  tooltip_ = nullptr;
  top_bar_ = bottom_bar_ = popup_ = nullptr;
  background_menu_ = focus_item_ = hover_item_ = drop_target_ = menu_bar_ = press_target_ = nullptr;
  std::set<item*> deleted;
  // Comparing as item pointers lets containers, bars and the tooltip share one set. A container
  // that is both registered and modal is listed twice, but its second insert fails, so it is
  // skipped.
  for (item* doomed : owned)
    if (doomed && deleted.insert(doomed).second) delete doomed;
  delete item_factory_;
}

// Compares addresses and never reads through the pointer, so it can run while the item is being
// destroyed.
void oglui_interface::forget_item(item* it) {
  if (focus_item_ == it) focus_item_ = nullptr;
  if (hover_item_ == it) hover_item_ = nullptr;
  if (drop_target_ == it) drop_target_ = nullptr;
  if (press_target_ == it) press_target_ = nullptr;
  if (popup_ == it) popup_ = nullptr;
  if (background_menu_ == it) background_menu_ = nullptr;
  if (menu_bar_ == it) menu_bar_ = nullptr;
  if (drag_.source_item == it) drag_.source_item = nullptr;
  if (color_picker_ && static_cast<item*>(color_picker_) == it) color_picker_ = nullptr;
}

void oglui_interface::forget_container(container* c) {
  std::erase(top_containers_, c);
  std::erase(modal_containers_, c);
  std::erase(centre_when_sized_, c);
  if (top_bar_ == c) top_bar_ = nullptr;
  if (bottom_bar_ == c) bottom_bar_ = nullptr;
  if (passed_through_ == c) passed_through_ = nullptr;
  // A container is an item too, so it may also be the pop-up, the focus or the press target.
  forget_item(c);
}

void oglui_interface::add_container(container* c) {
  if (!c) return;
  if (std::find(top_containers_.begin(), top_containers_.end(), c) != top_containers_.end()) {
    c->show();
    return;
  }
  // The x set beforehand is kept but y is overwritten, so a caller that wants another height must
  // place the container after registering it.
  c->set_position(c->get_position().x(), default_item_height);
  top_containers_.push_back(c);
}

// An unregistered container is left alone even when deletion is asked for. Without deletion the
// caller takes ownership, as the destructor no longer finds it among the registered ones.
void oglui_interface::remove_container(container* c, bool delete_it) {
  const auto found = std::find(top_containers_.begin(), top_containers_.end(), c);
  if (!c || found == top_containers_.end()) return;
  top_containers_.erase(found);
  // Forgetting the recorded size makes the container count as newly shown if it is registered
  // again.
  std::erase_if(shown_on_surface_, [c](const auto& seen) { return seen.first == c; });
  if (passed_through_ == c) passed_through_ = nullptr;
  if (delete_it) delete c;
}

container* oglui_interface::get_top_container() const {
  // A hidden window keeps its place in the order, but lies in front of none:
  // the front one is the last registered of those shown.
  for (auto it = top_containers_.rbegin(); it != top_containers_.rend(); ++it)
    if ((*it)->is_visible()) return *it;
  return nullptr;
}

void oglui_interface::hide_all_containers() {
  // Iterates over a copy, so a hide that changes the registry cannot invalidate the loop.
  const std::vector<container*> registered = top_containers_;
  for (auto it = registered.rbegin(); it != registered.rend(); ++it) (*it)->hide();
}

void oglui_interface::set_top_bar(container* bar) {
  // Passing the current bar again keeps it and only lays it out anew; passing null deletes the bar
  // and leaves none.
  if (top_bar_ != bar) delete top_bar_;
  top_bar_ = bar;
  if (!bar) return;
  bar->set_position(0, 0);
  bar->set_zoomable(false, true);
  bar->set_size(surface_width_, bar->get_height());
}

void oglui_interface::set_bottom_bar(container* bar) {
  if (bottom_bar_ != bar) delete bottom_bar_;
  bottom_bar_ = bar;
  if (!bar) return;
  // With a surface 1080 high and a bar 24 high, y is 1056. Before the surface has a size y is
  // negative, until set_surface_size moves the bar.
  bar->set_position(0, surface_height_ - bar->get_height());
  bar->set_zoomable(false, true);
  bar->set_size(surface_width_, bar->get_height());
}

void oglui_interface::set_suspended(bool suspended) {
  suspended_ = suspended;
  if (!suspended) return;
  // Zeroed on suspending, not on resuming, so the first frame drawn afterwards starts the fade
  // from transparent.
  for (container* c : top_containers_) c->set_fade_alpha(0.0f);
  for (container* c : modal_containers_) c->set_fade_alpha(0.0f);
}

void oglui_interface::set_default_font(const font_settings& font) {
  default_font_ = font;
  // Loads the face now, so that the first item does not wait for it.
  get_line_height(default_font_);
}

}  // namespace oxel::oglui
