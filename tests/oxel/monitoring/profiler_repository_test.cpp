/*
 * Checks how profiler_repository turns start and stop calls into one tree of timed sections per
 * thread, and how that tree becomes table rows. Tests open and close sections, mostly on a
 * hand-moved clock, then read the result back as formatted text through get_table or as raw
 * figures through take_snapshot. Calls count only while the repository is enabled, which the
 * fixture sees to. A reset ends a measuring window: figures return to zero, and what was idle
 * during that window is dropped.
 */
#include "oxel/monitoring/profiler_repository.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "oxel/log_level.h"
#include "oxel/threading/thread_id.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::monitoring {
namespace {

// A repository on a clock the test moves by hand, enabled as when the window is shown.
class profiler_test : public ::testing::Test {
 protected:
  // The clock reads now_us at every call, so moving the member moves the repository's time.
  // Members are initialised in declaration order, so now_us must stay declared before repository
  // to hold its value when the clock is handed over.
  profiler_test() : repository([this] { return now_us; }) { repository.set_enabled(true); }

  // The clock counts microseconds: 3.0 ms moves it by 3000 between start and stop, so the measured
  // duration does not depend on the machine's speed.
  void run_section(const std::string& name, double ms) {
    repository.start_profiler(name);
    now_us += ms * 1000.0;
    repository.stop_profiler(name);
  }

  // A copy of the calling thread's tree.
  profiler_row own_root() const {
    // at() throws when the calling thread has no tree, so a section must have been started on this
    // thread first.
    return repository.take_snapshot().at(threading::get_current_thread_id());
  }

  double now_us = 5e9;
  profiler_repository repository;
};

// The result points into row.children, so the caller keeps the row in a local variable while using
// it. A missing name gives null.
const profiler_row* child_named(const profiler_row& row, const std::string& name) {
  for (const auto& child : row.children)
    if (child.name == name) return &child;
  return nullptr;
}

std::vector<std::string> texts(const profiler_table_row& row) {
  std::vector<std::string> out;
  for (const auto& cell : row.values) out.push_back(cell.text);
  return out;
}

// "a" spans 1000 + 2000 + 7000 us = 10 ms, including the 2 ms of "b" nested in it. The cells are
// mean, minimum, maximum, share and calls.
TEST_F(profiler_test, nested_sections_become_rows_under_their_thread) {
  repository.start_profiler("a");
  now_us += 1000;
  repository.start_profiler("b");
  now_us += 2000;
  repository.stop_profiler("b");
  now_us += 7000;
  repository.stop_profiler("a");

  const auto rows = repository.get_table().rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, std::to_string(threading::get_current_thread_id()));
  EXPECT_EQ(rows[0].depth, 0);
  EXPECT_TRUE(rows[0].values.empty());
  EXPECT_EQ(rows[1].name, "a");
  EXPECT_EQ(rows[1].depth, 1);
  // The indent is 20 per depth and is taken from the name's width, so both add up to 240 and the
  // value columns stay aligned.
  EXPECT_EQ(rows[1].spacer_width, 20);
  EXPECT_EQ(rows[1].name_width, 220);
  EXPECT_EQ(texts(rows[1]), (std::vector<std::string>{"10", "10", "10", "1", "1"}));
  EXPECT_EQ(rows[2].name, "b");
  EXPECT_EQ(rows[2].depth, 2);
  EXPECT_EQ(rows[2].spacer_width, 40);
  EXPECT_EQ(rows[2].name_width, 200);
  EXPECT_EQ(texts(rows[2]), (std::vector<std::string>{"2", "2", "2", "0.2", "1"}));

  // The thread's root counts every closed section.
  EXPECT_EQ(own_root().call_count, 2);
}

// The total is 1 + 3 + 8 = 12 ms, hence a mean of 4. The share of 1.2 is the total in ms divided
// by 10, which equals a percentage of one second, not of the parent's time.
TEST_F(profiler_test, repeated_calls_give_mean_minimum_maximum_and_share) {
  run_section("draw", 1.0);
  run_section("draw", 3.0);
  run_section("draw", 8.0);
  const auto rows = repository.get_table().rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(texts(rows[1]), (std::vector<std::string>{"4", "1", "8", "1.2", "3"}));
}

TEST_F(profiler_test, children_are_listed_in_name_order) {
  run_section("zeta", 1.0);
  run_section("alpha", 1.0);
  run_section("mid", 1.0);
  const auto rows = repository.get_table().rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].name, "alpha");
  EXPECT_EQ(rows[2].name, "mid");
  EXPECT_EQ(rows[3].name, "zeta");
}

TEST_F(profiler_test, entering_a_section_inside_itself_is_refused) {
  test::log_capture capture;
  // The refusal is reported as an assertion logged at ERROR, so both helpers are in place before
  // the second start.
  oxel::test::expect_assertions expected_assertions;
  repository.start_profiler("a");
  repository.start_profiler("a");
  EXPECT_EQ(capture.count(ERROR, "current_profiler_->data_.name_ != profiler_name"), 1);
  now_us += 4000;
  repository.stop_profiler("a");
  // The one stop closed "a": a new section now starts beside it, not inside it.
  run_section("b", 1.0);

  const profiler_row root = own_root();
  ASSERT_EQ(root.children.size(), 2u);
  const profiler_row* a = child_named(root, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->call_count, 1);
  EXPECT_FALSE(a->active);
  EXPECT_TRUE(a->children.empty());
  EXPECT_NE(child_named(root, "b"), nullptr);
}

TEST_F(profiler_test, stop_of_another_name_changes_nothing) {
  test::log_capture capture;
  repository.start_profiler("a");
  repository.stop_profiler("x");
  repository.stop_profiler("x");  // also before any section of this thread closed
  const profiler_row root = own_root();
  const profiler_row* a = child_named(root, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->active);
  EXPECT_EQ(a->call_count, 0);
  EXPECT_EQ(capture.count(ERROR), 0);
}

// A stop must not create a tree for a thread that has none.
TEST_F(profiler_test, stop_on_a_thread_without_sections_does_nothing) {
  repository.stop_profiler("never_started");
  EXPECT_TRUE(repository.take_snapshot().empty());
}

TEST_F(profiler_test, threads_have_trees_of_their_own_in_id_order) {
  run_section("main_work", 1.0);
  std::thread worker([&] {
    repository.start_profiler("worker_work");
    repository.stop_profiler("worker_work");
  });
  // The join comes before the snapshot, so the worker's tree is seen to outlive its thread.
  worker.join();

  const auto snapshot = repository.take_snapshot();
  ASSERT_EQ(snapshot.size(), 2u);
  for (const auto& [id, root] : snapshot) {
    EXPECT_EQ(root.name, std::to_string(id));
    ASSERT_EQ(root.children.size(), 1u);
  }
  const auto rows = repository.get_table().rows;
  ASSERT_EQ(rows.size(), 4u);
  // Each thread contributes its root row and one section, so the roots are rows 0 and 2. Taking
  // the ids from the ordered snapshot avoids assuming which thread has the lower one.
  EXPECT_EQ(rows[0].name, std::to_string(snapshot.begin()->first));
  EXPECT_EQ(rows[2].name, std::to_string(snapshot.rbegin()->first));
}

TEST_F(profiler_test, thread_without_closed_sections_disappears_at_the_next_reset) {
  std::thread worker([&] {
    repository.start_profiler("job");
    repository.stop_profiler("job");
  });
  worker.join();
  run_section("frame", 1.0);

  repository.reset();  // end of the first window: the worker closed a section in it
  EXPECT_EQ(repository.take_snapshot().size(), 2u);
  // Without this call the test's own thread would also have closed nothing in the second window
  // and would be dropped with the worker.
  run_section("frame", 1.0);
  repository.reset();  // end of the second window: the worker closed nothing
  const auto snapshot = repository.take_snapshot();
  ASSERT_EQ(snapshot.size(), 1u);
  EXPECT_EQ(snapshot.begin()->first, threading::get_current_thread_id());
}

TEST_F(profiler_test, reset_zeroes_figures_and_drops_idle_sections_but_keeps_active_ones) {
  repository.start_profiler("outer");  // stays open across both windows
  run_section("once", 2.0);
  repository.reset();

  profiler_row root = own_root();
  const profiler_row* outer = child_named(root, "outer");
  ASSERT_NE(outer, nullptr);
  const profiler_row* once = child_named(*outer, "once");
  ASSERT_NE(once, nullptr);
  EXPECT_EQ(once->call_count, 0);
  EXPECT_EQ(once->total, 0.0);
  EXPECT_EQ(once->maximum, 0.0);
  // The minimum restarts at the largest double so that the first duration measured afterwards
  // replaces it.
  EXPECT_EQ(once->minimum, std::numeric_limits<double>::max());

  run_section("again", 1.0);  // keeps the thread in the table
  repository.reset();
  // The assignment replaces the children that outer pointed into, so outer has to be looked up
  // again.
  root = own_root();
  outer = child_named(root, "outer");
  ASSERT_NE(outer, nullptr);
  EXPECT_TRUE(outer->active);
  EXPECT_EQ(child_named(*outer, "once"), nullptr);
  EXPECT_NE(child_named(*outer, "again"), nullptr);

  // The open section still closes normally afterwards.
  now_us += 3000;
  repository.stop_profiler("outer");
  root = own_root();
  outer = child_named(root, "outer");
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->call_count, 1);
}

// With no closed call there is nothing to average, so the durations show dashes while share and
// calls show 0.
TEST_F(profiler_test, active_section_without_a_closed_call_shows_no_durations) {
  repository.start_profiler("loading");
  const auto rows = repository.get_table().rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(texts(rows[1]), (std::vector<std::string>{"-", "-", "-", "0", "0"}));
}

// Disabling hides the table but keeps the tree: "a" is still there after enabling again, and "b",
// started in between, left no trace.
TEST_F(profiler_test, disabled_repository_measures_nothing_and_shows_no_table) {
  repository.start_profiler("a");
  repository.set_enabled(false);
  EXPECT_TRUE(repository.get_table().rows.empty());
  repository.stop_profiler("a");
  repository.start_profiler("b");
  repository.set_enabled(true);
  const profiler_row root = own_root();
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].name, "a");
  EXPECT_TRUE(root.children[0].active);  // the stop came while disabled
}

// Uses no fixture, because the fixture's constructor enables its repository.
TEST(profiler_disabled, new_repository_is_off) {
  profiler_repository repository;
  EXPECT_FALSE(repository.is_enabled());
  repository.start_profiler("a");
  repository.stop_profiler("a");
  EXPECT_TRUE(repository.take_snapshot().empty());
}

}  // namespace
}  // namespace oxel::monitoring
