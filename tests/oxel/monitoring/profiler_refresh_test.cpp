#include "oxel/monitoring/profiler_refresh.h"

#include <gtest/gtest.h>

#include "oxel/monitoring/profiler_repository.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"

namespace oxel::monitoring {
namespace {

class profiler_refresh_test : public ::testing::Test {
 protected:
  // One application step; counts the table rebuilds.
  void step(bool ui_visible, bool window_shown, std::uint32_t now_ms) {
    refresh.step(repository, ui_visible, window_shown, now_ms, [this](profiler_repository& r) {
      ++fills;
      rows_at_fill = r.get_table().rows.size();
    });
  }

  profiler_repository repository;
  profiler_refresh refresh;
  int fills = 0;
  std::size_t rows_at_fill = 0;
};

TEST_F(profiler_refresh_test, table_is_rebuilt_only_after_more_than_a_second) {
  step(true, true, 5000);  // first call: remembers the time only
  EXPECT_EQ(fills, 0);
  EXPECT_FALSE(repository.is_enabled());
  step(true, true, 6000);  // exactly 1000 ms: not yet
  EXPECT_EQ(fills, 0);
  step(true, true, 6001);
  EXPECT_EQ(fills, 1);
  EXPECT_TRUE(repository.is_enabled());
  step(true, true, 7000);
  EXPECT_EQ(fills, 1);
  step(true, true, 7002);
  EXPECT_EQ(fills, 2);
}

TEST_F(profiler_refresh_test, refresh_fills_then_starts_a_new_window) {
  step(true, true, 0);
  step(true, true, 1001);  // enables measuring
  repository.start_profiler("work");
  repository.stop_profiler("work");
  step(true, true, 2002);
  EXPECT_EQ(rows_at_fill, 2u);  // the table saw the window's section
  // The reset after it zeroed the section: the next window shows it without calls ...
  step(true, true, 3003);
  EXPECT_EQ(rows_at_fill, 2u);
  // ... and the reset after a window in which the thread closed nothing drops it.
  step(true, true, 4004);
  EXPECT_EQ(rows_at_fill, 0u);
}

TEST_F(profiler_refresh_test, closing_the_window_stops_measuring_at_the_next_refresh) {
  step(true, true, 0);
  step(true, true, 1001);
  ASSERT_TRUE(repository.is_enabled());
  step(true, false, 1500);  // not due yet: still measuring
  EXPECT_TRUE(repository.is_enabled());
  step(true, false, 2002);
  EXPECT_FALSE(repository.is_enabled());
  repository.start_profiler("ignored");
  repository.stop_profiler("ignored");
  EXPECT_TRUE(repository.take_snapshot().empty());
  EXPECT_EQ(fills, 1);
}

TEST_F(profiler_refresh_test, hidden_user_interface_disables_at_once) {
  step(true, true, 0);
  step(true, true, 1001);
  step(false, true, 1002);
  EXPECT_FALSE(repository.is_enabled());
  EXPECT_EQ(fills, 1);
}

TEST_F(profiler_refresh_test, survives_the_wrap_of_the_millisecond_clock) {
  step(true, true, 0xFFFFFF00u);
  step(true, true, 0x00000100u);  // 512 ms later
  EXPECT_EQ(fills, 0);
  step(true, true, 0x00000400u);  // 1280 ms after the first call
  EXPECT_EQ(fills, 1);
}

TEST(profiler_scope, measures_its_scope_on_the_service) {
  auto* service = singleton<profiler_repository>::get_instance();
  service->set_enabled(true);
  {
    profiler_scope outer("outer");
    profiler_scope inner("inner");
  }
  const auto snapshot = service->take_snapshot();
  ASSERT_EQ(snapshot.size(), 1u);
  const profiler_row& root = snapshot.begin()->second;
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].name, "outer");
  EXPECT_EQ(root.children[0].call_count, 1);
  ASSERT_EQ(root.children[0].children.size(), 1u);
  EXPECT_EQ(root.children[0].children[0].name, "inner");
  EXPECT_LE(root.children[0].children[0].total, root.children[0].total);
  singleton<profiler_repository>::destroy_instance();
}

}  // namespace
}  // namespace oxel::monitoring
