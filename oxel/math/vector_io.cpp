/*
 * Turns vectors into text and back. One template writes and one reads, each working on a pointer
 * to the first component and a count, and the public functions only choose the type and the count,
 * so the double, float and int forms share one layout.
 */
#include "oxel/math/vector_io.h"

#include <istream>
#include <ostream>

#include "oxel/math/io_internal.h"

namespace oxel::math {

namespace {

template <typename T>
std::ostream& write_values(std::ostream& out, const T* values, int count) {
  for (int i = 0; i < count; ++i) {
    // The blank goes in front of the second and later components, so (1, 2, 3) gives "1 2 3" with
    // nothing behind the 3.
    if (i > 0) out << ' ';
    out << detail::finite_or_zero(values[i]);
  }
  return out;
}

template <typename T>
std::istream& read_values(std::istream& in, T* values, int count) {
  // Once an extraction fails the later ones do nothing, so the target can end up half new: "5 ? 7"
  // sets the first component to 5 and the second to 0 and leaves the third as it was.
  for (int i = 0; i < count; ++i) in >> values[i];
  return in;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const vector<2, double>& v) { return write_values(out, v.data(), 2); }
std::ostream& operator<<(std::ostream& out, const vector<3, double>& v) { return write_values(out, v.data(), 3); }
std::ostream& operator<<(std::ostream& out, const vector<4, double>& v) { return write_values(out, v.data(), 4); }
std::ostream& operator<<(std::ostream& out, const vector<2, float>& v) { return write_values(out, v.data(), 2); }
std::ostream& operator<<(std::ostream& out, const vector<3, float>& v) { return write_values(out, v.data(), 3); }
std::ostream& operator<<(std::ostream& out, const vector<4, float>& v) { return write_values(out, v.data(), 4); }

std::ostream& write_vector2(std::ostream& out, const vector<2, double>& v) { return out << v; }
std::ostream& write_vector2(std::ostream& out, double x, double y) {
  // The array lets two loose numbers take the same path as a vector.
  const double values[2] = {x, y};
  return write_values(out, values, 2);
}
std::ostream& write_vector3(std::ostream& out, const vector<3, double>& v) { return out << v; }
std::ostream& write_float4(std::ostream& out, const float* values) { return write_values(out, values, 4); }

std::istream& read_vector2(std::istream& in, vector<2, double>& v) { return read_values(in, v.data(), 2); }
std::istream& read_vector2i(std::istream& in, vector<2, int>& v) { return read_values(in, v.data(), 2); }
std::istream& read_vector3(std::istream& in, vector<3, double>& v) { return read_values(in, v.data(), 3); }
std::istream& read_float4(std::istream& in, float* values) { return read_values(in, values, 4); }

}  // namespace oxel::math
