// The GPU structured-light decode against OpenCV's Gray-code decoder.
//   gpu_decode: decode_structured_light of a 1280 x 720 camera sequence of a
//     1024-position "Gray Inverted" code (10 bits per axis, each bit followed
//     by its inverse: 40 code pictures, then white and black), pictures to
//     decoded floats read back.
//   opencv_get_proj_pixel: cv::structured_light::GrayCodePattern::getProjPixel
//     over every pixel of the same pictures (as grey bytes, its bit order).
// The decoded columns and rows of the two are compared once and the
// agreement printed. Goal: gpu_decode at least as fast as OpenCV (ratio >= 1)
// with LP_NUM_THREADS=8. Mesa reads LP_NUM_THREADS once per process: without
// it set, the program runs itself with LP_NUM_THREADS=1 and then 8 and each
// run prints its ratio.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/structured_light.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/calibration/structured_light_decode.h"
#include "oxel/structured_light/binary_code.h"

namespace {

constexpr int camera_width = 1280;
constexpr int camera_height = 720;
constexpr int positions = 1024;

oxel::structured_light::binary_code gray_inverted_code() {
  oxel::structured_light::binary_code code;
  code.resolution_ = positions;
  code.max_iteration_ = oxel::structured_light::binary_code::bit_count_for(positions);
  code.pattern_mode_ = oxel::structured_light::binary_code::gray_inverted;
  code.total_resolution_ = positions;
  code.both_axes_ = true;
  return code;
}

// The camera's pictures: the projector seen through a mild perspective, lit
// pixels at 200 and dark ones at 40 with +/- 3 of seeded noise; the camera's
// edges see no projector.
struct camera_sequence {
  std::vector<oxel::picture<3>> pictures;  // frame order of the code
  std::vector<cv::Mat> opencv_order;       // OpenCV's: most significant bit first, columns then rows

  camera_sequence() {
    const oxel::structured_light::binary_code code = gray_inverted_code();
    const int bits = code.max_iteration_;
    const int per_axis = code.get_frame_count_per_axis();
    const int frames = code.get_total_frame_count() + 2;
    // Each camera pixel's projector column and row, -1 outside the projector.
    std::vector<int> column(static_cast<std::size_t>(camera_width) * camera_height, -1);
    std::vector<int> row(column.size(), -1);
    for (int y = 0; y < camera_height; ++y)
      for (int x = 0; x < camera_width; ++x) {
        const double w = 1 + 0.00005 * x + 0.00003 * y;
        const double u = (0.9 * x + 0.03 * y - 90) / w;
        const double v = (0.02 * x + 1.5 * y - 40) / w;
        if (u < 0 || v < 0 || u >= positions || v >= positions) continue;
        column[static_cast<std::size_t>(y) * camera_width + x] = static_cast<int>(u);
        row[static_cast<std::size_t>(y) * camera_width + x] = static_cast<int>(v);
      }
    std::mt19937 random(20261228);
    std::uniform_int_distribution<int> noise(-3, 3);
    std::vector<cv::Mat> grey;
    for (int f = 0; f < frames; ++f) {
      std::vector<std::uint8_t> bytes(column.size() * 3);
      cv::Mat g(camera_height, camera_width, CV_8UC1);
      for (std::size_t p = 0; p < column.size(); ++p) {
        bool lit = false;
        if (column[p] >= 0) {
          if (f >= 2 * per_axis) {
            lit = f == 2 * per_axis;  // white, then black
          } else {
            const bool rows = f >= per_axis;
            const int k = ((rows ? f - per_axis : f) / 2) % bits;
            const int position = rows ? row[p] : column[p];
            lit = (((position ^ (position >> 1)) >> k) & 1) != (f % 2 == 1);
          }
        }
        const auto level = static_cast<std::uint8_t>((lit ? 200 : 40) + noise(random));
        bytes[p * 3] = bytes[p * 3 + 1] = bytes[p * 3 + 2] = level;
        g.data[p] = level;
      }
      pictures.emplace_back(camera_width, camera_height, std::move(bytes));
      grey.push_back(g);
    }
    for (int axis = 0; axis < 2; ++axis)
      for (int c = 0; c < bits; ++c) {
        const int frame = axis * per_axis + 2 * (bits - 1 - c);
        opencv_order.push_back(grey[static_cast<std::size_t>(frame)]);
        opencv_order.push_back(grey[static_cast<std::size_t>(frame) + 1]);
      }
  }
};

const camera_sequence& sequence() {
  static const camera_sequence made;
  return made;
}

cv::Ptr<cv::structured_light::GrayCodePattern> opencv_decoder() {
  cv::Ptr<cv::structured_light::GrayCodePattern> pattern = cv::structured_light::GrayCodePattern::create(positions, positions);
  // Our decode's 10 % light separation, on bytes.
  pattern->setWhiteThreshold(25);
  pattern->setBlackThreshold(25);
  return pattern;
}

// Compares, once, the column and row of every pixel that both decoders decode.
void compare_once(const oxel::calibration::decoded_image& ours) {
  static bool compared = false;
  if (compared) return;
  compared = true;
  const cv::Ptr<cv::structured_light::GrayCodePattern> pattern = opencv_decoder();
  std::size_t both = 0;
  std::size_t equal = 0;
  std::size_t ours_only = 0;
  std::size_t theirs_only = 0;
  for (int y = 0; y < camera_height; ++y)
    for (int x = 0; x < camera_width; ++x) {
      cv::Point pixel;
      const bool theirs_valid = !pattern->getProjPixel(sequence().opencv_order, x, y, pixel);
      const bool ours_valid = ours.get_invalid(x, y) == 0;
      if (ours_valid && theirs_valid) {
        ++both;
        const int column = static_cast<int>(std::lround(ours.get_x(x, y) * positions - 0.5));
        const int row = static_cast<int>(std::lround(ours.get_y(x, y) * positions - 0.5));
        if (column == pixel.x && row == pixel.y) ++equal;
      } else if (ours_valid) {
        ++ours_only;
      } else if (theirs_valid) {
        ++theirs_only;
      }
    }
  std::printf("decoded by both: %zu pixels, same column and row: %zu; ours only: %zu; OpenCV only: %zu\n", both,
              equal, ours_only, theirs_only);
}

void gpu_decode(benchmark::State& state) {
  oxel::bench::make_gl_context();
  const oxel::structured_light::binary_code code = gray_inverted_code();
  const std::vector<oxel::picture<3>>& pictures = sequence().pictures;
  oxel::calibration::decoded_image image;
  for (auto _ : state) {
    image = oxel::calibration::decode_structured_light({}, pictures, code);
    benchmark::DoNotOptimize(image.data.data());
  }
  if (image.empty()) state.SkipWithError("nothing decoded");
  compare_once(image);
  state.SetLabel(std::string("LP_NUM_THREADS=") + oxel::bench::lp_threads());
}
BENCHMARK(gpu_decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void opencv_get_proj_pixel(benchmark::State& state) {
  const cv::Ptr<cv::structured_light::GrayCodePattern> pattern = opencv_decoder();
  const std::vector<cv::Mat>& images = sequence().opencv_order;
  std::vector<cv::Point> decoded(static_cast<std::size_t>(camera_width) * camera_height);
  for (auto _ : state) {
    for (int y = 0; y < camera_height; ++y)
      for (int x = 0; x < camera_width; ++x)
        pattern->getProjPixel(images, x, y, decoded[static_cast<std::size_t>(y) * camera_width + x]);
    benchmark::DoNotOptimize(decoded.data());
  }
}
BENCHMARK(opencv_get_proj_pixel)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's time to print the ratio after the table.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void print_ratio() const {
    const auto ours = seconds_.find("gpu_decode/real_time");
    const auto theirs = seconds_.find("opencv_get_proj_pixel/real_time");
    if (ours == seconds_.end() || theirs == seconds_.end() || ours->second <= 0) return;
    std::printf("LP_NUM_THREADS=%s: gpu_decode is %.2fx OpenCV's getProjPixel (goal 1.0x at 8 threads)\n",
                oxel::bench::lp_threads(), theirs->second / ours->second);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("LP_NUM_THREADS") == nullptr) {
    for (const char* threads : {"1", "8"}) {
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        setenv("LP_NUM_THREADS", threads, 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        _exit(127);
      }
      int status = 0;
      if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio();
  benchmark::Shutdown();
  return 0;
}
