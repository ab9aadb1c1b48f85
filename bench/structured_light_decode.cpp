// The GPU structured-light decode against OpenCV's Gray-code decoder, on a
// 1280 x 1024 camera's pictures of a 1024 x 768 projector's "Gray Inverted"
// code (1024 positions, 10 bits per axis, each bit followed by its inverse:
// 40 code pictures, then white and black) on a plane, drawn as a camera takes
// them (tests/calibration_core/gray_code_camera.h: footprint, lens blur,
// vignette, noise).
//   gpu_decode: decode_structured_light of the clear pictures (blur 0.6
//     camera pixels, noise 3), pictures to decoded floats read back, under
//     a hold as a run's decodes are (the GL targets made once);
//     gpu_decode_banded: of the banded ones (below), whose light it takes out;
//     gpu_decode_unheld: the clear ones with no hold, each decode making and
//     releasing its GL targets as a lone decode does.
//   opencv_get_proj_pixel: cv::structured_light::GrayCodePattern::getProjPixel
//     (its defaults) over every pixel of the same pictures (as grey bytes,
//     its bit order).
//   accuracy/clear, accuracy/dim (blur 1.2, noise 6, white at 120 of 255),
//   accuracy/banded (the clear scene, each picture under a rolling shutter's
//     bands of 5 % and an exposure drifting by up to 5 %, its own):
//     once, beside the truth of the drawn scene, for this decode ("gpu"), the
//     pairs' signs alone ("signs", the rule the decode had before it judged
//     pairs against the noise) and OpenCV ("cv"): the share of the pixels that
//     see the projector each keeps (kept), the share of those named exactly
//     right (exact), on the pixels each keeps with OpenCV the share named
//     alike (alike) and exactly right (both_exact, OpenCV's own in
//     cv_both_exact), and how many kept pixels lie more than 2 projector
//     pixels off (off).
// Goals: gpu_decode at least as fast as OpenCV (ratio >= 1) with
// LP_NUM_THREADS=2, and at least as exact as OpenCV and the signs alone on
// the pixels both keep, no kept pixel more than 2 projector pixels off.
// Mesa reads LP_NUM_THREADS once per process: without it set, the program
// runs itself with LP_NUM_THREADS=1 and then 2 and each run prints its ratio.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <opencv2/core.hpp>
#include <opencv2/structured_light.hpp>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/calibration/structured_light_decode.h"
#include "oxel/structured_light/binary_code.h"
#include "tests/calibration_core/gray_code_camera.h"

namespace {

using oxel::calibration::structured_light_test::camera_positions;
using oxel::calibration::structured_light_test::gray_code_camera;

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

enum class scene { clear, dim, banded };

const char* name_of(scene s) { return s == scene::clear ? "clear" : s == scene::dim ? "dim" : "banded"; }

gray_code_camera camera(scene s) {
  gray_code_camera c;
  if (s == scene::dim) {
    c.blur = 1.2;
    c.noise = 6;
    c.black = 20;
    c.white = 120;
  }
  if (s == scene::banded) {
    c.bands = 0.05;
    c.drift = 0.05;
  }
  return c;
}

// One scene's pictures, in the code's frame order and in OpenCV's (most
// significant bit first, columns then rows, each with its inverse).
struct camera_sequence {
  gray_code_camera camera;
  std::vector<oxel::picture<3>> pictures;
  std::vector<cv::Mat> opencv_order;

  explicit camera_sequence(scene s) : camera(::camera(s)), pictures(camera.pictures(gray_inverted_code())) {
    const oxel::structured_light::binary_code code = gray_inverted_code();
    const int bits = code.max_iteration_;
    const int per_axis = code.get_frame_count_per_axis();
    for (int axis = 0; axis < 2; ++axis)
      for (int c = 0; c < bits; ++c)
        for (int inverse = 0; inverse < 2; ++inverse) {
          const oxel::picture<3>& p = pictures[static_cast<std::size_t>(axis * per_axis + 2 * (bits - 1 - c) + inverse)];
          cv::Mat grey(p.height(), p.width(), CV_8UC1);
          for (std::size_t i = 0; i < grey.total(); ++i) grey.data[i] = p.data()[i * 3];
          opencv_order.push_back(grey);
        }
  }
};

const camera_sequence& clear_sequence() {
  static const camera_sequence made(scene::clear);
  return made;
}

cv::Ptr<cv::structured_light::GrayCodePattern> opencv_decoder(const gray_code_camera& c) {
  return cv::structured_light::GrayCodePattern::create(c.projector_width, c.projector_height);
}

camera_positions opencv_decode(const camera_sequence& s) {
  const cv::Ptr<cv::structured_light::GrayCodePattern> pattern = opencv_decoder(s.camera);
  camera_positions out;
  const int width = s.camera.camera_width;
  out.column.assign(static_cast<std::size_t>(width) * s.camera.camera_height, -1);
  out.row.assign(out.column.size(), -1);
  for (int y = 0; y < s.camera.camera_height; ++y)
    for (int x = 0; x < width; ++x) {
      cv::Point pixel;
      if (pattern->getProjPixel(s.opencv_order, x, y, pixel)) continue;
      out.column[static_cast<std::size_t>(y) * width + x] = pixel.x;
      out.row[static_cast<std::size_t>(y) * width + x] = pixel.y;
    }
  return out;
}

camera_positions positions_of(const oxel::calibration::decoded_image& image) {
  camera_positions out;
  out.column.assign(static_cast<std::size_t>(image.width) * image.height, -1);
  out.row.assign(out.column.size(), -1);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      if (image.get_invalid(x, y) != 0) continue;
      out.column[static_cast<std::size_t>(y) * image.width + x] = static_cast<int>(image.get_x(x, y) * positions);
      out.row[static_cast<std::size_t>(y) * image.width + x] = static_cast<int>(image.get_y(x, y) * positions);
    }
  return out;
}

void decode_pictures(benchmark::State& state, const std::vector<oxel::picture<3>>& pictures, bool held = true) {
  oxel::bench::make_gl_context();
  const oxel::structured_light::binary_code code = gray_inverted_code();
  oxel::calibration::decoded_image image;
  std::optional<oxel::calibration::structured_light_decode_hold> hold;
  if (held) hold.emplace();
  for (auto _ : state) {
    image = oxel::calibration::decode_structured_light({}, pictures, code);
    benchmark::DoNotOptimize(image.data.data());
  }
  if (image.empty()) state.SkipWithError("nothing decoded");
  state.SetLabel(std::string("LP_NUM_THREADS=") + oxel::bench::lp_threads());
}

void gpu_decode(benchmark::State& state) { decode_pictures(state, clear_sequence().pictures); }
BENCHMARK(gpu_decode)->Unit(benchmark::kMillisecond)->UseRealTime();

void gpu_decode_banded(benchmark::State& state) {
  static const camera_sequence banded(scene::banded);
  decode_pictures(state, banded.pictures);
}
BENCHMARK(gpu_decode_banded)->Unit(benchmark::kMillisecond)->UseRealTime();

void gpu_decode_unheld(benchmark::State& state) { decode_pictures(state, clear_sequence().pictures, false); }
BENCHMARK(gpu_decode_unheld)->Unit(benchmark::kMillisecond)->UseRealTime();

void opencv_get_proj_pixel(benchmark::State& state) {
  const camera_sequence& s = clear_sequence();
  const cv::Ptr<cv::structured_light::GrayCodePattern> pattern = opencv_decoder(s.camera);
  const int width = s.camera.camera_width;
  std::vector<cv::Point> decoded(static_cast<std::size_t>(width) * s.camera.camera_height);
  for (auto _ : state) {
    for (int y = 0; y < s.camera.camera_height; ++y)
      for (int x = 0; x < width; ++x)
        pattern->getProjPixel(s.opencv_order, x, y, decoded[static_cast<std::size_t>(y) * width + x]);
    benchmark::DoNotOptimize(decoded.data());
  }
}
BENCHMARK(opencv_get_proj_pixel)->Unit(benchmark::kMillisecond)->UseRealTime();

// One decode's pixels against the truth and against OpenCV's.
struct shares {
  double kept = 0, exact = 0, alike = 0, both_exact = 0, cv_both_exact = 0, off = 0;
};

shares score(const camera_positions& decoded, const camera_positions& cv, const camera_sequence& s) {
  const camera_positions truth = s.camera.truth();
  long long seen = 0, kept = 0, exact = 0, both = 0, alike = 0, both_exact = 0, cv_both_exact = 0, off = 0;
  const int width = s.camera.camera_width;
  for (int y = 0; y < s.camera.camera_height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      seen += truth.column[i] >= 0 ? 1 : 0;
      if (decoded.column[i] < 0) continue;
      ++kept;
      const auto right = [&](const camera_positions& p) {
        return p.column[i] == truth.column[i] && p.row[i] == truth.row[i];
      };
      exact += right(decoded) ? 1 : 0;
      double u = 0, v = 0;
      s.camera.projector_point(x + 0.5, y + 0.5, u, v);
      off += std::max(std::abs(decoded.column[i] + 0.5 - u), std::abs(decoded.row[i] + 0.5 - v)) > 2 ? 1 : 0;
      if (cv.column[i] < 0) continue;
      ++both;
      alike += decoded.column[i] == cv.column[i] && decoded.row[i] == cv.row[i] ? 1 : 0;
      both_exact += right(decoded) ? 1 : 0;
      cv_both_exact += right(cv) ? 1 : 0;
    }
  const auto percent = [](long long part, long long whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
  return {percent(kept, seen), percent(exact, kept),      percent(alike, both),
          percent(both_exact, both), percent(cv_both_exact, both), static_cast<double>(off)};
}

void accuracy(benchmark::State& state, scene which) {
  oxel::bench::make_gl_context();
  const camera_sequence s(which);
  const oxel::structured_light::binary_code code = gray_inverted_code();
  camera_positions gpu, signs, cv;
  for (auto _ : state) {
    gpu = positions_of(oxel::calibration::decode_structured_light({}, s.pictures, code));
    signs = oxel::calibration::structured_light_test::sign_only_decode(s.pictures, code);
    cv = opencv_decode(s);
  }
  const shares ours = score(gpu, cv, s), rule = score(signs, cv, s), theirs = score(cv, cv, s);
  for (const auto& [name, value] : std::map<std::string, double>{{"gpu_kept", ours.kept},
                                                                  {"gpu_exact", ours.exact},
                                                                  {"gpu_alike", ours.alike},
                                                                  {"gpu_both_exact", ours.both_exact},
                                                                  {"gpu_off", ours.off},
                                                                  {"signs_kept", rule.kept},
                                                                  {"signs_exact", rule.exact},
                                                                  {"signs_both_exact", rule.both_exact},
                                                                  {"signs_off", rule.off},
                                                                  {"cv_kept", theirs.kept},
                                                                  {"cv_exact", theirs.exact},
                                                                  {"cv_both_exact", ours.cv_both_exact},
                                                                  {"cv_off", theirs.off}})
    state.counters[name] = value;
  std::printf("%s: kept / exact / alike with OpenCV and exact where both keep / more than 2 off:\n"
              "  gpu   %.1f %% / %.1f %% / %.1f %% and %.1f %% (OpenCV %.1f %%) / %.0f\n"
              "  signs %.1f %% / %.1f %% / %.1f %% and %.1f %% (OpenCV %.1f %%) / %.0f\n"
              "  cv    %.1f %% / %.1f %% / - / %.0f\n",
              name_of(which), ours.kept, ours.exact, ours.alike, ours.both_exact, ours.cv_both_exact,
              ours.off, rule.kept, rule.exact, rule.alike, rule.both_exact, rule.cv_both_exact, rule.off,
              theirs.kept, theirs.exact, theirs.off);
}
BENCHMARK_CAPTURE(accuracy, clear, scene::clear)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(accuracy, dim, scene::dim)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(accuracy, banded, scene::banded)->Iterations(1)->Unit(benchmark::kMillisecond);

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
    std::printf("LP_NUM_THREADS=%s: gpu_decode is %.2fx OpenCV's getProjPixel (goal 1.0x at 2 threads)\n",
                oxel::bench::lp_threads(), theirs->second / ours->second);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("LP_NUM_THREADS") == nullptr) {
    for (const char* threads : {"1", "2"}) {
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
