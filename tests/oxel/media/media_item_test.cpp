/*
 * Checks a media item as a set of typed properties, each filed under a numbered kind, through
 * creating, reading, writing, copying and swapping. A value sticks only after its kind has been
 * created on the item, so the tests call create_property before set_property_value wherever
 * something should be stored. Other tests cover what is derived from those properties: the media
 * kind, the path found through the shared folder registry, and the text record that is written and
 * read back. The file dialog filter, which needs no item, is checked here too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/log_level.h"
#include "oxel/media/media.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/frame_rate.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::media {
namespace {

TEST(media_property, a_resolution_writes_width_then_height_and_orders_width_first) {
  std::shared_ptr<property> hd = make_property<resolution>();
  hd->set_value(resolution(1920, 1080));
  EXPECT_EQ(hd->to_string(), "1920 1080");
  std::shared_ptr<property> read = make_property<resolution>();
  read->from_string("1920 1200");
  EXPECT_TRUE(hd->less_than(*read));
  // 1280 by 2160 has more pixels (2,764,800 against 2,073,600) but still sorts first, because the
  // height decides only between equal widths.
  read->from_string("1280 2160");
  EXPECT_TRUE(read->less_than(*hd));
  EXPECT_FALSE(hd->less_than(*read));
  // Text that holds no numbers resets the value to 0 0 instead of leaving the 1280 2160 read
  // before it.
  read->from_string("wide");
  EXPECT_EQ(read->to_string(), "0 0");
}

TEST(media_item, create_property_resets_a_kind_and_ignores_kinds_without_a_type) {
  media item;
  item.create_property(media_property_size);
  item.set_property_value<std::uint64_t>(media_property_size, 1000);
  // Creating a kind the item already has puts it back to its default, so the 1000 is lost; code
  // that wants to keep a value must ask has_property first.
  item.create_property(media_property_size);
  EXPECT_EQ(item.get_property_value<std::uint64_t>(media_property_size), 0u);
  for (int kind : {-1, 17, 20}) {
    item.create_property(kind);
    EXPECT_FALSE(item.has_property(kind)) << kind;
  }
  EXPECT_EQ(item.get_properties().size(), 1u);
}

TEST(media_item, an_absent_kind_reads_its_default_silently_and_a_wrong_type_reports_once) {
  media item;
  test::log_capture log;
  EXPECT_EQ(item.get_property_value<std::uint64_t>(media_property_size), 0u);
  item.set_property_value<std::uint32_t>(media_property_directory, 5);  // absent: nothing stored
  EXPECT_FALSE(item.has_property(media_property_directory));
  EXPECT_EQ(log.count(ERROR), 0);

  item.create_property(media_property_size);
  item.set_property_value<std::uint64_t>(media_property_size, 77);
  {
    // The property holds a 64-bit value. Asking for 32 bits does not convert the 77: it raises an
    // assertion, answers the default 0 and logs one error.
    test::expect_assertions expected;
    EXPECT_EQ(item.get_property_value<std::uint32_t>(media_property_size), 0u);
  }
  EXPECT_EQ(log.count(ERROR, "oxel/property"), 1);

  item.create_property(media_property_directory);
  item.set_property_value<std::uint32_t>(media_property_directory, 5);
  EXPECT_EQ(item.get_property_value<std::uint32_t>(media_property_directory), 5u);
}

TEST(media_item, copies_and_swaps_share_no_property) {
  media a = media::make_named("a.mov");
  media b = media::make_named("b.png");
  b.create_property(media_property_net);
  b.set_property_value(media_property_net, true);
  a.swap(b);
  EXPECT_EQ(a.get_name(), "b.png");
  EXPECT_TRUE(a.get_property_value<bool>(media_property_net));
  EXPECT_EQ(b.get_name(), "a.mov");
  EXPECT_FALSE(b.has_property(media_property_net));
  // get_property hands out the item's own property, so this write changes a in place. Had the swap
  // left both items pointing at one property, b would be renamed too.
  a.get_property(media_property_name)->set_value<std::string>("renamed.png");
  EXPECT_EQ(b.get_name(), "a.mov");

  // A copy has to clone each property; copying just the pointers would make the rename below show
  // up in a as well.
  media copy = a;
  copy.get_property(media_property_name)->set_value<std::string>("copy.png");
  EXPECT_EQ(a.get_name(), "renamed.png");

  media merged = media::make_named("merged.mov");
  merged.create_property(media_property_fps);
  merged.copy_properties(a);  // Name and Extension replaced, FPS kept
  EXPECT_EQ(merged.get_name(), "renamed.png");
  EXPECT_TRUE(merged.has_property(media_property_fps));
  // This compares the pointers, not the values: both names read "renamed.png" but must be separate
  // objects.
  EXPECT_NE(merged.get_property(media_property_name), a.get_property(media_property_name));
}

// Builds an item that looks already probed. The duration is given in seconds and stored in
// microseconds, so 10 becomes 10,000,000.
media video_item(const std::string& name, double seconds, std::uint32_t audio, std::uint32_t video) {
  media item = media::make_named(name);
  item.create_property(media_property_duration);
  item.set_property_value(media_property_duration, timing::time(seconds * 1e6));
  item.create_property(media_property_audio);
  item.set_property_value(media_property_audio, audio);
  item.create_property(media_property_video);
  item.set_property_value(media_property_video, video);
  return item;
}

TEST(media_item, the_media_kind_comes_from_the_extension_and_the_video_properties) {
  struct row {
    media item;
    int kind;
  };
  // The Extension property wins over the name and its case is ignored: ".WAV" makes "clip.mov" an
  // audio item.
  media extension_first = media::make_named("clip.mov");
  extension_first.get_property(media_property_extension)->set_value<std::string>(".WAV");
  // Built by hand because make_named also fills in Extension. With only a Name, the kind comes
  // from the name's ending, again ignoring case.
  media no_extension_property;
  no_extension_property.create_property(media_property_name);
  no_extension_property.get_property(media_property_name)->set_value<std::string>("model.FBX");
  const row rows[] = {
      {video_item("clip.mov", 10, 1, 1), media_kind_video},
      {video_item("sound.mov", 10, 1, 0), media_kind_audio},
      {video_item("still.mp4", 0, 0, 1), media_kind_image},
      {media::make_named("unprobed.mp4"), media_kind_video},  // no Duration yet
      {media::make_named("voice.aci"), media_kind_audio},
      {media::make_named("frames.seq"), media_kind_image_sequence},
      {media::make_named("app.apk"), media_kind_package},
      {media::make_named("fx.dfxdll"), media_kind_plugin},
      {media::make_named("notes.txt"), media_kind_none},
      {extension_first, media_kind_audio},
      {no_extension_property, media_kind_model},
  };
  // For probed items the properties can overrule a video extension: audio without video gives
  // audio, and video with a zero duration gives an image. "unprobed.mp4" has no Duration, so its
  // extension alone decides.
  for (const row& r : rows) EXPECT_EQ(r.item.get_media_type(), r.kind) << r.item.get_name();
}

TEST(media_item, the_path_joins_the_registered_folder_and_the_name) {
  singleton<system::folder_registry>::get_instance()->set_folder(900, "/shows/media/");
  media item = media::make_named("clip.mov");
  item.create_property(media_property_directory);
  item.set_property_value<std::uint32_t>(media_property_directory, 900);
  EXPECT_EQ(get_media_path(item), "/shows/media/clip.mov");
  // The registry is shared by the whole process, so the entry is taken out again to keep folder
  // 900 from reaching other tests.
  singleton<system::folder_registry>::get_instance()->unregister_folder(900);
}

TEST(media_item, the_import_filter_lists_the_groups_with_nul_separators) {
  using namespace std::string_literals;
  // The s suffix keeps the NULs inside the string; a plain literal would end at the first one,
  // leaving just "All Files".
  const std::string expected =
      "All Files\0*.*\0"s
      "Video Files (VCI;MOV;AVI;MP4;M4V;MPG;M2V;MKV;WMV)\0*.vci;*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.m2v;*.mkv;*.wmv\0"s
      "Image Files (JPG;PNG;TGA;TIFF)\0*.jpg;*.png;*.tga;*.tiff\0"s
      "Audio Files (ACI;MP3;M4A;AIFF;WAV)\0*.aci;*.mp3;*.m4a;*.aiff;*.wav\0"s
      "3D Files (OBJ;FBX;XSI;IDX;3DS;XML;DXF)\0*.obj;*.fbx;*.xsi;*.idx;*.3ds;*.xml;*.dxf\0"s
      "Plugin Files (DFXDLL)\0*.dfxdll\0"s;
  EXPECT_EQ(get_file_dialog_filter(), expected);
  // An index without an extension adds neither a name nor a separator.
  std::string group;
  add_file_dialog_filter_group(group, "Some", 1, 5);
  EXPECT_EQ(group, "Some (VCI;MOV;AVI)\0*.vci;*.mov;*.avi\0"s);
}

TEST(media_item, the_record_writes_kinds_in_order_and_reads_back) {
  media item = media::make_named("Two\nlines.mov");
  item.create_property(media_property_fps);
  item.set_property_value(media_property_fps, 23.976023976);
  std::ostringstream out;
  item.write(out);
  EXPECT_EQ(out.str(),
            "<media>\n"
            "<property>\n<type>\n0\n</type>\n<value>\nTwo\nlines.mov\n</value>\n\n</property>\n"
            "<property>\n<type>\n2\n</type>\n<value>\n.mov\n</value>\n\n</property>\n"
            "<property>\n<type>\n11\n</type>\n<value>\n23.976\n</value>\n\n</property>\n"
            "\n</media>\n");
  // The name contains a newline, so the reader must take everything up to the closing value tag
  // rather than a single line.
  std::istringstream in(out.str());
  media read;
  read.read(in);
  EXPECT_EQ(read.get_name(), "Two\nlines.mov");
  // The record keeps three decimals here, so 23.976023976 comes back as 23.976. Writing that again
  // yields the same text, so the loss happens only once.
  EXPECT_DOUBLE_EQ(read.get_property_value<double>(media_property_fps), 23.976);
  std::ostringstream again;
  read.write(again);
  EXPECT_EQ(again.str(), out.str());
}

}  // namespace
}  // namespace oxel::media
