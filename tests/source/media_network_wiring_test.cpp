// The application model's cluster: the project's stations become the media
// network manager's other servers with the addresses the cluster
// communication knows, and whichever project is loaded talks through it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "header/varelo_model.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/socket/network_communication.h"
#include "platform/os/machine.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/temp_folder.h"

namespace {

int free_loopback_port() {
  oxel::test::raw_fd probe = oxel::test::listen_on_loopback();
  return probe ? oxel::test::local_port_of(probe.get()) : 0;
}

// The model of a server that goes by "here", in a folder whose cluster
// configuration gives addresses and ports to "here" and "beta".
class model_cluster : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    std::filesystem::create_directory("config");
    own_port_ = free_loopback_port();
    beta_port_ = free_loopback_port();
    std::ofstream("config/network_config.dat")
        << "<hosts_list> here </hosts_list>\n<host_addresses>\nhere 127.0.0.1 " << own_port_ << " 7001\nbeta 127.0.0.1 "
        << beta_port_ << " 7002\n</host_addresses>\n";
    platform::os::set_host_name("here");
  }
  void TearDown() override {
    platform::os::set_host_name("");
    std::filesystem::current_path(previous_);
  }

  oxel::test::temp_folder folder_;
  std::filesystem::path previous_;
  int own_port_ = 0;
  int beta_port_ = 0;
};

TEST_F(model_cluster, the_stations_become_the_media_servers_once_their_address_is_known) {
  oxel::varelo_model model;
  ASSERT_EQ(model.get_local_station_key(), "here");
  model.get_data().add_station("beta");
  model.get_data().add_station("localhost");  // no entry: known once its name is looked up
  model.get_data().update_station_keys();
  oxel::media::media_network_manager& network = model.get_data().get_media_system().get_network_manager();

  // Before the cluster communication is open nothing changes.
  model.update_media_servers();
  EXPECT_TRUE(network.get_remote_names().empty());
  EXPECT_EQ(model.get_data().get_media_system().get_network(), nullptr);

  model.open_cluster_communication();
  oxel::socket::network_communication* service = model.get_network_communication();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(model.get_data().get_media_system().get_network(), service);
  EXPECT_EQ(network.get_network_communication(), service);
  model.update_media_servers();
  // beta's address stands in the file; localhost's is known once the
  // service's thread looked it up, which it may have done already.
  const std::vector<std::string> names = network.get_remote_names();
  const std::vector<std::string> addresses = network.get_remote_addresses();
  ASSERT_FALSE(names.empty());
  ASSERT_EQ(addresses.size(), names.size());
  EXPECT_EQ(names.front(), "beta");
  EXPECT_EQ(addresses.front(), "127.0.0.1:7002");
  EXPECT_LE(names.size(), 2u);
  EXPECT_EQ(network.get_local_address(), "127.0.0.1:7001");
  // Every other station is a host the service links to; it listens on its own entry's port.
  const std::vector<std::string> hosts = service->get_hosts();
  EXPECT_NE(std::find(hosts.begin(), hosts.end(), "beta"), hosts.end());
  EXPECT_NE(std::find(hosts.begin(), hosts.end(), "localhost"), hosts.end());
  ASSERT_TRUE(oxel::test::wait_until([&] { return service->get_listening_port() == own_port_; }, 5000));

  // The service looks the other name up when it keeps its links; then it joins, without a port of its own.
  ASSERT_TRUE(oxel::test::wait_until(
      [&] {
        model.update_media_servers();
        return network.get_remote_names().size() == 2;
      },
      10000));
  EXPECT_EQ(network.get_remote_names(), (std::vector<std::string>{"beta", "localhost"}));
  EXPECT_EQ(network.get_remote_addresses(), (std::vector<std::string>{"127.0.0.1:7002", "127.0.0.1"}));

  // A new project talks through the same service, whose hosts are this
  // station alone; its servers are its own stations.
  model.reset_project();
  EXPECT_EQ(service->get_hosts(), std::vector<std::string>{model.get_local_station_key()});
  oxel::media::media_network_manager& fresh = model.get_data().get_media_system().get_network_manager();
  EXPECT_EQ(fresh.get_network_communication(), service);
  model.get_data().update_station_keys();
  model.update_media_servers();
  EXPECT_TRUE(fresh.get_remote_names().empty());
}

}  // namespace
