/*
 * Deforms a mesh so that its surface approaches a set of target points. Each round of warp
 * evaluates the samples, pairs them with their nearest targets in both directions, and then solve
 * moves the vertices to lower an energy made of pair distances and edge smoothness. The pairs stay
 * fixed during a solve and are found afresh in the next round. The methods share their state
 * through members, so model_, the targets, the edge weights and the samples must be set up before
 * the rounds begin.
 */
#include "oxel/sg/mesh_warp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "oxel/calibration/lbfgs.h"
#include "oxel/sg/mesh_model.h"

namespace oxel::sg {

namespace {

// Pairing loops hand their points to threads beyond this many.
constexpr std::size_t parallel_pairing_threshold = 1000;
// The pair terms are averaged over their list while the smoothness terms are summed over the
// edges, so the balance between the two shifts with the number of edges.
constexpr double pair_weight = 0.99995;
constexpr double smoothness_weight = 0.00005;

}  // namespace

// Gives each edge half the sum of the cotangents of the corners facing it. Both halfedges of an
// edge add to the same entry, h / 2, so a border edge gets one contribution.
void mesh_warp::compute_edge_weights() {
  edge_weights_ = model_->edge_attributes().add_attribute(0.0);
  const mesh_model& m = *model_;
  for (std::int32_t h = 0; h < m.get_halfedge_count(); ++h) {
    const mesh_model::links& l = m.get_links(h);
    if (!m.is_valid_index(l.facet) || !m.is_valid_halfedge(l.next) || !m.is_valid_halfedge(l.previous)) continue;
    // The corner facing this halfedge's edge: the origin of its previous one.
    const vector3& u = m.get_vertex_position(l.origin);
    const vector3& v = m.get_vertex_position(m.get_links(l.next).origin);
    const vector3& w = m.get_vertex_position(m.get_links(l.previous).origin);
    const vector3 a = u - w, b = v - w;
    const double cross = math::length(math::cross(a, b));
    // Skips triangles without area, where the cotangent would divide by zero; the negated test
    // also catches NaN.
    if (!(cross > 0.0)) continue;
    // Dot over cross length is the cotangent of the angle at w. A 60 degree corner adds about
    // 0.289, a right angle 0, and an obtuse one a negative amount.
    edge_weights_[static_cast<std::size_t>(h / 2)] += 0.5 * math::dot(a, b) / cross;
  }
}

void mesh_warp::pair_samples_to_targets() {
  const std::size_t n = sample_positions_.size();
#pragma omp parallel for if (n > parallel_pairing_threshold)
  for (std::size_t s = 0; s < n; ++s) {
    const std::int64_t t = target_tree_.nearest(sample_positions_[s], settings_.search_radius);
    // A negative index means no pair for this sample in this round.
    if (t < 0) continue;
#pragma omp critical(mesh_warp_pairs)
    // The list is shared by the threads, so appends must be serialised. The order of the pairs may
    // differ between runs.
    sample_pairs_.push_back({s, static_cast<std::size_t>(t)});
  }
}

void mesh_warp::pair_target_body(std::size_t target) {
  const std::int64_t s = sample_tree_.nearest(targets_[target], settings_.search_radius);
  if (s < 0) return;
#pragma omp critical(mesh_warp_pairs)
  target_pairs_.push_back({static_cast<std::size_t>(s), target});
}

void mesh_warp::pair_targets_to_samples() {
  const std::size_t n = targets_.size();
#pragma omp parallel for if (n > parallel_pairing_threshold)
  for (std::size_t t = 0; t < n; ++t) pair_target_body(t);
}

// Returns the energy at x and fills its gradient, three entries per vertex. It writes x into the
// mesh first, because the sampler reads positions from there. The gradient treats the sample
// normals as constants, although they are recomputed at each evaluation.
double mesh_warp::energy(const std::vector<double>& x, std::vector<double>& gradient) {
  mesh_model& m = *model_;
  const auto vertex_count = static_cast<std::size_t>(m.get_element_count());
  for (std::size_t v = 0; v < vertex_count; ++v)
    m.set_vertex_position(static_cast<std::int32_t>(v), {x[3 * v], x[3 * v + 1], x[3 * v + 2]});
  sampler_.get_points_and_normals(sample_positions_, sample_normals_);
  gradient.assign(x.size(), 0.0);
  double e = 0.0;
  const double a = settings_.anisotropy;
  for (const std::vector<pair>* list : {&sample_pairs_, &target_pairs_}) {
    if (list->empty()) continue;
    // Dividing by the list's size gives both pairing directions the same total weight, however
    // many pairs each has.
    const double w = pair_weight / static_cast<double>(list->size());
    for (const pair& p : *list) {
      const vector3 d = sample_positions_[p.sample] - targets_[p.target];
      const vector3& n = sample_normals_[p.sample];
      // Along the normal the distance counts fully, sideways by 1 - a.
      const vector3 r = math::dot(n, n) > 0.0 ? d * (1.0 - a) + n * (a * math::dot(n, d)) : d;
      // The residual's matrix is symmetric, so applying it a second time gives the derivative of r
      // · r / 2 with respect to the sample position. With a = 0.5, n = (0, 0, 1) and d = (2, 0,
      // 2), r is (1, 0, 2) and mr is (0.5, 0, 2).
      const vector3 mr = math::dot(n, n) > 0.0 ? r * (1.0 - a) + n * (a * math::dot(n, r)) : r;
      e += w * math::dot(r, r) / 2.0;
      for (const mesh_sampler::corner& c : sampler_.samples[p.sample]) {
        if (c.vertex < 0) continue;
        const auto v = static_cast<std::size_t>(c.vertex);
        // A sample is a weighted sum of its vertices, so each vertex receives its weight's share
        // of the derivative.
        for (int k = 0; k < 3; ++k) gradient[3 * v + static_cast<std::size_t>(k)] += w * c.weight * mr[k];
      }
    }
  }
  for (std::int32_t edge = 0; edge < m.get_edge_count(); ++edge) {
    const std::int32_t h = 2 * edge;
    if (!m.is_valid_halfedge(h + 1)) continue;
    const auto u = static_cast<std::size_t>(m.get_links(h).origin);
    const auto v = static_cast<std::size_t>(m.get_links(h + 1).origin);
    const double k = edge_weights_[static_cast<std::size_t>(edge)] * smoothness_weight;
    for (int c = 0; c < 3; ++c) {
      // With u at 1 and v at 4, d is 3: the energy grows by 4.5 k and the gradients change by -3 k
      // and +3 k.
      const double d = x[3 * v + static_cast<std::size_t>(c)] - x[3 * u + static_cast<std::size_t>(c)];
      e += k * d * d / 2.0;
      gradient[3 * u + static_cast<std::size_t>(c)] -= k * d;
      gradient[3 * v + static_cast<std::size_t>(c)] += k * d;
    }
  }
  // A zero gradient keeps the solver from moving these vertices. The test looks only at the
  // vertex's stored halfedge, so a border vertex must store one without a facet. Vertices without
  // a halfedge are held too.
  if (settings_.fix_borders)
    for (std::size_t v = 0; v < vertex_count; ++v) {
      const std::int32_t h = m.get_vertex_halfedge(static_cast<std::int32_t>(v));
      if (!m.is_valid_halfedge(h) || !m.is_valid_index(m.get_links(h).facet))
        for (int c = 0; c < 3; ++c) gradient[3 * v + static_cast<std::size_t>(c)] = 0.0;
    }
  return e;
}

void mesh_warp::solve() {
  mesh_model& m = *model_;
  const auto vertex_count = static_cast<std::size_t>(m.get_element_count());
  std::vector<double> x(3 * vertex_count);
  for (std::size_t v = 0; v < vertex_count; ++v) {
    const vector3& p = m.get_vertex_position(static_cast<std::int32_t>(v));
    for (int c = 0; c < 3; ++c) x[3 * v + static_cast<std::size_t>(c)] = p[c];
  }
  LBFGS::Parameters parameters(4);
  // Clamped first, since a negative count would wrap to a huge unsigned number.
  parameters.max_iterations = static_cast<std::uint32_t>(std::max(settings_.solver_iterations, 0));
  LBFGS solver(parameters);
  const bool verbose = settings_.verbose;
  solver.minimize(
      x, [this](const std::vector<double>& at, std::vector<double>& g) { return energy(at, g); },
      [verbose](const LBFGS::IterationInfo& info) {
        if (verbose) std::printf("%u %g %g\n", info.iteration, info.value, info.gradient_norm);
        return true;
      });
  // Evaluations leave their own trial positions in the mesh, and the last one need not be the
  // final x, so the result is written back explicitly.
  for (std::size_t v = 0; v < vertex_count; ++v)
    m.set_vertex_position(static_cast<std::int32_t>(v), {x[3 * v], x[3 * v + 1], x[3 * v + 2]});
}

void mesh_warp::warp(mesh_model& model, const std::vector<vector3>& target_points) {
  model_ = &model;
  targets_ = target_points;
  target_tree_.build(targets_);
  // Measured once on the undeformed mesh, so later rounds smooth with the same weights.
  compute_edge_weights();
  sampler_.model = &model;
  // Sampled once for all rounds; the references stay valid because only positions change.
  sampler_.sample(static_cast<std::size_t>(std::max(settings_.sample_count, 0)));
  for (int round = 0; round < settings_.iterations; ++round) {
    sampler_.get_points_and_normals(sample_positions_, sample_normals_);
    // The sample tree is rebuilt each round because the samples move with the mesh; the targets
    // stay put, so their tree is built once.
    sample_tree_.build(sample_positions_);
    // The pairing methods only append, so the old pairs must go first.
    sample_pairs_.clear();
    target_pairs_.clear();
    pair_samples_to_targets();
    pair_targets_to_samples();
    solve();
  }
  // The weights live only as long as the warp.
  edge_weights_.release();
  model.compute_bounding_box();
}

}  // namespace oxel::sg
