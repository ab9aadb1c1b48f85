/*
 * Holds the ProRes scan orders and builds, on first use, the lookup tables that let a decoder take
 * a run, a level and a sign in one step. The joint run/level table is filled by running
 * decode_codeword over each 10-bit window for each codebook pair; the step table is then derived
 * from it, adding the sign, the next context class and the fallback data. Compile-time checks tie
 * the header's position and class lists to the codebook bytes. The built tables live in
 * function-local statics, so they are constructed once and their pointers stay valid until program
 * exit.
 */
#include "tables/prores/prores_tables.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace prores_tables {

const std::uint8_t progressive_scan[64] = {
    0,  1,  8,  9,  2,  3,  10, 11, 16, 17, 24, 25, 18, 19, 26, 27,
    4,  5,  12, 20, 13, 6,  7,  14, 21, 28, 29, 22, 15, 23, 30, 31,
    32, 33, 40, 48, 41, 34, 35, 42, 49, 56, 57, 50, 43, 36, 37, 44,
    51, 58, 59, 52, 45, 38, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const std::uint8_t interlaced_scan[64] = {
    0,  8,  1,  9,  16, 24, 17, 25, 2,  10, 3,  11, 18, 26, 19, 27,
    32, 40, 33, 34, 41, 48, 56, 49, 42, 35, 43, 50, 57, 58, 51, 59,
    4,  12, 5,  6,  13, 20, 28, 21, 14, 7,  15, 22, 29, 36, 44, 37,
    30, 23, 31, 38, 45, 52, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};

namespace {

struct narrow_scans {
  std::uint8_t progressive[64] = {};
  std::uint8_t interlaced[64] = {};
  // Rewrites raster indices from eight to four columns: 10 is row 1, column 2, and becomes 1 * 4 +
  // 2 = 6. The first 16 progressive entries and the first 32 interlaced entries stay within
  // columns 0 to 3, which this mapping needs.
  narrow_scans() {
    // Entries past the reduced block's count are never read; they keep 0.
    for (int i = 0; i < 64; ++i) {
      const int p = progressive_scan[i];
      const int q = interlaced_scan[i];
      if (i < 16) progressive[i] = static_cast<std::uint8_t>((p >> 3) * 4 + (p & 7));
      if (i < 32) interlaced[i] = static_cast<std::uint8_t>((q >> 3) * 4 + (q & 7));
    }
  }
};

const narrow_scans& narrow() {
  static const narrow_scans scans;
  return scans;
}

constexpr int position_of(std::uint8_t codebook) {
  for (int i = 0; i < codebook_count; ++i) {
    if (codebooks[i] == codebook) return i;
  }
  // No uint8_t position equals -1, so a byte absent from codebooks fails the static_asserts below.
  return -1;
}

// The position tables of the header name the context codebooks by index.
constexpr bool positions_match(const std::uint8_t* positions, const std::uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i) {
    if (positions[i] != position_of(bytes[i])) return false;
  }
  return true;
}
constexpr std::uint8_t dc_bytes[4] = {0x04, 0x28, 0x4D, 0x70};
constexpr std::uint8_t run_bytes[16] = {0x06, 0x06, 0x05, 0x05, 0x04, 0x29, 0x29, 0x29,
                                        0x29, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x4C};
constexpr std::uint8_t level_bytes[10] = {0x04, 0x0A, 0x05, 0x06, 0x04, 0x28, 0x28, 0x28, 0x28, 0x4C};
static_assert(positions_match(dc_codebook_positions, dc_bytes, 4));
static_assert(positions_match(run_codebook_positions, run_bytes, 16));
static_assert(positions_match(level_codebook_positions, level_bytes, 10));

std::vector<run_level_entry> build_run_level_table() {
  std::vector<run_level_entry> table(codebook_count * codebook_count * 1024);
  for (int r = 0; r < codebook_count; ++r) {
    for (int l = 0; l < codebook_count; ++l) {
      for (std::uint32_t next = 0; next < 1024; ++next) {
        const std::uint32_t bits = next << (32 - run_level_bits);
        run_level_entry& e = table[(r * codebook_count + l) * 1024 + next];
        // decode_codeword must not be given 0; the zero-initialised entry already means decode one
        // by one.
        if (bits == 0) continue;
        const codeword run = decode_codeword(bits, codebooks[r]);
        // A codeword that runs past the window was read partly from the zero padding, so its value
        // is not known yet.
        if (run.length == 0 || run.length > run_level_bits) continue;
        const std::uint32_t rest = bits << run.length;
        if (rest == 0) continue;
        const codeword level = decode_codeword(rest, codebooks[l]);
        if (level.length == 0 || run.length + level.length > run_level_bits) continue;
        if (run.value > 255 || level.value > 255) continue;
        e.length = static_cast<std::uint16_t>(run.length + level.length);
        e.run = static_cast<std::uint8_t>(run.value);
        e.level_minus_one = static_cast<std::uint8_t>(level.value);
      }
    }
  }
  return table;
}

// Unlike detail::class_of, which answers 0 for a position it cannot find, this returns -1, so the
// asserts below stop the build before a missing book could pass as class 0.
constexpr int class_of(const std::uint8_t* books, int position) {
  for (int i = 0; i < 6; ++i)
    if (books[i] == position) return i;
  return -1;
}

constexpr bool classes_cover(const std::uint8_t* positions, int count, const std::uint8_t* books) {
  for (int i = 0; i < count; ++i)
    if (class_of(books, positions[i]) < 0) return false;
  return true;
}
static_assert(classes_cover(run_codebook_positions, 16, step_run_books));
static_assert(classes_cover(level_codebook_positions, 10, step_level_books));

// The joint entries whose codewords leave room for the sign bit.
std::vector<std::uint32_t> build_step_table() {
  const run_level_entry* joint = run_level_table();
  std::vector<std::uint32_t> table(static_cast<std::size_t>(step_run_classes * step_level_classes) << run_level_bits);
  for (int r = 0; r < step_run_classes; ++r) {
    for (int l = 0; l < step_level_classes; ++l) {
      const auto joint_row = static_cast<std::size_t>(step_run_books[r] * codebook_count + step_level_books[l]);
      for (std::uint32_t next = 0; next < (1u << run_level_bits); ++next) {
        const run_level_entry e = joint[(joint_row << run_level_bits) + next];
        const int length = e.length + 1;
        std::uint32_t& entry = table[((static_cast<std::size_t>(r) * step_level_classes + l) << run_level_bits) + next];
        // Bits 4-9 hold a run of at most 63, and the sign must also lie inside the window.
        if (e.length == 0 || length > run_level_bits || e.run > 63) {
          // Decoded one by one: the entry names the class's two codebooks,
          // and the run when its codeword lies within the looked-up bits.
          entry = (std::uint32_t{codebooks[step_run_books[r]]} << 16) |
                  (std::uint32_t{codebooks[step_level_books[l]]} << 24);
          const std::uint32_t bits = next << (32 - run_level_bits);
          if (bits != 0) {
            const codeword run = decode_codeword(bits, codebooks[step_run_books[r]]);
            if (run.length != 0 && run.length <= run_level_bits && run.value < 256) {
              entry |= (static_cast<std::uint32_t>(run.length) << 4) | (run.value << 8);
            }
          }
          continue;
        }
        // The sign follows the level codeword. With both books 0x04, window 1011100000 holds run 0
        // (1), level 3 (011) and sign 1, so length is 5 and the value is -3.
        const bool negative = ((next >> (run_level_bits - length)) & 1) != 0;
        const int magnitude = e.level_minus_one + 1;
        const auto value = static_cast<std::uint16_t>(negative ? -magnitude : magnitude);
        // For run 0 and magnitude 3, step_class gives run class 5 * 6 + level class 4 = 34, so the
        // next row starts at 34 << 10.
        entry = static_cast<std::uint32_t>(length) | (std::uint32_t{e.run} << 4) |
                (step_class(e.run, static_cast<std::uint64_t>(magnitude)) << 10) | (std::uint32_t{value} << 16);
      }
    }
  }
  return table;
}

}  // namespace

const std::uint32_t* step_table() {
  static const std::vector<std::uint32_t> table = build_step_table();
  return table.data();
}

const std::uint8_t* scan_for(bool interlaced, int hshift) {
  if (hshift == 0) return interlaced ? interlaced_scan : progressive_scan;
  return interlaced ? narrow().interlaced : narrow().progressive;
}

const run_level_entry* run_level_table() {
  static const std::vector<run_level_entry> table = build_run_level_table();
  return table.data();
}

int quantiser_scale(int index) {
  // The two branches meet at 128; above it each index adds 4, so 129 gives 132 and 224 gives 512.
  // Index 0 is raised to 1.
  const int q = std::clamp(index, 1, 224);
  return q <= 128 ? q : 4 * q - 384;
}

}  // namespace prores_tables
