// Runs of the auto-calibration through a simulated camera that takes its
// pictures as a real one does: a lens that blurs the light, then each pixel
// the mean over the projector pixels it covers (as many along its row as
// along its column, or more along one: a camera at a slant to the surface),
// an exposure below full scale, sensor noise, a lamp brighter than the
// projection in view, and light that changes from picture to picture (a
// rolling shutter's bands under flicker, an exposure that drifts) on a
// surface of its own texture.
// Every frame of every pattern mode is taken without a refusal, and the
// decode puts each camera pixel it keeps within 2 projector pixels of where
// the camera truly looks; rows whose faults came and went are run over
// several noise draws.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/calibration_tools/slac_code_windows.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/log_manager.h"
#include "oxel/structured_light/binary_code.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "platform/camera_library/camera_library.h"
#include "tests/oxel/calibration_tools/slac_camera_timing.h"
#include "tests/oxel/calibration_tools/slac_output_readback.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_input_device.h"

namespace {

using oxel::calibration::slac_preset;
using oxel::calibration::structured_light_auto_calibration;
using oxel::test::slac_test_scene;
using engine_t = structured_light_auto_calibration;
namespace lib = platform::camera_library;

constexpr int camera_slot = 8;
constexpr std::int32_t projector_id = 11;
constexpr int output_width = 1920;
constexpr int output_height = 1080;
// The camera sees a part of the output around its middle.
constexpr int camera_width = 160;
constexpr int camera_height = 120;

// One run of the table.
struct camera_case {
  std::int32_t pattern_mode;
  std::int32_t total_resolution;  // mode 1's Total Resolution (its slides)
  double rx, ry;                  // projector pixels along a camera pixel's row and column
  double blur;                    // camera pixels
  double level;                   // the exposure: white at this share of full scale
  double noise;                   // levels of 255
  bool lamp;
  // The share of the camera's pixels (modes 1 and 2) the decode keeps at
  // least: most where the camera resolves the code.
  double kept_share = 0.9;
  // A camera at a slant to the surface, in degrees: its rows see the
  // surface foreshortened and farther away towards its top.
  double slant = 0.0;
  int width = camera_width, height = camera_height;
  // Noise draws of the row: the sensor's seeds.
  int draws = 1;
  // A rolling shutter's bands under flicker (their amplitude, a new phase
  // each picture, 40 rows a period), an exposure that drifts from picture
  // to picture by up to `drift`, and the surface's own texture.
  double bands = 0.0, drift = 0.0, texture = 0.0;
  // The camera's response: each level v delivered as 255 (v / 255)^(1 / gamma).
  double gamma = 1.0;

  camera_case keeping(double share) const {
    camera_case c = *this;
    c.kept_share = share;
    return c;
  }
  camera_case slanted(double degrees) const {
    camera_case c = *this;
    c.slant = degrees;
    return c;
  }
  camera_case sized(int w, int h) const {
    camera_case c = *this;
    c.width = w;
    c.height = h;
    return c;
  }
  camera_case drawn(int n) const {
    camera_case c = *this;
    c.draws = n;
    return c;
  }
  camera_case responding(double response_gamma) const {
    camera_case c = *this;
    c.gamma = response_gamma;
    return c;
  }
  camera_case lit_by(double band_amplitude, double exposure_drift = 0.0, double surface_texture = 0.0) const {
    camera_case c = *this;
    c.bands = band_amplitude;
    c.drift = exposure_drift;
    c.texture = surface_texture;
    return c;
  }
};

// A camera `r` projector pixels a pixel along both axes.
camera_case camera(std::int32_t mode, std::int32_t total_resolution, double r, double blur, double level,
                   double noise, bool lamp) {
  return {mode, total_resolution, r, r, blur, level, noise, lamp};
}
// One `rx` x `ry` projector pixels a pixel.
camera_case camera(std::int32_t mode, std::int32_t total_resolution, double rx, double ry, double blur,
                   double level, double noise, bool lamp) {
  return {mode, total_resolution, rx, ry, blur, level, noise, lamp};
}

std::string describe(const camera_case& c) {
  std::ostringstream out;
  out << "mode " << c.pattern_mode << ", total resolution " << c.total_resolution << ", " << c.width << " x "
      << c.height << " camera, " << c.rx << " x " << c.ry << " projector pixels a camera pixel";
  if (c.slant > 0.0) out << " at a slant of " << c.slant << " degrees";
  out << ", blur " << c.blur << ", lit at " << c.level * 100 << " %, noise " << c.noise
      << (c.lamp ? ", a lamp in view" : "");
  if (c.bands > 0.0) out << ", bands of " << c.bands * 100 << " %";
  if (c.drift > 0.0) out << ", an exposure drifting by " << c.drift * 100 << " %";
  if (c.texture > 0.0) out << ", a texture of " << c.texture * 100 << " %";
  if (c.gamma != 1.0) out << ", a response of gamma " << c.gamma;
  return out.str();
}

// Where camera pixel point (x, y) (its pixels, y down) looks on the output
// (its pixels, y down): a homography that puts the camera's view around the
// output's middle, `rx` x `ry` projector pixels a camera pixel at its
// middle, turned slightly; at a slant the rows are foreshortened by the
// slant's cosine and the footprint grows towards the camera's top, as a
// lens of a field of view of about 14 degrees across sees a tilted plane.
struct view_mapping {
  double h[9];
  explicit view_mapping(const camera_case& c) {
    const double pi = 3.14159265358979;
    const double ry = c.slant > 0.0 ? c.ry / std::cos(c.slant * pi / 180.0) : c.ry;
    const double k = c.slant > 0.0 ? std::tan(c.slant * pi / 180.0) / (4.0 * c.width) : 0.0;
    const double cx = 0.5 * c.width, cy = 0.5 * c.height;
    // The output's middle, a little off the pixel grid.
    const double cu = 960.37, cv = 540.21;
    // [rx, 0.01 rx, 0; -0.01 ry, ry, 0; 0, k, 1] about the camera's middle.
    const double m[9] = {c.rx, 0.01 * c.rx, -c.rx * cx - 0.01 * c.rx * cy,
                         -0.01 * ry, ry, 0.01 * ry * cx - ry * cy,
                         0.0, k, 1.0 - k * cy};
    for (int i = 0; i < 3; ++i) {
      h[i] = m[i] + cu * m[6 + i];
      h[3 + i] = m[3 + i] + cv * m[6 + i];
      h[6 + i] = m[6 + i];
    }
  }
  double w(double x, double y) const { return h[6] * x + h[7] * y + h[8]; }
  double u(double x, double y) const { return (h[0] * x + h[1] * y + h[2]) / w(x, y); }
  double v(double x, double y) const { return (h[3] * x + h[4] * y + h[5]) / w(x, y); }
};

class slac_camera_like_test : public oxel::gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    oxel::singleton<oxel::system::folder_registry>::get_instance()->set_folder(12, folder_.path() + "/slac/");
    engine_ = std::make_unique<engine_t>();
    engine_->set_clock([this] { return now_; });
    engine_->set_scene_link(&scene_);
    engine_->set_local_mode(true);
    device_ = oxel::test::add_test_input_device(camera_slot, "cam device");
    // A device that has given a frame counts as open.
    const std::vector<std::uint8_t> dark(static_cast<std::size_t>(camera_width) * camera_height * 4, 0);
    device_->set_frame(camera_width, camera_height, dark.data());
    device_->update();
    device_->get_texture();
    scene_.current = 3;
    scene_.add_entry(3, slac_test_scene::camera(10, "Cam", camera_slot));
    scene_.add_entry(3, slac_test_scene::projector(projector_id, "P1", output_width, output_height));
    scene_.add_below(10, slac_test_scene::projector(projector_id, "P1", output_width, output_height));
    scene_.primitives.push_back(slac_test_scene::projector(projector_id, "P1", output_width, output_height));
  }
  void TearDown() override {
    engine_.reset();
    oxel::input_device::input_device_manager::instance().remove_input_device(camera_slot);
    oxel::singleton<oxel::system::folder_registry>::get_instance()->unregister_folder(12);
    texture_test::TearDown();
  }

  // The camera's picture of the frame the run shows now: the frame drawn at
  // the output's size, read back around what the camera sees (and as far
  // beyond as its lens gathers light from), and taken by a simulated camera
  // with the case's optics and sensor.
  std::shared_ptr<const lib::picture_source> shown_frame(const camera_case& c) {
    const view_mapping m(c);
    // The part of the output the camera's corners span, and as far beyond
    // as its lens gathers light from.
    double u0 = 1e9, u1 = -1e9, v0 = 1e9, v1 = -1e9, least_w = 1e9;
    for (const double x : {0.0, 1.0 * c.width})
      for (const double y : {0.0, 1.0 * c.height}) {
        u0 = std::min(u0, m.u(x, y));
        u1 = std::max(u1, m.u(x, y));
        v0 = std::min(v0, m.v(x, y));
        v1 = std::max(v1, m.v(x, y));
        least_w = std::min(least_w, m.w(x, y));
      }
    const double widest = std::max(c.rx, c.ry / (c.slant > 0.0 ? std::cos(c.slant * 3.14159265358979 / 180.0) : 1.0)) /
                          least_w;
    const int margin = 4 + static_cast<int>(std::ceil(widest * std::ceil(3.0 * c.blur)));
    const int x0 = static_cast<int>(std::floor(u0)) - margin;
    const int y0 = static_cast<int>(std::floor(v0)) - margin;
    const int w = static_cast<int>(std::ceil(u1)) + margin - x0;
    const int h = static_cast<int>(std::ceil(v1)) + margin - y0;
    // The frame the output shows, the same as the turn before's while the
    // run shows the same frame: its picture is kept (with what the camera's
    // optics made of it).
    const std::int32_t frame = engine_->get_shown_frame(projector_id);
    const bool same = frame >= 0 && frame == drawn_frame_ && drawn_ != nullptr;
    // Only the part the camera sees is drawn.
    const std::vector<std::uint8_t> rgba = oxel::test::draw_and_read_back(*engine_, &window_, projector_id,
                                                                          output_width, output_height, x0, y0, w, h,
                                                                          !same);
    if (same) return drawn_;
    auto source = oxel::test::picture_of_read_back(rgba, w, h);
    // The mapping into the part read back.
    for (int i = 0; i < 3; ++i) {
      source->homography[i] = m.h[i] - x0 * m.h[6 + i];
      source->homography[3 + i] = m.h[3 + i] - y0 * m.h[6 + i];
      source->homography[6 + i] = m.h[6 + i];
    }
    drawn_frame_ = frame;
    drawn_ = source;
    return source;
  }
  // A picture of the camera (new noise in each) of what the output showed.
  std::vector<std::uint8_t> camera_picture(const camera_case& c, std::shared_ptr<const lib::picture_source> source) {
    lib::frame frame(c.width, c.height, ++frame_id_, true, {}, std::move(source));
    lib::sensor_model sensor;
    sensor.footprint = true;
    sensor.blur = c.blur;
    sensor.level = c.level;
    sensor.noise = c.noise;
    sensor.seed = 7 + static_cast<std::uint64_t>(draw_);
    sensor.bands = c.bands;
    sensor.drift = c.drift;
    sensor.texture = c.texture;
    sensor.gamma = c.gamma;
    if (c.lamp) {
      // A lamp in a corner, brighter than the projection.
      sensor.lamp_x = 24;
      sensor.lamp_y = 22;
      sensor.lamp_radius = 14;
    }
    frame.set_sensor(sensor);
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(c.width) * c.height * 4);
    frame.rasterize(c.width, c.height, c.width * 4, 32, bgra.data());
    return bgra;
  }

  void step(int ms) {
    now_ += ms;
    engine_->process_acquisition_step();
  }

  // Starts a run of the case and takes its frames, a picture each turn,
  // until it ends (bounded). From code frame `stuck_from` on, the camera
  // shows the frame before it, in new pictures, whatever the output shows;
  // a `late` camera shows in each picture what the output showed 202 ms
  // before (the delay, 100 ms, is shorter than the camera's latency).
  // A camera `stale_once` at a frame shows the frame before over the first
  // two turns that frame is shown (its first picture of it), then the
  // frame.
  void run(const camera_case& c, int stuck_from = -1, bool late = false, int stale_once = -1) {
    slac_preset state;
    state.pattern_mode = c.pattern_mode;
    state.code_resolution = c.pattern_mode == 0 ? 32 : 64;
    state.resolution = c.total_resolution;
    state.frame_exposure = 1;
    state.cam_delay = 100;
    state.apply_calib_mode = 0;
    engine_->set_presets({state}, 0);
    drawn_frame_ = -1;
    drawn_.reset();
    engine_->start({});
    step(0);
    step(501);
    // Two turns before: 202 ms, past the delay and a frame's turns.
    oxel::test::camera_timing timing(late, stale_once, stuck_from);
    for (int turn = 0; turn < 2000 && engine_->is_busy(); ++turn) {
      if (engine_->get_state() == engine_t::acquiring_state) {
        const std::vector<std::uint8_t> picture =
            camera_picture(c, timing.seen(shown_frame(c), engine_->get_frame_index()));
        device_->set_frame(c.width, c.height, picture.data());
        device_->update();
        device_->get_texture();
      }
      step(101);
    }
    ASSERT_FALSE(engine_->is_busy()) << "the run did not end within 2000 turns";
  }

  // The decode's camera pixels (mode 0: its spots) against where the camera
  // truly looks, in projector pixels.
  struct decode_check {
    int kept = 0;
    int off = 0;
    double worst = 0.0;
    int least = 0;
    std::vector<double> errors;
    double median() {
      if (errors.empty()) return 0.0;
      std::nth_element(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(errors.size() / 2), errors.end());
      return errors[errors.size() / 2];
    }
  };
  decode_check check_decode(const camera_case& c) const {
    decode_check d;
    const slac_preset after = engine_->get_current_preset();
    if (after.slac_data_iter.empty()) return d;
    const oxel::calibration::slac_preset_data& view = after.slac_data_iter[0];
    const view_mapping m(c);
    const oxel::structured_light::binary_code code = engine_->get_code();
    const auto note = [&](double du, double dv) {
      ++d.kept;
      const double e = std::max(std::abs(du), std::abs(dv));
      d.worst = std::max(d.worst, e);
      d.errors.push_back(e);
      if (e > 2.0) ++d.off;
    };
    if (c.pattern_mode == 0) {
      const auto found = view.grid_samples.find(0);
      if (found == view.grid_samples.end()) return d;
      // A spot in 7 of 10 of the cells the camera sees whole: the lamp
      // hides a few, the rest are kept.
      const double seen_u = std::abs(m.u(c.width, 0.5 * c.height) - m.u(0, 0.5 * c.height));
      const double seen_v = std::abs(m.v(0.5 * c.width, c.height) - m.v(0.5 * c.width, 0));
      const double cells = seen_u / (output_width / 32.0) - 1.0;
      const double rows = seen_v / (output_height / 32.0) - 1.0;
      d.least = static_cast<int>(std::max(1.0, 0.7 * cells * rows));
      for (const auto& spot : found->second) {
        // The stored pictures hold the camera's rows from the bottom.
        const double x = spot.camera_x * c.width, y = (1.0 - spot.camera_y) * c.height;
        note(spot.projector_x * output_width - m.u(x, y), (1.0 - spot.projector_y) * output_height - m.v(x, y));
      }
      EXPECT_EQ(d.off, 0) << "kept spots more than 2 projector pixels off (the worst " << d.worst << ")";
      return d;
    }
    const auto found = view.decoded_images.find(0);
    if (found == view.decoded_images.end() || found->second.empty()) return d;
    const auto& map = found->second;
    // Of the camera's pixels, which all see the projector, those it resolves.
    d.least = std::max(1, static_cast<int>(c.kept_share * map.width * map.height));
    // Mode 2 codes one projector pixel a position, other modes the output's extent.
    const bool one_per_pixel = c.pattern_mode == 2 && output_width <= code.resolution_;
    const double sx = one_per_pixel ? code.resolution_ : output_width;
    const double sy = one_per_pixel ? code.resolution_ : output_height;
    for (int y = 0; y < map.height; ++y)
      for (int x = 0; x < map.width; ++x) {
        if (map.get_invalid(x, y) != 0) continue;
        // The stored pictures hold the camera's rows from the bottom, and the
        // decode counts the output's rows from the bottom.
        const double cy = c.height - (y + 0.5);
        note(map.get_x(x, y) * sx - m.u(x + 0.5, cy), output_height - map.get_y(x, y) * sy - m.v(x + 0.5, cy));
      }
    EXPECT_EQ(d.off, 0) << "kept pixels more than 2 projector pixels off (the worst " << d.worst << ")";
    return d;
  }

  void run_table(const std::vector<camera_case>& cases);

  oxel::test::temp_folder folder_;
  std::int32_t now_ = 1000;
  slac_test_scene scene_;
  std::unique_ptr<engine_t> engine_;
  std::shared_ptr<oxel::test::test_input_device> device_;
  const int window_ = 0;
  int frame_id_ = 0;
  std::int32_t drawn_frame_ = -1;
  std::shared_ptr<const lib::picture_source> drawn_;
  // The row's noise draw.
  int draw_ = 0;
};

// Takes each case's runs (a run a noise draw) and checks them: every frame
// taken, none refused or taken again, the decode kept the camera's pixels it
// resolves (most, where it resolves the code) and put every one within 2
// projector pixels of where the camera looks (so its median too).
void slac_camera_like_test::run_table(const std::vector<camera_case>& cases) {
  int runs = 0;
  int refused_runs = 0;
  int retakes = 0;
  for (const camera_case& c : cases)
    for (draw_ = 0; draw_ < c.draws; ++draw_) {
      SCOPED_TRACE(describe(c) + ", noise draw " + std::to_string(draw_));
      const oxel::test::log_capture log;
      run(c);
      if (HasFatalFailure()) return;
      ++runs;
      const int taken_again = log.count(oxel::INFO, ": taken again");
      const int refusals = log.count(oxel::WARNING, "unable to auto-calibrate");
      retakes += taken_again;
      refused_runs += refusals > 0 ? 1 : 0;
      EXPECT_EQ(refusals, 0) << ::testing::PrintToString(log.texts(oxel::WARNING));
      EXPECT_EQ(taken_again, 0) << "right pictures taken again";
      EXPECT_GE(engine_->get_decode_count(), 1) << "the sequence was decoded";
      decode_check d = check_decode(c);
      EXPECT_GE(d.kept, d.least) << "camera pixels the decode kept";
      std::cout << describe(c) << ", draw " << draw_ << ": " << taken_again << " taken again, " << refusals
                << " refused, " << log.count(oxel::INFO, "where the camera need not show one")
                << " left to the delay; " << d.kept << " pixels kept, " << d.off
                << " more than 2 projector pixels off (the worst " << d.worst << "), median " << d.median()
                << std::endl;
    }
  draw_ = 0;
  std::cout << refused_runs << " of " << runs << " runs refused, " << retakes << " pictures taken again" << std::endl;
}

// The share of its pixels a camera that sees the code coarsely, at a slant
// or under changing light gives the decode at least: what the solve's
// smaller sample windows need of theirs; such a camera resolves the finest
// code only in parts, and the decode leaves the rest out.
constexpr double solve_share = oxel::calibration::smaller_window_share;

// One suite a mode: each gets its own time.
class slac_camera_like_sliding : public slac_camera_like_test {};
class slac_camera_like_fine_slides : public slac_camera_like_test {};
class slac_camera_like_inverted : public slac_camera_like_test {};
class slac_camera_like_grid : public slac_camera_like_test {};

TEST_F(slac_camera_like_sliding, every_camera_is_taken_whole_and_decodes_where_it_looks) {
  run_table({
      // The camera as simulated before: a point a pixel, no blur, no noise.
      camera(1, 512, 1.0, 0.0, 1.0, 0.0, false),
      camera(1, 512, 2.0, 1.0, 0.6, 2.0, true),
      // A blurred camera at Total Resolution 1024, lit at 60 % with noise.
      camera(1, 1024, 1.5, 1.5, 0.6, 2.0, false),
      camera(1, 1024, 3.0, 0.7, 1.0, 0.0, true),
      // Rows seen 4.5 times as coarsely as a pixel, and a camera at a slant,
      // under light that changes from picture to picture on a textured
      // surface.
      camera(1, 512, 1.0, 4.5, 0.7, 0.6, 2.0, false).sized(96, 72).keeping(solve_share),
      camera(1, 1024, 1.5, 4.5, 1.0, 0.6, 2.0, false).sized(96, 72).lit_by(0.05, 0.05).keeping(solve_share),
      camera(1, 1024, 1.0, 1.0, 1.0, 0.6, 2.0, false)
          .slanted(65)
          .sized(96, 72)
          .lit_by(0.10, 0.0, 0.2)
          .keeping(solve_share),
  });
}

// Total Resolution 2048: 64 slides of under half a projector pixel each.
TEST_F(slac_camera_like_fine_slides, every_camera_is_taken_whole_and_decodes_where_it_looks) {
  run_table({
      camera(1, 2048, 1.5, 0.7, 0.6, 2.0, false),
      camera(1, 2048, 1.5, 1.5, 0.35, 2.0, false),
      // A lens blur of 4.5 projector pixels over three a camera pixel: a
      // slides' line (2.5 projector pixels wide) reaches the pixel on it
      // with a peak of 2.5 / (2.51 x 4.64) = 0.22 of white (the blur, the
      // footprint and the line's own width add to a deviation s of 4.64),
      // A = 19 levels at 35 %; the y slides' lines, 16.9 apart, overlap
      // and leave A = 12 between peak and trough. Sampled by slides d =
      // 0.47 (x) and 0.26 (y) projector pixels apart under a noise n of 4
      // levels, a Gaussian peak is placed within n sqrt(2 s d / sqrt(pi)) / A
      // = 0.33 (x) and 0.39 (y) of a projector pixel, well within 2,
      // wherever the lamp (a disc of 14 camera pixels and a halo of 4.5
      // more, 6 % of the pixels) does not clip the light: the decode keeps
      // nine in ten of the rest.
      camera(1, 2048, 3.0, 1.5, 0.35, 4.0, true).keeping(0.85),
      camera(1, 2048, 1.0, 4.5, 0.7, 0.6, 2.0, false).sized(64, 48).keeping(solve_share),
  });
}

TEST_F(slac_camera_like_inverted, every_camera_is_taken_whole_and_decodes_where_it_looks) {
  run_table({
      camera(2, 512, 1.0, 0.0, 1.0, 0.0, false),
      camera(2, 512, 2.0, 0.7, 0.6, 2.0, true),
      // Stripes of 16 projector pixels (bit 2) under a blur of 4.5 projector
      // pixels and a footprint of 3 differ from their inverses by at most
      // some 22 levels at 35 %, against a margin of 4 deviations of the
      // difference's noise of 4 levels (about 23): the finer bits decide
      // nothing and bit 2 next to nothing, which leaves 8 positions open,
      // more than 2 projector pixels from their middle. What the decode may
      // keep is the few pixels whose noise lifts bit 2 beyond the margin;
      // a decode that keeps none fails. Once refused now and then (the
      // inverses of frames 23 and 25), so over three noise draws.
      camera(2, 512, 3.0, 1.5, 0.35, 4.0, true).keeping(0.0).drawn(2),
      camera(2, 512, 3.0, 0.0, 1.0, 1.0, false),
      // A camera that sees the rows three times as coarsely as the columns
      // (its finest rows unresolved where the columns' show), and one at a
      // slant: once refused now and then, so over two noise draws.
      camera(2, 512, 1.0, 3.0, 1.0, 0.6, 2.0, false).sized(96, 72).keeping(solve_share).drawn(2),
      camera(2, 512, 1.0, 1.0, 1.0, 0.6, 2.0, false).slanted(62).sized(96, 72).keeping(solve_share).drawn(2),
      // Bands of 10 % (refused every time before) and 7 % (most times),
      // and 3 % with a drifting exposure on a textured surface.
      camera(2, 512, 1.5, 1.0, 0.6, 2.0, false).sized(96, 72).lit_by(0.10).keeping(solve_share).drawn(2),
      camera(2, 512, 1.5, 0.7, 0.6, 2.0, false).sized(96, 72).lit_by(0.07).keeping(solve_share),
      camera(2, 512, 1.5, 4.5, 0.7, 0.6, 2.0, false).sized(96, 72).lit_by(0.03, 0.05, 0.2).keeping(solve_share),
  });
}

TEST_F(slac_camera_like_grid, every_camera_is_taken_whole_and_decodes_where_it_looks) {
  run_table({
      camera(0, 512, 1.0, 0.0, 1.0, 0.0, false),
      camera(0, 512, 2.0, 0.7, 0.6, 2.0, true),
      camera(0, 512, 3.0, 1.5, 0.35, 4.0, true),
      camera(0, 512, 1.0, 1.0, 0.7, 0.6, 2.0, false).slanted(70).sized(128, 96),
      camera(0, 512, 1.5, 1.0, 0.6, 2.0, false).sized(128, 96).lit_by(0.10, 0.05, 0.2),
  });
}

// A camera that keeps showing the frame before from some frame on: where
// this camera shows the code's change clearly, its pictures are taken again
// and the run is refused, naming the frame; where the change is finer than
// it resolves, the pictures are kept with a line saying so, up to the next
// change it must show.
TEST_F(slac_camera_like_test, a_camera_stuck_on_the_frame_before_is_refused_where_it_would_show_the_change) {
  struct row {
    camera_case camera;
    int stuck_from;
    std::string refusal;
    bool kept;  // stuck pictures kept, left to the delay, before the refusal
  };
  const std::vector<row> rows = {
      // A slide of mode 1 that this camera shows clearly.
      {camera(1, 512, 1.0, 0.7, 0.6, 2.0, false), 9, "the camera's picture of code frame 9 is its picture of frame 8",
       false},
      // An inverse of mode 2 whose stripes this camera resolves.
      {camera(2, 512, 2.0, 0.7, 0.6, 2.0, true), 13, "the camera's picture of code frame 13 is its picture of frame 12",
       false},
      // Slides finer than this camera resolves: kept, up to the rows' first
      // stripes, which any camera shows.
      {camera(1, 2048, 3.0, 1.5, 0.35, 4.0, true), 9, "the camera's picture of code frame 70 is its picture of frame 69",
       true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(describe(r.camera));
    const oxel::test::log_capture log;
    run(r.camera, r.stuck_from);
    if (HasFatalFailure()) return;
    EXPECT_EQ(log.count(oxel::WARNING, r.refusal + ", taken 6 times)."), 1)
        << ::testing::PrintToString(log.texts(oxel::WARNING));
    EXPECT_EQ(log.count(oxel::INFO, r.refusal + ": taken again"), engine_t::picture_retake_limit);
    EXPECT_EQ(log.count(oxel::INFO, ": taken again"), engine_t::picture_retake_limit) << "no other frame taken again";
    int kept = 0;
    for (int f = r.stuck_from; f < r.stuck_from + 100; ++f)
      kept += log.count(oxel::INFO, "code frame " + std::to_string(f) + " shows no change from frame " +
                                        std::to_string(f - 1) + " beyond its noise, where the camera need not show one");
    EXPECT_EQ(kept > 0, r.kept) << kept;
    EXPECT_EQ(engine_->get_decode_count(), 0) << "a refused run decodes nothing";
  }
}

// A camera of the response most cameras deliver (gamma 2.2), or another,
// is taken whole in every mode: no check takes light to add up in its
// levels.
class slac_camera_like_responses : public slac_camera_like_test {};

TEST_F(slac_camera_like_responses, every_camera_is_taken_whole_and_decodes_where_it_looks) {
  run_table({
      camera(0, 512, 2.0, 0.7, 0.6, 2.0, false).responding(2.2),
      camera(1, 512, 2.0, 0.7, 0.6, 2.0, false).responding(1.8),
      camera(1, 1024, 1.5, 1.0, 0.6, 2.0, false).sized(96, 72).responding(2.2).keeping(solve_share),
      camera(2, 512, 2.0, 0.7, 0.6, 2.0, false).responding(2.2),
      camera(2, 512, 1.5, 1.0, 0.6, 2.0, false).sized(96, 72).responding(2.6).keeping(solve_share),
      // The demo's camera: a pixel of some 1.6 projector pixels, a lamp in
      // view, a textured surface.
      camera(2, 512, 1.6, 0.8, 0.6, 2.0, true).lit_by(0.0, 0.0, 0.1).responding(2.2).keeping(solve_share),
  });
}

// A camera that delivers each picture later than the run's camera delay
// allows for shows in each picture the frame before: it is refused in every
// mode, its message saying that the pictures are late and what delay to
// set, and nothing is decoded.
TEST_F(slac_camera_like_test, a_late_camera_is_refused_in_every_mode_naming_the_delay_to_set) {
  for (const camera_case& c : {camera(0, 512, 2.0, 0.7, 0.6, 2.0, false), camera(1, 512, 2.0, 0.7, 0.6, 2.0, false),
                               camera(2, 512, 2.0, 0.7, 0.6, 2.0, false).responding(2.2)}) {
    SCOPED_TRACE(describe(c));
    const oxel::test::log_capture log;
    run(c, -1, true);
    if (HasFatalFailure()) return;
    const std::vector<std::string> warnings = log.texts(oxel::WARNING);
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("unable to auto-calibrate : its camera's pictures could not be matched to its code "
                               "frames (the camera's picture of code frame "),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find(" shows the frame before it"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("the camera's pictures are late, each showing the frame before its own; set a camera "
                               "delay (\"Delay/Latency (ms)\" in the SLAC Settings) of "),
              std::string::npos)
        << warnings[0];
    // The run's delay (the state's and the engine's own) and, beyond it,
    // the time from one frame to the next.
    const std::size_t against = warnings[0].find(" ms or more, against 10");
    ASSERT_NE(against, std::string::npos) << warnings[0];
    const std::size_t number = warnings[0].rfind(" of ", against) + 4;
    EXPECT_GE(std::stoi(warnings[0].substr(number, against - number)), 202) << "the delay advised";
    EXPECT_NE(warnings[0].find(" ms now).", against), std::string::npos) << warnings[0];
    EXPECT_EQ(log.count(oxel::INFO, ": taken again"), 0) << "a late camera is not taken again";
    EXPECT_EQ(engine_->get_decode_count(), 0) << "a refused run decodes nothing";
  }
}

// A camera that shows the frame before once, at the first inverse of the
// columns or of the rows, or at a frame an inverse follows: its picture is
// taken again and the run goes on whole (before, a stale first inverse of
// the rows was kept and ended the run at the rows' next inverse).
TEST_F(slac_camera_like_test, one_stale_picture_of_the_inverted_code_is_taken_again) {
  const camera_case c = camera(2, 512, 1.0, 0.0, 1.0, 1.0, false).sized(96, 72);
  // The code over the output: 11 bits an axis, each then its inverse.
  for (const int stale : {1, 22 + 1, 6, 22 + 4}) {
    SCOPED_TRACE(describe(c) + ", frame " + std::to_string(stale) + " showing the frame before once");
    const oxel::test::log_capture log;
    run(c, -1, false, stale);
    if (HasFatalFailure()) return;
    EXPECT_EQ(log.count(oxel::WARNING, "unable to auto-calibrate"), 0) << ::testing::PrintToString(log.texts(oxel::WARNING));
    EXPECT_LE(log.count(oxel::INFO, ": taken again"), 1) << ::testing::PrintToString(log.texts(oxel::INFO));
    EXPECT_GE(engine_->get_decode_count(), 1) << "the sequence was decoded";
    const decode_check d = check_decode(c);
    EXPECT_GE(d.kept, d.least) << "camera pixels the decode kept";
  }
}

}  // namespace
