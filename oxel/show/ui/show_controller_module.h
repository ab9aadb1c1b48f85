#pragma once

#include <cstdint>
#include <functional>

#include "oxel/show/show_update_event.h"

namespace oxel::show {

class show_data;

// Base of every show panel: it reports to the show through one update
// callback and reaches the show's data through a pointer the show hands it.
// Module type ids and their bits in an event's modules: 0 rendering (1),
// 1 timeline (2), 2 clip editor (4), 3 media file panel (8), 4 time code
// (16), 5 keyframe editor (32), 7 preview windows (128), 9 effect graph
// (512); 6 and 8 belong to no panel.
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

  // Every send below is reported and dropped while the callback is empty.
  // Hands the event as it is.
  void call_update_callback(const type::show_update_event& e);
  // An event of `kind` whose modules hold only this panel's bit (none, after
  // the bit field's report, for a type id of 32 or more).
  void call_update_callback(int kind);
  // An event of `kind` with the given module bits.
  void call_update_callback_ids(int kind, std::uint32_t modules);
  // send_show_time: kind 2 with a show_time_request of these values.
  void call_update_callback_time(const timing::time& t, std::int64_t start_stamp = 0,
                                 bool follow_composition = false, bool throttle = false);
  // send_play_speed: kind 3 with the speed.
  void call_update_callback_speed(double speed);

 protected:
  show_data* data_ = nullptr;
  update_callback update_callback_func_;
};

}  // namespace oxel::show
