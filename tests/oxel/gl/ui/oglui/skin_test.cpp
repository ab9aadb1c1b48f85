/*
 * Tests how a skin loads its folder, looks up textures by style, state and variant, and takes
 * textures set by hand or built by a maker function. Lookups go through find, which starts from a
 * marker pointer so that a result set to null differs from one left alone. Tests on the intact
 * skin share the loaded_skin fixture; those that damage files work on a skin_copy, so the
 * installed folder stays as it is. A log_capture is created before the call whose messages a test
 * counts.
 */
#include "oxel/gl/ui/oglui/skin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::oglui {
namespace {

const std::string installed_skin = OXEL_INSTALLED_SKIN_FOLDER;

// A texture of a given size that the tests tell apart by its address.
class sized_texture : public skin_texture {
 public:
  // Passing false for valid gives a test a texture that exists but that set_texture must refuse.
  sized_texture(int width, int height, bool valid = true)
      : width_(width), height_(height), valid_(valid) {}
  bool is_valid() const override { return valid_; }
  int get_width() const override { return width_; }
  int get_height() const override { return height_; }

 private:
  int width_, height_;
  bool valid_;
};

// A copy of the installed skin that a test may break.
class skin_copy {
 public:
  skin_copy() {
    // folder_ is a member, so it is already built when this body asks it for a path.
    std::filesystem::copy(installed_skin, folder_.file("skin"),
                          std::filesystem::copy_options::recursive);
  }
  std::string path() const { return folder_.file("skin"); }
  std::string file(const std::string& name) const { return path() + "/" + name; }
  void write(const std::string& name, const std::vector<char>& bytes) const {
    // trunc drops the old content first: a shorter replacement leaves no tail of the original, and
    // an empty vector gives an empty file.
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<char> read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    // istreambuf_iterator reads raw bytes and skips no whitespace, which a binary file needs to
    // come back unchanged.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  oxel::test::temp_folder folder_;
};

// This address is only compared, never dereferenced. It is not null, so a test can tell a lookup
// that wrote null from one that wrote nothing.
skin_texture* const untouched = reinterpret_cast<skin_texture*>(std::uintptr_t{0x10});

// Checks the return value and hands back the pointer whatever happened. After a failed lookup it
// may be null or still the marker, so only a successful one is worth dereferencing, and style 46
// succeeds with null.
skin_texture* find(const skin& s, skin_style style, int state, bool expect_found, int variant = 0) {
  skin_texture* result = untouched;
  EXPECT_EQ(s.find_texture(result, style, state, variant), expect_found)
      << "style " << style << " state " << state << " variant " << variant;
  return result;
}

class loaded_skin : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test may reload or clear skin_ without
  // affecting the next.
  void SetUp() override { skin_.load(installed_skin); }
  skin skin_;
};

TEST_F(loaded_skin, selected_and_hover_fall_back_to_the_free_picture_only_when_missing) {
  // Combo (3) has only a free picture: state 3 and the hover state 2 get it.
  skin_texture* combo_free = find(skin_, 3, skin_state_free, true);
  EXPECT_EQ(find(skin_, 3, skin_state_selected, true), combo_free);
  EXPECT_EQ(find(skin_, 3, skin_state_hover, true), combo_free);
  // Button (1) has both: state 3 gets its own, state 2 the free one.
  skin_texture* button_free = find(skin_, 1, skin_state_free, true);
  skin_texture* button_selected = find(skin_, 1, skin_state_selected, true);
  EXPECT_NE(button_selected, button_free);
  EXPECT_EQ(find(skin_, 1, skin_state_hover, true), button_free);
}

TEST_F(loaded_skin, a_style_with_only_a_selected_picture_fails_in_the_free_state) {
  // 61 has only "new_selected_small.png" (16 × 16) in state 3.
  EXPECT_EQ(find(skin_, 61, skin_state_free, false), untouched);
  // The fallback runs one way: hover asks for the free picture and does not turn to the selected
  // one.
  EXPECT_EQ(find(skin_, 61, skin_state_hover, false), untouched);
  skin_texture* selected = find(skin_, 61, skin_state_selected, true);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->get_width(), 16);
  // The size is taken from the free picture alone, so it is 0 x 0 although a 16 x 16 selected
  // picture is loaded.
  EXPECT_EQ(skin_.get_texture_size(61), (skin_texture_size{0, 0}));
}

TEST_F(loaded_skin, lookups_that_find_nothing) {
  // The return value and the pointer are checked apart, because a failed lookup can end in two
  // ways: style 1 with variant 1 sets the pointer to null, while style 2 leaves it as it was.
  struct lookup {
    skin_style style;
    int state;
    int variant;
    bool found;
    bool result_null;  // else the result is left as it was
  };
  const lookup cases[] = {
      {46, skin_state_free, 0, true, true},       // the no-picture style succeeds empty
      {46, skin_state_selected, 5, true, true},   // whatever the state and variant
      {2, skin_state_free, 0, false, false},      // a style without files
      {2, skin_state_selected, 0, false, false},  // and without a free picture to fall back to
      {1, 0, 0, false, false},                    // state 0 has no pictures and no fallback
      {1, skin_state_free, 1, false, true},       // only variant 0 is loaded
      {1, skin_state_selected, 1, false, true},   // the missing variant does not fall back
      // State 5 of style 3 would share its key with style 4 in state 1.
      {3, 5, 0, false, false},
      {3, -3, 0, false, false},
  };
  for (const lookup& c : cases) {
    skin_texture* result = find(skin_, c.style, c.state, c.found, c.variant);
    if (c.result_null)
      EXPECT_EQ(result, nullptr) << "style " << c.style << " state " << c.state;
    else
      EXPECT_EQ(result, untouched) << "style " << c.style << " state " << c.state;
  }
}

TEST_F(loaded_skin, texture_size_is_that_of_the_free_picture) {
  EXPECT_EQ(skin_.get_texture_size(1), (skin_texture_size{64, 24}));
  EXPECT_EQ(skin_.get_texture_size(4), (skin_texture_size{64, 16}));
  // A style without files and the no-picture style both answer 0 x 0, so callers get a usable size
  // in either case.
  EXPECT_EQ(skin_.get_texture_size(2), (skin_texture_size{0, 0}));
  EXPECT_EQ(skin_.get_texture_size(46), (skin_texture_size{0, 0}));
  EXPECT_EQ(skin_.get_folder(), installed_skin);
}

TEST_F(loaded_skin, loading_again_replaces_every_texture_once) {
  // Created after SetUp has loaded the skin once, so it sees only the messages of the second load.
  oxel::test::log_capture log;
  skin_.load(installed_skin);
  EXPECT_EQ(skin_.get_texture_count(), 220);
  // set_texture logs an error for a key that is already taken, so textures left over from the
  // first load would be expected to show up here.
  EXPECT_EQ(log.count(ERROR), 0);
  skin_.clear();
  EXPECT_EQ(skin_.get_texture_count(), 0);
  find(skin_, 1, skin_state_free, false);
}

TEST(skin, missing_file_is_reported_once_and_the_selected_state_falls_back) {
  skin_copy copy;
  // Each of the two files serves a single style and state, so 220 - 2 = 218 textures remain.
  std::filesystem::remove(copy.file("button_selected.png"));
  std::filesystem::remove(copy.file("slider_knob_free.png"));
  oxel::test::log_capture log;
  skin s;
  s.load(copy.path());
  EXPECT_EQ(s.get_texture_count(), 218);
  EXPECT_EQ(find(s, 1, skin_state_selected, true), find(s, 1, skin_state_free, true));
  // Style 5 keeps its selected picture but has no free one to size items with.
  find(s, 5, skin_state_free, false);
  EXPECT_NE(find(s, 5, skin_state_selected, true), nullptr);
  EXPECT_EQ(s.get_texture_size(5), (skin_texture_size{0, 0}));
  // The load sums up what is missing in one count instead of repeating it for each file, and the
  // file's name turns up in one warning.
  EXPECT_EQ(log.count(WARNING, "2 skin files missing"), 1);
  EXPECT_EQ(log.count(WARNING, "button_selected.png"), 1);
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST(skin, folder_that_does_not_exist_loads_nothing_and_says_so) {
  oxel::test::temp_folder folder;
  oxel::test::log_capture log;
  skin s;
  s.load(folder.file("no_skin"));
  EXPECT_EQ(s.get_texture_count(), 0);
  // The number counts table entries, style by style and state by state, so it equals the texture
  // count of a complete skin.
  EXPECT_EQ(log.count(WARNING, "220 skin files missing"), 1);
  skin_texture* none = untouched;
  // The no-picture style needs no loaded files: the lookup succeeds and overwrites the marker with
  // null even in an empty skin.
  EXPECT_TRUE(s.find_texture(none, no_texture_style, skin_state_free));
  EXPECT_EQ(none, nullptr);
}

TEST(skin, unreadable_file_is_logged_and_leaves_its_style_and_state_empty) {
  // Each case turns the intact file's bytes into broken ones. The lambdas capture nothing, which
  // lets them convert to this plain function pointer.
  struct breakage {
    const char* what;
    std::vector<char> (*bytes)(const std::vector<char>& original);
  };
  const breakage cases[] = {
      {"empty file", [](const std::vector<char>&) { return std::vector<char>{}; }},
      {"not a PNG", [](const std::vector<char>&) { return std::vector<char>(200, 'x'); }},
      {"cut in half",
       [](const std::vector<char>& png) {
         // The first half still begins with the PNG signature, so the load cannot turn it down by
         // its first bytes and has to notice that the data ends early.
         return std::vector<char>(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
       }},
      {"damaged pixel data",
       [](const std::vector<char>& png) {
         std::vector<char> broken = png;
         // The signature and header chunk take the first 33 bytes and the end chunk the last 12,
         // so both stay intact and only what lies between is hit. Every seventh byte is inverted.
         // A PNG is longer than 20 bytes, so the unsigned subtraction does not wrap.
         for (std::size_t i = 60; i < broken.size() - 20; i += 7)
           broken[i] = static_cast<char>(~broken[i]);
         return broken;
       }},
  };
  for (const breakage& c : cases) {
    SCOPED_TRACE(c.what);
    skin_copy copy;
    // The argument is evaluated before write opens the file and empties it, so the same name can
    // be read and replaced in one statement.
    copy.write("play_free.png", c.bytes(copy.read("play_free.png")));
    oxel::test::log_capture log;
    skin s;
    s.load(copy.path());
    EXPECT_EQ(s.get_texture_count(), 219);
    // At least one, since the number of messages may depend on how far reading got before it
    // failed.
    EXPECT_GE(log.count(ERROR, "play_free.png"), 1);
    // The broken free picture leaves the selected one, which does not fall back.
    find(s, 25, skin_state_free, false);
    EXPECT_NE(find(s, 25, skin_state_selected, true), nullptr);
  }
}

TEST(skin, set_texture_keeps_the_later_of_two_textures_for_one_key_and_reports_it) {
  skin s;
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  s.set_texture(std::make_unique<sized_texture>(8, 8), 200, skin_state_free, 0);
  // The size differs from the first texture's, so get_texture_size below tells which of the two
  // was kept.
  s.set_texture(std::make_unique<sized_texture>(9, 7), 200, skin_state_free, 0);
  EXPECT_EQ(log.count(ERROR, "skin::set_texture : texture already exists"), 1);
  EXPECT_EQ(s.get_texture_count(), 1);
  EXPECT_EQ(s.get_texture_size(200), (skin_texture_size{9, 7}));
  // Another variant of the same style and state is a key of its own.
  s.set_texture(std::make_unique<sized_texture>(4, 4), 200, skin_state_free, 2);
  EXPECT_EQ(s.get_texture_count(), 2);
  EXPECT_EQ(find(s, 200, skin_state_free, true, 2)->get_width(), 4);
  // Still the one error from the repeated key: storing variant 2 added none.
  EXPECT_EQ(log.count(ERROR), 1);
}

TEST(skin, set_texture_drops_null_invalid_and_out_of_range_states) {
  skin s;
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  s.set_texture(nullptr, 200, skin_state_free, 0);
  s.set_texture(std::make_unique<sized_texture>(8, 8, false), 200, skin_state_free, 0);
  EXPECT_EQ(s.get_texture_count(), 0);
  // Null and invalid textures are dropped silently; a state out of range is dropped too, but
  // logged as an error. State 4 is the first value past skin_state_selected, which is 3.
  EXPECT_EQ(log.count(ERROR), 0);
  s.set_texture(std::make_unique<sized_texture>(8, 8), 200, 4, 0);
  EXPECT_EQ(s.get_texture_count(), 0);
  EXPECT_EQ(log.count(ERROR, "skin::set_texture : invalid state"), 1);
}

TEST(skin, texture_maker_gets_each_file_top_row_first) {
  oxel::test::temp_folder folder;
  // Two rows: red on top, blue below. The writer puts the picture's last row first.
  const std::vector<std::uint8_t> rows = {0, 0, 255, 255, 255, 0, 0, 255};
  ASSERT_TRUE(picture<4>::write_png(folder.file("two_rows.png"), picture<4>(1, 2, rows)));
  // Declared before the skin because the maker holds a reference to it, so it has to outlive the
  // skin.
  std::vector<picture<4>> handed;
  skin s([&handed](const picture<4>& pixels) {
    handed.push_back(pixels);
    return std::make_unique<picture_skin_texture>(pixels);
  });
  EXPECT_TRUE(s.load_texture(folder.file("two_rows.png"), 300, skin_state_free));
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].data()[0], 255);  // row 0 is the file's top row: red
  // Byte 6 is 4 + 2: past the first pixel's four bytes, then the blue byte of the second.
  EXPECT_EQ(handed[0].data()[6], 255);  // row 1: blue
  EXPECT_EQ(s.get_texture_size(300), (skin_texture_size{1, 2}));
}

TEST(skin, a_texture_maker_that_fails_leaves_the_skin_empty) {
  int calls = 0;
  skin s([&calls](const picture<4>&) -> std::unique_ptr<skin_texture> {
    ++calls;
    return nullptr;
  });
  s.load(installed_skin);
  // One call per style and state: a null result neither stops the load nor makes it try the file
  // again.
  EXPECT_EQ(calls, 220);
  EXPECT_EQ(s.get_texture_count(), 0);
}

}  // namespace
}  // namespace oxel::oglui
