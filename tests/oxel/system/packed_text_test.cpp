#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "oxel/system/packed_text.h"
#include "oxel/system/packed_text_internal.h"
#include "tests/support/log_capture.h"
#include "tests/support/packed_text_packer.h"

namespace oxel::system {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

struct base64_case {
  const char* text;
  std::optional<std::string> bytes;
  friend void PrintTo(const base64_case& c, std::ostream* os) {
    if (*c.text == '\0') *os << "empty";
    for (const char* p = c.text; *p != '\0'; ++p) {
      const auto byte = static_cast<unsigned char>(*p);
      if (byte >= 0x20 && byte < 0x7F)
        *os << *p;
      else
        *os << "\\x" << std::hex << static_cast<int>(byte) << std::dec;
    }
  }
};

class decode_base64_cases : public ::testing::TestWithParam<base64_case> {};

TEST_P(decode_base64_cases, decodes_whole_bytes_or_refuses) {
  const base64_case& c = GetParam();
  const auto decoded = decode_base64(c.text);
  ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
  if (c.bytes) {
    EXPECT_EQ(*decoded, bytes_of(*c.bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(
    texts, decode_base64_cases,
    ::testing::Values(base64_case{"", std::string()},
                      base64_case{"TWFu", std::string("Man")},
                      base64_case{"TWE", std::string("Ma")},
                      base64_case{"TQ", std::string("M")},
                      base64_case{"T", std::string()},  // 6 bits make no byte
                      base64_case{"TQ==", std::string("M\0\0", 3)},  // padding decodes as zero bits
                      base64_case{"-w", std::string("\xFF")},       // "-" stands for "/"
                      base64_case{"+w", std::string("\xFB")},
                      base64_case{"TW@u", std::nullopt},
                      base64_case{"TWFu\n", std::nullopt},
                      base64_case{"TW/u", std::string("M\x6F\xEE")},
                      base64_case{"TW\xC3\xA9", std::nullopt}));

TEST(decode_base64, reads_only_the_characters_it_is_given) {
  // Every length of a valid text decodes completely; a read past the text
  // would meet a character outside the alphabet and fail.
  const std::string buffer = "QUJDREVGR0hJSktM!!!!";
  for (std::size_t length = 0; length <= 16; ++length) {
    SCOPED_TRACE(length);
    const auto decoded = decode_base64(std::string_view(buffer.data(), length));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->size(), length * 6 / 8);
  }
}

TEST(unpack_text, reads_a_text_packed_by_an_independent_packer) {
  // "Hello\r\nworld" deflated at the default level, scrambled with the key,
  // written in base64 with "-" for "/" and no padding.
  EXPECT_EQ(unpack_text("JcGuFZCUlLq4d5JylxRcXUcqWWk"), "Hello\n\nworld");
  EXPECT_EQ(unpack_text("JcEWlnF3cwyVlJEWuLhfXUCrWVU*JcF2ExCTkha8cJSVcRdcXUMwWfg"),
            "first line\n\nsecond\nthird");
}

std::string noise_text(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, ' ');
  for (char& c : text) c = static_cast<char>('!' + random() % 90);
  return text;
}

struct round_trip_case {
  const char* label;
  std::vector<std::string> pieces;
  friend void PrintTo(const round_trip_case& c, std::ostream* os) { *os << c.label; }
};

class unpack_text_round_trip : public ::testing::TestWithParam<round_trip_case> {};

TEST_P(unpack_text_round_trip, gives_the_pieces_joined_with_line_feeds_for_returns) {
  const round_trip_case& c = GetParam();
  std::string expected;
  for (const std::string& piece : c.pieces) expected += piece;
  for (char& ch : expected)
    if (ch == '\r') ch = '\n';
  unpack_error error = unpack_error::too_large;
  EXPECT_EQ(unpack_text(test::pack_text(c.pieces), &error), expected);
  EXPECT_EQ(error, unpack_error::none);
}

INSTANTIATE_TEST_SUITE_P(
    texts, unpack_text_round_trip,
    ::testing::Values(
        round_trip_case{"one_piece", {"void main() {\n  gl_FragColor = vec4(1.0);\n}\n"}},
        round_trip_case{"pieces_with_returns", {"a\r\nb", "\rc\r", "d"}},
        round_trip_case{"empty_text", {""}},
        round_trip_case{"bytes_of_every_value",
                        {[] {
                          std::string all;
                          for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
                          return all;
                        }()}},
        // Compressed data of several decompressor blocks (seed 7).
        round_trip_case{"several_blocks", {noise_text(700000, 7)}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(unpack_text, skips_empty_pieces) {
  const std::string a = test::pack_text({"left"});
  const std::string b = test::pack_text({"right"});
  EXPECT_EQ(unpack_text("*" + a + "**" + b + "*"), "leftright");
  EXPECT_EQ(unpack_text(""), "");
  EXPECT_EQ(unpack_text("***"), "");
}

TEST(unpack_text, accepts_a_text_of_exactly_the_limit) {
  const std::string plain(max_unpacked_text_size, 'x');
  EXPECT_EQ(unpack_text(test::pack_text({plain})).size(), max_unpacked_text_size);
}

// Packs raw bytes as one piece, for streams the packer would never make.
std::string piece_of(std::vector<std::uint8_t> bytes, bool scramble = true) {
  if (scramble)
    for (std::uint8_t& byte : bytes) byte ^= detail::unpacking_key;
  return test::encode_packed_base64(bytes);
}

std::vector<std::uint8_t> zlib_stream(const std::string& plain) {
  auto bytes = test::pack_piece_bytes(plain);
  for (std::uint8_t& byte : bytes) byte ^= detail::unpacking_key;
  return bytes;
}

std::vector<std::uint8_t> without_last(std::vector<std::uint8_t> bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

std::vector<std::uint8_t> with_last_byte_flipped(std::vector<std::uint8_t> bytes) {
  bytes.back() ^= 0x01;
  return bytes;
}

std::vector<std::uint8_t> gzip_stream(const std::string& plain) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> out(plain.size() + 64);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

const std::string shader_text = "some shader source\r\n";

// Inputs are made when their test runs, so registering the cases stays cheap.
struct refused_case {
  const char* label;
  std::string (*make)();
  unpack_error error;
  friend void PrintTo(const refused_case& c, std::ostream* os) { *os << c.label; }
};

const refused_case refused_cases[] = {
    {"character_outside_the_alphabet",
     [] {
       std::string packed = test::pack_text({shader_text});
       packed[8] = '!';
       return packed;
     },
     unpack_error::not_base64},
    {"line_break_inside",
     [] {
       const std::string packed = test::pack_text({shader_text});
       return packed.substr(0, 8) + "\n" + packed.substr(8, 7);
     },
     unpack_error::not_base64},
    {"bad_character_in_a_later_piece", [] { return test::pack_text({shader_text}) + "*ab.d"; },
     unpack_error::not_base64},
    {"piece_of_4n_plus_1_characters", [] { return std::string("ABCDE"); }, unpack_error::bad_length},
    {"stream_cut_short", [] { return piece_of(without_last(zlib_stream(shader_text), 6)); },
     unpack_error::truncated_stream},
    {"header_only",
     [] {
       const auto stream = zlib_stream(shader_text);
       return piece_of(without_last(stream, stream.size() - 2));
     },
     unpack_error::truncated_stream},
    {"single_byte", [] { return std::string("QQ"); }, unpack_error::truncated_stream},
    {"unscrambled_stream", [] { return piece_of(zlib_stream(shader_text), false); },
     unpack_error::corrupt_stream},
    {"wrong_checksum", [] { return piece_of(with_last_byte_flipped(zlib_stream(shader_text))); },
     unpack_error::corrupt_stream},
    {"gzip_instead_of_zlib", [] { return piece_of(gzip_stream(shader_text)); },
     unpack_error::corrupt_stream},
    {"plain_text_over_the_limit",
     [] { return test::pack_text({std::string(max_unpacked_text_size + 1, 'z')}); },
     unpack_error::too_large},
    {"pieces_together_over_the_limit",
     [] {
       const std::string half(max_unpacked_text_size / 2 + 1, 'y');
       return test::pack_text({half, half});
     },
     unpack_error::too_large},
};

class unpack_text_refused : public ::testing::TestWithParam<refused_case> {};

TEST_P(unpack_text_refused, gives_an_empty_text_and_one_error_entry) {
  const refused_case& c = GetParam();
  unpack_error error = unpack_error::none;

  const std::string packed = c.make();
  test::log_capture log;
  EXPECT_EQ(unpack_text(packed, &error), "");

  EXPECT_EQ(error, c.error) << unpack_error_text(error);
  EXPECT_EQ(log.count(ERROR, "unpack_text"), 1);
  EXPECT_EQ(log.count(ERROR, unpack_error_text(c.error)), 1);
}

INSTANTIATE_TEST_SUITE_P(inputs, unpack_text_refused, ::testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(unpack_text, ignores_bytes_after_the_end_of_the_stream) {
  // Padding that was already present decodes as zero bytes after the stream.
  const std::string piece = piece_of(zlib_stream("padded"));
  const std::string padded = piece + std::string((4 - piece.size() % 4) % 4 + 4, '=');
  EXPECT_EQ(unpack_text(padded), "padded");
}

}  // namespace
}  // namespace oxel::system
