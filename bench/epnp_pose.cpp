// EPnP pose of a device from N world points and their viewing directions
// against OpenCV's solvePnP with SOLVEPNP_EPNP on the same seeded
// correspondences (directions with z = 1 as image points of the identity
// camera), both in the same run: "ratio" is our throughput over OpenCV's.
// Goal: ratio >= 1 at N = 6 and 20, >= 0.5 at N = 100.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <opencv2/calib3d.hpp>
#include <random>
#include <vector>

#include "oxel/math/rotation.h"
#include "oxel/vision/pose/epnp.h"

namespace {

using oxel::vision::epnp;
using vec3 = epnp::vec3;
using clock_type = std::chrono::steady_clock;

struct problem {
  std::vector<epnp::correspondence> ours;
  std::vector<cv::Point3d> object;
  std::vector<cv::Point2d> image;
};

// Points 4 to 8 units in front of a device at a random pose.
std::vector<problem> make_problems(int count, int problems) {
  std::mt19937_64 engine(130 + count);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<problem> result(problems);
  for (problem& p : result) {
    const vec3 axis = oxel::math::normalized(vec3(unit(engine), unit(engine), unit(engine)));
    const auto rotation = oxel::math::rotation_axis_angle(unit(engine) * 3.0, axis);
    const vec3 translation(unit(engine), unit(engine), unit(engine));
    for (int i = 0; i < count; ++i) {
      const vec3 device(2.0 * unit(engine), 2.0 * unit(engine), 6.0 + 2.0 * unit(engine));
      const vec3 world = rotation.transpose().transform(device - translation);
      p.ours.push_back({world, device / device[2]});
      p.object.emplace_back(world[0], world[1], world[2]);
      p.image.emplace_back(device[0] / device[2], device[1] / device[2]);
    }
  }
  return result;
}

void epnp_against_opencv(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::vector<problem> problems = make_problems(count, 64);
  const cv::Mat camera = cv::Mat::eye(3, 3, CV_64F);
  double ours_ns = 0.0, opencv_ns = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    const problem& p = problems[i++ % problems.size()];
    const auto start = clock_type::now();
    epnp::pose_matrix pose;
    double error = 0.0;
    epnp().compute_pose(p.ours, pose, error);
    benchmark::DoNotOptimize(pose);
    const auto middle = clock_type::now();
    cv::Mat rvec, tvec;
    cv::solvePnP(p.object, p.image, camera, cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_EPNP);
    benchmark::DoNotOptimize(tvec.data);
    const auto end = clock_type::now();
    ours_ns += std::chrono::duration<double, std::nano>(middle - start).count();
    opencv_ns += std::chrono::duration<double, std::nano>(end - middle).count();
  }
  state.counters["ours_us"] = ours_ns / 1e3 / static_cast<double>(state.iterations());
  state.counters["opencv_us"] = opencv_ns / 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = opencv_ns / ours_ns;
}
BENCHMARK(epnp_against_opencv)->Arg(6)->Arg(20)->Arg(100);

}  // namespace
