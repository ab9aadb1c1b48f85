// Event queues and delivery to item callbacks and to the application.
#include <utility>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/fullscreen_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/paged_container.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::oglui {
namespace {

template <typename T>
std::vector<T> take(std::vector<T>& queue) {
  std::vector<T> taken;
  taken.swap(queue);
  return taken;
}

}  // namespace

void oglui_interface::post_event(const event& e) {
  posted_events_.push_back(e);
  posted_events_.back().mouse_state = mouse_.state;
  // An event posted while an undo or redo runs follows from the replayed
  // step: delivered later, it must not become a step of its own.
  if (singleton<undo_manager>::get_instance()->is_processing()) {
    posted_events_.back().undo_event.reset();
    posted_events_.back().redo_event.reset();
  }
}

void oglui_interface::post_internal_event(const event& e, const item* it) {
  internal_event record{e, it ? it->event_callback_ : item::event_callback()};
  record.e.mouse_state = mouse_.state;
  internal_events_.push_back(std::move(record));
}

void oglui_interface::deliver_events() {
  auto run_queued_internal = [this] {
    while (!internal_events_.empty())
      for (internal_event& record : take(internal_events_)) {
        const event copy = record.e;
        if (record.callback) record.callback(copy);
      }
  };
  bool released = false;
  // An item event queued by the application's callback is run in this
  // delivery too, rather than left for the next frame, which would drop it.
  do {
    for (internal_event& record : take(internal_events_)) {
      if (record.callback) record.callback(record.e);
      run_queued_internal();
    }
    // Events held back while full screen was left come again once it is.
    if (!deferred_events_.empty() && !detail::get_fullscreen_state().hold_deferred_) {
      released = true;
      for (event& e : take(deferred_events_)) posted_events_.push_back(std::move(e));
    }
    for (event& e : take(posted_events_)) {
      dispatch_event(std::move(e));
      while (!posted_events_.empty())
        for (event& later : take(posted_events_)) dispatch_event(std::move(later));
    }
  } while (!internal_events_.empty() || !posted_events_.empty());
  if (released) restore_fullscreen();
}

void oglui_interface::dispatch_event(event e) {
  // A page selector's event shows the page it names in the paged container
  // that holds it; a stand-in of another class with the same type id is left alone.
  if (e.type == type_page_selector) {
    container* owner = get_container(find_owning_container_id(e.i_value), 0);
    if (owner && check_item_type(owner, type_paged_container))
      if (auto* pages = dynamic_cast<paged_container*>(owner)) pages->show_page(e.i_value, true);
  }
  if (e.id == invalid_id) return;
  if (e.event_type == event_type::fit_request) fit_container(get_container(e.id, 0), 0);
  if (event_callback_) event_callback_(e);
  record_undo_action(e);
}

void oglui_interface::dispatch_program_event(event e) {
  ++program_event_depth_;
  // A handler that throws must not leave every later event marked as the program's.
  struct leave {
    int& depth;
    ~leave() { --depth; }
  } scope{program_event_depth_};
  dispatch_event(std::move(e));
}

void oglui_interface::apply_event(event e) {
  OXEL_ASSERT(e.id != ::oxel::oglui::invalid_id);
  for (item* it : get_items_by_id(e.id, 0))
    if (it->get_string_id() == e.string_id) it->apply_event(e);
  record_undo_action(e);
}

void oglui_interface::report_fitted(container& c) {
  event resized;
  resized.id = c.get_id();
  resized.string_id = c.get_string_id();
  resized.event_type = event_type::resize;
  resized.a_data = c.get_width();
  resized.b_data = c.get_height();
  dispatch_event(std::move(resized));
}

}  // namespace oxel::oglui
