/*
 * Holds md5_digest to known results for standard texts, for lengths where the padding changes
 * shape and for input fed in pieces, and checks the byte order of finalize and the pointer that
 * transform returns. Text goes in through update, and hex_digest or finalize then ends the
 * calculation. The object carries state from call to call, so each case starts with a new one.
 */
#include "oxel/md5_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace oxel {
namespace {

// Feeds the text in a single update, which makes the result the reference for the piecewise test.
std::string hex_of(const std::string& text) {
  md5_digest digest;
  digest.update(text);
  return digest.hex_digest();
}

TEST(md5_digest, rfc_1321_test_suite) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(hex_of(text), digest) << text;
}

TEST(md5_digest, lengths_around_the_padding_limits) {
  // Up to 55 bytes the length fits the last data block; 56 to 63 need a
  // second, zero block; 64 and 65 start a second data block.
  const std::pair<std::size_t, const char*> cases[] = {
      {55, "04364420e25c512fd958a70738aa8f72"},  {56, "668a72d5ba17f08e62dabcafad6db14b"},
      {57, "693037871c4a9d3d8685018905cb530a"},  {63, "7dc2ca208106a2f703567bdff99d8981"},
      {64, "c1bb4f81d892b2d57947682aeb252456"},  {65, "1bc932052302d074bdec39795fe00cf6"},
      {1000, "398533d48111e9f664b1f64cb10c4b63"}};
  for (const auto& [length, digest] : cases) EXPECT_EQ(hex_of(std::string(length, 'x')), digest) << length;
}

TEST(md5_digest, pieces_of_any_size_give_the_digest_of_the_whole) {
  std::string text;
  // The conversion to char keeps the low eight bits: i = 7 gives 270, stored as byte 14.
  // Neighbouring blocks differ, so a lost or swapped piece shows in the digest.
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 37 + 11);
  const std::string whole = hex_of(text);
  // Pieces that end inside the buffer, exactly on a block end, span blocks,
  // and empty pieces between them.
  for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(63), std::size_t(64),
                                  std::size_t(65), std::size_t(129)}) {
    md5_digest digest;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      // The last piece is cut to what remains: with pieces of 7, the one starting at 294 takes 6
      // bytes.
      digest.update(text.data() + at, std::min(piece, text.size() - at));
      digest.update(text.data(), 0);
    }
    EXPECT_EQ(digest.hex_digest(), whole) << piece;
  }
}

TEST(md5_digest, finalize_writes_the_state_least_significant_byte_first) {
  md5_digest digest;
  std::uint8_t out[16] = {};
  digest.finalize(out);
  // d41d8cd9...: the first word's low byte comes first.
  const std::vector<std::uint8_t> expected = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                              0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 16), expected);
}

TEST(md5_digest, transform_answers_the_byte_behind_the_last_whole_block) {
  const std::vector<std::uint8_t> bytes(150, 0x5a);
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {64, 64}, {128, 128}, {150, 128}};
  for (const auto& [length, end] : cases) {
    md5_digest digest;
    // Of 150 bytes, two blocks of 64 are consumed and the result points at offset 128; the 22
    // bytes behind it are left to the caller.
    EXPECT_EQ(digest.transform(bytes.data(), length), bytes.data() + end) << length;
  }
}

}  // namespace
}  // namespace oxel
