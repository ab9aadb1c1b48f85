/*
 * Compares the text of vectors and matrices with literal strings and reads such text back through
 * the matching readers. Values are separated by blanks and matrix rows by line breaks, and
 * extraction skips both alike. The writers put nothing after their last value, so whoever writes
 * several in a row must add the separator. Non-finite components become 0 in the text and so do
 * not survive a round trip.
 */
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "oxel/math/matrix_io.h"
#include "oxel/math/vector_io.h"
#include "tests/oxel/math/math_test_support.h"

namespace oxel::math {
namespace {

using v2 = vector<2, double>;
using v3 = vector<3, double>;

constexpr double inf = std::numeric_limits<double>::infinity();
using oxel::math::math_test::nan;

template <typename T>
std::string text_of(const T& value) {
  // A new stream for each call has the default precision of six digits and no formatting left over
  // from an earlier value.
  std::ostringstream out;
  out << value;
  return out.str();
}

TEST(math_text_form, vectors_are_blank_separated_with_six_digits) {
  EXPECT_EQ(text_of(v3(1, 2.5, -3)), "1 2.5 -3");
  // 1234567 has more than six digits before the point, so it is rounded and changes to the
  // exponent form.
  EXPECT_EQ(text_of(v3(3.14159265, 1e-7, 1234567)), "3.14159 1e-07 1.23457e+06");
  EXPECT_EQ(text_of(vector<4, float>(1, 2, 3, 4)), "1 2 3 4");
  EXPECT_EQ(text_of(vector<2, float>(0.5f, -0.25f)), "0.5 -0.25");
}

TEST(math_text_form, non_finite_components_are_written_as_zero) {
  EXPECT_EQ(text_of(v3(inf, -inf, nan)), "0 0 0");
  EXPECT_EQ(text_of(vector<3, float>(std::numeric_limits<float>::infinity(), 2.0f, std::numeric_limits<float>::quiet_NaN())), "0 2 0");
  // Very large but finite values are kept; a double reaches about 1.8e308.
  EXPECT_EQ(text_of(v2(1e308, -1e308)), "1e+308 -1e+308");
  std::ostringstream out;
  write_vector2(out, v2(nan, 7));
  EXPECT_EQ(out.str(), "0 7");
  // The form that takes two values writes the same text.
  const struct {
    double x, y;
    const char* text;
  } pairs[] = {{nan, 7, "0 7"}, {-inf, 0.25, "0 0.25"}, {1.5, inf, "1.5 0"}, {-2, 1e-7, "-2 1e-07"}};
  for (const auto& p : pairs) {
    std::ostringstream two;
    write_vector2(two, p.x, p.y);
    EXPECT_EQ(two.str(), p.text);
  }
}

TEST(math_text_form, writers_and_readers_round_trip) {
  std::ostringstream out;
  write_vector2(out, v2(0.5, -8));
  // Without this blank, -8 and the 1 after it would run together as -81.
  out << ' ';
  write_vector3(out, v3(1, 2, 3));
  out << ' ';
  const float four[4] = {1.5f, 2, 3, -4};
  write_float4(out, four);
  out << " 7 -9";
  EXPECT_EQ(out.str(), "0.5 -8 1 2 3 1.5 2 3 -4 7 -9");

  std::istringstream in(out.str());
  v2 a;
  v3 b;
  float c[4];
  vector<2, int> d;
  // The reads must follow the order of the writes, as the text carries no names or types.
  read_vector2(in, a);
  read_vector3(in, b);
  read_float4(in, c);
  read_vector2i(in, d);
  EXPECT_EQ(a, v2(0.5, -8));
  EXPECT_EQ(b, v3(1, 2, 3));
  EXPECT_EQ(c[0], 1.5f);
  EXPECT_EQ(c[3], -4.0f);
  EXPECT_EQ(d, (vector<2, int>(7, -9)));
  // Reading the last number may reach the end of the text, which sets eof but not fail.
  EXPECT_FALSE(in.fail());
}

TEST(math_text_form, a_short_text_fails_the_stream) {
  std::istringstream in("1.5");
  v3 v;
  // The second component finds no number, which sets the fail state; callers must test the stream
  // before using v.
  EXPECT_TRUE(read_vector3(in, v).fail());
}

TEST(math_text_form, matrices_are_written_row_by_row) {
  matrix<3, 4, double> pose(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, inf);
  EXPECT_EQ(text_of(pose), "1 2 3 4\n5 6 7 8\n9 10 11 0");
  EXPECT_EQ(text_of(matrix<3, 3, double>()), "1 0 0\n0 1 0\n0 0 1");
  const matrix<4, 4, double> m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0.25);
  std::istringstream in(text_of(m));
  // Starts from zero so that values already in the matrix cannot pass for ones that were read.
  matrix<4, 4, double> read = matrix<4, 4, double>::zero();
  read_matrix4(in, read);
  EXPECT_EQ(read, m);
  std::istringstream nine("9 8 7 6 5 4 3 2 1");
  matrix<3, 3, double> three;
  read_matrix3(nine, three);
  EXPECT_EQ(three, (matrix<3, 3, double>(9, 8, 7, 6, 5, 4, 3, 2, 1)));
}

TEST(math_text_form, a_matrix_extracts_as_one_value_over_one_line_or_four) {
  for (const char* text : {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 7",
                           "1 0 0 0\n0 1 0 0\n  0 0 1 0\n0 0 0 1\n7"}) {
    std::istringstream in(text);
    // The text holds the identity, which is also the default, so only a zero start proves that the
    // extraction wrote it.
    matrix<4, 4, double> m = matrix<4, 4, double>::zero();
    int after = 0;
    in >> m >> after;
    EXPECT_EQ(m, (matrix<4, 4, double>())) << text;
    // Exactly sixteen numbers may be consumed; one more would swallow the 7.
    EXPECT_EQ(after, 7) << "extractions chain";
  }
  std::istringstream order("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
  matrix<4, 4, double> m;
  order >> m;
  // The fifth number opens the second row; filling by columns would put 2 here.
  EXPECT_EQ(m(1, 0), 5.0) << "row by row";
  EXPECT_EQ(m(0, 3), 4.0);
}

}  // namespace
}  // namespace oxel::math
