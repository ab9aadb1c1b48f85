#include "header/cluster_transport.h"

#include <cstdlib>
#include <sstream>

#include "header/varelo_model.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_stream.h"
#include "oxel/media/p2p_transfer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_update_event.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/socket/network_communication.h"
#include "oxel/timing/clock.h"

namespace oxel {

namespace {

constexpr int event_text = 1;
constexpr int mouse_text = 12;

// Whether a forwarded text may change the show's state here before the
// master has it: a show event or the frame rate (a pointer on the timeline
// only seeks, which a follower leaves to the master).
bool moves_the_show(const std::string& text) {
  std::istringstream in(text);
  int kind = 0;
  if (!(in >> kind) || kind != event_text) return false;
  oglui::event e;
  if (!oglui::event::read(in, e)) return false;
  const int id = e.id > varelo_model::remote_offset ? e.id - varelo_model::remote_offset : e.id;
  return (id >= 20000000 && id <= 119999999) || id == 10003038;
}

// The adapter the show clocks of the cluster talk on: the one of the
// -subnet choice, else the one holding this server's cluster address, else
// the system's default (network id 0).
std::uint32_t clock_network_id(std::uint32_t subnet, const std::string& local_address) {
  if (subnet != 0) return subnet;
  if (local_address.empty()) return 0;
  for (const socket::Socket::Adapter& adapter :
       singleton<socket::network_adapter_manager>::get_instance()->get_adapters())
    if (adapter.address == local_address) return adapter.subnet;
  return 0;
}

}  // namespace

cluster_transport::cluster_transport(socket::network_communication& service, varelo_model& model)
    : service_(service), model_(model), channel_(static_cast<std::int32_t>(media::transfer_hash(channel_name))) {
  service_.register_handler(channel_, [this](const std::string& message, const std::string& sender) {
    // A link to this server's own host brings its own commands back: they were applied here already.
    if (sender == service_.get_local_host()) return;
    std::lock_guard lock(received_mutex_);
    received_.push_back(message);
  });
}

cluster_transport::~cluster_transport() { service_.remove_handler(channel_); }

void cluster_transport::send(const std::string& text) {
  if (moves_the_show(text)) hold_until_ms_ = timing::get_precise_time_ms() + command_hold_ms;
  service_.send_message(channel_, text);
}

std::size_t cluster_transport::pending() const {
  std::lock_guard lock(received_mutex_);
  return received_.size();
}

std::uint32_t cluster_transport::cluster_id_of(const std::vector<std::string>& hosts) {
  if (hosts.size() < 2) return 0;
  std::string joined;
  for (const std::string& host : hosts) joined += host + "\n";
  const std::uint32_t id = media::transfer_hash(joined);
  return id != 0 ? id : 1;
}

bool cluster_transport::is_master_of(const std::vector<std::string>& hosts, const std::string& local_host) {
  return !hosts.empty() && hosts.front() == local_host;
}

void cluster_transport::update(show::show_interface* show) {
  std::deque<std::string> texts;
  {
    std::lock_guard lock(received_mutex_);
    texts.swap(received_);
  }
  for (const std::string& text : texts) apply(text);
  if (show != nullptr) keep_clock(*show);
}

void cluster_transport::apply(const std::string& text) {
  std::istringstream in(text);
  int kind = 0;
  in >> kind;
  if (kind == event_text) {
    oglui::event e;
    if (!oglui::event::read(in, e) || e.id <= varelo_model::remote_offset) {
      log_warning.begin_message("") << "Cluster : a forwarded command that is no remote event was dropped"
                                    << log_end;
      return;
    }
    model_.oglui_callback(e);
    return;
  }
  if (kind == mouse_text) {
    oglui::mouse_event m;
    if (!oglui::read_mouse_data(in, m)) {
      log_warning.begin_message("") << "Cluster : an unreadable forwarded pointer event was dropped" << log_end;
      return;
    }
    model_.route_mouse_event(m, true);
    return;
  }
  // Texts such as the ring's "remove_server_from_ring" have no receiver here.
  log_info.begin_message("") << "Cluster : a forwarded text of " << text.size() << " bytes has no receiver"
                             << log_end;
}

void cluster_transport::set_up_clock_network(show::show_interface& show) {
  show::time_engine& clock = show.get_show_data().master_clock;
  clock.set_network_id(clock_network_id(model_.get_subnet(), service_.get_local_address()));
  if (const char* port = std::getenv("VARELO_TEST_SYNC_PORT"); port != nullptr && *port != '\0')
    clock.set_sync_port(std::atoi(port));
  clock.setup_network(clock.get_multicast_mode() != 0);
  clock.start_sync_listener();
  // Reports taken before the listener ran were read once per frame, so
  // their arrival moments are late by up to a frame: a follower that seeks
  // to one lands that far behind. The listener's reports are on time.
  clock.take_master_report();
  clock.take_peer_report();
  network_set_up_ = true;
  opened_ms_ = timing::get_precise_time_ms();
  log_info.begin_message("") << "Cluster : show clock sync as the " << (clock.is_master() ? "master" : "follower")
                             << " on " << clock.get_sync_address() << " port " << clock.get_sync_port() << log_end;
}

void cluster_transport::keep_clock(show::show_interface& show) {
  show::time_engine& clock = show.get_show_data().master_clock;
  const std::int64_t now_ms = timing::get_precise_time_ms();
  if (first_update_) {
    // Started with -freerun_master: the master whatever the host list says.
    forced_master_ = clock.is_master();
    first_update_ = false;
  }
  const std::vector<std::string> hosts = service_.get_hosts();
  cluster_id_ = cluster_id_of(hosts);
  // A server alone is no cluster's master: it sends no clock nor free-run
  // table to a network that no other server listens on.
  const bool master = forced_master_ || (cluster_id_ != 0 && is_master_of(hosts, service_.get_local_host()));
  clock.set_master(master);
  clock.set_cluster_id(cluster_id_);
  // Nothing to keep in step before another server is linked (and nothing is
  // sent to nobody).
  if (cluster_id_ == 0 || service_.get_connected_hosts().empty()) return;
  if (!network_set_up_) set_up_clock_network(show);
  const int sequence_id = show.get_show_data().sequence_iface.current_sequence_id;
  const double now_us = timing::get_precise_time_us();
  if (master) {
    // A master started while the others play takes their time once.
    if (now_ms < hold_until_ms_) master_joined_ = true;
    const auto peer = clock.take_peer_report();
    if (!master_joined_ && now_ms - opened_ms_ <= master_join_ms && peer) {
      master_joined_ = true;
      if (peer->clock.playing()) adopt(show, *peer, now_us);
    }
    clock.send_clock(sequence_id);
    return;
  }
  clock.send_clock(sequence_id);
  const auto report = clock.take_master_report();
  if (!report) return;
  if (now_ms < hold_until_ms_) {
    // Until the master's reports show the command given here, or the hold ends.
    const double speed = report->clock.playing() ? report->clock.play_speed : 0.0;
    if (speed != clock.get_running_speed() || report->clock.sequence_id != sequence_id ||
        static_cast<int>(report->clock.frame_rate) != clock.get_frame_rate())
      return;
    hold_until_ms_ = 0;
  }
  adopt(show, *report, now_us);
}

void cluster_transport::adopt(show::show_interface& show, const show::time_engine::master_report& report,
                              double now_us) {
  show::show_data& data = show.get_show_data();
  show::time_engine& clock = data.master_clock;
  bool changed = false;
  const int rate = static_cast<int>(report.clock.frame_rate);
  if (rate != clock.get_frame_rate()) {
    show.set_frame_rate(rate);
    changed = true;
  }
  const int sequence_id = report.clock.sequence_id;
  if (sequence_id >= 0 && sequence_id != data.sequence_iface.current_sequence_id &&
      data.sequence_iface.find_sequence(sequence_id) != nullptr) {
    data.sequence_iface.set_current_sequence(sequence_id);
    show.get_time_line().refresh_sequence_list(show.get_time_line().sequence_list_locked);
    changed = true;
  }
  double speed = report.clock.playing() ? report.clock.play_speed : 0.0;
  // A clock never started moves at no speed, whatever speed it holds: a
  // playing master starts it through the show's own command.
  if (speed != clock.get_running_speed()) {
    // As the show's own play and pause commands set it: clock, timeline, layers.
    show::type::show_update_event set_speed;
    set_speed.kind = show::type::show_update_event::set_play_speed;
    set_speed.data = &speed;
    show.on_update_event(set_speed);
    changed = true;
  }
  if (changed) follower_.reset();
  const show::clock_follower::step step = follower_.decide(clock, report, now_us);
  show::clock_follower::apply(clock, step, now_us);
  if (step.seek) show.on_time_set();
}

}  // namespace oxel
