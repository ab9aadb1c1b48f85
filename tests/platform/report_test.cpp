/*
 * Sends reports through the os layer and checks where they arrive: in the log while the log's own
 * hook is installed, in a replacement hook, or on stderr when there is none. The hook is shared by
 * the whole process, so a test that swaps it does so through a scope object that puts the earlier
 * one back.
 */
#include "platform/os/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace os = platform::os;

namespace {

// Lives outside the hook function, which has no object to keep state in. The test clears it before
// use.
std::vector<std::string> received;

void record(os::report_level level, const std::string& channel, const std::string& text) {
  received.push_back(std::string(level == os::report_level::warning ? "W " : "I ") + channel +
                     " " + text);
}

// Puts back the hook the log installed when the test ends.
class report_hook_scope {
 public:
  // Installing the new hook returns the old one, so a single call both swaps and remembers it.
  explicit report_hook_scope(os::report_hook hook) : previous_(os::set_report_hook(hook)) {}
  ~report_hook_scope() { os::set_report_hook(previous_); }
  os::report_hook previous() const { return previous_; }

 private:
  os::report_hook previous_;
};

TEST(report, reports_become_log_messages_of_the_same_level_and_channel) {
  oxel::test::log_capture log;
  os::report(os::report_level::warning, "registry", "registry file cannot be written");
  os::report(os::report_level::info, "os", "taskbar left as it is");
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].level, oxel::WARNING);
  EXPECT_EQ(messages[0].text, "registry file cannot be written");
  EXPECT_EQ(messages[1].level, oxel::INFO);
  EXPECT_EQ(messages[1].text, "taskbar left as it is");
  // Looks for the name inside the channel, so text around it is allowed.
  EXPECT_NE(messages[0].channel.find("registry"), std::string::npos);
  EXPECT_NE(messages[1].channel.find("os"), std::string::npos);
}

TEST(report, an_installed_hook_takes_them_and_without_one_they_go_to_stderr) {
  received.clear();
  {
    oxel::test::log_capture log;
    report_hook_scope scope(&record);
    EXPECT_NE(scope.previous(), nullptr);  // the log's own hook
    os::report(os::report_level::warning, "nvapi", "settings not loaded");
    os::report(os::report_level::info, "os", "timer left alone");
    EXPECT_EQ(log.messages().size(), 0u);
  }
  EXPECT_EQ(received, (std::vector<std::string>{"W nvapi settings not loaded", "I os timer left alone"}));

  // The earlier scope has ended and put the log's hook back, so this one removes that hook until
  // the test ends.
  report_hook_scope scope(nullptr);
  testing::internal::CaptureStderr();
  os::report(os::report_level::warning, "nvapi", "settings not loaded");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning [nvapi] settings not loaded\n");
}

}  // namespace
