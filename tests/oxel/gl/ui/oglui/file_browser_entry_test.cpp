#include "oxel/gl/ui/oglui/file_browser_entry.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace oxel::oglui {
namespace {

TEST(file_browser_entry, entries_built_in_a_row_take_consecutive_ids) {
  file_browser_entry first("a", "f", false, 0, 0, "", 0, 0);
  file_browser_entry second("Computer", "Computer", true, 0, 0, "", 0, 0);
  EXPECT_EQ(second.id, first.id + 1);
}

TEST(file_browser_entry, ids_stay_unique_across_threads) {
  std::vector<std::int32_t> ids[4];
  std::vector<std::thread> threads;
  for (auto& list : ids)
    threads.emplace_back([&list] {
      for (int i = 0; i < 500; ++i)
        list.push_back(file_browser_entry("", "", false, 0, 0, "", 0, 0).id);
    });
  for (auto& t : threads) t.join();
  std::set<std::int32_t> all;
  for (const auto& list : ids) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), 2000u);
}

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
  EXPECT_EQ(file_browser_entry("clip.mov", "C:\\media\\", false, 0, 0, "", 0, 0).get_path(),
            "C:\\media/clip.mov");
  EXPECT_EQ(file_browser_entry("media", "/data/media", true, 0, 0, "", 0, 0).get_path(),
            "/data/media");
}

}  // namespace
}  // namespace oxel::oglui
