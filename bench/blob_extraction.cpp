// Blob extraction (angles off) against OpenCV's findContours (external
// contours, no approximation) on the same bytes, one thread: a 1920 x 1080
// one-byte picture holding 200 filled discs and rings on black.
// Goal: at least 0.5x findContours' throughput.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "oxel/vision/blob_extractor.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

// 20 x 10 cells of 96 x 108 pixels, one shape per cell: a disc of radius 10
// to 40 at a random place inside it, every fourth one a ring.
const oxel::picture<1>& shapes() {
  static const oxel::picture<1> made = [] {
    oxel::picture<1> p(width, height);
    std::mt19937 random(20261219);
    std::uniform_int_distribution<int> radius(10, 40);
    for (int cell = 0; cell < 200; ++cell) {
      const int r = radius(random);
      const int cx = (cell % 20) * 96 + 48 + std::uniform_int_distribution<int>(-(46 - r) / 2, (46 - r) / 2)(random);
      const int cy = (cell / 20) * 108 + 54 + std::uniform_int_distribution<int>(-(52 - r) / 2, (52 - r) / 2)(random);
      const int hole = cell % 4 == 0 ? r / 2 : -1;
      for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
          const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
          if (d2 <= r * r && (hole < 0 || d2 > hole * hole)) p.data()[y * width + x] = 255;
        }
    }
    return p;
  }();
  return made;
}

void extract_blobs_angles_off(benchmark::State& state) {
  oxel::vision::blob_extractor extractor;
  extractor.compute_angles = false;
  std::size_t found = 0;
  for (auto _ : state) {
    const std::vector<oxel::vision::blob> blobs = extractor.extract(shapes());
    found = blobs.size();
    benchmark::DoNotOptimize(blobs.data());
  }
  state.counters["blobs"] = static_cast<double>(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height);
}
BENCHMARK(extract_blobs_angles_off)->Unit(benchmark::kMillisecond);

void opencv_find_contours(benchmark::State& state) {
  cv::setNumThreads(1);
  // findContours leaves its source as it is (OpenCV 4): the same bytes each time.
  const cv::Mat source(height, width, CV_8UC1, const_cast<std::uint8_t*>(shapes().data()));
  std::size_t found = 0;
  for (auto _ : state) {
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(source, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    found = contours.size();
    benchmark::DoNotOptimize(contours.data());
  }
  state.counters["blobs"] = static_cast<double>(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height);
}
BENCHMARK(opencv_find_contours)->Unit(benchmark::kMillisecond);

}  // namespace
