// The mesh surface sampler, the facet normals, the removal of a model from
// the library by name and the receiver's event parameter callback.
#include "oxel/sg/mesh_sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {
namespace {

using vec3 = math::vector<3, double>;

// Two triangles side by side in z = 0: the left one of area 1, the right one
// of area 3.
std::unique_ptr<mesh_model> two_triangles() {
  // The left triangle has sides 1 and 2 at its right angle, the right one 2 and 3, so the areas
  // are 1 and 3 of 4. They meet only at vertex 1.
  auto m = std::make_unique<mesh_model>();
  m->add_vertex({0.0, 0.0, 0.0});
  m->add_vertex({1.0, 0.0, 0.0});
  m->add_vertex({0.0, 2.0, 0.0});
  m->add_vertex({3.0, 0.0, 0.0});
  m->add_vertex({1.0, 3.0, 0.0});
  m->add_triangle(0, 1, 2);
  m->add_triangle(1, 3, 4);
  return m;
}

TEST(mesh_sampler, a_model_without_facets_gives_vertex_and_edge_samples_thinned_to_n) {
  mesh_model line;
  line.add_vertex({0.0, 0.0, 0.0});
  line.add_vertex({2.0, 0.0, 0.0});
  line.add_vertex({2.0, 4.0, 0.0});
  line.new_edge(0, 1);
  line.new_edge(1, 2);
  // The sampler is given a plain pointer and get_point later works from references to vertices, so
  // the model has to stay alive as long as the sampler is used.
  mesh_sampler sampler(&line);
  // Far more is asked for than there is: with no facets to draw from, the count stays at 3 + 2.
  sampler.sample(100);
  ASSERT_EQ(sampler.samples.size(), 5u) << "three vertices and two edges, no facet samples";
  // A vertex sample is a single reference with the full weight. The vertices come first, so the
  // edges start at index 3.
  EXPECT_EQ(sampler.samples[0].size(), 1u);
  EXPECT_DOUBLE_EQ(sampler.samples[0][0].weight, 1.0);
  EXPECT_EQ(sampler.get_point(sampler.samples[3]), (vec3{1.0, 0.0, 0.0})) << "the middle of the first edge";
  EXPECT_EQ(sampler.get_point(sampler.samples[4]), (vec3{2.0, 2.0, 0.0}));
  // The seed makes the draw repeatable. Which samples survive the thinning is left open; just
  // their number is checked.
  std::srand(7);
  sampler.sample(3);
  EXPECT_EQ(sampler.samples.size(), 3u);
}

TEST(mesh_sampler, the_facet_table_ends_at_one_and_every_r_finds_a_record) {
  auto m = two_triangles();
  mesh_sampler sampler(m.get());
  const auto table = sampler.build_face_area_table();
  ASSERT_EQ(table.size(), 2u);
  // The fractions are running sums of area: 1 / 4 after the left triangle, then (1 + 3) / 4.
  EXPECT_DOUBLE_EQ(table[0].fraction, 0.25);
  EXPECT_DOUBLE_EQ(table[1].fraction, 1.0);
  // The extremes of the generator: r = 0 and r = 1 both find a record.
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    std::srand(seed);
    const std::size_t before = sampler.samples.size();
    sampler.add_random_facet_sample(table);
    EXPECT_EQ(sampler.samples.size(), before + 1) << "seed " << seed;
  }
  // A record for r exactly 1 exists too: the last one.
  const auto last = std::lower_bound(table.begin(), table.end(), 1.0,
                                     [](const mesh_sampler::facet_record& r, double x) { return r.fraction < x; });
  // lower_bound stops at the first fraction that is not below r. If rounding left the last one
  // just under 1, the search for r = 1 would run off the end.
  EXPECT_NE(last, table.end());
}

TEST(mesh_sampler, facet_samples_fall_in_triangles_in_proportion_to_their_area) {
  const unsigned seed = 1154;
  std::srand(seed);
  auto m = two_triangles();
  mesh_sampler sampler(m.get());
  const auto table = sampler.build_face_area_table();
  const int count = 4000;
  int left = 0;
  for (int i = 0; i < count; ++i) {
    sampler.add_random_facet_sample(table);
    const mesh_sampler::sample_refs& s = sampler.samples.back();
    ASSERT_EQ(s.size(), 3u);
    double total = 0.0;
    for (const auto& c : s) {
      // A weight on a side of the triangle may come out slightly below 0 through rounding, hence
      // the small margin.
      EXPECT_GE(c.weight, -1e-12);
      total += c.weight;
    }
    EXPECT_NEAR(total, 1.0, 1e-12);
    const vec3 p = sampler.get_point(s);
    // Inside the left triangle: x >= 0, y >= 0, 2x + y <= 2.
    if (s[0].vertex == 0) {
      // Vertex 0 belongs to the left triangle alone, so a first reference to it tells which
      // triangle was drawn.
      ++left;
      EXPECT_LE(2.0 * p.x() + p.y(), 2.0 + 1e-9) << "seed " << seed;
    }
  }
  // A quarter of the area: 1000 expected; the standard deviation is about 27,
  // so 4 sigma is 110.
  EXPECT_NEAR(left, count / 4, 110) << "seed " << seed;
  // The driver fills up to n with facet samples: 5 vertices + 5 edges + 10.
  sampler.sample(20);
  // The 4000 samples taken above do not add to this: sample() leaves exactly the number asked for.
  EXPECT_EQ(sampler.samples.size(), 20u);
}

TEST(mesh_sampler, a_square_of_area_four_fans_into_two_halves) {
  mesh_model square;
  for (const vec3& p : {vec3{0.0, 0.0, 0.0}, vec3{2.0, 0.0, 0.0}, vec3{2.0, 2.0, 0.0}, vec3{0.0, 2.0, 0.0}})
    square.add_vertex(p);
  square.add_quad(0, 1, 2, 3);
  mesh_sampler sampler(&square);
  const auto table = sampler.build_face_area_table();
  // The quad counts as the two triangles 0, 1, 2 and 0, 2, 3, each with area 2 of 4.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_DOUBLE_EQ(table[0].fraction, 0.5);
  EXPECT_DOUBLE_EQ(table[1].fraction, 1.0);
  // Each triangle's corners, third to first: the fan from the first corner.
  EXPECT_EQ(square.get_halfedge_vertex(table[0].first), 0);
  // A record holds halfedges and not vertices, so the corner has to be looked up through the mesh.
  EXPECT_EQ(square.get_halfedge_vertex(table[0].second), 1);
  EXPECT_EQ(square.get_halfedge_vertex(table[0].third), 2);
  EXPECT_EQ(square.get_halfedge_vertex(table[1].third), 3);
  mesh_model bare;
  bare.add_vertex({0.0, 0.0, 0.0});
  EXPECT_TRUE(mesh_sampler(&bare).build_face_area_table().empty()) << "no facets, no table";
}

TEST(mesh_sampler, vertex_normals_sum_the_normals_of_the_facets_around_each_vertex) {
  // Two triangles on the edge 0-1, and a vertex on its own.
  mesh_model m;
  for (const vec3& p : {vec3{0.0, 0.0, 0.0}, vec3{0.0, 1.0, 0.0}, vec3{1.0, 0.0, 0.0}, vec3{-1.0, 0.0, 0.0},
                        vec3{5.0, 5.0, 5.0}})
    m.add_vertex(p);
  m.add_triangle(0, 2, 1);
  m.add_triangle(1, 3, 0);
  // Both triangles lie in z = 0 and would have the same normal. Two different made-up normals are
  // given instead, so that a vertex shows which facets went into its sum.
  mesh_attribute_handle<vec3> facet = m.facet_attributes().add_attribute(vec3{0.0, 0.0, 0.0});
  facet[0] = {0.0, 0.0, 1.0};
  facet[1] = {1.0, 0.0, 0.0};
  mesh_sampler sampler(&m);
  const mesh_attribute_handle<vec3> normals = sampler.compute_vertex_normals(*facet);
  // Vertices 0 and 1 touch both facets: (0, 0, 1) + (1, 0, 0) scaled to length 1 gives the root of
  // 0.5 twice. Vertex 4 has no facet and must stay zero; a division by its zero length would give
  // values that fail the comparison.
  const struct {
    std::size_t vertex;
    vec3 normal;
  } cases[] = {{0, {std::sqrt(0.5), 0.0, std::sqrt(0.5)}},
               {1, {std::sqrt(0.5), 0.0, std::sqrt(0.5)}},
               {2, {0.0, 0.0, 1.0}},
               {3, {1.0, 0.0, 0.0}},
               {4, {0.0, 0.0, 0.0}}};
  for (const auto& k : cases)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(normals[k.vertex][i], k.normal[i], 1e-12) << k.vertex << " " << i;
}

TEST(mesh_sampler, facet_normals_are_a_unit_facet_attribute) {
  auto m = two_triangles();
  mesh_sampler sampler(m.get());
  // The handle starts out empty and is filled by the call, which the ASSERT checks before it is
  // indexed.
  mesh_attribute_handle<vec3> normals;
  sampler.compute_facet_normals(normals);
  ASSERT_TRUE(normals);
  // The triangles are flat in z, so a unit normal has a z of 1 or -1; either direction is accepted
  // here.
  for (std::size_t f = 0; f < 2; ++f) EXPECT_NEAR(std::abs(normals[f].z()), 1.0, 1e-12);
}

TEST(model_library, removing_a_name_loaded_twice_removes_the_first_in_flattened_order_and_every_name_entry) {
  model_library library;
  // The library has models of its own, so later counts are taken relative to this number.
  const std::size_t built_in = library.get_model_count();
  auto plain = std::make_shared<mesh_model>();
  plain->name = "a.b";
  library.add_model(plain);
  // A model "a" whose sub-model (file "b") is handed the same name.
  auto holder = std::make_shared<mesh_model>();
  auto inner = std::make_shared<mesh_model>();
  inner->file_name = "b";
  holder->add_child(inner);
  // The child's name is put together from the parent's name and its own file name: "a" and "b"
  // give "a.b", the same as the plain model's.
  library.name_model(*holder, "a");
  ASSERT_EQ(inner->name, "a.b");
  library.add_model(holder);
  // Still 1 although two models now carry the name: the sub-model brings no entry of its own.
  ASSERT_EQ(library.get_name_count("a.b"), 1u);
  ASSERT_EQ(library.find_model("a.b"), plain.get());
  library.remove_model("a.b");
  // The model is found although its name has no entry any more, so the search goes through the
  // models and not through the list of names.
  EXPECT_EQ(library.find_model("a.b"), inner.get()) << "the sub-model, later in flattened order, stays";
  EXPECT_EQ(plain->get_parent(), nullptr);
  EXPECT_EQ(library.get_model_names().back(), "a");
  // The plain model is gone and the holder remains, which leaves one more than at the start.
  EXPECT_EQ(library.get_model_count(), built_in + 1);
  EXPECT_EQ(library.get_name_count("a.b"), 0u) << "every name entry goes";
  library.remove_model("absent");
  EXPECT_EQ(library.get_model_count(), built_in + 1);
}

TEST(automation, the_event_parameters_show_the_pair_that_the_first_choice_selects) {
  mapping::external_event_data event;
  const auto add = [&event](std::shared_ptr<auto_parameter> p, int id) {
    p->id = id;
    event.add_parameter(std::move(p));
  };
  EXPECT_FALSE(automation::update_parameter_visibility(event)) << "no parameters";
  auto mode = std::make_shared<auto_parameter_selection>();
  mode->value = 0;  // a new selection has no value (-1): choose the first
  add(mode, 0);
  add(std::make_shared<auto_parameter_text>(), 1);
  add(std::make_shared<auto_parameter_selection>(), 2);
  add(std::make_shared<auto_parameter_int>(), 3);
  auto fourth = std::make_shared<auto_parameter_selection>();
  add(fourth, 4);
  event.add_parameter(nullptr);
  EXPECT_EQ(event.parameters.size(), 5u) << "an empty pointer is ignored";
  // The result is false, just as without parameters, so the flags have to be checked too: choice 0
  // shows 1 and 2 and hides 3 and 4.
  EXPECT_FALSE(automation::update_parameter_visibility(event));
  for (int id : {1, 2}) EXPECT_TRUE(event.parameters[id]->is_visible);
  for (int id : {3, 4}) EXPECT_FALSE(event.parameters[id]->is_visible);
  // The event shares this object, so the new value is seen without adding the parameter again.
  mode->value = 2;
  EXPECT_TRUE(automation::update_parameter_visibility(event));
  for (int id : {1, 2}) EXPECT_FALSE(event.parameters[id]->is_visible);
  for (int id : {3, 4}) EXPECT_TRUE(event.parameters[id]->is_visible);
  // A parameter of another kind under id 3: nothing changes.
  add(std::make_shared<auto_parameter_text>(), 3);
  mode->value = 0;
  EXPECT_FALSE(automation::update_parameter_visibility(event));
  // Choice 0 would show this parameter again; it is still hidden from choice 2, so the call left
  // the flags alone.
  EXPECT_FALSE(event.parameters[1]->is_visible);
}

TEST(sg_ui, a_snapshot_name_gets_the_png_extension_and_raises_the_request) {
  sg_ui editor;
  editor.request_snapshot("");
  EXPECT_FALSE(editor.snapshot_requested) << "an empty name requests nothing";
  editor.request_snapshot("shot");
  EXPECT_EQ(editor.snapshot_path, "shot.png");
  EXPECT_TRUE(editor.snapshot_requested);
  // The name has .png in the middle and stays as it is, so the extension is not added merely
  // because the name ends in something else.
  editor.request_snapshot("b.png.bak");
  EXPECT_EQ(editor.snapshot_path, "b.png.bak");
}

}  // namespace
}  // namespace oxel::sg
