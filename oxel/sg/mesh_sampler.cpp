/*
 * Picks points on a mesh and turns them into positions and normals. A sample stores halfedges,
 * vertices and weights instead of coordinates, so sample can run once and get_points_and_normals
 * can be called again after the vertices move, as long as the connectivity stays the same. The
 * number of references in a sample also tells its kind (one for a vertex, two for an edge, three
 * for a point in a facet triangle) and decides which normal it gets.
 */
#include "oxel/sg/mesh_sampler.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "oxel/sg/mesh_model.h"

namespace oxel::sg {

namespace {
// Over the generator's own largest value, so that the result spans 0 to 1.
double unit_random() { return static_cast<double>(std::rand()) / RAND_MAX; }
}  // namespace

// Full weight on one vertex puts the sample on the vertex itself. The stored halfedge may be
// invalid here, because a one-reference sample takes its normal by vertex index.
void mesh_sampler::add_vertex_samples() {
  if (model == nullptr) return;
  for (std::int32_t v = 0; v < model->get_element_count(); ++v)
    samples.push_back({corner{model->get_vertex_halfedge(v), v, 1.0}});
}

void mesh_sampler::add_edge_samples() {
  if (model == nullptr) return;
  for (std::int32_t k = 0; k < model->get_edge_count(); ++k) {
    // The two sides start at opposite ends of the edge, so half of each origin gives the middle:
    // ends at x = 2 and x = 6 give x = 4. Keeping both sides lets the normal draw on both facets.
    const std::int32_t h = 2 * k;
    if (!model->is_valid_halfedge(h) || !model->is_valid_halfedge(h + 1)) {
      // An empty sample takes the edge's place; get_point yields (0, 0, 0) for it and its normal
      // is zero.
      samples.emplace_back();
      continue;
    }
    samples.push_back(
        {corner{h, model->get_halfedge_vertex(h), 0.5}, corner{h + 1, model->get_halfedge_vertex(h + 1), 0.5}});
  }
}

// Keeps a running area sum over the fan triangles and scales it at the end. The fractions never
// decrease along the table, which the binary search in add_random_facet_sample depends on.
std::vector<mesh_sampler::facet_record> mesh_sampler::build_face_area_table() const {
  std::vector<facet_record> table;
  if (model == nullptr) return table;
  double total = 0.0;
  for (std::int32_t f = 0; f < model->get_facet_count(); ++f) {
    const std::int32_t first = model->get_mapped_index(f);
    if (!model->is_valid_halfedge(first)) continue;
    const auto& a = model->get_vertex_position(model->get_halfedge_vertex(first));
    // Consecutive pairs along the ring after the first halfedge.
    std::int32_t second = model->get_links(first).next;
    // A quad with ring h0, h1, h2, h3 gives (h0, h1, h2) and (h0, h2, h3), then stops because the
    // next third is h0 again. The guard ends the walk on a ring that never returns to its first
    // halfedge.
    for (int guard = 0; guard < model->get_halfedge_count() && model->is_valid_halfedge(second); ++guard) {
      const std::int32_t third = model->get_links(second).next;
      if (!model->is_valid_halfedge(third) || third == first) break;
      const auto& b = model->get_vertex_position(model->get_halfedge_vertex(second));
      const auto& c = model->get_vertex_position(model->get_halfedge_vertex(third));
      total += 0.5 * math::length(math::cross(b - a, c - a));
      table.push_back({total, third, second, first});
      second = third;
    }
  }
  // Triangles of area 1 and 3 have running sums 1 and 4, hence fractions 0.25 and 1. The test
  // avoids dividing by zero when the facets have no area.
  if (total > 0.0)
    for (facet_record& r : table) r.fraction /= total;
  // The last entry then covers every r up to 1, even when the division above was skipped.
  if (!table.empty()) table.back().fraction = 1.0;
  return table;
}

void mesh_sampler::add_random_facet_sample(const std::vector<facet_record>& table) {
  const double r = unit_random();
  // Finds the first fraction not below r: with fractions 0.25 and 1, r = 0.2 picks the first
  // triangle and r = 0.6 the second. A zero-area triangle repeats the fraction before it, so the
  // earlier entry wins.
  const auto found = std::lower_bound(table.begin(), table.end(), r,
                                      [](const facet_record& record, double x) { return record.fraction < x; });
  if (found == table.end() || model == nullptr) return;
  double a = unit_random(), b = unit_random();
  // Pairs beyond the diagonal of the unit square are mirrored back into the triangle, which keeps
  // the points uniform and c from going negative: a = 0.7, b = 0.6 become 0.3 and 0.4, leaving c =
  // 0.3.
  if (a + b > 1.0) {
    a = 1.0 - a;
    b = 1.0 - b;
  }
  const double c = 1.0 - a - b;
  samples.push_back({corner{found->first, model->get_halfedge_vertex(found->first), a},
                     corner{found->second, model->get_halfedge_vertex(found->second), b},
                     corner{found->third, model->get_halfedge_vertex(found->third), c}});
}

void mesh_sampler::sample(std::size_t n) {
  samples.clear();
  add_vertex_samples();
  add_edge_samples();
  if (model != nullptr && model->get_facet_count() > 0) {
    const std::vector<facet_record> table = build_face_area_table();
    // A table of zero-area facets finds nothing for r above 0: bounded tries.
    for (std::size_t tries = 0; samples.size() < n && !table.empty() && tries < 4 * n + 16; ++tries)
      add_random_facet_sample(table);
  }
  // Vertex and edge samples alone can exceed n: 8 vertices and 18 edges with n = 10 lose 16
  // samples. Swapping with the last one makes each removal cheap but does not keep the order, so
  // an index no longer tells a sample's kind.
  while (samples.size() > n) {
    const std::size_t i = static_cast<std::size_t>(std::rand()) % samples.size();
    std::swap(samples[i], samples.back());
    samples.pop_back();
  }
}

void mesh_sampler::compute_facet_normals(mesh_attribute_handle<math::vector<3, double>>& normals) {
  if (model == nullptr) return;
  // Assigning the handle replaces whatever attribute it held, so callers get values for the
  // current vertex positions.
  normals = model->facet_attributes().add_attribute(math::vector<3, double>{0.0, 0.0, 0.0});
  for (std::int32_t f = 0; f < model->get_facet_count(); ++f) {
    math::vector<3, double> n = model->get_facet_normal(f);
    const double length = math::length(n);
    // A degenerate facet keeps its zero normal instead of being divided by zero, and so adds
    // nothing to later sums.
    normals[static_cast<std::size_t>(f)] = length > 0.0 ? n * (1.0 / length) : n;
  }
}

math::vector<3, double> mesh_sampler::get_point(const sample_refs& s) const {
  math::vector<3, double> p{0.0, 0.0, 0.0};
  if (model == nullptr) return p;
  for (const corner& c : s)
    if (model->is_valid_vertex(c.vertex)) p = p + model->get_vertex_position(c.vertex) * c.weight;
  return p;
}

// Walks the facets around each vertex and sums their normals. Unit facet normals count equally,
// whatever the facet's area or corner angle.
mesh_attribute_handle<math::vector<3, double>> mesh_sampler::compute_vertex_normals(
    const mesh_attribute<math::vector<3, double>>& facet_normals) {
  using vector3 = math::vector<3, double>;
  if (model == nullptr) return {};
  mesh_attribute_handle<vector3> out = model->vertex_attributes().add_attribute(vector3{0.0, 0.0, 0.0});
  const mesh_model& m = *model;
  // Around a vertex: the halfedge coming into it in the same facet, then
  // its opposite, which leaves the vertex again.
  const auto turn = [&](std::int32_t h) { return m.get_links(h).previous ^ 1; };
  for (std::int32_t v = 0; v < m.get_element_count(); ++v) {
    const std::int32_t start = m.get_vertex_halfedge(v);
    if (!m.is_valid_halfedge(start)) continue;
    vector3 sum{0.0, 0.0, 0.0};
    std::int32_t h = start;
    // The walk normally ends on returning to start; the guard bounds it where the links never lead
    // back there.
    for (std::int32_t guard = 0; guard <= m.get_halfedge_count(); ++guard) {
      const std::int32_t f = m.get_links(h).facet;
      // A border halfedge has no facet and adds nothing, but the walk carries on across it to the
      // facets beyond.
      if (m.is_valid_index(f)) sum = sum + facet_normals[static_cast<std::size_t>(f)];
      // This must come before turn, which would otherwise flip the last bit of an invalid index.
      if (!m.is_valid_halfedge(m.get_links(h).previous)) break;
      h = turn(h);
      if (!m.is_valid_halfedge(h) || h == start) break;
    }
    const double l = math::length(sum);
    out[static_cast<std::size_t>(v)] = l > 0.0 ? sum * (1.0 / l) : sum;
  }
  return out;
}

void mesh_sampler::get_points_and_normals(std::vector<math::vector<3, double>>& positions,
                                          std::vector<math::vector<3, double>>& normals) {
  using vector3 = math::vector<3, double>;
  positions.clear();
  normals.clear();
  if (model == nullptr) return;
  mesh_attribute_handle<vector3> facet_normals;
  // Facet normals come first because the vertex normals are summed from them. Both are rebuilt on
  // each call and so follow moved vertices.
  compute_facet_normals(facet_normals);
  const mesh_attribute_handle<vector3> vertex_normals = compute_vertex_normals(*facet_normals);
  const auto normalised = [](const vector3& n) {
    const double l = math::length(n);
    return l > 0.0 ? n * (1.0 / l) : n;
  };
  const auto facet_normal = [&](std::int32_t h) {
    if (!model->is_valid_halfedge(h)) return vector3{0.0, 0.0, 0.0};
    const std::int32_t f = model->get_links(h).facet;
    return model->is_valid_index(f) ? facet_normals[static_cast<std::size_t>(f)] : vector3{0.0, 0.0, 0.0};
  };
  positions.reserve(samples.size());
  normals.reserve(samples.size());
  for (const sample_refs& s : samples) {
    positions.push_back(get_point(s));
    if (s.empty()) {
      normals.push_back({0.0, 0.0, 0.0});
    } else if (s.size() == 1) {
      normals.push_back(model->is_valid_vertex(s[0].vertex) ? vertex_normals[static_cast<std::size_t>(s[0].vertex)]
                                                           : vector3{0.0, 0.0, 0.0});
    } else if (s.size() == 2) {
      // On a border edge one side contributes zero, so the result is the normal of the single
      // facet.
      normals.push_back(normalised(facet_normal(s[0].halfedge) + facet_normal(s[1].halfedge)));
    } else {
      normals.push_back(facet_normal(s[0].halfedge));
    }
  }
}

}  // namespace oxel::sg
