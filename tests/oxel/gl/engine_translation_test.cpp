/*
 * Feeds raw numbers to the engine's functions that turn its enums into GL constants and compares
 * the results with tables. Each test hands check_table a function, its warning text and the rows;
 * the helper checks the returned constant and the log together. Numbers without a translation must
 * give GL_INVALID_ENUM and exactly one warning.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "oxel/gl/engine.h"
#include "tests/support/log_capture.h"

namespace oxel::gl {
namespace {

// The value is a plain integer and not an enumerator, so a row can also hold numbers that have no
// translation, such as -3.
struct translation {
  std::int32_t value;
  GLenum expected;
};

// Runs every row through `translate`: rows with GL_INVALID_ENUM must log the
// warning text followed by the value, the others nothing.
template <typename E, typename F>
void check_table(F translate, const char* warning, std::initializer_list<translation> rows) {
  for (const translation& row : rows) {
    // A separate capture for each row keeps the warning of one row from counting for the next.
    oxel::test::log_capture log;
    EXPECT_EQ(translate(static_cast<E>(row.value)), row.expected) << "value " << row.value;
    const auto warnings = log.messages();
    if (row.expected == GL_INVALID_ENUM) {
      // An ASSERT, because warnings[0] is read next and must exist. It leaves this function alone,
      // so the rest of this table is skipped while later tables of the same test still run.
      ASSERT_EQ(warnings.size(), 1u) << "value " << row.value;
      // The number is appended in decimal, sign included: for -3 the message ends in ": -3".
      EXPECT_EQ(warnings[0].text, warning + std::to_string(row.value));
      EXPECT_EQ(warnings[0].level, WARNING);
      EXPECT_EQ(warnings[0].channel, "global.graphics");
    } else {
      EXPECT_TRUE(warnings.empty()) << "value " << row.value;
    }
  }
}

TEST(engine_translation, graphic_states) {
  // The rows fix the numeric value of each state as well as its GL constant, so renumbering the
  // enum fails here. Value 14 is a gap inside the range, which a bare check of the lowest and
  // highest value would let through.
  check_table<graphic_state>(
      engine::translate_graphic_state_to_gl,
      "engine::translate_graphic_state_to_gl() : graphic state not translated yet : ",
      {{0, GL_INVALID_ENUM},
       {1, GL_INVALID_ENUM},
       {2, GL_BLEND},
       {3, GL_DEPTH_TEST},
       {4, GL_LINE_SMOOTH},
       {5, GL_POLYGON_SMOOTH},
       {6, GL_POINT_SMOOTH},
       {7, GL_TEXTURE_2D},
       {8, GL_TEXTURE_RECTANGLE},
       {9, GL_POLYGON_OFFSET_LINE},
       {10, GL_MULTISAMPLE},
       {11, GL_CULL_FACE},
       {12, GL_LIGHTING},
       {13, GL_LINE_STIPPLE},
       {14, GL_INVALID_ENUM},
       {15, GL_CURRENT_COLOR},
       {16, GL_COLOR_CLEAR_VALUE},
       {17, GL_LINE_WIDTH},
       {18, GL_POINT_SIZE},
       {19, GL_POLYGON_MODE},
       {20, GL_LINE_STIPPLE_PATTERN},
       {21, GL_BLEND_SRC},
       {22, GL_BLEND_DST},
       {23, GL_VIEWPORT},
       {24, GL_TEXTURE_MIN_FILTER},
       {25, GL_TEXTURE_MAG_FILTER},
       {26, GL_NEAREST},
       {27, GL_LINEAR},
       {28, GL_INVALID_ENUM},
       {-3, GL_INVALID_ENUM}});
}

TEST(engine_translation, faces_polygon_modes_and_hints) {
  // Each table in this test starts at 0 and ends one past the last translated value, here 4, to
  // catch a wrong limit at either end.
  check_table<cull_face_mode>(
      engine::translate_graphic_cull_face_mode_to_gl,
      "engine::translate_graphic_cull_face_mode_to_gl() : mode not translated yet : ",
      {{0, GL_INVALID_ENUM}, {1, GL_FRONT_AND_BACK}, {2, GL_FRONT}, {3, GL_BACK}, {4, GL_INVALID_ENUM}});
  check_table<polygon_mode>(
      engine::translate_graphic_polygon_mode_to_gl,
      "engine::translate_graphic_polygon_mode_to_gl() : mode not translated yet : ",
      {{0, GL_INVALID_ENUM}, {1, GL_POINT}, {2, GL_LINE}, {3, GL_FILL}, {4, GL_INVALID_ENUM}});
  check_table<hint_target>(
      engine::translate_graphic_hint_target_to_gl,
      "engine::translate_graphic_hint_target_to_gl() : target not translated yet : ",
      {{0, GL_INVALID_ENUM},
       {1, GL_FRAGMENT_SHADER_DERIVATIVE_HINT},
       {2, GL_TEXTURE_COMPRESSION_HINT},
       {3, GL_GENERATE_MIPMAP_HINT},
       {4, GL_PERSPECTIVE_CORRECTION_HINT},
       {5, GL_POINT_SMOOTH_HINT},
       {6, GL_LINE_SMOOTH_HINT},
       {7, GL_POLYGON_SMOOTH_HINT},
       {8, GL_FOG_HINT},
       {9, GL_INVALID_ENUM}});
  check_table<hint_mode>(
      engine::translate_graphic_hint_mode_to_gl,
      "engine::translate_graphic_hint_mode_to_gl() : mode not translated yet : ",
      {{0, GL_INVALID_ENUM}, {1, GL_DONT_CARE}, {2, GL_FASTEST}, {3, GL_NICEST}, {4, GL_INVALID_ENUM}});
}

}  // namespace
}  // namespace oxel::gl
