// The Art-Net node's life, settings, worker cycle and send tick. The
// packets themselves are in artnet_packets.cpp.
#include "oxel/io/artnet.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#include <net/if.h>

#include "oxel/log_stream.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/timing/clock.h"

namespace oxel::io {

namespace {
// Shared by every node in the process. start copies it into a node's port_ when it is given no
// port of its own, and being atomic it needs no node lock.
std::atomic<int> nodes_port{artnet::default_port};
}  // namespace

// A new value reaches a node only at its next start without a port, because a started node keeps
// its own port_.
void artnet::set_nodes_port(int port) { nodes_port = port >= 1 && port <= 65535 ? port : default_port; }

int artnet::get_nodes_port() { return nodes_port; }

// The node is left unbound by its own construction. The lists and flag tables must exist before
// the body runs, since the start call there already goes through reset_buffers.
artnet::artnet(bool server_enabled)
    : threading::thread("artnet"),
      received_values_(buffer_size),
      last_seen_(buffer_size),
      changed_flags_(buffer_size),
      send_buffer_(buffer_size),
      received_listed_(universe_count, 0),
      seen_listed_(universe_count, 0),
      written_listed_(universe_count, 0),
      send_flags_(universe_count, 0),
      server_enabled_(server_enabled),
      clock_ms_(timing::get_system_time_ms_64) {
  // Holds 513 texts, "0" to "512", so both a 0-based value and the 1-based channel 512 have an
  // entry.
  number_texts_.reserve(channels_per_universe + 1);
  for (int n = 0; n <= channels_per_universe; ++n) number_texts_.push_back(std::to_string(n));
  // The -1 selects the shared nodes' port. reset_buffers also runs here, and because the fill is
  // 255 while the new buffer holds 0, this is where the whole send buffer is first filled.
  start(0, -1);
}

// Unlike stop_thread this waits without a time limit, because the worker uses the members until it
// sets finished_. A node that has no worker has finished_ set already and passes at once. The lock
// is let go before each sleep, as the worker needs it to notice the stop.
artnet::~artnet() {
  {
    std::lock_guard lock(node_mutex_);
    running_ = false;
  }
  for (;;) {
    {
      std::lock_guard lock(node_mutex_);
      if (finished_) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  wait_until_finished();
  reset_buffers();
}

void artnet::set_server_enabled(bool on) {
  std::lock_guard lock(node_mutex_);
  server_enabled_ = on;
}

bool artnet::is_server_enabled() const {
  std::lock_guard lock(node_mutex_);
  return server_enabled_;
}

void artnet::set_always_receive(bool on) {
  std::lock_guard lock(node_mutex_);
  always_receive_ = on;
}

bool artnet::is_always_receive() const {
  std::lock_guard lock(node_mutex_);
  return always_receive_;
}

void artnet::set_usb_mode(bool on) {
  std::lock_guard lock(node_mutex_);
  usb_mode_ = on;
}

void artnet::set_console_log(bool on) {
  std::lock_guard lock(node_mutex_);
  console_log_ = on;
}

void artnet::set_preview_universe(int universe) {
  {
    std::lock_guard lock(node_mutex_);
    preview_universe_ = universe;
  }
  show_preview_universe(universe);
}

int artnet::get_preview_universe() const {
  std::lock_guard lock(node_mutex_);
  return preview_universe_;
}

void artnet::set_update_frequency(unsigned frequency) {
  std::lock_guard lock(node_mutex_);
  update_frequency_ = frequency;
}

void artnet::set_dmx_fill(std::uint8_t fill) {
  std::lock_guard lock(node_mutex_);
  dmx_fill_ = fill;
}

// An empty function restores the system clock. The clock is called with the node lock held, so it
// must not wait for a thread that wants that lock. The times of the last poll and send stay as the
// former clock gave them, and intervals are measured from those.
void artnet::set_clock(clock_function clock_ms) {
  std::lock_guard lock(node_mutex_);
  clock_ms_ = clock_ms ? std::move(clock_ms) : clock_function(timing::get_system_time_ms_64);
}

std::int64_t artnet::now_ms() const {
  std::lock_guard lock(node_mutex_);
  return clock_ms_();
}

void artnet::set_enabled(bool on) {
  std::lock_guard lock(node_mutex_);
  enabled_ = on;
}

bool artnet::is_enabled() const {
  std::lock_guard lock(node_mutex_);
  return enabled_;
}

int artnet::get_port() const {
  std::lock_guard lock(node_mutex_);
  return port_;
}

int artnet::get_adapter_id() const {
  std::lock_guard lock(node_mutex_);
  return adapter_id_;
}

socket::Socket::Adapter artnet::get_adapter() const {
  std::lock_guard lock(node_mutex_);
  return adapter_;
}

std::vector<socket::Socket::Adapter> artnet::get_adapters() const {
  std::lock_guard lock(node_mutex_);
  return adapters_;
}

bool artnet::is_running() const {
  std::lock_guard lock(node_mutex_);
  return running_ && !finished_;
}

std::uint64_t artnet::get_cycle_count() const {
  std::lock_guard lock(node_mutex_);
  return cycles_;
}

std::uint64_t artnet::get_received_packet_count() const {
  return received_packets_.load(std::memory_order_acquire);
}

std::uint64_t artnet::get_sending_cycle_count() const {
  std::lock_guard lock(node_mutex_);
  return sending_cycles_;
}

double artnet::get_receive_rate() {
  std::lock_guard lock(node_mutex_);
  return receive_rate_.get_rate();
}

double artnet::get_send_rate() {
  std::lock_guard lock(node_mutex_);
  return send_rate_.get_rate();
}

std::int64_t artnet::get_last_receive_time() const {
  std::lock_guard lock(node_mutex_);
  return last_receive_time_;
}

// Clears running_, which the worker reads at the top of its next cycle, then polls finished_ every
// 10 ms. Must be called without the node lock, or the worker could never take it to finish.
bool artnet::stop_thread() {
  {
    std::lock_guard lock(node_mutex_);
    if (finished_) return true;
    running_ = false;
  }
  for (int waited = 0;; waited += 10) {
    {
      std::lock_guard lock(node_mutex_);
      if (finished_) break;
    }
    // Counts sleeps, not measured time: the wait is given up when waited reaches 5010, after 501
    // sleeps of at least 10 ms each.
    if (waited > 5000) {
      std::cout << "ERROR : Thread did not stop within 5 Secs " << std::endl;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  wait_until_finished();
  return true;
}

// The list is gathered into a local first, so that a direct call holds the node lock only for the
// move.
void artnet::refresh_adapters() {
  auto* manager = singleton<socket::network_adapter_manager>::get_instance();
  manager->refresh();
  std::vector<socket::Socket::Adapter> fresh = manager->get_adapters();
  std::lock_guard lock(node_mutex_);
  adapters_ = std::move(fresh);
}

// Runs in the order stop, reset, close, bind, launch. From the lock on, everything is one step for
// other threads; reset_buffers and refresh_adapters take the same lock again, which the recursive
// mutex allows.
void artnet::start(int adapter_id, int port) {
  // Comes before the lock is taken, since the old worker needs that lock to end. If it does not
  // end, the socket and settings it is using are left alone.
  if (!stop_thread()) return;
  std::lock_guard lock(node_mutex_);
  reset_buffers();
  refresh_adapters();
  port_ = port > 0 ? port : get_nodes_port();
  adapter_id_ = adapter_id;
  // A start binds afresh: a bind that failed on a taken port is tried again,
  // and a node left without an adapter holds no port.
  socket_.close();
  socket::Socket::Adapter found;
  // Without a match, running_ stays false and finished_ true, as the stop left them, so later
  // stops return at once. The port and id asked for are still recorded.
  if (!singleton<socket::network_adapter_manager>::get_instance()->find_adapter_by_subnet(
          static_cast<std::uint32_t>(adapter_id), found)) {
    adapter_ = socket::Socket::Adapter();
    request_ui_update();
    return;
  }
  adapter_ = found;
  artnet_socket::interface_filter filter;
  filter.address = adapter_.address;
  filter.broadcast = adapter_.broadcast;
  // Falls back to asking the system by name when the adapter carries no index; if_nametoindex
  // answers 0 for an unknown name.
  filter.index = adapter_.index > 0 ? adapter_.index : static_cast<int>(::if_nametoindex(adapter_.adapter_name.c_str()));
  socket_.open(port_, filter);
  log_info.begin_message("io.artnet") << "Receiving Artnet data on interface " << adapter_.address << ":" << port_
                                      << log_end;
  // Marked running before the worker exists, so that a stop that comes
  // before its first cycle still stops it.
  running_ = true;
  // Cleared before the launch as well: stop_thread and the destructor read a set finished_ as "no
  // worker" and would return while the new one was running.
  finished_ = false;
  threading::thread::start(nullptr);
  request_ui_update();
}

void artnet::on_start() {
  std::lock_guard lock(node_mutex_);
  finished_ = false;
}

// Cycles until running_ is cleared. finished_ is set under the same lock as the last thing done to
// the node, because a waiting destructor may go on from there. While process reports more queued
// datagrams the loop goes round without a wait.
void artnet::run(void*) {
  for (;;) {
    {
      std::lock_guard lock(node_mutex_);
      if (!running_) {
        finished_ = true;
        return;
      }
    }
    if (process()) {
      // A node that does not receive leaves its socket alone: a wait on it
      // would return at once while datagrams queue.
      bool receiving = false;
      {
        std::lock_guard lock(node_mutex_);
        receiving = enabled_ || always_receive_;
      }
      if (receiving)
        socket_.wait(idle_wait_ms);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(idle_wait_ms));
    }
  }
}

// Sends under the node lock, then receives after releasing it. Holding the lock while sending
// keeps update from rebuilding the send buffer halfway through a universe.
bool artnet::process() {
  bool enabled = false, always_receive = false;
  {
    std::lock_guard lock(node_mutex_);
    enabled = enabled_;
    always_receive = always_receive_;
    if (server_enabled_ && enabled_) {
      const std::int64_t now = clock_ms_();
      // The comparison is strict, so polls are at least 10001 ms apart on a whole-millisecond
      // clock.
      if (now - last_poll_time_ > poll_interval_ms) {
        last_poll_time_ = now;
        send_poll();
      }
      bool sent = false;
      // Only the universes flagged since the last cycle, lowest first: a scan
      // of all 32768 flags every 2 ms kept a processor core busy.
      std::sort(flagged_universes_.begin(), flagged_universes_.end());
      for (const int u : flagged_universes_) {
        const std::uint8_t flag = send_flags_[static_cast<std::size_t>(u)];
        if ((flag & (send_artnet | send_usb)) == 0) continue;
        send_flags_[static_cast<std::size_t>(u)] = 0;
        // With both bits set (flag 3) the universe goes out once, as USB driven.
        send_dmx(u, (flag & send_usb) != 0);
        sent = true;
      }
      flagged_universes_.clear();
      {
        // Taken inside the node lock, which is the order used throughout; the reverse could
        // deadlock with update.
        std::lock_guard fixtures(fixture_mutex_);
        fixture_manager_.update_cameras();
      }
      if (sent) {
        // Counts cycles, not packets: three universes sent in one cycle add 1.
        send_rate_.add(1.0);
        ++sending_cycles_;
      }
    }
  }
  bool drained = true;
  if (enabled || always_receive) {
    for (int batch = 0;; ++batch) {
      // After 16 full rounds the cycle ends without another read and answers false, so run comes
      // straight back and pending sends get their turn.
      if (batch == batches_per_cycle) {
        drained = false;
        break;
      }
      if (socket_.receive_batch(batch_) == 0) break;
      take_datagrams(batch_);
    }
  }
  // Counted at the end of the cycle. After changing a setting, a reader should wait for two
  // increases, as the first may belong to a cycle that began before the change.
  std::lock_guard lock(node_mutex_);
  ++cycles_;
  return drained;
}

// Listing only on the change from 0 keeps the list free of duplicates: a universe flagged for
// Art-Net and then for USB is listed once with flag 3. The universe must be in range, which the
// callers check.
void artnet::flag_universe(int universe, std::uint8_t flag) {
  std::uint8_t& flags = send_flags_[static_cast<std::size_t>(universe)];
  if (flags == 0) flagged_universes_.push_back(universe);
  flags |= flag;
}

// The callback takes the fixture lock again through get_received_value, which works because the
// mutex is recursive.
void artnet::apply_fixture_inputs() {
  std::lock_guard lock(fixture_mutex_);
  fixture_manager_.apply_inputs([this](int universe, int channel) { return get_received_value(universe, channel); });
}

void artnet::reset_buffers() {
  std::lock_guard lock(node_mutex_);
  // Only what was written since the last reset is cleared: a reset per
  // project or per start must not rewrite four 16 MiB tables.
  {
    // Readers of the received values hold the fixture lock, and the worker's
    // writes the node lock: with both held, nothing else touches them.
    std::lock_guard fixtures(fixture_mutex_);
    for (const int u : received_universes_) {
      // Universe 3, for example, clears bytes 1536 to 2047 of both tables.
      const std::size_t at = static_cast<std::size_t>(u) * channels_per_universe;
      std::memset(received_values_.data() + at, 0, channels_per_universe);
      std::memset(changed_flags_.data() + at, 0, channels_per_universe);
      received_listed_[static_cast<std::size_t>(u)] = 0;
    }
    received_universes_.clear();
  }
  restore_send_fill();
  // A flag is set only on a universe listed since the worker last sent.
  for (const int u : flagged_universes_) send_flags_[static_cast<std::size_t>(u)] = 0;
  flagged_universes_.clear();
  // The last-seen bytes belong to the worker and are not touched here; this flag asks for their
  // clearing instead.
  clear_request_ = true;
}

// Needs the node lock held. A changed fill rewrites the whole buffer; otherwise only the listed
// universes are rewritten. Either way the list ends up empty, so every byte again equals
// send_buffer_fill_.
void artnet::restore_send_fill() {
  if (send_buffer_fill_ != dmx_fill_) {
    std::fill(send_buffer_.begin(), send_buffer_.end(), dmx_fill_);
    send_buffer_fill_ = dmx_fill_;
  } else {
    for (const int u : written_universes_)
      std::memset(send_buffer_.data() + static_cast<std::size_t>(u) * channels_per_universe, dmx_fill_,
                  channels_per_universe);
  }
  for (const int u : written_universes_) written_listed_[static_cast<std::size_t>(u)] = 0;
  written_universes_.clear();
}

void artnet::list_written_universe(int universe) {
  // A fixture's window starts at its channel offset, so it may run into the next universe.
  for (const int u : {universe, universe + 1}) {
    // The last universe, 32767, has no neighbour to list.
    if (u >= universe_count) continue;
    std::uint8_t& listed = written_listed_[static_cast<std::size_t>(u)];
    if (listed != 0) continue;
    listed = 1;
    written_universes_.push_back(u);
  }
}

void artnet::list_received_universe(int universe) {
  std::uint8_t& listed = received_listed_[static_cast<std::size_t>(universe)];
  if (listed != 0) return;
  listed = 1;
  received_universes_.push_back(universe);
}

void artnet::list_seen_universe(int universe) {
  std::uint8_t& listed = seen_listed_[static_cast<std::size_t>(universe)];
  if (listed != 0) return;
  listed = 1;
  seen_universes_.push_back(universe);
}

// Looks up without inserting: an empty entry for the universe would make update believe there is a
// writer.
std::size_t artnet::get_queued_write_count(int universe) const {
  const auto found = queued_writes_.find(universe);
  return found == queued_writes_.end() ? 0 : found->second.size();
}

int artnet::get_sent_value(int universe, int channel) const {
  if (universe < 0 || universe >= universe_count || channel < 0 || channel >= channels_per_universe) return 0;
  std::lock_guard lock(node_mutex_);
  return send_buffer_[static_cast<std::size_t>(universe) * channels_per_universe + static_cast<std::size_t>(channel)];
}

// Only the combined index is checked, so a channel past 511 reads on into the next universe:
// universe 0, channel 512 is byte 512, universe 1's first. The 64-bit product keeps large
// arguments from overflowing.
int artnet::get_received_value(int universe, int channel) const {
  const std::int64_t at = static_cast<std::int64_t>(universe) * channels_per_universe + channel;
  if (at < 0 || at >= static_cast<std::int64_t>(buffer_size)) return 0;
  // The worker writes these bytes holding both locks; this reader takes the
  // fixture lock only (the lock order is node, then fixture).
  std::lock_guard lock(fixture_mutex_);
  return received_values_[static_cast<std::size_t>(at)];
}

// Takes the node lock, unlike get_received_value, so it must not be called by a thread holding
// only the fixture lock.
bool artnet::get_changed_flag(int universe, int channel) const {
  const std::int64_t at = static_cast<std::int64_t>(universe) * channels_per_universe + channel;
  if (at < 0 || at >= static_cast<std::int64_t>(buffer_size)) return false;
  std::lock_guard lock(node_mutex_);
  return changed_flags_[static_cast<std::size_t>(at)] != 0;
}

// The universe is not checked here; update drops one that is out of range when the tick comes.
void artnet::queue_dmx_write(int universe, const dmx_value& record) {
  queued_writes_[universe][record.dmx_channel] = record;
}

// Frequency 30 gives 33 ms and 60 gives 16. Above 1000 the division gives 0, and every update is
// then a send tick.
std::int64_t artnet::get_send_period_ms() const {
  std::lock_guard lock(node_mutex_);
  return update_frequency_ == 0 ? 33 : static_cast<std::int64_t>(1000 / update_frequency_);
}

// Builds the data and sets the flags only; the worker's next cycle does the sending. Both locks
// are held across the rebuild, so the worker sees either the old buffer or the complete new one.
void artnet::update() {
  const monitoring::profiler_scope section("artnet::update");
  io_module::update();
  {
    std::lock_guard lock(node_mutex_);
    std::lock_guard fixtures(fixture_mutex_);
    const bool has_writers = !fixture_manager_.fixtures.empty() || !queued_writes_.empty();
    // What no writer sends any more is no port of the node's.
    if (!has_writers) tick_universes_.clear();
    const std::int64_t now = clock_ms_();
    // While the server or the node is off, queued writes stay queued until the first tick that
    // runs.
    if (server_enabled_ && enabled_ && has_writers && now - last_send_time_ >= get_send_period_ms()) {
      last_send_time_ = now;
      // Comes before any writer, so a channel nobody writes this tick returns to the fill: one
      // queued at 10 last tick reads 255 again with the default fill.
      restore_send_fill();
      tick_universes_.clear();
      for (const std::unique_ptr<artnet_fixture>& fixture : fixture_manager_.fixtures) {
        // Cameras of this type put nothing into the send buffer; the worker's cycle calls
        // update_cameras separately.
        if (fixture->get_type_string() == "panasonic_camera") continue;
        const std::uint8_t flag = fixture->is_usb_driven() ? send_usb : send_artnet;
        for (const int universe : fixture->write_dmx(send_buffer_.data(), static_cast<int>(send_buffer_.size()))) {
          if (universe < 0 || universe >= universe_count) continue;
          flag_universe(universe, flag);
          list_written_universe(universe);
          // Only Art-Net universes are kept for the poll replies. Two fixtures on one universe add
          // it twice.
          if (flag == send_artnet) tick_universes_.push_back(universe);
        }
      }
      // Applied after the fixtures, so a queued write wins over a fixture on the same channel.
      // Each is used for one tick and then dropped.
      for (const auto& [universe, records] : queued_writes_) {
        if (universe < 0 || universe >= universe_count) continue;
        std::uint8_t* window = send_buffer_.data() + static_cast<std::size_t>(universe) * channels_per_universe;
        for (const auto& [channel, record] : records) dmx::write_control_value(record, window);
        flag_universe(universe, usb_mode_ ? send_usb : send_artnet);
        list_written_universe(universe);
        if (!usb_mode_) tick_universes_.push_back(universe);
      }
      queued_writes_.clear();
    }
  }
  // Runs on every update and not just on ticks, so the offered ports also follow when the last
  // writer goes and tick_universes_ is emptied.
  refresh_offered_ports();
  update_ui();
  std::lock_guard fixtures(fixture_mutex_);
  fixture_manager_.update_oglui();
}

// Nothing here stops the worker or closes the socket: the node keeps its adapter and port.
void artnet::reset() {
  io_module::reset();
  reset_buffers();
  {
    std::lock_guard lock(node_mutex_);
    server_enabled_ = false;
    always_receive_ = false;
  }
  std::lock_guard fixtures(fixture_mutex_);
  fixture_manager_.clear();
  // As a new project's manager: one empty preset, selected.
  fixture_manager_.add_preset();
  fixture_manager_.update_oglui();
}

}  // namespace oxel::io
