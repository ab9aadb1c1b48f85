// The commands of one server reach the others of its cluster: what the model
// forwards travels on the cluster channel, what another server forwards is
// applied once as a remote event and not sent back; the master and the
// cluster follow from the host list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "header/cluster_transport.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_cue_modules.h"
#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/cue.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/timing/time.h"
#include "header/varelo_model.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_level.h"
#include "oxel/media/p2p_transfer.h"
#include "oxel/show/clock/show_clock_datagram.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/timing/clock.h"
#include "oxel/socket/network_communication.h"
#include "platform/os/machine.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using oxel::cluster_transport;

int free_loopback_port() {
  oxel::test::raw_fd probe = oxel::test::listen_on_loopback();
  return probe ? oxel::test::local_port_of(probe.get()) : 0;
}

std::string event_text(int id, int i_value = 0) {
  oxel::oglui::event e(0, id, i_value);
  std::ostringstream text;
  text << 1 << "\n";
  oxel::oglui::event::write(text, e);
  return text.str();
}

int event_id_of(const std::string& text) {
  std::istringstream in(text);
  int kind = 0;
  oxel::oglui::event e;
  if (!(in >> kind) || kind != 1 || !oxel::oglui::event::read(in, e)) return -1;
  return e.id;
}

// The model of "here" and the test's own service "beta", linked on loopback.
class cluster_commands : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(folder_.path());
    fs::create_directory("config");
    // The show clocks' datagrams go to no fixed port.
    setenv("VARELO_TEST_SYNC_PORT", "0", 1);
    const int here_port = free_loopback_port();
    const int beta_port = free_loopback_port();
    std::ostringstream config;
    config << "<hosts_list>\n" << host_list() << "</hosts_list>\n<host_addresses>\nhere 127.0.0.1 " << here_port
           << " 7001\nbeta 127.0.0.1 " << beta_port << " 7002\n</host_addresses>\n";
    std::ofstream("config/network_config.dat") << config.str();
    std::ofstream("beta_config.dat") << config.str();
    platform::os::set_host_name("here");
    model_ = std::make_unique<oxel::varelo_model>();
    model_->attach_show(&show_);
    model_->open_cluster_communication();
    beta_ = std::make_unique<oxel::socket::network_communication>(55504, "beta_config.dat");
    beta_->set_local_host("beta");
    beta_->register_handler(channel(), [this](const std::string& text, const std::string& sender) {
      std::lock_guard lock(mutex_);
      if (sender == "here") received_.push_back(text);
    });
    beta_->enable_links(true);
    beta_->start(nullptr);
  }
  // The hosts in their order, one a line: the first is the master.
  virtual std::string host_list() const { return "here\nbeta\n"; }
  void TearDown() override {
    beta_.reset();
    model_->attach_show(nullptr);
    model_.reset();
    unsetenv("VARELO_TEST_SYNC_PORT");
    platform::os::set_host_name("");
    fs::current_path(previous_);
  }
  static std::int32_t channel() {
    return static_cast<std::int32_t>(oxel::media::transfer_hash(cluster_transport::channel_name));
  }
  std::vector<std::string> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  bool linked() {
    const auto here = model_->get_network_communication()->get_connected_hosts();
    return here.size() == 1 && here.front() == "beta" && beta_->get_connected_hosts().size() == 1;
  }
  // beta sends a text; the model applies what arrived on its next frame.
  void from_beta(const std::string& text) {
    cluster_transport* transport = model_->get_cluster_transport();
    const std::size_t before = transport->pending();
    beta_->send_message(channel(), text);
    ASSERT_TRUE(oxel::test::wait_until([&] { return transport->pending() > before; }));
    transport->update(&show_);
  }

  oxel::test::temp_folder folder_;
  fs::path previous_;
  oxel::show::show_interface show_;
  std::unique_ptr<oxel::varelo_model> model_;
  std::unique_ptr<oxel::socket::network_communication> beta_;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

TEST_F(cluster_commands, a_command_given_here_reaches_beta_and_becomes_the_shows_own_command) {
  ASSERT_TRUE(oxel::test::wait_until([&] { return linked(); }, 10000));
  // Space on a paused show: it plays here, and beta is told the show's own play command.
  show_.get_show_data().master_clock.pause();
  oxel::oglui::event play(0, 10003064, 0);
  model_->oglui_callback(play);
  EXPECT_NE(show_.get_show_data().master_clock.get_play_speed(), 0.0);
  ASSERT_TRUE(oxel::test::wait_until([&] { return !received().empty(); }));
  EXPECT_EQ(event_id_of(received().front()), oxel::varelo_model::remote_offset + 20001015);
  // A cue's own events stay here, every server running its cues itself,
  // but for its transport, which the others take as the operator's.
  oxel::oglui::event contrast(0, 272, 0);
  contrast.d_value = 50;
  contrast.cue_trigger = true;
  model_->oglui_callback(contrast);
  oxel::oglui::event cue(0, 10003064, 0);
  cue.cue_trigger = true;
  model_->oglui_callback(cue);
  EXPECT_EQ(show_.get_show_data().master_clock.get_play_speed(), 0.0);
  oxel::oglui::event again(0, 10003064, 0);
  model_->oglui_callback(again);
  ASSERT_TRUE(oxel::test::wait_until([&] { return received().size() >= 3; }));
  EXPECT_EQ(event_id_of(received().at(1)), oxel::varelo_model::remote_offset + 20001016)
      << "the second text is the cue's pause, not its contrast";
  EXPECT_EQ(event_id_of(received().at(2)), oxel::varelo_model::remote_offset + 20001015) << "Space plays again";
}

// The ports the cluster's configuration saves come back as the model's
// triplet (TCP, UDP, UDP show control), its defaults before the service.
TEST_F(cluster_commands, the_saved_cluster_ports_are_the_models_triplet) {
  EXPECT_EQ(model_->get_output_triplet()[1], 55502);
  EXPECT_EQ(model_->get_output_triplet()[2], 55503);
  std::ofstream("config/network_config.dat", std::ios::app)
      << "<udp_port>\n47012\n</udp_port>\n<udp_show_control_port>\n47013\n</udp_show_control_port>\n";
  model_->get_network_communication()->read_config();
  EXPECT_EQ(model_->get_output_triplet()[1], 47012);
  EXPECT_EQ(model_->get_output_triplet()[2], 47013);
}

// What fires the show's play besides the operator: a cue that a cue or a cue
// clip started (its events carry the cue's flag), a graph's cue module, a
// mapping, the time code's auto play. Each reaches beta as the operator's
// does, through the toolkit as the program's controller hands events on.
TEST_F(cluster_commands, a_play_fired_by_a_cue_a_graph_a_mapping_or_the_time_code_reaches_beta) {
  ASSERT_TRUE(oxel::test::wait_until([&] { return linked(); }, 10000));
  oxel::oglui::oglui_interface* toolkit = oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  toolkit->set_event_callback([this](oxel::oglui::event& e) {
    model_->oglui_callback(e);
    return true;
  });
  struct callback_back {
    oxel::oglui::oglui_interface* toolkit;
    ~callback_back() { toolkit->set_event_callback(nullptr); }
  } back{toolkit};
  show_.set_ui_id_base(20000000);  // the program's timeline
  oxel::cue_interface& cues = *oxel::singleton<oxel::cue_interface>::get_instance();
  // Cue 7 presses Space.
  oxel::cue space;
  space.id = 7;
  space.name = "Space";
  space.event_list.emplace_back();
  space.event_list.back().event = oxel::oglui::event(0, 10003064, 0);
  space.event_list.back().execution_time = oxel::timing::time(0.0);
  cues.cues.push_back(space);
  struct cues_back {
    oxel::cue_interface& cues;
    ~cues_back() {
      cues.active_events.clear();
      cues.cues.clear();
    }
  } cues_gone{cues};

  oxel::graph::register_graph_module_types();  // as the program does at start
  oxel::graph::graph g("g", 0);
  oxel::show::time_code_list& codes = show_.get_show_data().time_codes;
  oxel::show::time_code_parameters* code = codes.create_time_code();
  struct road {
    const char* what;
    std::function<void()> fire;
  };
  const road roads[] = {
      {"a cue started by a cue",
       [&] {
         cues.start_cue(7, true);
         cues.update();
       }},
      {"a graph's cue module",
       [&] {
         oxel::graph::graph_module& m =
             *oxel::graph::graph_manager::create_graph_module(g, oxel::graph::graph_cue_module::type, "");
         m.get_auto_parameter_selection(0)->value = 7;
         m.find_slot(0)->value = std::make_shared<oxel::graph::graph_numeric_data>(1.0f);
         m.process(0);
         cues.update();
       }},
      {"a mapping",
       [&] {
         oxel::mapping::mapping_data m;
         m.external_device_type = "Keyboard";
         m.local_event.id = 10003064;
         m.local_event.item_type = oxel::oglui::type_button;
         m.local_event.event_type = 0;
         m.external_event.value = 1.0;
         oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->apply_mapping(m);
       }},
      {"the time code's auto play",
       [&] {
         oxel::show::time_line& line = show_.get_time_line();
         line.time_code_enabled = line.ltc_running = line.tc_auto = true;
         line.tc_id = code->id;
         line.play_speed = 0.0;
         // The code runs on, frame after frame, until the auto play presses Play.
         for (int frame = 1; frame <= 8; ++frame) {
           code->current_timecode = 1000000 + frame;
           line.update_ltc();
         }
         line.time_code_enabled = line.tc_auto = false;
       }},
  };
  for (const road& r : roads) {
    show_.get_show_data().master_clock.pause();
    const std::size_t before = received().size();
    r.fire();
    EXPECT_NE(show_.get_show_data().master_clock.get_play_speed(), 0.0) << r.what << ": plays here";
    ASSERT_TRUE(oxel::test::wait_until([&] { return received().size() > before; })) << r.what;
    EXPECT_EQ(event_id_of(received().at(before)), oxel::varelo_model::remote_offset + 20001015) << r.what;
  }
}

TEST_F(cluster_commands, a_command_from_beta_is_applied_once_and_not_sent_back) {
  ASSERT_TRUE(oxel::test::wait_until([&] { return linked(); }, 10000));
  // The frame rate chosen on beta: 25 frames per second here.
  from_beta(event_text(oxel::varelo_model::remote_offset + 10003038, 10003044));
  EXPECT_EQ(show_.get_show_data().master_clock.get_frame_rate(), 25000);
  // beta's play: the show's own play command, run as a remote event.
  from_beta(event_text(oxel::varelo_model::remote_offset + 20001015));
  EXPECT_NE(show_.get_show_data().master_clock.get_play_speed(), 0.0);
  // Nothing went back: the next text beta gets is the next command given here.
  oxel::oglui::event local(0, 10003038, 10003046);
  model_->oglui_callback(local);
  ASSERT_TRUE(oxel::test::wait_until([&] { return !received().empty(); }));
  EXPECT_EQ(event_id_of(received().front()), oxel::varelo_model::remote_offset + 10003038);
  EXPECT_EQ(received().size(), 1u);

  // A text that is no remote event, or not an event at all, changes nothing.
  oxel::test::log_capture log;
  from_beta(event_text(10003038, 10003044));
  EXPECT_EQ(show_.get_show_data().master_clock.get_frame_rate(), 30000);
  EXPECT_EQ(log.count(oxel::WARNING, "no remote event was dropped"), 1);
  from_beta("1\n<oglui_event");
  EXPECT_EQ(log.count(oxel::WARNING, "no remote event was dropped"), 2);
}

TEST_F(cluster_commands, the_first_host_is_the_master_and_a_lone_server_has_no_cluster) {
  EXPECT_EQ(cluster_transport::cluster_id_of({}), 0u);
  EXPECT_EQ(cluster_transport::cluster_id_of({"here"}), 0u);
  const std::uint32_t id = cluster_transport::cluster_id_of({"here", "beta"});
  EXPECT_NE(id, 0u);
  EXPECT_NE(cluster_transport::cluster_id_of({"beta", "here"}), id);
  EXPECT_TRUE(cluster_transport::is_master_of({"here", "beta"}, "here"));
  EXPECT_FALSE(cluster_transport::is_master_of({"here", "beta"}, "beta"));
  EXPECT_FALSE(cluster_transport::is_master_of({}, "here"));
  // The model's show clock takes its part on the first frame once linked.
  oxel::test::log_capture log;
  model_->get_cluster_transport()->update(&show_);
  const oxel::show::time_engine& clock = show_.get_show_data().master_clock;
  EXPECT_FALSE(clock.is_sync_listener_running()) << "nobody to keep in step with yet";
  ASSERT_TRUE(oxel::test::wait_until([&] { return linked(); }, 10000));
  model_->get_cluster_transport()->update(&show_);
  EXPECT_TRUE(clock.is_master());
  EXPECT_EQ(clock.get_cluster_id(), id);
  EXPECT_TRUE(clock.is_sync_listener_running());
  EXPECT_EQ(log.count(oxel::INFO, "show clock sync as the master"), 1);

  // A master just started, while beta plays at 42 s: it takes beta's time and plays on.
  oxel::show::time_engine& own = show_.get_show_data().master_clock;
  own.pause();
  oxel::show::show_clock_datagram playing;
  playing.sender_id = 99;
  playing.sequence = 1;
  playing.cluster_id = id;
  playing.time_us = 42000000;
  playing.play_speed = 1.0;
  playing.flags = oxel::show::show_clock_datagram::flag_playing;
  playing.frame_rate = 30000;
  playing.sequence_id = show_.get_show_data().sequence_iface.current_sequence_id;
  ASSERT_TRUE(own.accept_clock_datagram(playing.encode(), oxel::timing::get_precise_time_us()));
  model_->get_cluster_transport()->update(&show_);
  EXPECT_TRUE(own.is_running());
  EXPECT_NEAR(own.get_current_time().get_usec(), 42e6, 0.5e6);
  // Once only: a later report of beta's leaves the master's time alone.
  playing.sequence = 2;
  playing.time_us = 90000000;
  ASSERT_TRUE(own.accept_clock_datagram(playing.encode(), oxel::timing::get_precise_time_us()));
  model_->get_cluster_transport()->update(&show_);
  EXPECT_LT(own.get_current_time().get_usec(), 60e6);
}

// Beta is the master here: "here" follows its clock.
class cluster_follower : public cluster_commands {
 protected:
  std::string host_list() const override { return "beta\nhere\n"; }
};

oxel::show::show_clock_datagram master_clock_at(std::uint32_t cluster, std::uint32_t sequence, std::int64_t time_us,
                                                int sequence_id) {
  oxel::show::show_clock_datagram clock;
  clock.sender_id = 77;
  clock.sequence = sequence;
  clock.cluster_id = cluster;
  clock.time_us = time_us;
  clock.play_speed = 1.0;
  clock.flags = oxel::show::show_clock_datagram::flag_playing | oxel::show::show_clock_datagram::flag_master;
  clock.frame_rate = 30000;
  clock.sequence_id = sequence_id;
  return clock;
}

// Before its listener runs, the clock takes the master's reports once per
// frame, so their arrival moments are late: the follower joins on the first
// report its listener takes, not on one of those.
TEST_F(cluster_follower, joins_on_the_listeners_reports_not_on_one_read_before_it_ran) {
  oxel::show::time_engine& own = show_.get_show_data().master_clock;
  own.pause();
  const int sequence_id = show_.get_show_data().sequence_iface.current_sequence_id;
  const std::uint32_t id = cluster_transport::cluster_id_of({"beta", "here"});
  model_->get_cluster_transport()->update(&show_);
  ASSERT_EQ(own.get_cluster_id(), id);
  ASSERT_FALSE(own.is_sync_listener_running());
  ASSERT_TRUE(own.accept_clock_datagram(master_clock_at(id, 1, 42000000, sequence_id).encode(),
                                        oxel::timing::get_precise_time_us()));
  ASSERT_TRUE(oxel::test::wait_until([&] { return linked(); }, 10000));
  model_->get_cluster_transport()->update(&show_);
  ASSERT_TRUE(own.is_sync_listener_running());
  EXPECT_FALSE(own.is_master());
  EXPECT_FALSE(own.is_running()) << "followed a report read before the listener ran";
  EXPECT_LT(own.get_current_time().get_usec(), 1e6);

  // The next report (as the listener takes it): played, at its time.
  ASSERT_TRUE(own.accept_clock_datagram(master_clock_at(id, 2, 50000000, sequence_id).encode(),
                                        oxel::timing::get_precise_time_us()));
  model_->get_cluster_transport()->update(&show_);
  EXPECT_TRUE(own.is_running());
  EXPECT_NEAR(own.get_current_time().get_usec(), 50e6, 0.5e6);
}

// A follower whose show never started (a new or reset project at rest) or
// was paused: a playing master's report plays it through the show's own
// command, so its Timeline shows it playing with the clock.
TEST_F(cluster_follower, a_playing_master_plays_a_follower_at_rest_on_its_timeline_too) {
  oxel::show::time_engine& own = show_.get_show_data().master_clock;
  const int sequence_id = show_.get_show_data().sequence_iface.current_sequence_id;
  const std::uint32_t id = cluster_transport::cluster_id_of({"beta", "here"});
  model_->get_cluster_transport()->update(&show_);
  ASSERT_TRUE(oxel::test::wait_until([&] { return linked(); }, 10000)) << "the cluster's link";
  model_->get_cluster_transport()->update(&show_);
  ASSERT_TRUE(own.is_sync_listener_running());
  std::uint32_t sequence = 0;
  for (const bool never_started : {true, false}) {
    SCOPED_TRACE(never_started ? "never started" : "paused");
    if (never_started) show_.stop_at_start();
    else show_.get_show_data().master_clock.pause();
    if (!never_started) show_.get_time_line().set_play_speed(0.0);
    ASSERT_FALSE(own.is_running());
    ASSERT_TRUE(own.accept_clock_datagram(master_clock_at(id, ++sequence, 30000000, sequence_id).encode(),
                                          oxel::timing::get_precise_time_us()));
    model_->get_cluster_transport()->update(&show_);
    EXPECT_TRUE(own.is_running());
    EXPECT_EQ(own.get_running_speed(), 1.0);
    EXPECT_EQ(show_.get_time_line().play_speed, 1.0) << "the Timeline plays with the clock";
  }
}

}  // namespace
