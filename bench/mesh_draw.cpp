// Drawing a scene mesh on the GL of the machine (llvmpipe on the build
// servers): the built-in "Hemisphere ISO" (about 16,000 triangles) drawn 50
// times per frame into a 1920 x 1080 target through the model's display list
// (mesh_model::draw_display_list, what objects draw with), against the same
// triangles in one vertex buffer drawn with glDrawArrays, in the same run.
// One frame per iteration, ended by glFinish. Counters: "frames/s",
// "triangles" and, on the display-list run, "ratio" = its frame rate over the
// vertex buffer's (goal: at least 0.8). Mesa reads its thread count once: run
// the program under xvfb-run once with LP_NUM_THREADS=1 and once with
// LP_NUM_THREADS=8.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"

namespace {

constexpr int draws_per_frame = 50;
constexpr int target_width = 1920;
constexpr int target_height = 1080;

std::string lp_threads() {
  const char* value = std::getenv("LP_NUM_THREADS");
  return value != nullptr ? value : "default";
}

// The 1080p target with depth, the view looking at the unit hemisphere.
struct target {
  GLuint framebuffer = 0;
  GLuint buffers[2] = {0, 0};
  target() {
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, target_width, target_height);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, target_width, target_height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      throw std::runtime_error("the 1080p target is not complete");
    glViewport(0, 0, target_width, target_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.2 * target_width / target_height, 1.2 * target_width / target_height, -1.2, 1.2, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(30.0, 1.0, 0.0, 0.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
  ~target() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, buffers);
    glDeleteFramebuffers(1, &framebuffer);
  }
};

oxel::sg::mesh_model& hemisphere() {
  oxel::bench::make_gl_context();
  static oxel::sg::mesh_model* model = [] {
    auto* library = oxel::singleton<oxel::sg::model_library>::get_instance();
    library->register_builtin_models();
    oxel::sg::mesh_model* found = library->find_model("Hemisphere ISO");
    if (found == nullptr) throw std::runtime_error("no built-in \"Hemisphere ISO\"");
    return found;
  }();
  return *model;
}

double& vertex_buffer_rate() {
  static double rate = 0.0;
  return rate;
}

void frame_loop(benchmark::State& state, const auto& draw_once, std::size_t triangles, double* rate_out) {
  target t;
  draw_once();  // compiles what the first draw compiles
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  std::int64_t frames = 0;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < draws_per_frame; ++i) draw_once();
    glFinish();
    ++frames;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double rate = seconds > 0.0 ? frames / seconds : 0.0;
  if (rate_out != nullptr) *rate_out = rate;
  state.counters["frames/s"] = rate;
  state.counters["triangles"] = static_cast<double>(triangles);
  state.SetLabel("LP_NUM_THREADS=" + lp_threads());
}

void vertex_buffer(benchmark::State& state) {
  oxel::sg::mesh_model& model = hemisphere();
  const std::vector<oxel::gl::vertex_t2f_n3f_v3f> vertices = model.make_facet_vertices();
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertices[0])), vertices.data(),
               GL_STATIC_DRAW);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glInterleavedArrays(GL_T2F_N3F_V3F, 0, nullptr);
  const auto count = static_cast<GLsizei>(vertices.size());
  frame_loop(state, [count] { glDrawArrays(GL_TRIANGLES, 0, count); }, vertices.size() / 3, &vertex_buffer_rate());
  glPopClientAttrib();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDeleteBuffers(1, &buffer);
}

void display_list(benchmark::State& state) {
  oxel::sg::mesh_model& model = hemisphere();
  const std::size_t triangles = model.make_facet_vertices().size() / 3;
  double rate = 0.0;
  frame_loop(state, [&model] { model.draw_display_list(); }, triangles, &rate);
  if (vertex_buffer_rate() > 0.0) state.counters["ratio"] = rate / vertex_buffer_rate();
}

}  // namespace

BENCHMARK(vertex_buffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(display_list)->Unit(benchmark::kMillisecond)->UseRealTime();
