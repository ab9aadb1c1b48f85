#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "oxel/io/artnet_socket.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/io/dmx/dmx_value.h"
#include "oxel/io/io_module.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/socket/network_adapter.h"
#include "oxel/threading/thread.h"
#include "oxel/timing/rate_counter.h"
#include "oxel/zeroed_bytes.h"

namespace oxel::oglui {
class label;
}  // namespace oxel::oglui

namespace oxel::io {

// The program's Art-Net node (protocol 14 over UDP): it keeps the last value
// received on every channel of the 32768 universes, hands changed channels to
// the mapping manager, and, with its server enabled, broadcasts the DMX of
// the fixtures and of the queued channel writes, polls the network every
// 10 s and answers polls. One worker thread "artnet" receives and sends; the
// send buffer is rebuilt on the main thread at every send tick. The worker
// waits on its socket and, once woken, reads everything that is queued
// before it waits again.
//
// Locks: the node lock guards the settings, the buffers but the last-seen
// copy and the flags; the fixture lock the fixtures and the reads of the
// received values, which are written with both held. The node lock is
// always taken first.
class artnet : public threading::thread, public io_module, public mappable_object {
 public:
  using artnet_fixture_manager = dmx::artnet_fixture_manager;
  using artnet_fixture = dmx::artnet_fixture;
  using dmx_value = dmx::dmx_value;

  static constexpr int universe_count = 0x8000;
  static constexpr int channels_per_universe = 512;
  static constexpr std::size_t buffer_size = static_cast<std::size_t>(universe_count) * channels_per_universe;
  static constexpr int default_port = 6454;
  static constexpr std::int64_t poll_interval_ms = 10000;
  // Send flag bits of a universe.
  static constexpr std::uint8_t send_artnet = 1, send_usb = 2;
  // Milliseconds on a monotonic clock.
  using clock_function = std::function<std::int64_t()>;

  explicit artnet(bool server_enabled = false);
  ~artnet() override;

  // Settings, each under the node lock.
  void set_server_enabled(bool on);
  bool is_server_enabled() const;
  void set_always_receive(bool on);
  bool is_always_receive() const;
  void set_usb_mode(bool on);
  void set_console_log(bool on);
  void set_preview_universe(int universe);
  int get_preview_universe() const;
  // Send ticks per second.
  void set_update_frequency(unsigned frequency);
  // The monitored universes from an expression such as "1, 3, 25-45"; "all",
  // an empty text or one that gives no universe accepts every universe.
  void set_universe_filter(const std::string& text);
  std::string get_universe_expression() const;
  std::set<int> get_monitored_universes() const;
  bool is_universe_monitored(int universe) const;
  // Milliseconds between send ticks: 1000 / frequency (integer division),
  // 33 for frequency 0.
  std::int64_t get_send_period_ms() const;
  void set_dmx_fill(std::uint8_t fill);
  // The clock of polls, send ticks and receive times (tests fake it).
  void set_clock(clock_function clock_ms);

  // Binds the node afresh to the adapter whose subnet number is `adapter_id`
  // and starts the worker; port 0 or below means the nodes' port (6454
  // unless set_nodes_port changed it). An id that matches no
  // adapter (0 always) leaves the node unbound: no worker, nothing sent, no
  // port held.
  void start(int adapter_id, int port);
  // The port every node binds and sends to when its start names none: 6454,
  // the protocol's, unless a test run gives each copy of the program a port
  // of its own (copies side by side on one machine would hear each other).
  // A port outside 1 to 65535 restores 6454.
  static void set_nodes_port(int port);
  static int get_nodes_port();
  // Stops the worker, waiting at most 5 s; false when it did not stop.
  bool stop_thread();
  void refresh_adapters();
  // Received values and changed flags to 0, the send buffer to the fill,
  // no universe flagged; the next ArtDmx counts every channel as changed.
  void reset_buffers();

  // The value last received at universe x 512 + channel, 0 outside the
  // buffer. Any thread, under the fixture lock.
  int get_received_value(int universe, int channel) const;
  // Whether the channel changed since the flags were last cleared.
  bool get_changed_flag(int universe, int channel) const;
  // Queues one channel write for the next send tick; a later write to the
  // same channel replaces it. Main thread only.
  void queue_dmx_write(int universe, const dmx_value& record);
  // How many writes wait for the next send tick in `universe`.
  std::size_t get_queued_write_count(int universe) const;
  // A byte of the send buffer as the last send tick built it; 0 outside it.
  int get_sent_value(int universe, int channel) const;

  int get_port() const;
  int get_adapter_id() const;
  socket::Socket::Adapter get_adapter() const;
  std::vector<socket::Socket::Adapter> get_adapters() const;
  // Whether the worker is cycling.
  bool is_running() const;
  // Worker cycles run since construction (tests wait for them).
  std::uint64_t get_cycle_count() const;
  // ArtDmx packets received and worker cycles that sent, since construction.
  // A reader who sees a count sees the values of the packets it counts.
  std::uint64_t get_received_packet_count() const;
  std::uint64_t get_sending_cycle_count() const;
  double get_receive_rate();
  double get_send_rate();
  std::int64_t get_last_receive_time() const;
  artnet_fixture_manager& get_fixture_manager() { return fixture_manager_; }
  std::recursive_mutex& get_fixture_lock() const { return fixture_mutex_; }
  // The DMX level the send buffer is filled with, and the level a fixture's
  // outputs go to when the scene lets it go. Under the node lock.
  std::uint8_t get_dmx_fill() const;

  // How the scene reaches the fixtures: by fixture id, never by pointer.
  // Each call finds the first live fixture with the id and holds one of the
  // node's locks for its whole run; without such a fixture it answers the
  // value given and changes nothing. Pan and tilt are in the units of the
  // fixture's Pan and Tilt controls (degrees for the built-in kinds); the
  // scene normalises them with get_fixture_pan_tilt_dmx_range.
  //
  // Queries, under the fixture lock.
  std::size_t get_fixture_count() const;
  std::vector<std::int32_t> get_fixture_ids() const;
  std::vector<std::string> get_fixture_names() const;
  std::int32_t get_fixture_fix_id(std::int32_t fixture_id) const;        // -1
  bool get_fixture_clockwise_panning(std::int32_t fixture_id) const;     // false
  bool is_fixture_pan_inverted(std::int32_t fixture_id) const;           // false
  bool is_fixture_tilt_inverted(std::int32_t fixture_id) const;          // false
  double get_fixture_pan(std::int32_t fixture_id) const;                 // 0
  double get_fixture_tilt(std::int32_t fixture_id) const;                // 0
  // The Pan and Tilt controls' ranges (0 and 65535 for a missing control);
  // without the fixture the four values stay as the caller set them.
  void get_fixture_pan_tilt_dmx_range(std::int32_t fixture_id, double& pan_min, double& pan_max, double& tilt_min,
                                      double& tilt_max) const;
  // A copy of the first control of the type; a default control without.
  dmx::fixture_control get_fixture_control(std::int32_t fixture_id, std::int32_t control_type) const;
  // The break's mode (an absent break becomes an input); 0 without.
  int get_fixture_io_mode(std::int32_t fixture_id, int break_number);
  // A copy the caller owns; null without.
  std::shared_ptr<artnet_fixture> get_fixture_clone(std::int32_t fixture_id) const;

  // Changes, under the fixture lock. Pan and tilt are kept in their ranges
  // and the fixture's panel is refreshed.
  void set_fixture_fix_id(std::int32_t fixture_id, std::int32_t value);
  void set_fixture_universe(std::int32_t fixture_id, int value, int break_number);
  void set_fixture_dmx_channel_offset(std::int32_t fixture_id, int value, int break_number);
  void set_fixture_pan(std::int32_t fixture_id, double degrees);
  void set_fixture_tilt(std::int32_t fixture_id, double degrees);
  void add_fixture_pan_tilt(std::int32_t fixture_id, double pan_delta, double tilt_delta);
  // Writes a copy back in one step; false for a missing fixture, a null
  // source or a source of another kind.
  bool copy_fixture_from(std::int32_t fixture_id, const artnet_fixture* source);
  // The fixture's outputs to the DMX fill (node lock, then fixture lock).
  void apply_dmx_fill_to_fixture(std::int32_t fixture_id);
  void remove_fixture(std::int32_t fixture_id);
  void apply_save_mode();
  // The live list into the selected preset, then the list refreshed.
  void save_current_preset();
  // Refreshes the fixture manager's panel.
  void update_oglui();

  // Creation and the type lists, under the node lock.
  std::int32_t create_fixture_by_code(std::int32_t code, const std::string& fixture_name, bool refresh);
  std::int32_t create_fixture_by_type_name(const std::string& type_name, const std::string& fixture_name,
                                           bool refresh);
  std::vector<std::int32_t> get_fixture_type_codes() const;
  std::vector<std::string> get_fixture_type_names() const;

  // One fixture's own panel inside an editor's container, under the node
  // lock: built (the container and its children without a string id then
  // carry the fixture id), refreshed, and given an event with the panel's
  // base id; a handled event is saved as the save mode says when asked.
  void build_fixture_oglui(std::int32_t fixture_id, oglui::container* panel);
  void update_fixture_oglui(std::int32_t fixture_id, oglui::widget* panel);
  bool on_fixture_oglui_event(std::int32_t fixture_id, int panel_base_id, const oglui::event& e, bool auto_save);

  // I/O module.
  int get_type() const override { return 15; }
  void set_enabled(bool on) override;
  bool is_enabled() const override;
  // The send tick: rebuilds the send buffer and flags the universes written.
  void update() override;
  // For a new project: buffers reset, server and always-receive off, no
  // fixtures and the one empty preset of a new manager (its id counters go on).
  void reset() override;
  // The node's "<artnet>" section of the project's I/O file, with its
  // fixture manager; reading rebinds the node to the adapter read (the port
  // is never saved: 6454).
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;

  // The node's page of the I/O Manager; its items' ids are the page's id
  // plus these offsets. The ids from fixture_items to last_fixture_item
  // belong to the fixture manager's panel in the "Art-Net Fixtures" tab.
  enum panel_item : int {
    server_toggle = 1,
    interfaces_combo = 2,
    status_label = 3,
    view_tabs = 4,
    preview_slider = 5,
    viewer_toggle = 6,
    console_log_toggle = 7,
    viewer_box = 8,
    fixtures_toggle = 9,
    fixture_items = 10,
    last_fixture_item = 809,
    usb_mode_toggle = 811,
    expression_field = 812,
    refresh_button = 813,
    frequency_field = 814,
    fill_field = 815,
    always_receive_toggle = 816,
  };
  // Builds the page into the container, whose id becomes the panel base id.
  void build_ui(oglui::container* parent) override;
  // Refreshes the shown page: settings, interfaces, status and the viewer's
  // changed cells. Main thread; nothing while the page is not displayed.
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;
  int get_panel_base_id() const;

  // Mapping source "Art-Net": events are Universe, Channel (1-based) and Depth.
  std::string get_name() const override { return io_module::get_name(); }
  mapping::external_event_data get_default_external_event() const override;
  static mapping::external_event_data describe_external_event();
  void convert_legacy_tags(mapping::external_event_data& event) override;
  // Whether the packet's data change the event's channel (or channel pair);
  // the event takes the new value in 0..1. `last_seen` is the universe's
  // slice of the values before the packet.
  static bool match_dmx_event(mapping::external_event_data& event, int universe, const std::uint8_t* data,
                              int length, const std::uint8_t* last_seen);

  // Packets. analyze_packet takes one datagram and its sender's address;
  // take_datagrams a batch as the socket read it, counting the receive time
  // and rate once for it and then applying the fixtures' inputs.
  void analyze_packet(std::string_view datagram, const std::string& source_address);
  void take_datagrams(const std::vector<artnet_socket::received>& batch);
  void send_poll();
  void send_poll_reply(const std::string& destination, bool broadcast);
  void send_dmx(int universe, bool usb_driven);
  // "Art-Net: " + text on the console while the console log is on.
  void log(std::string_view text) const;
  // A port of the node's poll replies: a universe it takes (an output port,
  // in the protocol's words) and, or, one it sends (an input port).
  struct offered_port {
    int universe = 0;
    bool takes = false;
    bool sends = false;
    bool operator==(const offered_port&) const = default;
  };
  // The ports the replies offer, worked out again at every update (main
  // thread): the monitored universes when the page names some (the node
  // takes no other), else those of the fixtures' inputs and of the Art-Net
  // mappings; with the server on, also those the last send tick sent.
  // Universe 0 both ways when there is none; at most max_offered_ports.
  void refresh_offered_ports();
  std::vector<offered_port> get_offered_ports() const;

  // The packets as the node sends them: one poll reply per group of up to
  // four ports of the same net and sub-net, BindIndex counting from 1.
  static std::vector<char> build_poll();
  static std::vector<std::vector<char>> build_poll_replies(const std::string& address,
                                                           const std::vector<offered_port>& ports);
  static std::vector<char> build_dmx(int universe, const std::uint8_t* channels);
  static constexpr int poll_size = 14, poll_reply_size = 239, dmx_size = 530;
  static constexpr std::size_t ports_per_reply = 4, max_offered_ports = 512;

  // One worker cycle: polls and flagged universes sent, then what is queued
  // received, up to a bound that keeps the sending going under a flood.
  // Answers whether it left nothing queued (the worker then waits).
  bool process();
  // Batches one cycle reads at most.
  static constexpr int batches_per_cycle = 16;
  // How long the worker waits for a datagram before its next cycle.
  static constexpr int idle_wait_ms = 2;

 protected:
  void on_start() override;
  // The worker is started by start(adapter, port) only.
  using threading::thread::start;
  void run(void* argument) override;

 private:
  std::int64_t now_ms() const;
  void apply_fixture_inputs();
  // What the datagrams of a batch were, for the counts kept once per batch.
  struct receive_tally {
    int dmx = 0;
    int polls = 0;
  };
  void read_packet(std::string_view datagram, const std::string& source_address, receive_tally& tally);
  void note_received(const receive_tally& tally);
  // The monitored universes as the receive side uses them: its own copy,
  // taken again whenever the filter changed.
  bool takes_universe(int universe);
  // Sets `flag` on `universe` (node lock held) and lists it for the worker.
  void flag_universe(int universe, std::uint8_t flag);
  // The panel's parts (artnet_panel.cpp).
  std::string status_text();
  void refresh_interfaces(oglui::container& page);
  void refresh_viewer(oglui::container& viewer);
  void build_viewer(oglui::container& viewer, int universe);
  void show_preview_universe(int universe);
  // The channels of one packet that differ from the last seen ones, into
  // the last-seen bytes, the received values and the changed flags.
  void store_changed(int universe, const std::uint8_t* data, int length);
  // Lists a universe whose received values (node lock held) or last-seen
  // bytes (the worker's) a packet may change, once until the next reset, so
  // that a reset clears only those.
  void list_received_universe(int universe);
  // Puts the fill back where the last send tick wrote (all of the buffer when the fill changed).
  void restore_send_fill();
  void list_written_universe(int universe);
  void list_seen_universe(int universe);
  // The saved fill in either of its forms (artnet_saved_form.cpp).
  void read_dmx_fill(std::istream& in);

  mutable std::recursive_mutex node_mutex_;
  mutable std::recursive_mutex fixture_mutex_;
  artnet_fixture_manager fixture_manager_;
  timing::rate_counter receive_rate_{"artnet receive", 1.0, false};
  timing::rate_counter send_rate_{"artnet send", 1.0, false};

  // A byte per channel of every universe (16 MiB each): zero pages until a
  // channel is used, as most runs use a few universes at most.
  zeroed_bytes received_values_;
  zeroed_bytes last_seen_;  // the worker's own
  zeroed_bytes changed_flags_;
  zeroed_bytes send_buffer_;
  // The universes whose received values and changed flags were written since
  // the last reset, and those whose last-seen bytes were (the worker's).
  std::vector<int> received_universes_, seen_universes_;
  std::vector<std::uint8_t> received_listed_, seen_listed_;
  // Outside the universes listed here, the send buffer holds this fill: a
  // send tick puts the fill back into those universes only, not into 16 MiB.
  std::uint8_t send_buffer_fill_ = 0;
  std::vector<int> written_universes_;
  std::vector<std::uint8_t> written_listed_;
  std::vector<std::uint8_t> send_flags_;
  // The universes whose flag went from 0 to set since the worker last sent.
  std::vector<int> flagged_universes_;
  std::map<int, std::map<int, dmx_value>> queued_writes_;  // main thread only

  // Receives and sends on the node's port (worker thread; opened by start).
  artnet_socket socket_;

  std::uint8_t dmx_fill_ = 255;
  std::atomic<bool> clear_request_{false};
  int port_ = default_port;
  std::int64_t last_poll_time_ = 0;
  std::int64_t last_send_time_ = 0;
  std::int64_t last_receive_time_ = 0;
  int preview_universe_ = 0;
  bool enabled_ = true;
  bool server_enabled_ = false;
  bool always_receive_ = false;
  // Read on every packet without the lock: a log line is built only when it is on.
  std::atomic<bool> console_log_{false};
  bool usb_mode_ = false;
  bool running_ = false;
  bool finished_ = true;
  int adapter_id_ = 0;
  socket::Socket::Adapter adapter_;
  std::vector<socket::Socket::Adapter> adapters_;
  unsigned update_frequency_ = 30;
  std::string universe_expression_ = "all";
  std::set<int> monitored_universes_;  // empty: every universe
  std::atomic<std::uint32_t> filter_generation_{0};
  // The receive side's copy of the monitored universes (a byte each).
  std::vector<std::uint8_t> taken_filter_;
  bool taken_filter_all_ = true;
  std::uint32_t taken_generation_ = 0;
  // A batch's datagrams (the worker's).
  std::vector<artnet_socket::received> batch_;
  // The ports the poll replies offer, and the universes the last send tick
  // flagged (node lock).
  std::vector<offered_port> offered_ports_{{0, true, true}};
  std::vector<int> tick_universes_;
  std::size_t reported_port_overflow_ = 0;
  // Whether any Art-Net mapping reads the node: the receive side matches
  // changed frames against the mappings only then (until the first update
  // says, it does).
  std::atomic<bool> maps_dmx_{true};
  clock_function clock_ms_;
  std::uint64_t cycles_ = 0;
  std::atomic<std::uint64_t> received_packets_{0};
  std::uint64_t sending_cycles_ = 0;

  // The panel (main thread).
  int oglui_base_id_ = -999999999;
  std::vector<std::string> number_texts_;  // "0" to "512"
  std::vector<oglui::label*> viewer_cells_;
  std::string refreshed_expression_;  // the expression at the previous refresh
  int shown_universe_ = 0;            // the universe the viewer cells show
};

}  // namespace oxel::io
