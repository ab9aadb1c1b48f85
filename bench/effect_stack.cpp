// The cost of running effects through a stack against drawing the same passes
// directly. Four cheap effects described by files (invert, add, multiply,
// swap red and blue) run at 1080p:
//   - BM_stack: through one effect stack (its framebuffer, its two textures
//     exchanged after each effect, the colour kept around each draw);
//   - BM_direct: the same four programs drawn pass after pass into two
//     textures by hand, in the same run.
// Each iteration ends with glFinish. Goal: the stack takes at most 1.1x the
// direct passes' time.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/auto_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/singleton.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

const char* const names[] = {"invert", "add", "multiply", "swap"};
const char* const expressions[] = {"1.0 - c.rgb", "c.rgb + 0.1", "c.rgb * 0.5", "c.bgr"};

// The descriptor files, written once into a folder of their own.
std::vector<std::string> descriptor_paths() {
  static const std::vector<std::string> paths = [] {
    const auto folder = std::filesystem::temp_directory_path() / "effect_stack_bench";
    std::filesystem::create_directories(folder);
    std::vector<std::string> result;
    for (int i = 0; i < 4; ++i) {
      const std::string path = (folder / (std::string(names[i]) + ".vfx")).string();
      std::ofstream(path) << "<auto_fx>\n<fx_name> " << names[i]
                          << " </fx_name>\n<fx_num_sources> 1 </fx_num_sources>\n"
                             "<fx_program_name> main_fp </fx_program_name>\n<fx_program_string_glsl>\n"
                             "uniform sampler2DRect source;\nuniform vec2 source_size;\n"
                             "void main_fp() {\n  vec4 c = texture2DRect(source, gl_TexCoord[0].xy);\n"
                             "  gl_FragColor = vec4("
                          << expressions[i] << ", c.a);\n}\n</fx_program_string_glsl>\n</auto_fx>\n";
      result.push_back(path);
    }
    return result;
  }();
  return paths;
}

oxel::gl::texture_rectangle make_input() {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 31 % 251);
  oxel::gl::texture_rectangle input;
  input.create(width, height, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  return input;
}

void BM_stack(benchmark::State& state) {
  oxel::bench::make_gl_context();
  auto& factory = *oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance();
  const std::vector<std::string> paths = descriptor_paths();
  for (int i = 0; i < 4; ++i) {
    const std::string path = paths[static_cast<std::size_t>(i)];
    factory.register_descriptor(names[i], [path] { return std::make_unique<oxel::media::fx::auto_fx>(path); });
  }
  oxel::gl::texture_rectangle input = make_input();
  oxel::media::fx::stack_fx stack;
  stack.init();
  for (const char* name : names) stack.add_fx(name);
  stack.set_input(0, input);
  for (auto _ : state) {
    stack.process(width, height);
    glFinish();
  }
  stack.release_gl_resources();
}
BENCHMARK(BM_stack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_direct(benchmark::State& state) {
  oxel::bench::make_gl_context();
  const std::vector<std::string> paths = descriptor_paths();
  std::vector<std::unique_ptr<oxel::media::fx::auto_fx>> effects;
  for (const std::string& path : paths) {
    effects.push_back(std::make_unique<oxel::media::fx::auto_fx>(path));
    effects.back()->init();
  }
  oxel::gl::texture_rectangle input = make_input();
  oxel::gl::texture_rectangle targets[2];
  for (auto& t : targets) t.allocate(width, height, GL_RGBA8);
  oxel::gl::framebuffer framebuffer;
  for (auto _ : state) {
    framebuffer.bind();
    const oxel::gl::texture_rectangle* current = &input;
    for (std::size_t i = 0; i < effects.size(); ++i) {
      oxel::gl::texture_rectangle& target = targets[i % 2];
      framebuffer.attach_texture(target, 0);
      glViewport(0, 0, width, height);
      glClear(GL_COLOR_BUFFER_BIT);
      effects[i]->set_input(0, *current);
      effects[i]->process(width, height);
      current = &target;
    }
    framebuffer.unbind();
    glFinish();
  }
  for (auto& fx : effects) fx->release_gl_resources();
}
BENCHMARK(BM_direct)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
