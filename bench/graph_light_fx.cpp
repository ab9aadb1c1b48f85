// A blur drawn through the graph's effect module against the same effect drawn
// directly, on the GL of the machine (llvmpipe on the build servers), at
// 320 x 180. Each iteration draws one frame each way, in turn, into targets of
// the same size, ended by glFinish. Counters: "graph us/frame", "direct
// us/frame" and "ratio" = direct over graph (goal: at least 0.9, i.e. the graph
// module costs at most about a tenth more than calling the effect itself).
// Run under xvfb-run.

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/gl_context.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/blur_gauss_fx.h"
#include "oxel/media/fx/graph_light_fx_module.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/singleton.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr int width = 320;
constexpr int height = 180;
constexpr float step_s = 1.0f / 60.0f;

double micros_since(clock_type::time_point start) {
  return std::chrono::duration<double, std::micro>(clock_type::now() - start).count();
}

void BM_graph_light_fx_blur(benchmark::State& state) {
  oxel::bench::make_gl_context();
  const std::string name = oxel::media::fx::blur_gauss_fx::get_display_name();
  auto& factory = *oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance();
  factory.register_descriptor(name, [] { return std::make_unique<oxel::media::fx::blur_gauss_fx>(); });
  oxel::graph::register_graph_module_types();
  oxel::media::fx::graph_light_fx_module::register_creator();

  // The source picture: a grey ramp, so the blur has something to mix.
  oxel::gl::texture_rectangle source;
  source.allocate(width, height, GL_RGBA);
  {
    oxel::gl::framebuffer fill(0);
    fill.bind();
    fill.attach_texture(source, 0);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    fill.unbind();
  }

  // Through the graph: the effect module fed by a texture source, as a clip's
  // picture reaches it.
  oxel::graph::graph g("bench", 0);
  auto* picture = static_cast<oxel::graph::graph_texture_source_module*>(oxel::graph::graph_manager::create_graph_module(
      g, oxel::graph::graph_module::texture_source_type, ""));
  oxel::graph::graph_module* module =
      oxel::graph::graph_manager::create_graph_module(g, oxel::media::fx::graph_light_fx_module::module_type, name);
  const auto* effect_module = static_cast<oxel::media::fx::graph_light_fx_module*>(module);
  if (picture == nullptr || effect_module == nullptr || effect_module->get_fx() == nullptr) {
    state.SkipWithError("the effect module could not make the blur");
    return;
  }
  picture->set_texture(source);
  if (g.connect(picture->get_module_id(), 0, module->get_module_id(), 0) == nullptr) {
    state.SkipWithError("the picture could not be linked to the effect");
    return;
  }

  // Directly: the same effect into a target of the same size.
  const std::shared_ptr<oxel::media::fx::light_fx> direct = factory.create_fx(name);
  oxel::gl::texture_rectangle target;
  target.allocate(width, height, GL_RGBA);
  oxel::gl::framebuffer fb(0);
  direct->set_input(0, source);

  double graph_us = 0.0, direct_us = 0.0;
  for (auto _ : state) {
    clock_type::time_point start = clock_type::now();
    g.reset();  // a new show frame: the graph evaluates once per frame
    g.update(false, step_s);
    glFinish();
    graph_us += micros_since(start);

    start = clock_type::now();
    fb.bind();
    fb.attach_texture(target, 0);
    fb.push_viewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    direct->update(static_cast<double>(static_cast<int>(step_s * 1000.0f)));
    direct->process(width, height);
    fb.pop_viewport();
    fb.unbind();
    glFinish();
    direct_us += micros_since(start);
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["graph us/frame"] = graph_us / frames;
  state.counters["direct us/frame"] = direct_us / frames;
  state.counters["ratio"] = graph_us > 0.0 ? direct_us / graph_us : 0.0;
  direct->release_gl_resources();
  module->release();
}

}  // namespace

BENCHMARK(BM_graph_light_fx_blur)->Unit(benchmark::kMillisecond)->UseRealTime();
