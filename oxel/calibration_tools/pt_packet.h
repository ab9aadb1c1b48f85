#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "oxel/math/matrix.h"

namespace oxel::calibration {

// One tracked camera's pose as the real-time calibration sends it to every
// server: the camera's scene id, the state key and the view that hold the
// calibration, the pose correction and its reprojection error.
struct pt_packet {
  std::int32_t sg_id = -1;
  std::int32_t pak_id = -1;
  std::int32_t vc_ref_id = -1;
  math::matrix<4, 4, double> pt_m;  // identity
  double pe = -1.0;
};

// The datagram's text: one tag per line, the pose as four rows of four
// values (an infinite or NaN value written as 0), the key and view ids as
// unsigned 32-bit numbers (-1 is 4294967295).
std::string write_pt_packet(const pt_packet& packet);

// Reads a datagram's text. False, and `packet` untouched, when its first
// token is not "<pt_packet>". Otherwise the fields start from their defaults
// and take every tag found up to "</pt_packet>"; unknown tokens are skipped.
// A wrong closing tag, or a text that ends before "</pt_packet>", is
// reported and the values read are kept.
bool parse_pt_packet(std::string_view text, pt_packet& packet);

// True when the packet's pose can be applied to a view: every value finite,
// the last row (0, 0, 0, 1) and the 3x3 block a rotation (orthonormal with
// determinant +1, to the six significant digits the text carries), and the
// error finite. A datagram holding "nan", "inf", a scale or a mirror fails.
bool is_applicable_pose(const pt_packet& packet);

}  // namespace oxel::calibration
