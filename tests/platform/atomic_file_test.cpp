/*
 * Runs the atomic file write and the synced removal against real files and checks the disk as well
 * as the returned result. Each write test sets up a folder, calls write_file_atomically with a
 * text or a writer callback, then compares the outcome with the bytes read back, the file mode or
 * the names left in the folder. The failure tests each stop the write at a different step:
 * creating the temporary file, producing the text, writing it or renaming it.
 */
#include "platform/os/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/temp_folder.h"

namespace os = platform::os;
using step = os::atomic_write_result::step;

namespace {

std::string read_text(const std::string& path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened reads as "", so an
  // expected empty text does not prove that the file exists; the folder listing does.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const std::string& path, const std::string& text) {
  // The unnamed stream closes at the end of this statement, so the text has left its buffer before
  // the call under test starts.
  std::ofstream(path, std::ios::binary) << text;
}

// The names in the folder, so a test sees any temporary file left behind.
std::vector<std::string> folder_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no set order; sorting lets a test compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

struct success_case {
  const char* label;
  const char* old_text;  // nullptr: no file before
  std::string new_text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// success_case. A failure then prints the label instead of the raw bytes of the struct.
void PrintTo(const success_case& c, std::ostream* os) { *os << c.label; }

class atomic_file_success : public ::testing::TestWithParam<success_case> {};

TEST_P(atomic_file_success, replaces_the_file_whole_and_leaves_no_temporary_file) {
  const success_case& c = GetParam();
  oxel::test::temp_folder folder;
  const std::string path = folder.file("target.txt");
  if (c.old_text) write_text(path, c.old_text);

  const os::atomic_write_result result = os::write_file_atomically(path, c.new_text);

  EXPECT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(result.message(), "");
  EXPECT_EQ(read_text(path), c.new_text);
  // The exact list proves two things at once: the target exists, even when its text is empty, and
  // nothing lies beside it.
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"target.txt"});
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    cases, atomic_file_success,
    ::testing::Values(success_case{"new_file", nullptr, "first\n"},
                      success_case{"shorter_than_the_old", "a much longer old content\n", "new\n"},
                      success_case{"empty", "old\n", ""},
                      // Larger than the stream's buffer, with zero bytes inside.
                      success_case{"large_binary", "old", std::string(200000, 'x') + std::string(3, '\0')}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(atomic_file, stream_writer_gets_every_piece_in_order) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("numbers.txt");
  std::string expected;
  // The text comes to 168890 bytes: 20 for 0 to 9, 270 for 10 to 99, 3600 and 45000 for the next
  // two lengths and 120000 for 10000 to 29999. A lost or swapped piece shows up in the comparison.
  for (int i = 0; i < 30000; ++i) expected += std::to_string(i) + "\n";

  const auto result = os::write_file_atomically(path, [](std::ostream& out) {
    for (int i = 0; i < 30000; ++i) out << i << "\n";
    return true;
  });

  EXPECT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(read_text(path), expected);
}

TEST(atomic_file, new_file_takes_the_mode_asked_for) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("private.txt");
  ASSERT_TRUE(os::write_file_atomically(path, "secret", 0600).ok());
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // st_mode also carries the file type, so a regular file reads 0100600; the mask leaves 0600.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Each failure leaves the old content (or the old folder) and no temporary file.
TEST(atomic_file, target_that_is_a_folder_stays_and_the_rename_is_reported) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("occupied");
  // A file cannot be renamed over a directory, so the write gets as far as its last step, with a
  // finished temporary file to clear away. The inner folder shows that the contents survive too.
  std::filesystem::create_directories(path + "/inside");

  const os::atomic_write_result result = os::write_file_atomically(path, "text");

  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.failed_step, step::rename);
  EXPECT_TRUE(result.error);
  EXPECT_NE(result.message().find("the old file could not be replaced ("), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"occupied"});
}

TEST(atomic_file, missing_folder_is_reported_at_creation) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("no_such_folder/target.txt");

  const os::atomic_write_result result = os::write_file_atomically(path, "text");

  EXPECT_EQ(result.failed_step, step::create);
  EXPECT_EQ(result.error, std::errc::no_such_file_or_directory);
  // rfind with position 0 matches only at the start: the temporary name is the target's full path
  // plus ".tmp" and whatever follows, which puts it in the target's own folder.
  EXPECT_EQ(result.temporary_path.rfind(path + ".tmp", 0), 0u) << result.temporary_path;
  EXPECT_NE(result.message().find("cannot be created (No such file or directory)"), std::string::npos)
      << result.message();
  EXPECT_TRUE(folder_names(folder.path()).empty());
}

TEST(atomic_file, refusing_writer_keeps_the_old_file) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("target.txt");
  write_text(path, "old\n");

  const auto result = os::write_file_atomically(path, [](std::ostream& out) {
    out << std::string(100000, 'n');  // part of it already on disk
    return false;
  });

  // Returning false is enough to fail the write, even though the stream itself met no error.
  EXPECT_EQ(result.failed_step, step::produce);
  EXPECT_EQ(read_text(path), "old\n");
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"target.txt"});
}

TEST(atomic_file, throwing_writer_keeps_the_old_file_and_passes_the_exception_on) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("target.txt");
  write_text(path, "old\n");

  EXPECT_THROW(os::write_file_atomically(path,
                                         [](std::ostream& out) -> bool {
                                           // The exception leaves with a temporary file already
                                           // begun, so the cleanup has to happen while the stack
                                           // unwinds.
                                           out << "partial";
                                           throw std::runtime_error("broken");
                                         }),
               std::runtime_error);

  EXPECT_EQ(read_text(path), "old\n");
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"target.txt"});
}

// A disk that fills up: a file size limit makes the writes fail with EFBIG in
// a child process, which reports what it saw through its exit code.
TEST(atomic_file, failed_write_keeps_the_old_file) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("target.txt");
  write_text(path, "old\n");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The limit and the ignored signal belong to the child process alone. It must end in _exit:
  // returning would carry on with the test run in a second process and destroy the folder object
  // that the parent still uses.
  if (child == 0) {
    // By default SIGXFSZ kills the process; ignored, it lets the write return EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    // 5000 bytes against a limit of 1000 cannot fit, while creating the empty temporary file still
    // works, so the failure falls in the write step.
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto result = os::write_file_atomically(path, std::string(5000, 'x'));
    const bool as_expected = result.failed_step == step::write && result.error == std::errc::file_too_large;
    ::_exit(as_expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail as a write step with EFBIG";
  EXPECT_EQ(read_text(path), "old\n");
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"target.txt"});
}

}  // namespace

// A removal is synced with its folder; a missing file is no error, a folder
// in its place is reported and stays.
TEST(atomic_file, a_removal_reports_what_failed_and_a_missing_file_is_none) {
  oxel::test::temp_folder folder;
  const std::string path = folder.file("mark.txt");
  write_text(path, "x");
  // The result converts to true on failure, so false here means the removal succeeded.
  EXPECT_FALSE(os::remove_file_synced(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(os::remove_file_synced(path)) << "already gone";
  const std::string in_place = folder.file("folder.txt");
  std::filesystem::create_directory(in_place);
  EXPECT_TRUE(os::remove_file_synced(in_place));
  EXPECT_TRUE(std::filesystem::is_directory(in_place));
}
