/*
 * Runs nv_sync against fake frame-lock boards that answer its queries and record what it writes.
 * The object reads the boards when it is constructed and again in update(), so a test adds its
 * boards first, and calls update() after changing a fake to see the change in the getters.
 * Commands are judged by the recorded control writes and sync-state calls, failures by the status
 * a fake is told to return and the warnings logged. The last test covers the background polling.
 */
#include "oxel/gl/nv_sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "oxel/log_level.h"
#include "tests/oxel/gl/fake_boards.h"
#include "tests/support/log_capture.h"

namespace nv = platform::nvapi;
using oxel::gl::nv_sync;
using oxel::gl::test::fake_boards;

namespace {

nv::gsync_device device(std::uint64_t id) { return nv::gsync_device{id}; }

// A frame-lock board with two synced GPUs and four displays whose ids start at
// `first_display`; only the displays listed in `masterable` can lead.
fake_boards::sync_board board(std::uint64_t id, std::uint32_t first_display, std::vector<int> masterable = {}) {
  fake_boards::sync_board b;
  b.handle = device(id);
  // The handles stay distinct across boards: id 2 gives 20 and 21. The final true marks a GPU as
  // synced, which a test can switch off.
  b.gpus = {{nv::gpu_handle{id * 10}, 1, nv::gpu_handle{}, true}, {nv::gpu_handle{id * 10 + 1}, 2, nv::gpu_handle{}, true}};
  for (std::uint32_t i = 0; i < 4; ++i) {
    nv::gsync_display d;
    d.display_id = first_display + i;
    // The list holds positions on the board, not display ids: {1, 3} with first_display 100 marks
    // 101 and 103.
    for (int m : masterable) d.masterable = d.masterable || m == static_cast<int>(i);
    b.displays.push_back(d);
  }
  // Polarity, video mode and interval get three different values, so that a mixed-up field would
  // show in a recorded write.
  b.control = {1, 2, 3, nv::sync_source::vsync};
  return b;
}

class nv_sync_test : public ::testing::Test {
 protected:
  std::shared_ptr<fake_boards> boards_ = std::make_shared<fake_boards>();
  oxel::gl::test::scoped_boards installed_{boards_};
};

// Waits, at most 20 s, until the fake saw more enumerations than `count`.
bool wait_for_enumerations(const fake_boards& boards, int count) {
  for (int i = 0; i < 2000; ++i) {
    if (boards.enum_calls() > count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

TEST_F(nv_sync_test, without_a_board_everything_reports_absence) {
  oxel::test::log_capture log;
  nv_sync sync;
  EXPECT_EQ(log.count(oxel::INFO, "No nVidia GSync Devices found."), 1);
  EXPECT_FALSE(sync.is_synced());
  EXPECT_FALSE(sync.is_device_present());
  EXPECT_FALSE(sync.is_monitoring());
  EXPECT_EQ(sync.get_house_sync_rate(), 0.0);

  EXPECT_FALSE(sync.set_external_source(true));
  EXPECT_EQ(log.count(oxel::INFO, "nVidia GSync Devices not found"), 1);
  sync.update();
  EXPECT_EQ(log.count(oxel::INFO, "No nVidia GSync Devices found."), 2);
}

TEST_F(nv_sync_test, host_without_boards_reports_absence_and_refuses_sync) {
  // Takes the place of the fixture's fake for this test, so there is no board object at all, not
  // just an empty one.
  oxel::gl::test::scoped_boards host(nullptr);
  oxel::test::log_capture log;
  nv_sync sync;
  EXPECT_EQ(log.count(oxel::INFO, "No nVidia GSync Devices found."), 1);
  EXPECT_FALSE(sync.set_sync(true));
  EXPECT_EQ(log.count(oxel::WARNING, "set_sync enable failed with error code :-6"), 1);
  EXPECT_FALSE(sync.is_synced());
}

TEST_F(nv_sync_test, two_boards_give_eight_displays_and_the_first_masterable_one_leads) {
  boards_->add_board(board(1, 100, {1, 3}));
  boards_->add_board(board(2, 200, {0}));
  nv_sync sync;
  EXPECT_TRUE(sync.is_device_present());
  EXPECT_EQ(sync.get_device_count(), 2u);
  EXPECT_EQ(sync.get_display_count(), 8u);

  oxel::test::log_capture log;
  ASSERT_TRUE(sync.set_sync(true));
  const auto calls = boards_->sync_state_calls();
  ASSERT_EQ(calls.size(), 1u);
  const std::uint32_t ids[] = {100, 101, 102, 103, 200, 201, 202, 203};
  ASSERT_EQ(calls[0].size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(calls[0][i].display_id, ids[i]);
    // Displays 101, 103 and 200 can lead, and the first in board order, 101 at index 1, is made
    // master. The other two become slaves like the rest, as one call covers both boards.
    EXPECT_EQ(calls[0][i].state, i == 1 ? nv::sync_state::master : nv::sync_state::slave) << "display " << i;
  }
  // Enabling also puts the first board back on its own vertical sync.
  const auto writes = boards_->control_writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].first, device(1));
  EXPECT_EQ(writes[0].second.source, nv::sync_source::vsync);
  EXPECT_EQ(log.count(oxel::INFO, "set_sync to new state :1"), 1);
}

TEST_F(nv_sync_test, synced_only_when_every_gpu_of_every_board_is) {
  boards_->add_board(board(1, 100));
  boards_->add_board(board(2, 200));
  nv_sync sync;
  EXPECT_TRUE(sync.is_synced());
  // One unsynced GPU of four is enough to lose the synced state, while the boards still count as
  // present.
  boards_->board(1).gpus[1].synced = false;
  sync.update();
  EXPECT_FALSE(sync.is_synced());
  EXPECT_TRUE(sync.is_device_present());
}

TEST_F(nv_sync_test, house_sync_of_the_first_board_sets_source_and_rate) {
  fake_boards::sync_board b = board(1, 100);
  b.control.source = nv::sync_source::house_sync;
  b.status_params.house_sync = true;
  // The rate is stored in units of 1/10000 Hz: 599400 / 10000 = 59.94.
  b.status_params.house_sync_incoming = 599400;  // 59.94 Hz
  boards_->add_board(b);
  nv_sync sync;
  EXPECT_TRUE(sync.is_external_source());
  EXPECT_TRUE(sync.is_house_sync_present());
  EXPECT_DOUBLE_EQ(sync.get_house_sync_rate(), 59.94);

  // The incoming rate of 599400 stays in the fake, so the 0.0 below comes from the missing signal.
  boards_->board(0).status_params.house_sync = false;
  sync.update();
  EXPECT_FALSE(sync.is_house_sync_present());
  EXPECT_EQ(sync.get_house_sync_rate(), 0.0);
}

TEST_F(nv_sync_test, failing_board_queries_are_reported_and_leave_no_displays) {
  struct failure_case {
    const char* what;
    int failing_board;
    nv::status fake_boards::sync_board::*field;
    std::vector<const char*> warnings;
  };
  const failure_case cases[] = {
      {"topology of the second board", 1, &fake_boards::sync_board::topology_status,
       {"update_topology failed getting topology, error code :-1", "update_topology  failed with error code :-1"}},
      {"control parameters of the first board", 0, &fake_boards::sync_board::control_status,
       {"update_topology failed querying control parameters, error code :-1",
        "update_topology  failed with error code :-1"}},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto boards = std::make_shared<fake_boards>();
    boards->add_board(board(1, 100));
    boards->add_board(board(2, 200));
    // The pointer to member picks which query fails on the chosen board.
    boards->board(static_cast<std::size_t>(c.failing_board)).*(c.field) = nv::status::error;
    oxel::gl::test::scoped_boards installed(boards);
    oxel::test::log_capture log;
    nv_sync sync;
    // A failure on either board drops the displays of both: when the second fails, the four of the
    // first do not remain.
    EXPECT_EQ(sync.get_display_count(), 0u);
    for (const char* warning : c.warnings) EXPECT_EQ(log.count(oxel::WARNING, warning), 1) << warning;
  }
}

TEST_F(nv_sync_test, failing_status_queries_are_reported) {
  boards_->add_board(board(1, 100));
  boards_->board(0).status_status = nv::status::error;
  oxel::test::log_capture log;
  nv_sync sync;
  EXPECT_EQ(log.count(oxel::WARNING, "update_status failed querying status parameters, error code :-1"), 1);
  // A failed status query leaves the topology in place, so the four displays remain.
  EXPECT_EQ(sync.get_display_count(), 4u);
  // No board has handle 9, so the control parameters already cannot be read, which gives a
  // different warning from the one above.
  EXPECT_EQ(sync.update_status(device(9)), nv::status::error);
  EXPECT_EQ(log.count(oxel::WARNING, "update_status failed querying control parameters, error code :-1"), 1);
}

TEST_F(nv_sync_test, external_source_keeps_the_boards_timing_and_switches_the_source) {
  boards_->add_board(board(1, 100));
  nv_sync sync;
  oxel::test::log_capture log;
  ASSERT_TRUE(sync.set_external_source(true));
  const auto writes = boards_->control_writes();
  ASSERT_EQ(writes.size(), 1u);
  // The board's own 1, 2, 3 come back unchanged: the settings are read, the source alone is
  // replaced and the set is written back. Writing a fresh structure would reset the timing.
  EXPECT_EQ(writes[0].second.polarity, 1u);
  EXPECT_EQ(writes[0].second.video_mode, 2u);
  EXPECT_EQ(writes[0].second.interval, 3u);
  EXPECT_EQ(writes[0].second.source, nv::sync_source::house_sync);
  EXPECT_EQ(log.count(oxel::INFO, "enabling external Genlock (BNC), please be patient it might take a few seconds "
                                  "(up to a minute)"),
            1);

  boards_->board(0).set_control_status = nv::status::error;
  EXPECT_FALSE(sync.set_external_source(false));
  EXPECT_EQ(log.count(oxel::WARNING, "set_external_source failed with error code :-1- please verify sync is "
                                     "enabled and active before setting to external "),
            1);
}

TEST_F(nv_sync_test, disabling_leaves_house_sync_first_then_clears_every_display) {
  fake_boards::sync_board b = board(1, 100, {0});
  b.control.source = nv::sync_source::house_sync;
  boards_->add_board(b);
  nv_sync sync;
  ASSERT_TRUE(sync.is_synced());
  ASSERT_TRUE(sync.is_external_source());
  ASSERT_TRUE(sync.set_sync(false));
  const auto writes = boards_->control_writes();
  ASSERT_EQ(writes.size(), 1u);
  // Leaving external sync takes one control write back to the board's vertical sync, besides the
  // sync-state call.
  EXPECT_EQ(writes[0].second.source, nv::sync_source::vsync);
  const auto calls = boards_->sync_state_calls();
  ASSERT_EQ(calls.size(), 1u);
  // An empty list is what clears the sync of the displays.
  EXPECT_TRUE(calls[0].empty());
  EXPECT_FALSE(sync.is_external_source());

  boards_->set_sync_state_status(nv::status::error);
  oxel::test::log_capture log;
  EXPECT_FALSE(sync.set_sync(false));
  EXPECT_EQ(log.count(oxel::WARNING, "set_sync disable failed with error code :-1"), 1);
}

TEST_F(nv_sync_test, display_table_keeps_at_most_sixteen) {
  for (std::uint64_t id = 1; id <= 4; ++id) {
    fake_boards::sync_board b = board(id, static_cast<std::uint32_t>(id * 100));
    // 4 boards with 5 entries offer 20, of which the table takes 16; set_sync sends the same
    // number.
    b.displays.push_back(b.displays.back());  // five displays per board
    boards_->add_board(b);
  }
  nv_sync sync;
  EXPECT_EQ(sync.get_display_count(), 16u);
  ASSERT_TRUE(sync.set_sync(true));
  EXPECT_EQ(boards_->sync_state_calls().at(0).size(), 16u);
}

TEST_F(nv_sync_test, board_that_disappears_leaves_no_status_behind) {
  fake_boards::sync_board b = board(1, 100);
  b.control.source = nv::sync_source::house_sync;
  b.status_params.house_sync = true;
  b.status_params.house_sync_incoming = 600000;
  boards_->add_board(b);
  nv_sync sync;
  ASSERT_TRUE(sync.is_synced());
  // The enumeration now fails while the fake still holds its house sync data, so the getters have
  // to be cleared and must not keep the last good values.
  boards_->set_enum_status(nv::status::nvidia_device_not_found);
  sync.update();
  EXPECT_FALSE(sync.is_synced());
  EXPECT_FALSE(sync.is_device_present());
  EXPECT_FALSE(sync.is_external_source());
  EXPECT_FALSE(sync.is_house_sync_present());
  EXPECT_EQ(sync.get_house_sync_rate(), 0.0);
  EXPECT_EQ(sync.get_display_count(), 0u);
}

TEST_F(nv_sync_test, monitoring_polls_the_boards_and_starts_only_once) {
  oxel::test::log_capture log;
  nv_sync sync;
  // Taken after construction, which has already enumerated once, so that a higher count can come
  // from the polling alone.
  const int before = boards_->enum_calls();
  sync.set_monitoring(true);
  // A second start is quietly ignored: it must not end in the error about already running.
  sync.set_monitoring(true);
  EXPECT_TRUE(sync.is_monitoring());
  EXPECT_TRUE(sync.is_running());
  EXPECT_EQ(log.count(oxel::ERROR, "already running"), 0);
  ASSERT_TRUE(wait_for_enumerations(*boards_, before));
  // The poll reports the absence it finds (its line follows the enumeration).
  for (int i = 0; i < 2000 && log.count(oxel::INFO, "No nVidia GSync Devices found.") < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // One line comes from the constructor and at least one from the poll; an exact count would
  // depend on timing.
  EXPECT_GE(log.count(oxel::INFO, "No nVidia GSync Devices found."), 2);
  sync.set_monitoring(false);
  // Stopping has to be complete on return, as is_running is checked without waiting.
  EXPECT_FALSE(sync.is_monitoring());
  EXPECT_FALSE(sync.is_running());
}
