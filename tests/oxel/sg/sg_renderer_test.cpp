// The scene renderer's frame: its shader set, the pass each rendering mode
// takes, the background, the GL state it hands back, and what it keeps of
// the projectors' depth maps between frames.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/view_control.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

using gl::test::rgba;
using matrix4 = math::matrix<4, 4, double>;

// ---- Depth-map bookkeeping (no GL) ----

TEST(sg_renderer_depth_maps, a_projector_marked_twice_is_one_entry_and_raises_the_flag_each_time) {
  sg_renderer renderer;
  depth_renderer& depth = renderer.get_depth_renderer();
  EXPECT_TRUE(depth.is_update_needed()) << "a new renderer draws its maps";
  depth.clear_update_request();
  renderer.request_depth_map_update(4);
  EXPECT_TRUE(depth.is_update_needed());
  depth.clear_update_request();
  renderer.request_depth_map_update(4);
  EXPECT_TRUE(depth.is_update_needed()) << "raised whether or not the id was there";
  renderer.request_depth_map_update(-7);  // any id is accepted
  EXPECT_EQ(renderer.get_dirty_projector_ids(), (std::set<int>{-7, 4}));
}

TEST(sg_renderer_depth_maps, invalidating_forgets_every_map_and_raises_the_flag) {
  sg_renderer renderer;
  renderer.get_depth_maps()[3].layer = 1;
  renderer.get_depth_maps()[8].layer = 0;
  renderer.get_depth_renderer().clear_update_request();
  renderer.invalidate_depth_maps();
  EXPECT_TRUE(renderer.get_depth_maps().empty());
  EXPECT_TRUE(renderer.get_depth_renderer().is_update_needed());
}

// Which devices an update keeps a depth map for: the dirty ones, or every
// visible projector and moving light when the application says all; and
// nothing at all while the flag is down.
TEST(sg_renderer_depth_maps, an_update_keeps_the_dirty_or_all_visible_devices_only_while_flagged) {
  scene_graph scene;
  primitive* projector = scene.add_primitive("Projector", nullptr);
  primitive* light = scene.add_primitive("Moving Light", nullptr);
  primitive* dark = scene.add_primitive("Projector", nullptr);
  primitive* camera = scene.add_primitive("Camera", nullptr);
  primitive* wall = scene.add_primitive("wall", nullptr);
  dark->set_opacity(0.0, false);
  const std::vector<primitive*> list{projector, nullptr, light, dark, camera, wall};
  const int p = projector->get_id(), m = light->get_id(), d = dark->get_id(), c = camera->get_id(),
            w = wall->get_id();
  struct row {
    const char* name;
    bool all;
    std::set<int> dirty;
    std::set<int> kept;  // the depth set
  };
  const std::vector<row> rows = {
      {"nothing dirty", false, {}, {}},
      {"a dirty projector", false, {p}, {p}},
      {"a dirty moving light and an object", false, {m, w}, {m}},
      {"dirty but dark", false, {d}, {}},
      {"a dirty camera", false, {c}, {}},
      {"all", true, {}, {p, m}},
  };
  sg_renderer& renderer = scene.sg_renderer_;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Last frame's table: the moving light had a map.
    renderer.invalidate_depth_maps();
    renderer.get_depth_maps()[m].layer = 0;
    renderer.set_all_projectors(r.all);
    for (int id : r.dirty) renderer.request_depth_map_update(id);
    renderer.update_depth_maps(list, list, false);
    EXPECT_EQ(renderer.get_depth_projector_ids(), r.kept);
    EXPECT_EQ(renderer.get_depth_maps().count(m), r.kept.count(m)) << "a device left out loses its map";
    EXPECT_TRUE(renderer.get_dirty_projector_ids().empty());
    EXPECT_FALSE(renderer.get_depth_renderer().is_update_needed());
  }
  // With the flag down an update costs nothing and keeps what it had.
  renderer.set_all_projectors(false);
  renderer.update_depth_maps(list, list, false);
  EXPECT_EQ(renderer.get_depth_projector_ids(), (std::set<int>{p, m}));
  EXPECT_EQ(renderer.get_depth_maps().count(m), 1u);
}

TEST(sg_renderer_requests, only_render_mode_one_draws_with_the_grid_picture_and_only_once_it_is_loaded) {
  grid_texture = gl::texture_rectangle();
  for (int mode : {0, 1, 2, -1}) EXPECT_EQ(sg_renderer::get_texture_override(mode), nullptr) << mode;
  // A picture already on the card, wrapped without a GL call.
  grid_texture = gl::texture_rectangle(GL_RGB8, 7, 16, 16, 1);
  EXPECT_EQ(sg_renderer::get_texture_override(1), &grid_texture);
  for (int mode : {0, 2, 3}) EXPECT_EQ(sg_renderer::get_texture_override(mode), nullptr) << mode;
  grid_texture = gl::texture_rectangle();
  EXPECT_EQ(sg_renderer::get_texture_override(1), nullptr);
}

// ---- Frames on Mesa ----

constexpr int size = 64;

// A 64 x 64 target, a scene with a cube at the origin and the default view
// (from (0, 0, 2) at the origin).
class sg_renderer_frame : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<model_library>::get_instance()->create_builtin_model("Cube Full", 24);
    target = std::make_unique<gl::test::offscreen_target>(size, size);
    ASSERT_TRUE(target->complete());
    scene = std::make_unique<scene_graph>();
    cube = scene->add_primitive("Cube Full", nullptr);
    ASSERT_NE(cube, nullptr);
  }
  void TearDown() override {
    scene.reset();
    target.reset();
    texture_test::TearDown();
  }
  void render(sg_renderer& renderer, const std::vector<primitive*>& list, const sg_render_options& options) {
    renderer.render_primitives(list, scene->primary_manipulator_, scene->secondary_manipulator_, nullptr, nullptr,
                               matrix4::identity(), view, options, nullptr, nullptr, nullptr, nullptr);
  }
  static std::vector<rgba> read_all() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size * size * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<rgba> pixels;
    for (std::size_t i = 0; i < bytes.size(); i += 4) pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    return pixels;
  }
  // The pixels that differ from `colour` by more than one level.
  static int pixels_unlike(const std::vector<rgba>& pixels, const rgba& colour) {
    int unlike = 0;
    for (const rgba& p : pixels)
      for (std::size_t k = 0; k < 4; ++k)
        if (std::abs(p[k] - colour[k]) > 1) {
          ++unlike;
          break;
        }
    return unlike;
  }

  std::unique_ptr<gl::test::offscreen_target> target;
  std::unique_ptr<scene_graph> scene;
  primitive* cube = nullptr;
  view_control view;
};

// The renderer text rewrites its placeholder in place once per process; this
// case runs in a process of its own so that it sees the text as it was built.
TEST_F(sg_renderer_frame, the_first_frame_loads_every_program_with_the_projector_count_in_place) {
  const std::string placeholder = "MAX_NUM_PJ";
  const std::string before = scene_shading_shader_source;
  ASSERT_EQ(before.find(placeholder), before.rfind(placeholder)) << "one placeholder";
  ASSERT_NE(before.find(placeholder), std::string::npos);
  std::string expected = before;
  expected.replace(expected.find(placeholder), placeholder.size(), "500");

  sg_renderer renderer;
  EXPECT_EQ(renderer.get_shaders().loaded_count(), 0);
  render(renderer, {}, sg_render_options{});
  EXPECT_TRUE(renderer.are_shaders_loaded());
  EXPECT_EQ(renderer.get_shaders().loaded_count(), 12) << "every program compiled";
  EXPECT_EQ(scene_shading_shader_source, expected);

  sg_renderer second;
  render(second, {cube}, sg_render_options{});
  render(second, {cube}, sg_render_options{});
  EXPECT_EQ(second.get_shaders().loaded_count(), 12);
  EXPECT_EQ(scene_shading_shader_source, expected) << "nothing more to replace";
}

// Puts a text into a shader source for the scope.
class source_patch {
 public:
  source_patch(std::string& source, const std::string& from, const std::string& to) : source_(source), kept_(source) {
    const std::size_t at = source.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) source.replace(at, from.size(), to);
  }
  ~source_patch() { source_ = kept_; }

 private:
  std::string& source_;
  std::string kept_;
};

TEST_F(sg_renderer_frame, a_program_that_fails_is_logged_once_stays_unloaded_and_the_frame_is_still_drawn) {
  const source_patch broken(scene_shading_shader_source, "void tex_coord_fp() {",
                            "void tex_coord_fp() { no_such_name = 1.0;");
  oxel::test::log_capture log;
  sg_renderer renderer;
  sg_render_options options;
  options.background_color = {0.0, 0.0, 1.0, 1.0};
  for (int frame = 0; frame < 2; ++frame) render(renderer, {}, options);
  const std::vector<std::string> errors = log.texts(ERROR);
  ASSERT_EQ(log.count(ERROR, "unable to load fragment program"), 1) << "not compiled again";
  EXPECT_EQ(log.count(ERROR, "tex_coord_fp"), 1);
  EXPECT_EQ(log.count(ERROR, "no_such_name"), 1) << "with the compiler's listing";
  EXPECT_FALSE(renderer.get_shaders().tex_coord_fp.is_loaded());
  EXPECT_EQ(renderer.get_shaders().loaded_count(), 11);
  EXPECT_EQ(pixels_unlike(read_all(), {0, 0, 255, 255}), 0) << "the frame is drawn";
}

// What a frame of each rendering mode does with an empty list, whatever the
// mode: only the background, at the options' opacity (its own alpha
// unused); 1 and 2 through the projection pass.
TEST_F(sg_renderer_frame, an_empty_list_draws_only_the_background_at_the_opacity_in_every_mode) {
  auto* profiler = singleton<monitoring::profiler_repository>::get_instance();
  profiler->set_enabled(true);
  sg_renderer renderer;
  struct row {
    int mode;
    bool projection_pass;
  };
  for (const row& r : {row{0, false}, row{1, true}, row{2, true}, row{3, false}, row{7, false}}) {
    SCOPED_TRACE(r.mode);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    sg_render_options options;
    options.rendering_mode = r.mode;
    options.background_color = {0.2, 0.4, 0.6, 0.1};
    options.opacity = 0.5;
    profiler->reset();
    render(renderer, {}, options);
    EXPECT_EQ(pixels_unlike(read_all(), {51, 102, 153, 128}), 0);
    // The sections of this frame: the projection pass inside the frame.
    std::function<int(const monitoring::profiler_row&)> calls = [&](const monitoring::profiler_row& row) {
      int n = row.name == "sg_renderer::render_projection()" ? row.call_count : 0;
      for (const monitoring::profiler_row& child : row.children) n += calls(child);
      return n;
    };
    int projection = 0;
    int frames = 0;
    for (const auto& [thread, tree] : profiler->take_snapshot()) {
      projection += calls(tree);
      for (const monitoring::profiler_row& child : tree.children)
        if (child.name == "sg_renderer::render_primitives") frames += child.call_count;
    }
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(projection, r.projection_pass ? 1 : 0);
  }
  profiler->set_enabled(false);
  sg_render_options none;
  none.draw_background = false;
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  render(renderer, {}, none);
  EXPECT_EQ(pixels_unlike(read_all(), {255, 0, 0, 255}), 0) << "without the background nothing is drawn";
}

// The caller's matrices and the states the passes touch, read back after a
// frame of each mode with the cube in the list.
TEST_F(sg_renderer_frame, every_mode_hands_back_the_callers_matrices_and_states) {
  struct gl_state {
    std::array<double, 16> projection{}, modelview{};
    std::array<GLboolean, 4> enables{};  // blend, line, polygon and point smoothing
    std::array<double, 4> colour{};
    double point_size = 0, line_width = 0;
    GLint matrix_mode = 0;
    bool operator==(const gl_state&) const = default;
  };
  const auto read = [] {
    gl_state s;
    glGetDoublev(GL_PROJECTION_MATRIX, s.projection.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, s.modelview.data());
    s.enables = {glIsEnabled(GL_BLEND), glIsEnabled(GL_LINE_SMOOTH), glIsEnabled(GL_POLYGON_SMOOTH),
                 glIsEnabled(GL_POINT_SMOOTH)};
    glGetDoublev(GL_CURRENT_COLOR, s.colour.data());
    GLfloat f = 0;
    glGetFloatv(GL_POINT_SIZE, &f);
    s.point_size = f;
    glGetFloatv(GL_LINE_WIDTH, &f);
    s.line_width = f;
    glGetIntegerv(GL_MATRIX_MODE, &s.matrix_mode);
    return s;
  };
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-3, 5, -2, 7, -9, 9);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslated(0.25, -0.5, 0.125);
  glRotated(30, 0, 1, 0);
  glEnable(GL_BLEND);
  glEnable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_SMOOTH);
  glDisable(GL_POINT_SMOOTH);
  glColor4d(0.25, 0.5, 0.75, 0.5);
  glPointSize(3);
  glLineWidth(2);
  const gl_state before = read();
  sg_renderer renderer;
  for (int mode : {0, 1, 2, 7, 3}) {
    sg_render_options options;
    options.rendering_mode = mode;
    glClear(GL_DEPTH_BUFFER_BIT);  // as every caller does each frame
    render(renderer, {cube}, options);
    EXPECT_TRUE(read() == before) << "mode " << mode;
  }
  // The cube was drawn, filled in the texture mode: white in the middle, the
  // background around it.
  const std::vector<rgba> pixels = read_all();
  EXPECT_EQ(pixels[static_cast<std::size_t>(32 * size + 32)], (rgba{255, 255, 255, 255}));
  EXPECT_EQ(pixels[0], (rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace oxel::sg
