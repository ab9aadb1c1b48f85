/*
 * Checks a table of folder paths keyed by number: entries are set, replaced, looked up and
 * removed, and new numbers are handed out after the largest one in use. A lookup returns a
 * reference, even for a number that is not there. The last two tests cover the shared instance and
 * callers on several threads.
 */
#include "oxel/system/folder_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "oxel/singleton.h"

using oxel::system::folder_registry;

TEST(folder_registry, registers_replaces_and_unregisters_by_id) {
  folder_registry folders;
  EXPECT_TRUE(folders.empty());
  EXPECT_EQ(folders.get_largest_id(), -1);
  folders.set_folder(8, "/p/logs/");
  folders.set_folder(0, "/bin/");
  folders.set_folder(8, "/q/logs/");
  EXPECT_EQ(folders.get_folder(8), "/q/logs/");
  EXPECT_EQ(folders.get_folder(0), "/bin/");
  EXPECT_EQ(folders.get_largest_id(), 8);
  folders.unregister_folder(8);
  EXPECT_EQ(folders.get_folder(8), "");
  // The largest id follows from the entries that are left, so it falls from 8 to 0.
  EXPECT_EQ(folders.get_largest_id(), 0);
  EXPECT_FALSE(folders.empty());
}

TEST(folder_registry, unknown_ids_share_one_empty_text) {
  folder_registry folders;
  folders.set_folder(1, "/x/");
  const std::string& first = folders.get_folder(42);
  const std::string& second = folders.get_folder(-1);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(&first, &second);
}

TEST(folder_registry, singleton_is_rebuilt_empty_after_destruction) {
  auto* folders = oxel::singleton<folder_registry>::get_instance();
  folders->set_folder(5, "/project/");
  oxel::singleton<folder_registry>::destroy_instance();
  EXPECT_TRUE(oxel::singleton<folder_registry>::get_instance()->empty());
  // Removes the instance that the line above created, so no later test finds it.
  oxel::singleton<folder_registry>::destroy_instance();
}

// Imports on several lanes register their temporary folders at once: each
// gets an id of its own, after the largest one.
TEST(folder_registry, next_folder_ids_are_distinct_when_taken_at_once) {
  folder_registry folders;
  folders.set_folder(11, "/tmp/");
  EXPECT_EQ(folders.register_next_folder("/tmp/a/"), 12);
  std::vector<std::thread> lanes;
  // The four lists exist before the threads start and the outer vector does not grow, so the
  // captured references stay valid; each thread appends to its own list.
  std::vector<std::vector<std::int32_t>> taken(4);
  for (auto& ids : taken)
    lanes.emplace_back([&folders, &ids] {
      for (int i = 0; i < 25; ++i) ids.push_back(folders.register_next_folder("/tmp/lane/"));
    });
  for (std::thread& lane : lanes) lane.join();
  std::set<std::int32_t> distinct;
  for (const auto& ids : taken) distinct.insert(ids.begin(), ids.end());
  // Four lanes take 25 ids each after 12, so the 100 ids run from 13 to 112 without gaps.
  EXPECT_EQ(distinct.size(), 100u);
  EXPECT_EQ(*distinct.begin(), 13);
  EXPECT_EQ(folders.get_largest_id(), 112);
}
