// The show's compositing on the GL of the machine (llvmpipe on the build
// servers): K layers of own-format BGR clips at 1080p (1, 4, 8) and 2160p
// (1, 2), each layer at alpha 0.5 over the one below with its blend mode
// ("Mix" 1; at 1080p also "Add" 2, "Multiply" 8, "Screen" 9 and the shader
// mode "Overlay" 10), one show frame per iteration (clip choice, layer draws
// through the transform effect, compose) ended by glFinish. Counters:
// "ms/frame", "layers/16.6ms", and "ffmpeg ms/frame" for ffmpeg's `blend`
// filter (the matching all_mode: normal at opacity 0.5, addition, multiply,
// screen, overlay) folding as many streams of the same size, run in the same
// process at the same thread count; "ratio" = ffmpeg's ms per frame over ours
// (goal: at least 0.5 for the fixed-function modes).
// With "corrected" 1 every clip is also colour-corrected (brightness 0.1,
// hue 30, saturation 1.2), which takes the transform program, and ffmpeg runs
// `eq` and `hue` on every stream before `blend` (goals: at least 4 corrected
// 1080p layers and 1 2160p layer in 16.6 ms at 8 threads; ratio at least 0.25).
// "floor ms/frame" is the renderer's own floor in the same run: every layer's
// new frame uploaded and drawn as one plain textured quad (a pass-through
// program) at alpha 0.5 over the frame, ended by glFinish; "over floor" is
// our time over it (goal: at most 1.25 for normal blending).
// Mesa reads its thread count once: run it under xvfb-run once with
// LP_NUM_THREADS=8 and once with LP_NUM_THREADS=1 (ffmpeg gets -threads to match).

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "bench/show_clip.h"
#include "oxel/gl/gl_window.h"
#include "oxel/log_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/media_library.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr int clip_frames = 8;

int thread_count() {
  const char* text = std::getenv("LP_NUM_THREADS");
  return text != nullptr ? std::max(1, std::atoi(text)) : 8;
}

// ffmpeg's milliseconds per frame folding `layers` streams with `blend`.
// ffmpeg's name of a blend mode.
std::string ffmpeg_mode(int blend_mode) {
  switch (blend_mode) {
    case 2: return "addition";
    case 8: return "multiply";
    case 9: return "screen";
    case 10: return "overlay";
    default: return "normal:all_opacity=0.5";
  }
}

double ffmpeg_ms_per_frame(int width, int height, int layers, int frames, int blend_mode, bool corrected) {
  std::string command = "ffmpeg -v error -nostdin -threads " + std::to_string(thread_count());
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  for (int i = 0; i < layers; ++i)
    command += " -f lavfi -i testsrc2=s=" + size + ":r=30:d=" + std::to_string(frames / 30.0 + 1);
  // The streams, corrected first when asked.
  std::string graph;
  std::vector<std::string> streams;
  for (int i = 0; i < layers; ++i) {
    const std::string in = std::string(1, '[').append(std::to_string(i)).append(":v]");
    if (!corrected) {
      streams.push_back(in);
      continue;
    }
    const std::string out = "[c" + std::to_string(i) + "]";
    graph += (graph.empty() ? "" : ";") + in + "eq=brightness=0.1:saturation=1.2,hue=h=30" + out;
    streams.push_back(out);
  }
  if (layers == 1) {
    graph += (graph.empty() ? "" : ";") + streams[0] + "null[out]";
  } else {
    std::string last = streams[0];
    for (int i = 1; i < layers; ++i) {
      const std::string out = i + 1 == layers ? "[out]" : "[b" + std::to_string(i) + "]";
      graph += (graph.empty() ? "" : ";") + last + streams[static_cast<std::size_t>(i)] +
               "blend=all_mode=" + ffmpeg_mode(blend_mode) + out;
      last = out;
    }
  }
  command += " -filter_complex \"" + graph + "\" -map \"[out]\" -frames:v " + std::to_string(frames) +
             " -filter_complex_threads " + std::to_string(thread_count()) + " -f null - 2>/dev/null";
  const auto start = clock_type::now();
  if (std::system(command.c_str()) != 0) return 0.0;
  return std::chrono::duration<double, std::milli>(clock_type::now() - start).count() / frames;
}

// The renderer's own floor for a frame of `layers` layers: each layer's new
// frame uploaded as the clip's frames land (4-byte BGRA into RGBA8 storage of
// the clip's size) and drawn as one quad through a pass-through program at
// alpha 0.5 over the frame target, ended by glFinish; milliseconds per frame
// over `count` frames.
double floor_ms_per_frame(int width, int height, int layers, int count) {
  const oxel::bench::plain_quad plain;
  if (!plain.ready()) return 0.0;
  std::vector<std::vector<std::uint8_t>> frames(clip_frames);
  for (int k = 0; k < clip_frames; ++k) {
    std::vector<std::uint8_t>& f = frames[static_cast<std::size_t>(k)];
    f.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t p = 0, i = 0; p < f.size(); p += 4, i += 3) {
      for (std::size_t c = 0; c < 3; ++c) f[p + c] = static_cast<std::uint8_t>(k * 20 + (i + c) % 251);
      f[p + 3] = 255;
    }
  }
  std::vector<GLuint> textures;
  for (int i = 0; i < layers; ++i) textures.push_back(oxel::bench::rectangle_texture(width, height, frames[0]));
  GLint previous_framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_framebuffer);
  double ms = 0.0;
  {
    const oxel::bench::rgba_target target(width, height);
    oxel::bench::pixel_view(width, height);
    glEnable(GL_BLEND);
    glBlendColor(0, 0, 0, 0.5f);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    int n = 0;
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    ms = oxel::bench::milliseconds_per(count, [&] {
      const std::vector<std::uint8_t>& f = frames[static_cast<std::size_t>(n++ % clip_frames)];
      for (const GLuint texture : textures) {
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, f.data());
        plain.draw(texture, w, h, w, h);
      }
      glFinish();
    });
    glDisable(GL_BLEND);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_framebuffer));
  glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
  return ms;
}

void BM_show_compositing(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const int width = height * 16 / 9;
  const int layers = static_cast<int>(state.range(1));
  const int blend_mode = static_cast<int>(state.range(2));
  const bool corrected = state.range(3) != 0;
  oxel::bench::make_gl_context();
  // Layers draw through the factory's transform effect.
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::media::media_library library;
  const std::string clip_name = oxel::bench::add_clip(library, oxel::bench::bgr_clip(width, height, clip_frames));
  oxel::show::layer::set_media_library(&library);
  {
    oxel::show::show_data data;
    oxel::show::sequence* current = data.sequence_iface.get_current_sequence();
    current->resolutions[-1] = {width, height};
    oxel::show::sub_sequence* root = current->sub_sequences.front();
    for (int i = 0; i < layers; ++i) {
      oxel::show::layer* row = root->add_layer(false);
      row->alpha = 0.5;
      auto clip = row->create_container(row->id, oxel::timing::time(0.0), oxel::show::clip_kind_media);
      clip->state.mn2 = clip_name;
      clip->set_default_value(4, blend_mode);
      if (corrected) {
        clip->set_default_value(126, 0.1);  // brightness
        clip->set_default_value(129, 30.0);  // hue
        clip->set_default_value(130, 1.2);  // saturation
      }
    }
    int frame = 0;
    double total_ms = 0.0;
    for (auto _ : state) {
      const auto start = clock_type::now();
      const oxel::timing::time t(static_cast<double>(frame % clip_frames) / 30.0 * 1e6);
      current->update_layers(t, true, false);
      current->render(t, 0.0);
      glFinish();
      total_ms += std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
      ++frame;
    }
    const double ours = frame > 0 ? total_ms / frame : 0.0;
    const double floor = floor_ms_per_frame(width, height, layers, frame);
    state.counters["floor ms/frame"] = floor;
    state.counters["over floor"] = floor > 0 ? ours / floor : 0.0;
    const double theirs = ffmpeg_ms_per_frame(width, height, layers, 60, blend_mode, corrected);
    state.counters["ms/frame"] = ours;
    state.counters["layers/16.6ms"] = ours > 0 ? layers * 16.6 / ours : 0.0;
    state.counters["ffmpeg ms/frame"] = theirs;
    state.counters["ratio"] = ours > 0 ? theirs / ours : 0.0;
    state.counters["threads"] = thread_count();
    state.counters["blend mode"] = blend_mode;
    state.counters["corrected"] = corrected ? 1 : 0;
  }
  oxel::show::layer::set_media_library(nullptr);
}

BENCHMARK(BM_show_compositing)
    ->ArgsProduct({{1080}, {1, 4, 8}, {1, 2, 8, 9, 10}, {0}})
    ->ArgsProduct({{1080}, {1, 4, 8}, {1, 10}, {1}})
    ->ArgsProduct({{2160}, {1, 2}, {1, 10}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace
