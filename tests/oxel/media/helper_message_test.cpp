/*
 * Checks the text messages that build_message writes and parse_message reads back, along with the
 * step from one command id to the next. A message stands between two copies of a marker and holds
 * an id, a type and, if they are not empty, a value and a payload. Broken text is covered as well:
 * parse_message returns 0 when it finds no marker or no type, and otherwise 1 with whatever could
 * be read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::media::helper_message {
namespace {

TEST(helper_message, golden_text_of_a_request_with_value_and_payload) {
  // The payload is preceded by its length in bytes, 2 for ab, which is what lets it hold arbitrary
  // bytes.
  EXPECT_EQ(build_message(3, 2, "v", "ab"),
            "51CFC33C-BD5A-4C2A-9E97-5CF41119A228\n<version/> 1 0\n<command>\n<command_id>\n3\n</command_id>\n"
            "<command_type>\n2\n</command_type>\n<command_value>\nv\n</command_value>\n<command_bin>\n2\nab\n"
            "</command_bin>\n\n</command>\n51CFC33C-BD5A-4C2A-9E97-5CF41119A228");
  const std::string bare = build_message(0, quit, "", "");
  EXPECT_EQ(bare.find("command_value"), std::string::npos);
  EXPECT_EQ(bare.find("command_bin"), std::string::npos);
}

TEST(helper_message, messages_come_back_as_they_were_built) {
  test::log_capture log;
  std::string thumbnail(196608, '\0');
  // As 7 is odd, i * 7 runs through all 256 byte values, zeros and line breaks among them.
  for (std::size_t i = 0; i < thumbnail.size(); ++i) thumbnail[i] = static_cast<char>(i * 7);
  struct round_trip {
    std::int32_t id;
    std::int32_t type;
    std::string value;
    std::string payload;
  };
  // One payload holds the closing tag and the marker, so a reader that searched for either would
  // cut it short; the length tells where it ends. The last payload needs its explicit length 3, as
  // a C string would stop at the first zero.
  const round_trip cases[] = {
      {1, media_info_request, "/media/in/clip.mov", ""},
      {7, media_info_reply, "<media>\n<name>\nclip.mov\n</name>\n</media>", thumbnail},
      {2, convert_request, "<source_path>\n/a b.mov\n</source_path>\n<destination_path>\n/c.vci\n</destination_path>",
       "x\n</command_bin>\n\n" + std::string("51CFC33C-BD5A-4C2A-9E97-5CF41119A228") + "\n  "},
      {-5, convert_progress, "33.5", ""},
      {0, quit, "", ""},
      {12, convert_end, "", std::string("\0\n\0", 3)},
  };
  for (const round_trip& c : cases) {
    SCOPED_TRACE(c.type);
    message read;
    ASSERT_EQ(parse_message(build_message(c.id, c.type, c.value, c.payload), read), 1);
    EXPECT_EQ(read.id, c.id);
    EXPECT_EQ(read.type, c.type);
    EXPECT_EQ(read.value, c.value);
    EXPECT_EQ(read.payload, c.payload);
  }
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST(helper_message, text_without_the_marker_or_without_a_type_reads_as_zero) {
  message read;
  read.id = 42;
  EXPECT_EQ(parse_message("", read), 0);
  EXPECT_EQ(parse_message("?", read), 0);
  EXPECT_EQ(parse_message("<command>\n<command_type>\n1\n</command_type>\n</command>", read), 0);
  // The refused texts leave the message as it was, so the caller's id survives.
  EXPECT_EQ(read.id, 42);
  EXPECT_EQ(parse_message("51CFC33C-BD5A-4C2A-9E97-5CF41119A228\n<version/> 1 0\n51CFC33C-BD5A-4C2A-9E97-5CF41119A228",
                          read),
            0);
}

TEST(helper_message, a_broken_message_is_reported_and_yields_what_was_read) {
  const std::string whole = build_message(9, convert_progress, "50", "0123456789");
  message read;
  {
    test::log_capture log;
    // Cut inside the payload: the bytes present; the missing closing tag and
    // the missing final marker reported in one line.
    EXPECT_EQ(parse_message(whole.substr(0, whole.find("0123") + 4), read), 1);
    EXPECT_EQ(log.count(ERROR, "malformed message"), 1);
    EXPECT_EQ(log.count(ERROR, "</command_bin>"), 1);
  }
  EXPECT_EQ(read.id, 9);
  EXPECT_EQ(read.value, "50");
  // The length says 10, but only four bytes are there, and those four are kept.
  EXPECT_EQ(read.payload, "0123");
  message wrong;
  {
    test::log_capture log;
    // The id is no number, its closing tag is missing and the payload's length is negative. The
    // type is read all the same, the payload stays empty, and everything together makes a single
    // error.
    EXPECT_EQ(parse_message("51CFC33C-BD5A-4C2A-9E97-5CF41119A228\n<command>\n<command_id>\nx\n<command_type>\n4\n"
                            "</command_type>\n<command_bin>\n-3\n",
                            wrong),
              1);
    EXPECT_EQ(log.count(ERROR), 1);
  }
  EXPECT_EQ(wrong.type, 4);
  EXPECT_EQ(wrong.payload, "");
}

TEST(helper_message, command_ids_advance_and_skip_minus_one_and_overflow) {
  // INT32_MAX starts again at 1, because adding one would overflow a signed integer, which is
  // undefined. -1 leads to 1 as well, where a plain increment would give 0.
  const std::int32_t cases[][2] = {{0, 1}, {-1, 1}, {1, 2}, {41, 42}, {INT32_MAX, 1}};
  for (const auto& c : cases) EXPECT_EQ(next_command_id(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace oxel::media::helper_message
