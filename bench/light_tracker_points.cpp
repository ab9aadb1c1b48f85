// The light tracker's point extraction on the GPU (the cell pass, its
// read-back and the merge of the cells' points) against OpenCV's threshold
// and connectedComponentsWithStats centroids on the same picture, one
// thread: a 1280 x 720 RGBA picture holding 50 bright discs on a dark
// ground, on llvmpipe under Xvfb. Goal: at least 0.25x OpenCV's rate.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/gl/texture.h"
#include "oxel/vision/light_tracker_video_decoder.h"

namespace {

constexpr int width = 1280;
constexpr int height = 720;
constexpr int light_count = 50;

// 10 x 5 cells of 128 x 144 pixels, one disc of radius 2 to 4 at a random
// place in each; the ground at 20, the discs at 250.
const std::vector<std::uint8_t>& lights_rgba() {
  static const std::vector<std::uint8_t> made = [] {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(width) * height * 4, 20);
    std::mt19937 random(20261229);
    std::uniform_int_distribution<int> radius(2, 4);
    std::uniform_int_distribution<int> offset(-40, 40);
    for (int light = 0; light < light_count; ++light) {
      const int r = radius(random);
      const int cx = (light % 10) * 128 + 64 + offset(random);
      const int cy = (light / 10) * 144 + 72 + offset(random);
      for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
            for (int c = 0; c < 3; ++c) p[(static_cast<std::size_t>(y) * width + x) * 4 + c] = 250;
    }
    return p;
  }();
  return made;
}

void decoder_points(benchmark::State& state) {
  oxel::bench::make_gl_context();
  const GLuint name = oxel::bench::rectangle_texture(width, height, lights_rgba());
  oxel::gl::texture_rectangle input(GL_RGBA8, name, width, height, 0);
  oxel::vision::light_tracker_video_decoder decoder;
  std::size_t found = 0;
  for (auto _ : state) {
    decoder.analyze(input);
    found = decoder.get_points().size();
    benchmark::DoNotOptimize(decoder.get_points().data());
  }
  glDeleteTextures(1, &name);
  state.counters["points"] = static_cast<double>(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(decoder_points)->Unit(benchmark::kMillisecond);

void opencv_component_centroids(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat rgba(height, width, CV_8UC4, const_cast<std::uint8_t*>(lights_rgba().data()));
  cv::Mat grey, mask, labels, stats, centroids;
  std::size_t found = 0;
  for (auto _ : state) {
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    cv::threshold(grey, mask, 127, 255, cv::THRESH_BINARY);
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    found = static_cast<std::size_t>(count - 1);  // label 0 is the ground
    benchmark::DoNotOptimize(centroids.data);
  }
  state.counters["points"] = static_cast<double>(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(opencv_component_centroids)->Unit(benchmark::kMillisecond);

}  // namespace
