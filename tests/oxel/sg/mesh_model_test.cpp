/*
 * Checks a halfedge mesh against results worked out by hand: small meshes are built from vertex
 * and corner lists, one operation is run on them, and counts, links, positions and bounds are
 * compared. Halfedges come in pairs, so h ^ 1 is the twin of h, and a facet of -1 marks the
 * border. Walks start a circulator at a halfedge, often the one get_mapped_index gives for a
 * facet. The link check runs again after changes to the topology, because wrong links can go with
 * right counts. The last test uses the file reader and a temporary folder.
 */
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_serializers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>
#include <tuple>
#include <vector>

namespace oxel::sg {
namespace {

using point = mesh_model::point;

// Builds a model from positions and polygons; every corner gets normal 0
// (0, 0, 1) when `with_normal`.
std::shared_ptr<mesh_model> make(const std::vector<point>& positions, const std::vector<std::vector<int>>& polygons,
                                 bool with_normal = false) {
  auto m = std::make_shared<mesh_model>();
  for (const point& p : positions) m->add_vertex(p);
  // The one normal goes in before the polygon loop, so the index 0 that the corners get below
  // already names an entry.
  if (with_normal) m->get_normals().push_back({0.0, 0.0, 1.0});
  for (const auto& polygon : polygons) {
    // The facet number comes from add_polygon and not from the place in the list: a refused
    // polygon gives a negative value and its corners are left alone.
    const std::int32_t f = m->add_polygon(std::vector<std::int32_t>(polygon.begin(), polygon.end()));
    if (f < 0 || !with_normal) continue;
    for (mesh_model::element_circulator c(*m, m->get_mapped_index(f)); !c.done(); c.next()) m->set_normal_index(*c, 0);
  }
  return m;
}

// Every halfedge ring is closed, the twin of each halfedge starts where it ends.
void expect_consistent(const mesh_model& m) {
  for (std::int32_t h = 0; h < m.get_halfedge_count(); ++h) {
    const auto& l = m.get_links(h);
    // An ASSERT, because the lines below use l.next as an index.
    ASSERT_TRUE(m.is_valid_halfedge(l.next)) << h;
    EXPECT_EQ(m.get_links(l.next).previous, h) << h;
    // For h running from a to b, the twin starts at b and so does the halfedge after h; both must
    // name the same vertex.
    EXPECT_EQ(m.get_links(h ^ 1).origin, m.get_links(l.next).origin) << "twin origin is the target of " << h;
    // Border halfedges are left out here; their own ring is walked in the test below.
    if (l.facet >= 0) { EXPECT_EQ(m.get_links(l.next).facet, l.facet) << h; }
  }
  for (std::int32_t f = 0; f < m.get_facet_count(); ++f) EXPECT_GE(m.get_facet_degree(f), 3) << f;
}

TEST(mesh_model, building_facets_shares_edges_links_borders_and_splits_non_manifold_edges) {
  auto m = make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {});
  // Corner 1 is named twice, and the next polygon has two corners. Both must be refused before any
  // edge is made, which the zero halfedge count shows.
  EXPECT_EQ(m->add_triangle(0, 1, 1), -1);
  EXPECT_EQ(m->add_polygon({0, 1}), -1);
  EXPECT_EQ(m->get_facet_count(), 0);
  EXPECT_EQ(m->get_halfedge_count(), 0);

  ASSERT_EQ(m->add_triangle(0, 1, 2), 0);
  ASSERT_EQ(m->add_triangle(0, 2, 3), 1);
  // Two triangles have 3 + 3 sides and share one, so 5 edges and 10 halfedges.
  EXPECT_EQ(m->get_edge_count(), 5) << "the diagonal once";
  expect_consistent(*m);
  // The shared edge 0-2: its two halfedges carry the two facets.
  std::set<std::int32_t> diagonal_facets;
  int border = -1;
  for (std::int32_t h = 0; h < m->get_halfedge_count(); ++h) {
    const auto& l = m->get_links(h);
    const std::int32_t to = m->get_links(h ^ 1).origin;
    // Both directions are tested, since the loop meets the edge once from 0 to 2 and once from 2
    // to 0.
    if ((l.origin == 0 && to == 2) || (l.origin == 2 && to == 0)) diagonal_facets.insert(l.facet);
    if (l.facet < 0) border = h;
  }
  EXPECT_EQ(diagonal_facets, (std::set<std::int32_t>{0, 1}));
  ASSERT_GE(border, 0);
  // The border halfedges form one ring of four.
  int ring = 0;
  // Of the 10 halfedges 6 lie on the two triangles, which leaves 4 for the border. Starting at any
  // one of them must visit the others and come back.
  for (mesh_model::element_circulator c(*m, border); !c.done(); c.next()) {
    EXPECT_EQ(m->get_links(*c).facet, -1);
    ++ring;
  }
  EXPECT_EQ(ring, 4);
  for (std::int32_t v = 0; v < 4; ++v)
    EXPECT_EQ(m->get_links(m->get_vertex_halfedge(v)).facet, -1) << "a border vertex keeps a border halfedge";

  // A third facet on the edge 0-2 goes onto three new copies.
  m->add_vertex({0.5, 0.5, 1.0});
  // Counted after vertex 4 is in, so `before` is 5 and the copies are vertices 5, 6 and 7.
  const std::int32_t before = m->get_element_count();
  // Both halfedges of 0-2 already carry a facet, so there is no free side left for this triangle.
  // It is still accepted, but with corners of its own.
  ASSERT_GE(m->add_triangle(0, 2, 4), 0);
  EXPECT_EQ(m->get_element_count(), before + 3);
  // The copies follow the order of the corners given: 5 lies on 0, 6 on 2 and 7 on 4.
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(m->get_vertex_position(before + k), m->get_vertex_position(std::vector<int>{0, 2, 4}[k]));
  expect_consistent(*m);
}

TEST(mesh_model, a_fan_closed_around_a_vertex_relinks_its_border) {
  // Four triangles around a centre, added out of order so that the last one
  // closes two existing edges.
  auto m = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 3, 4}, {0, 2, 3}, {0, 4, 1}});
  // The first two triangles touch only at the centre, which leaves two gaps in the border there.
  // {0, 2, 3} fills one gap and {0, 4, 1} the other, between the spokes 0-4 and 0-1 that exist by
  // then.
  EXPECT_EQ(m->get_facet_count(), 4);
  EXPECT_EQ(m->get_element_count(), 5) << "no copies";
  // Four spokes and four rim edges; a spoke that was not found again would raise this number.
  EXPECT_EQ(m->get_edge_count(), 8);
  expect_consistent(*m);
  // While a vertex is on the border it keeps a border halfedge, so a facet here means that the
  // last gap was closed in the links as well.
  EXPECT_GE(m->get_links(m->get_vertex_halfedge(0)).facet, 0) << "the centre is inner";
}

bool strictly_inside(const point& a, const point& b, const point& c, const point& x) {
  // Twice the signed area of p, q, r, positive when r is to the left of the line from p to q. A
  // point on a side or corner gives about 0 and does not count as inside. A clockwise triangle
  // contains nothing by this test, so the caller checks the normal separately.
  const auto side = [](const point& p, const point& q, const point& r) {
    return (q.x() - p.x()) * (r.y() - p.y()) - (q.y() - p.y()) * (r.x() - p.x());
  };
  return side(a, b, x) > 1e-12 && side(b, c, x) > 1e-12 && side(c, a, x) > 1e-12;
}

TEST(mesh_model, concave_facets_become_triangles_and_convex_ones_stay) {
  struct l_case {
    std::vector<point> corners;
    double area;
    bool all_upright;  // the symmetric L leaves a sliver of no area along its diagonal
  };
  // The areas are 2 x 1 + 1 x 1 = 3 and 3 x 1 + 1 x 1 = 4. In the first L the corners (2, 0), (1,
  // 1) and (0, 2) lie on one line, in the second the matching three do not.
  const std::vector<l_case> cases{
      {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 3.0, false},
      {{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 4.0, true},
  };
  for (const l_case& l : cases) {
    auto m = make(l.corners, {{0, 1, 2, 3, 4, 5}});
    EXPECT_TRUE(m->is_facet_concave(0));
    m->triangulate_concave_faces();
    // A ring of 6 corners is cut into 6 - 2 = 4 triangles; the loop below relies on this count.
    ASSERT_EQ(m->get_facet_count(), 4);
    expect_consistent(*m);
    double area = 0.0;
    for (std::int32_t f = 0; f < 4; ++f) {
      const auto ring = m->get_facet_vertices(f);
      ASSERT_EQ(ring.size(), 3u);
      const point& a = l.corners[static_cast<std::size_t>(ring[0])];
      const point& b = l.corners[static_cast<std::size_t>(ring[1])];
      const point& c = l.corners[static_cast<std::size_t>(ring[2])];
      // A triangle with another corner of the L inside would reach across the notch or over a
      // neighbouring piece.
      for (const point& x : l.corners) EXPECT_FALSE(strictly_inside(a, b, c, x)) << "facet " << f;
      const point n = m->get_facet_normal(f);
      // Zero is let through for the sliver without area; a negative z would mean that the corner
      // order was reversed.
      EXPECT_GE(n.z(), 0.0) << "no piece is turned over";
      if (l.all_upright) { EXPECT_EQ(n, (point{0.0, 0.0, 1.0})) << f; }
      // The length drops the sign, so overlapping or overturned pieces add to the sum instead of
      // cancelling, and the total would exceed the area of the L.
      area += 0.5 * math::length(math::cross(b - a, c - a));
    }
    EXPECT_DOUBLE_EQ(area, l.area) << "the pieces cover the L";
  }

  std::vector<point> pentagon;
  // The step is about a fifth of a full turn in radians, which gives a regular, convex pentagon.
  for (int i = 0; i < 5; ++i) pentagon.push_back({std::cos(i * 1.2566), std::sin(i * 1.2566), 0.0});
  auto convex = make(pentagon, {{0, 1, 2, 3, 4}});
  EXPECT_FALSE(convex->is_facet_concave(0));
  convex->triangulate_concave_faces();
  EXPECT_EQ(convex->get_facet_count(), 1);
  EXPECT_EQ(convex->get_facet_degree(0), 5);
}

TEST(mesh_model, normals_boxes_clear_and_copies) {
  auto square = make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  EXPECT_EQ(square->get_facet_normal(0), (point{0.0, 0.0, 1.0}));
  EXPECT_EQ(square->get_facet_normal(7), (point{0.0, 0.0, 0.0})) << "an invalid facet";
  // The corner of the unit square spans a triangle of area 0.5, and the vector points along the
  // facet normal.
  EXPECT_EQ(square->get_corner_area_vector(square->get_mapped_index(0)), (point{0.0, 0.0, 0.5}));
  // These entries are not set on any corner, yet the bounds below cover them: from 0.25 to 0.75 in
  // the first coordinate and from 0.25 to 0.5 in the second.
  square->get_texcoords() = {{0.25, 0.25, 0.0}, {0.75, 0.5, 0.0}};
  square->compute_bounding_box();
  EXPECT_EQ(square->get_bbox_min(), (point{0, 0, 0}));
  EXPECT_EQ(square->get_bbox_max(), (point{1, 1, 0}));
  EXPECT_EQ(square->get_center(), (point{0.5, 0.5, 0}));
  // The distance from the centre (0.5, 0.5, 0) to a corner, the root of 0.25 + 0.25.
  EXPECT_DOUBLE_EQ(square->get_radius(), std::sqrt(0.5));
  EXPECT_EQ(square->get_texcoord_bounds().get_origin(), (math::vector<2, double>{0.25, 0.25}));
  EXPECT_EQ(square->get_texcoord_bounds().get_size(), (math::vector<2, double>{0.5, 0.25}));

  // Without vertices the box shrinks to the origin, but the radius is 1 and not 0.
  mesh_model empty;
  empty.compute_bounding_box();
  EXPECT_EQ(empty.get_bbox_min(), (point{0, 0, 0}));
  EXPECT_EQ(empty.get_bbox_max(), (point{0, 0, 0}));
  EXPECT_EQ(empty.get_radius(), 1.0);

  // Asking for the colours creates the attribute, so the later checks for its absence use
  // has_color_attribute and not this getter.
  square->get_vertex_colours()[2] = {255.0, 0.0, 0.0};
  square->add_child(std::make_shared<mesh_model>());
  square->clear();
  EXPECT_FALSE(square->has_color_attribute());
  EXPECT_EQ(square->get_element_count(), 0);
  EXPECT_EQ(square->get_facet_count(), 0);
  EXPECT_EQ(square->get_child_count(), 0u);
  EXPECT_TRUE(square->get_texcoords().empty());
  EXPECT_EQ(square->get_radius(), 1.0);
  square->add_vertex({1, 2, 3});
  square->add_vertex({4, 5, 6});
  EXPECT_EQ(square->get_vertex_colours()[1], (point{0, 0, 0})) << "a new colour attribute";

  // Copies keep positions and colours; the copy is not on any facet.
  auto coloured = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  coloured->get_vertex_colours()[1] = {1.0, 2.0, 3.0};
  // The copy takes the next free number, 3, after the three vertices of the triangle.
  const auto copies = coloured->duplicate_vertices({1});
  ASSERT_EQ(copies, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(coloured->get_vertex_position(3), (point{1, 0, 0}));
  EXPECT_EQ(coloured->get_vertex_colours()[3], (point{1, 2, 3}));
  EXPECT_EQ(coloured->get_vertex_halfedge(3), -1);

  mesh_model moved;
  math::matrix<4, 4, double> shift = math::matrix<4, 4, double>::identity();
  // The translation is in the last column. Vertex 1 at (1, 0, 0) becomes (11, 0, 0) with w = 2, so
  // (5.5, 0, 0) after the division.
  shift(0, 3) = 10.0;
  shift(3, 3) = 2.0;  // divided by w
  moved.append_transformed(*coloured, shift);
  // Appended twice to show the offset: the source has 4 vertices with its loose copy, so its
  // vertex 1 is found again as 5 and its facet {0, 1, 2} as {4, 5, 6}.
  moved.append_transformed(*coloured, shift);
  EXPECT_EQ(moved.get_element_count(), 8);
  EXPECT_EQ(moved.get_facet_count(), 2);
  EXPECT_EQ(moved.get_vertex_position(5), (point{5.5, 0, 0}));
  EXPECT_EQ(moved.get_facet_vertices(1), (std::vector<std::int32_t>{4, 5, 6}));
  EXPECT_FALSE(moved.has_color_attribute());
}

TEST(mesh_model, assigned_geometry_is_the_source_mesh_and_grows_on_its_own) {
  // Two facets on a shared edge, normals and texture coordinates on the corners.
  auto source = make({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 1}, {3, 3, 0}}, {{0, 1, 2, 3}, {1, 4, 2}}, true);
  // One entry, set on one corner only, so the comparison below covers corners with and without
  // texture coordinates.
  source->get_texcoords() = {{0.5, 0.25, 0.0}};
  source->set_texcoord_index(source->get_mapped_index(1), 0);
  source->get_vertex_colours()[1] = {9.0, 9.0, 9.0};
  // Done on the source before the assignment. The copy is never asked to compute its box, so the
  // bounds checked below must have come over with the geometry.
  source->compute_bounding_box();

  mesh_model copy;
  // A vertex and a child that must be gone afterwards; if the assignment appended, the counts
  // would be one too high.
  copy.add_vertex({7, 7, 7});
  copy.add_child(std::make_shared<mesh_model>());
  copy.assign_geometry(*source);
  // The counts are asserted first, because the loops below index both meshes with the same
  // numbers.
  ASSERT_EQ(copy.get_element_count(), source->get_element_count());
  ASSERT_EQ(copy.get_halfedge_count(), source->get_halfedge_count());
  EXPECT_EQ(copy.get_edge_count(), source->get_edge_count());
  ASSERT_EQ(copy.get_facet_count(), 2);
  for (std::int32_t v = 0; v < copy.get_element_count(); ++v) {
    EXPECT_EQ(copy.get_vertex_position(v), source->get_vertex_position(v)) << v;
    EXPECT_EQ(copy.get_vertex_halfedge(v), source->get_vertex_halfedge(v)) << v;
  }
  for (std::int32_t h = 0; h < copy.get_halfedge_count(); ++h) {
    const auto& a = copy.get_links(h);
    const auto& b = source->get_links(h);
    // The links must agree number for number; a mesh of the same shape with other halfedge numbers
    // would not pass.
    EXPECT_EQ(std::tie(a.facet, a.origin, a.next, a.previous), std::tie(b.facet, b.origin, b.next, b.previous)) << h;
    EXPECT_EQ(copy.get_normal_index(h), source->get_normal_index(h)) << h;
    EXPECT_EQ(copy.get_texcoord_index(h), source->get_texcoord_index(h)) << h;
  }
  for (std::int32_t f = 0; f < 2; ++f) EXPECT_EQ(copy.get_facet_vertices(f), source->get_facet_vertices(f)) << f;
  EXPECT_EQ(copy.get_normals(), source->get_normals());
  EXPECT_EQ(copy.get_texcoords(), source->get_texcoords());
  EXPECT_EQ(copy.get_bbox_min(), (point{0, 0, 0}));
  EXPECT_EQ(copy.get_bbox_max(), (point{3, 3, 1}));
  EXPECT_EQ(copy.get_radius(), source->get_radius());
  EXPECT_EQ(copy.get_child_count(), 0u) << "what the model held before is gone";
  EXPECT_FALSE(copy.has_color_attribute()) << "colours stay with the source";
  expect_consistent(copy);

  // The copy is a mesh of its own: a facet on its border shares the edge.
  copy.set_vertex_position(0, {-1, -1, -1});
  const std::int32_t below = copy.add_vertex({1, -1, 0});
  const std::int32_t edges = copy.get_edge_count();
  // Facet 0 runs from 0 to 1 and this triangle from 1 to 0, so it takes the free side of that
  // edge. New are only the edges from 0 to `below` and from `below` to 1.
  EXPECT_EQ(copy.add_triangle(0, below, 1), 2);
  EXPECT_EQ(copy.get_edge_count(), edges + 2) << "the edge 0-1 is shared";
  expect_consistent(copy);
  // The copy has been moved and extended by now, so shared storage would show up in the source
  // here.
  EXPECT_EQ(source->get_vertex_position(0), (point{0, 0, 0}));
  EXPECT_EQ(source->get_facet_count(), 2);
  EXPECT_EQ(source->get_element_count(), 5);
  expect_consistent(*source);
}

TEST(mesh_model, border_ribbons_lie_in_the_plane_on_the_inner_side) {
  auto square = make({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, true);
  const auto ribbons = square->make_border_ribbons(0.1f, 0.5f);
  // Each of the 4 border edges gives two triangles, 6 vertices.
  ASSERT_EQ(ribbons.size(), 4u * 6u);
  for (std::size_t e = 0; e < 4; ++e) {
    // Entries 0 and 1 of a group lie on the edge, 2 is the inner point beside a, and 5 the one
    // beside b.
    const auto* t = &ribbons[e * 6];
    const point a{t[0].position[0], t[0].position[1], t[0].position[2]};
    const point b{t[1].position[0], t[1].position[1], t[1].position[2]};
    const point ao{t[2].position[0], t[2].position[1], t[2].position[2]};
    const point bo{t[5].position[0], t[5].position[1], t[5].position[2]};
    const point d = math::normalized(point(b - a));
    // For the edge from (0, 0, 0) to (1, 0, 0), d is +x and n x d is +y, which points into the
    // square.
    const point side = math::cross(point{0, 0, 1}, d);
    EXPECT_NEAR(math::length(ao - a), 0.1, 1e-6);
    EXPECT_NEAR(math::dot(ao - a, side), 0.1, 1e-6) << "on the side n x d";
    EXPECT_NEAR(math::dot(bo - b, side), 0.1, 1e-6);
    EXPECT_EQ(ao.z(), 0.0);
    EXPECT_EQ(bo.z(), 0.0);
    EXPECT_EQ(t[0].colour[3], 0.5f);
    EXPECT_EQ(t[2].colour[3], 0.0f) << "fades away from the edge";
    // n x d points into the square from every edge of its counter-clockwise ring.
    const point mid = (a + b) * 0.5 + side * 0.1;
    EXPECT_TRUE(mid.x() > 0.0 && mid.x() < 1.0 && mid.y() > 0.0 && mid.y() < 1.0) << e;
  }
  // The tetrahedron has 6 edges, each run through once in both directions by its 4 faces, so no
  // halfedge is left without a facet.
  auto closed = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}});
  EXPECT_TRUE(closed->make_border_ribbons(0.1f, 1.0f).empty()) << "a closed mesh has no border";
}

TEST(mesh_model, a_read_file_has_its_concave_faces_cut_and_its_bounds_computed) {
  // The process id keeps test programs that run at the same time out of each other's files.
  const auto folder = std::filesystem::temp_directory_path() / ("mesh_model_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    // An L-shaped polygon with texture coordinates: triangulated on reading.
    std::ofstream(folder / "l.obj") << "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\n"
                                    << "vt 0 0\nvt 1 0\nvt 1 0.5\nvt 0.5 0.5\nvt 0.5 1\nvt 0 1\n"
                                    << "f 1/1 2/2 3/3 4/4 5/5 6/6\n";
    // The file exists, so the refusal below is not caused by a missing file. The streams are
    // temporaries: each is closed at the end of its statement, before anything is read.
    std::ofstream(folder / "same.ply") << "ply\nformat ascii 1.0\nend_header\n";
  }
  mesh_model l;
  ASSERT_TRUE(model_serializers::read_model_file((folder / "l.obj").string(), l));
  EXPECT_EQ(l.get_element_count(), 6);
  EXPECT_EQ(l.get_facet_count(), 4) << "the concave face is cut into triangles";
  EXPECT_EQ(l.get_bbox_max(), (point{2, 2, 0}));
  for (std::int32_t f = 0; f < l.get_facet_count(); ++f)
    for (mesh_model::element_circulator c(l, l.get_mapped_index(f)); !c.done(); c.next()) {
      // Each vt entry is half its vertex position, for example (1, 2) with (0.5, 1). A corner can
      // therefore be checked from its position, whichever triangle it ended up in.
      ASSERT_TRUE(l.has_texcoord(*c));
      const point& p = l.get_vertex_position(l.get_halfedge_vertex(*c));
      EXPECT_EQ(l.get_halfedge_texcoord(*c), (point{p.x() / 2.0, p.y() / 2.0, 0.0})) << "corners keep their entries";
    }
  EXPECT_EQ(l.get_texcoord_bounds().get_size(), (math::vector<2, double>{1.0, 1.0}));

  mesh_model other;
  EXPECT_FALSE(model_serializers::read_model_file((folder / "same.ply").string(), other)) << "not one of the read extensions";
  EXPECT_FALSE(model_serializers::read_model_file((folder / "missing.obj").string(), other));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace oxel::sg
