#pragma once
// Runs one effect on a frame, for the benchmarks that measure an effect's
// passes at 1080p against another implementation.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::bench {

// Runs `fx` on `frame` (RGBA bytes of width x height, sampled with `filter`)
// into an RGBA8 target once per iteration, each pass ended by glFinish; skips
// with an error when the effect's program `program_entry` of
// `program_effect` did not compile.
inline void run_effect(benchmark::State& state, media::fx::light_fx& fx, const std::vector<std::uint8_t>& frame,
                       int width, int height, const char* program_effect, const char* program_entry,
                       GLint filter = GL_NEAREST) {
  make_gl_context();
  const GLuint input = rectangle_texture(width, height, frame, filter);
  fx.set_input(0, gl::texture_rectangle(GL_RGBA8, input, width, height, 0));
  const rgba_target target(width, height);
  pixel_view(width, height);
  const auto pass = [&] {
    glClear(GL_COLOR_BUFFER_BIT);
    fx.process(width, height);
    glFinish();
  };
  pass();  // compiles the programs and sets the driver's state up
  const gl::cg::fragment_program* p = media::fx::effect_fragment_program(program_effect, program_entry);
  if (p == nullptr || !p->is_loaded()) {
    state.SkipWithError("the effect's program did not compile");
  } else {
    for (auto _ : state) pass();
  }
  fx.release_gl_resources();
  glDeleteTextures(1, &input);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string("LP_NUM_THREADS=") + lp_threads());
}

}  // namespace oxel::bench
