// A scene's Particle System primitive drawn by the scene renderer with its
// graph's real point renderer: in the editor's modes and in a projector's
// output, at the primitive's place, and not at all when it has nothing to show.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/physics/particle/particle_emitter.h"
#include "oxel/physics/particle/particle_locators.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "oxel/physics/particle/particle_renderers.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/view_control.h"
#include "oxel/singleton.h"
#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "tests/oxel/sg/scene_drawing_support.h"

namespace oxel::physics::particle {
namespace {

namespace pc = platform::cuda;
using sg::drawing_test::rgba;
using matrix4 = math::matrix<4, 4, double>;

bool is_particle(const rgba& p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }

// 64 x 64 target, the view 2.5 in front of the origin; a graph of the
// manager whose emitter births white particles at its origin, drawn as
// points of 6 pixels, and a Particle System primitive showing it.
class particle_scene_drawing : public sg::drawing_test::drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(size, size);
    pc::present_default_devices();
    ASSERT_EQ(pc::init(0), pc::result::success);
    ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
    register_particle_modules();
    graph_ = singleton<graph::graph_manager>::get_instance()->create_graph();
    ASSERT_NE(graph_, nullptr);
    points_ = add<particle_point_renderer>(particle_module_type::point_renderer);
    ASSERT_NE(points_, nullptr);
    points_->point_size = 6;
    auto made = std::make_shared<sg::particle_system_primitive>("Sparks");
    system_ = made.get();
    scene.add_primitive_tree(made, true);
    system_->sel = false;
    system_->graph_id = graph_->get_id();
    // Behind the view, out of the picture: only its settings matter.
    projector_ = dynamic_cast<sg::projector*>(scene.add_primitive("Projector", nullptr));
    ASSERT_NE(projector_, nullptr);
    projector_->sel = false;
    projector_->set_translation({0.0, 0.0, 5.0}, false);
    projector_->set_silhouette_opacity(0.0);
    projector_->beam_opacity = 0.0;
    ASSERT_EQ(projector_->brightness, 0.0);
    view.set_position({0.0, 0.0, 2.5});
    view.aim_at({0.0, 0.0, 0.0});
    view.view_aspect_ratio = 1.0;
    options.background_color = {0.0, 0.0, 0.0, 1.0};
    options.aspect_ratio = 1.0;
    options.show_grid = false;
    options.show_axis = false;
  }
  void TearDown() override {
    scene.clear();
    singleton<graph::graph_manager>::destroy_instance();
    if (ctx_ != nullptr) pc::ctx_destroy(ctx_);
    drawing_fixture::TearDown();
  }
  template <class M>
  M* add(int type) {
    return dynamic_cast<M*>(graph::graph_manager::create_graph_module(*graph_, type, ""));
  }
  void add_emitter() {
    auto* emitter = add<particle_emitter>(particle_module_type::emitter);
    auto* point = add<particle_point_locator>(particle_module_type::point_locator);
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(point, nullptr);
    emitter->pool_size = 64;
    point->get_auto_parameter_float3(0)->value = {0.0f, 0.0f, 0.0f};  // at the primitive's origin
    point->on_editable_parameter_change(0);
    ASSERT_NE(graph_->connect(emitter->get_module_id(), 1000001, point->get_module_id(), 1000000), nullptr);
    ASSERT_NE(graph_->connect(point->get_module_id(), 1000001, points_->get_module_id(), 1000000), nullptr);
    emitter_ = emitter;
  }
  // One step of the graph (its frame), then the scene drawn from the view.
  std::vector<rgba> step_and_render() {
    graph_->reset();
    graph_->update(false, 0.125f);
    if (emitter_ != nullptr) {
      // Every particle in full white, whatever the emitter's defaults.
      const cuda_kernels::particle_cluster& pool = emitter_->get_pool();
      for (int i = 0; i < pool.capacity; ++i) {
        pool.color[i] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, cuda_kernels::interpolation_none, 1};
        pool.alpha[i] = {1, 1, 1, cuda_kernels::interpolation_none, 1};
      }
      points_->fill_vertex_buffer({pool}, 0, 0);
    }
    clear();
    scene.sg_renderer_.render_primitives(scene.get_primitive_list(), scene.primary_manipulator_,
                                         scene.secondary_manipulator_, nullptr, device_, matrix4::identity(), view,
                                         options, nullptr, nullptr, nullptr, nullptr);
    return read_all();
  }
  // The mean column of the particle pixels; -1 without any.
  double mean_column(const std::vector<rgba>& pixels) const {
    double sum = 0.0;
    int n = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (is_particle(at(pixels, x, y))) sum += x, ++n;
    return n > 0 ? sum / n : -1.0;
  }

  static constexpr int size = 64;
  pc::context ctx_ = nullptr;
  sg::scene_graph scene;
  sg::view_control view;
  sg::sg_render_options options;
  graph::graph* graph_ = nullptr;
  particle_point_renderer* points_ = nullptr;
  particle_emitter* emitter_ = nullptr;
  sg::particle_system_primitive* system_ = nullptr;
  // The device whose output is drawn (its colour settings apply), if any.
  sg::primitive* device_ = nullptr;
  sg::projector* projector_ = nullptr;
};

struct drawing_case {
  const char* name;
  int rendering_mode;
  bool projector_output;
  bool of_a_projector;  // the projector (brightness offset 0) as the output's device
};

const drawing_case every_view[] = {
    {"textured view", sg::sg_render_options::texture, false, false},
    {"projection rendering", sg::sg_render_options::projection, false, false},
    {"shadows rendering", sg::sg_render_options::shadows, false, false},
    {"projector output", sg::sg_render_options::texture, true, false},
    {"a projector's output", sg::sg_render_options::texture, true, true},
};

// Moved half a unit right or left, the particles show on that side of the
// middle, a few pixels across, and nowhere else.
TEST_F(particle_scene_drawing, the_particles_show_where_the_primitive_stands_in_every_view) {
  add_emitter();
  for (const drawing_case& c : every_view) {
    SCOPED_TRACE(c.name);
    options.rendering_mode = c.rendering_mode;
    options.projector_output = c.projector_output;
    device_ = c.of_a_projector ? projector_ : nullptr;
    for (const double x : {0.5, -0.5}) {
      SCOPED_TRACE(x);
      system_->set_translation({x, 0.0, 0.0}, false);
      const std::vector<rgba> pixels = step_and_render();
      const int shown = count(pixels, is_particle);
      EXPECT_GE(shown, 9) << "a point of 6 pixels";
      // 0.5 at 2.5 in front of the view: right or left of the middle, on the middle row.
      const double column = mean_column(pixels);
      if (x > 0.0) EXPECT_GT(column, size / 2 + 4);
      else EXPECT_LT(column, size / 2 - 4);
      int elsewhere = 0;
      for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px)
          if (is_particle(at(pixels, px, py)) && ((x > 0.0) != (px > size / 2) || std::abs(py - size / 2) > 8))
            ++elsewhere;
      EXPECT_EQ(elsewhere, 0) << "particle pixels in the other half or away from the middle row";
      EXPECT_TRUE(near(pixels, static_cast<int>(column), size / 2, 3, is_particle)) << "on the middle row";
    }
  }
}

// A graph without particles, a hidden primitive and a primitive showing no
// graph draw nothing.
TEST_F(particle_scene_drawing, an_empty_or_hidden_system_draws_nothing) {
  for (const drawing_case& c : every_view) {
    SCOPED_TRACE(c.name);
    options.rendering_mode = c.rendering_mode;
    options.projector_output = c.projector_output;
    device_ = c.of_a_projector ? projector_ : nullptr;
    EXPECT_EQ(count(step_and_render(), sg::drawing_test::is_lit), 0) << "no emitter: no particle";
  }
  add_emitter();
  options.rendering_mode = sg::sg_render_options::projection;
  ASSERT_GE(count(step_and_render(), is_particle), 9) << "the emitter's particles";
  for (const drawing_case& c : every_view) {
    SCOPED_TRACE(c.name);
    options.rendering_mode = c.rendering_mode;
    options.projector_output = c.projector_output;
    device_ = c.of_a_projector ? projector_ : nullptr;
    system_->set_opacity(0.0, false);
    EXPECT_EQ(count(step_and_render(), sg::drawing_test::is_lit), 0) << "hidden";
    system_->set_opacity(1.0, false);
    system_->graph_id = graph_->get_id() + 1;
    EXPECT_EQ(count(step_and_render(), sg::drawing_test::is_lit), 0) << "a graph that does not exist";
    system_->graph_id = graph_->get_id();
  }
}

}  // namespace
}  // namespace oxel::physics::particle
