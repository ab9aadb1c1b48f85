/*
 * Keeps four corners in a fixed order (min, min), (min, max), (max, max), (max, min) together with
 * a valid flag that decides what extend() does with its first point. set_corners() rebuilds all
 * four corners from two extremes, and extend(), grow_clamped() and from_origin_size() go through
 * it, so they yield an axis-aligned rectangle. set_vertex() moves one corner alone and can break
 * that shape. The text form carries the corners but not the flag, and read() leaves the flag as it
 * was.
 */
#include "oxel/math/quad.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "oxel/assert.h"
#include "oxel/math/io_internal.h"
#include "oxel/log_stream.h"

namespace oxel::math {

// reset() also creates the four elements that set_corners() and get_center() index without a
// check.
quad::quad() { reset(); }

quad quad::make_unit() {
  quad q;
  q.valid_ = true;
  return q;
}

quad quad::from_origin_size(const vector<2, double>& origin, const vector<2, double>& size) {
  quad q;
  q.set_corners(origin[0], origin[1], origin[0] + size[0], origin[1] + size[1]);
  q.valid_ = true;
  return q;
}

void quad::reset() {
  set_unit_square(vertices_);
  valid_ = false;
}

bool quad::index_ok(int indice) const {
  // The assertion's result is returned, so the accessors can branch on it. The negative case is
  // refused here, before they cast the index to an unsigned type.
  return OXEL_ASSERT(indice >= 0 && indice < static_cast< int >( vertices_.size() ));
}

vector<2, double> quad::get_vertex(int indice) const {
  if (!index_ok(indice)) return vector<2, double>();
  return vertices_[static_cast<std::size_t>(indice)];
}

void quad::set_vertex(int indice, const vector<2, double>& value) {
  if (index_ok(indice)) vertices_[static_cast<std::size_t>(indice)] = value;
}

vector<2, double> quad::get_origin() const { return get_vertex(0); }

vector<2, double> quad::get_size() const {
  return vector<2, double>(get_vertex(3)[0] - get_vertex(0)[0], get_vertex(1)[1] - get_vertex(0)[1]);
}

vector<2, double> quad::get_center() const {
  // Starting from a real corner keeps (0, 0) out of the box, and scanning all four works in
  // whatever order set_vertex() left them.
  vector<2, double> low = vertices_[0], high = vertices_[0];
  for (const auto& v : vertices_)
    for (int i = 0; i < 2; ++i) {
      low[i] = std::min(low[i], v[i]);
      high[i] = std::max(high[i], v[i]);
    }
  return (low + high) * 0.5;
}

void quad::set_corners(double min_x, double min_y, double max_x, double max_y) {
  vertices_[0] = vector<2, double>(min_x, min_y);
  vertices_[1] = vector<2, double>(min_x, max_y);
  vertices_[2] = vector<2, double>(max_x, max_y);
  vertices_[3] = vector<2, double>(max_x, min_y);
}

void quad::extend(const vector<2, double>& p) {
  if (!valid_) {
    valid_ = true;
    set_corners(p[0], p[1], p[0], p[1]);
    return;
  }
  // Corners 0 and 2 are taken as the extremes; corners 1 and 3 are not read and get overwritten
  // below.
  vector<2, double> low = vertices_[0], high = vertices_[2];
  for (int i = 0; i < 2; ++i) {
    if (p[i] < low[i]) low[i] = p[i];
    // The negated test is also true when either side is NaN, so a NaN upper bound is replaced by
    // the next point.
    if (!(p[i] <= high[i])) high[i] = p[i];
  }
  set_corners(low[0], low[1], high[0], high[1]);
}

void quad::grow_clamped(double margin) {
  if (!valid_) return;
  // Both extremes are copied first because the first extend() rewrites the corners.
  const vector<2, double> low = vertices_[0], high = vertices_[2];
  // With margin 0.1, a low of 0.05 moves by 0.05 to 0. A low of -0.2 with a high of 0.5 gives the
  // point 0, which is already inside, so that side stays.
  extend(vector<2, double>(low[0] - std::min(low[0], margin), low[1] - std::min(low[1], margin)));
  extend(vector<2, double>(high[0] + std::min(1.0 - high[0], margin),
                           high[1] + std::min(1.0 - high[1], margin)));
}

std::ostream& quad::write(std::ostream& out) const {
  out << vertices_.size();
  for (const auto& v : vertices_)
    out << ' ' << detail::finite_or_zero(v[0]) << ' ' << detail::finite_or_zero(v[1]);
  return out << " \n";
}

std::istream& quad::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  int size = 0;
  in >> size;
  if (size != 4) {
    log_error.begin_message("math") << "quad::read : the corner count " << size
                                    << " is not 4; the quad is kept." << log_end;
    in.seekg(start);  // a failed stream stays failed, so callers' read loops still end
    return in;
  }
  // Reading into a temporary array first means a text that ends after two corners changes nothing.
  vector<2, double> corners[4];
  for (auto& v : corners) in >> v[0] >> v[1];
  if (in.fail()) return in;  // a broken text leaves the corners as they were
  for (int indice = 0; indice < 4; ++indice) set_vertex(indice, corners[indice]);
  return in;
}

std::ostream& write_quad(std::ostream& out, const quad& q) { return q.write(out); }

std::istream& read_quad(std::istream& in, quad& q) { return q.read(in); }

void set_unit_square(std::vector<vector<2, double>>& points) {
  points.clear();
  points.push_back(vector<2, double>(0.0, 0.0));
  points.push_back(vector<2, double>(0.0, 1.0));
  points.push_back(vector<2, double>(1.0, 1.0));
  points.push_back(vector<2, double>(1.0, 0.0));
}

}  // namespace oxel::math
