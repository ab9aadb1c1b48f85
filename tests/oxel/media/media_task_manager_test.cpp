// The task manager with its executors: the executor set, the run of a task
// and its notifications, control tasks, stop, and the network manager's
// channel.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"
#include "oxel/media/p2p_transfer.h"
#include <set>
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/notification_listener.h"
#include "oxel/singleton.h"
#include "oxel/socket/identity_marker.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/file_sequence_impl.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"
#include "oxel/timing/clock.h"
#include "oxel/xml_stream.h"
#include "tests/support/fake_clock.h"
#include "tests/support/free_ports.h"
#include "tests/support/media_clips.h"
#include "tests/support/temp_folder.h"
#include "tests/oxel/media/media_task_test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace oxel::media {
namespace {

using task_test::code_recorder;
using task_test::scripted_executor;
using test::free_port;

// Ticks until the predicate holds (at most 2 s).
template <typename Predicate>
bool tick_until(media_task_manager& manager, Predicate done) {
  for (int i = 0; i < 400; ++i) {
    manager.run_periodic_step();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::shared_ptr<media_task> library_task() { return make_select_playlist_task("list"); }

TEST(media_task_manager, initialize_builds_the_ten_executors_in_order) {
  media_import_task_executor::reset_lane_count();
  media_32_bits_task_manager::set_next_port(free_port(10));
  const int first_port = media_32_bits_task_manager::get_next_port();
  media_system system;
  system.start(false);
  media_task_manager& manager = system.get_task_manager();
  ASSERT_EQ(manager.get_executor_count(), 10u);
  const std::int32_t categories[] = {0, 1, 2, 3, 3, 3, 4, 5, 6, 7};
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(manager.get_executor(i)->get_category(), categories[i]) << i;
    EXPECT_EQ(manager.get_executor(i)->get_media_system(), &system);
  }
  // Seven helper clients: three import lanes, three conversions, the refresh.
  EXPECT_EQ(media_32_bits_task_manager::get_next_port(), first_port + 7);
  EXPECT_EQ(media_network_manager::get_channel_id(), 0x64859E03u);
  EXPECT_EQ(one_at_a_time_hash(""), 0u);
  // The import lanes listen: every one on a port of its own.
  std::set<int> lane_ports;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto* lane = dynamic_cast<const media_import_task_executor*>(manager.get_executor(i));
    ASSERT_TRUE(lane && lane->get_transfer() && lane->get_transfer()->is_listening()) << i;
    lane_ports.insert(lane->get_transfer()->get_port());
  }
  EXPECT_EQ(lane_ports.size(), 3u);
}

TEST(media_task_manager, a_task_runs_on_its_category_and_reports_posted_progress_done_released) {
  code_recorder codes;
  media_task_manager manager;
  std::vector<std::unique_ptr<media_task_executor>> executors;
  executors.push_back(std::make_unique<scripted_executor>(5));
  executors.push_back(std::make_unique<scripted_executor>(6));
  auto* library = static_cast<scripted_executor*>(executors[1].get());
  library->hold();
  manager.set_executors(std::move(executors));
  std::shared_ptr<media_task> task = library_task();
  task->add_follow_up(make_delete_playlist_task("next"));
  manager.post_task(task);
  EXPECT_EQ(task->get_state(), 0);
  manager.run_periodic_step();
  library->wait_started();
  EXPECT_EQ(task->get_state(), 1);
  EXPECT_EQ(manager.get_executor(0)->get_state(), media_task_executor::state_idle);  // other category
  manager.run_periodic_step();  // the progress of the run
  library->release();
  ASSERT_TRUE(tick_until(manager, [&] { return task->get_state() == 3; }));
  EXPECT_EQ(task->get_progress(), 100.0);
  EXPECT_EQ(manager.get_executor(1)->get_state(), media_task_executor::state_idle);
  // The follow-up is waiting now; the done task leaves once only the list holds it.
  ASSERT_EQ(manager.get_pending_tasks().size() + manager.get_running_tasks().size(), 1u);
  task.reset();
  ASSERT_TRUE(tick_until(manager, [&] { return manager.get_finished_tasks().size() == 1; }));
  // A step that reads the running state just before the run ends reads the
  // final progress (100) and posts it once more: count consecutive ones once.
  std::vector<int> seen = codes.codes();
  seen.erase(std::unique(seen.begin(), seen.end(),
                         [](int a, int b) { return a == 4 && b == 4; }),
             seen.end());
  ASSERT_GE(seen.size(), 6u);
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 3);
  EXPECT_EQ(seen[2], 4);
  EXPECT_EQ(seen[3], 8);
  EXPECT_EQ(seen[4], 0);  // the follow-up posted
  manager.release();
}

// A task whose work waits for the main thread, as a media lock notification
// does when the show closes its players there.
class main_thread_executor : public media_task_executor {
 public:
  explicit main_thread_executor(std::int32_t category) : category_(category) {}
  ~main_thread_executor() override { wait_until_finished(); }
  std::int32_t get_category() const override { return category_; }
  int execute(const std::shared_ptr<media_task>&) override {
    started = true;
    threading::main_thread_dispatcher::get_instance().invoke_and_wait([this] { ran_on_main = true; });
    return 0;
  }
  std::atomic<bool> started{false};
  std::atomic<bool> ran_on_main{false};

 private:
  std::int32_t category_;
};

TEST(media_task_manager, stopping_while_a_task_waits_for_the_main_thread_does_not_deadlock) {
  threading::main_thread_dispatcher::get_instance().set_owner(threading::get_current_thread_id());
  media_task_manager manager;
  manager.set_stop_poll_ms(1);
  std::vector<std::unique_ptr<media_task_executor>> executors;
  executors.push_back(std::make_unique<main_thread_executor>(6));
  auto* waiting = static_cast<main_thread_executor*>(executors[0].get());
  manager.set_executors(std::move(executors));
  manager.post_task(library_task());
  manager.run_periodic_step();
  while (!waiting->started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  manager.release();
  EXPECT_TRUE(waiting->ran_on_main);
  EXPECT_NE(manager.get_executor(0)->get_state(), media_task_executor::state_running);
}

TEST(media_task_manager, results_map_to_states_and_the_last_finished_task_reports_the_empty_list) {
  const struct {
    int result;
    int state;
    double progress;
    int code;
  } cases[] = {{0, 3, 100.0, 8}, {1, 4, 40.0, 9}, {2, 5, 40.0, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    code_recorder codes;
    media_task_manager manager;
    std::vector<std::unique_ptr<media_task_executor>> executors;
    executors.push_back(std::make_unique<scripted_executor>(6, c.result));
    manager.set_executors(std::move(executors));
    std::shared_ptr<media_task> task = library_task();
    manager.post_task(task);
    ASSERT_TRUE(tick_until(manager, [&] { return task->get_state() == c.state; }));
    EXPECT_EQ(task->get_progress(), c.progress);
    task.reset();
    ASSERT_TRUE(tick_until(manager, [&] { return manager.get_finished_tasks().empty(); }));
    EXPECT_EQ(codes.codes(), (std::vector<int>{0, 3, c.code, 1, 7}));
  }
}

TEST(media_task_manager, control_tasks_cancel_fail_reorder_and_pause) {
  code_recorder codes;
  media_task_manager manager;
  std::vector<std::unique_ptr<media_task_executor>> executors;
  executors.push_back(std::make_unique<scripted_executor>(6));
  auto* runner = static_cast<scripted_executor*>(executors[0].get());
  runner->hold();
  manager.set_executors(std::move(executors));
  auto a = library_task();
  auto b = library_task();
  auto c = library_task();
  auto d = library_task();
  for (const auto& t : {a, b, c, d}) manager.post_task(t);
  manager.post_task(std::make_shared<media_task_move_task_on_top>(c->get_id()));
  EXPECT_EQ(manager.get_pending_tasks().front(), c);
  manager.post_task(std::make_shared<media_task_cancel_task>(a->get_id()));
  manager.post_task(std::make_shared<media_task_force_error_on_task>(b->get_id()));
  EXPECT_EQ(a->get_state(), 4);
  EXPECT_EQ(b->get_state(), 5);
  EXPECT_EQ(manager.get_finished_tasks().size(), 2u);
  EXPECT_EQ(codes.codes(), (std::vector<int>{0, 0, 0, 0, 2, 9, 10}));

  // Pause: the executor at once, its running task at the next step; resume alike.
  auto pause = std::make_shared<media_task_pause_task>();
  pause->set_target_category(6);
  manager.run_periodic_step();
  runner->wait_started();
  EXPECT_EQ(c->get_state(), 1);
  manager.post_task(pause);
  EXPECT_EQ(runner->get_state(), media_task_executor::state_paused);
  EXPECT_EQ(c->get_state(), 1);
  manager.run_periodic_step();
  EXPECT_EQ(c->get_state(), 2);
  auto resume = std::make_shared<media_task_resume_task>();
  resume->set_target_category(6);
  manager.post_task(resume);
  manager.run_periodic_step();
  EXPECT_EQ(c->get_state(), 1);
  manager.post_task(std::make_shared<media_task_cancel_task>(c->get_id()));
  EXPECT_EQ(c->get_state(), 4);  // running: the state only, the run ends it
  manager.post_task(std::make_shared<media_task_cancel_task>(d->get_id()));
  runner->release();
  ASSERT_TRUE(tick_until(manager, [&] { return runner->get_state() == media_task_executor::state_idle; }));
  EXPECT_EQ(runner->seen_state(), 4);
  EXPECT_EQ(c->get_state(), 3);  // its executor finished it anyway: the outcome counts
  manager.pause_all();
  EXPECT_TRUE(manager.is_paused());
  manager.resume_all();
  EXPECT_FALSE(manager.is_paused());
  manager.release();
  EXPECT_TRUE(manager.get_pending_tasks().empty());
}

TEST(media_task_manager, stop_gives_up_on_a_hung_executor_after_fifty_looks) {
  media_task_manager manager;
  manager.set_stop_poll_ms(1);
  std::vector<std::unique_ptr<media_task_executor>> executors;
  executors.push_back(std::make_unique<scripted_executor>(6));
  auto* hung = static_cast<scripted_executor*>(executors[0].get());
  hung->hold();
  manager.set_executors(std::move(executors));
  auto running = library_task();
  auto waiting = library_task();
  manager.post_task(running);
  manager.post_task(waiting);
  manager.run_periodic_step();
  hung->wait_started();
  const auto start = std::chrono::steady_clock::now();
  manager.release();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(running->get_state(), 4);
  EXPECT_TRUE(manager.get_pending_tasks().empty());
  EXPECT_EQ(hung->get_state(), media_task_executor::state_running);
  hung->release();
}

TEST(media_task_manager, executors_refuse_other_kinds_and_skip_tasks_that_exclude_this_server) {
  media_system system;
  // Tasks made here carry this server's name in their id.
  const std::string here = system.get_network_manager().get_local_name();
  media_32_bits_task_manager::set_next_port(free_port(10));
  media_import_task_executor import;
  media_convert_task_executor convert;
  media_apk_task_executor apk;
  media_refresh_task_executor refresh;
  for (media_task_executor* e : std::initializer_list<media_task_executor*>{&import, &convert, &apk, &refresh})
    e->set_media_system(&system);
  auto imported = std::make_shared<media_task_import>("/no/such/file.mov", 0, 10, "");
  imported->set_excluded_ip_addresses({here});
  EXPECT_EQ(import.execute(imported), 0);  // excluded: done without work
  EXPECT_EQ(convert.execute(imported), 2);
  EXPECT_EQ(apk.execute(imported), 2);
  EXPECT_EQ(refresh.execute(imported), 2);
  imported->set_excluded_ip_addresses({here + "x"});
  EXPECT_EQ(import.execute(imported), 2);  // this server runs it: the source is missing
  EXPECT_NE(imported->get_error_message().find("Unable to open the source file /no/such/file.mov"),
            std::string::npos);
}

TEST(media_network_manager, tasks_travel_as_task_messages_on_the_channel) {
  media_system sender;
  sender.start(false);
  media_system receiver;
  receiver.start(false);
  auto task = make_delete_playlist_task("gone");
  sender.get_task_manager().post_task(task, true);
  const auto task_messages = [](const media_system& system) {
    std::vector<std::string> found;
    for (const std::string& text : const_cast<media_system&>(system).get_network_manager().get_sent_messages())
      if (text.rfind("<task>", 0) == 0) found.push_back(text);
    return found;
  };
  const auto sent = task_messages(sender);
  ASSERT_EQ(sent.size(), 1u);
  receiver.get_network_manager().on_network_message(sent[0], "srvA");
  const auto arrived = receiver.get_task_manager().get_pending_tasks();
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0]->get_id(), task->get_id());
  EXPECT_EQ(arrived[0]->get_type(), task->get_type());
  // Not sent on again by the receiver; garbage and unknown types are ignored.
  EXPECT_TRUE(task_messages(receiver).empty());
  receiver.get_network_manager().on_network_message("<task>\n<type>\n3\n</type>\n</task>\n", "srvA");
  receiver.get_network_manager().on_network_message("\x01\x02 not a message", "srvA");
  EXPECT_EQ(receiver.get_task_manager().get_pending_tasks().size(), 1u);
  // Progress per server: the smallest counts; 100 takes a server out; none left gives -1.
  media_network_manager& network = receiver.get_network_manager();
  network.on_network_message(make_task_progress_message("t1", 42.5)->to_string(), "srvA");
  network.on_network_message(make_task_progress_message("t1", 10)->to_string(), "srvC");
  EXPECT_EQ(network.get_task_transfer_progress("t1"), 10.0);
  network.on_network_message(make_task_progress_message("t1", 100)->to_string(), "srvC");
  EXPECT_EQ(network.get_task_transfer_progress("t1"), 42.5);
  network.on_network_message(make_task_progress_message("t1", 100)->to_string(), "srvA");
  EXPECT_EQ(network.get_task_transfer_progress("t1"), -1.0);
}

TEST(media_network_manager, library_copies_merge_into_availability_and_the_net_property) {
  media_system system;
  media_network_manager& network = system.get_network_manager();
  network.set_timer_enabled(false);
  network.initialize();
  network.set_local_name("srvA");
  network.set_remotes({"srvB", "srvC"}, {"10.0.0.2", "10.0.0.3"});
  media_library& local = system.get_media_library();
  media shared = media::make_named("shared.mov");
  shared.create_property(media_property_size);
  shared.set_property_value(media_property_size, std::uint64_t{5});
  local.add_media(shared);
  const auto sync_library = [](std::vector<std::pair<std::string, int>> items) {
    std::string text = "<sync_library>\n";
    for (const auto& [name, size] : items)
      text += "<media>\n<name>\n" + name + "\n</name>\n<size>\n" + std::to_string(size) + "\n</size>\n</media>\n";
    return text + "</sync_library>\n";
  };
  network.on_network_message(sync_library({{"shared.mov", 5}, {"remote.mov", 9}}), "srvB");
  network.on_network_message(sync_library({{"shared.mov", 5}}), "srvC");
  network.update();
  EXPECT_EQ(network.get_media_holders("shared.mov"), (std::set<std::string>{"srvA", "srvB", "srvC"}));
  EXPECT_TRUE(local.get_media("shared.mov").get_property_value<bool>(media_property_net));
  ASSERT_TRUE(local.has_media("remote.mov"));  // a name-only placeholder
  EXPECT_FALSE(local.get_media("remote.mov").get_property_value<bool>(media_property_net));
  // srvB takes remote.mov away: the placeholder goes with the next merge.
  network.on_network_message(
      "<sync_medias>\n<media>\n<key>\nremote.mov\n</key>\n<name>\n\n</name>\n<size>\n0\n</size>\n</media>\n"
      "</sync_medias>\n",
      "srvB");
  network.update();
  EXPECT_FALSE(network.find_client_library("srvB")->has_media("remote.mov"));
  EXPECT_FALSE(local.has_media("remote.mov"));
  // srvC leaves: its copy and its progress go, and shared.mov is held by everyone left.
  network.on_network_message(make_task_progress_message("t2", 20)->to_string(), "srvC");
  network.set_remotes({"srvB"}, {"10.0.0.2"});
  network.update();
  EXPECT_EQ(network.find_client_library("srvC"), nullptr);
  EXPECT_EQ(network.get_task_transfer_progress("t2"), -1.0);
  EXPECT_EQ(network.get_media_holders("shared.mov"), (std::set<std::string>{"srvA", "srvB"}));
  EXPECT_TRUE(local.get_media("shared.mov").get_property_value<bool>(media_property_net));
  // Announcing some media sends their lower-case keys.
  network.send_medias({"Shared.MOV"});
  const std::string sent = network.get_sent_messages().back();
  EXPECT_NE(sent.find("shared.mov"), std::string::npos);
  EXPECT_EQ(sent.rfind("<sync_medias>", 0), 0u);
}

// The transfer progress of a task is kept per server: reports of 40 and 70
// give 40; once both report 100 the task's entry goes and the notification
// carries -1. This server's own tasks are reported as they are posted (0),
// progress (their progress) and end (100), whatever way they end.
TEST(media_network_manager, transfer_progress_is_kept_per_server_and_own_tasks_are_reported) {
  media_system system;
  media_network_manager& network = system.get_network_manager();
  struct progress_listener : notification_listener {
    progress_listener() : notification_listener(media_network_manager::notifier_name) {}
    ~progress_listener() override { unsubscribe(); }
    void on_notification_object(const notifier*, const std::shared_ptr<notification_object>& payload) override {
      if (!payload || payload->get_type_name() != media_network_task_progress_notification::type_name) return;
      std::lock_guard lock(mutex);
      seen.push_back(static_cast<const media_network_task_progress_notification&>(*payload).get_progress());
    }
    double last() {
      std::lock_guard lock(mutex);
      return seen.empty() ? -100.0 : seen.back();
    }
    std::mutex mutex;
    std::vector<double> seen;
  } heard;
  const struct {
    double progress;
    const char* server;
    double network;
  } reports[] = {{40, "srvA", 40}, {70, "srvB", 40}, {100, "srvA", 70}, {100, "srvB", -1}};
  for (const auto& report : reports) {
    network.on_network_message(make_task_progress_message("t1", report.progress)->to_string(), report.server);
    EXPECT_EQ(network.get_task_transfer_progress("t1"), report.network) << report.server << " " << report.progress;
    EXPECT_EQ(heard.last(), report.network);
  }

  const auto task = make_delete_playlist_task("gone");
  const auto reported = [&](int code) {
    network.on_notification_object(nullptr, std::make_shared<media_task_notification>(code, task));
    return network.get_sent_messages().back();
  };
  EXPECT_EQ(reported(media_task_notification::code_posted), make_task_progress_message(task->get_id(), 0)->to_string());
  task->set_progress(30);
  EXPECT_EQ(reported(media_task_notification::code_progress),
            make_task_progress_message(task->get_id(), 30)->to_string());
  for (const int code : {media_task_notification::code_done, media_task_notification::code_cancelled})
    EXPECT_EQ(reported(code), make_task_progress_message(task->get_id(), 100)->to_string()) << code;
}

// A finished task tells the other servers at once what it changed here: an
// import or a conversion its media, a library refresh the whole library, a
// media refresh or a deletion its names; other kinds announce nothing.
TEST(media_network_manager, finished_tasks_announce_what_they_changed_by_type) {
  media_system system;
  media_network_manager& network = system.get_network_manager();
  auto convert = std::make_shared<media_task_convert>("clip.mov", converter(), "");
  convert->set_converted_media_name("clip.vci");
  const struct {
    std::shared_ptr<media_task> task;
    const char* tag;  // the announcement's element, empty for none
    std::vector<std::string> keys;
  } cases[] = {
      {std::make_shared<media_task_import>("/in/Clip.MOV", 0, 10, ""), "<sync_medias>", {"clip.mov"}},
      {convert, "<sync_medias>", {"clip.vci"}},
      {std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{0}), "<sync_library>", {}},
      {std::make_shared<media_task_refresh_media>(std::set<std::string>{"a.mov", "b.png"}, std::vector<std::int32_t>{}),
       "<sync_medias>",
       {"a.mov", "b.png"}},
      {make_delete_medias_task("gone.mov"), "<sync_medias>", {"gone.mov"}},
      {make_delete_playlist_task("list"), "", {}},
  };
  for (const auto& c : cases) {
    const std::size_t before = network.get_sent_messages().size();
    network.on_notification_object(nullptr,
                                   std::make_shared<media_task_notification>(media_task_notification::code_done, c.task));
    const std::vector<std::string> sent = network.get_sent_messages();
    const std::vector<std::string> added(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end());
    // The announcement, if any, goes before the task's final progress.
    ASSERT_EQ(added.size(), std::string(c.tag).empty() ? 1u : 2u) << c.task->get_name();
    EXPECT_EQ(added.back(), make_task_progress_message(c.task->get_id(), 100)->to_string());
    if (added.size() < 2) continue;
    EXPECT_EQ(added[0].rfind(c.tag, 0), 0u) << added[0];
    for (const std::string& key : c.keys)
      EXPECT_NE(added[0].find("<key>\n" + key + "\n</key>"), std::string::npos) << key << " in " << added[0];
  }
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A local import through the real helper: copied, renamed into the media
// folder, measured, in the library and in the user playlist.
TEST(media_import, a_local_file_lands_in_the_media_folder_and_the_library) {
  const std::string clip = test::media_clip(
      "helper_h264_aac.mp4",
      "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=2 -f lavfi -i sine=duration=2 -ac 2 "
      "-c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv420p -c:a aac -shortest");
  ASSERT_FALSE(clip.empty());
  test::temp_folder root;
  std::filesystem::create_directories(root.file("content"));
  std::filesystem::create_directories(root.file("tmp"));
  std::filesystem::copy_file(clip, root.file("source clip.mp4"));
  { std::ofstream(root.file("empty.png")); }
  auto* registry = singleton<system::folder_registry>::get_instance();
  registry->set_folder(94, root.file("content") + "/");
  registry->set_folder(95, root.file("tmp") + "/");
  media_32_bits_task_manager::set_program_folder(MEDIA_TASK_MANAGER_FOLDER);
  media_32_bits_task_manager::set_next_port(free_port(10));
  media_import_task_executor::transfer_base_port = 0;
  {
    code_recorder codes;
    media_system system;
    media_system_preferences preferences = system.get_system_preferences();
    preferences.tmp_directory = 95;
    system.set_system_preferences(preferences);
    system.get_media_library().set_user_playlist(media_playlist("Show A"));
    system.start(false);
    media_task_manager& manager = system.get_task_manager();
    const std::uint64_t size = std::filesystem::file_size(root.file("source clip.mp4"));
    auto task = std::make_shared<media_task_import>(root.file("source clip.mp4"), 94, size, "Show A");
    auto empty = std::make_shared<media_task_import>(root.file("empty.png"), 94, 0, "Show A");
    // Both on one lane, one after the other.
    while (empty->get_category() != task->get_category())
      empty = std::make_shared<media_task_import>(root.file("empty.png"), 94, 0, "Show A");
    system.get_task_manager().post_task(task, false);
    system.get_task_manager().post_task(empty, false);
    for (int i = 0; i < 3000 && (task->get_state() < 3 || empty->get_state() < 3); ++i) {
      manager.run_periodic_step();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(task->get_state(), 3) << task->get_error_message();
    ASSERT_EQ(empty->get_state(), 3) << empty->get_error_message();
    EXPECT_EQ(file_bytes(root.file("content/source clip.mp4")), file_bytes(clip));
    EXPECT_TRUE(std::filesystem::is_empty(root.file("tmp")));  // the temporary folders are gone
    media_library& library = system.get_media_library();
    const media item = library.get_media("source clip.mp4");
    EXPECT_EQ(item.get_property_value<resolution>(media_property_resolution), resolution(1280, 720));
    EXPECT_EQ(item.get_property_value<std::uint64_t>(media_property_size), size);
    EXPECT_EQ(library.get_thumbnail("source clip.mp4").width(), 256);
    EXPECT_TRUE(library.get_playlist_medias("Show A").count("source clip.mp4"));
    EXPECT_TRUE(library.has_media("empty.png"));
    EXPECT_TRUE(std::filesystem::exists(root.file("content/empty.png")));
    const std::vector<int> seen = codes.codes();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 8), 2);
    // Released once nobody holds them, the last one with the empty list:
    // the empty file's task first, then the clip's.
    const std::string task_id = task->get_id();
    const std::string empty_id = empty->get_id();
    empty.reset();
    // The undo part and the window let go of the notifications they queued;
    // the tasks overview lets go of the finished imports it shows.
    const auto let_go = [&system] {
      system.update();
      system.get_view().update(false);
      system.get_view().tasks.clear(media_view_tasks::task_list_id);
    };
    for (int i = 0; i < 100 && manager.get_finished_tasks().size() > 1; ++i) {
      let_go();
      manager.run_periodic_step();
    }
    EXPECT_EQ(codes.codes_of(empty_id), (std::vector<int>{0, 3, 8, 1}));
    task.reset();
    for (int i = 0; i < 100 && !manager.get_finished_tasks().empty(); ++i) {
      let_go();
      manager.run_periodic_step();
    }
    const std::vector<int> after = codes.codes();
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[after.size() - 2], 1);
    EXPECT_EQ(after.back(), 7);
    // The clip's whole sequence: posted, started, its progress reports (as
    // many as the steps saw), done, released, and the list left empty.
    std::vector<int> whole = codes.codes_of(task_id);
    ASSERT_GE(whole.size(), 5u);
    EXPECT_EQ(whole[0], 0);
    EXPECT_EQ(whole[1], 3);
    EXPECT_TRUE(std::all_of(whole.begin() + 2, whole.end() - 3, [](int code) { return code == 4; }));
    EXPECT_EQ(std::vector<int>(whole.end() - 3, whole.end()), (std::vector<int>{8, 1, 7}));
  }
  media_32_bits_task_manager::set_program_folder("");
  registry->unregister_folder(94);
  registry->unregister_folder(95);
}

// Three servers of one machine on 127.0.0.1, .2 and .3 import one file: the
// creator reads it, the two others receive it through the ring. Each server
// has its own computer name (on its network manager), address and media
// folder (here: its own folder id, as one process shares one registry). The
// file holds the link's identity token across a chunk boundary.
TEST(media_import, three_servers_receive_the_file_through_the_ring) {
  test::temp_folder root;
  for (const char* folder : {"content0", "content1", "content2", "tmp"})
    std::filesystem::create_directories(root.file(folder));
  std::string source(2500001, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7 + (i >> 9));
  const std::string token(socket::identity_marker);
  source.replace(500000 - token.size() / 2, token.size(), token);
  source.replace(1700000, token.size(), token);
  { std::ofstream(root.file("app.apk"), std::ios::binary) << source; }
  auto* registry = singleton<system::folder_registry>::get_instance();
  const std::int32_t media_folders[] = {97, 99, 100};
  for (int i = 0; i < 3; ++i) registry->set_folder(media_folders[i], root.file("content" + std::to_string(i)) + "/");
  registry->set_folder(98, root.file("tmp") + "/");
  media_import_task_executor::transfer_base_port = 0;
  const std::vector<std::string> names = {"srvA", "srvB", "srvC"};
  const std::vector<std::string> addresses = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  std::vector<std::unique_ptr<media_system>> systems;
  std::vector<std::unique_ptr<media_import_task_executor>> lanes;
  media_32_bits_task_manager::set_next_port(free_port(10));
  for (int i = 0; i < 3; ++i) {
    systems.push_back(std::make_unique<media_system>());
    media_system_preferences preferences = systems[i]->get_system_preferences();
    preferences.tmp_directory = 98;
    systems[i]->set_system_preferences(preferences);
    media_network_manager& network = systems[i]->get_network_manager();
    network.set_local_name(names[i]);
    network.set_local_address(addresses[i]);
    media_import_task_executor::reset_lane_count();  // lane 0 on every server
    lanes.push_back(std::make_unique<media_import_task_executor>());
    lanes[i]->set_media_system(systems[i].get());
  }
  auto original = std::make_shared<media_task_import>(root.file("app.apk"), 97, source.size(), "");
  original->set_id("srvA5");
  std::vector<std::shared_ptr<media_task>> copies = {original};
  for (int i = 1; i < 3; ++i) {
    // What the task message carries, with this server's media folder.
    auto copy = std::make_shared<media_task_import>(root.file("app.apk"), media_folders[i], source.size(), "");
    copy->set_id(original->get_id());
    copy->set_chunk_size(original->get_chunk_size());
    copies.push_back(copy);
  }
  // One port free on the three addresses: lane 0 listens on it everywhere.
  const int port = [] {
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int candidate = free_port();
      bool free = true;
      for (std::uint32_t host : {0x7f000002u, 0x7f000003u}) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(candidate));
        a.sin_addr.s_addr = htonl(host);
        free = free && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
      }
      if (free) return candidate;
    }
    return 0;
  }();
  ASSERT_NE(port, 0);
  media_import_task_executor::transfer_base_port = port;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> peer_names, peer_addresses;
    for (int j = 0; j < 3; ++j)
      if (j != i) {
        peer_names.push_back(names[j]);
        peer_addresses.push_back(addresses[j]);
      }
    systems[i]->get_network_manager().set_remotes(peer_names, peer_addresses);
  }
  std::vector<int> results(3, -1);
  std::vector<std::thread> runs;
  for (int i = 0; i < 3; ++i)
    runs.emplace_back([&, i] {
      auto& task = static_cast<media_task_import&>(*copies[i]);
      results[i] = lanes[i]->import_file(task, false, [&task] { return task.get_state() < 0 ? 1 : task.get_state(); });
    });
  for (auto& t : runs) t.join();
  media_import_task_executor::transfer_base_port = 5990;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(results[i], 0) << i << " " << copies[i]->get_error_message();
    EXPECT_TRUE(file_bytes(root.file("content" + std::to_string(i) + "/app.apk")) == source) << i;
    EXPECT_DOUBLE_EQ(lanes[i]->get_progress(), 100.0) << i;
  }
  EXPECT_TRUE(std::filesystem::is_empty(root.file("tmp")));
  for (std::int32_t id : media_folders) registry->unregister_folder(id);
  registry->unregister_folder(98);
}

// Folders of a media import test: the media folder (id 94), the temporary
// folder (95) and a folder for the sources; the helper starts on a free port.
class import_folders {
 public:
  import_folders() {
    std::filesystem::create_directories(root_.file("content"));
    std::filesystem::create_directories(root_.file("tmp"));
    std::filesystem::create_directories(root_.file("source"));
    registry()->set_folder(94, root_.file("content") + "/");
    registry()->set_folder(95, root_.file("tmp") + "/");
    media_32_bits_task_manager::set_program_folder(MEDIA_TASK_MANAGER_FOLDER);
    media_32_bits_task_manager::set_next_port(free_port(10));
    media_import_task_executor::transfer_base_port = 0;
    media_system_preferences preferences = system_.get_system_preferences();
    preferences.tmp_directory = 95;
    system_.set_system_preferences(preferences);
    system_.get_media_library().set_user_playlist(media_playlist("Show A"));
  }
  ~import_folders() {
    media_import_task_executor::transfer_base_port = 5990;
    media_32_bits_task_manager::set_program_folder("");
    registry()->unregister_folder(94);
    registry()->unregister_folder(95);
  }
  static system::folder_registry* registry() { return singleton<system::folder_registry>::get_instance(); }
  std::string file(const std::string& name) const { return root_.file(name); }
  media_system& system() { return system_; }
  bool tmp_is_empty() const { return std::filesystem::is_empty(root_.file("tmp")); }

 private:
  test::temp_folder root_;
  media_system system_;
};

// Three numbered stills are copied one by one into a temporary folder that
// becomes the sequence's folder in the media folder; the sequence is measured
// as one clip and joins the playlist. A size list that does not match the
// files fails before anything is copied.
TEST(media_import, an_image_sequence_lands_as_one_folder_and_a_size_mismatch_fails_before_any_copy) {
  const std::string still = test::media_clip("sequence_still.png", "-f lavfi -i testsrc2=size=64x48 -frames:v 1");
  ASSERT_FALSE(still.empty());
  import_folders folders;
  for (const char* name : {"shot0001.png", "shot0002.png", "shot0003.png"})
    std::filesystem::copy_file(still, folders.file(std::string("source/") + name));
  const std::vector<file_sequence> found = file_sequence::find_sequences(folders.file("source"));
  ASSERT_EQ(found.size(), 1u);
  const file_sequence& sequence = found.front();
  const std::uint64_t size = std::filesystem::file_size(still);
  media_import_task_executor::reset_lane_count();
  media_import_task_executor lane;
  lane.set_media_system(&folders.system());

  media_task_import short_list(sequence, 94, {size, size}, "Show A");
  EXPECT_EQ(lane.execute(std::shared_ptr<media_task>(&short_list, [](media_task*) {})), 2);
  EXPECT_NE(short_list.get_error_message().find("Sequence files' size mismatch"), std::string::npos)
      << short_list.get_error_message();
  EXPECT_TRUE(std::filesystem::is_empty(folders.file("content")));
  EXPECT_TRUE(folders.tmp_is_empty());

  media_task_import task(sequence, 94, {size, size, size}, "Show A");
  ASSERT_EQ(lane.execute(std::shared_ptr<media_task>(&task, [](media_task*) {})), 0) << task.get_error_message();
  const std::string name = sequence.get_sequence_name();
  for (std::int64_t i = 0; i < 3; ++i)
    EXPECT_EQ(file_bytes(folders.file("content/" + name + "/" + sequence.get_file_name(i))), file_bytes(still)) << i;
  EXPECT_TRUE(folders.tmp_is_empty());
  EXPECT_DOUBLE_EQ(lane.get_progress(), 100.0);
  media_library& library = folders.system().get_media_library();
  ASSERT_TRUE(library.has_media(name));
  EXPECT_EQ(library.get_media(name).get_property_value<resolution>(media_property_resolution), resolution(64, 48));
  EXPECT_TRUE(library.get_playlist_medias("Show A").count(name));
}

// While the sequence task is paused, the transfer of its current file asks
// the task's state again at each 100 ms step of the pause clock and goes on
// once the task runs again; a task cancelled during the pause stops before
// its next step: nothing of it lands, its temporary folder and id are gone.
TEST(media_import, a_paused_sequence_waits_in_pause_steps_and_a_cancelled_one_stops) {
  const std::string still = test::media_clip("sequence_still.png", "-f lavfi -i testsrc2=size=64x48 -frames:v 1");
  ASSERT_FALSE(still.empty());
  import_folders folders;
  for (const char* name : {"take0001.png", "take0002.png"})
    std::filesystem::copy_file(still, folders.file(std::string("source/") + name));
  const std::vector<file_sequence> found = file_sequence::find_sequences(folders.file("source"));
  ASSERT_EQ(found.size(), 1u);
  const std::uint64_t size = std::filesystem::file_size(still);
  media_import_task_executor::reset_lane_count();
  media_import_task_executor lane;
  lane.set_media_system(&folders.system());
  struct clock_back {
    ~clock_back() { media_task_executor::set_pause_wait(nullptr); }
  } restore;
  const std::int32_t largest = import_folders::registry()->get_largest_id();

  media_task_import paused(found.front(), 94, {size, size}, "Show A");
  paused.set_state(2);
  std::vector<int> steps;
  media_task_executor::set_pause_wait([&](int ms) {
    steps.push_back(ms);
    if (steps.size() == 3) paused.set_state(1);
  });
  ASSERT_EQ(lane.execute(std::shared_ptr<media_task>(&paused, [](media_task*) {})), 0) << paused.get_error_message();
  EXPECT_EQ(steps, (std::vector<int>{100, 100, 100}));
  const std::string name = found.front().get_sequence_name();
  EXPECT_EQ(file_bytes(folders.file("content/" + name + "/" + found.front().get_file_name(1))), file_bytes(still));

  std::filesystem::remove_all(folders.file("content/" + name));
  media_task_import cancelled(found.front(), 94, {size, size}, "Show A");
  cancelled.set_state(2);
  steps.clear();
  media_task_executor::set_pause_wait([&](int ms) {
    steps.push_back(ms);
    cancelled.set_state(4);
  });
  EXPECT_EQ(lane.execute(std::shared_ptr<media_task>(&cancelled, [](media_task*) {})), 1);
  EXPECT_EQ(steps.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folders.file("content/" + name)));
  EXPECT_TRUE(folders.tmp_is_empty());
  EXPECT_EQ(import_folders::registry()->get_largest_id(), largest);
}

// Without a folder registered for temporary files, a file import and an
// image-sequence import fail before making anything: no folder in the
// working folder, no folder id left registered.
TEST(media_import, an_import_without_a_registered_temporary_folder_fails_and_makes_nothing) {
  const std::string still = test::media_clip("sequence_still.png", "-f lavfi -i testsrc2=size=64x48 -frames:v 1");
  ASSERT_FALSE(still.empty());
  import_folders folders;
  for (const char* name : {"shot0001.png", "shot0002.png"})
    std::filesystem::copy_file(still, folders.file(std::string("source/") + name));
  const std::vector<file_sequence> found = file_sequence::find_sequences(folders.file("source"));
  ASSERT_EQ(found.size(), 1u);
  media_system_preferences preferences = folders.system().get_system_preferences();
  preferences.tmp_directory = -1;
  folders.system().set_system_preferences(preferences);
  media_import_task_executor::reset_lane_count();
  media_import_task_executor lane;
  lane.set_media_system(&folders.system());
  const auto before = std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator());
  const std::int32_t largest = import_folders::registry()->get_largest_id();
  const std::uint64_t size = std::filesystem::file_size(still);
  media_task_import sequence(found.front(), 94, {size, size}, "Show A");
  media_task_import file(folders.file("source/shot0001.png"), 94, size, "Show A");
  for (media_task_import* task : {&sequence, &file}) {
    EXPECT_EQ(lane.execute(std::shared_ptr<media_task>(task, [](media_task*) {})), 2);
    EXPECT_NE(task->get_error_message().find("Create temp folder no temporary folder is registered"),
              std::string::npos)
        << task->get_error_message();
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), before);
  EXPECT_EQ(import_folders::registry()->get_largest_id(), largest);
  EXPECT_TRUE(std::filesystem::is_empty(folders.file("content")));
}

// A conversion through the real helper: the clip is converted in a temporary
// folder, moved into the destination folder, measured and added to the
// library and the playlist. A missing source fails with the helper's reason.
TEST(media_import, the_conversion_executor_converts_moves_and_adds_the_clip) {
  const std::string clip = test::media_clip(
      "helper_prores.mov",
      "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le");
  ASSERT_FALSE(clip.empty());
  import_folders folders;
  std::filesystem::copy_file(clip, folders.file("source/clip.mov"));
  import_folders::registry()->set_folder(93, folders.file("source") + "/");
  import_folders::registry()->set_folder(11, folders.file("tmp") + "/");
  media_convert_task_executor converter_lane;
  converter_lane.set_media_system(&folders.system());
  converter params;
  params.video.codec = 1;
  struct convert_case {
    const char* source;
    int result;
    const char* error;
  };
  const convert_case cases[] = {
      {"missing.mov", 2, "Converting 'missing.mov' failed with error : "},
      {"clip.mov", 0, ""},
  };
  for (const convert_case& k : cases) {
    SCOPED_TRACE(k.source);
    media_task_convert task(k.source, params, "Show A");
    task.set_source_directory_key(93);
    task.set_destination_directory_key(94);
    task.set_converted_media_name("clip.vci");
    EXPECT_EQ(converter_lane.convert(task), k.result);
    EXPECT_EQ(task.get_error_message().substr(0, std::string(k.error).size()), k.error) << task.get_error_message();
    EXPECT_TRUE(folders.tmp_is_empty());
  }
  EXPECT_TRUE(std::filesystem::exists(folders.file("content/clip.vci")));
  EXPECT_TRUE(std::filesystem::exists(folders.file("content/clip0.vcd")));
  media_library& library = folders.system().get_media_library();
  ASSERT_TRUE(library.has_media("clip.vci"));
  EXPECT_EQ(library.get_media("clip.vci").get_property_value<resolution>(media_property_resolution),
            resolution(320, 240));
  EXPECT_TRUE(library.get_playlist_medias("Show A").count("clip.vci"));
  import_folders::registry()->unregister_folder(93);
  import_folders::registry()->unregister_folder(11);
}

// An import made by another server waits for chunks that never come. A
// cancel ends it with result 1, no error text and no temporary folder; with
// no chunk for 20 s of the clock it fails; time spent paused does not count.
// A cancel after the last chunk is written comes too late: the import ends.
TEST(media_import, cancel_and_twenty_seconds_without_progress_end_an_import_but_not_after_its_last_chunk) {
  import_folders folders;
  folders.system().get_network_manager().set_local_name("here");
  media_import_task_executor::reset_lane_count();
  media_import_task_executor lane;
  lane.set_media_system(&folders.system());
  test::fake_clock clock;
  std::atomic<double> step_ms{0.0};
  // Every reading of the clock moves it on by the step (all readings are
  // serialised by the clock's own lock).
  timing::set_time_source([&clock, &step_ms] {
    clock.advance_ms(step_ms.load());
    return clock.now_us();
  });
  const auto remote_task = [] {
    auto task = std::make_shared<media_task_import>("/elsewhere/clip.mp4", 94, 1200000, "");
    task->set_id("srvB7");
    return task;
  };
  const auto run = [&lane](const std::shared_ptr<media_task_import>& task, const std::function<void()>& meanwhile) {
    task->set_state(1);
    std::atomic<int> result{-1};
    std::thread import([&] { result = lane.import_file(*task, false, [&task] { return task->get_state(); }); });
    meanwhile();
    import.join();
    return result.load();
  };
  const auto wait_for_temp_folder = [&folders] {
    for (int i = 0; i < 400 && folders.tmp_is_empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };

  auto cancelled = remote_task();
  EXPECT_EQ(run(cancelled,
                [&] {
                  wait_for_temp_folder();
                  EXPECT_FALSE(folders.tmp_is_empty());
                  cancelled->set_state(4);
                }),
            1);
  EXPECT_EQ(cancelled->get_error_message(), "");
  EXPECT_TRUE(folders.tmp_is_empty());

  // 500 ms a reading: the 20 s pass after about forty readings.
  auto stalled = remote_task();
  step_ms = 500.0;
  EXPECT_EQ(run(stalled, [] {}), 2);
  EXPECT_NE(stalled->get_error_message().find("p2p transfer abort Task made no progress "), std::string::npos)
      << stalled->get_error_message();
  EXPECT_TRUE(folders.tmp_is_empty());

  // A minute passes while paused; after the resume the import still waits
  // until it is cancelled.
  auto paused = remote_task();
  step_ms = 0.0;
  EXPECT_EQ(run(paused,
                [&] {
                  wait_for_temp_folder();
                  paused->set_state(2);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  step_ms = 30000.0;
                  std::this_thread::sleep_for(std::chrono::milliseconds(250));
                  step_ms = 0.0;
                  paused->set_state(1);
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  paused->set_state(4);
                }),
            1);
  EXPECT_EQ(paused->get_error_message(), "");
  timing::set_time_source(nullptr);

  // A cancel that comes once the last chunk is written does not undo the import.
  const std::string bytes = "0123456789";
  { std::ofstream(folders.file("source/last.apk"), std::ios::binary) << bytes; }
  media_task_import last(folders.file("source/last.apk"), 94, bytes.size(), "");
  last.set_id("here3");
  const auto written = [&folders, &bytes] {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.file("tmp")))
      if (entry.is_regular_file() && file_bytes(entry.path().string()) == bytes) return true;
    return false;
  };
  EXPECT_EQ(lane.import_file(last, false, [&written] { return written() ? 4 : 1; }), 0) << last.get_error_message();
  EXPECT_EQ(file_bytes(folders.file("content/last.apk")), bytes);
  EXPECT_TRUE(folders.tmp_is_empty());
}

TEST(media_import, destination_names_stay_inside_the_media_folder) {
  test::temp_folder root;
  auto* registry = singleton<system::folder_registry>::get_instance();
  registry->set_folder(96, root.path() + "/");
  media_32_bits_task_manager::set_next_port(free_port(10));
  media_import_task_executor::transfer_base_port = 0;
  media_import_task_executor lane;
  for (const char* source : {"/tmp/..", "/tmp/a/"}) {
    SCOPED_TRACE(source);
    media_task_import task(source, 96, 1, "");
    EXPECT_EQ(lane.import_file(task, false, [] { return 1; }), 2);
    EXPECT_NE(task.get_error_message().find("Refused destination name"), std::string::npos)
        << task.get_error_message();
  }
  registry->unregister_folder(96);
}

}  // namespace
}  // namespace oxel::media
