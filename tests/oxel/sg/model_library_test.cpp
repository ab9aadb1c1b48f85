// The model library: built-in shapes, model folders, names and replacement.
#include "oxel/sg/model_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "oxel/sg/builtin_shapes.h"
#include "oxel/sg/model_serializers.h"
#include "oxel/singleton.h"

namespace oxel::sg {
namespace {

using point = mesh_model::point;
constexpr double pi = std::numbers::pi;

// The tests share this one instance, so what an earlier test added or removed is still there. A
// test that counts models or looks up built-in ones starts with reload() to get a known state.
model_library* library() { return singleton<model_library>::get_instance(); }

// A folder of its own below the temporary folder, removed at the end.
struct scratch_folder {
  // The process id keeps two test processes apart, but within one process each scratch_folder has
  // the same path. Two alive at once would share their files, and the first one destroyed would
  // remove them for both.
  scratch_folder() : path(std::filesystem::temp_directory_path() / ("model_library_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  // Removes the folder with everything below it, so files and subfolders made by a test need no
  // clean-up of their own, even when an ASSERT leaves the test early.
  ~scratch_folder() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

// Turns the direction around the Y axis into a fraction of a full turn: -Z gives 0, -X gives 0.25,
// +Z gives 0.5 and +X gives 0.75. Height has no influence.
double longitude(const point& p) {
  double u = std::atan2(-p.x(), -p.z()) / (2.0 * pi);
  // std::atan2 gives half turns of both signs; the negative half is moved up by one turn, so +X
  // goes from -0.25 to 0.75.
  if (u < 0.0) u += 1.0;
  return u;
}

// On the Y axis a point has no longitude, so callers leave out the u check for an apex or a pole.
bool on_axis(const point& p) { return std::abs(p.x()) < 1e-9 && std::abs(p.z()) < 1e-9; }

// u of a ring shape against the longitude, the seam at -Z allowing 1 (and
// the sphere's first three segments u + 1).
void expect_longitude(double u, const point& p, double up_to, const std::string& what) {
  EXPECT_GE(u, 0.0) << what;
  EXPECT_LE(u, up_to + 1e-6) << what;
  const double l = longitude(p);
  // A difference of one whole turn is accepted at any longitude, yet with up_to 1 the range checks
  // above let it through only next to the seam: u 1 against longitude 0 passes, u 1.3 against 0.3
  // is already too large.
  const double off = std::abs(u - l);
  EXPECT_TRUE(off < 1e-5 || std::abs(off - 1.0) < 1e-5) << what << " u " << u << " longitude " << l;
}

// The dome disc of the two domes about +Y.
std::array<double, 2> disc(const point& p, double rim) {
  // The direction is taken from the sphere's centre, a quarter below the origin, and theta is its
  // angle from +Y: 0 at the pole, 90 degrees at the rim.
  const point d = math::normalized(point(p - point{0.0, -0.25, 0.0}));
  const double theta = std::acos(d.y()) * 180.0 / pi;
  const double across = std::hypot(d.x(), d.z());
  // Straight above the centre the division by across below would be by zero; the pole is the
  // middle of the disc.
  if (across < 1e-12) return {0.5, 0.5};
  const double r = rim * dome_disc_falloff(theta);
  // The +Z direction runs towards larger u and +X towards smaller v. With rim 0.49054 and a
  // fall-off of 1, the rim point at +Z lands on (0.99054, 0.5) and the one at +X on (0.5,
  // 0.00946).
  return {0.5 + r * d.z() / across, 0.5 - r * d.x() / across};
}

double angle_degrees(const point& a, const point& b) {
  // Rounding can bring the dot product of two equal directions slightly above 1, where std::acos
  // gives NaN; the clamp keeps the angle at 0.
  return std::acos(std::clamp(math::dot(math::normalized(a), math::normalized(b)), -1.0, 1.0)) * 180.0 / pi;
}

// Checks one corner: position, normal, texture coordinate.
using corner_rule = std::function<void(const point& p, const point& n, const point& t, const std::string& what)>;

TEST(model_library, reload_registers_the_built_in_models_in_order) {
  library()->reload();
  const std::vector<std::string> expected{
      "Null",   "Circle",  "Cone",   "Cube",  "Cube Full",         "Cylinder",  "Hemisphere",
      "Hemisphere ISO",    "Hemisphere LOLLY", "Plane", "Pyramid", "Sphere", "Virtual Projector",
      "Projector", "Camera", "Moving Light", "Particle System", "LED Processor", "Automation"};
  const std::vector<std::string> names = library()->get_model_names();
  // Stops the test when the list is too short, as the next line steps 19 names from its start.
  ASSERT_GE(names.size(), expected.size());
  // Compares the first 19 names only, because the shared library may also hold models from its
  // folders behind them.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 19), expected);
  // Holds the address of each of the four models; two names that lead to the same object would
  // leave fewer than four entries.
  std::set<const mesh_model*> cameras;
  for (const char* kind : {"Virtual Projector", "Projector", "Camera", "Moving Light"}) {
    const mesh_model* m = library()->find_model(kind);
    ASSERT_NE(m, nullptr) << kind;
    EXPECT_EQ(m->get_element_count(), 0) << kind;
    EXPECT_EQ(m->get_bbox_max(), (point{0, 0, 0})) << kind;
    EXPECT_EQ(m->get_radius(), 1.0) << kind;
    EXPECT_EQ(m->file_name, kind);
    cameras.insert(m);
  }
  EXPECT_EQ(cameras.size(), 4u) << "four separate models";
  EXPECT_TRUE(get_shape_tables(32).positions.empty());
}

// A library is filled when it is made: the built-in shapes first, then the
// model files of its "models" folder (relative to the working folder).
TEST(model_library, a_new_library_holds_the_built_in_models_then_its_models_folder) {
  scratch_folder folder;
  std::filesystem::create_directories(folder.path / "models");
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // library looks for it.
  std::ofstream(folder.file("models/stage.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  const std::filesystem::path before = std::filesystem::current_path();
  // The library looks for "models" relative to the working folder, so the change has to come
  // before the library is constructed.
  std::filesystem::current_path(folder.path);
  std::vector<std::string> names;
  {
    // The names are copied out within the block, so the library is gone before the working folder
    // changes back.
    model_library fresh;
    names = fresh.get_model_names();
  }
  // Restored before the first ASSERT: a failing one returns from the test and would leave the
  // process in a folder that is about to be removed.
  std::filesystem::current_path(before);
  // 19 built-in models and the one file, with index 18 as the last built-in name.
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "Null");
  EXPECT_EQ(names[18], "Automation");
  EXPECT_EQ(names.back(), "stage.obj");
}

TEST(model_library, built_in_shapes_follow_their_rules) {
  library()->reload();
  // One row per shape: its vertex and triangle counts, the two corners of its bounding box, and
  // the rule that each facet corner must meet.
  struct shape {
    const char* name;
    int vertices, triangles;
    point low, high;
    corner_rule rule;
  };
  // The slope of a cone of radius 0.5 and height 2 has the normal (2, 0.5) across and up, divided
  // by its length sqrt(4.25): about 0.9701 and 0.2425.
  const double slant_across = 2.0 / std::sqrt(4.25), slant_up = 0.5 / std::sqrt(4.25);
  // Both cubes: outward normals, one per face, and the texture cross.
  const corner_rule cube_rule = [](const point& p, const point& n, const point& t, const std::string& w) {
    // For a unit normal along an axis the dot product is the distance of the corner's face from
    // the centre, half the edge length of 1.
    EXPECT_NEAR(math::dot(p, n), 0.5, 1e-9) << "on the face " << w;
    EXPECT_EQ(math::length(n), 1.0) << w;
    // The four side faces share the middle band of the texture: y from -0.5 to 0.5 gives v from
    // 1/3 to 2/3.
    double u = 0, v = 0.5 + p.y() / 3;
    // The sides follow each other along u: +Z covers 0.00038 to 0.25, +X 0.25 to 0.5, -Z 0.5 to
    // 0.75 and -X 0.75 to 1.
    if (n.z() > 0.5) u = 0.12519 + 0.24962 * p.x();
    if (n.x() > 0.5) u = 0.375 - 0.25 * p.z();
    if (n.z() < -0.5) u = 0.625 - 0.25 * p.x();
    if (n.x() < -0.5) u = 0.875 + 0.25 * p.z();
    // The top and bottom faces sit above and below the +X face and share its u. The comma joins
    // both assignments under the one condition, so v is replaced as well; at x 0.5 the top starts
    // at v 0.6666, where the side band ends.
    if (n.y() > 0.5) u = 0.375 - 0.25 * p.z(), v = 0.8333 - p.x() / 3;
    if (n.y() < -0.5) u = 0.375 - 0.25 * p.z(), v = 0.1667 + p.x() / 3;
    EXPECT_NEAR(t.x(), u, 1e-6) << w;
    EXPECT_NEAR(t.y(), v, 1e-6) << w;
  };
  // The counts leave no room for doubled vertices at a seam. The circle's 257 vertices and 480
  // triangles fit 32 segments and 8 rings around one centre: 1 + 32 * 8 vertices, 32 + 7 * 64
  // triangles.
  const std::vector<shape> shapes{
      {"Circle", 257, 480, {-1, -1, 0}, {1, 1, 0},
       [](const point& p, const point& n, const point& t, const std::string& w) {
         EXPECT_EQ(n, (point{0, 0, 1})) << w;
         EXPECT_NEAR(t.x(), p.x() / 2 + 0.5, 1e-6) << w;
         EXPECT_NEAR(t.y(), p.y() / 2 + 0.5, 1e-6) << w;
       }},
      {"Plane", 121, 200, {-0.5, -0.5, 0}, {0.5, 0.5, 0},
       [](const point& p, const point& n, const point& t, const std::string& w) {
         EXPECT_EQ(n, (point{0, 0, 1})) << w;
         EXPECT_NEAR(t.x(), p.x() + 0.5, 1e-6) << w;
         EXPECT_NEAR(t.y(), p.y() + 0.5, 1e-6) << w;
       }},
      {"Cube", 8, 12, {-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, cube_rule},
      {"Cube Full", 386, 768, {-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, cube_rule},
      {"Cylinder", 352, 640, {-0.5, -1, -0.5}, {0.5, 1, 0.5},
       [](const point& p, const point& n, const point& t, const std::string& w) {
         // The wall has radius 0.5, so twice the horizontal part of the position is already the
         // unit normal, without any tilt in y.
         EXPECT_NEAR(math::length(n - point{p.x(), 0, p.z()} * 2.0), 0.0, 1e-6) << w;
         expect_longitude(t.x(), p, 1.0, w);
         EXPECT_NEAR(t.y(), (p.y() + 1) / 2, 1e-6) << w;
       }},
      {"Cone", 257, 480, {-0.5, -1, -0.5}, {0.5, 1, 0.5},
       [&](const point& p, const point& n, const point& t, const std::string& w) {
         EXPECT_NEAR(n.y(), slant_up, 1e-6) << w;
         EXPECT_NEAR(std::hypot(n.x(), n.z()), slant_across, 1e-6) << w;
         EXPECT_NEAR(t.y(), (p.y() + 1) / 2, 1e-6) << w;
         if (on_axis(p)) return;  // the apex corners are left open
         // The tilt is settled by the two slant checks, so only the horizontal directions of
         // normal and position are compared here.
         EXPECT_NEAR(angle_degrees({n.x(), 0, n.z()}, {p.x(), 0, p.z()}), 0.0, 1e-4) << w;
         expect_longitude(t.x(), p, 1.0, w);
       }},
      {"Pyramid", 257, 480, {-0.5, -1, -0.5}, {0.5, 1, 0.5},
       [](const point& p, const point& n, const point& t, const std::string& w) {
         // The side normals are (4, 1, 4) up to the signs of x and z, and 16 + 1 + 16 = 33. A base
         // corner such as (0.5, -1, 0) fits: seen from the apex it is (0.5, -2, 0), and 4 * 0.5 -
         // 2 = 0. That plane check also catches a wrong sign of x or z.
         const double s = std::sqrt(33.0);
         EXPECT_NEAR(std::abs(n.x()), 4 / s, 1e-6) << w;
         EXPECT_NEAR(std::abs(n.z()), 4 / s, 1e-6) << w;
         EXPECT_NEAR(n.y(), 1 / s, 1e-6) << w;
         // On its side's plane through the apex (0, 1, 0).
         EXPECT_NEAR(math::dot(p - point{0, 1, 0}, n), 0.0, 1e-6) << w;
         EXPECT_NEAR(t.y(), (p.y() + 1) / 2, 1e-6) << w;
         if (!on_axis(p)) expect_longitude(t.x(), p, 1.0, w);
       }},
      {"Sphere", 482, 960, {-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5},
       [](const point& p, const point& n, const point& t, const std::string& w) {
         // With radius 0.5 around the origin, twice the position is the unit normal.
         EXPECT_NEAR(math::length(n - p * 2.0), 0.0, 1e-6) << w;
         // v follows the latitude and not the height: -90 degrees gives 0, the equator 0.5 and +90
         // degrees 1.
         EXPECT_NEAR(t.y(), (std::asin(2 * p.y()) * 180 / pi + 90) / 180, 1e-6) << w;
         if (on_axis(p)) return;  // the pole corners are left open
         // The limit is 1 + 3/32, three of 32 segments past the seam, and the line after it allows
         // values above 1 only on those segments: u 1.05 is right at longitude 0.05 and wrong
         // elsewhere.
         expect_longitude(t.x(), p, 1.09375, w);
         if (t.x() > 1.0 + 1e-6) { EXPECT_LE(longitude(p), 0.09375 + 1e-6) << "only after -Z " << w; }
       }},
      {"Hemisphere", 841, 1600, {-0.5, -0.5, -0.25}, {0.5, 0.5, 0.25},
       [](const point& p, const point& n, const point& t, const std::string& w) {
         EXPECT_LT(angle_degrees(n, p - point{0, 0, -0.25}), 2.0) << w;
         // The half turn seen from the centre (0, 0, -0.25) fills the whole width: the -X rim has
         // u 0, the middle facing +Z has 0.5 and the +X rim has 1.
         EXPECT_NEAR(t.x(), 0.5 + std::atan2(p.x(), p.z() + 0.25) / pi, 1e-6) << w;
         // The clamp keeps std::asin from giving NaN when rounding puts y slightly beyond 0.5.
         EXPECT_NEAR(t.y(), 0.5 + std::asin(std::clamp(2 * p.y(), -1.0, 1.0)) / pi, 1e-6) << w;
       }},
      {"Hemisphere ISO", 8101, 16000, {-0.5, -0.25, -0.5}, {0.5, 0.25, 0.5},
       [](const point& p, const point& n, const point& t, const std::string& w) {
         EXPECT_NEAR(math::length(p - point{0, -0.25, 0}), 0.5, 1e-6) << "on the sphere " << w;
         EXPECT_LT(angle_degrees(n, point{0, -0.25, 0} - p), 1.0) << "inward " << w;
         const auto expected = disc(p, 0.49054);
         EXPECT_NEAR(t.x(), expected[0], 1e-6) << w;
         EXPECT_NEAR(t.y(), expected[1], 1e-6) << w;
       }},
      {"Hemisphere LOLLY", 6401, 12672, {-0.5, -0.25, -0.5}, {0.5, 0.25, 0.5},
       [](const point& p, const point& n, const point& t, const std::string& w) {
         EXPECT_LT(angle_degrees(n, point{0, -0.25, 0} - p), 1.0) << "inward " << w;
         const auto expected = disc(p, 0.49258);
         EXPECT_NEAR(t.x(), expected[0], 1e-6) << w;
         EXPECT_NEAR(t.y(), expected[1], 1e-6) << w;
       }},
  };
  for (const shape& s : shapes) {
    const mesh_model* m = library()->find_model(s.name);
    ASSERT_NE(m, nullptr) << s.name;
    // Texture coordinates belong to halfedges, so one vertex on a seam can carry both u 0 and u 1
    // and needs no second copy.
    EXPECT_EQ(m->get_element_count(), s.vertices) << s.name << ": no vertex was copied";
    EXPECT_EQ(m->get_facet_count(), s.triangles) << s.name;
    EXPECT_LT(math::length(m->get_bbox_min() - s.low), 1e-6) << s.name;
    EXPECT_LT(math::length(m->get_bbox_max() - s.high), 1e-6) << s.name;
    // Counts the corners that were visited, so that the rules cannot pass by being applied to too
    // few of them; the cube must reach 3 * 12 = 36.
    int checked = 0;
    for (std::int32_t f = 0; f < m->get_facet_count(); ++f) {
      const point facet_normal = m->get_facet_normal(f);
      // Walks around the facet from its first halfedge; each halfedge stands for one corner with
      // its own normal and texture coordinate.
      for (mesh_model::element_circulator c(*m, m->get_mapped_index(f)); !c.done(); c.next()) {
        const std::string what = std::string(s.name) + " facet " + std::to_string(f);
        const std::int32_t ni = m->get_normal_index(*c);
        // An ASSERT, because the index is used for a lookup right below and a missing normal would
        // read outside the list.
        ASSERT_TRUE(ni >= 0 && ni < static_cast<std::int32_t>(m->get_normals().size())) << what;
        ASSERT_TRUE(m->has_texcoord(*c)) << what;
        const point& n = m->get_normals()[static_cast<std::size_t>(ni)];
        const point& p = m->get_vertex_position(m->get_halfedge_vertex(*c));
        s.rule(p, n, m->get_halfedge_texcoord(*c), what);
        // Counter-clockwise seen from the side the normals point to.
        if (math::length(facet_normal) > 0.0) { EXPECT_GT(math::dot(facet_normal, n), 0.0) << what; }
        ++checked;
      }
    }
    EXPECT_EQ(checked, 3 * s.triangles) << s.name;
  }
  // The plane's corner (-0.5, 0.5, 0) maps to (0, 1).
  const mesh_model* plane = library()->find_model("Plane");
  for (std::int32_t h = 0; h < plane->get_halfedge_count(); ++h)
    if (plane->has_texcoord(h) && plane->get_vertex_position(plane->get_halfedge_vertex(h)) == point{-0.5, 0.5, 0.0}) {
      EXPECT_EQ(plane->get_halfedge_texcoord(h), (point{0.0, 1.0, 0.0}));
    }
  // The dome disc's fall-off at the latitude-longitude dome's rows every 9 degrees.
  const mesh_model* lolly = library()->find_model("Hemisphere LOLLY");
  // Entry k belongs to 9 * k degrees from the pole. At 45 degrees k is 5, so the texture
  // coordinate must lie 0.49258 * 0.6321, about 0.3114, from the disc's middle.
  const std::vector<double> g{0, 0.1526, 0.2952, 0.4226, 0.5342, 0.6321, 0.7190, 0.7975, 0.8695, 0.9366, 1};
  int nodes = 0;
  for (std::int32_t h = 0; h < lolly->get_halfedge_count(); ++h) {
    if (!lolly->has_texcoord(h)) continue;
    // Moves the sphere's centre to the origin, so that y over the radius 0.5 is the cosine of the
    // angle from the pole.
    const point p = lolly->get_vertex_position(lolly->get_halfedge_vertex(h)) - point{0, -0.25, 0};
    const double theta = std::acos(std::clamp(p.y() / 0.5, -1.0, 1.0)) * 180 / pi;
    const double k = theta / 9.0;
    // Keeps only the rows that the table covers: 9 degrees gives k 1 and is checked, 10.8 degrees
    // gives 1.2 and is not. The pole is left out too.
    if (std::abs(k - std::round(k)) > 1e-6 || on_axis(p)) continue;
    const point& t = lolly->get_halfedge_texcoord(h);
    EXPECT_NEAR(std::hypot(t.x() - 0.5, t.y() - 0.5), 0.49258 * g[static_cast<std::size_t>(std::round(k))], 1e-6) << theta;
    ++nodes;
  }
  // Without a lower limit the loop would also pass if rounding or a changed grid let no corner
  // through its filter.
  EXPECT_GT(nodes, 1000);
}

// Every built-in shape is whole: each facet has an area, its winding agrees
// with the side its normals face, a closed shape has no border edge and
// encloses a positive volume, and an open one is open only along its rims.
TEST(model_library, built_in_shapes_are_whole) {
  library()->reload();
  struct shape {
    const char* name;
    bool closed;
    std::function<point(const point&)> outward;    // where the facets face, at a point
    std::function<bool(const point&)> on_rim;      // where an open shape may have border edges
  };
  const auto from_origin = [](const point& p) { return p; };
  // Drops the height, since a wall around the Y axis faces away from the axis whatever its slope;
  // the sign of the product is all that is needed.
  const auto from_axis = [](const point& p) { return point{p.x(), 0.0, p.z()}; };
  const auto up_z = [](const point&) { return point{0.0, 0.0, 1.0}; };
  const auto nowhere = [](const point&) { return false; };
  const auto at_y = [](std::vector<double> ys) {
    // The heights are captured by value because the returned function outlives the parameter ys.
    return [ys](const point& p) {
      return std::any_of(ys.begin(), ys.end(), [&](double y) { return std::abs(p.y() - y) < 1e-6; });
    };
  };
  const std::vector<shape> shapes{
      {"Cube", true, from_origin, nowhere},
      {"Cube Full", true, from_origin, nowhere},
      {"Sphere", true, from_origin, nowhere},
      {"Circle", false, up_z, [](const point& p) { return std::abs(math::length(p) - 1.0) < 1e-6; }},
      {"Plane", false, up_z,
       [](const point& p) { return std::abs(std::abs(p.x()) - 0.5) < 1e-6 || std::abs(std::abs(p.y()) - 0.5) < 1e-6; }},
      {"Cylinder", false, from_axis, at_y({-1.0, 1.0})},
      {"Cone", false, from_axis, at_y({-1.0})},
      {"Pyramid", false, from_axis, at_y({-1.0})},
      {"Hemisphere", false, [](const point& p) { return p - point{0, 0, -0.25}; },
       [](const point& p) { return std::abs(p.z() + 0.25) < 1e-6; }},
      {"Hemisphere ISO", false, [](const point& p) { return point{0, -0.25, 0} - p; }, at_y({-0.25})},
      {"Hemisphere LOLLY", false, [](const point& p) { return point{0, -0.25, 0} - p; }, at_y({-0.25})},
  };
  for (const shape& s : shapes) {
    const mesh_model* m = library()->find_model(s.name);
    ASSERT_NE(m, nullptr) << s.name;
    ASSERT_GT(m->get_facet_count(), 0) << s.name;
    // Sums the signed volumes of the tetrahedra between the origin and each facet. Facets wound
    // counter-clockwise from outside give a positive total, but it means a volume only for a
    // closed shape, so only those check it.
    double volume = 0.0;
    int wrong_way = 0, flat = 0;
    for (std::int32_t f = 0; f < m->get_facet_count(); ++f) {
      const std::vector<std::int32_t> v = m->get_facet_vertices(f);
      ASSERT_EQ(v.size(), 3u) << s.name << " facet " << f;
      const point a = m->get_vertex_position(v[0]), b = m->get_vertex_position(v[1]), c = m->get_vertex_position(v[2]);
      // The length of this cross product is twice the triangle's area, and its direction is the
      // side from which the corners run counter-clockwise.
      const point twice_area = math::cross(point(b - a), point(c - a));
      if (math::length(twice_area) / 2.0 <= 1e-9) ++flat;
      // The facet's middle stands for the whole facet. One without area gives a product of 0 and
      // so counts here as well as in flat.
      if (math::dot(twice_area, s.outward((a + b + c) / 3.0)) <= 0.0) ++wrong_way;
      volume += math::dot(a, math::cross(b, c)) / 6.0;
    }
    EXPECT_EQ(flat, 0) << s.name << ": facets without area";
    EXPECT_EQ(wrong_way, 0) << s.name << ": facets facing the wrong way";
    int border = 0, off_rim = 0;
    for (std::int32_t h = 0; h < m->get_halfedge_count(); ++h) {
      // A halfedge without a facet on its side has a negative facet index and marks a border.
      if (m->get_links(h).facet >= 0) continue;
      ++border;
      const point from = m->get_vertex_position(m->get_halfedge_vertex(h));
      // The two halves of an edge are stored next to each other, 6 with 7 for example, so flipping
      // the lowest bit gives the opposite half and with it the edge's other end.
      const point to = m->get_vertex_position(m->get_halfedge_vertex(h ^ 1));
      // Both ends must lie on the rim. Facets that do not share their vertices along a seam would
      // leave border edges up the wall, at heights between the rims.
      if (!s.on_rim(from) || !s.on_rim(to)) ++off_rim;
    }
    if (s.closed) {
      EXPECT_EQ(border, 0) << s.name << ": a closed shape has no border edge";
      EXPECT_GT(volume, 0.0) << s.name << ": its normals point out";
    } else {
      EXPECT_GT(border, 0) << s.name;
      EXPECT_EQ(off_rim, 0) << s.name << ": border edges away from the rim (a slit or a hole)";
    }
  }
}

TEST(model_library, each_library_holds_built_in_models_of_its_own) {
  library()->reload();
  model_library other;
  // Both libraries have gone through the same steps at this point, so any difference found below
  // lies in the models themselves.
  other.reload();
  for (const char* name : {"Sphere", "Hemisphere ISO", "Cube"}) {
    mesh_model* mine = library()->find_model(name);
    mesh_model* theirs = other.find_model(name);
    ASSERT_NE(mine, nullptr) << name;
    ASSERT_NE(theirs, nullptr) << name;
    EXPECT_NE(mine, theirs) << name;
    ASSERT_EQ(theirs->get_element_count(), mine->get_element_count()) << name;
    ASSERT_EQ(theirs->get_facet_count(), mine->get_facet_count()) << name;
    EXPECT_EQ(theirs->get_vertex_positions(), mine->get_vertex_positions()) << name;
    EXPECT_EQ(theirs->get_facet_vertices(theirs->get_facet_count() - 1),
              mine->get_facet_vertices(mine->get_facet_count() - 1)) << name;
    EXPECT_EQ(theirs->get_bbox_max(), mine->get_bbox_max()) << name;
    const point moved = mine->get_vertex_position(0) + point{1.0, 0.0, 0.0};
    // Changes the shared library's model; the other library would show the same move if both held
    // one object or one list of positions.
    mine->set_vertex_position(0, moved);
    EXPECT_NE(theirs->get_vertex_position(0), moved) << name << ": a change stays in its library";
  }
  // Undoes the moves made in the loop. The models are looked up by name again afterwards, not
  // through the loop's pointers.
  library()->reload();
  EXPECT_EQ(library()->find_model("Sphere")->get_vertex_positions(), other.find_model("Sphere")->get_vertex_positions())
      << "a reload builds the models afresh";
}

TEST(model_library, adding_replaces_by_name_and_lists_loaded_models_only) {
  library()->reload();
  const std::size_t count = library()->get_model_count();
  auto first = std::make_shared<mesh_model>();
  // The name is set before the model is added, since replacement goes by name. The new Sphere is
  // an empty mesh, so it cannot be mistaken for the built-in one.
  library()->name_model(*first, "Sphere");
  library()->add_model(first);
  EXPECT_EQ(library()->get_model_count(), count) << "the built-in Sphere was replaced";
  std::vector<std::string> names = library()->get_model_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Sphere"), 1);
  // The replacing model does not take the old place in the list but goes to its end.
  EXPECT_EQ(names.back(), "Sphere");
  // The library keeps the very object it was given, not a copy.
  EXPECT_EQ(library()->find_model("Sphere"), first.get());
  library()->add_model(nullptr);
  EXPECT_EQ(library()->get_model_count(), count);

  // Sub-models: named model.file, unique in the library, never counted.
  auto m = std::make_shared<mesh_model>();
  // Both children carry the same file name on purpose, to bring out the suffix: the first becomes
  // M.P, the second M.P_1.
  for (int i = 0; i < 2; ++i) {
    auto sub = std::make_shared<mesh_model>();
    sub->file_name = "P";
    m->add_child(sub);
  }
  library()->name_model(*m, "M");
  library()->add_model(m);
  // Three meshes come in but the count grows by one, although find_model also reaches the children
  // by their full names.
  EXPECT_EQ(library()->get_model_count(), count + 1);
  EXPECT_EQ(m->get_children()[0]->name, "M.P");
  EXPECT_EQ(m->get_children()[1]->name, "M.P_1");
  EXPECT_EQ(library()->find_model("M.P_1"), m->get_children()[1]);
  names = library()->get_model_names();
  EXPECT_EQ(names.back(), "M");
  EXPECT_EQ(std::count(names.begin(), names.end(), "M.P"), 0);
  library()->remove_model("M");
  EXPECT_EQ(library()->find_model("M"), nullptr);
  EXPECT_EQ(library()->get_model_count(), count);
}

TEST(model_library, folders_load_their_model_files_once) {
  library()->reload();
  const std::size_t count = library()->get_model_count();
  scratch_folder folder;
  {
    // The file's model keeps its extension in the name, so Sphere.obj and the built-in Sphere
    // stand side by side and neither replaces the other.
    std::ofstream(folder.file("Sphere.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // Two objects with three vertices each; OBJ indices run through the whole file, so the second
    // face is 4 5 6.
    std::ofstream(folder.file("stage.obj")) << "o P\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                                            << "o Q\nv 0 0 1\nv 1 0 1\nv 0 1 1\nf 4 5 6\n";
    std::ofstream(folder.file("notes.txt")) << "not a model\n";
    std::filesystem::create_directories(folder.path / "below");
    std::ofstream(folder.file("below/deep.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  }
  library()->add_folder(folder.path.string());
  EXPECT_EQ(library()->get_model_count(), count + 2) << "only the model files directly in the folder";
  const mesh_model* file_sphere = library()->find_model("Sphere.obj");
  ASSERT_NE(file_sphere, nullptr);
  EXPECT_EQ(file_sphere->get_element_count(), 3);
  EXPECT_EQ(library()->find_model("Sphere")->get_element_count(), 482) << "the built-in stays";
  const mesh_model* stage = library()->find_model("stage.obj");
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->get_child_count(), 0u) << "an OBJ file's objects are one mesh";
  EXPECT_EQ(stage->get_facet_count(), 2);

  // Removing one model first makes a second load visible: if the listed folder were read again,
  // Sphere.obj would be back.
  library()->remove_model("Sphere.obj");
  library()->add_folder(folder.path.string());
  EXPECT_EQ(library()->find_model("Sphere.obj"), nullptr) << "a listed folder is not loaded again";
  const std::vector<std::string> folders = library()->get_folders();
  EXPECT_EQ(folders.front(), "models");
  EXPECT_EQ(std::count(folders.begin(), folders.end(), folder.path.string()), 1);

  const std::size_t before = library()->get_model_count();
  library()->add_folder(folder.file("missing"));
  EXPECT_EQ(library()->get_model_count(), before) << "a missing folder adds nothing";
  // A reload loads every listed folder again.
  library()->reload();
  EXPECT_NE(library()->find_model("Sphere.obj"), nullptr);
  EXPECT_NE(library()->find_model("stage.obj"), nullptr);
}

}  // namespace
}  // namespace oxel::sg

namespace oxel::sg {
namespace {

// Which reader a file reaches: by its lower-cased extension only.
TEST(model_library, files_reach_their_reader_by_extension) {
  scratch_folder folder;
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  // A model block without a mesh. The last three of the transform's nine numbers are its position,
  // and the reader makes one vertex from it.
  const std::string xsi_point = "xsi 0360txt 0032\n\nSI_Model MDL-a {\n SI_Transform SRT-a {\n 1,\n 1,\n 1,\n 0,\n"
                                " 0,\n 0,\n 1,\n 2,\n 3,\n }\n}\n";
  // The triangle text is valid OBJ in each row that uses it, so a row with -1 shows that the name
  // alone decides: no extension, a shortened one or .txt is refused whatever the file holds.
  const struct {
    const char* name;
    std::string text;
    int vertices;  // -1: not loaded
  } cases[] = {{"STAGE.OBJ", triangle, 3},        {"stage.obj", triangle, 3},     {"stage", triangle, -1},
               {"stage.ob", triangle, -1},        {"scan.rng", xsi_point, 1},     {"scan.XSI", xsi_point, 1},
               {"cloud.xyz", "1 2 3 0 0 0\n", 1}, {"notes.txt", triangle, -1},    {"points.dxf", "AcDbPoint\n10\n1\n20\n2\n30\n3\n", 1}};
  for (const auto& c : cases) {
    std::ofstream(folder.file(c.name)) << c.text;
    auto model = library()->load_model(folder.file(c.name));
    if (c.vertices < 0) {
      EXPECT_EQ(model, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(model, nullptr) << c.name;
    EXPECT_EQ(model->name, c.name);
    EXPECT_EQ(model->get_element_count(), c.vertices) << c.name;
  }
  mesh_model untouched;
  untouched.add_vertex({1.0, 2.0, 3.0});
  EXPECT_FALSE(model_serializers::read_model_file("", untouched));
  EXPECT_EQ(untouched.get_element_count(), 1) << "an empty path leaves the model as it is";
}

TEST(model_library, loading_a_file_again_replaces_its_model) {
  // Runs before the folder is made. The scratch path may still be listed from the folder test, and
  // a reload after the files were written would then load them by itself.
  library()->reload();
  scratch_folder folder;
  std::ofstream(folder.file("again.obj")) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  library()->add_model(library()->load_model(folder.file("again.obj")));
  // Opening the file again empties it first. The new text has two faces instead of one, which
  // tells below which of the two loads the library holds.
  std::ofstream(folder.file("again.obj")) << "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 2 2 0\nf 1 2 3\nf 2 4 3\n";
  library()->add_model(library()->load_model(folder.file("again.obj")));
  const std::vector<std::string> names = library()->get_model_names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "again.obj"), 1);
  EXPECT_EQ(library()->find_model("again.obj")->get_facet_count(), 2);
  EXPECT_EQ(names.front(), "Null") << "the built-in names come first";
  // Leaves the shared library without a model whose file is about to be removed.
  library()->remove_model("again.obj");
}

}  // namespace
}  // namespace oxel::sg
