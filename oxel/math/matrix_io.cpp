/*
 * Both directions walk the values row by row through one template each, so the text written for a
 * 4x4 matrix reads back in place, to the precision set on the stream.
 */
#include "oxel/math/matrix_io.h"

#include <istream>
#include <ostream>

#include "oxel/math/io_internal.h"

namespace oxel::math {

namespace {

template <int R, int C>
std::ostream& write_rows(std::ostream& out, const matrix<R, C, double>& m) {
  for (int r = 0; r < R; ++r) {
    if (r > 0) out << '\n';
    for (int c = 0; c < C; ++c) {
      if (c > 0) out << ' ';
      out << detail::finite_or_zero(m(r, c));
    }
  }
  return out;
}

template <int R, int C>
std::istream& read_rows(std::istream& in, matrix<R, C, double>& m) {
  // A failed extraction does not end the loop, but later ones then leave their elements unchanged;
  // m may be partly overwritten, so callers must test the stream.
  for (int i = 0; i < R * C; ++i) in >> m.data()[i];
  return in;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const matrix<3, 3, double>& m) { return write_rows(out, m); }
std::ostream& operator<<(std::ostream& out, const matrix<3, 4, double>& m) { return write_rows(out, m); }
std::ostream& operator<<(std::ostream& out, const matrix<4, 4, double>& m) { return write_rows(out, m); }

std::istream& read_matrix3(std::istream& in, matrix<3, 3, double>& m) { return read_rows(in, m); }
std::istream& read_matrix4(std::istream& in, matrix<4, 4, double>& m) { return read_rows(in, m); }
std::istream& operator>>(std::istream& in, matrix<4, 4, double>& m) { return read_matrix4(in, m); }

}  // namespace oxel::math
