// The bitstream tables: codeword forms, the joint run/level table, the scans
// and the quantiser scales.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tables/prores/prores_tables.h"

namespace {

using namespace prores_tables;

TEST(prores_tables, codewords_of_rice_and_exp_golomb_forms) {
  struct codeword_case {
    std::uint32_t bits;  // leading bits of the stream, most significant first
    std::uint8_t codebook;
    int length;
    std::uint32_t value;
  };
  const codeword_case cases[] = {
      {0x80000000u, 0x04, 1, 0},   // "1": Rice order 0, value 0
      {0x40000000u, 0x04, 3, 1},   // "010": exp-Golomb order 1 past switch 0: 2 - 2 + 1
      {0x60000000u, 0x04, 3, 2},   // "011"
      {0x80000000u, 0x28, 2, 0},   // "10": Rice order 1
      {0xC0000000u, 0x28, 2, 1},   // "11"
      {0x90000000u, 0x70, 4, 1},   // "1001": Rice order 3
      {0x40000000u, 0x06, 2, 1},   // "01": within switch point 2, Rice order 0
      {0x10000000u, 0x06, 5, 3},   // "00010": exp-Golomb 2 - 2 + 3, right after the Rice values 0..2
      {0x84000000u, 0xB8, 6, 1},   // "100001": Rice order 5
      {0x40000000u, 0xB8, 8, 32},  // "01000000": exp-Golomb order 6, after the Rice values 0..31
      {0x00000001u, 0x04, 0, 0},   // 31 zeros: a 63-bit codeword does not fit
      {0x00010000u, 0x4C, 0, 0},   // 15 zeros, exp-Golomb order 3: 33 bits
  };
  for (const codeword_case& c : cases) {
    const codeword cw = decode_codeword(c.bits, c.codebook);
    EXPECT_EQ(cw.length, c.length) << std::hex << c.bits << " codebook " << int{c.codebook};
    EXPECT_EQ(cw.value, c.value) << std::hex << c.bits << " codebook " << int{c.codebook};
  }
}

TEST(prores_tables, joint_table_has_76228_usable_entries_that_agree_with_decoding) {
  const run_level_entry* table = run_level_table();
  int usable = 0;
  for (int r = 0; r < codebook_count; ++r) {
    for (int l = 0; l < codebook_count; ++l) {
      for (std::uint32_t next = 0; next < 1024; ++next) {
        const run_level_entry e = table[(r * codebook_count + l) * 1024 + next];
        if (e.length == 0) continue;
        ++usable;
        const std::uint32_t bits = next << 22;
        const codeword run = decode_codeword(bits, codebooks[r]);
        const codeword level = decode_codeword(bits << run.length, codebooks[l]);
        ASSERT_EQ(e.length, run.length + level.length);
        ASSERT_LE(e.length, 10);
        ASSERT_EQ(e.run, run.value);
        ASSERT_EQ(e.level_minus_one, level.value);
      }
    }
  }
  EXPECT_EQ(usable, 76228);
}

TEST(prores_tables, context_codebooks_follow_the_adaptation_rules) {
  EXPECT_EQ(codebooks[dc_codebook_position(0)], 0x04);
  EXPECT_EQ(codebooks[dc_codebook_position(2)], 0x4D);
  EXPECT_EQ(codebooks[dc_codebook_position(9)], 0x70);
  EXPECT_EQ(codebooks[run_codebook_position(1)], 0x06);
  EXPECT_EQ(codebooks[run_codebook_position(4)], 0x04);
  EXPECT_EQ(codebooks[run_codebook_position(14)], 0x28);
  EXPECT_EQ(codebooks[run_codebook_position(2015)], 0x4C);
  EXPECT_EQ(codebooks[level_codebook_position(1)], 0x0A);
  EXPECT_EQ(codebooks[level_codebook_position(8)], 0x28);
  EXPECT_EQ(codebooks[level_codebook_position(16383)], 0x4C);
}

// Every step entry against the codewords decoded one by one: its length
// takes the sign bit too, its level carries the sign, and its next class
// gives the codebooks the adaptation rules pick after that run and level;
// every class row has entries, and only codewords over 10 bits are left out.
// Those entries hold the run when its codeword lies within the 10 bits, and
// the bits 0000000000 (where the component's end is looked up) are one.
TEST(prores_tables, step_table_agrees_with_decoding_and_the_adaptation_rules) {
  const std::uint32_t* table = step_table();
  for (int c = 0; c < step_run_classes * step_level_classes; ++c) {
    const int r = step_run_books[c / step_level_classes];
    const int l = step_level_books[c % step_level_classes];
    ASSERT_EQ(step::length(table[static_cast<std::uint32_t>(c) << 10]), 0u) << "class " << c;
    int usable = 0;
    int runs_only = 0;
    for (std::uint32_t next = 1; next < 1024; ++next) {
      const std::uint32_t e = table[(static_cast<std::uint32_t>(c) << 10) + next];
      const std::uint32_t bits = next << 22;
      const codeword run = decode_codeword(bits, codebooks[r]);
      const codeword level = run.length < 10 && (bits << run.length) != 0
                                 ? decode_codeword(bits << run.length, codebooks[l])
                                 : codeword{0, 0};
      const int length = run.length + level.length + 1;
      if (run.length == 0 || level.length == 0 || length > 10) {
        ASSERT_EQ(step::length(e), 0u) << "class " << c << " bits " << next;
        ASSERT_EQ(step::run_codebook(e), codebooks[r]);
        ASSERT_EQ(step::level_codebook(e), codebooks[l]);
        if (run.length == 0 || run.length > 10) {
          ASSERT_EQ(step::run_length(e), 0u) << "class " << c << " bits " << next;
        } else {
          ++runs_only;
          ASSERT_EQ(step::run_length(e), static_cast<std::uint32_t>(run.length)) << "class " << c << " bits " << next;
          ASSERT_EQ(step::long_run(e), run.value) << "class " << c << " bits " << next;
        }
        continue;
      }
      ++usable;
      ASSERT_EQ(step::length(e), static_cast<std::uint32_t>(length)) << "class " << c << " bits " << next;
      ASSERT_EQ(step::run(e), run.value);
      const bool negative = ((bits << (length - 1)) >> 31) != 0;
      const int magnitude = static_cast<int>(level.value) + 1;
      ASSERT_EQ(step::level(e), negative ? -magnitude : magnitude);
      const std::uint32_t following = step::next_class(e);
      ASSERT_EQ(step::next_row(e), following << 10);
      ASSERT_EQ(codebooks[step_run_books[following / step_level_classes]],
                codebooks[run_codebook_position(run.value)]);
      ASSERT_EQ(codebooks[step_level_books[following % step_level_classes]],
                codebooks[level_codebook_position(static_cast<std::uint32_t>(magnitude))]);
    }
    EXPECT_GT(usable, 0) << "class " << c;
    EXPECT_GT(runs_only, 0) << "class " << c;
  }
}

TEST(prores_tables, scans_cover_exactly_the_reduced_block) {
  for (bool interlaced : {false, true}) {
    const std::uint8_t* full = scan_for(interlaced, 0);
    EXPECT_EQ(std::set<int>(full, full + 64).size(), 64u);
    // Half height (progressive) and a 4-wide field block: the first 32 positions
    // are exactly the reduced block's coefficients.
    const std::uint8_t* narrow = scan_for(interlaced, 1);
    const int count = interlaced ? 32 : 16;
    std::set<int> seen(narrow, narrow + count);
    EXPECT_EQ(seen.size(), std::size_t(count));
    EXPECT_EQ(*seen.rbegin(), count - 1);
    for (int i = 0; i < count; ++i) EXPECT_LT(full[i] & 7, 4) << "position " << i;
  }
  const std::uint8_t* progressive = scan_for(false, 0);
  EXPECT_EQ(std::set<int>(progressive, progressive + 32), [] {
    std::set<int> top_half;
    for (int i = 0; i < 32; ++i) top_half.insert(i);
    return top_half;
  }());
}

TEST(prores_tables, quantiser_scales) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {128, 128}, {129, 132}, {200, 416}, {224, 512}, {250, 512}};
  for (auto [index, scale] : cases) EXPECT_EQ(quantiser_scale(index), scale) << index;
}

}  // namespace
