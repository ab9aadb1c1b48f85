#pragma once
// Constant tables of the ProRes bitstream: the coefficient scans, the entropy
// codebooks with their context choice, the joint run/level lookup table and
// the step table built from it.

#include <array>
#include <bit>
#include <cstdint>

namespace prores_tables {

// Scan orders of the coded 8x8 block: entry i is the raster index (row * 8 +
// column) of the i-th coded coefficient.
extern const std::uint8_t progressive_scan[64];
extern const std::uint8_t interlaced_scan[64];

// The scan a picture uses: `interlaced` picks the field scan; with hshift 1 the
// positions are rewritten for a block 4 columns wide (row * 4 + column). Only
// the first 64 >> (hshift + vshift) entries are meaningful for a reduced block.
const std::uint8_t* scan_for(bool interlaced, int hshift);

// Codebook byte: bits 0-1 switch point, bits 2-4 exp-Golomb order, bits 5-7
// Rice order. The ten codebooks in their table order.
inline constexpr int codebook_count = 10;
inline constexpr std::uint8_t codebooks[codebook_count] = {0x04, 0x28, 0x4C, 0x70, 0xB8,
                                                           0x05, 0x29, 0x4D, 0x06, 0x0A};
inline constexpr std::uint8_t first_dc_codebook = 0xB8;

// Position (0..9) in `codebooks` of the codebook each context chooses.
// DC difference by the previous difference's magnitude (3 and up share one).
inline constexpr std::uint8_t dc_codebook_positions[4] = {0, 1, 7, 3};
// Run by the previous run (15 and up share one).
inline constexpr std::uint8_t run_codebook_positions[16] = {8, 8, 5, 5, 0, 6, 6, 6,
                                                            6, 1, 1, 1, 1, 1, 1, 2};
// Level by the previous level magnitude (9 and up share one).
inline constexpr std::uint8_t level_codebook_positions[10] = {0, 9, 5, 8, 0, 1, 1, 1, 1, 2};
inline int dc_codebook_position(std::uint32_t magnitude) {
  return dc_codebook_positions[magnitude > 3 ? 3 : magnitude];
}
inline int run_codebook_position(std::uint32_t run) {
  return run_codebook_positions[run > 15 ? 15 : run];
}
inline int level_codebook_position(std::uint32_t level) {
  return level_codebook_positions[level > 9 ? 9 : level];
}

struct codeword {
  int length;           // bits, 0 when the codeword does not fit in 32 bits
  std::uint32_t value;
};
// Decodes one codeword from the upper bits of `bits32` (most significant bit
// first). A codeword longer than 32 bits, which only corrupt data holds,
// reports length 0. `bits32` must not be 0. Inline: high-bitrate slices
// decode most coefficients this way.
inline codeword decode_codeword(std::uint32_t bits32, std::uint8_t codebook) {
  const int switch_point = codebook & 3;
  const int exp_order = (codebook >> 2) & 7;
  const int rice_order = codebook >> 5;
  const int q = std::countl_zero(bits32);
  if (q <= switch_point) {
    const int length = q + 1 + rice_order;
    std::uint32_t value = static_cast<std::uint32_t>(q) << rice_order;
    if (rice_order > 0) value |= (bits32 << (q + 1)) >> (32 - rice_order);
    return {length, value};
  }
  const int length = 2 * q - switch_point + exp_order;
  if (length > 32) return {0, 0};
  const std::uint32_t raw = length == 32 ? bits32 : bits32 >> (32 - length);
  const std::uint32_t value = raw - (1u << exp_order) + (static_cast<std::uint32_t>(switch_point + 1) << rice_order);
  return {length, value};
}

// Joint run/level entry: total length 0 means "decode the two codewords one by one".
struct run_level_entry {
  std::uint16_t length;
  std::uint8_t run;
  std::uint8_t level_minus_one;
};
inline constexpr int run_level_bits = 10;
// Index = (run codebook position * 10 + level codebook position) * 1024 + next 10 bits.
const run_level_entry* run_level_table();

// The step table of the AC coefficients, derived from the joint table. The
// codebook pair of the next run and level follows from the previous run and
// level through the two position tables; the pairs that occur are 6 x 6
// context classes (class = run class * 6 + level class). Row (class << 10) +
// next 10 stream bits gives, packed in 32 bits: bits 0-3 the bits the run
// codeword, the level codeword and the sign take together (0 when they need
// more than 10 bits: then the codewords are decoded one by one), bits 4-9
// the run, bits 10-15 the class that follows (so that the entry masked is
// the next row's offset), bits 16-31 the signed level;
// an entry of length 0 holds the class's run codebook in bits 16-23 and its
// level codebook in bits 24-31, and when the run codeword lies within the 10
// bits and its run is under 256, that codeword's length in bits 4-7 and the
// run in bits 8-15 (bits 4-7 are 0 otherwise): high-bitrate slices code most
// coefficients as a short run and a long level, which then leaves only the
// level to decode.
// One load per coefficient, with the next row read straight from the entry.
// The entry of 10 zero bits has length 0 in every row.
inline constexpr int step_run_classes = 6;
inline constexpr int step_level_classes = 6;
// The codebook positions of the classes.
inline constexpr std::uint8_t step_run_books[step_run_classes] = {0, 1, 2, 5, 6, 8};
inline constexpr std::uint8_t step_level_books[step_level_classes] = {0, 1, 2, 5, 8, 9};
struct step {
  static std::uint32_t length(std::uint32_t e) { return e & 15; }
  static std::uint32_t next_class(std::uint32_t e) { return (e >> 10) & 63; }
  static std::uint32_t next_row(std::uint32_t e) { return e & (63u << 10); }
  static std::uint32_t run(std::uint32_t e) { return (e >> 4) & 63; }
  static std::int16_t level(std::uint32_t e) { return static_cast<std::int16_t>(e >> 16); }
  static std::uint8_t run_codebook(std::uint32_t e) { return static_cast<std::uint8_t>(e >> 16); }
  static std::uint8_t level_codebook(std::uint32_t e) { return static_cast<std::uint8_t>(e >> 24); }
  static std::uint32_t run_length(std::uint32_t e) { return (e >> 4) & 15; }
  static std::uint32_t long_run(std::uint32_t e) { return (e >> 8) & 255; }
};
namespace detail {
constexpr std::uint8_t class_of(const std::uint8_t* books, int position) {
  for (std::uint8_t i = 0; i < 6; ++i)
    if (books[i] == position) return i;
  return 0;
}
// The class of each run (15 and up share one) and level magnitude (9 and up).
inline constexpr auto run_classes = [] {
  std::array<std::uint8_t, 16> classes{};
  for (int run = 0; run < 16; ++run) classes[run] = class_of(step_run_books, run_codebook_positions[run]);
  return classes;
}();
inline constexpr auto level_classes = [] {
  std::array<std::uint8_t, 10> classes{};
  for (int level = 0; level < 10; ++level)
    classes[level] = class_of(step_level_books, level_codebook_positions[level]);
  return classes;
}();

// The same classes packed four bits each in one word, read with a shift.
inline constexpr std::uint64_t packed_run_classes = [] {
  std::uint64_t packed = 0;
  for (int run = 0; run < 16; ++run) packed |= std::uint64_t{run_classes[run]} << (4 * run);
  return packed;
}();
inline constexpr std::uint64_t packed_level_classes = [] {
  std::uint64_t packed = 0;
  for (int level = 0; level < 10; ++level) packed |= std::uint64_t{level_classes[level]} << (4 * level);
  return packed;
}();
static_assert(step_run_classes <= 16 && step_level_classes <= 16);
}  // namespace detail

// The class after a coefficient of this run and level magnitude.
inline std::uint32_t step_class(std::uint32_t run, std::uint64_t level) {
  const unsigned r = run > 15 ? 15 : run;
  const unsigned l = level > 9 ? 9 : static_cast<unsigned>(level);
  return static_cast<std::uint32_t>(((detail::packed_run_classes >> (4 * r)) & 15) * step_level_classes +
                                    ((detail::packed_level_classes >> (4 * l)) & 15));
}
const std::uint32_t* step_table();

// Quantiser scale of a slice's quantisation index byte (clamped to 1..224).
int quantiser_scale(int index);

}  // namespace prores_tables
