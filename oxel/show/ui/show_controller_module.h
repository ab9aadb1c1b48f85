#pragma once

#include <cstdint>
#include <functional>

#include "oxel/show/show_update_event.h"

namespace oxel::show {

class show_data;

// Base of every show panel: it reports to the show through one update
// callback and reaches the show's data through a pointer the show hands it.
class show_controller_module {
 public:
  using update_callback = std::function<void(const type::show_update_event&)>;

  virtual ~show_controller_module() = default;
  // Tells the show which panel sent an event (its bit in the event mask).
  virtual int get_module_type() const = 0;
  virtual void set_show_data(show_data* data) { data_ = data; }

  show_data* get_show_data() const { return data_; }
  void set_update_callback(update_callback callback) { update_callback_func_ = std::move(callback); }
  bool has_update_callback() const { return static_cast<bool>(update_callback_func_); }

  // Sends an event of `kind` whose mask holds this panel's bit; reported
  // and dropped without a callback.
  void call_update_callback(int kind);
  // The same with an explicit mask.
  void call_update_callback(int kind, std::uint32_t mask);
  // A time event (kind 2) and a play-speed event (kind 3).
  void call_update_callback_time(const timing::time& t, bool flag_a, bool flag_b, bool flag_c);
  void call_update_callback_speed(double speed);

 protected:
  void send(const type::show_update_event& e);

  show_data* data_ = nullptr;
  update_callback update_callback_func_;
};

}  // namespace oxel::show
