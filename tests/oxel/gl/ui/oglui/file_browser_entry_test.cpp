/*
 * Checks the entry type behind the file browser: ids, fields and paths, the size and date texts,
 * the tree of children and the sort orders. Most cases build entries with folder_entry and
 * file_entry, whose paths are made up. Ids continue across the entries a process builds, so the
 * cases compare ids with each other and not with fixed numbers. The date case depends on the
 * process's time zone, which the time_zone guard sets and then restores.
 */
#include "oxel/system/file_browser_entry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "oxel/system/win32/file_time.h"

namespace oxel::oglui {
namespace {

// A file and a folder draw from the same sequence. The difference of 1 holds only while no other
// entry is built between the two.
TEST(file_browser_entry, entries_built_in_a_row_take_consecutive_ids) {
  file_browser_entry first("a", "f", false, 0, 0, "", 0, 0);
  file_browser_entry second("Computer", "Computer", true, 0, 0, "", 0, 0);
  EXPECT_EQ(second.id, first.id + 1);
}

TEST(file_browser_entry, ids_stay_unique_across_threads) {
  // Each thread fills a list of its own, so the id source is the only thing the threads share and
  // the test needs no lock.
  std::vector<std::int32_t> ids[4];
  std::vector<std::thread> threads;
  for (auto& list : ids)
    threads.emplace_back([&list] {
      for (int i = 0; i < 500; ++i)
        list.push_back(file_browser_entry("", "", false, 0, 0, "", 0, 0).id);
    });
  // The lists may be read only once the threads that write them have ended.
  for (auto& t : threads) t.join();
  std::set<std::int32_t> all;
  for (const auto& list : ids) all.insert(list.begin(), list.end());
  // Four threads times 500 entries; an id given out twice would make the set smaller than 2000.
  EXPECT_EQ(all.size(), 2000u);
}

// The numbers 1 to 4 are all different, so two swapped fields would show. Size comes between the
// modification and the access time.
TEST(file_browser_entry, constructor_fills_fields_in_its_argument_order) {
  file_browser_entry e("n", "d", false, 1, 2, "t", 3, 4);
  EXPECT_EQ(e.name, "n");
  EXPECT_EQ(e.folder, "d");
  EXPECT_FALSE(e.is_folder);
  EXPECT_EQ(e.creation_time, 1u);
  EXPECT_EQ(e.modification_time, 2u);
  EXPECT_EQ(e.type_text, "t");
  EXPECT_EQ(e.size, 3u);
  EXPECT_EQ(e.access_time, 4u);
  EXPECT_TRUE(e.children.empty());
}

TEST(file_browser_entry, path_of_a_file_joins_folder_and_name_and_of_a_folder_is_its_folder_text) {
  // The slash is added even after a trailing backslash. A folder's text already is its full path,
  // so its name is not appended: "/data/media", not "/data/media/media".
  EXPECT_EQ(file_browser_entry("clip.mov", "C:\\media\\", false, 0, 0, "", 0, 0).get_path(),
            "C:\\media/clip.mov");
  EXPECT_EQ(file_browser_entry("media", "/data/media", true, 0, 0, "", 0, 0).get_path(),
            "/data/media");
}

using entry_ptr = std::shared_ptr<file_browser_entry>;

// The folder text is the folder's own path, whereas file_entry below passes the path of the
// parent.
entry_ptr folder_entry(const std::string& name) {
  return std::make_shared<file_browser_entry>(name, "/d/" + name, true, 0, 0, "File folder", 0, 0);
}

// Size comes before the written time here, the reverse of the constructor, because more cases need
// a size.
entry_ptr file_entry(const std::string& name, std::uint64_t size = 0, std::uint64_t written = 0,
                     const std::string& type = "") {
  return std::make_shared<file_browser_entry>(name, "/d", false, 0, written, type, size, 0);
}

TEST(file_browser_entry, remove_child_takes_out_every_child_with_the_entry_id) {
  entry_ptr root = folder_entry("root");
  const entry_ptr a = file_entry("a");
  const entry_ptr b = folder_entry("b");
  // The same entry listed twice, and an entry of another id with the same name.
  root->children = {a, b, a, file_entry("a")};
  // The id decides, not the name or the position: both listings of the entry go, and the other
  // file called "a" stays.
  root->remove_child(a);
  ASSERT_EQ(root->children.size(), 2u);
  EXPECT_EQ(root->children[0], b);
  EXPECT_EQ(root->children[1]->name, "a");
  EXPECT_NE(root->children[1]->id, a->id);
  // Null and an entry that is not a child leave the list alone; the stranger has a fresh id that
  // matches nothing.
  root->remove_child(nullptr);
  root->remove_child(folder_entry("stranger"));
  EXPECT_EQ(root->children.size(), 2u);
  EXPECT_EQ(a->name, "a") << "a removed child lives on with its holders";
}

TEST(file_browser_entry, size_text_uses_the_largest_unit_up_to_1024_with_one_decimal) {
  const std::uint64_t kib = 1024;
  const std::uint64_t tib = kib * kib * kib * kib;
  // 1023 bytes are 0.999 kB and round to 1.0, and 1536 / 1024 gives 1.5. One byte above 1024 kB
  // moves on to MB. The largest value, about 2^64 bytes, divided by 2^40 is 2^24 = 16777216 TB.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0.0 kB"},
      {1023, "1.0 kB"},
      {1536, "1.5 kB"},
      {kib * kib, "1024.0 kB"},  // not above 1024: the unit stays
      {kib * kib + 1, "1.0 MB"},
      {kib * kib * kib, "1024.0 MB"},
      {5 * tib, "5.0 TB"},
      {2 * kib * tib, "2048.0 TB"},  // no unit above TB
      {UINT64_MAX, "16777216.0 TB"},
  };
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(file_entry("f", bytes)->get_size_text(), text) << bytes << " bytes";
}

// Sets the process's time zone for one test and puts the old one back.
class time_zone {
 public:
  explicit time_zone(const char* zone) {
    // The old value is copied because the pointer from getenv may no longer hold once setenv
    // changes the variable.
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library take up the new TZ; localtime_r need not look at the variable by itself.
    tzset();
  }
  ~time_zone() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty means that TZ was not set at all, which the destructor restores with unsetenv rather
  // than with an empty value.
  std::optional<std::string> old_;
};

// Takes the fields as UTC through timegm, so the result does not depend on the zone a test has
// set. A tm counts years from 1900 and months from 0.
std::uint64_t file_time_of_utc(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return win32::file_time_from_unix(timegm(&t), 0);
}

TEST(file_browser_entry, date_text_is_local_time_in_the_rules_of_that_date) {
  // Central European time: UTC+1 in winter, UTC+2 from the last Sunday of March.
  time_zone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Two zone rules give the same clock time: 13:05:07 UTC plus one hour in March, 12:05:07 UTC
  // plus two in July. The third date crosses midnight into a new year.
  EXPECT_EQ(file_entry("f", 0, file_time_of_utc(2017, 3, 9, 13, 5, 7))->get_date_text(),
            "2017/03/09 14:05:07");
  EXPECT_EQ(file_entry("f", 0, file_time_of_utc(2017, 7, 9, 12, 5, 7))->get_date_text(),
            "2017/07/09 14:05:07");
  EXPECT_EQ(file_entry("f", 0, file_time_of_utc(1999, 12, 31, 23, 0, 0))->get_date_text(),
            "2000/01/01 00:00:00");
  const date_time t =
      file_entry("f", 0, file_time_of_utc(2017, 7, 9, 12, 5, 7))->get_modified_time();
  EXPECT_EQ(t.hour, 14);
  EXPECT_EQ(file_entry("f", 0, 0)->get_date_text(), "") << "no time, no text";
}

// root: a/ (a1/, a2 file), b/, c file
class entry_tree : public ::testing::Test {
 protected:
  // The entries declared below are already built when this body runs; it only links them into the
  // tree.
  entry_tree() {
    a->children = {a1, a2};
    root->children = {a, b, c};
  }
  entry_ptr root = folder_entry("root");
  entry_ptr a = folder_entry("a");
  entry_ptr a1 = folder_entry("a1");
  entry_ptr a2 = file_entry("a2");
  entry_ptr b = folder_entry("b");
  entry_ptr c = file_entry("c");
};

TEST_F(entry_tree, find_by_id_searches_below_the_entry_depth_first) {
  EXPECT_EQ(root->find_by_id(a2->id), a2);
  EXPECT_EQ(root->find_by_id(b->id), b);
  EXPECT_EQ(root->find_by_id(root->id), nullptr) << "the entry itself is not searched";
  EXPECT_EQ(a->find_by_id(b->id), nullptr);
  // With ids made equal, the search order decides: a child before its own
  // subtree, and a subtree before the next child.
  a1->id = a->id;
  EXPECT_EQ(root->find_by_id(a->id), a);
  b->id = a2->id;
  // The file a2 lies below a, which comes before b among the root's children, so a2 is met first.
  EXPECT_EQ(root->find_by_id(a2->id), a2);
}

TEST_F(entry_tree, sub_folders_and_folder_descendants_skip_files) {
  // Only direct children are listed, in their order; the count below also goes into the levels
  // underneath.
  EXPECT_EQ(root->get_sub_folders(), (std::vector<entry_ptr>{a, b}));
  EXPECT_EQ(a->get_sub_folders(), (std::vector<entry_ptr>{a1}));
  EXPECT_TRUE(c->get_sub_folders().empty());
  // a, a1 and b: the folder tree's rows below the root.
  EXPECT_EQ(root->count_folder_descendants(), 3u);
  EXPECT_EQ(a->count_folder_descendants(), 1u);
  root->children.push_back(nullptr);
  EXPECT_EQ(root->count_folder_descendants(), 3u) << "an empty slot counts nothing";
}

// Takes the list by value, so each order starts from the caller's unsorted list.
std::vector<std::string> sorted_names(std::vector<entry_ptr> entries,
                                      bool (*order)(const entry_ptr&, const entry_ptr&)) {
  std::sort(entries.begin(), entries.end(), order);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e->name);
  return names;
}

TEST(file_browser_entry, list_orders_compare_path_date_type_and_size) {
  const std::vector<entry_ptr> entries = {
      file_entry("b.txt", 30, 3, "TXT File"), file_entry("B10", 10, 1, "File"),
      file_entry("a.png", 20, 2, "PNG File"), file_entry("B", 40, 4, "File"),
      file_entry("b", 0, 0, "file")};
  using names = std::vector<std::string>;
  // Letter case ignored, a prefix first, then case-only twins as written.
  EXPECT_EQ(sorted_names(entries, is_before_by_name), (names{"a.png", "B", "b", "b.txt", "B10"}));
  // Dates run 0 to 4 and sizes 0 to 40 in the same order, so both lists must agree.
  EXPECT_EQ(sorted_names(entries, is_before_by_date), (names{"b", "B10", "a.png", "b.txt", "B"}));
  EXPECT_EQ(sorted_names(entries, is_before_by_size), (names{"b", "B10", "a.png", "b.txt", "B"}));
  // Capitals sort before small letters, so "file" comes after "PNG File" and "TXT File". The two
  // entries of type "File" are left out, so the check needs no rule for equal types.
  EXPECT_EQ(sorted_names({entries[0], entries[2], entries[4]}, is_before_by_type),
            (names{"a.png", "b.txt", "b"}))
      << "type texts compare with letter case";
}

}  // namespace
}  // namespace oxel::oglui
