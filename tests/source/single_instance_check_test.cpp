/*
 * Runs the start-up check twice within one process and looks at its result and at what it writes
 * to a stream. The fixture points the lock folder at a temporary one, so a copy of the program
 * running on the machine does not decide the outcome. The lock outlives the call that took it, so
 * a second call in the same test is refused.
 */
#include "header/single_instance_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/os/instance_lock.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string refusal =
    std::string(second_instance_caption) + ": " + second_instance_text + "\n";

class single_instance_check : public ::testing::Test {
 protected:
  oxel::test::temp_folder folder_;
  // Reads the path of folder_, so it must be declared after it.
  oxel::test::scoped_environment lock_dir_{"OXEL_INSTANCE_LOCK_DIR", folder_.path()};
};

}  // namespace

TEST_F(single_instance_check, second_check_is_refused_with_the_message) {
  std::ostringstream console;
  EXPECT_TRUE(check_single_instance(startup_settings{}, console));
  EXPECT_EQ(console.str(), "");
  EXPECT_FALSE(check_single_instance(startup_settings{}, console));
  EXPECT_EQ(console.str(),
            "Tavix Varelo Drevan: Another instance of Varelo Drevan is already running, please "
            "close/kill it first.\n");
}

TEST_F(single_instance_check, silent_refusal_writes_nothing) {
  std::ostringstream console;
  ASSERT_TRUE(check_single_instance(startup_settings{}, console));
  startup_settings silent;
  // Turns off only the message: the result is still a refusal.
  silent.report_second_instance = false;
  EXPECT_FALSE(check_single_instance(silent, console));
  EXPECT_EQ(console.str(), "");
}

TEST_F(single_instance_check, check_off_takes_no_lock) {
  std::ostringstream console;
  startup_settings unchecked;
  unchecked.check_single_instance = false;
  EXPECT_TRUE(check_single_instance(unchecked, console));
  EXPECT_TRUE(check_single_instance(unchecked, console));
  EXPECT_FALSE(std::filesystem::exists(platform::os::instance_lock_path(single_instance_name)));
  EXPECT_TRUE(check_single_instance(startup_settings{}, console)) << "the lock is still free";
  EXPECT_EQ(console.str(), "");
}

TEST(single_instance_name, is_a_guid_in_braces) {
  const std::string name = single_instance_name;
  // 32 digits, 4 dashes and 2 braces; with a first group of 8 the first dash is at 1 + 8 = 9, the
  // next at 9 + 5 = 14.
  ASSERT_EQ(name.size(), 38u);
  EXPECT_EQ(name.front(), '{');
  EXPECT_EQ(name.back(), '}');
  for (std::size_t dash : {9u, 14u, 19u, 24u}) EXPECT_EQ(name[dash], '-') << dash;
}
