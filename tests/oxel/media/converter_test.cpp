/*
 * Writes the conversion record as tagged text and reads it back, comparing the fields, what is
 * left in the stream and the messages logged. The writer has a fixed field order, but the reader
 * goes by the tags, so order does not matter to it and unknown tokens are passed over. Fields that
 * the text lacks, or that cannot be used, keep the value the record had before the read.
 */
#include "oxel/media/converter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::media {
namespace {

std::string written(const converter& params) {
  std::ostringstream out;
  converter::write(out, params);
  return out.str();
}

// Reads into a default record, so a field missing from the text shows its default in the result.
converter read_back(const std::string& text) {
  std::istringstream in(text);
  converter params;
  converter::read(in, params);
  return params;
}

// The video part's element for one field: "<tag>\n" value "\n</tag>\n".
std::string element(const std::string& tag, const std::string& value) {
  // The line breaks around the value also separate the tokens, so the reader can take tag, value
  // and closing tag one by one.
  return "<" + tag + ">\n" + value + "\n</" + tag + ">\n";
}

TEST(converter, the_defaults_write_in_field_order_and_read_back_unchanged) {
  const converter defaults;
  const std::string text = written(defaults);
  // Fixes the whole text, so a renamed, moved or added field shows up here. The split region is a
  // count of 4 followed by the corners (0,0), (0,1), (1,1), (1,0), with its own line break before
  // the one from element. Both parts have a codec tag, told apart by the section around it. The
  // 8000000 is written in full, where a double with six digits would become 8e+06.
  EXPECT_EQ(text, "<conversion_params>\n<vcp>\n<video_conversion_params>\n" + element("codec", "1") +
                      element("max_mega_pixels", "20") + element("preview_max_mega_pixels", "0.1") +
                      element("gpu_conversion", "1") + element("resize_quality", "2") +
                      element("split_bb", "4 0 0 0 1 1 1 1 0 \n") + element("default_frame_rate", "-1") +
                      element("vci_pixel_format", "0") + element("h264_codec", "1") +
                      element("h264_key_frame_interval", "1") + element("h264_quality", "0.8") +
                      element("h264_alpha_resolution", "1") + element("vc4_mipmap_levels", "3") +
                      element("vc4_block_size", "128") + element("vc4_pixel_format", "0") +
                      element("mp4_gop", "1") + element("mp4_quality", "80") + element("mp4_mbps", "8000000") +
                      "</video_conversion_params>\n\n</vcp>\n<acp>\n<audio_conversion_params>\n" +
                      element("codec", "1") + "</audio_conversion_params>\n\n</acp>\n\n</conversion_params>\n");
  test::log_capture log;
  converter changed;
  // Values other than the defaults, one in the video and one in the audio part, prove that the
  // read replaces them.
  changed.video.max_mega_pixels = 3;
  changed.audio.codec = 7;
  std::istringstream in(text);
  converter::read(in, changed);
  EXPECT_TRUE(changed == defaults);
  EXPECT_DOUBLE_EQ(changed.video.max_mega_pixels, 20.0);
  EXPECT_DOUBLE_EQ(changed.video.preview_max_mega_pixels, 0.1);
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST(converter, values_travel_with_six_significant_digits) {
  converter params;
  // Nine digits go in and come back rounded to 0.123457, so a saved record need not equal the one
  // it was written from.
  params.video.h264_quality = 0.123456789;
  params.video.codec = 2;
  params.video.default_frame_rate = 29970;
  // Corner 2 is (1,1) by default, so the new position must have come through the text.
  params.video.split_bb.set_vertex(2, math::vector<2, double>(0.5, 0.75));
  const converter read = read_back(written(params));
  EXPECT_DOUBLE_EQ(read.video.h264_quality, 0.123457);
  EXPECT_EQ(read.video.codec, 2);
  EXPECT_EQ(read.video.default_frame_rate, 29970);
  EXPECT_EQ(read.video.split_bb.get_vertex(2), (math::vector<2, double>(0.5, 0.75)));
}

TEST(converter, text_starting_with_another_tag_leaves_record_and_stream_alone) {
  std::istringstream in("<other>\n5\n</other>\n");
  converter params;
  // A value other than the default would reveal a reader that resets the record before it checks
  // the opening tag.
  params.video.mp4_gop = 9;
  converter::read(in, params);
  EXPECT_EQ(params.video.mp4_gop, 9u);
  std::string token;
  in >> token;
  // The reader has to look at the first token to reject it, and must leave it in the stream for
  // whoever reads next.
  EXPECT_EQ(token, "<other>");
}

TEST(converter, fields_may_come_in_any_order_and_unknown_tokens_are_skipped) {
  const std::string reordered =
      "<conversion_params>\n<vcp>\n<video_conversion_params>\n" + element("mp4_gop", "12") +
      element("future_field", "3") + element("codec", "2") +
      "</video_conversion_params>\n</vcp>\n</conversion_params>\n<after>";
  std::istringstream in(reordered);
  converter params;
  converter::read(in, params);
  EXPECT_EQ(params.video.mp4_gop, 12u);
  EXPECT_EQ(params.video.codec, 2);
  std::string token;
  in >> token;
  // Reading stops right behind the record's closing tag, so another record may follow in the same
  // stream.
  EXPECT_EQ(token, "<after>");
}

TEST(converter, a_split_region_of_three_corners_is_skipped_and_later_fields_are_read) {
  // A region needs four corners, but this one announces 3 and brings six numbers.
  const std::string text = "<conversion_params>\n<vcp>\n<video_conversion_params>\n" +
                           element("split_bb", "3 0.2 0.2 0.2 0.8 0.8 0.8 \n") + element("mp4_gop", "5") +
                           "</video_conversion_params>\n</vcp>\n</conversion_params>\n";
  test::log_capture log;
  const converter read = read_back(text);
  EXPECT_EQ(log.count(ERROR), 1) << ::testing::PrintToString(log.texts(ERROR));  // the count
  // Then the closing tag: the record's one warning.
  EXPECT_EQ(log.count(WARNING,
                      "conversion parameters <conversion_params>: the saved record has \"3\" where "
                      "</split_bb> belongs; reading goes on"),
            1)
      << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  // The region keeps its four default corners; none of the three read corners may be taken over.
  EXPECT_EQ(read.video.split_bb.get_vertices(), converter().video.split_bb.get_vertices());
  // The leftover numbers are passed over without further warnings until a known tag turns up, so
  // one bad field does not cost the later ones.
  EXPECT_EQ(read.video.mp4_gop, 5u);
}

}  // namespace
}  // namespace oxel::media
