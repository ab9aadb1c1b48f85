/*
 * Builds the events a panel sends and funnels them all through the overload taking a finished
 * event, the one place that checks and calls the callback.
 */
#include "oxel/show/ui/show_controller_module.h"

#include "oxel/assert.h"

namespace oxel::show {

void show_controller_module::call_update_callback(const type::show_update_event& e) {
  if (!OXEL_ASSERT((bool)update_callback_func_,
                   "show_controller_modulecall_update_callback : callback not valid"))
    return;
  update_callback_func_(e);
}

void show_controller_module::call_update_callback(int kind) {
  type::show_update_event e;
  e.kind = kind;
  e.modules.set_bit_value(get_module_type(), true);
  call_update_callback(e);
}

void show_controller_module::call_update_callback_ids(int kind, std::uint32_t modules) {
  type::show_update_event e;
  e.kind = kind;
  e.modules.set_bits(modules);
  call_update_callback(e);
}

void show_controller_module::call_update_callback_time(const timing::time& t, std::int64_t start_stamp,
                                                       bool follow_composition, bool throttle) {
  // The event holds only a pointer to this local request, so a receiver must copy the values if it
  // needs them after the callback returns.
  const show_time_request request{t, start_stamp, follow_composition, throttle};
  type::show_update_event e;
  e.kind = type::show_update_event::set_show_time;
  e.data = &request;
  call_update_callback(e);
}

void show_controller_module::call_update_callback_speed(double speed) {
  type::show_update_event e;
  // Points at the parameter itself, which is likewise gone once this call ends.
  e.kind = type::show_update_event::set_play_speed;
  e.data = &speed;
  call_update_callback(e);
}

}  // namespace oxel::show
