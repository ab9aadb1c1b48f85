// The program's show frame without the interface: the show of a one-layer
// 1080p project (an own-format BGR clip at alpha 1 on a 1920 x 1080 root
// screen) renders through show_interface::render, the call the program's
// loop makes once per frame, ended by glFinish where the program swaps; the
// show time moves one clip frame per frame.
// The profiler is on, as with its window open. Counters: "ms/frame", and
// for every profiler section of the frame "% <section>", its share of the
// frame's time (sections nest: a share includes those of its children).
// Needs a display: run it under xvfb-run, with LP_NUM_THREADS=1 and 8.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "bench/gl_context.h"
#include "bench/show_clip.h"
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

void BM_program_frame(benchmark::State& state) {
  oxel::bench::make_gl_context();
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::media::media_library library;
  const std::string clip_name = oxel::bench::add_clip(library, oxel::bench::bgr_clip(1920, 1080, clip_frames));
  oxel::show::layer::set_media_library(&library);
  auto* profiler = oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
  {
    oxel::show::show_interface show;
    oxel::show::sequence* current = show.get_sequence_interface().get_current_sequence();
    current->resolutions[-1] = {1920, 1080};
    oxel::show::layer* row = current->sub_sequences.front()->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0.0), oxel::show::clip_kind_media);
    clip->state.mn2 = clip_name;
    // The clip opens on a thread of its own: frames run until it shows (at
    // most 10 s), then two more settle it; the profiler measures from then on.
    const auto opening = clock_type::now();
    while (!(row->player && row->player->is_open() && row->output_valid) &&
           clock_type::now() - opening < std::chrono::seconds(10)) {
      show.render();
      glFinish();
    }
    if (!(row->player && row->player->is_open())) {
      state.SkipWithError("the clip did not open");
      return;
    }
    show.render();
    show.render();
    glFinish();
    profiler->set_enabled(true);
    profiler->reset();
    const std::string frame_section = "frame";
    const std::string render_section = "show_interface::render";
    double total_ms = 0.0;
    int frames = 0;
    for (auto _ : state) {
      const auto start = clock_type::now();
      // Every frame shows the clip's next frame, as a 30 fps clip played at 30 Hz.
      show.get_time_line().set_current_time(oxel::timing::time(static_cast<double>(frames % clip_frames) / 30.0 * 1e6));
      profiler->start_profiler(frame_section);
      {
        // The section the program's view puts round the call.
        const oxel::monitoring::profiler_scope section(render_section);
        show.render();
      }
      glFinish();
      profiler->stop_profiler(frame_section);
      total_ms += std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
      ++frames;
    }
    std::map<std::string, double> totals;
    for (const auto& [thread, root] : profiler->take_snapshot()) add_totals(root, "", totals);
    const double frame_total = totals[frame_section];
    state.counters["ms/frame"] = frames > 0 ? total_ms / frames : 0.0;
    for (const auto& [name, total] : totals)
      if (name != frame_section && frame_total > 0.0 && name.rfind(frame_section + " / ", 0) == 0)
        state.counters["% " + name.substr(frame_section.size() + 3)] = 100.0 * total / frame_total;
    state.counters["% glFinish and the rest"] =
        frame_total > 0.0 ? 100.0 * (frame_total - totals[frame_section + " / " + render_section]) / frame_total
                          : 0.0;
    profiler->set_enabled(false);
  }
  oxel::show::layer::set_media_library(nullptr);
}

BENCHMARK(BM_program_frame)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
