// The built-in shapes of the model library, generated once from their
// geometric rules into the same four tables a stored shape would have.
#include "oxel/sg/builtin_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "oxel/math/vector.h"

namespace oxel::sg {

namespace {

using point = math::vector<3, double>;
constexpr double pi = std::numbers::pi;

double radians(double degrees) { return degrees * pi / 180.0; }

// One triangle corner: vertex, normal entry, texture-coordinate entry.
struct corner {
  // Each field is a zero-based index into its own table, so one vertex can appear with different
  // normals and texture coordinates in different triangles.
  int v, n, t;
};

// Collects one shape. Adding a vertex, normal or texture entry returns its index, and triangles
// are then written from those indices. A vertex must therefore exist before a triangle or an
// orientation test names it.
class builder {
 public:
  explicit builder(bool shared_positions = false) : shared_(shared_positions) {}

  // Returns the index of the point. In shared mode a point that rounds to a known key gives back
  // the earlier index and adds nothing, so the number of calls can exceed count().
  int vertex(const point& p) {
    if (shared_) {
      // The key is the position rounded to steps of 1e-7, which makes points equal when two faces
      // reach them by different arithmetic. For example, 0.5 and 0.5 plus 1e-12 both give 5000000,
      // and 0.0 and -0.0 both give 0.
      const std::array<long long, 3> key{std::llround(p.x() * 1e7), std::llround(p.y() * 1e7),
                                         std::llround(p.z() * 1e7)};
      const auto found = index_.find(key);
      if (found != index_.end()) return found->second;
      // count() is still the index that the new point is about to get, so this has to run before
      // the point is pushed.
      index_.emplace(key, count());
    }
    // The point is stored twice and both copies must grow together: as floats for the result and
    // as doubles for the orientation tests and texture rules.
    for (int k = 0; k < 3; ++k) tables.positions.push_back(static_cast<float>(p[k]));
    positions_.push_back(p);
    return count() - 1;
  }
  int count() const { return static_cast<int>(positions_.size()); }
  // The reference points into a vector, so a later call of vertex() may invalidate it.
  const point& position(int v) const { return positions_[static_cast<std::size_t>(v)]; }
  // Normals are never merged: each call adds an entry, even in shared mode. Shapes that use the
  // vertex index as normal index rely on this and add exactly one normal per vertex, in vertex
  // order.
  int normal(const point& n) {
    for (int k = 0; k < 3; ++k) tables.normals.push_back(static_cast<float>(n[k]));
    return static_cast<int>(tables.normals.size() / 3) - 1;
  }
  // Adds an entry on every call, which lets a shared vertex carry different texture coordinates on
  // each side of a texture seam.
  int uv(double u, double v) {
    tables.texcoords.push_back(static_cast<float>(u));
    tables.texcoords.push_back(static_cast<float>(v));
    return static_cast<int>(tables.texcoords.size() / 2) - 1;
  }
  // Emits the triangle, turned when `flip` so that it faces the other way.
  void triangle(corner a, corner b, corner c, bool flip) {
    // Swapping two whole corners reverses the winding, while each vertex keeps its own normal and
    // texture entry.
    if (flip) std::swap(b, c);
    // A triangle takes nine integers: three position indices, then three normal indices, then
    // three texture indices, all in the same corner order.
    for (const corner& k : {a, b, c}) tables.triangles.push_back(k.v);
    for (const corner& k : {a, b, c}) tables.triangles.push_back(k.n);
    for (const corner& k : {a, b, c}) tables.triangles.push_back(k.t);
  }
  // Emits the triangle facing `towards` (a degenerate one as given).
  void facing(corner a, corner b, corner c, const point& towards) {
    // The cross product of two edges points to the side from which the corners run
    // counter-clockwise. A negative dot product means that side is turned away from the wanted
    // direction, so the triangle is flipped; zero leaves it as given.
    triangle(a, b, c, math::dot(math::cross(position(b.v) - position(a.v), position(c.v) - position(a.v)), towards) < 0.0);
  }
  // True when the quad a, b, c, d (in that order) faces away from `towards`.
  bool quad_flipped(int a, int b, int c, int d, const point& towards) const {
    // Uses the cross product of the diagonals, a to c and b to d. For the corners (0,0), (1,0),
    // (1,1), (0,1) in the plane z = 0 it is (0, 0, 2), so the quad faces +Z. The test still works
    // when c and d are the same vertex, as at the tip of the cone, because the diagonals then
    // become two sides of the remaining triangle.
    return math::dot(math::cross(position(c) - position(a), position(d) - position(b)), towards) < 0.0;
  }

  shape_tables tables;

 private:
  // Set once at construction; when false, index_ stays empty and every vertex() call adds a point.
  bool shared_;
  // Entry i is the double-precision form of the three floats that start at 3 * i in
  // tables.positions.
  std::vector<point> positions_;
  std::map<std::array<long long, 3>, int> index_;
};

// u = atan2(-x, -z) / 2 pi in [0, 1): 0 at -Z, 0.25 at -X, 0.5 at +Z, 0.75 at +X.
double longitude(double x, double z) {
  // Sines and cosines of right angles leave residues near 1e-17. Clearing them also removes a
  // negative zero, so that a point on the seam or on an axis gives the same u whichever way its
  // residue pointed.
  if (std::abs(x) < 1e-12) x = 0.0;
  if (std::abs(z) < 1e-12) z = 0.0;
  double u = std::atan2(-x, -z) / (2.0 * pi);
  // atan2 answers from -pi to pi, so half of the circle comes out negative. At +X it gives -0.25,
  // which becomes 0.75.
  if (u < 0.0) u += 1.0;
  // Adding 1 to a tiny negative value can round to exactly 1.0; this keeps the range half open.
  if (u >= 1.0) u -= 1.0;
  return u;
}

// Ring-shaped surfaces about +Y (cylinder, cone, sphere, pyramid): emits the
// triangle with per-corner longitude texture coordinates and v = v_of(corner);
// a corner on the axis takes the mean u of the others. On the sphere the
// three segments after -Z carry u + 1 (`sphere_shift`).
template <class V>
void ring_triangle(builder& b, std::array<int, 3> v, std::array<int, 3> n, bool flip, const V& v_of, bool sphere_shift) {
  // Works in three passes whose order matters: find the largest u, close the seam while summing,
  // then give the axis corners the mean of the corrected values.
  std::array<double, 3> u{};
  std::array<bool, 3> on_axis{};
  double highest = 0.0;
  for (std::size_t k = 0; k < 3; ++k) {
    const point& p = b.position(v[k]);
    // A point on the axis has no longitude, so it is left out of both the largest u and the mean.
    on_axis[k] = std::abs(p.x()) < 1e-12 && std::abs(p.z()) < 1e-12;
    u[k] = on_axis[k] ? 0.0 : longitude(p.x(), p.z());
    if (!on_axis[k]) highest = std::max(highest, u[k]);
  }
  double sum = 0.0;
  int count = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    if (on_axis[k]) continue;
    // The last of 32 columns runs from u = 0.96875 back to 0. Raising that 0 to 1 keeps the
    // triangle one column wide; otherwise it would squeeze almost the whole texture backwards into
    // it. The first column, from 0 to 0.03125, has no u above 0.5 and stays as it is.
    if (highest > 0.5 && u[k] < 1e-9) u[k] = 1.0;  // closes the ring at -Z
    sum += u[k];
    ++count;
  }
  // For an apex over the corners 0.96875 and 1 this gives 0.984375, the middle of the column. The
  // value 0.5 serves only a triangle that lies wholly on the axis.
  for (std::size_t k = 0; k < 3; ++k)
    if (on_axis[k]) u[k] = count > 0 ? sum / count : 0.5;
  // 0.09375 is 3/32, the far edge of the third column, and the small margin absorbs rounding.
  // Those columns end up between 1 and 1.09375, while the fourth, which reaches 0.125, is left
  // alone.
  if (sphere_shift && *std::max_element(u.begin(), u.end()) <= 0.09375 + 1e-9)
    for (double& x : u) x += 1.0;
  std::array<corner, 3> c{};
  // Each corner gets a fresh texture entry, because the same vertex may need u = 0 in one triangle
  // and u = 1 or more in its neighbour.
  for (std::size_t k = 0; k < 3; ++k) c[k] = {v[k], n[k], b.uv(u[k], v_of(b.position(v[k])))};
  b.triangle(c[0], c[1], c[2], flip);
}

// Suits shapes that stand from y = -1 to y = 1: the foot gets 0, the tip 1, and y = -0.5 gives
// 0.25.
double v_from_height(const point& p) { return (p.y() + 1.0) / 2.0; }

// A centre vertex and 8 rings of 32 give 257 vertices: a fan of 32 triangles in the middle and 7
// bands of 64 around it, 480 in all.
shape_tables make_disc() {
  builder b;
  const int centre = b.vertex({0.0, 0.0, 0.0});
  std::array<std::array<int, 32>, 8> ring{};
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 32; ++j) {
      // The radii grow in equal steps from 0.13375 to exactly 1.0, so the innermost ring lies
      // slightly further out than one step.
      const double r = 0.01 + 0.12375 * (k + 1);
      const double a = radians(11.25 * j);
      ring[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] = b.vertex({r * std::cos(a), r * std::sin(a), 0.0});
    }
  const int up = b.normal({0.0, 0.0, 1.0});
  // Runs after the last vertex, so that texture entry v belongs to vertex v; the corner helper
  // below uses one index for both.
  for (int v = 0; v < b.count(); ++v) b.uv(b.position(v).x() / 2.0 + 0.5, b.position(v).y() / 2.0 + 0.5);
  const auto at = [&](int v) { return corner{v, up, v}; };
  for (int j = 0; j < 32; ++j)
    b.triangle(at(centre), at(ring[0][static_cast<std::size_t>(j)]), at(ring[0][static_cast<std::size_t>((j + 1) % 32)]), false);
  for (std::size_t k = 0; k + 1 < 8; ++k)
    for (std::size_t j = 0; j < 32; ++j) {
      // The last column joins back to column 0, so no duplicate seam vertices are needed.
      const std::size_t n = (j + 1) % 32;
      b.triangle(at(ring[k][j]), at(ring[k + 1][j]), at(ring[k + 1][n]), false);
      b.triangle(at(ring[k][j]), at(ring[k + 1][n]), at(ring[k][n]), false);
    }
  return b.tables;
}

// An 11 x 11 lattice of 121 vertices and 200 triangles. Vertices are added row by row without
// merging, so that (i, j) has the index j * 11 + i, which the helper below counts on.
shape_tables make_square() {
  builder b;
  for (int j = 0; j <= 10; ++j)
    for (int i = 0; i <= 10; ++i) b.vertex({-0.5 + i / 10.0, -0.5 + j / 10.0, 0.0});
  const int up = b.normal({0.0, 0.0, 1.0});
  for (int v = 0; v < b.count(); ++v) b.uv(b.position(v).x() + 0.5, b.position(v).y() + 0.5);
  const auto at = [&](int i, int j) { return corner{j * 11 + i, up, j * 11 + i}; };
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) {
      b.triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1), false);
      b.triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1), false);
    }
  return b.tables;
}

// A flat face made of a grid of n x n quads: origin o, edge vectors e1, e2.
template <class UV>
void grid_face(builder& b, const point& o, const point& e1, const point& e2, int n, const point& normal, const UV& uv) {
  // The whole face shares one normal entry, which keeps it flat-shaded even where its edge
  // vertices are shared with other faces.
  const int ni = b.normal(normal);
  std::vector<corner> grid;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const point p = o + e1 * (static_cast<double>(i) / n) + e2 * (static_cast<double>(j) / n);
      const std::array<double, 2> t = uv(p);
      // The returned vertex index is kept because in shared mode it may belong to a face made
      // earlier and cannot be computed from i and j. The texture entry is new each time, so every
      // face keeps its own part of the texture.
      grid.push_back({b.vertex(p), ni, b.uv(t[0], t[1])});
    }
  const auto at = [&](int i, int j) { return grid[static_cast<std::size_t>(j * (n + 1) + i)]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // The winding is decided against the normal because the edge vectors do not always form an
      // outward pair: on the +X face, Z cross Y gives -X, so its triangles are turned.
      b.facing(at(i, j), at(i + 1, j), at(i + 1, j + 1), normal);
      b.facing(at(i, j), at(i + 1, j + 1), at(i, j + 1), normal);
    }
}

// The cube [-0.5, 0.5]^3 as six faces of n x n quads, vertices shared along
// the edges, normals outward, the texture laid out as a cross.
shape_tables make_cube(int n) {
  // With merging, the cube has 6 * n * n + 2 vertices, 8 for n = 1 and 386 for n = 8, but each
  // face still adds (n + 1) squared texture entries.
  builder b(true);
  const auto side = [](double u, double v) { return std::array<double, 2>{u, v}; };
  // The four upright faces lie side by side in the band of v from 1/3 to 2/3. This one spans u
  // from 0.00038 to 0.25, and the next three continue to 0.5, 0.75 and 1.
  grid_face(b, {-0.5, -0.5, 0.5}, {1, 0, 0}, {0, 1, 0}, n, {0, 0, 1},
            [&](const point& p) { return side(0.12519 + 0.24962 * p.x(), 0.5 + p.y() / 3.0); });
  grid_face(b, {0.5, -0.5, -0.5}, {0, 0, 1}, {0, 1, 0}, n, {1, 0, 0},
            [&](const point& p) { return side(0.375 - 0.25 * p.z(), 0.5 + p.y() / 3.0); });
  grid_face(b, {-0.5, -0.5, -0.5}, {1, 0, 0}, {0, 1, 0}, n, {0, 0, -1},
            [&](const point& p) { return side(0.625 - 0.25 * p.x(), 0.5 + p.y() / 3.0); });
  grid_face(b, {-0.5, -0.5, -0.5}, {0, 0, 1}, {0, 1, 0}, n, {-1, 0, 0},
            [&](const point& p) { return side(0.875 + 0.25 * p.z(), 0.5 + p.y() / 3.0); });
  // The top lies above the +X face in the texture: at x = 0.5 its v is about 0.6667, which meets
  // the upper edge of that face, and at x = -0.5 it is about 1. The bottom mirrors this below the
  // band.
  grid_face(b, {-0.5, 0.5, -0.5}, {1, 0, 0}, {0, 0, 1}, n, {0, 1, 0},
            [&](const point& p) { return side(0.375 - 0.25 * p.z(), 0.8333 - p.x() / 3.0); });
  grid_face(b, {-0.5, -0.5, -0.5}, {1, 0, 0}, {0, 0, 1}, n, {0, -1, 0},
            [&](const point& p) { return side(0.375 - 0.25 * p.z(), 0.1667 + p.x() / 3.0); });
  return b.tables;
}

// Rings of 32 vertices about +Y (every 11.25 degrees, the first on +X) at
// the given heights and radii, joined by two triangles per quad, normals
// per column from `normal_of(angle)`.
template <class N>
shape_tables make_rings(const std::vector<double>& heights, const std::vector<double>& radii, const N& normal_of) {
  // Heights and radii must have the same length, as both are read with the ring index. Only the
  // bands between neighbouring rings are built, so the ends stay open.
  builder b;
  std::vector<std::array<int, 32>> rings(heights.size());
  std::array<int, 32> normals{};
  // One normal per column is enough, because a profile that is a straight line has the same slope
  // at every height.
  for (std::size_t j = 0; j < 32; ++j) normals[j] = b.normal(normal_of(radians(11.25 * static_cast<double>(j))));
  for (std::size_t k = 0; k < heights.size(); ++k)
    for (std::size_t j = 0; j < 32; ++j) {
      const double a = radians(11.25 * static_cast<double>(j));
      // A ring of radius 0 is one vertex (the cone's apex), so that the
      // surface closes there instead of leaving flat triangles and a slit.
      rings[k][j] = radii[k] == 0.0 && j > 0 ? rings[k][0]
                                             : b.vertex({radii[k] * std::cos(a), heights[k], radii[k] * std::sin(a)});
    }
  for (std::size_t k = 0; k + 1 < rings.size(); ++k)
    for (std::size_t j = 0; j < 32; ++j) {
      const std::size_t n = (j + 1) % 32;
      const int a = rings[k][j], c = rings[k][n], d = rings[k + 1][n], e = rings[k + 1][j];
      // The horizontal direction through the middle of the column stands in for the outward
      // normal. It ignores the slope of a cone, which does not change the sign of the test.
      const double mid = radians(11.25 * (static_cast<double>(j) + 0.5));
      const bool flip = b.quad_flipped(a, c, d, e, {std::cos(mid), 0.0, std::sin(mid)});
      ring_triangle(b, {a, c, d}, {normals[j], normals[n], normals[n]}, flip, v_from_height, false);
      // Where the upper ring has collapsed to one vertex, d and e are equal and this half of the
      // quad would have no area.
      if (d != e) ring_triangle(b, {a, d, e}, {normals[j], normals[n], normals[j]}, flip, v_from_height, false);
    }
  return b.tables;
}

// Eleven rings of equal radius give 10 bands and 640 triangles.
shape_tables make_cylinder() {
  std::vector<double> heights, radii;
  for (int k = 0; k <= 10; ++k) {
    heights.push_back(-1.0 + 0.2 * k);
    radii.push_back(0.5);
  }
  return make_rings(heights, radii, [](double a) { return point{std::cos(a), 0.0, std::sin(a)}; });
}

shape_tables make_cone() {
  std::vector<double> heights, radii;
  for (int k = 0; k <= 8; ++k) {
    heights.push_back(-1.0 + 0.25 * k);
    // 0.5 and 0.0625 are exact in binary, so the ninth radius is exactly 0. The ring builder
    // compares with 0.0 to make the apex a single vertex, and a step that rounds would miss it.
    radii.push_back(0.5 - 0.0625 * k);
  }
  // The side moves in by 0.5 while it rises by 2, so its normal is along (2, 0.5), outward and up,
  // divided by the length sqrt(4.25).
  const double across = 2.0 / std::sqrt(4.25);
  const double up = 0.5 / std::sqrt(4.25);
  return make_rings(heights, radii, [&](double a) { return point{across * std::cos(a), up, across * std::sin(a)}; });
}

// The base corners lie on the X and Z axes at distance 0.5. Each ring has 32 vertices, 8 to a
// side, and the apex is added separately.
shape_tables make_pyramid() {
  builder b;
  const std::array<point, 4> dirs{point{1, 0, 0}, point{0, 0, 1}, point{-1, 0, 0}, point{0, 0, -1}};
  std::array<int, 4> normals{};
  const double s33 = std::sqrt(33.0);
  for (std::size_t s = 0; s < 4; ++s) {
    const point mid = dirs[s] + dirs[(s + 1) % 4];
    // A side satisfies |x| + |z| + y / 4 = 1 / 4, so its normal is along (4, 1, 4) with the signs
    // of that side, and sqrt(33) is the length of that vector.
    normals[s] = b.normal({4.0 * mid.x() / s33, 1.0 / s33, 4.0 * mid.z() / s33});
  }
  std::array<std::array<int, 32>, 8> rings{};
  for (std::size_t k = 0; k < 8; ++k) {
    const double c = 0.5 - 0.0625 * static_cast<double>(k);
    const double y = -1.0 + 0.25 * static_cast<double>(k);
    for (std::size_t m = 0; m < 32; ++m) {
      const std::size_t s = m / 8;
      const double t = static_cast<double>(m % 8) / 8.0;
      // Mixing two corner directions linearly keeps the edge straight. Vertex m = 12 has s = 1 and
      // t = 0.5 and lies halfway between the +Z and -X corners.
      const point p = (dirs[s] * (1.0 - t) + dirs[(s + 1) % 4] * t) * c;
      rings[k][m] = b.vertex({p.x(), y, p.z()});
    }
  }
  // One apex vertex, so that the four sides meet there without a slit.
  const int apex = b.vertex({0.0, 1.0, 0.0});
  // Has the direction of the stored normal but not unit length, which is enough because only the
  // sign of a dot product is used.
  const auto side_normal = [&](std::size_t s) {
    const point mid = dirs[s] + dirs[(s + 1) % 4];
    return point{mid.x(), 0.25, mid.z()};
  };
  for (std::size_t k = 0; k + 1 < 8; ++k)
    for (std::size_t m = 0; m < 32; ++m) {
      const std::size_t n = (m + 1) % 32, s = m / 8;
      const int a = rings[k][m], c = rings[k][n], d = rings[k + 1][n], e = rings[k + 1][m];
      const bool flip = b.quad_flipped(a, c, d, e, side_normal(s));
      // Corner vertices belong to two sides, but each triangle uses the normal of its own side, so
      // the edges stay sharp.
      const int ns = normals[s];
      ring_triangle(b, {a, c, d}, {ns, ns, ns}, flip, v_from_height, false);
      ring_triangle(b, {a, d, e}, {ns, ns, ns}, flip, v_from_height, false);
    }
  for (std::size_t m = 0; m < 32; ++m) {
    const std::size_t n = (m + 1) % 32, s = m / 8;
    const int ns = normals[s];
    const int a = rings[7][m], c = rings[7][n];
    const bool flipped =
        math::dot(math::cross(b.position(c) - b.position(a), b.position(apex) - b.position(a)), side_normal(s)) < 0.0;
    ring_triangle(b, {a, c, apex}, {ns, ns, ns}, flipped, v_from_height, false);
  }
  return b.tables;
}

// Two poles and 15 rings of 32 make 482 vertices and 960 triangles: a fan at each pole and 14
// bands between.
shape_tables make_sphere() {
  builder b;
  const auto place = [&](double lat, double lon) {
    return point{0.5 * std::cos(lat) * std::cos(lon), 0.5 * std::sin(lat), 0.5 * std::cos(lat) * std::sin(lon)};
  };
  const int south = b.vertex({0.0, -0.5, 0.0});
  std::array<std::array<int, 32>, 15> rings{};
  // The rings run from latitude -78.75 to 78.75 in steps of 11.25 degrees; the poles are left out
  // because a full ring there would fall on one point.
  for (std::size_t k = 0; k < 15; ++k)
    for (std::size_t j = 0; j < 32; ++j)
      rings[k][j] = b.vertex(place(radians(-90.0 + 11.25 * static_cast<double>(k + 1)), radians(11.25 * static_cast<double>(j))));
  const int north = b.vertex({0.0, 0.5, 0.0});
  // The radius is 0.5 and the centre is the origin, so twice the position is the unit normal. One
  // normal is added per vertex in order, which lets the calls below pass the same indices for
  // both.
  for (int v = 0; v < b.count(); ++v) b.normal(b.position(v) * 2.0);
  // Here v follows latitude and not height: y = 0.25 is 30 degrees and gives 120 / 180, about
  // 0.667. The clamp keeps rounding at the poles from taking asin out of its domain.
  const auto v_of = [](const point& p) {
    return (std::asin(std::clamp(2.0 * p.y(), -1.0, 1.0)) * 180.0 / pi + 90.0) / 180.0;
  };
  // The sum of three corners points away from the origin, which is the centre of the sphere, so it
  // serves as the outward direction.
  const auto outward = [&](int a, int c, int d) {
    return b.position(a) + b.position(c) + b.position(d);
  };
  for (std::size_t j = 0; j < 32; ++j) {
    const std::size_t n = (j + 1) % 32;
    const int a = rings[0][j], c = rings[0][n];
    const bool flip = math::dot(math::cross(b.position(c) - b.position(south), b.position(a) - b.position(south)),
                                outward(south, a, c)) < 0.0;
    ring_triangle(b, {south, c, a}, {south, c, a}, flip, v_of, true);
  }
  for (std::size_t k = 0; k + 1 < 15; ++k)
    for (std::size_t j = 0; j < 32; ++j) {
      const std::size_t n = (j + 1) % 32;
      const int a = rings[k][j], c = rings[k][n], d = rings[k + 1][n], e = rings[k + 1][j];
      const bool flip = b.quad_flipped(a, c, d, e, outward(a, c, d));
      ring_triangle(b, {a, c, d}, {a, c, d}, flip, v_of, true);
      ring_triangle(b, {a, d, e}, {a, d, e}, flip, v_of, true);
    }
  for (std::size_t j = 0; j < 32; ++j) {
    const std::size_t n = (j + 1) % 32;
    const int a = rings[14][j], c = rings[14][n];
    const bool flip = math::dot(math::cross(b.position(c) - b.position(a), b.position(north) - b.position(a)),
                                outward(a, c, north)) < 0.0;
    ring_triangle(b, {a, c, north}, {a, c, north}, flip, v_of, true);
  }
  return b.tables;
}

// Per-vertex normal (radial, outward or inward) and texture entries, and
// triangles facing the normal.
template <class UV>
void finish_radial(builder& b, const point& centre, bool inward, const std::vector<std::array<int, 3>>& triangles,
                   const UV& uv) {
  // Needs all vertices to be present and the normal and texture tables to be empty, since the
  // triangles below use one index for all three. No vertex may lie on the centre, where the
  // direction is undefined.
  for (int v = 0; v < b.count(); ++v) {
    point n = math::normalized(point(b.position(v) - centre));
    if (inward) n = n * -1.0;
    b.normal(n);
    const std::array<double, 2> t = uv(b.position(v));
    b.uv(t[0], t[1]);
  }
  for (const std::array<int, 3>& t : triangles) {
    // The direction from the centre to the middle of the triangle decides the winding, so callers
    // may list the corners in either order.
    point towards = (b.position(t[0]) + b.position(t[1]) + b.position(t[2])) * (1.0 / 3.0) - centre;
    if (inward) towards = towards * -1.0;
    b.facing({t[0], t[0], t[0]}, {t[1], t[1], t[1]}, {t[2], t[2], t[2]}, towards);
  }
}

shape_tables make_dome_z() {
  builder b;
  const point centre{0.0, 0.0, -0.25};
  // Folds the square from -1 to 1 onto the upper half of an octahedron and then pushes it out to
  // the sphere. The height c equals 1 - max(|s|, |t|), so the middle of the square becomes the
  // apex and its border the rim. The three absolute values add up to 1, so the vector is never
  // zero.
  const auto place = [&](double s, double t) {
    const double a = (s + t) / 2.0, c2 = (s - t) / 2.0;
    const double c = 1.0 - std::abs(a) - std::abs(c2);
    return centre + math::normalized(point{a, c2, c}) * 0.5;
  };
  std::vector<int> corners;
  for (int j = 0; j <= 20; ++j)
    for (int i = 0; i <= 20; ++i) corners.push_back(b.vertex(place(-1.0 + 0.1 * i, -1.0 + 0.1 * j)));
  std::vector<std::array<int, 3>> triangles;
  const auto at = [&](int i, int j) { return corners[static_cast<std::size_t>(j * 21 + i)]; };
  for (int j = 0; j < 20; ++j)
    for (int i = 0; i < 20; ++i) {
      // Each cell gets a centre vertex and four triangles, 1600 in all. The lattice vertices were
      // all added before, so these follow them in the tables.
      const int m = b.vertex(place(-1.0 + 0.1 * (i + 0.5), -1.0 + 0.1 * (j + 0.5)));
      const std::array<int, 4> ring{at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      for (std::size_t k = 0; k < 4; ++k) triangles.push_back({ring[k], ring[(k + 1) % 4], m});
    }
  // Longitude and latitude, each over half a turn, map to 0 to 1. The apex gives (0.5, 0.5), and
  // the point of the rim at +X gives u = 1.
  finish_radial(b, centre, false, triangles, [](const point& p) {
    return std::array<double, 2>{0.5 + std::atan2(p.x(), p.z() + 0.25) / pi,
                                 0.5 + std::asin(std::clamp(2.0 * p.y(), -1.0, 1.0)) / pi};
  });
  return b.tables;
}

// The dome disc: the apex at (0.5, 0.5), a vertex at angle theta from the
// apex at rim x g(theta) from it in the direction of (z, -x).
std::array<double, 2> dome_disc(const point& p, const point& centre, double rim) {
  const point d = math::normalized(point(p - centre));
  const double theta = std::acos(std::clamp(d.y(), -1.0, 1.0)) * 180.0 / pi;
  const double across = std::hypot(d.x(), d.z());
  // At the apex the direction in the disc is undefined and the division below would be by zero.
  if (across < 1e-12) return {0.5, 0.5};
  // At 45 degrees the falloff is 0.6321, so with a rim of 0.49054 a vertex towards +Z lands near
  // (0.810, 0.5).
  const double r = rim * dome_disc_falloff(theta);
  return {0.5 + r * d.z() / across, 0.5 - r * d.x() / across};
}

shape_tables make_geodesic_dome() {
  // Merging is needed here: each face computes its own border points, and neighbouring faces must
  // end up with the same vertices along a common edge.
  builder b(true);
  const point centre{0.0, -0.25, 0.0};
  // The twelve corners of an icosahedron with one at the top have these heights and ring radii;
  // the squares 1/5 and 4/5 add up to 1, so the corners are unit vectors.
  const double ring_y = 1.0 / std::sqrt(5.0), ring_r = 2.0 / std::sqrt(5.0);
  const point top{0.0, 1.0, 0.0};
  std::array<point, 5> upper{}, lower{};
  for (std::size_t i = 0; i < 5; ++i) {
    const double a = radians(72.0 * static_cast<double>(i)), c = radians(36.0 + 72.0 * static_cast<double>(i));
    upper[i] = {ring_r * std::cos(a), ring_y, ring_r * std::sin(a)};
    lower[i] = {ring_r * std::cos(c), -ring_y, ring_r * std::sin(c)};
  }
  std::vector<std::array<int, 3>> triangles;
  constexpr int n = 40;
  const auto place = [&](const point& p) { return b.vertex(centre + math::normalized(p) * 0.5); };
  // Subdivides the face (p0, p1, p2); keeps the triangles whose corners all
  // have a level (a + b, steps away from p0) inside [low, high].
  const auto face = [&](const point& p0, const point& p1, const point& p2, int low, int high) {
    const auto at = [&](int a, int c) {
      return place(p0 + (p1 - p0) * (static_cast<double>(a) / n) + (p2 - p0) * (static_cast<double>(c) / n));
    };
    for (int a = 0; a < n; ++a)
      for (int c = 0; a + c < n; ++c) {
        // This triangle touches levels a + c and a + c + 1. The one below, pointing the other way,
        // touches a + c + 1 and a + c + 2 and exists only while it fits inside the face.
        if (a + c >= low && a + c + 1 <= high) triangles.push_back({at(a, c), at(a + 1, c), at(a, c + 1)});
        if (a + c + 1 < n && a + c + 1 >= low && a + c + 2 <= high)
          triangles.push_back({at(a + 1, c), at(a + 1, c + 1), at(a, c + 1)});
      }
  };
  // The belt faces run between heights -ring_y and ring_y, so level 20 of 40 lies at height 0.
  // Keeping levels 20 to 40 of one kind and 0 to 20 of the other cuts them at the rim. The five
  // sides together give 5 * (1600 + 1200 + 400) = 16000 triangles.
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t next = (i + 1) % 5;
    face(top, upper[i], upper[next], 0, n);
    face(lower[i], upper[i], upper[next], n / 2, n);
    face(upper[next], lower[i], lower[next], 0, n / 2);
  }
  // Inward normals and winding make the dome visible from its inside; the same holds for the dome
  // built from rings below.
  finish_radial(b, centre, true, triangles, [&](const point& p) { return dome_disc(p, centre, 0.49054); });
  return b.tables;
}

shape_tables make_latlong_dome() {
  builder b;
  const point centre{0.0, -0.25, 0.0};
  std::vector<std::array<int, 128>> rings(50);
  for (std::size_t k = 0; k < 50; ++k)
    for (std::size_t j = 0; j < 128; ++j) {
      // Elevations go from 0 to 88.2 degrees in steps of 1.8, and 128 columns of 2.8125 degrees
      // close the circle. The pole is a separate vertex.
      const double e = radians(1.8 * static_cast<double>(k)), a = radians(2.8125 * static_cast<double>(j));
      rings[k][j] = b.vertex(centre + point{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)} * 0.5);
    }
  const int apex = b.vertex(centre + point{0.0, 0.5, 0.0});
  std::vector<std::array<int, 3>> triangles;
  for (std::size_t k = 0; k < 50; ++k)
    for (std::size_t j = 0; j < 128; ++j) {
      const std::size_t n = (j + 1) % 128;
      // The top ring has no ring above it, so it closes with one triangle per column to the apex,
      // and rings[k + 1] must not be read.
      if (k + 1 == 50) {
        triangles.push_back({rings[k][j], rings[k][n], apex});
        continue;
      }
      triangles.push_back({rings[k][j], rings[k][n], rings[k + 1][n]});
      triangles.push_back({rings[k][j], rings[k + 1][n], rings[k + 1][j]});
    }
  finish_radial(b, centre, true, triangles, [&](const point& p) { return dome_disc(p, centre, 0.49258); });
  return b.tables;
}

// A new id needs a case here and an entry in the list in get_shape_tables. Listed without a case
// it would yield empty tables; with a case alone it would never be built.
shape_tables make_shape(int id) {
  switch (id) {
    case 0: return make_cube(1);
    case 5: return make_dome_z();
    case 9: return make_geodesic_dome();
    case 10: return make_latlong_dome();
    case 23: return make_cone();
    case 24: return make_cube(8);
    case 25: return make_cylinder();
    case 26: return make_disc();
    case 27: return make_square();
    case 28: return make_pyramid();
    case 29: return make_sphere();
    default: return {};
  }
}

}  // namespace

// Interpolates linearly in a table with one entry per 9 degrees, clamping angles outside 0 to 90.
// For 13.5 degrees x is 1.5, so the result is halfway between 0.1526 and 0.2952, or 0.2239.
double dome_disc_falloff(double degrees) {
  static constexpr std::array<double, 11> g{0.0, 0.1526, 0.2952, 0.4226, 0.5342, 0.6321, 0.7190, 0.7975, 0.8695, 0.9366, 1.0};
  const double x = std::clamp(degrees, 0.0, 90.0) / 9.0;
  // The cap at 9 matters at 90 degrees, where x is 10: the fraction becomes 1 and the last entry
  // is returned without reading past the table.
  const auto i = std::min<std::size_t>(static_cast<std::size_t>(x), 9);
  const double f = x - static_cast<double>(i);
  return g[i] * (1.0 - f) + g[i + 1] * f;
}

// The first call builds every shape and later calls only look one up. Both the map and the empty
// fallback are static, so the returned reference stays valid between calls.
const shape_tables& get_shape_tables(int shape_id) {
  static const std::map<int, shape_tables> shapes = [] {
    std::map<int, shape_tables> made;
    for (const int id : {0, 5, 9, 10, 23, 24, 25, 26, 27, 28, 29}) made.emplace(id, make_shape(id));
    return made;
  }();
  static const shape_tables empty;
  const auto found = shapes.find(shape_id);
  return found == shapes.end() ? empty : found->second;
}

// Several names may share a number, as four do with 32, so a number does not identify a name. The
// numbers 32 and 34 to 37 have no generated shape, and get_shape_tables answers empty tables for
// them.
const std::vector<builtin_model>& get_builtin_models() {
  static const std::vector<builtin_model> models{
      {"Null", 35},          {"Circle", 26},           {"Cone", 23},
      {"Cube", 0},           {"Cube Full", 24},        {"Cylinder", 25},
      {"Hemisphere", 5},     {"Hemisphere ISO", 9},    {"Hemisphere LOLLY", 10},
      {"Plane", 27},         {"Pyramid", 28},          {"Sphere", 29},
      {"Virtual Projector", 32}, {"Projector", 32},   {"Camera", 32},
      {"Moving Light", 32},  {"Particle System", 36},  {"LED Processor", 34},
      {"Automation", 37}};
  return models;
}

}  // namespace oxel::sg
