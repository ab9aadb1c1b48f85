// The application's command handler: remote and triggered events, forwarding
// to other servers, station resolutions, show values and the power commands.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "header/varelo_model.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "oxel/socket/network_assistant_defs.h"
#include "platform/os/power.h"
#include "platform/os/process.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using oxel::varelo_model;

// Fixture with a real model whose surroundings are replaced: a fake clock, a simulated power
// backend, and recorders for quits, forwarded texts and saved paths. Tests push events through
// oglui_callback, move the clock when a fade matters, then read the recorders. The working
// directory is a temporary folder, so relative paths such as config/default_save.vrx land there.
class commands_test : public ::testing::Test {
 protected:
  // The folder, time source and power backend are in place before the model is built, so nothing
  // it reads at construction comes from the real machine's clock or power system.
  void SetUp() override {
    previous = fs::current_path();
    fs::create_directories(folder.file("config"));
    fs::current_path(folder.path());
    oxel::timing::set_time_source(clock.function());
    platform::os::register_power_backend(&power);
    model = std::make_unique<varelo_model>();
    model->attach_show(&show);
    model->set_quit_action([this] { ++quits; });
    model->set_cluster_hook([this](const std::string& text) { forwarded.push_back(text); });
    // This hook is static while the others belong to the model instance, so destroying the model
    // does not remove it.
    varelo_model::set_save_hook([this](const std::string& path) { saved.push_back(path); });
  }
  void TearDown() override {
    // The hook captures this fixture, so it must go before the fixture does.
    varelo_model::set_save_hook(nullptr);
    // The show is detached, then the model destroyed, while the clock and power backend are still
    // registered; only then are those two taken away.
    model->attach_show(nullptr);
    model.reset();
    platform::os::register_power_backend(nullptr);
    oxel::timing::set_time_source(nullptr);
    // Both managers are process-wide singletons, so their contents would otherwise carry over into
    // the next test.
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    // Leaves the temporary folder before the folder member is destroyed, which happens after
    // TearDown.
    fs::current_path(previous);
  }
  oxel::oglui::event command(int id, const std::string& s_value = {}, int i_value = 0) {
    oxel::oglui::event e(0, id, i_value);
    e.s_value = s_value;
    return e;
  }
  // Runs frames until a stored command acted (the fade takes a second).
  void let_fade_finish() {
    // Three steps of 600 ms make 1800 ms. The second frame, at 1200 ms, is already past the
    // one-second fade and the third is a spare.
    for (int i = 0; i < 3; ++i) {
      clock.advance_ms(600);
      model->timer_update();
    }
  }

  oxel::test::temp_folder folder;
  fs::path previous;
  oxel::test::fake_clock clock;
  platform::os::simulated_power_backend power;
  oxel::show::show_interface show;
  // Declared after the clock, power backend and show it uses, so it would be destroyed before them
  // even without the reset in TearDown.
  std::unique_ptr<varelo_model> model;
  int quits = 0;
  std::vector<std::string> forwarded;
  std::vector<std::string> saved;
};

TEST_F(commands_test, remote_triggered_and_local_events) {
  // A remote quit is marked as a network event, not forwarded again, and does nothing.
  oxel::oglui::event remote = command(1000000242);
  // The callback rewrites the caller's event: 1000000242 less the remote offset of 1000000000
  // leaves 242.
  model->oglui_callback(remote);
  EXPECT_EQ(remote.id, 242);
  EXPECT_TRUE(remote.network_event);
  EXPECT_FALSE(model->has_pending_command());
  EXPECT_TRUE(oxel::singleton<oxel::undo_manager>::get_instance()->is_enable_) << "undo comes back on";

  // A cue's event acts but is not forwarded; an external trigger's is.
  oxel::oglui::event cue = command(10003024, {}, 1);
  cue.cue_trigger = true;
  model->oglui_callback(cue);
  EXPECT_EQ(model->get_input_lock_mode(), 1);
  EXPECT_TRUE(forwarded.empty());
  // The value 0 differs from the mode 1 left by the cue, so the change proves that this event
  // acted as well as being forwarded.
  oxel::oglui::event external = command(10003024, {}, 0);
  external.external_trigger = true;
  model->oglui_callback(external);
  EXPECT_EQ(model->get_input_lock_mode(), 0);
  ASSERT_EQ(forwarded.size(), 1u);
  // A backward search from position 0 can only match at the very start, so this is a prefix test.
  EXPECT_EQ(forwarded[0].rfind("1\n<oglui_event>", 0), 0u) << forwarded[0];
  // 10003024 plus 1000000000 gives 1010003024, which a receiving server recognises as remote and
  // so does not forward again.
  EXPECT_NE(forwarded[0].find("1010003024"), std::string::npos) << "the id goes out raised";
  EXPECT_EQ(external.id, 10003024) << "the caller sees its own id again";

  // Consumed and negative events go nowhere.
  forwarded.clear();
  oxel::oglui::event consumed = command(42003);
  model->oglui_callback(consumed);
  // A consumed event is marked by having its id replaced with anonymous_id.
  EXPECT_EQ(consumed.id, varelo_model::anonymous_id);
  oxel::oglui::event negative = command(-5);
  model->oglui_callback(negative);
  EXPECT_TRUE(forwarded.empty());
}

TEST_F(commands_test, quit_asked_twice_during_the_fade_runs_at_once) {
  oxel::oglui::event quit = command(242);
  model->oglui_callback(quit);
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(model->has_pending_command());
  clock.advance_ms(300);
  oxel::oglui::event again = command(242);
  // Only 300 ms of the fade have passed and no timer_update runs here, so the quit action must be
  // called from inside this callback.
  model->oglui_callback(again);
  EXPECT_EQ(quits, 1);
}

TEST_F(commands_test, triple_output_resolutions_need_three_outputs) {
  Varelo::data& data = model->get_data();
  data.add_station("two");
  data.add_station("three");
  for (int i = 0; i < 2; ++i) model->find_station("two")->add_output();
  for (int i = 0; i < 3; ++i) model->find_station("three")->add_output();
  for (const char* key : {"two", "three"}) {
    // The options are copied, changed and written back through set_ui_options. The width of 1600
    // is chosen to be recognisable in the projector offset below.
    ui_options ui = model->find_station(key)->ui;
    ui.controller_resolution_x = 1600;
    model->find_station(key)->set_ui_options(ui);
  }
  oxel::oglui::event pick = command(40008, {}, 10003066);  // "1280x768 T"
  // string_id names the station the choice is for, while i_value carries the chosen entry.
  pick.string_id = "two";
  model->oglui_callback(pick);
  EXPECT_EQ(model->find_station("two")->ui.projector_resolution_x, 1920);
  EXPECT_EQ(model->find_station("two")->ui.projector_resolution_y, 1080);
  pick.string_id = "three";
  model->oglui_callback(pick);
  const ui_options& three = model->find_station("three")->ui;
  // A triple choice is stored as width 12803, distinct from the plain 1280 expected once an output
  // is removed.
  EXPECT_EQ(three.projector_resolution_x, 12803);
  EXPECT_EQ(three.projector_resolution_y, 768);
  // The projector area begins where the controller's ends, so the offset equals the controller
  // width of 1600.
  EXPECT_EQ(three.projector_x_offset, 1600);

  oxel::oglui::event remove(0, 10003016, 1);
  remove.string_id = "three";
  remove.event_type = 0;  // the list's delete
  model->oglui_callback(remove);
  EXPECT_EQ(model->find_station("three")->get_output_count(), 2);
  // Two outputs can no longer carry the triple mode, so the width falls from 12803 to 1280.
  EXPECT_EQ(model->find_station("three")->ui.projector_resolution_x, 1280);

  // A plain choice and a controller choice.
  pick = command(40021, {}, 40035);
  // Assigning a new event to pick dropped its string_id, so the station has to be named again.
  pick.string_id = "two";
  model->oglui_callback(pick);
  EXPECT_EQ(model->find_station("two")->ui.controller_resolution_x, 3840);
  EXPECT_EQ(model->find_station("two")->ui.controller_resolution_y, 1080);
}

TEST_F(commands_test, show_and_project_values) {
  oxel::show::show_data& show_data = show.get_show_data();
  oxel::test::log_capture log;
  const oxel::timing::time before = show_data.sequence_show_time;
  oxel::oglui::event too_short = command(10003118, "00:00:30:00");
  model->oglui_callback(too_short);
  EXPECT_EQ(log.count(oxel::WARNING, "Invalid default sequence time duration"), 1);
  EXPECT_EQ(show_data.sequence_show_time.get_usec(), before.get_usec());
  // Starts from five seconds so that the zero below is seen to take effect.
  show_data.clip_show_time = oxel::timing::time(0, 0, 5, 0);
  oxel::oglui::event zero = command(10003120, "00:00:00:00");
  model->oglui_callback(zero);
  EXPECT_EQ(show_data.clip_show_time.get_usec(), 0.0);
  // The count is still the one from the sequence duration: a clip may have zero length, whereas 30
  // seconds is refused for a sequence.
  EXPECT_EQ(log.count(oxel::WARNING), 1);

  oxel::oglui::event master = command(10003301, "studio-2");
  model->oglui_callback(master);
  EXPECT_EQ(model->get_data().get_morvane_master(), "studio-2");
  // The entry "-default-" is stored as an empty master name, not as its literal text.
  master.s_value = "-default-";
  model->oglui_callback(master);
  EXPECT_EQ(model->get_data().get_morvane_master(), "");

  oxel::oglui::event rate = command(10003038, {}, 10113742);
  model->oglui_callback(rate);
  // Rates are held in thousandths of a frame per second, so 23976 means 23.976.
  EXPECT_EQ(show_data.master_clock.get_frame_rate(), 23976);
  EXPECT_EQ(oxel::timing::get_frame_rate_milli(), 23976) << "the process's frame rate follows the show";
  rate.i_value = 12345;
  model->oglui_callback(rate);
  EXPECT_EQ(show_data.master_clock.get_frame_rate(), 23976) << "an unknown choice changes nothing";
  // The process's rate is not part of the fixture and would outlast this test, so it is set to 30
  // frames per second here.
  oxel::timing::set_frame_rate_milli(30000);

  // Play/Pause becomes the show's own play or pause command.
  show_data.master_clock.set_play_speed(0.0);
  oxel::oglui::event play = command(10003064);
  model->oglui_callback(play);
  // The toggle is resolved by rewriting the event's id from the clock's state: 20001015 when at
  // rest, 20001016 when running.
  EXPECT_EQ(play.id, 20001015);
  EXPECT_EQ(show_data.master_clock.get_play_speed(), 1.0);
  // The timeline keeps the speed the project is saved with.
  EXPECT_EQ(show.get_time_line().play_speed, 1.0);
  oxel::oglui::event pause = command(10003064);
  model->oglui_callback(pause);
  EXPECT_EQ(pause.id, 20001016);
  EXPECT_EQ(show_data.master_clock.get_play_speed(), 0.0);
  EXPECT_EQ(show.get_time_line().play_speed, 0.0);
}

// Play/Pause on a show at rest plays it from where it stands: a new show's
// clock (never started), a paused one, and one stopped at its start (a
// reset project's) alike; on a running show it pauses.
TEST_F(commands_test, play_pause_plays_a_show_at_rest_and_pauses_a_running_one) {
  oxel::show::time_engine& master = show.get_show_data().master_clock;
  const std::pair<const char*, std::function<void()>> rests[] = {
      {"never started", [] {}},
      {"paused", [&] {
         // Times are built from microseconds, so 4e6 is four seconds.
         master.set_time(oxel::timing::time(4e6));
         master.pause();
       }},
      {"stopped at its start", [&] {
         master.set_time(oxel::timing::time(4e6));
         master.play();
         show.stop_at_start();
       }}};
  for (const auto& [name, make_rest] : rests) {
    SCOPED_TRACE(name);
    // Each row ends with a paused clock, so the transport is reset to keep one row's state out of
    // the next.
    master.reset_transport();
    make_rest();
    // Read after make_rest, because play must continue from this position and not from zero.
    const oxel::timing::time rest = master.get_current_time();
    oxel::oglui::event play = command(10003064);
    model->oglui_callback(play);
    EXPECT_EQ(play.id, 20001015);
    EXPECT_TRUE(master.is_running());
    EXPECT_EQ(show.get_time_line().play_speed, 1.0);
    clock.advance_ms(500);
    // 500 ms is 5e5 microseconds, so a rest at 4 s must read 4.5 s, within 1 ms.
    EXPECT_NEAR(master.get_current_time().get_usec(), rest.get_usec() + 5e5, 1e3);
    oxel::oglui::event pause = command(10003064);
    model->oglui_callback(pause);
    EXPECT_EQ(pause.id, 20001016);
    EXPECT_FALSE(master.is_running());
  }
}

TEST_F(commands_test, power_commands_save_twice_then_ask_the_system_and_ignore_other_servers) {
  oxel::oglui::event remote = command(1000000274);
  model->oglui_callback(remote);
  remote = command(1000000329);
  model->oglui_callback(remote);
  // Waiting out the fade shows that the remote requests were dropped and not merely delayed.
  let_fade_finish();
  EXPECT_TRUE(power.requests.empty());
  EXPECT_FALSE(model->has_pending_command());

  oxel::oglui::event reboot = command(274);
  model->oglui_callback(reboot);
  EXPECT_TRUE(power.requests.empty()) << "the outputs fade first";
  let_fade_finish();
  EXPECT_EQ(power.requests, std::vector<std::string>{"reboot"});
  ASSERT_GE(saved.size(), 2u);
  EXPECT_NE(saved.front().find("config/default_save.vrx"), std::string::npos);
  bool backup_after_default = false;
  // Starts at index 1 so that the backup counts only if it was saved after the default file.
  for (std::size_t i = 1; i < saved.size(); ++i)
    backup_after_default |= saved[i].find("default_save_backup_pre_restart.vrx") != std::string::npos;
  EXPECT_TRUE(backup_after_default);
  // The hook only records paths; this checks that the backup really reached the disk.
  EXPECT_TRUE(fs::exists("config/default_save_backup_pre_restart.vrx"));

  oxel::oglui::event shutdown = command(329);
  model->oglui_callback(shutdown);
  let_fade_finish();
  EXPECT_EQ(power.requests, (std::vector<std::string>{"reboot", "poweroff"}));

  // With remote power allowed, another server may reboot this one.
  model->set_remote_power_allowed(true);
  // Built afresh because the callback strips the remote offset from the event it is given.
  remote = command(1000000274);
  model->oglui_callback(remote);
  let_fade_finish();
  EXPECT_EQ(power.requests.size(), 3u);
}

}  // namespace

namespace {

// The assistant's side of the link.
class assistant : public oxel::network_assistant_link {
 public:
  // Swapping empties the inbox, so each message is delivered once. timer_update polls the link on
  // each frame, and a quit delivered again during the fade would run at once.
  std::vector<std::string> receive() override {
    std::vector<std::string> out;
    out.swap(inbox);
    return out;
  }
  void send(const std::string& text) override { replies.push_back(text); }
  std::vector<std::string> inbox;
  std::vector<std::string> replies;
};

TEST_F(commands_test, network_assistant_asks_the_name_and_quits) {
  assistant link;
  model->set_network_assistant_link(&link);
  oxel::test::log_capture log;
  // Three inputs, one reply: type 1 asks for the name, the second text has no marker, and type 5
  // is not a known command.
  link.inbox = {oxel::socket::build_network_assistant_message(1, "", ""), "no marker here",
                oxel::socket::build_network_assistant_message(5, "", "")};
  model->process_network_assistant_messages();
  ASSERT_EQ(link.replies.size(), 1u);
  int type = -1;
  std::string value;
  std::string data;
  ASSERT_TRUE(oxel::socket::parse_network_assistant_message(link.replies[0], type, value, data));
  EXPECT_EQ(type, 2);
  // Only the file name is sent, without its directories.
  EXPECT_EQ(value, fs::path(platform::os::get_own_executable_path()).filename().string());
  EXPECT_EQ(link.replies[0].find("<bin>"), std::string::npos);
  EXPECT_EQ(log.count(oxel::ERROR, "Received invalid Network Assistant command : 5"), 1);
  EXPECT_EQ(log.count(oxel::ERROR), 1) << "text without the marker is dropped silently";

  link.inbox = {oxel::socket::build_network_assistant_message(7, "", "")};
  // This time the message is picked up by the frame update instead of a direct call.
  model->timer_update();
  EXPECT_TRUE(model->has_pending_command()) << "the quit waits for the fade";
  let_fade_finish();
  EXPECT_EQ(quits, 1);
  // The link is a local object while the model lives until TearDown, so it is detached before it
  // goes out of scope.
  model->set_network_assistant_link(nullptr);
}

}  // namespace

namespace {

TEST(gpu_driver_report, lines_by_profile_and_triple_buffering) {
  struct row {
    std::string version;
    std::string profile;
    bool triple;
    int infos;
    int warnings;
  };
  // The second row shows that the profile is matched as part of a longer name. With triple
  // buffering off, an info line gives way to a warning, and a different profile does the same. An
  // empty version reports nothing at all.
  const row rows[] = {
      {"r535 - 53598", "Workstation App - Dynamic Streaming", false, 2, 1},
      {"r535 - 53598", "My Workstation App - Dynamic Streaming copy", true, 3, 0},
      {"r535 - 53598", "Base Profile", true, 2, 1},
      {"", "Workstation App - Dynamic Streaming", true, 0, 0},
  };
  for (const row& r : rows) {
    // A new capture per row starts the counts from zero.
    oxel::test::log_capture log;
    varelo_model::report_gpu_driver(r.version, r.profile, r.triple);
    EXPECT_EQ(log.count(oxel::INFO, "GPU"), r.infos) << r.profile;
    EXPECT_EQ(log.count(oxel::WARNING, "GPU"), r.warnings) << r.profile;
    if (!r.version.empty()) {
      EXPECT_EQ(log.count(oxel::INFO, "GPU Driver Version : " + r.version), 1);
    }
    if (!r.version.empty() && !r.triple) {
      EXPECT_EQ(log.count(oxel::WARNING, "GPU triple buffering is NOT active."), 1);
    }
  }
}

TEST_F(commands_test, cue_events_reach_the_show_only_in_their_ranges) {
  show.ui_id_base = 0;
  // This is the show's own play id, yet it lies outside the cue ranges and is refused.
  oxel::oglui::event outside(0, 20001015);
  EXPECT_FALSE(model->cue_event_callback(outside));
  oxel::oglui::event inside(0, 20531000);
  EXPECT_FALSE(model->cue_event_callback(inside)) << "the show does not act on it";
  // The changed event type shows that the event was passed on, although the callback returned
  // false.
  EXPECT_EQ(inside.event_type, oxel::oglui::event_type::value_request);
  // Chosen so that base plus play_command_offset equals 20531000, which makes the same id the
  // show's play command.
  show.ui_id_base = 20531000 - oxel::show::show_interface::play_command_offset;
  show.get_show_data().master_clock.set_play_speed(0.0);
  oxel::oglui::event play(0, 20531000);
  EXPECT_TRUE(model->cue_event_callback(play));
  EXPECT_EQ(show.get_show_data().master_clock.get_play_speed(), 1.0);
}

TEST_F(commands_test, station_key_is_the_host_name_in_lower_case) {
  EXPECT_EQ(varelo_model::station_key_of_host("STUDIO-3"), "studio-3");
  EXPECT_EQ(varelo_model::station_key_of_host(""), "localhost");
  const std::string key = model->get_local_station_key();
  // The host name differs between machines, so only its case is checked. The cast is needed
  // because isupper is undefined for negative char values.
  for (char c : key) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << key;
}

}  // namespace
