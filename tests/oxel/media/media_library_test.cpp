#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"

namespace oxel::media {

TEST(media_item, reads_of_an_item_and_of_an_empty_one) {
  const media item("Intro", "/show/Clips/Intro.MOV", 12.5, 1);
  EXPECT_FALSE(item.empty());
  EXPECT_EQ(item.get_name(), "Intro");
  EXPECT_EQ(item.get_extension(), "mov");
  EXPECT_DOUBLE_EQ(item.get_duration(), 12.5);
  EXPECT_EQ(item.get_media_type(), 1);
  EXPECT_EQ(get_media_path(item), "/show/Clips/Intro.MOV");

  const media none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.get_name(), "");
  EXPECT_DOUBLE_EQ(none.get_duration(), 0.0);
  EXPECT_EQ(none.get_media_type(), -1);
  EXPECT_EQ(media("a", "/x.folder/noext", 0, 0).get_extension(), "");
}

TEST(media_library, get_media_gives_a_copy_or_an_empty_item) {
  media_library library;
  library.add_media(media("Intro", "/a/Intro.mov", 3.0, 1));
  library.add_media(media("Intro", "/b/Intro.mov", 4.0, 1));  // replaces
  EXPECT_EQ(library.get_media("Intro").get_path(), "/b/Intro.mov");
  EXPECT_TRUE(library.get_media("Outro").empty());
}

TEST(media_library, a_name_is_locked_until_unlocked_once_and_locking_calls_the_callbacks) {
  media_library library;
  std::vector<std::string> heard;
  {
    auto handle = library.register_callback([&](const std::string& name) {
      // The lock is visible to the callback.
      heard.push_back(name + (library.is_media_locked(name) ? " locked" : " free"));
    });
    EXPECT_EQ(library.get_callback_count(), 1u);
    library.lock_media("a.mov");
    library.lock_media("a.mov");
    EXPECT_TRUE(library.is_media_locked("a.mov"));
    EXPECT_FALSE(library.is_media_locked("b.mov"));
    library.unlock_media("a.mov");
    EXPECT_FALSE(library.is_media_locked("a.mov"));
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"a.mov locked", "a.mov locked"}));
  EXPECT_EQ(library.get_callback_count(), 0u);
  library.lock_media("c.mov");  // no callback left
  EXPECT_EQ(heard.size(), 2u);
}

TEST(media_system, an_import_event_adds_the_file_under_its_name) {
  media_system system;
  system.ui_id_base = 7000;
  oglui::event import(0, 7000 + media_system::import_file_offset);
  import.s_value = "/show/media/Logo.png";
  EXPECT_TRUE(system.on_event(import));
  EXPECT_EQ(system.get_media_library().get_media("Logo.png").get_path(), "/show/media/Logo.png");
  EXPECT_EQ(system.get_imported_paths(), (std::vector<std::string>{"/show/media/Logo.png"}));

  oglui::event other_item(0, 7000 + 3);
  other_item.s_value = "/x.png";
  oglui::event other_type(1, 7000 + media_system::import_file_offset);
  other_type.s_value = "/y.png";
  EXPECT_FALSE(system.on_event(other_item));
  EXPECT_FALSE(system.on_event(other_type));
  EXPECT_EQ(system.get_imported_paths().size(), 1u);
}

}  // namespace oxel::media
