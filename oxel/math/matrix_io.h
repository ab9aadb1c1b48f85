#pragma once

#include <iosfwd>

#include "oxel/math/matrix.h"

namespace oxel::math {

// Text form of matrices: one line per row, values separated by one blank, no
// line break after the last row; an infinite or NaN value is written as 0.
std::ostream& operator<<(std::ostream& out, const matrix<3, 3, double>& m);
std::ostream& operator<<(std::ostream& out, const matrix<3, 4, double>& m);
std::ostream& operator<<(std::ostream& out, const matrix<4, 4, double>& m);

// Row by row: 9 or 16 values with the stream's standard extraction.
std::istream& read_matrix3(std::istream& in, matrix<3, 3, double>& m);
std::istream& read_matrix4(std::istream& in, matrix<4, 4, double>& m);
// Extraction as one value (read_matrix4), so that extractions chain.
std::istream& operator>>(std::istream& in, matrix<4, 4, double>& m);

}  // namespace oxel::math
