/*
 * Checks the tag constants word by word, then writes preference records to text and reads them
 * back. One helper builds the expected element text, and both the write and the read tests use it,
 * so they rest on the same layout. The write tests compare whole stretches of text and so fix the
 * order of the elements as well as their values. The read tests wrap a short body in the root
 * element and check the resulting record, including what happens to repeated, older and unknown
 * tags.
 */
#include "oxel/media/media_system_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/media_system_preferences.h"
#include "tests/support/log_capture.h"

// The words of the conversion parameters and of the media preferences, and
// the preferences' text as the project file holds it.
namespace oxel::media {
namespace {

// Opening tag, value and closing tag each take a line of their own: auto_delete with 0 gives
// "<auto_delete>", "0", "</auto_delete>", each ended by a newline.
std::string element(const std::string& tag, const std::string& value) {
  return "<" + tag + ">\n" + value + "\n</" + tag + ">\n";
}

TEST(media_system_keys, every_constant_holds_its_word) {
  // The table holds the addresses of the constants, so a failure concerns the constant itself and
  // not a copy. The words are part of the saved text, and changing one would leave text already
  // written under the old word unmatched.
  const std::vector<std::pair<const std::string*, const char*>> words = {
      {&TAG_CONVERSION_PARAMS, "conversion_params"},
      {&TAG_SHORT_VCP, "vcp"},
      {&TAG_SHORT_ACP, "acp"},
      {&TAG_LONG_VCP, "video_conversion_params"},
      {&TAG_LONG_ACP, "audio_conversion_params"},
      {&TAG_CODEC, "codec"},
      {&TAG_MAX_MEGA_PIXELS, "max_mega_pixels"},
      {&TAG_PREVIEW_MAX_MEGA_PIXELS, "preview_max_mega_pixels"},
      {&TAG_GPU_CONVERSION, "gpu_conversion"},
      {&TAG_RESIZE_QUALITY, "resize_quality"},
      {&TAG_SPLIT_BB, "split_bb"},
      {&TAG_DEFAULT_FRAME_RATE, "default_frame_rate"},
      {&TAG_VCI_PIXEL_FORMAT, "vci_pixel_format"},
      {&TAG_H264_CODEC, "h264_codec"},
      {&TAG_H264_KEY_FRAME_INTERVAL, "h264_key_frame_interval"},
      {&TAG_H264_QUALITY, "h264_quality"},
      {&TAG_H264_ALPHA_RESOLUTION, "h264_alpha_resolution"},
      {&TAG_VC4_MIPMAP_LEVELS, "vc4_mipmap_levels"},
      {&TAG_VC4_BLOCK_SIZE, "vc4_block_size"},
      {&TAG_VC4_PIXEL_FORMAT, "vc4_pixel_format"},
      {&TAG_MP4_GOP, "mp4_gop"},
      {&TAG_MP4_QUALITY, "mp4_quality"},
      {&TAG_MP4_MBPS, "mp4_mbps"},
      {&node_tag, "media_system_preferences"},
      {&md_tag, "monitored_directory"},
      {&ibd_tag, "import_base_directory"},
      {&pid_tag, "prefered_import_directory"},
      {&td_tag, "tmp_directory"},
      {&ise_tag, "image_sequence_enabled"},
      {&nal3dm_tag, "no_auto_load_3d_models"},
      {&al3dm_tag, "auto_load_3d_models"},
      {&ac_tag, "auto_convert"},
      {&ad_tag, "auto_delete"},
      {&cp_tag, "conversion_parameters"},
      {&soi_tag, "split_obj_id"},
  };
  // A string compared with a character pointer compares the text, not the addresses.
  for (const auto& [constant, word] : words) EXPECT_EQ(*constant, word);
}

TEST(media_system_preferences_text, a_default_record_writes_no_excluded_servers_and_the_default_conversion) {
  const media_system_preferences defaults;
  // The conversion part is written on its own first and placed into the expected text, so this
  // test follows the converter's format. Only the two fragments looked for further down are
  // spelled out.
  std::ostringstream conversion;
  converter::write(conversion, defaults.conversion_parameters);
  std::ostringstream out;
  defaults.write(out);
  // Comparing the full text also shows that the empty folder collections write no element at all.
  // The unset folder ids are -1 and come out as 4294967295, the same 32 bits read as unsigned,
  // while split_obj_id is written signed and stays -1.
  EXPECT_EQ(out.str(), "<media_system_preferences>\n" + element("import_base_directory", "4294967295") +
                           element("tmp_directory", "4294967295") + element("image_sequence_enabled", "1") +
                           element("auto_load_3d_models", "1") + element("auto_convert", "1") +
                           element("auto_delete", "0") + element("split_obj_id", "-1") +
                           element("conversion_parameters", conversion.str()) + "</media_system_preferences>\n");
  EXPECT_EQ(out.str().find("ip_addr_ex"), std::string::npos);
  EXPECT_NE(conversion.str().find(element("default_frame_rate", "-1")), std::string::npos);
  EXPECT_NE(conversion.str().find(element("split_bb", "4 0 0 0 1 1 1 1 0 \n")), std::string::npos);
  // Only the newer flag is written. The older, inverted one is still understood when reading.
  EXPECT_EQ(out.str().find("no_auto_load_3d_models"), std::string::npos);
}

// The two folder collections: monitored folders in list order, the
// preferred import folders by kind, folder ids unsigned; read back alike.
TEST(media_system_preferences_text, writes_the_folder_collections_in_their_order) {
  media_system_preferences p;
  p.monitored_directories = {3, 1, -1};
  // The map is given with kind 4 first but iterates by key, so kind 2 is written before kind 4.
  // The monitored folders are a vector and keep 3, 1, -1 as given.
  p.prefered_import_directories = {{4, 6}, {2, -1}};
  std::ostringstream out;
  p.write(out);
  const std::string text = out.str();
  const std::string expected = element("monitored_directory", "3") + element("monitored_directory", "1") +
                               element("monitored_directory", "4294967295") +
                               element("import_base_directory", "4294967295") +
                               element("prefered_import_directory", "2 4294967295") +
                               element("prefered_import_directory", "4 6") + element("tmp_directory", "4294967295");
  // The root tag in front of the expected text ties the match to the start of the record, and
  // nothing may stand between the listed elements.
  EXPECT_NE(text.find("<media_system_preferences>\n" + expected), std::string::npos) << text;
  media_system_preferences back;
  std::istringstream in(text);
  ASSERT_TRUE(back.read(in));
  // The last folder was written as 4294967295 and must come back as -1, so reading has to accept
  // the unsigned form and return it to a signed 32-bit id.
  EXPECT_EQ(back.monitored_directories, (std::vector<std::int32_t>{3, 1, -1}));
  EXPECT_EQ(back.prefered_import_directories, (std::map<std::int32_t, std::int32_t>{{2, -1}, {4, 6}}));
}

// One body to read, without the root element, and the check to run on the record afterwards. The
// label names the case in a failure message.
struct reading_case {
  const char* what;
  std::string body;
  std::function<void(const media_system_preferences&)> check;
};

// The older flag has the opposite sense: 1 turns automatic loading off. Elements take effect in
// the order of the text, so when both flags are present the later one decides.
TEST(media_system_preferences_text, reads_the_older_flag_repeated_kinds_and_skips_unknown_tags) {
  const std::vector<reading_case> cases = {
      {"older flag 1 alone", element("no_auto_load_3d_models", "1"),
       [](const media_system_preferences& p) { EXPECT_FALSE(p.auto_load_3d_models); }},
      {"older flag 0 alone", element("no_auto_load_3d_models", "0"),
       [](const media_system_preferences& p) { EXPECT_TRUE(p.auto_load_3d_models); }},
      {"a later new flag overrides", element("no_auto_load_3d_models", "1") + element("auto_load_3d_models", "1"),
       [](const media_system_preferences& p) { EXPECT_TRUE(p.auto_load_3d_models); }},
      {"two folders of one kind keep the second",
       element("prefered_import_directory", "2 7") + element("prefered_import_directory", "3 8") +
           element("prefered_import_directory", "2 9"),
       [](const media_system_preferences& p) {
         // The entry "2 9" replaces "2 7" although kind 3 was read in between, and kind 3 keeps
         // its folder 8.
         EXPECT_EQ(p.prefered_import_directories, (std::map<std::int32_t, std::int32_t>{{2, 9}, {3, 8}}));
       }},
      {"unknown tags are skipped",
       element("colour_of_the_day", "blue") + element("auto_delete", "1") + "<stray>\n" + element("split_obj_id", "12"),
       [](const media_system_preferences& p) {
         // This flag is off by default, so finding it on shows that reading went on after the
         // unknown element.
         EXPECT_TRUE(p.auto_delete);
         // The stray tag has no closing tag. Getting 12 here shows that it doesn't swallow the
         // element behind it.
         EXPECT_EQ(p.split_obj_id, 12);
       }},
      {"conversion parameters without their record keep the current ones",
       "<conversion_parameters>\n</conversion_parameters>\n" + element("auto_convert", "0"),
       [](const media_system_preferences& p) {
         // The loop sets 5.0 before reading. An empty conversion element must leave that value
         // alone and not put the default back.
         EXPECT_DOUBLE_EQ(p.conversion_parameters.video.max_mega_pixels, 5.0);
         // The default is on, so off shows that the element after the empty one was still read.
         EXPECT_FALSE(p.auto_convert);
       }},
  };
  for (const reading_case& c : cases) {
    SCOPED_TRACE(c.what);
    oxel::test::log_capture log;
    media_system_preferences p;
    // These two values are set ahead of the read to tell apart what it keeps and what it clears:
    // the conversion limit survives unless a record replaces it, the monitored folders don't.
    p.conversion_parameters.video.max_mega_pixels = 5.0;
    p.monitored_directories = {4};
    std::istringstream in("<media_system_preferences>\n" + c.body + "</media_system_preferences>\n");
    EXPECT_TRUE(p.read(in));
    c.check(p);
    EXPECT_TRUE(p.monitored_directories.empty());  // emptied before reading
    // Unknown and stray tags are passed over without an error in the log, and the read still
    // reports success.
    EXPECT_EQ(log.count(ERROR), 0);
  }
}

}  // namespace
}  // namespace oxel::media
