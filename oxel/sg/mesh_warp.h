#pragma once

#include <cstdint>
#include <vector>

#include "oxel/math/kd_tree.h"
#include "oxel/math/vector.h"
#include "oxel/sg/mesh_attribute.h"
#include "oxel/sg/mesh_sampler.h"

namespace oxel::sg {

class mesh_model;

// How a mesh is bent onto target points: pairs farther than the search
// radius are ignored (none when it is not positive); the anisotropy (0 to 1)
// weighs the distance along the sample's normal over the sideways one.
struct warp_settings {
  double search_radius = 0.0;
  double anisotropy = 0.0;
  bool fix_borders = false;
  int sample_count = 10000;
  int iterations = 10;
  int solver_iterations = 200;
  bool verbose = false;
};

// A non-rigid fit of a mesh's vertices onto a point set: each round pairs
// surface samples with their nearest targets and targets with their
// nearest samples, then moves every vertex to lower the pairs' distances
// plus a cotangent-weighted smoothness term. Only positions change.
class mesh_warp {
 public:
  using vector3 = math::vector<3, double>;

  explicit mesh_warp(const warp_settings& settings) : settings_(settings) {}

  void warp(mesh_model& model, const std::vector<vector3>& target_points);
  // Per edge, half the cotangents of the angles facing it in its facets.
  void compute_edge_weights();
  void pair_samples_to_targets();
  void pair_targets_to_samples();
  void pair_target_body(std::size_t target);
  // One minimisation of the energy over every vertex position.
  void solve();
  // The energy of the vertex positions x (three per vertex) and its gradient.
  double energy(const std::vector<double>& x, std::vector<double>& gradient);

  std::size_t get_sample_pair_count() const { return sample_pairs_.size(); }
  std::size_t get_target_pair_count() const { return target_pairs_.size(); }

 private:
  struct pair {
    std::size_t sample;
    std::size_t target;
  };

  warp_settings settings_;
  mesh_model* model_ = nullptr;
  std::vector<vector3> targets_;
  math::kd_tree target_tree_;
  std::vector<vector3> sample_positions_;
  std::vector<vector3> sample_normals_;
  math::kd_tree sample_tree_;
  std::vector<pair> sample_pairs_;
  std::vector<pair> target_pairs_;
  mesh_sampler sampler_;
  mesh_attribute_handle<double> edge_weights_;
};

}  // namespace oxel::sg
