/*
 * Keeps show time as a base time, the precise millisecond it was taken at and a speed, and
 * computes the current time from these on demand, so nothing has to tick. Setting a time or a
 * speed rewrites the base and the stamp under the recursive mutex; a stamp of 0 marks a clock
 * never started. The trim scales the speed without changing the play speed that callers see.
 */
#include "oxel/show/clock/time_engine.h"

#include <atomic>
#include <cmath>
#include <random>
#include <sstream>

#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {
constexpr int multicast_menu_entry = 28;
std::atomic<int> default_sync_port{60031};
}  // namespace

// Affects only clocks constructed afterwards, since each copies the port into sync_port_.
void time_engine::set_default_sync_port(int port) { default_sync_port = port; }
int time_engine::get_default_sync_port() { return default_sync_port; }

time_engine::time_engine(int frame_rate, bool network_sync)
    : sync_diff_history_("Time engine sync diff:", 1000, 30),
      sync_port_(default_sync_port),
      process_time_diff_history_("Time engine process time sync diff:", 1000, 30),
      frame_rate_(frame_rate),
      network_sync_(network_sync) {
  std::lock_guard lock(mutex_);
  // Each clock tells its datagrams apart from other servers' by this id.
  if (network_sync_) {
    // Drawn again while it is 0, because 0 is the id of a clock without network sync.
    std::random_device entropy;
    while (sender_id_ == 0) sender_id_ = entropy();
  }
  if (network_sync_) {
    const int mode = config_singleton::get_static_menu_state(multicast_menu_entry) ? 1 : 0;
    // multicast_mode_ starts at -1, so either mode differs from it and the network is set up here
    // once.
    if (mode != multicast_mode_) {
      setup_network(mode == 1);
      multicast_mode_ = mode;
    }
  }
  // Built after the network setup so that the line can show the address and ip_id_ in use.
  std::ostringstream line;
  line << "show::time_engine";
  if (network_sync_)
    line << " networked sync. Using network " << sync_address_
         << (multicast_mode_ > 0 ? " (multicast)" : " (broadcast)") << " ip_id : " << ip_id_;
  else
    line << " local sync.";
  singleton<log_manager>::get_instance()->add_message(line.str(), INFO, "show");
}

// Destroying a std::thread that is still joinable terminates the process, so the listener has to
// end before the members go.
time_engine::~time_engine() { stop_sync_listener(); }

timing::time time_engine::get_current_time(std::int64_t at_ms) const {
  return get_time_at_us(at_ms != 0 ? static_cast<double>(at_ms) * 1000.0 : timing::get_precise_time_us());
}

timing::time time_engine::get_time_at_us(double now_us) const {
  std::lock_guard lock(mutex_);
  if (start_stamp_ == 0) return timing::time(0.0);
  timing::time result = base_time_;
  // With speed 1 and trim 0.04, a clock 1000 ms past its stamp reads base + 1.04 s. A paused clock
  // stays at its base whatever the trim.
  const double speed = play_speed_ * (1.0 + sync_trim_);
  if (speed != 0.0) result = result + speed * (now_us - static_cast<double>(start_stamp_) * 1000.0);
  // Catches a clock running backwards past its start; the cast drops fractions, so anything under
  // one microsecond also reads 0.
  if (static_cast<std::int64_t>(result.get_usec()) <= 0) return timing::time(0.0);
  return result;
}

// The speed is left alone, so a paused clock given a time stands at that time until a speed is
// set.
void time_engine::set_time(const timing::time& value, std::int64_t stamp_ms) {
  std::lock_guard lock(mutex_);
  base_time_ = value;
  start_stamp_ = stamp_ms != 0 ? stamp_ms : timing::get_precise_time_ms();
}

void time_engine::set_play_speed(double speed) {
  std::lock_guard lock(mutex_);
  const std::int64_t now_ms = timing::get_precise_time_ms();
  // Must be read before the stamp and speed change, as it is computed from the old ones. With base
  // 10 s, speed 1 and 5 s elapsed, the new base is 15 s. A clock never started yields 0 here and
  // runs from there.
  base_time_ = get_current_time(now_ms);
  start_stamp_ = now_ms;
  play_speed_ = speed;
}

// Clears the transport only: the trim, frame rate, tolerances and network state stay as they are.
void time_engine::reset_transport() {
  std::lock_guard lock(mutex_);
  base_time_ = timing::time(0.0);
  start_stamp_ = 0;
  play_speed_ = initial_play_speed;
}

bool time_engine::is_running() const {
  std::lock_guard lock(mutex_);
  return start_stamp_ != 0 && play_speed_ != 0.0;
}

double time_engine::get_play_speed() const {
  std::lock_guard lock(mutex_);
  return play_speed_;
}

double time_engine::get_running_speed() const {
  std::lock_guard lock(mutex_);
  return start_stamp_ != 0 ? play_speed_ : 0.0;
}

int time_engine::get_frame_rate() const {
  std::lock_guard lock(mutex_);
  return frame_rate_;
}

void time_engine::set_frame_rate(int frame_rate) {
  std::lock_guard lock(mutex_);
  frame_rate_ = frame_rate;
}

double time_engine::get_frame_distance(const timing::time& t, std::int64_t at_ms) const {
  std::lock_guard lock(mutex_);
  const timing::time current = get_current_time(at_ms);
  // Whole milliseconds are compared, so a difference below one millisecond can count as no
  // distance.
  const std::int64_t d = static_cast<std::int32_t>(t.get_milliseconds()) -
                         static_cast<std::int32_t>(current.get_milliseconds());
  // The factor undoes two thousandths, of the frame rate and of the second: 25000 * 40 ms *
  // 0.000001 = 1 frame. The sign is dropped, so the result does not tell which of the two is
  // ahead.
  return std::fabs(static_cast<double>(frame_rate_) * static_cast<double>(d) * 0.000001);
}

// The three tolerances start at 0.5, 0.1 and 2 frames; clock_follower reads them anew for each
// report, so a change takes effect at its next decision.
double time_engine::get_network_sync_max_frame_offset() const {
  std::lock_guard lock(mutex_);
  return network_sync_max_frame_offset_;
}
double time_engine::get_network_sync_max_avg_frame_offset() const {
  std::lock_guard lock(mutex_);
  return network_sync_max_avg_frame_offset_;
}
int time_engine::get_network_sync_max_system_time_frame_offset() const {
  std::lock_guard lock(mutex_);
  return network_sync_max_system_time_frame_offset_;
}
void time_engine::set_network_sync_max_frame_offset(double value) {
  std::lock_guard lock(mutex_);
  network_sync_max_frame_offset_ = value;
}
void time_engine::set_network_sync_max_avg_frame_offset(double value) {
  std::lock_guard lock(mutex_);
  network_sync_max_avg_frame_offset_ = value;
}
void time_engine::set_network_sync_max_system_time_frame_offset(int value) {
  std::lock_guard lock(mutex_);
  network_sync_max_system_time_frame_offset_ = value;
}

date_time time_engine::get_countdown_date_time() const {
  std::lock_guard lock(mutex_);
  return countdown_date_time;
}

std::int64_t time_engine::get_time_since_last_sync() const {
  std::lock_guard lock(mutex_);
  // Before the first synchronisation the stamp is 0, so this gives the whole reading of the
  // precise clock rather than a special value.
  return timing::get_precise_time_ms() - last_sync_stamp_;
}

void time_engine::set_last_sync_stamp(std::int64_t stamp_ms) {
  std::lock_guard lock(mutex_);
  last_sync_stamp_ = stamp_ms != 0 ? stamp_ms : timing::get_precise_time_ms();
}

}  // namespace oxel::show
