// Which item the pointer is over, and what happens to messages no item took.
#include <algorithm>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_input_internal.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"
#include "oxel/threading/thread_id.h"

namespace oxel::oglui {

namespace detail {

// Finds the item under the pointer by asking containers from front to back, and passes mouse
// messages on to the application's callback. The search goes through the pop-up, the modal stack,
// the pinned bars and then the registered windows by layer. A container can answer with an item,
// cover the point and so end the search, or let it go on. A window raised under the pointer is
// passed over until the pointer leaves its items. The thread check accepts any thread while the
// stored id is 0.
void check_input_thread() {
  const std::uint32_t single_thread_id_ = singleton<oglui_interface>::get_single_thread_id();
  OXEL_ASSERT(single_thread_id_ == 0 || single_thread_id_ == ::oxel::threading::get_current_thread_id());
}

mouse_event unclaimed_mouse_event(const vector2i& pointer, int width, int height, int button,
                                  int state) {
  return mouse_event(pointer.x(), pointer.y(), width, height, button, state, unclaimed_pointer_id,
                     std::string(), false, false, false);
}

}  // namespace detail

namespace {

// The container's answer at the pointer, and whether the container covers the
// point without any item of it taking it (nothing below is then considered).
struct container_answer {
  item* hit = nullptr;
  bool blocks = false;
};

container_answer ask(container& c, const vector2i& pointer, const item_query& query) {
  const vector2i local = pointer - c.get_absolute_position();
  container_answer answer;
  answer.hit = c.get_item_at(local, query);
  answer.blocks = !answer.hit && c.is_visible() && c.hit_test(local);
  return answer;
}

}  // namespace

// Raises a window without giving it the focus, unlike set_foreground_container. If one of its
// items is then under the pointer, the window is remembered and find_item_at_pointer skips it, so
// what lies below can still be hit.
void oglui_interface::bring_up(container& c) {
  const auto found = std::find(top_containers_.begin(), top_containers_.end(), &c);
  if (found == top_containers_.end()) return;
  if (!c.is_visible()) c.set_visible_in_place(true);
  top_containers_.erase(found);
  top_containers_.push_back(&c);
  passed_through_ = ask(c, mouse_.pointer, item_query()).hit != nullptr ? &c : nullptr;
}

void oglui_interface::update_pass_through() {
  // Once the pointer has left the window, pointing at it again means it.
  if (passed_through_ != nullptr && ask(*passed_through_, mouse_.pointer, item_query()).hit == nullptr)
    passed_through_ = nullptr;
}

item* oglui_interface::find_item_at_pointer(const item_query& query, bool bring_to_front) {
  if (popup_) {
    // A pop-up that is not zoomable is drawn without the view's zoom and pan, so it is tested with
    // the unzoomed pointer. A miss does not block: the search goes on below it.
    const vector2i at = popup_->is_zoomable() ? mouse_.pointer : unzoomed_pointer_;
    if (item* hit = ask(*popup_, at, query).hit) return hit;
  }
  for (auto it = modal_containers_.rbegin(); it != modal_containers_.rend(); ++it) {
    container* modal = *it;
    const container_answer answer = ask(*modal, mouse_.pointer, query);
    if (answer.hit) {
      if (bring_to_front) {
        // A reverse iterator's base is one element further on, hence the step. For the modal at
        // index 1, it.base() is index 2 and std::next(it).base() is index 1. The erase invalidates
        // the iterator, so the method returns without using it again.
        modal_containers_.erase(std::next(it).base());
        modal_containers_.push_back(modal);
      }
      return answer.hit;
    }
    // While dimming, the first pass always ends the search, so only the top modal container is
    // ever asked.
    if (answer.blocks || dimming_) return nullptr;
  }
  // A darkening modal container leaves nothing else to find.
  if (dimming_) return nullptr;
  for (container* bar : {top_bar_, bottom_bar_})
    if (bar)
      if (item* hit = ask(*bar, unzoomed_pointer_, query).hit) return hit;
  for (int layer = 2; layer >= 0; --layer) {
    for (auto it = top_containers_.rbegin(); it != top_containers_.rend(); ++it) {
      container* c = *it;
      if (c->get_layer() != layer || c == passed_through_) continue;
      const container_answer answer = ask(*c, mouse_.pointer, query);
      if (answer.hit) {
        if (bring_to_front) set_foreground_container(c);
        return answer.hit;
      }
      if (answer.blocks) return nullptr;
    }
  }
  return nullptr;
}

void oglui_interface::forward_unhandled_mouse(const mouse_event& e) {
  unhandled_mouse_events_.push_back(e);
  // The queue is emptied before the callbacks run, so a callback that forwards another event does
  // not change the list being walked.
  std::vector<mouse_event> pending;
  pending.swap(unhandled_mouse_events_);
  for (mouse_event& m : pending) {
    const system::modifier_keys keys = system::get_modifier_keys();
    m.ctrl_down = keys.control;
    m.shift_down = keys.shift;
    if (mouse_callback_) mouse_callback_(m);
  }
}

}  // namespace oxel::oglui
