#pragma once

#include <iosfwd>

#include "oxel/math/vector.h"

namespace oxel::math {

// Text form of vectors: the components separated by one blank in the
// stream's current floating-point format; an infinite or NaN component is
// written as 0.
std::ostream& operator<<(std::ostream& out, const vector<2, double>& v);
std::ostream& operator<<(std::ostream& out, const vector<3, double>& v);
std::ostream& operator<<(std::ostream& out, const vector<4, double>& v);
std::ostream& operator<<(std::ostream& out, const vector<2, float>& v);
std::ostream& operator<<(std::ostream& out, const vector<3, float>& v);
std::ostream& operator<<(std::ostream& out, const vector<4, float>& v);

std::ostream& write_vector2(std::ostream& out, const vector<2, double>& v);
// Two values as a 2-vector: "x y", a value that is not finite written as 0.
std::ostream& write_vector2(std::ostream& out, double x, double y);
std::ostream& write_vector3(std::ostream& out, const vector<3, double>& v);
// Four consecutive floats, written like a vector.
std::ostream& write_float4(std::ostream& out, const float* values);

// Readers extract the components in order with the stream's standard
// extraction; a failed extraction leaves the stream failed.
std::istream& read_vector2(std::istream& in, vector<2, double>& v);
std::istream& read_vector2i(std::istream& in, vector<2, int>& v);
std::istream& read_vector3(std::istream& in, vector<3, double>& v);
std::istream& read_float4(std::istream& in, float* values);

}  // namespace oxel::math
