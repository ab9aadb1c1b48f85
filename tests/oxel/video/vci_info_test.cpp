/*
 * Pins down the text form of the clip info record, both as it is written and as it is read, along
 * with the frame size, data file and format name helpers beside it. Small builders assemble
 * records from tagged elements and raw little-endian bytes, and read_text and written pass them
 * through the stream operators. Texts are compared whole where order matters, while damaged or
 * older texts are judged by the fields that survive and by the log. The log captures must exist
 * before the read whose warnings they count.
 */
#include "oxel/video/vci_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/video/video_format_names.h"
#include "tests/support/log_capture.h"

namespace oxel::video {
namespace {

vci_info read_text(const std::string& text) {
  std::istringstream in(text);
  vci_info info;
  in >> info;
  return info;
}

// Tag, value and closing tag each get a line of their own, as the writer lays them out, so the
// same helper serves for input and for expected output.
std::string element(const std::string& tag, const std::string& value) {
  return "<" + tag + ">\n" + value + "\n</" + tag + ">\n";
}

// The H.264 format bytes with a display area of right - left by bottom - top.
std::string format_with_area(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  // Bytes outside the six numbers stay zero. The copies into a record's format field take all 64,
  // so this length has to fit that field.
  std::string bytes(64, '\0');
  const auto put = [&bytes](std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
  };
  // The coded size stays 1920 x 1088 whatever area is asked for, so a reader that took it instead
  // of the display area would show 1088 where 1080 is expected.
  put(16, 1920), put(20, 1088), put(24, left), put(28, top), put(32, right), put(36, bottom);
  return bytes;
}

// Eight bytes per offset, low byte first: 70000 is 0x11170 and becomes 70 11 01 followed by five
// zero bytes.
std::string offsets_bytes(const std::vector<std::uint64_t>& offsets) {
  std::string bytes;
  for (std::uint64_t v : offsets)
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
  return bytes;
}

// The raw bytes run straight into their closing tags, with no line break between, because their
// length comes from the format size and the count. The count is a parameter of its own so that a
// test can state one the offsets do not match.
std::string h264_block(const std::string& format, const std::string& count, const std::string& offsets) {
  return "<codec_specific>\n<h264_info>\n<format>\n" + format + "</format>\n" + element("num_frames", count) +
         "<frame_offsets>\n" + offsets + "</frame_offsets>\n</h264_info>\n</codec_specific>\n";
}

// A record whose numbers agree with each other: at 517 frames per data file, 250 frames need one
// file. The path and the base name contain blanks, so reading them back as single words would cut
// them short.
vci_info uncompressed_record() {
  vci_info info;
  info.video_format = 3;
  info.video_width = 1920;
  info.video_height = 1080;
  info.original_video_width = 3840;
  info.original_video_height = 2160;
  info.frame_count = 250;
  info.vcd_count = 1;
  info.video_max_block_length = 517;
  info.frame_rate = 24000.0 / 1001.0;
  info.file_path = "/media/my clips";
  info.base_name = "intro take";
  return info;
}

std::string written(const vci_info& info) {
  std::ostringstream out;
  out << info;
  return out.str();
}

TEST(vci_info, writes_the_current_form_in_its_fixed_order) {
  vci_info info = uncompressed_record();
  info.set_split_parameters(std::make_shared<vci_split_parameters>(vci_split_parameters{3840, 2160, 1920, 1080, 0, 1080}));
  // The nested record ends with its own line break and the surrounding block adds another, hence
  // the empty line before the closing video_split_parameters tag.
  const std::string expected =
      "<vci_info>\n" + element("vci_type", "uncompressed") + element("vci_version", "131072") +
      element("vcd_count", "1") + element("video_format", "3") + element("video_width", "1920") +
      element("video_height", "1080") + element("original_video_width", "3840") +
      element("original_video_height", "2160") + element("frame_count", "250") +
      element("video_max_block_length", "517") + element("file_path", "/media/my clips") +
      element("base_name", "intro take") + element("frame_rate", "23.976") + "<video_split_parameters>\n" +
      "<vci_split_parameters>\n" + element("video_width", "3840") + element("video_height", "2160") +
      element("stream_width", "1920") + element("stream_height", "1080") + element("stream_start_x", "0") +
      element("stream_start_y", "1080") + "</vci_split_parameters>\n\n</video_split_parameters>\n</vci_info>\n";
  EXPECT_EQ(written(info), expected);
}

// The H.264 kinds: count, original size, then the record and a line break of
// the block's own; the frame rate with six significant digits.
TEST(vci_info, writes_the_h264_record_inside_codec_specific_and_rates_to_six_digits) {
  vci_info info;
  info.vci_type = vci_kind_h264;
  info.vcd_count = 1;
  info.original_video_width = 1280;
  info.original_video_height = 720;
  auto record = std::make_shared<h264_info>();
  const std::string format = format_with_area(0, 0, 1280, 720);
  std::copy(format.begin(), format.end(), record->format.begin());
  record->frame_offsets = {0, 70000};
  info.set_h264_info(record);
  // Spelled out instead of using h264_block, which has one line break after the inner record where
  // the writer makes two. The frame count is not set anywhere: the 2 comes from the number of
  // offsets.
  const std::string expected = "<vci_info>\n" + element("vci_type", "h264") + element("vci_version", "131072") +
                               element("vcd_count", "1") + element("original_video_width", "1280") +
                               element("original_video_height", "720") + "<codec_specific>\n<h264_info>\n<format>\n" +
                               format + "</format>\n" + element("num_frames", "2") + "<frame_offsets>\n" +
                               offsets_bytes({0, 70000}) + "</frame_offsets>\n</h264_info>\n\n</codec_specific>\n" +
                               "</vci_info>\n";
  EXPECT_EQ(written(info), expected);

  vci_info ntsc;
  ntsc.vci_type = vci_kind_aci;
  ntsc.frame_rate = 30000.0 / 1001.0;
  EXPECT_NE(written(ntsc).find(element("frame_rate", "29.97")), std::string::npos);
  // Six digits lose the tail of 30000 / 1001 = 29.97003, so the rate read back is 29.97 and not
  // the value that was written.
  EXPECT_DOUBLE_EQ(read_text(written(ntsc)).frame_rate, 29.97);
}

TEST(vci_info, h264_kinds_count_one_data_file_unless_a_later_count_says_otherwise) {
  for (const char* kind : {"h264", "h264_alpha"}) {
    SCOPED_TRACE(kind);
    // Reading an H.264 kind sets the count to 1, which overwrites the 4 read before it. In the
    // other order the 4 comes last and stays.
    const vci_info before = read_text("<vci_info>\n" + element("vcd_count", "4") + element("vci_type", kind) +
                                      "</vci_info>\n");
    EXPECT_EQ(before.vcd_count, 1);
    const vci_info after = read_text("<vci_info>\n" + element("vci_type", kind) + element("vcd_count", "4") +
                                     "</vci_info>\n");
    EXPECT_EQ(after.vcd_count, 4);
  }
  // A kind word with a blank is two tokens: the closing tag is missing.
  oxel::test::log_capture log;
  const vci_info blank = read_text("<vci_info>\n<vci_type>\nh264 alpha\n</vci_type>\n</vci_info>\n");
  EXPECT_EQ(blank.vci_type, vci_kind_h264);
  EXPECT_EQ(log.count(WARNING,
                      "video info <vci_info> \"\": the saved record has \"alpha\" where </vci_type> belongs; "
                      "reading goes on"),
            1)
      << ::testing::PrintToString(log.texts(WARNING));
  // The total is checked as well as the text: the real closing tag, still to come after the stray
  // word, must not cause a second warning.
  EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
}

// A closing tag out of place, or a text that ends inside the record, is bad
// input: one warning names the video info (its split parameters and H.264
// info within it), and the fields after it are read.
TEST(vci_info, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  const std::string split = "<vci_split_parameters>\n" + element("video_width", "640") + "</vci_split_parameters>\n";
  // The count is closed by a misspelt tag on purpose; it is the fault of the third row.
  const std::string h264 = "<h264_info>\n<num_frames>\n0\n</num_frame>\n</h264_info>\n";
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    std::int64_t frame_count;  // read after the fault (0: cut before it)
  };
  // The base name comes before the fault in each row because the warning quotes it; a record
  // without one is quoted as "". The frame count follows the fault in the first three rows, which
  // shows that reading went on. In the last row its value is complete and only the closing tag is
  // absent, so 9 is kept. The 14 in the replace call is the length of the closing video_width tag.
  const row rows[] = {
      {"a field",
       "<vci_info>\n" + element("base_name", "clip") + "<frame_rate>\n25\n</frame_rat>\n" +
           element("frame_count", "9") + "</vci_info>\n",
       "video info <vci_info> \"clip\": the saved record has \"</frame_rat>\" where </frame_rate> belongs", 9},
      {"the split parameters within it",
       "<vci_info>\n" + element("base_name", "clip") + "<video_split_parameters>\n" +
           std::string(split).replace(split.find("</video_width>"), 14, "</video_wid>") +
           "</video_split_parameters>\n" + element("frame_count", "9") + "</vci_info>\n",
       "video info <vci_info> \"clip\", split parameters <vci_split_parameters>: the saved record has "
       "\"</video_wid>\" where </video_width> belongs",
       9},
      {"the H.264 info within it",
       "<vci_info>\n" + element("base_name", "clip") + element("vci_type", "h264") + "<codec_specific>\n" + h264 +
           "</codec_specific>\n" + element("frame_count", "9") + "</vci_info>\n",
       "video info <vci_info> \"clip\", H.264 info <h264_info>: the saved record has \"</num_frame>\" where "
       "</num_frames> belongs",
       9},
      {"a text that ends inside it", "<vci_info>\n" + element("base_name", "clip") + "<frame_count>\n9\n",
       "video info <vci_info> \"clip\": the saved record ends before </frame_count>", 9},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    oxel::test::log_capture log;
    const vci_info info = read_text(r.text);
    EXPECT_EQ(info.base_name, "clip");
    EXPECT_EQ(info.frame_count, r.frame_count);
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    // Together with the line above, this allows the expected warning once and no other warning
    // beside it.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  }
}

TEST(vci_info, written_records_read_back_for_every_kind) {
  vci_info uncompressed = uncompressed_record();
  // Six different values, so that two fields swapped between writing and reading would show up in
  // the text.
  uncompressed.set_split_parameters(std::make_shared<vci_split_parameters>(vci_split_parameters{1, 2, 3, 4, 5, 6}));
  vci_info audio;
  audio.vci_type = vci_kind_aci;
  audio.frame_count = 1200;
  audio.frame_rate = 50.0;
  vci_info h264;
  h264.vci_type = vci_kind_h264_alpha;
  h264.vcd_count = 1;
  h264.original_video_width = 1920;
  h264.original_video_height = 1080;
  auto record = std::make_shared<h264_info>();
  const std::string format = format_with_area(0, 0, 1920, 1080);
  std::copy(format.begin(), format.end(), record->format.begin());
  record->format[5] = '\n';  // raw bytes that look like text must survive
  // The last offset is 2^32, one more than 32 bits can hold; cut to 32 bits it would come back as
  // 0.
  record->frame_offsets = {0, 4096, 0x1'0000'0000ull};
  h264.set_h264_info(record);
  for (const vci_info& original : {uncompressed, audio, h264}) {
    SCOPED_TRACE(written(original));
    const vci_info back = read_text(written(original));
    // Comparing the two texts covers each field the writer puts out for that kind, without a
    // comparison operator on the record. Values the writer rounds still agree, since the second
    // text is rounded the same way.
    EXPECT_EQ(written(back), written(original));
    EXPECT_EQ(back.vci_type, original.vci_type);
  }
  const vci_info back = read_text(written(h264));
  ASSERT_TRUE(back.get_h264_info());
  EXPECT_EQ(back.get_h264_info()->frame_offsets, record->frame_offsets);
  EXPECT_EQ(back.get_effective_width(), 1920);
  EXPECT_EQ(back.get_effective_height(), 1080);  // the display area, not the coded 1088
  // No frame count was set on this record; the 3 is the number of offsets.
  EXPECT_EQ(back.get_effective_frame_count(), 3);
}

TEST(vci_info, reads_elements_in_any_order_and_skips_unknown_ones) {
  // The unknown element holds three words, so skipping it has to run to its closing tag and not
  // just past one value. The kind stands near the end, after the fields of the uncompressed
  // layout, which must be kept all the same.
  const std::string text = "<vci_info>\n" + element("frame_rate", "59.94") + element("video_height", "1080") +
                           element("extra", "ignored words here") + element("video_format", "3") +
                           element("frame_count", "250") + element("video_width", "1920") +
                           element("vci_type", "uncompressed") + element("video_max_block_length", "517") +
                           "</vci_info>\n";
  const vci_info info = read_text(text);
  EXPECT_EQ(info.vci_type, vci_kind_uncompressed);
  EXPECT_EQ(info.video_format, 3);
  EXPECT_EQ(info.video_width, 1920);
  EXPECT_EQ(info.video_height, 1080);
  EXPECT_EQ(info.frame_count, 250);
  EXPECT_EQ(info.video_max_block_length, 517);
  EXPECT_DOUBLE_EQ(info.frame_rate, 59.94);
  // Absent original sizes become the effective ones.
  EXPECT_EQ(info.original_video_width, 1920);
  EXPECT_EQ(info.original_video_height, 1080);
}

TEST(vci_info, h264_kinds_need_their_kind_before_the_codec_block) {
  const std::string block = h264_block(format_with_area(0, 0, 1280, 720), "2", offsets_bytes({0, 9000}));
  const vci_info after = read_text("<vci_info>\n" + element("vci_type", "h264") + element("vcd_count", "3") + block +
                                   "</vci_info>\n");
  ASSERT_TRUE(after.get_h264_info());
  EXPECT_EQ(after.get_effective_frame_count(), 2);
  EXPECT_EQ(after.vcd_count, 3);  // a later vcd_count wins over the kind's 1
  // The block is taken in only if an H.264 kind has already been read. Here it comes first and is
  // passed over, and the kind that follows is still stored, leaving an H.264 record without its
  // H.264 info.
  const vci_info before = read_text("<vci_info>\n" + block + element("vci_type", "h264") + "</vci_info>\n");
  EXPECT_FALSE(before.get_h264_info());
  EXPECT_EQ(before.vci_type, vci_kind_h264);
}

TEST(vci_info, unknown_kind_word_reads_as_uncompressed_and_logs_the_word) {
  oxel::test::log_capture log;
  // A kind number without a name is written as the word "unknown", so the number itself is lost.
  // Reading that word logs an error and falls back to the uncompressed kind instead of failing.
  vci_info kind4;
  kind4.vci_type = 4;
  const std::string text = written(kind4);
  EXPECT_NE(text.find("unknown"), std::string::npos);
  const vci_info info = read_text(text);
  EXPECT_EQ(info.vci_type, vci_kind_uncompressed);
  EXPECT_EQ(info.frame_count, 0);
  EXPECT_EQ(log.count(ERROR, "Unrecognized codec type : 'unknown'"), 1);
}

TEST(vci_info, refuses_a_frame_count_the_rest_of_the_file_cannot_hold) {
  oxel::test::log_capture log;
  // 2^61 offsets would ask for 2^64 bytes: nothing is allocated.
  const std::string huge = "<vci_info>\n" + element("vci_type", "h264") +
                           h264_block(format_with_area(0, 0, 64, 64), "2305843009213693952", "") + "</vci_info>\n";
  const vci_info info = read_text(huge);
  // The H.264 info itself is kept, format bytes included; only its list of offsets stays empty,
  // which makes the frame count 0.
  ASSERT_TRUE(info.get_h264_info());
  EXPECT_EQ(info.get_effective_frame_count(), 0);
  EXPECT_GE(log.count(ERROR, "frame offsets cannot follow"), 1);
  // Offsets cut short by the end of the file give no frames either.
  const std::string cut = "<vci_info>\n" + element("vci_type", "h264") + "<codec_specific>\n<h264_info>\n" +
                          element("num_frames", "4") + "<frame_offsets>\n" + offsets_bytes({1, 2, 3, 4}).substr(0, 20);
  // Four offsets need 32 bytes and only 20 are there. The two that are complete are dropped too,
  // so a cut list never passes for a shorter clip.
  EXPECT_EQ(read_text(cut).get_effective_frame_count(), 0);
}

// One older text and the fields expected from it. A rate of 0 stands for one that is absent or was
// ignored, and split tells whether split parameters were read.
struct older_case {
  const char* name;
  std::string text;
  std::int32_t kind;
  std::int32_t width, height, frames, per_file;
  double rate;
  bool split;
};

TEST(vci_info, reads_the_older_forms_without_wrapper) {
  // The five integers are format, width, height, frame count and frames per data file: "3 1920
  // 1080 100 517" is format 3 at 1920 x 1080 with 100 frames, 517 to a file. Two lines of text
  // follow, then a flag, where 1 announces six numbers of split parameters. The frame rate element
  // may come last.
  const std::vector<older_case> cases = {
      {"five integers, two lines, flag 0, rate", "3 1920 1080 100 517\nfirst\nsecond\n0\n<frame_rate>\n59.94\n</frame_rate>\n",
       vci_kind_uncompressed, 1920, 1080, 100, 517, 59.94, false},
      {"negative rate ignored", "1 64 32 10 2\na\nb\n0\n<frame_rate>\n-5\n</frame_rate>\n", vci_kind_uncompressed, 64,
       32, 10, 2, 0.0, false},
      {"split record after flag 1",
       "<vci_type>\nuncompressed\n</vci_type>\n<vcd_count>\n2\n</vcd_count>\n8 16 16 5 5\nx\ny\n1\n32 16 16 16 16 0\n",
       vci_kind_uncompressed, 16, 16, 5, 5, 0.0, true},
      {"audio only", "<vci_type>\naci\n</vci_type>\n<frame_count>\n300\n</frame_count>\n<frame_rate>\n25\n</frame_rate>\n",
       vci_kind_aci, 0, 0, 300, 0, 25.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const vci_info info = read_text(c.text);
    EXPECT_EQ(info.vci_type, c.kind);
    EXPECT_EQ(info.video_width, c.width);
    EXPECT_EQ(info.video_height, c.height);
    EXPECT_EQ(info.get_effective_frame_count(), c.frames);
    EXPECT_EQ(info.video_max_block_length, c.per_file);
    EXPECT_DOUBLE_EQ(info.frame_rate, c.rate);
    EXPECT_EQ(static_cast<bool>(info.get_split_parameters()), c.split);
    // The count stays 0 for the older forms, even in the split case, whose text states 2.
    EXPECT_EQ(info.vcd_count, 0);
    EXPECT_EQ(info.original_video_width, c.width);
    EXPECT_EQ(info.original_video_height, c.height);
  }
  // The older H.264 form: format bytes, then offsets up to the end of the file.
  const vci_info h264 =
      read_text("<vci_type>\nh264\n</vci_type>\n" + format_with_area(0, 0, 1920, 1080) + offsets_bytes({0, 5000, 9000}));
  EXPECT_EQ(h264.vci_type, vci_kind_h264);
  // Nothing in this form states a count: the 24 bytes after the format, at 8 per offset, make 3
  // frames.
  EXPECT_EQ(h264.frame_count, 3);
  EXPECT_EQ(h264.video_width, 1920);
  // Here the display area goes into the plain width and height fields, so 1080 is expected and not
  // the coded 1088.
  EXPECT_EQ(h264.video_height, 1080);
}

TEST(vci_info, frame_sizes_and_data_file_layout) {
  struct size_case {
    int format, w, h;
    std::uint64_t bytes;
  };
  // Formats 1 and 9 take 3 bytes a pixel, 3, 11 and 16 take 2, 8 takes 4, and 10 takes 1.75.
  // Format 2 has a full plane and two of half size with odd sides rounded up, so 1919 x 1079 gives
  // halves of 960 x 540. Format 12 has no frame size and yields 0.
  const size_case sizes[] = {
      {1, 1920, 1080, 6220800},  {9, 1920, 1080, 6220800},  {2, 1919, 1079, 1919ull * 1079 + 2 * (960 * 540)},
      {10, 1920, 1080, 3628800}, {3, 1920, 1080, 4147200},  {11, 1920, 1080, 4147200},
      {16, 1920, 1080, 4147200}, {8, 1024, 1024, 4194304}, {12, 1920, 1080, 0},
      {8, 16384, 16384, 1073741824ull},
  };
  for (const auto& s : sizes) EXPECT_EQ(vci_frame_bytes(s.format, s.w, s.h), s.bytes) << "format " << s.format;
  // The results are the most frames that fit in 2^31 bytes: 517 x 4147200 = 2144102400 fits and
  // 518 would not. The limit itself is allowed, as 512 x 4194304 is exactly 2^31. A frame of 0
  // bytes gives 0 instead of a division by zero.
  EXPECT_EQ(vci_frames_per_data_file(4147200), 517);
  EXPECT_EQ(vci_frames_per_data_file(3110400), 690);
  EXPECT_EQ(vci_frames_per_data_file(4194304), 512);
  EXPECT_EQ(vci_frames_per_data_file(0), 0);
  // The number goes straight after the base name, without padding, and the extension is replaced.
  EXPECT_EQ(vci_data_file_name("/a/b/clip.vci", 10), "/a/b/clip10.vcd");
}

TEST(video_format_names, names_by_id_and_gaps) {
  // Besides names, the table probes the edges: 291 is a gap between two named ids, 255 and 352 lie
  // one step outside the range listed here, and -1 is negative. The id 351 has a text of its own
  // and must not be treated like a gap.
  const std::pair<std::int32_t, const char*> names[] = {
      {256, "PAL"},           {257, "NTSC"},
      {263, "576Psf@25.00"},  {290, "1080p@60.00 B"},
      {292, "1080p@60.00 A"}, {298, "2048x1080Psf@23.976"},
      {315, "3840x2160i@50.00"}, {331, "4096x2160i@50.00"},
      {350, "4096x2160p@120.00"}, {351, "Unknown format"},
      {291, ""},              {255, ""},
      {352, ""},              {-1, ""},
  };
  for (const auto& [id, name] : names) EXPECT_EQ(get_video_format_name(id), name) << "id " << id;
}

}  // namespace
}  // namespace oxel::video
