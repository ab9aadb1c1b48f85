/*
 * Checks the arithmetic of text layout on faces built by hand, so the expected numbers can be
 * worked out on paper and neither a font file nor a GL context is needed. Text is first turned
 * into one code per character; each code then selects a glyph that supplies a quad and advances
 * the pen. Quad coordinates are relative to the start of the text, with y = 0 at the bottom of the
 * text box and negative values above it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "oxel/font/font_manager_internal.h"

namespace oxel::detail {
namespace {

struct align_case {
  int alignment;
  float x, y;  // where a 41 x 13 text at (100, 50) goes
};

class align_text_test : public ::testing::TestWithParam<align_case> {};

// The origin is the lower left corner of the text. Row 0 therefore adds the whole height (50 + 13
// = 63) and row 2 nothing, while column 2 subtracts the whole width (100 - 41 = 59).
TEST_P(align_text_test, shifts_by_column_and_row) {
  const align_case& c = GetParam();
  const text_origin origin = align_text(100, 50, 41, 13, c.alignment);
  EXPECT_EQ(origin.x, c.x);
  EXPECT_EQ(origin.y, c.y);
}

// Column 1 and row 1 shift by truncated halves (41 / 2 = 20, 13 / 2 = 6).
INSTANTIATE_TEST_SUITE_P(alignments, align_text_test,
                         ::testing::Values(align_case{0, 100, 63}, align_case{1, 80, 63},
                                           align_case{2, 59, 63}, align_case{3, 100, 56},
                                           align_case{4, 80, 56}, align_case{5, 59, 56},
                                           align_case{6, 100, 50}, align_case{7, 80, 50},
                                           align_case{8, 59, 50}));

// A face of two glyphs in a 10 x 12 cell, text height 14.
font_face small_face(bool with_code_zero) {
  font_face face;
  face.cell_width = 10;
  face.cell_height = 12;
  face.text_height = 14;
  // In order: code, x and y in the atlas, width, rows, left, top, advance. 'A' is 65, which in a
  // 10 x 12 cell gives x = 1 * 10 and y = 4 * 12.
  face.style.glyphs['A'] = {'A', 10, 48, 8, 10, 1, 2, 9};
  face.style.glyphs['g'] = {'g', 70, 72, 6, 9, 0, 5, 7};
  if (with_code_zero) face.style.glyphs[0] = {0, 0, 0, 5, 7, 1, 3, 6};
  return face;
}

std::vector<gl::vertex_t2f_v2f> quads(const font_face& face, const std::string& text) {
  // A character takes at least one byte, so the byte count is enough room even for text with
  // longer sequences.
  std::vector<gl::vertex_t2f_v2f> out(text.size() * vertices_per_character);
  write_text_quads(face, text, out.data());
  return out;
}

void expect_vertex(const gl::vertex_t2f_v2f& v, float s, float t, float x, float y) {
  EXPECT_EQ(v.s, s);
  EXPECT_EQ(v.t, t);
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
}

TEST(write_text_quads, cuts_each_glyph_from_its_cell_and_advances_the_pen) {
  const auto v = quads(small_face(true), "Ag");
  // A: left 0 + 1, right 9, top 2 - 14, bottom 2 + 10 - 14.
  expect_vertex(v[0], 10, 48, 1, -12);  // top-left
  expect_vertex(v[1], 10, 58, 1, -2);   // bottom-left
  expect_vertex(v[2], 18, 48, 9, -12);  // top-right
  expect_vertex(v[3], 10, 58, 1, -2);   // bottom-left
  expect_vertex(v[4], 18, 58, 9, -2);   // bottom-right
  expect_vertex(v[5], 18, 48, 9, -12);  // top-right
  // g starts at the pen after A's advance of 9 and reaches below A.
  expect_vertex(v[6], 70, 72, 9, -9);
  // Bottom-right corner of g: s = 70 + 6, t = 72 + 9, x = 9 + 0 + 6 and y = 5 + 9 - 14 = 0.
  expect_vertex(v[10], 76, 81, 15, 0);
}

// The byte 0xf0 followed by g is no valid UTF-8 sequence, so it stays a single code, 240, which
// the face lacks. Width and quad are then those of code 0, with its advance of 6.
TEST(write_text_quads, a_code_without_glyph_is_drawn_as_code_zero) {
  const font_face face = small_face(true);
  const auto with_unknown = quads(face, "\xf0g");
  const auto with_zero = quads(face, std::string(1, '\0') + "g");
  for (std::size_t i = 0; i < with_zero.size(); ++i) {
    EXPECT_EQ(with_unknown[i].x, with_zero[i].x) << i;
    EXPECT_EQ(with_unknown[i].s, with_zero[i].s) << i;
  }
  EXPECT_EQ(measure_text(face, "\xf0g"), 6 + 7);
}

TEST(write_text_quads, without_code_zero_an_unknown_code_collapses_and_keeps_the_pen) {
  const font_face face = small_face(false);
  const auto v = quads(face, "A\x01g");
  // The unknown character still takes its six vertices, all at the pen position and so without
  // area; that is why g starts at index 12.
  for (int i = 6; i < 12; ++i) {
    EXPECT_EQ(v[i].x, 9) << i;
    EXPECT_EQ(v[i].y, 0) << i;
  }
  EXPECT_EQ(v[12].x, 9) << "g follows A directly";
  EXPECT_EQ(measure_text(face, "A\x01g"), 9 + 7);
}

// Two-byte sequences up to U+00FF become one byte: C3 A9 is 3 * 64 + 41 = 233, or E9. Longer valid
// characters become a question mark, and bytes that form no valid sequence are passed through
// unchanged.
TEST(character_codes, turn_utf8_into_one_code_per_character) {
  struct code_case {
    const char* text;
    std::string codes;
  };
  const code_case cases[] = {
      {"GPU \xC2\xB0" "C", std::string("GPU \xB0" "C")},  // the degree sign: two bytes, one code
      {"\xC3\xA9t\xC3\xA9", std::string("\xE9t\xE9")},
      {"\xE2\x82\xAC 5", "? 5"},                          // beyond U+00FF
      {"\xF0\x9F\x99\x82!", "?!"},
      {"caf\xE9", std::string("caf\xE9")},                  // one-byte text stays as it was
      {"\xC3", std::string("\xC3")},                        // cut sequence
      {"\xC3(", std::string("\xC3(")},                      // no continuation byte
      {"\xE2\x82", std::string("\xE2\x82")},
  };
  for (const code_case& c : cases) EXPECT_EQ(character_codes(c.text), c.codes) << c.text;
}

TEST(measure_text, counts_a_two_byte_character_once) {
  font_face face = small_face(true);
  face.style.glyphs[0xB0] = {0xB0, 0, 0, 4, 4, 0, 0, 5};
  // Taken byte by byte, the lead byte would be drawn as code 0 and add its advance of 6, giving 20
  // instead of 14.
  EXPECT_EQ(measure_text(face, "A\xC2\xB0"), 9 + 5);
}

TEST(lift_coverage, lifts_grey_levels_and_keeps_the_ends) {
  EXPECT_EQ(lift_coverage(0), 0);
  EXPECT_EQ(lift_coverage(255), 255);
  // 255 x (128 / 255)^0.9 = 137.2...
  EXPECT_EQ(lift_coverage(128), 137);
  // The ends are left out because they are fixed above; between them a level may stay equal but
  // must not get darker.
  for (int v = 1; v < 255; ++v) EXPECT_GE(lift_coverage(static_cast<std::uint8_t>(v)), v) << v;
}

}  // namespace
}  // namespace oxel::detail
