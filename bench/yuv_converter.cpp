// Frames per second of the hardware YUV converter against libswscale.
//   converter/<format>/<size>/<source>: UYVY, YV12 and YA16 frames of 1080p
//     and 2160p converted from memory and from a pixel buffer. Counted per
//     frame: the upload (from memory: the texture uploads; from a pixel
//     buffer: the copy of the frame into the mapped buffer, which stands for
//     the decoder's write, and the buffer-to-texture upload), the conversion
//     pass and glFinish, so the RGB texture is complete, as swscale's output
//     is when its call returns. The GL renderer's threads come from
//     LP_NUM_THREADS when the run starts: run the program once with
//     LP_NUM_THREADS=1 and once with LP_NUM_THREADS=8. Each row also times
//     libswscale (as the swscale rows below) on the same frames with as many
//     threads as LP_NUM_THREADS names (1 when unset) in the same run, and
//     prints its "swscale fps" and "ratio" = the converter's fps over
//     swscale's. It also times the renderer's own floor in the same run:
//     the same bytes uploaded from memory into the converter's planes and
//     one quad of the first plane drawn through a pass-through program over
//     a target of the output's size and format, ended by glFinish ("floor
//     ms"), and prints the converter's time over it ("over floor"; goal: at
//     most 1.5).
//   converter_parts/<format>/<size>/<part>: the uploads alone and the pass
//     alone, to see where the converter's time goes.
//   swscale/<format>/<size>/<threads>: libswscale turning the same frames into
//     packed RGB (YA16 is compared with 4:2:0 with alpha to RGBA, its nearest
//     layout) with 1 and 8 threads, one sws_scale_frame call per frame into a
//     target allocated once. Goal: the converter at least 0.5x swscale at
//     equal threads.
//   open_to_texture/<png|jpeg> against decode_only/<png|jpeg>: a 4K picture
//     opened through the player and uploaded (glFinish included), against
//     libpng and libjpeg-turbo decoding the same file alone into memory.
//     Goals: at least 0.95x (PNG) and 0.9x (JPEG).
// Needs a display: run it under xvfb-run. Not a test: CI builds it only.

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/gl/gl_window.h"
#include "oxel/gl/pbo.h"
#include "oxel/gl/texture.h"
#include "oxel/log_manager.h"
#include "oxel/media/player_impl.h"
#include "oxel/picture/picture.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/window/window.h"

namespace {

std::size_t frame_bytes(int code, int w, int h) {
  const std::size_t n = static_cast<std::size_t>(w) * h;
  return code == 2 ? n * 3 / 2 : n * 2;
}

std::vector<std::uint8_t> random_frame(std::size_t bytes) {
  std::mt19937 generator(7);
  std::vector<std::uint8_t> out(bytes);
  for (auto& b : out) b = static_cast<std::uint8_t>(generator());
  return out;
}

using oxel::bench::lp_threads;
using clock_type = std::chrono::steady_clock;

void no_free(void*, std::uint8_t*) {}

// libswscale turning frames of a converter layout into packed RGB (YA16 is
// compared with 4:2:0 with alpha to RGBA, its nearest layout), one
// sws_scale_frame call per frame into a target allocated once: the older
// sws_scale call runs on one thread whatever the context's thread count.
class swscale_conversion {
 public:
  swscale_conversion(int code, int w, int h, int threads) {
    const AVPixelFormat source_format =
        code == 3 ? AV_PIX_FMT_UYVY422 : code == 2 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUVA420P;
    const AVPixelFormat target_format = code == 16 ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    frame_ = random_frame(code == 16 ? static_cast<std::size_t>(w) * h * 5 / 2 : frame_bytes(code, w, h));
    context_ = sws_alloc_context();
    av_opt_set_int(context_, "srcw", w, 0);
    av_opt_set_int(context_, "srch", h, 0);
    av_opt_set_int(context_, "src_format", source_format, 0);
    av_opt_set_int(context_, "dstw", w, 0);
    av_opt_set_int(context_, "dsth", h, 0);
    av_opt_set_int(context_, "dst_format", target_format, 0);
    av_opt_set_int(context_, "sws_flags", SWS_POINT, 0);
    av_opt_set_int(context_, "threads", threads, 0);
    if (sws_init_context(context_, nullptr, nullptr) < 0) return;
    // The source frame wraps the bytes (a frame without a buffer would be
    // copied by every call).
    source_ = av_frame_alloc();
    target_ = av_frame_alloc();
    source_->format = source_format;
    source_->width = w;
    source_->height = h;
    source_->buf[0] = av_buffer_create(frame_.data(), frame_.size(), no_free, nullptr, 0);
    source_->data[0] = frame_.data();
    source_->linesize[0] = code == 3 ? w * 2 : w;
    if (code != 3) {
      const std::size_t n = static_cast<std::size_t>(w) * h;
      // YV12 keeps V before U.
      source_->data[1] = frame_.data() + n + (code == 2 ? n / 4 : 0);
      source_->data[2] = frame_.data() + n + (code == 2 ? 0 : n / 4);
      source_->linesize[1] = source_->linesize[2] = w / 2;
      if (code == 16) {
        source_->data[3] = frame_.data() + n * 3 / 2;
        source_->linesize[3] = w;
      }
    }
    target_->format = target_format;
    target_->width = w;
    target_->height = h;
    ready_ = av_frame_get_buffer(target_, 0) >= 0;
  }
  swscale_conversion(const swscale_conversion&) = delete;
  swscale_conversion& operator=(const swscale_conversion&) = delete;
  ~swscale_conversion() {
    av_frame_free(&source_);
    av_frame_free(&target_);
    sws_freeContext(context_);
  }

  // Whether swscale took the conversion and the target was allocated.
  bool ready() const { return ready_; }
  bool convert() {
    if (sws_scale_frame(context_, target_, source_) < 0) return false;
    benchmark::DoNotOptimize(target_->data[0]);
    return true;
  }
  // Frames per second over `frames` conversions; 0 when one fails.
  double fps(int frames) {
    if (!ready_ || frames < 1) return 0.0;
    const auto start = clock_type::now();
    for (int i = 0; i < frames; ++i)
      if (!convert()) return 0.0;
    return frames / std::chrono::duration<double>(clock_type::now() - start).count();
  }

 private:
  std::vector<std::uint8_t> frame_;
  SwsContext* context_ = nullptr;
  AVFrame* source_ = nullptr;
  AVFrame* target_ = nullptr;
  bool ready_ = false;
};

// The renderer's thread count for swscale's peer figure: 1 when unset.
int peer_threads() {
  const int threads = std::atoi(lp_threads());
  return threads > 0 ? threads : 1;
}

// The renderer's own floor for a conversion: the frame's bytes uploaded from
// memory into the converter's planes with the converter's own calls (the same
// formats and sizes), then one quad of the first plane through a
// pass-through program over a target of the output's size and format, ended
// by glFinish; milliseconds per frame over `count` frames.
double floor_ms(int code, int w, int h, const std::vector<std::uint8_t>& frame, int count) {
  const oxel::bench::plain_quad plain;
  if (!plain.ready()) return 0.0;
  oxel::gl::texture_rectangle a;
  oxel::gl::texture_rectangle b;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  GLint previous_framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_framebuffer);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  double ms = 0.0;
  {
    const oxel::bench::rgba_target target(w, h, code == 16 ? GL_RGBA8 : GL_RGB8);
    oxel::bench::pixel_view(w, h);
    ms = oxel::bench::milliseconds_per(count, [&] {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      float plane_w = static_cast<float>(w);
      float plane_h = static_cast<float>(h);
      if (code == 3) {
        a.create(w / 2, h, frame.data(), GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, false);
        plane_w = static_cast<float>(w / 2);
      } else if (code == 2) {
        a.create(w, h, frame.data(), GL_RED, GL_R8, GL_UNSIGNED_BYTE, false);
        b.create(w / 2, h, frame.data() + n, GL_RED, GL_R8, GL_UNSIGNED_BYTE, false);
      } else {
        a.create(w, h / 2, frame.data(), GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, false);
        plane_h = static_cast<float>(h / 2);
      }
      plain.draw(a.get_id(), plane_w, plane_h, static_cast<float>(w), static_cast<float>(h));
      glFinish();
    });
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_framebuffer));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  return ms;
}

// args: pixel format code, height (1080 or 2160), 0 memory / 1 pixel buffer.
void converter(benchmark::State& state) {
  oxel::bench::make_gl_context();
  const int code = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const int w = h * 16 / 9;
  const bool from_buffer = state.range(2) != 0;
  const auto frame = random_frame(frame_bytes(code, w, h));
  oxel::video::yuv_hw_converter conv;
  oxel::gl::texture_rectangle destination;
  oxel::gl::pbo buffer;
  // Warm-up outside the timing: the program compiles on its first pass and
  // the pixel buffer takes its size.
  for (int i = 0; i < 2; ++i) {
    if (from_buffer)
      conv.convert(destination, buffer, w, h, code, 0, false);
    else
      conv.convert(destination, frame.data(), w, h, code, 0, false);
  }
  glFinish();
  const auto start = clock_type::now();
  for (auto _ : state) {
    if (from_buffer) {
      void* memory = buffer.get_write_buffer();
      if (memory) std::memcpy(memory, frame.data(), frame.size());
      buffer.release_write_buffer();
      conv.convert(destination, buffer, w, h, code, 0, false);
    } else {
      conv.convert(destination, frame.data(), w, h, code, 0, false);
    }
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  const double ours = seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0.0;
  // The peer on the same frames, as many of them, right after ours.
  swscale_conversion peer(code, w, h, peer_threads());
  peer.convert();
  const double theirs = peer.fps(static_cast<int>(state.iterations()));
  state.counters["swscale fps"] = theirs;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0.0;
  const double floor = floor_ms(code, w, h, frame, static_cast<int>(state.iterations()));
  state.counters["floor ms"] = floor;
  state.counters["over floor"] = floor > 0 && ours > 0 ? 1000.0 / ours / floor : 0.0;
  state.SetLabel(std::string("LP_NUM_THREADS=") + lp_threads());
}

// Where the converter's time goes, from memory at LP_NUM_THREADS: args
// pixel format code, height, 0 the uploads of the planes alone, 1 the
// conversion pass alone over planes uploaded before the timing.
void converter_parts(benchmark::State& state) {
  oxel::bench::make_gl_context();
  const int code = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const int w = h * 16 / 9;
  const bool pass_only = state.range(2) != 0;
  const auto frame = random_frame(frame_bytes(code, w, h));
  oxel::video::yuv_hw_converter conv;
  oxel::gl::texture_rectangle destination;
  for (int i = 0; i < 2; ++i) conv.convert(destination, frame.data(), w, h, code, 0, false);
  glFinish();
  auto& a = conv.get_plane_a();
  auto& b = conv.get_plane_b();
  const std::size_t n = static_cast<std::size_t>(w) * h;
  for (auto _ : state) {
    if (pass_only) {
      if (code == 3)
        conv.uyvy_2_rgb(a, destination, code, w, h, 0);
      else if (code == 2)
        conv.yv12_2_rgb_pack(a, b, destination, w, h);
      else
        conv.ya16_2_rgb_pack(a, destination, w, h, false);
    } else {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      if (code == 3) {
        a.create(w / 2, h, frame.data(), GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, false);
      } else if (code == 2) {
        a.create(w, h, frame.data(), GL_RED, GL_R8, GL_UNSIGNED_BYTE, false);
        b.create(w / 2, h, frame.data() + n, GL_RED, GL_R8, GL_UNSIGNED_BYTE, false);
      } else {
        a.create(w, h / 2, frame.data(), GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, false);
      }
    }
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string("LP_NUM_THREADS=") + lp_threads());
}

// args: pixel format code, height, threads.
void swscale(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const int w = h * 16 / 9;
  swscale_conversion conversion(code, w, h, static_cast<int>(state.range(2)));
  if (!conversion.ready()) {
    state.SkipWithError("swscale refused the conversion");
    return;
  }
  for (auto _ : state) {
    if (!conversion.convert()) {
      state.SkipWithError("swscale failed");
      break;
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// A 4K picture file of the benchmark's own, written once.
std::string picture_file(bool png) {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / "oxel_bench_yuv_converter";
    std::filesystem::create_directories(path);
    return path.string();
  }();
  const std::string path = folder + (png ? "/frame.png" : "/frame.jpg");
  if (std::filesystem::exists(path)) return path;
  const int w = 3840;
  const int h = 2160;
  if (png) {
    oxel::picture<4> p(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* px = p.data() + (static_cast<std::size_t>(y) * w + x) * 4;
        px[0] = static_cast<std::uint8_t>(x), px[1] = static_cast<std::uint8_t>(y);
        px[2] = static_cast<std::uint8_t>(x ^ y), px[3] = static_cast<std::uint8_t>(x + y);
      }
    oxel::picture<4>::write_png(path, p);
  } else {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 / 3);
    FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      JSAMPROW row = &rgb[static_cast<std::size_t>(info.next_scanline) * w * 3];
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
  }
  return path;
}

void open_to_texture(benchmark::State& state) {
  oxel::bench::make_gl_context();
  const std::string path = picture_file(state.range(0) != 0);
  {
    oxel::media::player warm(true);
    warm.open(path);
  }
  for (auto _ : state) {
    oxel::media::player p(true);
    p.open(path);
    oxel::gl::texture_rectangle target;
    p.draw_frame(target, 0, true);
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void decode_only(benchmark::State& state) {
  const bool png = state.range(0) != 0;
  const std::string path = picture_file(png);
  for (auto _ : state) {
    if (png) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      png_image_begin_read_from_file(&image, path.c_str());
      image.format = PNG_FORMAT_RGBA;
      std::vector<std::uint8_t> out(PNG_IMAGE_SIZE(image));
      png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
      benchmark::DoNotOptimize(out.data());
    } else {
      FILE* file = std::fopen(path.c_str(), "rb");
      jpeg_decompress_struct info{};
      jpeg_error_mgr error{};
      info.err = jpeg_std_error(&error);
      jpeg_create_decompress(&info);
      jpeg_stdio_src(&info, file);
      jpeg_read_header(&info, TRUE);
      info.out_color_space = JCS_RGB;
      jpeg_start_decompress(&info);
      std::vector<std::uint8_t> out(static_cast<std::size_t>(info.output_width) * info.output_height * 3);
      while (info.output_scanline < info.output_height) {
        JSAMPROW row = &out[static_cast<std::size_t>(info.output_scanline) * info.output_width * 3];
        jpeg_read_scanlines(&info, &row, 1);
      }
      jpeg_finish_decompress(&info);
      jpeg_destroy_decompress(&info);
      std::fclose(file);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(converter)
    ->ArgsProduct({{3, 2, 16}, {1080, 2160}, {0, 1}})
    ->ArgNames({"format", "height", "pixel_buffer"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(converter_parts)
    ->ArgsProduct({{3, 2, 16}, {1080, 2160}, {0, 1}})
    ->ArgNames({"format", "height", "pass_only"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(swscale)
    ->ArgsProduct({{3, 2, 16}, {1080, 2160}, {1, 8}})
    ->ArgNames({"format", "height", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(open_to_texture)->Arg(1)->Arg(0)->ArgName("png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decode_only)->Arg(1)->Arg(0)->ArgName("png")->Unit(benchmark::kMillisecond)->UseRealTime();
