// Interface-wide view state: visibility of the interface and of the
// registered containers, their cycling, and the GL widget drawing brackets.
#include <algorithm>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/status_bar.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/timing/clock.h"

namespace oxel::oglui {
namespace {

// More moves than this mean no registered container is displayed.
constexpr int max_cycle_moves = 100;

}  // namespace

void oglui_interface::set_ui_visible(bool visible) {
  ui_visible_ = visible;
  ui_visibility_time_ = timing::get_precise_time_ms();
}

void oglui_interface::set_all_containers_visible(bool visible) {
  // Iterates over a copy because showing a container can reorder top_containers_, which would
  // upset a loop running over the list itself.
  for (container* c : std::vector<container*>(top_containers_)) c->set_visible(visible);
}

// Rotates the list one place at a time until the container that changed ends is a displayed one,
// so hidden containers are skipped. With [A, B, C], backwards gives [B, C, A] and forwards gives
// [C, A, B]. Fewer than two containers, or a hidden interface, leave the order as it is.
void oglui_interface::cycle_foreground_container(bool backwards) {
  if (top_containers_.size() < 2 || !ui_visible_) return;
  for (int round = 0;; ++round) {
    container* moved = nullptr;
    if (backwards) {
      moved = top_containers_.front();
      std::rotate(top_containers_.begin(), top_containers_.begin() + 1, top_containers_.end());
    } else {
      moved = top_containers_.back();
      // Rotating through reverse iterators brings the last element to the front and shifts the
      // others back by one.
      std::rotate(top_containers_.rbegin(), top_containers_.rbegin() + 1, top_containers_.rend());
    }
    if (moved->is_displayed()) return;
    const int assert_loop_counter = round;
    // The check's text names the bound as written here.
    static_assert(max_cycle_moves == 100);
    // Ends the search when no container is displayed; without a bound the loop would then run
    // forever.
    if (!OXEL_ASSERT(assert_loop_counter < 100)) return;
  }
}

namespace {

// Both brackets resolve their widget through here, so they accept the same conditions: right type,
// displayed, and interface visible. The type is checked again before the static_cast, which checks
// nothing itself.
widget_gl* displayed_gl_widget(oglui_interface& ui, int container_id, int item_id) {
  item* found = ui.get_item_in_container(container_id, item_id, type_widget_gl);
  if (!found || found->get_type() != type_widget_gl || !found->is_displayed() || !ui.is_ui_visible())
    return nullptr;
  return static_cast<widget_gl*>(found);
}

}  // namespace

// True tells the caller that drawing has begun; on false the widget was not touched.
bool oglui_interface::begin_gl_widget_draw(int container_id, int item_id) {
  widget_gl* widget = displayed_gl_widget(*this, container_id, item_id);
  if (!widget) return false;
  widget->begin_draw(false);
  return true;
}

bool oglui_interface::end_gl_widget_draw(int container_id, int item_id) {
  widget_gl* widget = displayed_gl_widget(*this, container_id, item_id);
  if (!widget) return false;
  widget->end_draw();
  return true;
}

void oglui_interface::set_status_info_text(const std::string& text) {
  // The bar is held under a more general type, so its type is confirmed before the downcast; with
  // no status bar there the text is dropped.
  if (!bottom_bar_ || bottom_bar_->get_type() != type_status_bar) return;
  static_cast<status_bar*>(bottom_bar_)->set_info_text(text);
}

}  // namespace oxel::oglui
