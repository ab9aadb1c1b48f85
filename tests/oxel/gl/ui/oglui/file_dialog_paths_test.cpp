/*
 * Checks the path and folder helpers beneath the dialog directly, without opening a window. The
 * path cases compare text only, while the others work on real folders inside a temporary one. The
 * diff tests take a snapshot of a folder's children, change the disk and then compare the two, so
 * the listing has to come before the change under test. The diff only reports insertions and
 * removals; applying them is left to its caller. The last group sets a folder's write time by
 * hand, so the results do not hang on the clock.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_time.h"
#include "oxel/system/win32/folder_walk.h"
#include "tests/support/temp_folder.h"

namespace oxel::oglui {
namespace {

using entry_ptr = std::shared_ptr<file_browser_entry>;

TEST(file_dialog_paths, normalize_path_collapses_slashes_and_opens_colons) {
  const std::pair<const char*, const char*> cases[] = {
      {"C://dir//", "C:/dir"},
      {"//server//share", "//server/share"},  // the server's leading "//" stays
      {"ab:c", "ab:/c"},
      {"C:", "C:"},
      {"C:/", "C:"},
      {"/data///clips/", "/data/clips"},
      {"/data/clips", "/data/clips"},
      {"C:\\dir\\\\x", "C:\\dir\\\\x"},  // backslashes are left alone
      {"/", "/"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(file_dialog::normalize_path(path), expected) << path;
}

bool is_folder(const std::string& path) {
  struct stat status {};
  // stat follows links, so a link to a folder counts as a folder. The mode is read only when the
  // call succeeds.
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

TEST(file_dialog_paths, unique_folder_takes_the_first_free_numbered_name) {
  oxel::test::temp_folder temp;
  const std::string name = temp.file("New folder");
  EXPECT_EQ(file_dialog::create_unique_folder(name), name);
  ASSERT_TRUE(is_folder(name));
  // The first call has created the plain name and this line takes " (1)", so the next call has to
  // fail twice before it reaches " (2)".
  ASSERT_EQ(mkdir((name + " (1)").c_str(), 0777), 0);
  EXPECT_EQ(file_dialog::create_unique_folder(name), name + " (2)");
  EXPECT_TRUE(is_folder(name + " (2)"));
}

TEST(file_dialog_paths, unique_folder_steps_past_a_file_of_that_name) {
  oxel::test::temp_folder temp;
  const std::string name = temp.file("clips");
  // Opening for writing creates an empty file. mkdir then reports that the name exists, just as it
  // does for a folder, so the numbering goes on.
  std::fclose(std::fopen(name.c_str(), "w"));
  EXPECT_EQ(file_dialog::create_unique_folder(name), name + " (1)");
  EXPECT_TRUE(is_folder(name + " (1)"));
}

TEST(file_dialog_paths, unique_folder_stops_at_another_failure_and_returns_that_name) {
  oxel::test::temp_folder temp;
  // The parent does not exist, so no number could make mkdir succeed, and counting on would never
  // end. The returned name therefore does not prove that the folder was created.
  const std::string name = temp.file("missing/New folder");
  EXPECT_EQ(file_dialog::create_unique_folder(name), name);
  EXPECT_FALSE(is_folder(temp.file("missing")));
}

// A temporary folder listed into an entry the way the folder tree lists it.
class sub_folder_diff : public ::testing::Test {
 protected:
  // ASSERT leaves only this helper and not the calling test, so a failure here is recorded while
  // the test runs on.
  void make(const std::string& name) { ASSERT_EQ(mkdir(temp.file(name).c_str(), 0777), 0) << name; }
  // Takes the snapshot that diff() compares with the disk. Folders made before this call count as
  // known, those made after it as new.
  void list() {
    folder = std::make_shared<file_browser_entry>("x", temp.path(), true, 0, 0, "", 0, 0);
    win32::fill_file_tree(folder, temp.path(), 1, win32::walk_folder, false, false);
  }
  entry_ptr child(const std::string& name) const {
    // The comparison is exact, so "b" and "B" are different children.
    for (const auto& c : folder->children)
      if (c->name == name) return c;
    return nullptr;
  }
  void diff() {
    insertions.clear();
    removed.clear();
    file_dialog::diff_sub_folders(folder, insertions, removed);
  }
  std::vector<std::string> inserted_names() const {
    std::vector<std::string> names;
    for (const auto& i : insertions) names.push_back(i.entry->name);
    return names;
  }

  oxel::test::temp_folder temp;
  entry_ptr folder;
  std::vector<folder_insertion> insertions;
  std::vector<entry_ptr> removed;
};

TEST_F(sub_folder_diff, a_renamed_folder_is_inserted_before_its_next_sibling_and_removed) {
  for (const char* name : {"A", "B", "D"}) make(name);
  list();
  // The entries are kept as pointers because the diff must hand back these very objects in next
  // and removed, not equal copies.
  const entry_ptr b = child("B");
  const entry_ptr d = child("D");
  const auto before = folder->children;
  // A rename has no form of its own in the result: it shows as the removal of B and the insertion
  // of C.
  ASSERT_EQ(std::rename(temp.file("B").c_str(), temp.file("C").c_str()), 0);
  diff();
  ASSERT_EQ(insertions.size(), 1u);
  EXPECT_EQ(insertions[0].entry->name, "C");
  EXPECT_EQ(insertions[0].entry->folder, temp.file("C"));
  EXPECT_TRUE(insertions[0].entry->is_folder);
  EXPECT_EQ(insertions[0].parent, folder);
  // next is the known sibling before which the new row goes, while index counts in the fresh
  // listing, where C follows A at 0.
  EXPECT_EQ(insertions[0].next, d);
  EXPECT_EQ(insertions[0].index, 1u) << "position in the sorted fresh list A, C, D";
  EXPECT_EQ(removed, (std::vector<entry_ptr>{b}));
  EXPECT_EQ(folder->children, before) << "the caller applies the changes";
}

TEST_F(sub_folder_diff, an_unchanged_folder_reports_nothing_and_keeps_expanded_children) {
  for (const char* name : {"clips", "Audio", "stills"}) make(name);
  list();
  const std::string take = temp.file("clips/take1");
  // This imitates a tree node that was expanded earlier. The diff must keep the known entry, since
  // a new one for "clips" would lose the children below it.
  child("clips")->children.push_back(
      std::make_shared<file_browser_entry>("take1", take, true, 0, 0, "", 0, 0));
  // A new file in the folder is no sub-folder and must not be reported.
  const std::string file = temp.file("notes.txt");
  std::fclose(std::fopen(file.c_str(), "w"));
  diff();
  EXPECT_TRUE(insertions.empty());
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(child("clips")->children.size(), 1u);
}

TEST_F(sub_folder_diff, new_last_folder_goes_after_every_sibling) {
  for (const char* name : {"a", "b"}) make(name);
  list();
  make("z");
  diff();
  ASSERT_EQ(insertions.size(), 1u);
  EXPECT_EQ(insertions[0].entry->name, "z");
  // A null next means there is no later sibling, so the folder is appended, here at index 2 after
  // a and b.
  EXPECT_EQ(insertions[0].next, nullptr);
  EXPECT_EQ(insertions[0].index, 2u);
  EXPECT_TRUE(removed.empty());
}

TEST_F(sub_folder_diff, folders_differing_only_in_letter_case_stay_apart) {
  make("b");
  list();
  const entry_ptr lower_b = child("b");
  // This needs a file system that tells letter case apart; elsewhere mkdir would fail because "b"
  // exists.
  make("B");
  diff();
  ASSERT_EQ(insertions.size(), 1u);
  EXPECT_EQ(insertions[0].entry->name, "B");
  EXPECT_EQ(insertions[0].next, lower_b);
  EXPECT_EQ(insertions[0].index, 0u);
  EXPECT_TRUE(removed.empty()) << "b is still there";
}

TEST_F(sub_folder_diff, links_to_folders_count_as_folders_while_dangling_links_and_hidden_do_not) {
  make("real");
  list();
  make("other");
  ASSERT_EQ(symlink(temp.file("other").c_str(), temp.file("link").c_str()), 0);
  ASSERT_EQ(symlink(temp.file("gone").c_str(), temp.file("dangling").c_str()), 0);
  // The link points back at the folder that holds it. It is reported like any other folder, and as
  // the diff looks at one level only, it cannot run in circles.
  ASSERT_EQ(symlink(temp.path().c_str(), temp.file("loop").c_str()), 0);
  make(".hidden");
  diff();
  // "real" is absent because it was already listed in the snapshot.
  EXPECT_EQ(inserted_names(), (std::vector<std::string>{"link", "loop", "other"}));
  EXPECT_TRUE(removed.empty());
}

TEST_F(sub_folder_diff, odd_names_come_in_name_order_with_their_indices) {
  // The snapshot is taken while the folder is empty, so every name below is new.
  list();
  for (const char* name : {"z end", "\xC3\xA9t\xC3\xA9", "(1)", "semi;colon", "#", "a.b"})
    make(name);
  diff();
  // The name with bytes above 0x7F comes last; comparing them as signed characters would put it
  // first.
  EXPECT_EQ(inserted_names(), (std::vector<std::string>{"#", "(1)", "a.b", "semi;colon", "z end",
                                                        "\xC3\xA9t\xC3\xA9"}));
  for (std::size_t i = 0; i < insertions.size(); ++i) {
    EXPECT_EQ(insertions[i].index, i);
    // next refers to known siblings only. There are none, so it stays null even where another new
    // folder follows.
    EXPECT_EQ(insertions[i].next, nullptr);
    EXPECT_EQ(insertions[i].entry->folder, temp.file(insertions[i].entry->name));
  }
}

TEST_F(sub_folder_diff, a_folder_that_cannot_be_listed_loses_every_sub_folder) {
  for (const char* name : {"a", "b"}) make(name);
  list();
  const auto old = folder->get_sub_folders();
  // Pointing the entry at a missing path imitates a deleted folder while its known children stay
  // in memory.
  folder->folder = temp.file("vanished");
  diff();
  EXPECT_TRUE(insertions.empty());
  EXPECT_EQ(removed, old);
}

TEST_F(sub_folder_diff, an_unreadable_folder_loses_every_sub_folder) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser from listing";
  make("locked");
  make("locked/inner");
  const std::string locked = temp.file("locked");
  // list() would take the snapshot of the temporary folder itself, so the entry for "locked" is
  // built here by hand.
  folder = std::make_shared<file_browser_entry>("locked", locked, true, 0, 0, "", 0, 0);
  win32::fill_file_tree(folder, locked, 1, win32::walk_folder, false, false);
  ASSERT_EQ(folder->children.size(), 1u);
  // The permissions go only after the snapshot, which needs them, and come back right after the
  // diff so that the folder can be deleted again.
  ASSERT_EQ(chmod(temp.file("locked").c_str(), 0), 0);
  diff();
  chmod(temp.file("locked").c_str(), 0777);
  EXPECT_TRUE(insertions.empty());
  EXPECT_EQ(removed.size(), 1u);
}

TEST(file_dialog_paths, diff_of_no_folder_changes_nothing) {
  std::vector<folder_insertion> insertions;
  std::vector<entry_ptr> removed;
  file_dialog::diff_sub_folders(nullptr, insertions, removed);
  EXPECT_TRUE(insertions.empty());
  EXPECT_TRUE(removed.empty());
}

// A folder whose last write is set to 2020-01-01 00:00:00 UTC.
class modified_since : public ::testing::Test {
 protected:
  static constexpr std::int64_t written_unix = 1577836800;
  static constexpr std::uint64_t second = 10000000;  // FILETIME units
  void SetUp() override {
    // The first entry is the access time, the second the write time; both get the same value.
    const timespec times[2] = {{written_unix, 0}, {written_unix, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, temp.path().c_str(), times, 0), 0);
  }
  const std::uint64_t written = win32::file_time_from_unix(written_unix, 0);
  oxel::test::temp_folder temp;
  // This initializer uses temp, so it has to stay declared after it: members are initialized in
  // the order of their declaration.
  entry_ptr folder = std::make_shared<file_browser_entry>("t", temp.path(), true, 0, 0, "", 0, 0);
};

TEST_F(modified_since, only_a_folder_written_after_the_last_check_counts) {
  struct row {
    const char* what;
    std::uint64_t now;
    std::uint64_t last_check;
    bool modified;
  };
  // A folder counts when its write lies strictly between the last check and now. The first row has
  // it 5 seconds after the check and 10 before now; a write equal to either end does not count.
  const row rows[] = {
      {"written after the check", written + 10 * second, written - 5 * second, true},
      {"written before the check", written + 10 * second, written + 5 * second, false},
      {"written at the check", written + 10 * second, written, false},
      {"written at this very moment", written, written - 5 * second, false},
      // A write time after `now` wraps in unsigned arithmetic and never counts.
      {"written in the future", written - second, written - 5 * second, false},
  };
  for (const row& r : rows)
    EXPECT_EQ(detail::is_modified_since(folder, r.now, r.last_check), r.modified) << r.what;
}

TEST_F(modified_since, files_and_missing_entries_never_count) {
  const std::string file = temp.file("f.txt");
  std::fclose(std::fopen(file.c_str(), "w"));
  // The entry carries the path of a real folder but is marked as a file. With 0 as the last check
  // the write time cannot rule it out, so the mark has to.
  const auto file_entry =
      std::make_shared<file_browser_entry>("f.txt", temp.path(), false, 0, 0, "", 0, 0);
  const std::uint64_t now = win32::get_file_time_now();
  EXPECT_FALSE(detail::is_modified_since(file_entry, now, 0));
  EXPECT_FALSE(detail::is_modified_since(nullptr, now, 0));
}

}  // namespace
}  // namespace oxel::oglui
