// Rigid registration of 5000 seeded points with normals (an ellipsoid's
// surface, moved by 0.05 and turned 3 degrees) with the sparse ICP's align
// (the editor's coarse and fine runs) against OpenCV's
// ppf_match_3d::ICP::registerModelToScene on the same clouds, both in the
// same run: "ratio" is our throughput over OpenCV's. Goal: ratio >= 0.25.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <opencv2/surface_matching.hpp>
#include <random>
#include <vector>

#include "oxel/math/rotation.h"
#include "oxel/vision/sparse_icp.h"

namespace {

using oxel::vision::sparse_icp;
using point = sparse_icp::point;
using pose = sparse_icp::pose;

// Parallel arrays: normals[i] belongs to points[i]. Both must grow together, since moved and
// to_mat index the normals by the number of points.
struct cloud {
  std::vector<point> points;
  std::vector<point> normals;
};

// The fixed seed gives the same cloud on each call. Three normal draws scaled to unit length make
// a direction spread evenly over the sphere, which the axes then stretch.
cloud ellipsoid(std::size_t count) {
  std::mt19937_64 engine(25123);
  std::normal_distribution<double> normal(0.0, 1.0);
  const point axes(1.0, 0.7, 0.4);
  cloud c;
  while (c.points.size() < count) {
    point d(normal(engine), normal(engine), normal(engine));
    // A draw this close to zero has no dependable direction, so it is skipped; the loop therefore
    // counts points kept, not draws.
    if (oxel::math::length(d) < 1e-6) continue;
    d = oxel::math::normalized(d);
    c.points.push_back(point(axes[0] * d[0], axes[1] * d[1], axes[2] * d[2]));
    // The normal follows the surface's gradient, so it divides by the axes where the point
    // multiplies: d = (0.6, 0, 0.8) gives the point (0.6, 0, 0.32) and the normal (0.6, 0, 2)
    // before scaling.
    c.normals.push_back(
        oxel::math::normalized(point(d[0] / axes[0], d[1] / axes[1], d[2] / axes[2])));
  }
  return c;
}

cloud moved(const cloud& c, const pose& m) {
  cloud result;
  for (std::size_t i = 0; i < c.points.size(); ++i) {
    const point& p = c.points[i];
    const point& n = c.normals[i];
    point q, r;
    for (int k = 0; k < 3; ++k) {
      q[k] = m(k, 0) * p[0] + m(k, 1) * p[1] + m(k, 2) * p[2] + m(k, 3);
      // Normals are directions, so they take the rotation without the translation in column 3.
      r[k] = m(k, 0) * n[0] + m(k, 1) * n[1] + m(k, 2) * n[2];
    }
    result.points.push_back(q);
    result.normals.push_back(r);
  }
  return result;
}

cv::Mat to_mat(const cloud& c) {
  // One row per point, position then normal, in floats to match at<float> below.
  cv::Mat m(static_cast<int>(c.points.size()), 6, CV_32F);
  for (int i = 0; i < m.rows; ++i)
    for (int k = 0; k < 3; ++k) {
      m.at<float>(i, k) = static_cast<float>(c.points[i][k]);
      m.at<float>(i, 3 + k) = static_cast<float>(c.normals[i][k]);
    }
  return m;
}

void sparse_icp_against_opencv(benchmark::State& state) {
  const cloud target = ellipsoid(5000);
  const pose motion(oxel::math::rotation_axis_angle(3.0 * M_PI / 180.0, oxel::math::normalized(point(1, 2, 3))),
                    point(0.05, 0.0, 0.0));
  // The pose that brings source back onto target is the inverse of motion.
  const cloud source = moved(target, motion);
  const cv::Mat source_mat = to_mat(source), target_mat = to_mat(target);
  double ours_ns = 0.0, opencv_ns = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    sparse_icp::parameters p;
    p.max_distance = 0.3;
    p.sigma = 0.03;
    const pose coarse = sparse_icp(p).align(pose(), source.points, target.points, target.normals);
    // The second run starts from the coarse pose with a tenth of the sigma; max_distance stays
    // 0.3.
    p.sigma = 0.003;
    const pose fine = sparse_icp(p).align(coarse, source.points, target.points, target.normals);
    benchmark::DoNotOptimize(fine);
    const auto middle = std::chrono::steady_clock::now();
    cv::ppf_match_3d::ICP icp(100, 0.005f, 2.5f, 8);
    double residual = 0.0;
    cv::Matx44d found;
    icp.registerModelToScene(source_mat, target_mat, residual, found);
    benchmark::DoNotOptimize(found);
    const auto end = std::chrono::steady_clock::now();
    // The benchmark's own time covers both methods, so each is summed apart here.
    ours_ns += std::chrono::duration<double, std::nano>(middle - start).count();
    opencv_ns += std::chrono::duration<double, std::nano>(end - middle).count();
  }
  state.counters["ours_ms"] = ours_ns / 1e6 / static_cast<double>(state.iterations());
  state.counters["opencv_ms"] = opencv_ns / 1e6 / static_cast<double>(state.iterations());
  // Both sums span the same iterations, so no division is needed: 40 ms against 20 ms for OpenCV
  // gives 0.5.
  state.counters["ratio"] = opencv_ns / ours_ns;
}
BENCHMARK(sparse_icp_against_opencv)->Unit(benchmark::kMillisecond);

}  // namespace
