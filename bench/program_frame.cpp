// The program's show frame: the show of a 1080p project (own-format BGR
// clips on a 1920 x 1080 root screen) renders through show_interface::render,
// the call the program's loop makes once per frame, ended by glFinish where
// the program swaps; the show time moves one clip frame per frame.
//   BM_program_frame/1/0: one layer at alpha 1, without the interface.
//   BM_program_frame/4/0: the four layers below without the interface: the
//     peer of the next row (the interface's share is 1 - its time over 4/1's).
//   BM_program_frame/4/1: four layers, the lowest at alpha 1 and the others
//     at alpha 0.5, the second blended "Add" (2) and the third "Overlay"
//     (10), with the interface shown as the program's window draws it: the
//     show's output on the canvas, then the toolkit's windows (Timeline and
//     the show's other panels, skin and fonts from beside the benchmark)
//     over a 1920 x 1080 surface. Goal at LP_NUM_THREADS=8: 60 frames/s.
//   BM_program_frame_held/4/1: the same with the show time held on the first
//     frame, as while the show stands: nothing the layers or the previews show
//     changes, so they keep what they drew and the frame is the interface's.
//     It has no peer without the interface: a standing show renders nothing
//     (its frame takes microseconds and has no rasterisation to wait for).
// The profiler is on, as with its window open. The frame waits (glFinish)
// where the show hands over to its panels, so the wait for the layers'
// rasterisation is counted as theirs, not as that of whichever panel first
// needs their output. Counters: "ms/frame", "fps",
// "cpu ms/frame" (every thread's CPU time, the GL rasteriser's threads too:
// the work a frame costs, less sensitive than the time to a busy machine),
// "toolkit cpu ms/frame" (the drawing thread's own CPU time in the toolkit's
// frame: the work of handing its items to GL, without the waits on the
// rasteriser that its share of the frame's time includes),
// "show wait ms/frame" (that wait for the layers' rasterisation, inside the
// section "update_oglui_interface"),
// "share % layers" (the sequences' render and that wait), "share % show wait"
// (the wait alone), "share % previews" (the preview windows' refresh) and
// "share % interface" (the panels' updates with the previews, the canvas,
// the toolkit's windows and their rasterisation up to the swap),
// and for every profiler section of the frame "% <section>", its share of the
// frame's time (sections nest: a share includes those of its children).
// Needs a display: run it under xvfb-run, with LP_NUM_THREADS=1 and 8. For
// JSON use --benchmark_out=FILE: the show's teardown logs to the standard output.
// With OXEL_BENCH_FRAME_DUMP=PREFIX, a row with the interface then draws
// clip_frames more frames and writes their window pixels (RGBA, bottom row
// first) one after another to PREFIX<row>.rgba, so that the pictures of two
// builds can be compared byte for byte.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "bench/show_clip.h"
#include "oxel/font/font_manager.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/media_library.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr int clip_frames = 8;

// Adds every section's total below `row` to `totals`, by its path of names.
void add_totals(const oxel::monitoring::profiler_row& row, const std::string& path,
                std::map<std::string, double>& totals) {
  for (const auto& child : row.children) {
    const std::string name = path.empty() ? child.name : path + " / " + child.name;
    totals[name] += child.total;
    add_totals(child, name, totals);
  }
}

// The CPU time of every thread of the process (the GL rasteriser's too), in ms.
double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The CPU time of the calling thread, in ms.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The folder of the running benchmark, where the build stages the skin and fonts.
std::string program_folder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("./") : (self.parent_path() / "").string();
}

// The toolkit as the program sets it up: its skin, fonts and default font,
// over a surface of the window's size.
oxel::oglui::oglui_interface& toolkit(int width, int height) {
  auto* ui = oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  ui->load_skin(program_folder() + "skin/");
  oxel::singleton<oxel::font_manager>::get_instance()->set_fonts_folder(program_folder() + "fonts/");
  ui->set_default_font(oxel::oglui::font_settings{"default_font", 11, {1.0, 1.0, 1.0, 1.0}});
  ui->set_surface_size(width, height);
  return *ui;
}

// args: layers (1 or 4), interface shown (0 or 1); `moving`: the show time
// moves one clip frame per frame, else it stays on the first.
void run_program_frame(benchmark::State& state, bool moving) {
  const int layer_count = static_cast<int>(state.range(0));
  const bool with_interface = state.range(1) != 0;
  constexpr int width = 1920;
  constexpr int height = 1080;
  oxel::bench::make_gl_context();
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::media::media_library library;
  const std::string clip_name = oxel::bench::add_clip(library, oxel::bench::bgr_clip(width, height, clip_frames));
  oxel::show::layer::set_media_library(&library);
  auto* profiler = oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
  {
    oxel::show::show_interface show;
    oxel::show::sequence* current = show.get_sequence_interface().get_current_sequence();
    current->resolutions[-1] = {width, height};
    std::vector<oxel::show::layer*> rows;
    for (int i = 0; i < layer_count; ++i) {
      oxel::show::layer* row = current->sub_sequences.front()->add_layer(false);
      auto clip = row->create_container(row->id, oxel::timing::time(0.0), oxel::show::clip_kind_media);
      clip->state.mn2 = clip_name;
      if (i > 0) row->alpha = 0.5;
      if (i == 1) clip->set_default_value(4, 2);   // Add
      if (i == 2) clip->set_default_value(4, 10);  // Overlay
      rows.push_back(row);
    }
    // The window the interface draws in: the canvas and the toolkit's windows.
    std::unique_ptr<oxel::bench::rgba_target> window;
    oxel::oglui::oglui_interface* ui = nullptr;
    if (with_interface) {
      ui = &toolkit(width, height);
      show.build_oglui_interface(20000000);
      window = std::make_unique<oxel::bench::rgba_target>(width, height);
    }
    double toolkit_cpu_ms = 0.0;
    // The layers are rasterised on the GL's threads after the show's
    // sequences return; the first call that needs their output waits for
    // them, whichever panel that is. The wait is taken where the show hands
    // over to its panels, so it is counted as the layers' time.
    double show_wait_ms = 0.0;
    show.step_hook = [&show_wait_ms](const std::string& step) {
      if (step != "update_oglui_interface") return;
      const auto start = clock_type::now();
      glFinish();
      show_wait_ms += std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
    };
    const auto frame = [&] {
      if (!with_interface) {
        // The section the program's view puts round the call.
        const oxel::monitoring::profiler_scope section("show_interface::render");
        show.render();
        return;
      }
      {
        const oxel::monitoring::profiler_scope view("varelo_view::draw()");
        {
          const oxel::monitoring::profiler_scope section("show_interface::render");
          show.render();
        }
        // The canvas: the show's output over the window.
        window->bind();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        oxel::gl::texture_rectangle& output = current->sub_sequences.front()->get_output_texture();
        if (output.is_valid()) {
          // As the program's view draws an output of its own size: without the
          // depth test, one texel per pixel sampled at the nearest texel.
          glPushAttrib(GL_ENABLE_BIT);
          glDisable(GL_DEPTH_TEST);
          glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
          const std::array<GLint, 2> kept_filters = output.set_filters({GL_NEAREST, GL_NEAREST});
          output.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
          output.set_filters(kept_filters);
          glPopAttrib();
          glDisable(GL_TEXTURE_RECTANGLE);
        }
      }
      const oxel::monitoring::profiler_scope section("varelo_dialog - UI rendering");
      const oxel::monitoring::profiler_scope ui_section("oglui::draw()");
      ui->set_surface_origin(oxel::oglui::vector2i(0, 0));
      ui->set_surface_size(width, height);
      const double toolkit_start = thread_cpu_ms();
      ui->render_frame();
      toolkit_cpu_ms += thread_cpu_ms() - toolkit_start;
    };
    const auto all_open = [&] {
      for (oxel::show::layer* row : rows)
        if (!(row->player && row->player->is_open() && row->output_valid)) return false;
      return true;
    };
    // The clips open on threads of their own: frames run until they show (at
    // most 10 s), then two more settle them; the profiler measures from then on.
    const auto opening = clock_type::now();
    while (!all_open() && clock_type::now() - opening < std::chrono::seconds(10)) {
      frame();
      glFinish();
    }
    if (!all_open()) {
      state.SkipWithError("the clips did not open");
      return;
    }
    frame();
    frame();
    glFinish();
    profiler->set_enabled(true);
    profiler->reset();
    const std::string frame_section = "frame";
    double total_ms = 0.0;
    int frames = 0;
    const double cpu_start = process_cpu_ms();
    toolkit_cpu_ms = 0.0;
    show_wait_ms = 0.0;
    for (auto _ : state) {
      const auto start = clock_type::now();
      // Every frame shows the clip's next frame, as a 30 fps clip played at 30 Hz
      // (held: the first frame all along).
      const int shown = moving ? frames % clip_frames : 0;
      show.get_time_line().set_current_time(oxel::timing::time(static_cast<double>(shown) / 30.0 * 1e6));
      profiler->start_profiler(frame_section);
      frame();
      glFinish();
      profiler->stop_profiler(frame_section);
      total_ms += std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
      ++frames;
    }
    const double cpu_ms = process_cpu_ms() - cpu_start;
    std::map<std::string, double> totals;
    for (const auto& [thread, root] : profiler->take_snapshot()) add_totals(root, "", totals);
    const double frame_total = totals[frame_section];
    const double ms = frames > 0 ? total_ms / frames : 0.0;
    state.counters["ms/frame"] = ms;
    state.counters["fps"] = ms > 0 ? 1000.0 / ms : 0.0;
    state.counters["cpu ms/frame"] = frames > 0 ? cpu_ms / frames : 0.0;
    if (with_interface) state.counters["toolkit cpu ms/frame"] = frames > 0 ? toolkit_cpu_ms / frames : 0.0;
    double drawn = 0.0;
    for (const auto& [name, total] : totals) {
      // Sections of an earlier row in this process stay listed, with nothing measured.
      if (name == frame_section || frame_total <= 0.0 || total <= 0.0 || name.rfind(frame_section + " / ", 0) != 0)
        continue;
      const std::string inner = name.substr(frame_section.size() + 3);
      state.counters["% " + inner] = 100.0 * total / frame_total;
      if (inner.find(" / ") == std::string::npos) drawn += total;
    }
    state.counters["% glFinish and the rest"] = frame_total > 0.0 ? 100.0 * (frame_total - drawn) / frame_total : 0.0;
    // The frame in three shares: the layers (the sequences' render and the
    // wait for their rasterisation), the previews' refresh, and the
    // interface (the panels' updates with the previews, the canvas, the
    // toolkit's windows and their rasterisation up to the swap).
    // Summed: an earlier row's sections of the same name stay listed at 0.
    const auto section_ending = [&totals](const std::string& tail) {
      double sum = 0.0;
      for (const auto& [name, total] : totals)
        if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
          sum += total;
      return sum;
    };
    const double wait_total = show_wait_ms;
    const double layers = section_ending("show_interface::render / sequence_interface().render") + wait_total;
    const double previews = section_ending(" / preview_window_manager().update_oglui_interface()");
    const double show_total = section_ending("frame / " + std::string(with_interface ? "varelo_view::draw() / " : "") +
                                             "show_interface::render");
    const double panels = section_ending("show_interface::render / update_oglui_interface") - wait_total;
    if (frame_total > 0.0) {
      state.counters["show wait ms/frame"] = frames > 0 ? wait_total / frames : 0.0;
      state.counters["share % layers"] = 100.0 * layers / frame_total;
      state.counters["share % show wait"] = 100.0 * wait_total / frame_total;
      state.counters["share % previews"] = 100.0 * previews / frame_total;
      if (with_interface) state.counters["share % interface"] = 100.0 * (frame_total - show_total + panels) / frame_total;
    }
    profiler->set_enabled(false);
    const char* dump_prefix = std::getenv("OXEL_BENCH_FRAME_DUMP");
    if (with_interface && dump_prefix != nullptr) {
      const std::string row = std::string(moving ? "" : "held_") + std::to_string(layer_count) + "_" +
                              std::to_string(state.range(1));
      std::ofstream dump(std::string(dump_prefix) + row + ".rgba", std::ios::binary);
      std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
      for (int i = 0; i < clip_frames && dump; ++i, ++frames) {
        const int shown = moving ? frames % clip_frames : 0;
        show.get_time_line().set_current_time(oxel::timing::time(static_cast<double>(shown) / 30.0 * 1e6));
        frame();
        glFinish();
        window->bind();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        dump.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
      }
      if (!dump) state.SkipWithError("the frames could not be written");
    }
    show.step_hook = nullptr;
    window.reset();
    if (with_interface) oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  }
  oxel::show::layer::set_media_library(nullptr);
}

void BM_program_frame(benchmark::State& state) { run_program_frame(state, true); }
// The same frames while the show time stands still: the pictures do not change.
void BM_program_frame_held(benchmark::State& state) { run_program_frame(state, false); }

BENCHMARK(BM_program_frame)->Args({1, 0})->Args({4, 0})->Args({4, 1})->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_program_frame_held)->Args({4, 1})->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
