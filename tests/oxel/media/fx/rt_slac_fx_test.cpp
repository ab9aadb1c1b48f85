#include "oxel/media/fx/rt_slac_fx.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

// The structured-light scan through two effects: the stripe patterns one
// shows, the codes the other decodes from them, and the ray test of the
// reconstruction.
namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;
using vector3 = rt_slac_fx::vector3;

// 256 stripe positions of 4 pixels each.
constexpr int scan_width = 1024;
constexpr int scan_height = 2;
constexpr int pixels_per_stripe = scan_width / 256;

TEST(rt_slac_fx, the_ray_test_rejects_steep_degenerate_parallel_and_outside_rays) {
  const vector3 v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 1, 0};  // in z = 0, normal (0, 0, 1)
  const float deg = 0.017453292519943295f;
  struct row {
    const char* what;
    vector3 origin, direction, a, b, c;
    float min_angle;
    float t;
  };
  const row rows[] = {
      {"along the normal, tiny limit", {0.25, 0.25, 1}, {0, 0, -1}, v0, v1, v2, 1e-6f, 0},
      {"along the normal, 15 degrees", {0.25, 0.25, 1}, {0, 0, -2}, v0, v1, v2, 15 * deg, 0},
      {"oblique, 15 degrees", {-0.05, 0.05, 1}, {0.3, 0.2, -1}, v0, v1, v2, 15 * deg, 1},
      {"oblique, 90 degrees", {-0.05, 0.05, 1}, {0.3, 0.2, -1}, v0, v1, v2, 90 * deg, 0},
      {"oblique, 120 degrees", {-0.05, 0.05, 1}, {0.3, 0.2, -1}, v0, v1, v2, 120 * deg, 0},
      {"on vertex 0", {-0.5, -0.5, 1}, {0.5, 0.5, -1}, v0, v1, v2, 15 * deg, 1},
      {"on the edge u + v = 1", {0, 0, 1}, {0.5, 0.5, -1}, v0, v1, v2, 15 * deg, 1},
      {"past the edge u + v = 1", {0.1, 0.1, 1}, {0.5, 0.5, -1}, v0, v1, v2, 15 * deg, 0},
      {"u below 0", {-0.6, 0, 1}, {0.5, 0.5, -1}, v0, v1, v2, 15 * deg, 0},
      {"behind the origin", {0.45, 0.45, -1}, {0.3, 0.3, -1}, v0, v1, v2, 15 * deg, -1},
      {"origin on the plane", {0.25, 0.25, 0}, {0.2, 0.2, -1}, v0, v1, v2, 15 * deg, 0},
      {"parallel to the plane", {0.25, 0.25, 1}, {1, 0, 0}, v0, v1, v2, 1e-6f, 0},
      {"degenerate triangle", {0.25, 0.25, 1}, {0.2, 0.2, -1}, v0, v1, {2, 0, 0}, 15 * deg, 0},
      {"zero direction", {0.25, 0.25, 1}, {0, 0, 0}, v0, v1, v2, 15 * deg, 0},
  };
  for (const row& r : rows)
    EXPECT_NEAR(rt_slac_fx::intersect_ray_triangle(r.origin, r.direction, r.a, r.b, r.c, r.min_angle), r.t, 1e-5f)
        << r.what;
}

TEST(rt_slac_fx, lists_its_parameters_in_order_and_saves_their_values) {
  rt_slac_fx fx;
  const std::vector<int> ids = {2, 3, 4, 5, 9, 6, 7, 8};
  EXPECT_EQ(fx.get_parameter_ids(), ids);
  EXPECT_EQ(fx.get_parameter(rt_slac_fx::filtering_window_id).name, "Filtering Window (pix)");
  EXPECT_EQ(fx.get_parameter(rt_slac_fx::min_angle_id).value, 15);
  EXPECT_EQ(fx.get_code().resolution(), 256);
  EXPECT_EQ(fx.get_code().get_frame_count_per_axis(), 16);
  fx.set_parameter_value(rt_slac_fx::latency_id, 3, true);
  std::ostringstream out;
  fx.write(out);
  rt_slac_fx copy;
  std::istringstream in(out.str());
  copy.read(in);
  EXPECT_EQ(copy.get_parameter(rt_slac_fx::latency_id).value, 3);
  EXPECT_EQ(copy.get_parameter(rt_slac_fx::decimation_id).value, 4);
}

class rt_slac_fx_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    rt_slac_fx::load_shaders();
  }

  // Which stripes the picture lights, one character per stripe position.
  static std::string stripes(const std::vector<rgba_f>& pixels) {
    std::string lit;
    for (int p = 0; p < 256; ++p) {
      const float r = pixels[static_cast<std::size_t>(p * pixels_per_stripe + 1)][0];
      lit += r == 255 ? '#' : (r == 0 ? '.' : '?');
    }
    return lit;
  }
  // Pattern frame k of the code: bit k / 2 of each position's Gray code,
  // inverted on odd frames.
  static std::string expected_stripes(int k) {
    std::string lit;
    for (int p = 0; p < 256; ++p) {
      const bool bit = (((p ^ (p >> 1)) >> (k / 2)) & 1) != 0;
      lit += bit != (k % 2 == 1) ? '#' : '.';
    }
    return lit;
  }
  // The index of the pattern frame the stripes are, -1 for none.
  static int pattern_index(const std::string& lit) {
    for (int k = 0; k < 16; ++k)
      if (lit == expected_stripes(k)) return k;
    return -1;
  }
};

TEST_F(rt_slac_fx_test, patterns_follow_the_shared_counter_and_restart_at_pattern_0_after_a_gl_release) {
  rt_slac_fx fx;
  fx.free_gl();  // the counter is shared: start it from 0
  shader_target target(scan_width, scan_height, false);
  std::vector<int> shown;
  for (int frame = 0; frame < 3; ++frame) {
    fx.process(scan_width, scan_height);
    shown.push_back(pattern_index(stripes(target.read())));
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rt_slac_fx::get_pattern_counter(), 3);

  // A second pattern effect advances the same counter.
  rt_slac_fx other;
  other.process(scan_width, scan_height);
  EXPECT_EQ(pattern_index(stripes(target.read())), 3);

  other.release_gl_resources();
  EXPECT_EQ(rt_slac_fx::get_pattern_counter(), 0);
  fx.set_parameter_value(rt_slac_fx::frame_skip_id, 2, true);
  shown.clear();
  for (int frame = 0; frame < 5; ++frame) {
    fx.process(scan_width, scan_height);
    shown.push_back(pattern_index(stripes(target.read())));
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 2})) << "each pattern held for two frames";
  fx.set_parameter_value(rt_slac_fx::frame_skip_id, 1, true);
  for (int frame = 5; frame < 32; ++frame) fx.process(scan_width, scan_height);
  EXPECT_EQ(pattern_index(stripes(target.read())), 15);
  fx.process(scan_width, scan_height);
  EXPECT_EQ(pattern_index(stripes(target.read())), 0) << "the sequence starts over";
}

// One effect shows the patterns, the other analyses them as a camera with a
// delay of `delay` frames sees them (a ring of that many pictures).
class rt_slac_pair : public rt_slac_fx_test {
 protected:
  struct result {
    std::vector<rgba_f> first;  // the analysis output after the first frame
    std::vector<rgba_f> last;   // and once every pattern was seen
    bool decoded_early = false;
  };

  // A fresh analysis effect with those settings (and any `more`) run until
  // it has seen every pattern once.
  result run(int delay, int skip, int latency, int window, const std::vector<std::pair<int, double>>& more = {}) {
    rt_slac_fx patterns;
    patterns.free_gl();
    patterns.set_parameter_value(rt_slac_fx::frame_skip_id, skip, true);
    analysis_ = std::make_unique<rt_slac_fx>();
    rt_slac_fx& analysis = *analysis_;
    analysis.set_parameter_value(rt_slac_fx::analysis_id, 1, true);
    analysis.set_parameter_value(rt_slac_fx::frame_skip_id, skip, true);
    analysis.set_parameter_value(rt_slac_fx::latency_id, latency, true);
    analysis.set_parameter_value(rt_slac_fx::filtering_window_id, window, true);
    for (const auto& [id, value] : more) analysis.set_parameter_value(id, value, true);
    std::vector<std::unique_ptr<rect_texture>> ring;
    for (int i = 0; i < delay; ++i)
      ring.push_back(
          std::make_unique<rect_texture>(scan_width, scan_height, test::flat(scan_width, scan_height, {0, 0, 0, 1})));
    shader_target target(scan_width, scan_height, false);
    result out;
    const int frames = delay + skip * 16;
    for (int frame = 0; frame < frames; ++frame) {
      rect_texture& seen = *ring[static_cast<std::size_t>(frame % delay)];
      feed(analysis, seen, scan_width, scan_height);
      analysis.process(scan_width, scan_height);
      if (frame == 0) out.first = target.read();
      if (frame < latency + skip * 15 && analysis.decoded_last_frame()) out.decoded_early = true;
      if (frame == frames - 1) out.last = target.read();
      patterns.process(scan_width, scan_height);
      glBindTexture(GL_TEXTURE_RECTANGLE, seen.name());
      glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 0, 0, scan_width, scan_height);
      glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    }
    return out;
  }

  // Pixels whose red is their stripe's position (green 0.5, blue 0).
  static int decoded_pixels(const std::vector<rgba_f>& pixels) {
    int right = 0;
    for (int y = 0; y < scan_height; ++y)
      for (int x = 0; x < scan_width; ++x) {
        const rgba_f& p = pixels[static_cast<std::size_t>(y * scan_width + x)];
        if (p[0] == static_cast<float>(x / pixels_per_stripe) && p[1] >= 127 && p[1] <= 128 && p[2] == 0) ++right;
      }
    return right;
  }

  std::unique_ptr<rt_slac_fx> analysis_;
};

TEST_F(rt_slac_pair, the_analysis_decodes_every_pixel_as_the_stripe_shown_latency_frames_before) {
  struct row {
    int delay, skip, latency;
    bool right;
  };
  const row rows[] = {{1, 1, 1, true}, {3, 1, 3, true}, {2, 2, 2, true}, {3, 1, 1, false}};
  for (const row& r : rows) {
    SCOPED_TRACE("delay " + std::to_string(r.delay) + ", skip " + std::to_string(r.skip) + ", latency " +
                 std::to_string(r.latency));
    const result out = run(r.delay, r.skip, r.latency, 0);
    EXPECT_FALSE(out.decoded_early) << "decoded before a whole sequence was captured";
    EXPECT_EQ(decoded_pixels(out.first), 0);
    EXPECT_EQ(out.first[0], (rgba_f{0, 0, 0, 255})) << "black until decoded";
    if (r.right)
      EXPECT_EQ(decoded_pixels(out.last), scan_width * scan_height);
    else
      EXPECT_LT(decoded_pixels(out.last), scan_width * scan_height / 2) << "a wrong latency decodes wrong codes";
    EXPECT_EQ(analysis_->get_frame_ring().size(), static_cast<std::size_t>(16 * r.skip));
  }
}

TEST_F(rt_slac_pair, a_filter_window_keeps_agreeing_codes_and_rejects_the_marked_pixels) {
  // Neighbouring stripes differ by one code, which the window takes as agreeing.
  const result out = run(1, 1, 1, 3);
  ASSERT_TRUE(analysis_->get_filter_texture().is_valid());
  EXPECT_EQ(decoded_pixels(out.last), scan_width * scan_height);

  // A flat grey camera picture over a whole sequence has no contrast: every
  // pixel is marked blue, and the filter rejects every marked pixel as cyan.
  rect_texture grey(scan_width, scan_height, test::flat(scan_width, scan_height, {0.5f, 0.5f, 0.5f, 1}));
  rt_slac_fx patterns;
  shader_target target(scan_width, scan_height, false);
  const auto count = [](const std::vector<rgba_f>& pixels, const rgba_f& colour) {
    int n = 0;
    for (const rgba_f& p : pixels) n += p == colour ? 1 : 0;
    return n;
  };
  std::vector<rgba_f> seen;
  for (int frame = 0; frame < 16; ++frame) {
    feed(*analysis_, grey, scan_width, scan_height);
    analysis_->process(scan_width, scan_height);
    seen = target.read();
    patterns.process(scan_width, scan_height);
  }
  EXPECT_EQ(count(seen, {0, 255, 255, 255}), scan_width * scan_height);
  analysis_->set_parameter_value(rt_slac_fx::filtering_window_id, 0.4, true);  // rounds to no filter
  feed(*analysis_, grey, scan_width, scan_height);
  analysis_->process(scan_width, scan_height);
  EXPECT_EQ(count(target.read(), {0, 0, 255, 255}), scan_width * scan_height);
}

TEST_F(rt_slac_pair, reconstruction_reads_the_codes_back_decimated_and_keeps_the_rt_recon_model) {
  auto* library = singleton<sg::model_library>::get_instance();
  library->remove_model("rt_recon");
  ASSERT_EQ(library->find_model("rt_recon"), nullptr);
  const result out = run(1, 1, 1, 0, {{rt_slac_fx::reconstruction_id, 1}, {rt_slac_fx::decimation_id, 8}});
  EXPECT_EQ(decoded_pixels(out.last), scan_width * scan_height);
  const ::oxel::picture<3>& back = analysis_->get_reconstruction_readback();
  ASSERT_EQ(back.width(), scan_width / 8);
  ASSERT_EQ(back.height(), 1);
  // Blue-green-red bytes: the code is the third.
  for (int x : {0, 1, 77, 127}) EXPECT_EQ(back.get_value(x, 0, 2), x * 8 / pixels_per_stripe) << x;
  EXPECT_EQ(library->find_model("rt_recon"), nullptr) << "no model without a scene";

  // A scene with a camera but no projector: the same, and the output shows the decoded codes.
  sg::scene_graph scene;
  ASSERT_NE(scene.add_primitive("Camera", nullptr), nullptr);
  auto* factory = singleton<light_fx_factory>::get_instance();
  factory->scene = &scene;
  const result without = run(1, 1, 1, 0, {{rt_slac_fx::reconstruction_id, 1}, {rt_slac_fx::decimation_id, 8}});
  factory->scene = nullptr;
  EXPECT_EQ(decoded_pixels(without.last), scan_width * scan_height);
  EXPECT_EQ(analysis_->get_reconstruction_readback().width(), scan_width / 8);
  EXPECT_EQ(library->find_model("rt_recon"), nullptr) << "no model without a projector";
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], scan_width);
  EXPECT_EQ(viewport[3], scan_height);
}

// With a camera and a projector in the scene, each point lies on the ray of
// its read-back pixel and on the light plane of that pixel's stripe code.
TEST_F(rt_slac_pair, reconstruction_puts_points_where_camera_rays_meet_the_stripe_planes) {
  auto* library = singleton<sg::model_library>::get_instance();
  library->remove_model("rt_recon");
  sg::scene_graph scene;
  auto* camera = dynamic_cast<sg::virtual_camera*>(scene.add_primitive("Camera", nullptr));
  auto* projector = dynamic_cast<sg::virtual_camera*>(scene.add_primitive("Projector", nullptr));
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(projector, nullptr);
  camera->set_translation({-1, 0, 3}, true);
  camera->look_at({0, 0, 0});
  projector->set_translation({1, 0, 3}, true);
  projector->look_at({0, 0, 0});
  // A model of that name already in the library loses what it held.
  auto stale = std::make_shared<sg::mesh_model>();
  stale->name = "rt_recon";
  stale->add_vertex({50, 50, 50});
  library->add_model(stale);
  auto* factory = singleton<light_fx_factory>::get_instance();
  factory->scene = &scene;
  const result out = run(1, 1, 1, 0, {{rt_slac_fx::reconstruction_id, 1}, {rt_slac_fx::decimation_id, 8}});
  factory->scene = nullptr;
  EXPECT_EQ(decoded_pixels(out.last), scan_width * scan_height);
  sg::mesh_model* model = library->find_model("rt_recon");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->get_facet_count(), 0) << "a point cloud";
  const ::oxel::picture<3>& back = analysis_->get_reconstruction_readback();
  ASSERT_EQ(back.width(), 128);
  EXPECT_GT(model->get_element_count(), 32);

  // Both views through a 1000 x 1000 viewport: window x / 500 - 1 is the normalised x.
  glViewport(0, 0, 1000, 1000);
  sg::view_control& camera_view = camera->get_current_view_control();
  sg::view_control& projector_view = projector->get_current_view_control();
  camera_view.capture_gl_matrices(camera->get_parent_world_matrix());
  projector_view.capture_gl_matrices(projector->get_parent_world_matrix());
  int off_ray = 0;
  int off_plane = 0;
  int at_code_0 = 0;
  for (const auto& p : model->get_vertex_positions()) {
    const auto seen = camera_view.project_point(p);
    const double pixel = (seen.x() / 1000.0) * back.width() - 0.5;
    const int x = static_cast<int>(std::lround(pixel));
    if (std::abs(pixel - x) > 1e-3 || std::abs(seen.y() - 500.0) > 1e-2 || x < 0 || x >= back.width()) {
      ++off_ray;
      continue;
    }
    const int code = back.get_value(x, 0, 2);
    if (code == 0) ++at_code_0;
    const double column = projector_view.project_point(p).x() / 1000.0 * 256 - 0.5;
    if (std::abs(column - code) > 1e-3) ++off_plane;
  }
  EXPECT_EQ(off_ray, 0);
  EXPECT_EQ(off_plane, 0);
  EXPECT_EQ(at_code_0, 0) << "red 0 is no code";
  library->remove_model("rt_recon");
}

}  // namespace
}  // namespace oxel::media::fx
