#pragma once

#include <iosfwd>
#include <vector>

#include "oxel/math/vector.h"

namespace oxel::math {

// Four 2D corners. Used as an axis-aligned rectangle the corners are
// (min x, min y), (min x, max y), (max x, max y), (max x, min y). A new or
// reset quad holds the unit square and is not valid: the first extend()
// makes it the point it is given.
class quad {
 public:
  quad();

  // A valid unit square (0, 0), (0, 1), (1, 1), (1, 0).
  static quad make_unit();
  // A valid axis-aligned rectangle.
  static quad from_origin_size(const vector<2, double>& origin, const vector<2, double>& size);

  // Back to the unit square, not valid.
  void reset();

  bool is_valid() const { return valid_; }
  void set_valid(bool valid) { valid_ = valid; }

  // Checked corner access: an index outside 0..3 is reported, reads give (0, 0)
  // and writes are dropped.
  vector<2, double> get_vertex(int indice) const;
  void set_vertex(int indice, const vector<2, double>& value);
  const std::vector<vector<2, double>>& get_vertices() const { return vertices_; }

  vector<2, double> get_origin() const;
  // (vertex 3.x - vertex 0.x, vertex 1.y - vertex 0.y).
  vector<2, double> get_size() const;
  // Centre of the box spanned by all four corners.
  vector<2, double> get_center() const;

  // Grows the rectangle to contain p.
  void extend(const vector<2, double>& p);
  // Moves each side outwards by `margin` but not past 0 or 1; a side already
  // outside [0, 1] stays. Nothing happens to a quad that is not valid.
  void grow_clamped(double margin);

  // Text form: "4", then " x y" per corner, then " \n"; non-finite values as 0.
  std::ostream& write(std::ostream& out) const;
  // Reads the text form; any count but 4 is reported, the stream is put back
  // before the count and the quad keeps its corners.
  std::istream& read(std::istream& in);

 private:
  bool index_ok(int indice) const;
  void set_corners(double min_x, double min_y, double max_x, double max_y);

  std::vector<vector<2, double>> vertices_;
  bool valid_ = false;
};

std::ostream& write_quad(std::ostream& out, const quad& q);
std::istream& read_quad(std::istream& in, quad& q);

// Replaces the points with the unit square's corners (0, 0), (0, 1), (1, 1), (1, 0).
void set_unit_square(std::vector<vector<2, double>>& points);

}  // namespace oxel::math
