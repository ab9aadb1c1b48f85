// The cluster communication of the running program and the media network
// manager of the project's media system: which servers share the media, at
// which addresses, and through which service their messages travel.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "header/cluster_transport.h"
#include "header/varelo_model.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/fx/light_point_tracker_fx.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_communication.h"

namespace oxel {

namespace {

// The value the cluster communication keeps beside its ports.
constexpr int communication_value = 55504;

// An address, with the host's first transfer port when it has its own.
std::string transfer_endpoint(const std::string& address, int transfer_port) {
  return transfer_port > 0 ? address + ":" + std::to_string(transfer_port) : address;
}

}  // namespace

socket::network_communication& varelo_model::communication() {
  if (communication_ == nullptr) communication_ = std::make_unique<socket::network_communication>(communication_value);
  return *communication_;
}

void varelo_model::open_cluster_communication() {
  if (cluster_open_) return;
  socket::network_communication& service = communication();
  service.enable_links(true);
  service.start(nullptr);
  cluster_open_ = true;
  if (const std::optional<std::string> address = service.get_light_point_address())
    media::fx::light_point_tracker_fx::set_listen_address(*address);
  // The tracked cameras' poses go to that address, and every server of the
  // cluster takes them in.
  if (const std::optional<std::string> address = service.get_rt_calibration_address()) {
    calibration::real_time_calibration& real_time =
        singleton<calibration::structured_light_auto_calibration>::get_instance()->get_real_time_calibration();
    real_time.set_destination_address(*address);
    if (const std::optional<int> port = service.get_rt_calibration_port()) real_time.set_port(*port);
    real_time.listen("");
  }
  log_info.begin_message("") << "Cluster communication started as " << service.get_local_host() << log_end;
  // The commands given here reach the other servers, theirs come here.
  cluster_transport_ = std::make_unique<cluster_transport>(service, *this);
  set_cluster_hook([transport = cluster_transport_.get()](const std::string& text) { transport->send(text); });
  wire_media_network();
}

void varelo_model::wire_media_network() {
  if (!cluster_open_ || communication_ == nullptr) return;
  data_->get_media_system().set_network(communication_.get());
  // The servers and this server's transfer endpoint are known before the
  // import lanes start listening.
  update_media_servers();
}

void varelo_model::update_media_servers() {
  if (!cluster_open_ || communication_ == nullptr) return;
  socket::network_communication& service = *communication_;
  const std::string local = data_->get_local_varelo();
  std::vector<std::string> names;
  std::vector<std::string> addresses;
  for (const std::string& key : data_->get_station_keys()) {
    if (key == local) continue;
    service.add_host(key);
    const std::string address = service.lookup_host(key);
    if (address.empty()) continue;
    names.push_back(key);
    addresses.push_back(transfer_endpoint(address, service.get_host_transfer_port(key)));
  }
  media::media_network_manager& network = data_->get_media_system().get_network_manager();
  if (network.get_remote_names() != names || network.get_remote_addresses() != addresses)
    network.set_remotes(std::move(names), std::move(addresses));
  const std::string own_host = service.get_local_host();
  const std::string own_address = service.get_local_address();
  const std::string own = own_address.empty() ? std::string()
                                              : transfer_endpoint(own_address, service.get_host_transfer_port(own_host));
  if (network.get_local_address() != own) network.set_local_address(own);
}

}  // namespace oxel
