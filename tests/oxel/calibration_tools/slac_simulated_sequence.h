#pragma once
// A small camera looking at the middle of a projector that shows mode 2's
// code of 256 positions an axis, and the sequence's checks driven through
// it as a run drives them: each picture judged against the one kept before,
// a refused one taken again up to the run's limit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/calibration_tools/slac_sequence_checks.h"
#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

namespace oxel::test {

// Each pixel the mean over the projector pixels it covers (`rx` x `ry` of
// them: a slant gives the rows a larger footprint), on a surface whose
// texture scales its light, lit at `lit` grey levels over an `ambient`
// light; each picture with its own noise, rolling-shutter bands (a new
// phase each picture) and exposure; then the camera's response (a gamma).
struct simulated_camera {
  double rx = 1.0, ry = 1.0;
  double bands = 0.0;     // the bands' amplitude, a share of the light
  double period = 40.0;   // rows
  double drift = 0.0;     // the exposure's change from picture to picture, at most
  double texture = 0.0;   // the texture's amplitude
  double lit = 150.0, ambient = 8.0, noise = 2.0;
  double gamma = 1.0;     // each level v delivered as 255 (v / 255)^(1 / gamma)
  unsigned seed = 0;      // the noise's, the bands' and the exposure's draws
  static constexpr int width = 64, height = 48;

  static structured_light::binary_code code() {
    structured_light::binary_code c;
    c.pattern_mode_ = structured_light::binary_code::gray_inverted;
    c.resolution_ = 256;
    c.max_iteration_ = 8;
    c.both_axes_ = true;
    return c;
  }
  // Whether frame `frame` (of `per_axis` an axis, `total` in all) lights
  // projector pixel (u, v); before the sequence (frame -1) the projector is
  // dark, after its last frame white, then dark.
  static bool lights(int frame, int per_axis, int total, int u, int v) {
    if (frame < 0) return false;
    if (frame >= total) return frame == total;
    const int d = (frame % per_axis) / 2, i = frame >= per_axis ? v : u;
    return (((i ^ (i >> 1)) >> d) & 1) != (frame % 2 == 1);
  }
  // The picture of frame `frame`, the camera's `shot`-th (its noise, bands
  // and exposure).
  picture<3> take(int frame, int shot) const {
    std::mt19937 random(1000u * seed + static_cast<unsigned>(shot));
    std::normal_distribution<double> grain(0.0, 1.0);
    std::uniform_real_distribution<double> phase(0.0, 1.0);
    const double shift = phase(random) * period;
    const double exposure = 1.0 + drift * (2.0 * phase(random) - 1.0);
    const int samples_x = static_cast<int>(std::ceil(rx)), samples_y = static_cast<int>(std::ceil(ry));
    const structured_light::binary_code c = code();
    const int per_axis = c.get_frame_count_per_axis(), total = c.get_total_frame_count();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      const double band = 1.0 + bands * std::sin(2.0 * 3.14159265358979 * (y + shift) / period);
      for (int x = 0; x < width; ++x) {
        double share = 0.0;
        for (int j = 0; j < samples_y; ++j)
          for (int i = 0; i < samples_x; ++i) {
            const double u = 128.0 - rx * width / 2 + rx * (x + (i + 0.5) / samples_x);
            const double v = 96.0 - ry * height / 2 + ry * (y + (j + 0.5) / samples_y);
            // Beyond the projector's edge, none of its light.
            if (u >= 0.0 && v >= 0.0 && u < 256.0 && v < 192.0 &&
                lights(frame, per_axis, total, static_cast<int>(u), static_cast<int>(v)))
              share += 1.0;
          }
        share /= samples_x * samples_y;
        const double surface = 1.0 + texture * std::sin(0.9 * x + 0.3 * y) * std::cos(0.5 * y - 0.2 * x);
        double v = std::clamp((ambient + lit * share) * surface * band * exposure + noise * grain(random), 0.0, 255.0);
        if (gamma != 1.0) v = 255.0 * std::pow(v / 255.0, 1.0 / gamma);
        const auto level = static_cast<std::uint8_t>(std::lround(v));
        for (int k = 0; k < 3; ++k) bytes[(static_cast<std::size_t>(y) * width + x) * 3 + k] = level;
      }
    }
    return picture<3>(width, height, std::move(bytes));
  }
};

inline std::string describe(const simulated_camera& c) {
  std::ostringstream out;
  out << c.rx << " x " << c.ry << " projector pixels a camera pixel, bands of " << c.bands * 100 << " % over "
      << c.period << " rows, drift " << c.drift * 100 << " %, texture " << c.texture * 100 << " %, lit " << c.lit
      << " over " << c.ambient << ", noise " << c.noise << ", gamma " << c.gamma << ", seed " << c.seed;
  return out.str();
}

// How a sequence through the simulated camera went: the first frame whose
// pictures the checks refused up to the limit (-1: none) and why, the
// pictures taken again, and how many showed no change the camera need not
// show.
struct sequence_run {
  int refused_frame = -1;
  std::string why;
  int retakes = 0;
  int kept_unchanged = 0;
  // Whether the refusal said the pictures are late (taken once: taking
  // them again mends nothing).
  bool late = false;
  // Whether it said so of some frames only.
  bool late_at_some_frames = false;
  // The frames whose kept picture shows another frame than its own.
  std::vector<int> kept_wrong;
};

// What the camera shows for frame `frame` at its `attempt`-th try (0 the
// first): the frame it shows.
using shown_frame = std::function<int(int frame, int attempt)>;

inline shown_frame right_camera() {
  return [](int frame, int) { return frame; };
}

// Takes frames 0 .. white and black through `camera` and the sequence's
// checks, a picture a try, a refused one again up to `retake_limit` times,
// as the run does (a late one ends it at once; where the checks doubt the
// picture kept for the frame before, that frame is taken again, once a
// frame); `wrong` replaces the picture of frame `wrong_frame` at every try.
inline sequence_run run_sequence(const simulated_camera& camera, const shown_frame& shown, int retake_limit = 6,
                                 int wrong_frame = -1,
                                 const std::function<picture<3>(int)>& wrong = {}) {
  const structured_light::binary_code code = simulated_camera::code();
  calibration::code_picture_checks checks;
  checks.restart();
  sequence_run run;
  int shot = 0;
  // The attempts at each frame so far (a frame taken again after a step
  // back goes on counting its tries), and the frame seen in each kept
  // picture.
  std::vector<int> attempts(static_cast<std::size_t>(code.get_total_frame_count() + 2), 0);
  std::vector<int> kept(attempts.size(), -1);
  std::vector<picture<3>> pictures(attempts.size());
  kept[0] = shown(0, attempts[0]++);
  pictures[0] = camera.take(kept[0], shot++);
  int stepped_back_from = -1;
  for (int frame = 1; frame <= code.get_total_frame_count() + 1;) {
    for (int tries = 0;; ++tries) {
      const int seen = shown(frame, attempts[static_cast<std::size_t>(frame)]++);
      const picture<3> taken = frame == wrong_frame ? wrong(frame) : camera.take(seen, shot++);
      const calibration::code_picture_checks::judgement j = checks.judge(
          code, frame, 256, 192, pictures[static_cast<std::size_t>(frame - 1)], taken, tries == retake_limit);
      if (j.wrong.empty()) {
        run.kept_unchanged += j.note.empty() ? 0 : 1;
        kept[static_cast<std::size_t>(frame)] = seen;
        pictures[static_cast<std::size_t>(frame)] = taken;
        ++frame;
        break;
      }
      if (j.retake_from >= 1 && stepped_back_from != frame && frame - j.retake_from <= 3) {
        stepped_back_from = frame;
        checks.step_back(j.retake_from);
        ++run.retakes;
        frame = j.retake_from;
        break;
      }
      if (tries == retake_limit || j.late) {
        run.late = j.late;
        run.late_at_some_frames = j.late_at_some_frames;
        run.refused_frame = frame;
        run.why = j.wrong;
        return run;
      }
      ++run.retakes;
    }
  }
  for (std::size_t f = 0; f < kept.size(); ++f)
    if (kept[f] != static_cast<int>(f)) run.kept_wrong.push_back(static_cast<int>(f));
  return run;
}

}  // namespace oxel::test
