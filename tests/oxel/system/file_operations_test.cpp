/*
 * Runs the calls that create, copy, move, rename and delete against real files in a temp folder,
 * then looks at the disk as well as at the returned result. Directory creation answers with a code
 * and a message, the other calls with a bool. Much of the checking concerns what must stay
 * untouched: the source of a failed move, an existing rename destination and the targets of links.
 * Content is read back through the fixtures, so a wrong result can't be hidden by the calls being
 * tested.
 */
#include "oxel/system/win32/file_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "oxel/system/win32/file_facts.h"
#include "tests/oxel/system/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

using test::path_exists;
using test::read_text_file;
using test::write_text_file;

bool ends_with(const std::string& text, const std::string& end) {
  // The size test must come first: with a shorter text the unsigned subtraction would wrap to a
  // huge position and compare would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class file_operations : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return folder.file(name); }
  // Creates one level only, so parents have to be made first. A failed ASSERT leaves just this
  // helper; the test goes on with the failure recorded.
  void make(const std::string& name) { ASSERT_EQ(mkdir(at(name).c_str(), 0777), 0) << name; }
  test::temp_folder folder;
};

TEST_F(file_operations, make_directory_reports_created_existing_and_failed) {
  write_text_file(at("file"), "x");
  struct row {
    std::string path;
    int code;
    std::string message_end;
  };
  // Rows run in order and build on each other: the first creates "new", which is why the second,
  // with the same path, gets code 1. The last goes through a regular file, so the system's error
  // number ends up in the message.
  const row rows[] = {
      {at("new"), 0, ""},
      {at("new"), 1, "path already exists"},
      {at("no/such/parent"), 2, "path not found"},
      {at("file/sub"), 2, "with error (" + std::to_string(ENOTDIR) + ")"},
  };
  for (const auto& r : rows) {
    const auto result = make_directory(r.path);
    EXPECT_EQ(result.code, r.code) << r.path;
    if (r.code == 0) {
      EXPECT_TRUE(result.message.empty());
    } else {
      EXPECT_EQ(result.message, "make directory for path " + r.path + " failed " + r.message_end);
    }
  }
  EXPECT_TRUE(is_directory(at("new")));
  // An empty path has its own message, without the prefix the other failures share.
  const auto empty = make_directory("");
  EXPECT_EQ(empty.code, 2);
  EXPECT_EQ(empty.message, "make_directory : empty path");
}

TEST_F(file_operations, make_directories_creates_every_missing_level) {
  make("a");
  const auto result = make_directories(at("a/b/c"), true);
  EXPECT_EQ(result.code, 0);
  EXPECT_TRUE(result.message.empty());
  EXPECT_TRUE(is_directory(at("a/b/c")));

  const auto again = make_directories(at("a/b/c"), true);
  // Differs from make_directory, which answers 1 for an existing folder: here an existing level is
  // no failure, so repeating the call gives 0 again.
  EXPECT_EQ(again.code, 0) << "every level existed";
  EXPECT_TRUE(again.message.empty());

  EXPECT_EQ(make_directories(folder.path() + "\\w\\x\\y", true).code, 0);
  EXPECT_TRUE(is_directory(at("w/x/y")));

  // Neither p nor q exists, so a single-level attempt at q fails and must not leave p behind.
  EXPECT_EQ(make_directories(at("p/q"), false).code, 2) << "without the flag only one level";
  EXPECT_FALSE(path_exists(at("p")));
}

TEST_F(file_operations, make_directories_stops_at_the_first_level_it_cannot_make) {
  write_text_file(at("blocker"), "x");
  const auto result = make_directories(at("blocker/sub/deeper"), true);
  EXPECT_EQ(result.code, 2);
  // Only the end of the message is compared, so the test doesn't fix which level the message
  // names.
  EXPECT_TRUE(ends_with(result.message, "with error (" + std::to_string(ENOTDIR) + ")"))
      << result.message;
  EXPECT_EQ(read_text_file(at("blocker")), "x");
}

TEST_F(file_operations, copy_file_copies_every_byte_and_makes_the_destination_folder) {
  std::string bytes(200000, '\0');
  // 7 shares no factor with 256, so the bytes run through all 256 values, zero and line breaks
  // included. A copy that treated the data as text would show up.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write_text_file(at("source.bin"), bytes);
  // Longer than the source by 100000 bytes; without truncation that many 'o' bytes would remain
  // after the copied data.
  write_text_file(at("old.bin"), std::string(300000, 'o'));
  // The folder "made" doesn't exist yet; copy_file has to create it.
  EXPECT_TRUE(copy_file(at("source.bin"), at("made/copy.bin")));
  EXPECT_EQ(read_text_file(at("made/copy.bin")), bytes);
  EXPECT_TRUE(copy_file(at("source.bin"), at("old.bin")));
  EXPECT_EQ(read_text_file(at("old.bin")), bytes) << "a longer destination is truncated";
}

TEST_F(file_operations, copy_file_refuses_missing_sources_folders_and_copies_onto_itself) {
  write_text_file(at("keep.txt"), "precious");
  ASSERT_EQ(symlink(at("keep.txt").c_str(), at("alias.txt").c_str()), 0);
  make("dir");
  EXPECT_FALSE(copy_file(at("missing.txt"), at("out.txt")));
  EXPECT_FALSE(path_exists(at("out.txt")));
  EXPECT_FALSE(copy_file(at("dir"), at("dir_copy")));
  EXPECT_FALSE(copy_file(at("keep.txt"), at("keep.txt")));
  // The two paths differ as text but reach the same file. Comparing names would miss this, and
  // opening the destination with truncation would empty the source before it was read.
  EXPECT_FALSE(copy_file(at("keep.txt"), at("alias.txt")));
  EXPECT_EQ(read_text_file(at("keep.txt")), "precious");
}

TEST_F(file_operations, copy_directory_copies_the_tree) {
  make("src");
  make("src/sub");
  // An empty folder holds no file that would cause it to be created, so the copy has to carry it
  // over for its own sake.
  make("src/sub/empty");
  write_text_file(at("src/a.txt"), "A");
  write_text_file(at("src/sub/b.txt"), "B");
  EXPECT_TRUE(copy_directory(at("src"), at("dst")));
  EXPECT_EQ(read_text_file(at("dst/a.txt")), "A");
  EXPECT_EQ(read_text_file(at("dst/sub/b.txt")), "B");
  EXPECT_TRUE(is_directory(at("dst/sub/empty")));
  EXPECT_EQ(read_text_file(at("src/sub/b.txt")), "B");
}

TEST_F(file_operations, copy_directory_into_an_existing_folder_copies_but_reports_false) {
  make("src");
  make("dst");
  write_text_file(at("src/a.txt"), "A");
  // False does not mean that nothing happened: the destination already existed, yet the file was
  // copied into it. Callers can't take the result as a sign of an unchanged destination.
  EXPECT_FALSE(copy_directory(at("src"), at("dst")));
  EXPECT_EQ(read_text_file(at("dst/a.txt")), "A");
}

TEST_F(file_operations, copy_directory_refuses_a_destination_inside_the_source) {
  make("src");
  write_text_file(at("src/a.txt"), "A");
  // Copying into a folder below the source would make the tree being walked grow during the walk.
  // The refusal has to come before the destination is created, as the next check shows.
  EXPECT_FALSE(copy_directory(at("src"), at("src/inner")));
  EXPECT_FALSE(path_exists(at("src/inner")));
  EXPECT_FALSE(copy_directory(at("src"), at("src")));
}

TEST_F(file_operations, copy_directory_copies_links_as_links_never_what_they_reach) {
  make("outside");
  write_text_file(at("outside/secret.txt"), "S");
  make("src");
  ASSERT_EQ(symlink(at("outside").c_str(), at("src/to_folder").c_str()), 0);
  // A relative target is kept as text, not resolved. It still works from dst because dst lies
  // beside src, one level below the same parent.
  ASSERT_EQ(symlink("../outside/secret.txt", at("src/to_file").c_str()), 0);
  EXPECT_TRUE(copy_directory(at("src"), at("dst")));
  EXPECT_TRUE(test::is_symlink(at("dst/to_folder")));
  EXPECT_EQ(test::link_target(at("dst/to_folder")), at("outside"));
  EXPECT_TRUE(test::is_symlink(at("dst/to_file")));
  EXPECT_EQ(test::link_target(at("dst/to_file")), "../outside/secret.txt");
}

TEST_F(file_operations, delete_directory_without_recursion_removes_only_empty_folders) {
  make("empty");
  make("full");
  write_text_file(at("full/a.txt"), "A");
  EXPECT_TRUE(delete_directory(at("empty"), false));
  EXPECT_FALSE(path_exists(at("empty")));
  // Recursion is off, so a folder with content is refused and its file stays.
  EXPECT_FALSE(delete_directory(at("full"), false));
  EXPECT_TRUE(path_exists(at("full/a.txt")));
}

TEST_F(file_operations, delete_directory_removes_the_tree) {
  make("tree");
  make("tree/sub");
  make("tree/sub/deeper");
  write_text_file(at("tree/a.txt"), "A");
  // A name with a leading dot must be removed too, or the folder holding it would not be empty and
  // its removal would fail.
  write_text_file(at("tree/sub/deeper/.hidden"), "H");
  EXPECT_TRUE(delete_directory(at("tree"), true));
  EXPECT_FALSE(path_exists(at("tree")));
}

TEST_F(file_operations, delete_directory_removes_links_inside_but_never_their_targets) {
  make("outside");
  make("outside/sub");
  write_text_file(at("outside/keep.txt"), "K");
  write_text_file(at("outside/sub/keep.txt"), "K2");
  make("tree");
  // A walk that followed this link would empty the outside folder; the link has to be removed as
  // an entry of its own.
  ASSERT_EQ(symlink(at("outside").c_str(), at("tree/folder_link").c_str()), 0);
  ASSERT_EQ(symlink(at("outside/keep.txt").c_str(), at("tree/file_link").c_str()), 0);
  EXPECT_TRUE(delete_directory(at("tree"), true));
  EXPECT_FALSE(path_exists(at("tree")));
  EXPECT_EQ(read_text_file(at("outside/keep.txt")), "K");
  EXPECT_EQ(read_text_file(at("outside/sub/keep.txt")), "K2");
}

TEST_F(file_operations, delete_directory_given_a_link_removes_the_link_only) {
  make("target");
  write_text_file(at("target/keep.txt"), "K");
  // With a trailing slash the system resolves the link to its target folder, so the slash must not
  // lead to the target's content being deleted. The link is created anew in each pass because the
  // pass before removed it.
  for (const std::string suffix : {"", "/"}) {
    ASSERT_EQ(symlink(at("target").c_str(), at("link").c_str()), 0);
    EXPECT_TRUE(delete_directory(at("link") + suffix, true)) << suffix;
    EXPECT_FALSE(path_exists(at("link")));
    EXPECT_EQ(read_text_file(at("target/keep.txt")), "K") << suffix;
  }
}

TEST_F(file_operations, delete_directory_of_a_missing_folder_succeeds_and_of_a_file_fails) {
  write_text_file(at("file.txt"), "F");
  // Being gone already counts as success here, while delete_file answers false for a missing file.
  EXPECT_TRUE(delete_directory(at("missing"), true));
  EXPECT_FALSE(delete_directory(at("file.txt"), true));
  EXPECT_EQ(read_text_file(at("file.txt")), "F");
}

TEST_F(file_operations, move_file_renames_within_a_file_system) {
  write_text_file(at("a.txt"), "A");
  EXPECT_TRUE(move_file(at("a.txt"), at("b.txt")));
  EXPECT_FALSE(path_exists(at("a.txt")));
  EXPECT_EQ(read_text_file(at("b.txt")), "A");
}

TEST_F(file_operations, move_file_across_file_systems_copies_and_deletes) {
  struct stat here {
  }, there{};
  // A rename can't cross file systems, so the copy path is reached only if the two device numbers
  // differ. Where that isn't so, or /dev/shm can't be written, the test is skipped.
  if (stat("/dev/shm", &there) != 0 || stat(folder.path().c_str(), &here) != 0 ||
      here.st_dev == there.st_dev || access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "needs /dev/shm on another file system";
  // The process id keeps test runs going on at the same time from sharing a name.
  const std::string other = "/dev/shm/oxel_move_test_" + std::to_string(getpid());
  write_text_file(at("a.txt"), "across");
  EXPECT_TRUE(move_file(at("a.txt"), other));
  EXPECT_FALSE(path_exists(at("a.txt")));
  EXPECT_EQ(read_text_file(other), "across");
  // This file lies outside the temp folder, so the fixture doesn't remove it.
  unlink(other.c_str());
}

TEST_F(file_operations, move_file_that_cannot_copy_leaves_the_source) {
  write_text_file(at("a.txt"), "A");
  make("dir");
  write_text_file(at("dir/x"), "x");
  EXPECT_FALSE(move_file(at("missing.txt"), at("b.txt")));
  // A file can't take the place of a folder by rename or by copy; the source may be deleted only
  // after a copy that worked.
  EXPECT_FALSE(move_file(at("a.txt"), at("dir")));
  EXPECT_EQ(read_text_file(at("a.txt")), "A");
}

TEST_F(file_operations, rename_file_never_replaces_an_existing_destination) {
  write_text_file(at("a.txt"), "A");
  write_text_file(at("b.txt"), "B");
  // A plain POSIX rename would silently replace b.txt, so rename_file must prevent that itself.
  EXPECT_FALSE(rename_file(at("a.txt"), at("b.txt")));
  EXPECT_EQ(read_text_file(at("a.txt")), "A");
  EXPECT_EQ(read_text_file(at("b.txt")), "B");
  EXPECT_TRUE(rename_file(at("a.txt"), at("c.txt")));
  EXPECT_FALSE(path_exists(at("a.txt")));
  EXPECT_EQ(read_text_file(at("c.txt")), "A");
}

TEST_F(file_operations, delete_file_removes_a_link_not_its_target) {
  write_text_file(at("target.txt"), "T");
  ASSERT_EQ(symlink(at("target.txt").c_str(), at("link.txt").c_str()), 0);
  EXPECT_TRUE(delete_file(at("link.txt")));
  EXPECT_FALSE(path_exists(at("link.txt")));
  EXPECT_EQ(read_text_file(at("target.txt")), "T");
  EXPECT_TRUE(delete_file(at("target.txt")));
  // The second deletion finds nothing and has to report it.
  EXPECT_FALSE(delete_file(at("target.txt")));
}

}  // namespace
}  // namespace oxel::win32
