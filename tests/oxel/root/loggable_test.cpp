/*
 * Checks that an object derived from loggable writes to its own channel at the requested level,
 * can be switched off and on again, and can be held to a number of messages per second.
 */
#include "oxel/loggable.h"

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

namespace oxel {
namespace {

class channel_object : public loggable {
 public:
  std::string get_log_channel() const override { return "network.test_object"; }
};

TEST(loggable, logs_at_the_level_on_its_own_channel) {
  channel_object object;
  test::log_capture log;
  object.log("first", WARNING);
  object.log("second", ERROR);
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].channel, "global.network.test_object");
  EXPECT_EQ(messages[0].level, WARNING);
  EXPECT_EQ(messages[1].text, "second");
  EXPECT_EQ(messages[1].level, ERROR);
}

TEST(loggable, disabled_object_logs_nothing) {
  channel_object object;
  object.set_log_enabled(false);
  test::log_capture log;
  object.log("hidden", ERROR);
  EXPECT_TRUE(log.messages().empty());
  object.set_log_enabled(true);
  object.log("shown", ERROR);
  EXPECT_EQ(log.count(ERROR, "shown"), 1);
}

TEST(loggable, unlimited_by_default_and_limited_per_second_when_asked) {
  channel_object object;
  test::log_capture log;
  for (int i = 0; i < 20; ++i) object.log("burst", INFO);
  EXPECT_EQ(log.count(INFO, "burst"), 20);
  // The limit is set after twenty messages have gone out, yet two of the next five still pass: the
  // earlier burst does not use up the allowance.
  object.set_message_limit(2);
  for (int i = 0; i < 5; ++i) object.log("limited", INFO);
  EXPECT_EQ(log.count(INFO, "limited"), 2);
}

}  // namespace
}  // namespace oxel
