// EPnP pose of a device from N world points and their viewing directions
// against OpenCV's solvePnP with SOLVEPNP_EPNP on the same seeded
// correspondences (directions with z = 1 as image points of the identity
// camera), both in the same run: "ratio" is our throughput over OpenCV's.
// Goal: ratio >= 1 at N = 6 and 20, >= 0.5 at N = 100.
// The resection rows are described below.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <opencv2/calib3d.hpp>
#include <random>
#include <vector>

#include "oxel/calibration/device_resection.h"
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

// A device's resection from N known points and their noisy pixels, refined
// by the L-BFGS adjuster as the multi-view calibration runs it, against
// OpenCV's solvePnP (SOLVEPNP_ITERATIVE) with the true intrinsics on the same
// pixels; with outliers, the resection inside RANSAC (100 samples of 6)
// against solvePnPRansac (100 iterations at most, the same inlier distance).
// Mode 0 estimates the intrinsics too, mode 1 takes them from the prior.
// "ours_err" and "opencv_err" are the mean distances of the found models'
// projections from the noiseless ones (normalised image units), over the
// problem set once.
// Goal: ratio >= 0.5 in every row at no worse error.
namespace {

namespace calib = oxel::calibration;
using vec2 = calib::projection_model::vector2;

constexpr double pixel_noise = 0.5 / 1024.0;
constexpr double inlier_distance = 4.0 / 1024.0;

struct resection_problem {
  calib::projection_model device;
  calib::device_resection::problem ours;
  std::vector<cv::Point3d> object;
  std::vector<cv::Point2d> image;
  std::vector<vec3> points;
};

// Points of the cube [-1, 1]^3 inside the image of a device about 4 units
// away; every fifth pixel an outlier anywhere in the image when asked.
std::vector<resection_problem> make_resection_problems(int count, bool outliers, int problems) {
  std::mt19937_64 engine(530 + count + (outliers ? 1 : 0));
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::normal_distribution<double> noise(0.0, pixel_noise);
  std::vector<resection_problem> result(problems);
  for (resection_problem& p : result) {
    const auto rotation = oxel::math::rotation_x(0.3 * unit(engine)) * oxel::math::rotation_y(0.3 * unit(engine)) *
                          oxel::math::rotation_z(0.3 * unit(engine));
    p.device = calib::projection_model(1.0, 1.2, 0.0, vec2(0.02, -0.01), vec2(0.0, 0.0), rotation,
                                       vec3(0.2 * unit(engine), 0.2 * unit(engine), 4.0 + 0.5 * unit(engine)));
    p.ours.intrinsic_prior.focal = p.device.get_focal();
    p.ours.intrinsic_prior.aspect_ratio = p.device.get_aspect_ratio();
    p.ours.intrinsic_prior.principal_point = vec2(0.5, 0.5) + p.device.get_principal_offset();
    std::uint64_t id = 0;
    while (static_cast<int>(p.points.size()) < count) {
      const vec3 x(unit(engine), unit(engine), unit(engine));
      vec2 q = p.device.project(x);
      if (q[0] < 0.02 || q[0] > 0.98 || q[1] < 0.02 || q[1] > 0.98) continue;
      if (outliers && id % 5 == 0) {
        q = vec2(0.5 + 0.5 * unit(engine), 0.5 + 0.5 * unit(engine));
      } else {
        q[0] += noise(engine);
        q[1] += noise(engine);
      }
      p.ours.observations[id] = {q[0], q[1], 1.0};
      p.ours.point_priors[id] = {x, vec3(0.0, 0.0, 0.0)};
      p.points.push_back(x);
      p.object.emplace_back(x[0], x[1], x[2]);
      p.image.emplace_back(q[0], q[1]);
      ++id;
    }
  }
  return result;
}

cv::Mat camera_of(const calib::projection_model& device) {
  const double f = device.get_focal();
  const vec2 c = vec2(0.5, 0.5) + device.get_principal_offset();
  return (cv::Mat_<double>(3, 3) << f, device.get_skew(), c[0], 0.0, f * device.get_aspect_ratio(), c[1], 0.0, 0.0,
          1.0);
}

double mean_error(const resection_problem& p, const calib::projection_model& found) {
  double sum = 0.0;
  for (const vec3& x : p.points) sum += oxel::math::length(found.project(x) - p.device.project(x));
  return sum / static_cast<double>(p.points.size());
}

double mean_error(const resection_problem& p, const cv::Mat& camera, const cv::Mat& rvec, const cv::Mat& tvec) {
  std::vector<cv::Point2d> projected;
  cv::projectPoints(p.object, rvec, tvec, camera, cv::noArray(), projected);
  double sum = 0.0;
  for (std::size_t i = 0; i < p.points.size(); ++i) {
    const vec2 q = p.device.project(p.points[i]);
    sum += std::hypot(projected[i].x - q[0], projected[i].y - q[1]);
  }
  return sum / static_cast<double>(p.points.size());
}

// The multi-view calibration's resection settings.
calib::device_resection::settings resection_settings(int mode, bool ransac) {
  calib::device_resection::settings s;
  s.use_ransac = ransac;
  s.refine = true;
  s.inlier_threshold = inlier_distance;
  s.mode = mode;
  s.adjustment.optimize_points = false;
  s.adjustment.optimize_distortion = false;
  s.ransac = calib::ransac_options{6, 7, 100};
  return s;
}

void resection_against_opencv(benchmark::State& state, bool ransac) {
  const int count = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  const std::vector<resection_problem> problems = make_resection_problems(count, ransac, 16);
  std::vector<cv::Mat> cameras;
  for (const resection_problem& p : problems) cameras.push_back(camera_of(p.device));
  // The accuracy of both, once over every problem from the same seeds.
  std::srand(17);
  cv::setRNGSeed(17);
  double ours_error = 0.0, opencv_error = 0.0;
  for (std::size_t k = 0; k < problems.size(); ++k) {
    calib::device_resection resection(resection_settings(mode, ransac));
    ours_error += mean_error(problems[k], resection.compute(problems[k].ours));
    cv::Mat rvec, tvec;
    if (ransac)
      cv::solvePnPRansac(problems[k].object, problems[k].image, cameras[k], cv::noArray(), rvec, tvec, false, 100,
                         inlier_distance);
    else
      cv::solvePnP(problems[k].object, problems[k].image, cameras[k], cv::noArray(), rvec, tvec, false,
                   cv::SOLVEPNP_ITERATIVE);
    opencv_error += mean_error(problems[k], cameras[k], rvec, tvec);
  }
  std::srand(17);
  cv::setRNGSeed(17);
  double ours_ns = 0.0, opencv_ns = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % problems.size();
    const resection_problem& p = problems[k];
    const auto start = clock_type::now();
    calib::device_resection resection(resection_settings(mode, ransac));
    const calib::projection_model found = resection.compute(p.ours);
    benchmark::DoNotOptimize(found);
    const auto middle = clock_type::now();
    cv::Mat rvec, tvec;
    if (ransac)
      cv::solvePnPRansac(p.object, p.image, cameras[k], cv::noArray(), rvec, tvec, false, 100, inlier_distance);
    else
      cv::solvePnP(p.object, p.image, cameras[k], cv::noArray(), rvec, tvec, false, cv::SOLVEPNP_ITERATIVE);
    benchmark::DoNotOptimize(tvec.data);
    const auto end = clock_type::now();
    ours_ns += std::chrono::duration<double, std::nano>(middle - start).count();
    opencv_ns += std::chrono::duration<double, std::nano>(end - middle).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours_ns / 1e3 / n;
  state.counters["opencv_us"] = opencv_ns / 1e3 / n;
  state.counters["ratio"] = opencv_ns / ours_ns;
  state.counters["ours_err"] = ours_error / static_cast<double>(problems.size());
  state.counters["opencv_err"] = opencv_error / static_cast<double>(problems.size());
}

void resection_refined_against_solvepnp(benchmark::State& state) { resection_against_opencv(state, false); }
void resection_ransac_against_solvepnp_ransac(benchmark::State& state) { resection_against_opencv(state, true); }

BENCHMARK(resection_refined_against_solvepnp)->Args({20, 0})->Args({100, 0})->Args({20, 1})->Args({100, 1});
BENCHMARK(resection_ransac_against_solvepnp_ransac)->Args({50, 0})->Args({100, 0})->Args({50, 1})->Args({100, 1});

}  // namespace
