#pragma once

#include <cstdint>
#include <vector>

#include "oxel/math/vector.h"
#include "oxel/sg/mesh_attribute.h"

namespace oxel::sg {

class mesh_model;

// Points on the surface of a mesh as weighted combinations of its vertices:
// one sample per vertex, one per edge (its middle) and random points on the
// facets, chosen by area; the editor's anchor alignment and mesh fitting
// read them. Random choices come from the C library's rand (seed it with
// srand for repeatable samples).
class mesh_sampler {
 public:
  // One vertex of a sample with its halfedge and weight.
  struct corner {
    std::int32_t halfedge = -1;
    std::int32_t vertex = -1;
    double weight = 0.0;
  };
  using sample_refs = std::vector<corner>;
  // A triangle of the fan triangulation of the facets, with the cumulative
  // area of the triangles up to it divided by the total area.
  struct facet_record {
    double fraction = 0.0;
    std::int32_t third = -1;
    std::int32_t second = -1;
    std::int32_t first = -1;
  };

  explicit mesh_sampler(mesh_model* sampled = nullptr) : model(sampled) {}

  // The samples: vertex and edge samples, then random facet samples until
  // there are at least n, then random samples dropped until n are left.
  void sample(std::size_t n);
  void add_vertex_samples();
  void add_edge_samples();
  std::vector<facet_record> build_face_area_table() const;
  // One point chosen by area over the table, uniform in its triangle;
  // nothing when r lies above every fraction.
  void add_random_facet_sample(const std::vector<facet_record>& table);
  // A facet attribute of unit normals; the handle keeps it on the model.
  void compute_facet_normals(mesh_attribute_handle<math::vector<3, double>>& normals);
  // A new vertex attribute holding, per vertex, the normalised sum of the
  // normals (one per facet) of the facets around it; (0, 0, 0) for a vertex
  // without a facet.
  mesh_attribute_handle<math::vector<3, double>> compute_vertex_normals(
      const mesh_attribute<math::vector<3, double>>& facet_normals);
  // The point of a sample: the weighted sum of its vertices' positions.
  math::vector<3, double> get_point(const sample_refs& s) const;
  // Every sample's position and normal on the current mesh: the vertex
  // normal for one reference, the edge normal (the two facets' normals
  // summed, normalised) for two, the first corner's facet normal for three
  // or more, zero for none.
  void get_points_and_normals(std::vector<math::vector<3, double>>& positions,
                              std::vector<math::vector<3, double>>& normals);

  mesh_model* model = nullptr;
  std::vector<sample_refs> samples;
};

}  // namespace oxel::sg
