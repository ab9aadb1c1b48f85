/*
 * Runs the open and save dialog functions through one table and checks that each returns an empty
 * string, as a cancelled dialog would. The reason is then read from the captured log, and the
 * working folder must be unchanged afterwards. Odd filters go through the same calls.
 */
#include "oxel/gl/win32/file_name_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "oxel/log_level.h"
#include "oxel/system/win32/program_folders.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

// The filter text as the callers write it: pairs ended by NUL, an extra NUL at the end.
constexpr char curve_filter[] = "Curve files (.crv)\0*.crv\0All Files\0*.*\0";

using dialog_function = std::string (*)(const char*, const std::string&, gl::gl_window*);

struct dialog_case {
  // Serves both as the trace label and as the prefix expected in the logged warning.
  const char* name;
  dialog_function run;
};

TEST(file_name_dialogs, both_answer_as_cancelled_and_say_why_leaving_the_working_folder) {
  const dialog_case cases[] = {{"get_open_file_name", &get_open_file_name},
                               {"get_save_file_name", &get_save_file_name}};
  oxel::test::temp_folder folder;
  const std::string before = get_current_directory();
  for (const dialog_case& c : cases) {
    SCOPED_TRACE(c.name);
    oxel::test::log_capture log;
    EXPECT_EQ(c.run(curve_filter, folder.path(), nullptr), "");
    EXPECT_EQ(get_current_directory(), before);
    const auto warnings = log.texts(WARNING);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(std::string(c.name) + " : no system file dialog"), std::string::npos);
    EXPECT_NE(warnings[0].find("\"*.crv; *.*\""), std::string::npos) << warnings[0];
  }
}

TEST(file_name_dialogs, a_missing_or_unpaired_filter_is_read_safely) {
  oxel::test::log_capture log;
  EXPECT_EQ(get_open_file_name(nullptr, "", nullptr), "");
  // This filter holds a description without a pattern, so its pattern list is as empty as that of
  // the null filter, and both calls log the same text.
  EXPECT_EQ(get_save_file_name("Curve files\0", "", nullptr), "");
  EXPECT_EQ(log.count(WARNING, "patterns \"\""), 2);
}

}  // namespace
}  // namespace oxel::win32
