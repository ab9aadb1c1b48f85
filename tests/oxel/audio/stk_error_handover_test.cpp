// The hand-over of audio library errors from its error callback to the stream callback.
#include "oxel/audio/stk_error_handover.h"

#include <gtest/gtest.h>

#include <thread>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::audio {
namespace {

// The pending error is a single slot: a second report replaces the first. Taking it logs the text
// as a warning, returns 2 and empties the slot, so the next take returns 0.
TEST(stk_error_handover, the_last_error_before_the_stream_callback_is_logged_once_and_aborts_once) {
  test::log_capture log;
  EXPECT_EQ(stk_take_pending_error(), 0) << "no error: the samples are processed";
  stk_report_error("first failure");
  stk_report_error("second failure");
  EXPECT_EQ(stk_take_pending_error(), 2);
  EXPECT_EQ(stk_take_pending_error(), 0);
  ASSERT_EQ(log.count(WARNING), 1);
  EXPECT_EQ(log.count(WARNING, "second failure"), 1);
  EXPECT_EQ(log.count(WARNING, "first failure"), 0);
  EXPECT_TRUE(stk_pending_error.empty());
}

TEST(stk_error_handover, an_error_reported_from_another_thread_reaches_the_stream_callback) {
  test::log_capture log;
  std::thread library([] { stk_report_error("device lost"); });
  // Joining first makes sure the report is complete before it is taken, so the result does not
  // depend on thread timing.
  library.join();
  EXPECT_EQ(stk_take_pending_error(), 2);
  EXPECT_EQ(log.count(WARNING, "device lost"), 1);
}

}  // namespace
}  // namespace oxel::audio
