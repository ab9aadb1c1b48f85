#include "oxel/show/ui/show_controller_module.h"

#include "oxel/assert.h"

namespace oxel::show {

void show_controller_module::send(const type::show_update_event& e) {
  if (!OXEL_ASSERT((bool)update_callback_func_,
                   "show_controller_modulecall_update_callback : callback not valid"))
    return;
  update_callback_func_(e);
}

void show_controller_module::call_update_callback(int kind) {
  const int bit = get_module_type();
  call_update_callback(kind, bit >= 0 && bit < 32 ? (1u << bit) : 0u);
}

void show_controller_module::call_update_callback(int kind, std::uint32_t mask) {
  type::show_update_event e;
  e.kind = kind;
  e.mask = mask;
  send(e);
}

void show_controller_module::call_update_callback_time(const timing::time& t, bool flag_a, bool flag_b,
                                                       bool flag_c) {
  type::show_update_event e;
  e.kind = 2;
  e.time = t;
  e.flags[0] = flag_a;
  e.flags[1] = flag_b;
  e.flags[2] = flag_c;
  send(e);
}

void show_controller_module::call_update_callback_speed(double speed) {
  type::show_update_event e;
  e.kind = 3;
  e.value = speed;
  send(e);
}

}  // namespace oxel::show
