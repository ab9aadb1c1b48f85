// Two servers of one cluster in one process: each a media system with its
// network manager and a cluster service of its own on 127.0.0.1 and a port
// of its own, linked as the program links them.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/socket/network_communication.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

media sized(const std::string& name, std::uint64_t size) {
  media item = media::make_named(name);
  item.create_property(media_property_size);
  item.set_property_value(media_property_size, size);
  return item;
}

bool net_of(const media_library& library, const std::string& name) {
  const media item = library.get_media(name);
  return item.has_property(media_property_net) && item.get_property_value<bool>(media_property_net);
}

int free_loopback_port() {
  oxel::test::raw_fd probe = oxel::test::listen_on_loopback();
  return probe ? oxel::test::local_port_of(probe.get()) : 0;
}

class media_network_sync : public ::testing::Test {
 protected:
  void SetUp() override {
    const int alpha_port = free_loopback_port();
    const int beta_port = free_loopback_port();
    ASSERT_NE(alpha_port, 0);
    ASSERT_NE(beta_port, 0);
    const std::string config = "<hosts_list> alpha beta </hosts_list> <host_addresses> alpha 127.0.0.1 " +
                               std::to_string(alpha_port) + " 6201 beta 127.0.0.1 " +
                               std::to_string(beta_port) + " 6202 </host_addresses>";
    std::ofstream(folder_.file("alpha.dat")) << config;
    std::ofstream(folder_.file("beta.dat")) << config;
    alpha_link_ = std::make_unique<socket::network_communication>(55504, folder_.file("alpha.dat"));
    beta_link_ = std::make_unique<socket::network_communication>(55504, folder_.file("beta.dat"));
    alpha_link_->set_local_host("alpha");
    beta_link_->set_local_host("beta");
    for (media_system* system : {&alpha_, &beta_}) {
      system->get_network_manager().set_timer_enabled(false);
      system->get_network_manager().initialize();
    }
    alpha_.get_network_manager().set_local_name("alpha");
    beta_.get_network_manager().set_local_name("beta");
    alpha_.get_network_manager().set_remotes({"beta"}, {"127.0.0.1:6202"});
    beta_.get_network_manager().set_remotes({"alpha"}, {"127.0.0.1:6201"});
  }
  void TearDown() override {
    // The media systems leave their services before the services go.
    alpha_.set_network(nullptr);
    beta_.set_network(nullptr);
  }

  void link() {
    alpha_.set_network(alpha_link_.get());
    beta_.set_network(beta_link_.get());
    for (socket::network_communication* service : {alpha_link_.get(), beta_link_.get()}) {
      service->enable_links(true);
      service->start(nullptr);
    }
  }

  // Runs both managers' 100 ms steps until `condition` holds (at most 15 s).
  bool step_until(const std::function<bool()>& condition) {
    for (int round = 0; round < 300; ++round) {
      alpha_.get_network_manager().update();
      beta_.get_network_manager().update();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  test::temp_folder folder_;
  std::unique_ptr<socket::network_communication> alpha_link_;
  std::unique_ptr<socket::network_communication> beta_link_;
  media_system alpha_;
  media_system beta_;
};

// Each server announces its library when the other links, then only what
// changes; a media only the other holds shows as a name-only placeholder,
// and Net is set where both hold a media.
TEST_F(media_network_sync, linked_servers_see_each_others_library_and_follow_its_changes) {
  media_library& a = alpha_.get_media_library();
  media_library& b = beta_.get_media_library();
  a.add_media(sized("Alpha Only.mov", 5));
  a.add_media(sized("shared.mov", 7));
  b.add_media(sized("shared.mov", 7));
  b.add_media(sized("beta_only.png", 3));
  link();

  ASSERT_TRUE(step_until([&] {
    return b.has_media("alpha only.mov") && a.has_media("beta_only.png") && net_of(a, "shared.mov") &&
           net_of(b, "shared.mov");
  }));
  // The placeholder keeps the name as its holder wrote it, has no size and is not everywhere.
  EXPECT_EQ(b.get_media("alpha only.mov").get_name(), "Alpha Only.mov");
  EXPECT_FALSE(b.get_media("alpha only.mov").has_property(media_property_size));
  EXPECT_FALSE(net_of(b, "alpha only.mov"));
  EXPECT_FALSE(net_of(a, "beta_only.png"));
  EXPECT_FALSE(net_of(a, "alpha only.mov"));
  const media_library* copy = beta_.get_network_manager().find_client_library("alpha");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_media("shared.mov").get_property_value<std::uint64_t>(media_property_size), 7u);

  // A media added on alpha reaches beta as a placeholder; one removed goes away there.
  a.add_media(sized("late.mov", 11));
  a.remove_media("Alpha Only.mov");
  ASSERT_TRUE(step_until([&] { return b.has_media("late.mov") && !b.has_media("alpha only.mov"); }));
  EXPECT_FALSE(net_of(b, "late.mov"));
  // Once beta holds it too, it is everywhere on both.
  b.add_media(sized("late.mov", 11));
  ASSERT_TRUE(step_until([&] { return net_of(a, "late.mov") && net_of(b, "late.mov"); }));
  // A placeholder that the library loses (as a refresh of its folders drops
  // it) comes back while alpha holds the media.
  ASSERT_TRUE(b.has_media("beta_only.png"));
  a.remove_media("beta_only.png");
  ASSERT_TRUE(step_until([&] { return a.has_media("beta_only.png"); }));
  EXPECT_FALSE(a.get_media("beta_only.png").has_property(media_property_size));
}

// Without a link, the announcements are built and kept but nothing leaves;
// a message from a server that is not listed keeps its copy out of the merge.
TEST_F(media_network_sync, an_unlisted_sender_does_not_count_among_the_holders) {
  media_library& a = alpha_.get_media_library();
  a.add_media(sized("shared.mov", 7));
  media_network_manager& network = alpha_.get_network_manager();
  network.update();
  ASSERT_FALSE(network.get_sent_messages().empty());
  EXPECT_EQ(network.get_sent_messages().back().rfind("<sync_medias>", 0), 0u);
  network.on_network_message(
      "<sync_library>\n<media>\n<name>\nshared.mov\n</name>\n<size>\n7\n</size>\n</media>\n<media>\n<name>\n"
      "stray.mov\n</name>\n<size>\n2\n</size>\n</media>\n</sync_library>\n",
      "intruder");
  network.update();
  EXPECT_FALSE(a.has_media("stray.mov"));
  EXPECT_FALSE(net_of(a, "shared.mov"));  // beta, which is listed, has not said it holds it
  network.on_network_message(
      "<sync_library>\n<media>\n<name>\nshared.mov\n</name>\n<size>\n7\n</size>\n</media>\n</sync_library>\n",
      "beta");
  network.update();
  EXPECT_TRUE(net_of(a, "shared.mov"));
}

}  // namespace
}  // namespace oxel::media
