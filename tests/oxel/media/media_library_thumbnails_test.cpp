/*
 * Checks thumbnails on two routes: to and from the cache file thumb.cache, and into GL textures.
 * The cache tests share a fixture with a temporary folder and a library pointed at it; they save
 * or hand-write records, load them, and compare bytes, dates and log entries. A load replaces the
 * stored thumbnails as a whole, so what is found afterwards came from the file. The texture tests
 * need a current GL context before a texture can be made, and they tell a reused texture from a
 * new one by whether it shares its record with an earlier one.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/media_library.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/media/thumbnail_textures.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

// The arguments run year, month, day, day of week, then the time. The text form puts the day of
// week before the day, so 29 February 2024, a Thursday, is saved as "2024 2 4 29 10 20 30 400".
const date_time created(2024, 2, 29, 4, 10, 20, 30, 400);
const date_time modified(2025, 3, 1, 6, 1, 2, 3, 4);

// A property has to be created before its value is set. Default dates still give an item that has
// both properties, with zeros in them.
media dated_item(const std::string& name, const date_time& creation, const date_time& modification) {
  media item = media::make_named(name);
  item.create_property(media_property_creation_date);
  item.set_property_value(media_property_creation_date, creation);
  item.create_property(media_property_modification_date);
  item.set_property_value(media_property_modification_date, modification);
  return item;
}

// Binary mode keeps line breaks and picture bytes as they are on disk, which the comparison with
// an exact expected string needs. A file that cannot be opened gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// GoogleTest builds a new fixture object for each test, so no cache file or thumbnail passes from
// one test to the next.
class thumbnail_cache : public ::testing::Test {
 protected:
  thumbnail_cache() { library_.set_folder(folder_.path() + "/"); }
  std::string cache_path() const { return folder_.file("thumb.cache"); }

  oxel::test::temp_folder folder_;
  media_library library_;
};

TEST_F(thumbnail_cache, records_hold_the_picture_bytes_by_count_and_the_dates_in_text_form) {
  library_.add_media(dated_item("b.mov", created, modified));
  library_.add_media(dated_item("a.png", date_time(), date_time()));
  library_.add_media(media::make_named("c.wav"));  // no thumbnail: no record
  library_.add_media(media::make_named("d.wav"));
  // Raw bytes equal to a line break and to "<" sit inside the picture.
  library_.set_thumbnail("b.mov", picture<3>(2, 1, {'\n', '<', '/', 'p', 'i', 'c'}));
  library_.set_thumbnail("a.png", picture<3>(1, 1, {1, 2, 3}));
  library_.set_thumbnail("d.wav", picture<3>(0, 0, {}));  // removes: no record
  library_.set_thumbnail("orphan.mov", picture<3>(1, 1, {9, 9, 9}));  // no item: not written
  library_.save_thumbnail_cache();

  // Records come out in name order: a.png leads although b.mov was added first. The picture of
  // b.mov has 2 * 1 * 3 = 6 bytes, a line break and "</pic", followed by the real line break and
  // closing tag. A reader that searched for the tag instead of counting bytes could stop inside
  // the picture.
  const std::string expected =
      "<thumbnail>\n<name>\na.png\n</name>\n<pic>\n1 1\n255\n\x01\x02\x03\n</pic>\n"
      "<creation_date>\n0 0 0 0 0 0 0 0\n</creation_date>\n<date_modified>\n0 0 0 0 0 0 0 0\n</date_modified>\n"
      "\n</thumbnail>\n"
      "<thumbnail>\n<name>\nb.mov\n</name>\n<pic>\n2 1\n255\n\n</pic\n</pic>\n"
      "<creation_date>\n2024 2 4 29 10 20 30 400\n</creation_date>\n"
      "<date_modified>\n2025 3 6 1 1 2 3 4\n</date_modified>\n\n</thumbnail>\n";
  EXPECT_EQ(read_file(cache_path()), expected);
  // No temporary file is left beside the cache.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);

  // Read back into a library whose items carry other dates and no thumbnails.
  media_library restarted;
  // This time the folder comes without a trailing slash, and the same cache file must be found.
  restarted.set_folder(folder_.path());
  // The stored spelling B.MOV has to match the record's b.mov, and the date in 2000 has to give
  // way to the cached one.
  restarted.add_media(dated_item("B.MOV", date_time(2000, 1, 1, 6, 0, 0, 0, 0), date_time()));
  restarted.add_media(media::make_named("a.png"));  // without dates: they are added
  restarted.request_thumbnail("a.png");
  restarted.load_thumbnail_cache();
  EXPECT_FALSE(restarted.is_thumbnail_waiting("a.png"));
  const picture<3> b = restarted.get_thumbnail("b.mov");
  ASSERT_EQ(b.width(), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), b.byte_count()), std::string("\n</pic", 6));
  EXPECT_EQ(restarted.get_thumbnail("a.png").data()[2], 3);
  EXPECT_FALSE(restarted.has_thumbnail("d.wav"));
  const media item = restarted.get_media("b.mov");
  EXPECT_EQ(item.get_property_value<date_time>(media_property_creation_date), created);
  EXPECT_EQ(item.get_property_value<date_time>(media_property_modification_date), modified);
  // The cached dates of a.png are zeros, and the properties are created all the same.
  EXPECT_TRUE(restarted.get_media("a.png").has_property(media_property_modification_date));

  // Saving what was loaded writes the same file, under the item's own name.
  restarted.save_thumbnail_cache();
  // The record's spelling does not overwrite the item's, so the name is the one place where the
  // two files differ.
  std::string renamed = expected;
  renamed.replace(renamed.find("b.mov"), 5, "B.MOV");
  EXPECT_EQ(read_file(cache_path()), renamed);
}

TEST_F(thumbnail_cache, a_record_for_an_unknown_name_still_gives_its_thumbnail_and_loading_drops_old_ones) {
  {
    std::ofstream out(cache_path(), std::ios::binary);
    // Text before the first tag and the unknown tag between two fields are passed over, and the
    // record carries no dates. The bytes "abc" are its one pixel, hence the 'a' expected below.
    out << "junk <thumbnail>\n<name>\nghost.mov\n</name>\n<extra> <pic>\n1 1\n255\nabc\n</pic>\n</thumbnail>\n";
  }
  library_.set_thumbnail("stale.mov", picture<3>(1, 1, {1, 1, 1}));
  // The file has no record for late.mov, yet the load ends its wait: waiting names are cleared
  // whether or not a thumbnail turned up.
  library_.request_thumbnail("late.mov");
  library_.load_thumbnail_cache();
  EXPECT_FALSE(library_.has_thumbnail("stale.mov"));
  EXPECT_FALSE(library_.is_thumbnail_waiting("late.mov"));
  ASSERT_TRUE(library_.has_thumbnail("ghost.mov"));
  EXPECT_EQ(library_.get_thumbnail("ghost.mov").data()[0], 'a');
  // Thumbnails are kept by name apart from the items, so a record can bring one without creating
  // an item.
  EXPECT_FALSE(library_.has_media("ghost.mov"));
}

TEST_F(thumbnail_cache, forged_picture_sizes_are_refused_without_allocating_and_earlier_records_kept) {
  struct size_case {
    const char* header;
    const char* why;
  };
  // A picture needs width * height * 3 bytes. 4096 by 4096 asks for 50331648 and 2 by 2 for 12,
  // while three bytes follow the header. The fourth row's product is about 2.56e19, above the
  // 64-bit limit of about 1.84e19, and in the last row tripling the height alone overflows a
  // signed 64-bit value. A check made after such a multiplication would judge a wrapped number.
  const size_case cases[] = {
      {"5000 1\n255\n", "a side beyond the limit"},
      {"4096 4096\n255\n", "more bytes than the file holds"},
      {"2 2\n255\n", "12 bytes announced, 3 present"},
      // Sides whose product overflows 64 bits before any limit is looked at.
      {"638230412172395 40096\n255\n", "a product beyond 64 bits"},
      {"4000 9223372036854775807\n255\n", "a height beyond 64 bits once tripled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    {
      std::ofstream out(cache_path(), std::ios::binary);
      // The sound record stands first to show that refusing the second one does not discard it.
      // The bad record ends right after its three bytes, with no closing tag.
      out << "<thumbnail>\n<name>\ngood.mov\n</name>\n<pic>\n1 1\n255\nxyz\n</pic>\n\n</thumbnail>\n"
          << "<thumbnail>\n<name>\nbad.mov\n</name>\n<pic>\n" << c.header << "xyz";
    }
    // The capture starts anew in each round, after the file is written, so the one expected error
    // belongs to this load.
    oxel::test::log_capture log;
    library_.load_thumbnail_cache();
    EXPECT_EQ(log.count(ERROR, "does not fit the limits or the file's data"), 1);
    EXPECT_FALSE(library_.has_thumbnail("bad.mov"));
    EXPECT_TRUE(library_.has_thumbnail("good.mov"));
  }
}

// A record with a closing tag out of place is bad input: one warning names
// it, the record is still taken and the records after it are read.
TEST(thumbnail_records, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  // The fault is the middle part of the expected warning, and the names are the records that must
  // come back, in stream order.
  struct row {
    const char* what;
    std::string text;
    std::string fault;
    std::vector<std::string> names;
  };
  // Stops just after the pixel bytes and their line break, so that the first row can put a wrong
  // tag, and the second the right one, where </pic> belongs.
  const std::string a_mov = "<thumbnail>\n<name>\na.mov\n</name>\n<pic>\n1 1\n255\nabc\n";
  const row rows[] = {
      {"a field's closing tag", a_mov + "</pc>\n</thumbnail>\n<thumbnail>\n<name>\nb.mov\n</name>\n</thumbnail>\n",
       "has \"</pc>\" where </pic> belongs", {"a.mov", "b.mov"}},
      {"a record cut short", a_mov + "</pic>\n", "ends before </thumbnail>", {"a.mov"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const oxel::test::log_capture log;
    std::istringstream in(r.text);
    const std::vector<media_library::thumbnail_record> records = media_library::read_thumbnail_records(in);
    std::vector<std::string> names;
    for (const media_library::thumbnail_record& record : records) names.push_back(record.name);
    EXPECT_EQ(names, r.names);
    // Calling front() on an empty vector is undefined, so the test has to stop here if nothing was
    // read.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().thumbnail.width(), 1) << "the picture before the fault";
    // For the first row the whole text is: thumbnail record "a.mov": the saved record has "</pc>"
    // where </pic> belongs; reading goes on.
    EXPECT_EQ(log.count(WARNING, "thumbnail record \"a.mov\": the saved record " + r.fault + "; reading goes on"), 1)
        << ::testing::PrintToString(log.texts(WARNING));
    // Counting without a text takes in warnings of whatever wording, so a second complaint about
    // the same record would fail here.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
}

TEST(thumbnail_picture, a_side_below_one_reads_no_byte) {
  // A negative side matters as much as zero: -1 * 2 * 3 is -6, which would become an enormous
  // number if it were turned into an unsigned byte count.
  for (const char* sides : {"0 2 255\n", "2 0 255\n", "-1 2 255\n"}) {
    SCOPED_TRACE(sides);
    std::istringstream in(std::string(sides) + "ABC");
    const picture<3> p = read_thumbnail_picture(in);
    EXPECT_EQ(p.width() * p.height(), 0);
    EXPECT_EQ(in.get(), 'A') << "the bytes after the separator are left in the stream";
  }
  std::istringstream in("1 1 255\nRGBx");
  const picture<3> p = read_thumbnail_picture(in);
  EXPECT_EQ(p.width(), 1);
  EXPECT_EQ(in.get(), 'x') << "exactly 3 bytes per pixel";
}

TEST_F(thumbnail_cache, a_missing_cache_or_folder_leaves_no_thumbnails_and_writes_nothing) {
  library_.set_thumbnail("a.mov", picture<3>(1, 1, {1, 2, 3}));
  // A missing file still empties the store, so the thumbnail set just before does not survive the
  // load.
  library_.load_thumbnail_cache();  // no file yet
  EXPECT_FALSE(library_.has_thumbnail("a.mov"));

  media_library without_folder;
  without_folder.add_media(media::make_named("a.mov"));
  without_folder.set_thumbnail("a.mov", picture<3>(1, 1, {1, 2, 3}));
  // The path is empty rather than the bare file name. With a bare name the save would write into
  // the working directory, which is where the check below looks.
  EXPECT_EQ(without_folder.get_thumbnail_cache_path(), "");
  without_folder.save_thumbnail_cache();
  EXPECT_FALSE(std::filesystem::exists("thumb.cache"));

  // A folder that does not exist is skipped without a log entry.
  media_library nowhere;
  // The folder's path is known but nothing has created it, and saving must not create it either.
  nowhere.set_folder(folder_.file("absent"));
  nowhere.add_media(media::make_named("a.mov"));
  nowhere.set_thumbnail("a.mov", picture<3>(1, 1, {1, 2, 3}));
  oxel::test::log_capture log;
  nowhere.save_thumbnail_cache();
  EXPECT_EQ(log.count(WARNING), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_.file("absent")));
}

TEST_F(thumbnail_cache, writing_the_library_record_replaces_the_cache_as_a_whole) {
  {
    std::ofstream out(cache_path(), std::ios::binary);
    out << "an older, longer cache that must not leave a tail behind the new records";
  }
  library_.add_media(media::make_named("a.mov"));
  library_.set_thumbnail("a.mov", picture<3>(1, 1, {7, 8, 9}));
  std::ostringstream record;
  // The record goes to the stream; the thumbnails go to the cache file in the library's folder
  // during the same call.
  library_.write(record);
  const std::string cache = read_file(cache_path());
  // Searching backwards from position 0 can match just at the start, so a result of 0 means the
  // file begins with this text.
  EXPECT_EQ(cache.rfind("<thumbnail>\n<name>\na.mov\n", 0), 0u) << cache;
  EXPECT_EQ(cache.find("older"), std::string::npos);

  // Reading the record loads the cache again.
  library_.set_thumbnail("a.mov", picture<3>());
  std::istringstream in(record.str());
  // The empty picture removed the thumbnail beforehand, so its return shows that read went through
  // the cache.
  ASSERT_TRUE(library_.read(in));
  EXPECT_TRUE(library_.has_thumbnail("a.mov"));
}

// The panels' textures of the library's thumbnails: made once per name under
// a current GL context, upright (the picture's top row is texel row 0), and
// made again only after the library stores another thumbnail for that name.
class thumbnail_texture_test : public gl::test::display_test {};

// Reads a texture back as tightly packed RGB, row 0 first. It needs a current context, and it
// leaves the texture bound and the pack alignment changed.
std::vector<std::uint8_t> texels_of(gl::texture_rectangle& texture) {
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(texture.get_width() * texture.get_height() * 3));
  texture.bind();
  // The default alignment of 4 would pad a row of 3 pixels from 9 to 12 bytes. Two such rows would
  // need 21 bytes and overrun the 18 allocated.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  return texels;
}

TEST_F(thumbnail_texture_test, a_thumbnail_is_uploaded_once_upright_and_again_when_the_library_replaces_it) {
  media_library library;
  thumbnail_textures textures;
  // Three columns by two rows: the top row red, green, blue; the bottom one white.
  const std::vector<std::uint8_t> bytes = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  library.set_thumbnail("Clip.mov", picture<3>(3, 2, bytes));
  // The failed attempt must not be remembered: the same name has to succeed once a context exists.
  EXPECT_FALSE(textures.get(library, "clip.mov").is_valid()) << "no GL context yet";
  EXPECT_EQ(textures.uploads(), 0u);

  const auto window = gl::test::make_current_window();
  gl::texture_rectangle first = textures.get(library, "clip.MOV");
  ASSERT_TRUE(first.is_valid());
  EXPECT_EQ(first.get_width(), 3);
  EXPECT_EQ(first.get_height(), 2);
  EXPECT_EQ(texels_of(first), bytes);
  EXPECT_TRUE(textures.get(library, "Clip.mov").shares_record_with(first)) << "asked again: the same texture";
  EXPECT_FALSE(textures.get(library, "other.mov").is_valid()) << "a name without a thumbnail";
  EXPECT_FALSE(textures.get(library, "other.mov").is_valid());
  // Lookups of a name without a thumbnail, even repeated ones, do not count as uploads.
  EXPECT_EQ(textures.uploads(), 1u);

  // Another name's new thumbnail leaves this texture alone.
  library.set_thumbnail("other.mov", picture<3>(1, 1, {1, 2, 3}));
  EXPECT_TRUE(textures.get(library, "clip.mov").shares_record_with(first));
  EXPECT_EQ(textures.uploads(), 1u);
  library.set_thumbnail("clip.mov", picture<3>(1, 1, {9, 8, 7}));
  gl::texture_rectangle second = textures.get(library, "clip.mov");
  ASSERT_TRUE(second.is_valid());
  // The new thumbnail gets a texture of its own instead of being written into the one that first
  // still refers to.
  EXPECT_FALSE(second.shares_record_with(first));
  EXPECT_EQ(texels_of(second), (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_EQ(textures.uploads(), 2u);
  // No item of this name was added, just a thumbnail, and remove_media drops that too.
  library.remove_media("clip.mov");
  EXPECT_FALSE(textures.get(library, "clip.mov").is_valid()) << "the item's thumbnail went with it";
}

// The lists' texture of a name: a media without any picture gives the empty
// texture each time and keeps none; a name the library lacks shows the icon
// of kind -1, an item without a thumbnail the icon of its kind; after an
// overwrite stores another thumbnail, the texture is uploaded again.
TEST_F(thumbnail_texture_test, the_lists_texture_follows_the_picture_and_keeps_nothing_without_one) {
  media_library library;
  library.add_media(media::make_named("clip.mov"));
  const auto window = gl::test::make_current_window();
  EXPECT_FALSE(library.get_thumbnail_texture("clip.mov").is_valid());
  EXPECT_FALSE(library.get_thumbnail_texture("clip.mov").is_valid());
  EXPECT_EQ(library.get_thumbnail_texture_count(), 0u) << "nothing cached without a picture";

  // The earlier lookups found nothing and kept nothing, so the icons set now are seen at the next
  // lookup. The sizes give 2 * 3 * 3 = 18 and 1 * 2 * 3 = 6 bytes.
  library.set_media_type_icon(-1, picture<3>(2, 3, std::vector<std::uint8_t>(18, 1)));
  library.set_media_type_icon(media_kind_video, picture<3>(1, 2, {5, 5, 5, 5, 5, 5}));
  gl::texture_rectangle missing = library.get_thumbnail_texture("nowhere.mov");
  ASSERT_TRUE(missing.is_valid());
  EXPECT_EQ(missing.get_width(), 2);
  gl::texture_rectangle icon = library.get_thumbnail_texture("clip.mov");
  ASSERT_TRUE(icon.is_valid());

  EXPECT_EQ(texels_of(icon), (std::vector<std::uint8_t>{5, 5, 5, 5, 5, 5}));
  // An icon standing in for a thumbnail is kept as well, and is found again under another letter
  // case.
  EXPECT_TRUE(library.get_thumbnail_texture("CLIP.mov").shares_record_with(icon));

  // The name has an icon texture in the cache by now. Its own thumbnail takes precedence, so that
  // texture must no longer be returned.
  library.set_thumbnail("clip.mov", picture<3>(3, 1, {9, 8, 7, 9, 8, 7, 9, 8, 7}));
  gl::texture_rectangle own = library.get_thumbnail_texture("clip.mov");
  EXPECT_EQ(texels_of(own), (std::vector<std::uint8_t>{9, 8, 7, 9, 8, 7, 9, 8, 7}));
  EXPECT_TRUE(library.get_thumbnail_texture("clip.mov").shares_record_with(own));
  // An overwrite brings another picture of the same name.
  library.add_media_with_thumbnail(media::make_named("clip.mov"), picture<3>(1, 3, {1, 2, 3, 1, 2, 3, 1, 2, 3}));
  gl::texture_rectangle again = library.get_thumbnail_texture("clip.mov");
  EXPECT_FALSE(again.shares_record_with(own));
  EXPECT_EQ(texels_of(again), (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

}  // namespace
}  // namespace oxel::media
