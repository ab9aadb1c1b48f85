/*
 * Streams h264_info records and compares the text byte for byte with strings assembled by hand.
 * Format and offsets are expected as raw bytes between their tags, so those strings are built with
 * explicit lengths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/video/h264_info.h"
#include "oxel/xml_utils.h"

namespace {

using oxel::video::h264_info;

// A format record whose bytes include what a text writer could mangle: a
// zero, line breaks and a tag character.
h264_info make_info() {
  h264_info info;
  // The cast keeps the low byte, so i = 7 gives 260, stored as 4.
  for (std::size_t i = 0; i < info.format.size(); ++i) info.format[i] = static_cast<std::uint8_t>(i * 37 + 1);
  info.format[0] = 0;
  info.format[1] = '\n';
  info.format[2] = '<';
  info.format[63] = '\r';
  return info;
}

std::string format_bytes(const h264_info& info) {
  // The length is passed because the first byte is zero, which would end a C string at once.
  return std::string(reinterpret_cast<const char*>(info.format.data()), info.format.size());
}

}  // namespace

TEST(h264_info_writer, clip_without_frames_writes_zero_count_and_empty_offsets) {
  const h264_info info = make_info();
  // No line break separates the last format byte from its closing tag; one there would read as
  // data.
  const std::string expected = "<codec_specific>\n<h264_info>\n<format>\n" + format_bytes(info) +
                               "</format>\n<num_frames>\n0\n</num_frames>\n"
                               "<frame_offsets>\n</frame_offsets>\n</h264_info>\n\n</codec_specific>\n";
  EXPECT_EQ(oxel::xml_utils::to_xml_element("codec_specific", info), expected);
}

TEST(h264_info_writer, offsets_are_raw_little_endian_bytes_after_the_decimal_count) {
  h264_info info = make_info();
  info.frame_offsets = {0x0102030405060708ull, 0xff00000000000010ull, 0};
  const std::string offsets(
      "\x08\x07\x06\x05\x04\x03\x02\x01"
      "\x10\x00\x00\x00\x00\x00\x00\xff"
      "\x00\x00\x00\x00\x00\x00\x00\x00",
      24);
  // Without the length of 24 the literal would end at its first zero byte, after 9 bytes.
  const std::string expected = "<h264_info>\n<format>\n" + format_bytes(info) +
                               "</format>\n<num_frames>\n3\n</num_frames>\n<frame_offsets>\n" + offsets +
                               "</frame_offsets>\n</h264_info>\n";
  std::ostringstream out;
  out << info;
  EXPECT_EQ(out.str(), expected);
}

TEST(h264_info_writer, leaves_a_failed_stream_untouched) {
  for (const std::ios::iostate state : {std::ios::failbit, std::ios::badbit}) {
    std::ostringstream out;
    // Written while the stream is still good; str() returns the buffer whatever the state, so
    // bytes pushed past the error flags would show.
    out << "kept";
    out.setstate(state);
    out << make_info();
    EXPECT_EQ(out.str(), "kept");
  }
}
