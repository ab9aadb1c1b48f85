/*
 * Exercises a media library held in memory, first as a store keyed by name without regard to
 * letter case, then as a set of locks whose changes reach registered callbacks. Both tests build
 * their own library, so they share no state. The callback runs inside the lock or unlock call and
 * may itself query the library.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"

namespace oxel::media {

TEST(media_library, get_media_gives_a_copy_or_an_empty_item) {
  media_library library;
  media first = media::make_named("Intro.mov");
  first.create_property(media_property_size);
  first.set_property_value<std::uint64_t>(media_property_size, 3);
  media second = media::make_named("intro.MOV");  // the same name, letter case aside
  second.create_property(media_property_size);
  second.set_property_value<std::uint64_t>(media_property_size, 4);
  library.add_media(first);
  library.add_media(second);  // replaces
  EXPECT_EQ(library.get_media_count(), 1u);
  // The replacement takes the whole item, its size of 4 and also the spelling of its name.
  EXPECT_EQ(library.get_media("Intro.mov").get_property_value<std::uint64_t>(media_property_size), 4u);
  EXPECT_EQ(library.get_media("INTRO.mov").get_name(), "intro.MOV");
  EXPECT_TRUE(library.get_media("Outro.mov").empty());
  // The copy handed out is the caller's own.
  media copy = library.get_media("intro.mov");
  copy.set_property_value<std::uint64_t>(media_property_size, 9);
  EXPECT_EQ(library.get_media("intro.mov").get_property_value<std::uint64_t>(media_property_size), 4u);
}

TEST(media_library, a_name_is_locked_until_unlocked_once_and_locking_and_unlocking_call_the_callbacks) {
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
    // Locks do not count: one unlock undoes two lock calls, although the second lock call still
    // reached the callback.
    library.unlock_media("a.mov");
    EXPECT_FALSE(library.is_media_locked("a.mov"));
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"a.mov locked", "a.mov locked", "a.mov free"}));
  // The handle owns the registration, so leaving the block above ended it.
  EXPECT_EQ(library.get_callback_count(), 0u);
  library.lock_media("c.mov");  // no callback left
  EXPECT_EQ(heard.size(), 3u);
}

}  // namespace oxel::media
