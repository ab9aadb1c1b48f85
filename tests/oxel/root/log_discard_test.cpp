/*
 * Checks the process-wide switch that makes logging drop its messages. One case uses a log_manager
 * of its own and compares history and file before, during and after the switch; the other goes
 * through streams and loggables and checks that they do not even create the shared manager. The
 * fixture points the log folder, which is also process-wide, at a temporary one and puts both
 * settings back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/loggable.h"
#include "oxel/singleton.h"
#include "tests/support/temp_folder.h"

namespace oxel {
namespace {

// A level is selected by the bit 1u << level; this bit asks for all of them.
constexpr std::uint32_t every_level = 1u << 5;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Turns the process-wide switch on for one test and always off again.
class log_discard_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept because the folder setting outlives the test, while the temporary folder does not.
    previous_folder = log_manager::get_log_folder();
    log_manager::set_log_folder(folder.path());
  }
  void TearDown() override {
    log_manager::set_discard_all(false);
    log_manager::set_log_folder(previous_folder);
  }
  test::temp_folder folder;
  std::string previous_folder;
};

class named_loggable : public loggable {
 public:
  std::string get_log_channel() const override { return "discard_test"; }
};

TEST_F(log_discard_test, messages_while_discarding_are_neither_kept_nor_written) {
  log_manager log("log.txt", 500, 10);
  log.add_message("before", ERROR, "t");
  log_manager::set_discard_all(true);
  EXPECT_TRUE(log_manager::is_discarding_all());
  for (const int level : {INFO, WARNING, ERROR}) log.add_message("while discarding", level, "t");
  // The manager's own opening lines are on the channel "global", so asking for "global.t" counts
  // only the messages of this test.
  EXPECT_EQ(log.get_messages("global.t", every_level, 0).size(), 1u);
  log_manager::set_discard_all(false);
  log.add_message("after", WARNING, "t");
  // Stopping writes what is still pending, so the file can be read completely below.
  log.stop();

  std::vector<std::string> texts;
  for (const auto& m : log.get_messages("global.t", every_level, 0)) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"before", "after"}));
  const std::string file = read_file(log.get_dated_file_path());
  // The separator in front and the line end behind match the whole message text, not a part of
  // another one.
  EXPECT_NE(file.find(" : before\n"), std::string::npos);
  EXPECT_NE(file.find(" : after\n"), std::string::npos);
  EXPECT_EQ(file.find("while discarding"), std::string::npos);
}

TEST_F(log_discard_test, streams_and_loggables_create_no_log_while_discarding) {
  // Earlier cases of the program log through the process-wide log and leave it
  // made: the case starts without one, as a process does.
  if (singleton<log_manager>::exists()) {
    singleton<log_manager>::get_instance()->stop();
    singleton<log_manager>::destroy_instance();
  }
  ASSERT_FALSE(singleton<log_manager>::exists());
  log_manager::set_discard_all(true);
  log_error.begin_message("discard_test") << "from a stream" << log_end;
  named_loggable object;
  object.log("from a loggable", ERROR);
  EXPECT_FALSE(singleton<log_manager>::exists());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  log_manager::set_discard_all(false);
  object.log("logged again", ERROR);
  ASSERT_TRUE(singleton<log_manager>::exists());
  const auto messages = singleton<log_manager>::get_instance()->get_messages("global.discard_test", every_level, 0);
  // The stream and the object share this channel, so a count of one also shows that the dropped
  // messages were not held back and delivered later.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "logged again");
  singleton<log_manager>::get_instance()->stop();
  singleton<log_manager>::destroy_instance();
}

}  // namespace
}  // namespace oxel
