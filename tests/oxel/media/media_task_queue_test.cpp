// The media task manager's posting rules, its scheduling step and its queue
// control: duplicates, refreshes, control tasks, lanes, pause and resume,
// moves on top, progress, failures and the finished list.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_view.h"
#include "oxel/media/p2p_transfer.h"
#include "tests/oxel/media/media_task_test_support.h"
#include "tests/support/free_ports.h"
#include "tests/support/log_capture.h"

namespace oxel::media {
namespace {

using task_test::code_recorder;
using task_test::scripted_executor;
using task_ptr = std::shared_ptr<media_task>;

task_ptr import_of(const std::string& name) { return std::make_shared<media_task_import>("/in/" + name, 1, 10, ""); }

task_ptr refresh() { return std::make_shared<media_task_refresh_library>(std::vector<std::int32_t>{}); }

// A manager with scripted executors of the given categories, each holding its
// run until released.
struct scripted_manager {
  explicit scripted_manager(const std::vector<std::int32_t>& categories, int result = 0) {
    std::vector<std::unique_ptr<media_task_executor>> made;
    for (const std::int32_t category : categories) {
      auto executor = std::make_unique<scripted_executor>(category, result);
      executor->hold();
      executors.push_back(executor.get());
      made.push_back(std::move(executor));
    }
    manager.set_executors(std::move(made));
  }
  ~scripted_manager() {
    for (scripted_executor* executor : executors) executor->release();
    manager.release();
  }
  media_task_manager manager;
  std::vector<scripted_executor*> executors;
};

std::vector<std::string> ids_of(const std::vector<task_ptr>& tasks) {
  std::vector<std::string> ids;
  for (const task_ptr& task : tasks) ids.push_back(task->get_id());
  return ids;
}

// Each case posts tasks to a manager whose executors of category 5 hold their
// runs, starts what `steps` says, then posts one more task: the queue, the
// running list and the kind-0 notifications that follow.
TEST(media_task_queue, posting_drops_duplicates_and_replaces_waiting_refreshes) {
  struct posting_case {
    const char* name;
    std::vector<task_ptr> before;
    bool run_first;  // a step starts the first task before the last is posted
    task_ptr posted;
    std::size_t pending;
    std::size_t running;
    std::size_t posted_notifications;  // kind 0 for the last task
  };
  const task_ptr queued_import = import_of("a.mov");
  const posting_case cases[] = {
      {"a second import of a queued name", {queued_import}, false, import_of("a.mov"), 1, 0, 0},
      {"an import of another name", {queued_import}, false, import_of("b.mov"), 2, 0, 1},
      {"a refresh while one runs", {refresh()}, true, refresh(), 0, 1, 0},
      {"a refresh while one waits", {refresh()}, false, refresh(), 1, 0, 1},
      {"a cancel task", {import_of("c.mov")}, false, nullptr, 0, 0, 0},
  };
  for (const posting_case& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_manager setup({5});
    for (const task_ptr& task : c.before) setup.manager.post_task(task);
    if (c.run_first) {
      setup.manager.run_periodic_step();
      setup.executors[0]->wait_started();
    }
    code_recorder codes;
    task_ptr last = c.posted ? c.posted : std::make_shared<media_task_cancel_task>(c.before[0]->get_id());
    setup.manager.post_task(last);
    EXPECT_EQ(setup.manager.get_pending_tasks().size(), c.pending);
    EXPECT_EQ(setup.manager.get_running_tasks().size(), c.running);
    EXPECT_EQ(codes.codes_of(last->get_id()).size(), c.posted_notifications);
    if (c.posted && c.posted_notifications == 1) { EXPECT_EQ(setup.manager.get_pending_tasks().back(), last); }
    if (!c.posted) {
      // The cancel acted at once and was not queued itself.
      EXPECT_EQ(c.before[0]->get_state(), 4);
      EXPECT_EQ(codes.codes(), std::vector<int>{9});
    }
  }
}

// A task posted before the media system starts waits in the queue; once the
// executors run it starts at the next step.
TEST(media_task_queue, a_task_posted_before_the_start_waits_for_the_executors) {
  media_system system;
  const task_ptr task = make_select_playlist_task("list");
  system.get_task_manager().post_task(task, false);
  EXPECT_EQ(system.get_task_manager().get_pending_tasks(), std::vector<task_ptr>{task});
  EXPECT_EQ(system.get_task_manager().get_executor_count(), 0u);
  system.start(false);
  for (int i = 0; i < 200 && task->get_state() != 3; ++i) {
    system.get_task_manager().run_periodic_step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(task->get_state(), 3);
}

// Imports take the lanes 1, 2, 0, 1, ... as they are made; each lane runs on
// its own executor, and a second import of a busy lane waits even while the
// other lanes are idle.
TEST(media_task_queue, imports_start_on_the_executor_of_their_lane) {
  scripted_manager setup({0, 1, 2});
  std::vector<task_ptr> imports;
  for (int i = 0; i < 4; ++i) imports.push_back(import_of("clip" + std::to_string(i) + ".mov"));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(imports[static_cast<std::size_t>(i + 1)]->get_category(), (imports[static_cast<std::size_t>(i)]->get_category() + 1) % 3);
  for (const task_ptr& task : imports) setup.manager.post_task(task);
  setup.manager.run_periodic_step();
  for (int i = 0; i < 3; ++i) {
    const task_ptr& task = imports[static_cast<std::size_t>(i)];
    EXPECT_EQ(task->get_state(), 1) << i;
    EXPECT_EQ(setup.manager.get_executor(static_cast<std::size_t>(task->get_category()))->get_task(), task) << i;
  }
  // The other two lanes finish; the fourth import keeps waiting for its own.
  for (const task_ptr& task : {imports[1], imports[2]})
    setup.executors[static_cast<std::size_t>(task->get_category())]->release();
  for (int i = 0; i < 400 && (imports[1]->get_state() != 3 || imports[2]->get_state() != 3); ++i) {
    setup.manager.run_periodic_step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(imports[2]->get_state(), 3);
  setup.manager.run_periodic_step();
  EXPECT_EQ(imports[3]->get_state(), 0);
  EXPECT_EQ(setup.manager.get_pending_tasks(), std::vector<task_ptr>{imports[3]});
}

// Pausing category 3 with two conversions running: the next step tells both
// tasks (two kind-5 notifications); resuming tells them again (two kind 6).
TEST(media_task_queue, pausing_and_resuming_a_category_reach_its_running_tasks_at_the_next_step) {
  scripted_manager setup({3, 3, 6});
  const task_ptr first = std::make_shared<media_task_convert>("a.mov", converter(), "");
  const task_ptr second = std::make_shared<media_task_convert>("b.mov", converter(), "");
  const task_ptr other = make_select_playlist_task("list");
  for (const task_ptr& task : {first, second, other}) setup.manager.post_task(task);
  setup.manager.run_periodic_step();
  for (scripted_executor* executor : setup.executors) executor->wait_started();
  setup.manager.run_periodic_step();  // the runs' first progress
  code_recorder codes;
  auto pause = std::make_shared<media_task_pause_task>();
  pause->set_target_category(3);
  setup.manager.post_task(pause);
  EXPECT_TRUE(codes.codes().empty()) << "the tasks learn it at the next step";
  setup.manager.run_periodic_step();
  EXPECT_EQ(codes.codes(), (std::vector<int>{5, 5}));
  EXPECT_EQ(first->get_state(), 2);
  EXPECT_EQ(second->get_state(), 2);
  EXPECT_EQ(other->get_state(), 1);
  auto resume = std::make_shared<media_task_resume_task>();
  resume->set_target_category(3);
  setup.manager.post_task(resume);
  setup.manager.run_periodic_step();
  EXPECT_EQ(codes.codes(), (std::vector<int>{5, 5, 6, 6}));
  EXPECT_EQ(first->get_state(), 1);
}

// Two ids moved on top by one control task end at the front in descending
// text order, each reported with kind 2; an unknown or running id moves
// nothing.
TEST(media_task_queue, tasks_moved_on_top_end_first_in_descending_id_order) {
  scripted_manager setup({6});
  std::vector<task_ptr> tasks;
  for (int i = 0; i < 4; ++i) tasks.push_back(make_select_playlist_task("list"));
  for (const task_ptr& task : tasks) setup.manager.post_task(task);
  setup.manager.run_periodic_step();  // tasks[0] runs
  code_recorder codes;
  auto move = std::make_shared<media_task_move_task_on_top>();
  move->set_task_ids({tasks[1]->get_id(), tasks[3]->get_id(), tasks[0]->get_id(), "nobody"});
  setup.manager.post_task(move);
  std::vector<std::string> moved{tasks[1]->get_id(), tasks[3]->get_id()};
  std::sort(moved.rbegin(), moved.rend());
  EXPECT_EQ(ids_of(setup.manager.get_pending_tasks()), (std::vector<std::string>{moved[0], moved[1], tasks[2]->get_id()}));
  EXPECT_EQ(codes.codes(), (std::vector<int>{2, 2}));
}

// A progress the executor reports posts kind 4 once; the same value again
// posts nothing.
TEST(media_task_queue, a_progress_equal_to_the_stored_one_posts_nothing) {
  scripted_manager setup({6});
  const task_ptr task = make_select_playlist_task("list");
  setup.manager.post_task(task);
  setup.manager.run_periodic_step();
  setup.executors[0]->wait_started();
  code_recorder codes;
  setup.manager.run_periodic_step();
  setup.manager.run_periodic_step();
  EXPECT_EQ(codes.codes(), std::vector<int>{4});
  EXPECT_EQ(task->get_progress(), 40.0);
}

// A failed task gives, in this order, its ERROR on "media.task", kind 10 and
// a force-error task for its id sent to the other servers (which finds
// nothing here).
TEST(media_task_queue, a_failed_task_is_logged_reported_then_failed_on_the_other_servers) {
  media_system system;
  std::vector<std::unique_ptr<media_task_executor>> executors;
  executors.push_back(std::make_unique<scripted_executor>(6, 2));
  media_task_manager& manager = system.get_task_manager();
  manager.set_executors(std::move(executors));
  const task_ptr task = make_select_playlist_task("list");
  task->set_error_message("Selecting 'list' failed with error : test");
  manager.post_task(task);
  const oxel::test::log_capture log;
  media_network_manager& network = system.get_network_manager();
  // What had happened when kind 10 came: the log line yes, the forward not yet.
  struct order_listener : notification_listener {
    order_listener(const oxel::test::log_capture& log, media_network_manager& network)
        : notification_listener(media_task_manager::notifier_name), log_(log), network_(network) {}
    ~order_listener() override { unsubscribe(); }
    void on_notification_object(const notifier*, const std::shared_ptr<notification_object>& payload) override {
      if (static_cast<const media_task_notification&>(*payload).get_code() != 10) return;
      logged = log_.count(ERROR, "failed with error : test");
      forwarded = 0;
      for (const std::string& text : network_.get_sent_messages()) forwarded += text.rfind("<task>", 0) == 0;
    }
    const oxel::test::log_capture& log_;
    media_network_manager& network_;
    int logged = -1;
    int forwarded = -1;
  } order(log, network);
  for (int i = 0; i < 200 && task->get_state() != 5; ++i) {
    manager.run_periodic_step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(task->get_state(), 5);
  EXPECT_EQ(order.logged, 1);
  EXPECT_EQ(order.forwarded, 0);
  const auto errors = log.messages();
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const auto& m) {
    return m.level == ERROR && m.channel == "global.media.task";
  }));
  std::vector<std::string> sent;
  for (const std::string& text : network.get_sent_messages())
    if (text.rfind("<task>", 0) == 0) sent.push_back(text);
  ASSERT_EQ(sent.size(), 1u);
  const xml_stream_ptr message = xml_stream::make_shared(sent[0], true);
  int type = -1;
  ASSERT_TRUE(message && message->find_child("type")->parse_current_value(type));
  EXPECT_EQ(type, media_task_force_error_on_task::type);
  const auto force = create_media_task(type, *message);
  EXPECT_EQ(static_cast<const media_task_force_error_on_task&>(*force).get_task_ids(),
            std::vector<std::string>{task->get_id()});
  EXPECT_EQ(manager.get_finished_tasks(), std::vector<task_ptr>{task});
}

// A finished task that the tasks overview holds stays in the finished list;
// once it lets go, the next step drops it with kind 1, and with kind 7 as it
// was the last.
TEST(media_task_queue, a_finished_task_stays_while_the_overview_holds_it) {
  media_system system;
  std::vector<std::unique_ptr<media_task_executor>> executors;
  executors.push_back(std::make_unique<scripted_executor>(3));
  media_task_manager& manager = system.get_task_manager();
  manager.set_executors(std::move(executors));
  task_ptr task = std::make_shared<media_task_convert>("a.mov", converter(), "");
  const std::string id = task->get_id();
  manager.post_task(task);
  task.reset();
  code_recorder codes;
  for (int i = 0; i < 200 && manager.get_finished_tasks().empty(); ++i) {
    manager.run_periodic_step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  media_view& view = system.get_view();
  view.update(false);  // the overview takes the finished conversion
  ASSERT_EQ(view.tasks.get_finished_conversions().size(), 1u);
  for (int i = 0; i < 3; ++i) manager.run_periodic_step();
  EXPECT_EQ(manager.get_finished_tasks().size(), 1u);
  EXPECT_EQ(codes.codes_of(id), (std::vector<int>{3, 8}));
  view.tasks.clear(media_view_tasks::task_list_id);
  manager.run_periodic_step();
  EXPECT_TRUE(manager.get_finished_tasks().empty());
  EXPECT_EQ(codes.codes_of(id), (std::vector<int>{3, 8, 1, 7}));
}

// The three import lanes listen on the servers' first transfer port + lane.
TEST(media_task_queue, the_import_lanes_listen_on_the_first_transfer_port_plus_their_lane) {
  std::set<int> taken;
  const int first = oxel::test::free_port_run(3, taken);
  ASSERT_NE(first, 0);
  const int before = media_import_task_executor::transfer_base_port;
  media_import_task_executor::transfer_base_port = first;
  {
    media_system system;
    system.start(false);
    media_task_manager& manager = system.get_task_manager();
    std::set<int> ports;
    for (std::size_t i = 0; i < 3; ++i) {
      const auto* lane = dynamic_cast<const media_import_task_executor*>(manager.get_executor(i));
      ASSERT_NE(lane, nullptr);
      ASSERT_NE(lane->get_transfer(), nullptr);
      EXPECT_EQ(lane->get_transfer()->get_port(), first + lane->get_category());
      ports.insert(lane->get_transfer()->get_port());
    }
    EXPECT_EQ(ports, (std::set<int>{first, first + 1, first + 2}));
  }
  media_import_task_executor::transfer_base_port = before;
}

}  // namespace
}  // namespace oxel::media
