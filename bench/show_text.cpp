// Writing and reading the show section of a large show (99 sequences of 3
// screens with 20 layers each), and of a show of clips with keyframes (20
// layers of 25 clips, each animated on four parameters), against a plain scan
// of the same text into whitespace-separated tokens through the same stream
// type. The reader and the writer should each reach at least half the scan's
// rate: the ratios after the table are the scan's time over theirs.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "bench/run_ratios.h"
#include "oxel/log_manager.h"
#include "oxel/show/layer.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/timing/frame_rate.h"

namespace {

oxel::show::show_interface& large_show() {
  static const std::unique_ptr<oxel::show::show_interface> show = [] {
    oxel::log_manager::set_discard_all(true);
    oxel::show::time_engine::set_default_sync_port(0);
    oxel::timing::set_frame_rate_milli(30000);
    auto made = std::make_unique<oxel::show::show_interface>();
    oxel::show::sequence_interface& owner = made->get_sequence_interface();
    while (owner.sequences.size() < oxel::show::sequence_interface::max_sequences) owner.add_sequence();
    for (oxel::show::sequence* s : owner.sequences) {
      s->add_sub_sequence(1);
      s->add_sub_sequence(2);
      for (oxel::show::sub_sequence* part : s->sub_sequences)
        while (part->layers.size() < 20) part->add_layer(false);
    }
    return made;
  }();
  return *show;
}

const std::string& large_show_text() {
  static const std::string text = [] {
    std::ostringstream out;
    oxel::show::write_show_section(out, large_show());
    return out.str();
  }();
  return text;
}

oxel::show::show_interface& clip_show() {
  static const std::unique_ptr<oxel::show::show_interface> show = [] {
    oxel::log_manager::set_discard_all(true);
    oxel::show::time_engine::set_default_sync_port(0);
    oxel::timing::set_frame_rate_milli(30000);
    auto made = std::make_unique<oxel::show::show_interface>();
    oxel::show::sub_sequence* root = made->get_sequence_interface().sequences.front()->sub_sequences.front();
    const int kinds[] = {oxel::show::clip_kind_media, oxel::show::clip_kind_fx_stack, oxel::show::clip_kind_composer};
    for (int l = 0; l < 20; ++l) {
      oxel::show::layer* row = root->add_layer(false);
      for (int c = 0; c < 25; ++c) {
        oxel::timing::time start;
        start.from_frames(c * 100);
        auto clip = row->create_container(row->id, start, kinds[c % 3]);
        clip->duration.from_frames(90);
        clip->composer_.source_ids = {{1, 1, 1.0}, {2, 2, 0.5}};
        for (const std::int64_t parameter : {0, 1, 5, 126})
          for (int k = 1; k <= 3; ++k) {
            oxel::show::container_keyframe key;
            key.parameter_name = parameter;
            key.time.from_frames(k * 20);
            key.d_value = 1.0 / (k + parameter);
            key.interpolation_type = k % 2;
            clip->set_keyframe(key);
          }
      }
    }
    return made;
  }();
  return *show;
}

const std::string& clip_show_text() {
  static const std::string text = [] {
    std::ostringstream out;
    oxel::show::write_show_section(out, clip_show());
    return out.str();
  }();
  return text;
}

// The three measures, each over one show and its text: writing, reading, and
// the plain token scan the reader is held against.
void write_section(benchmark::State& state, oxel::show::show_interface& show) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    oxel::show::write_show_section(out, show);
    bytes += out.str().size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void read_section(benchmark::State& state, const std::string& text, oxel::show::show_interface& show) {
  for (auto _ : state) {
    std::istringstream in(text);
    oxel::show::read_show_section(in, show);
    benchmark::DoNotOptimize(in.good());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}

void scan_tokens(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::istringstream in(text);
    std::string token;
    std::size_t count = 0;
    while (in >> token) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * state.iterations()));
}

void clip_records_write(benchmark::State& state) { write_section(state, clip_show()); }
BENCHMARK(clip_records_write)->Unit(benchmark::kMillisecond);

void clip_records_read(benchmark::State& state) { read_section(state, clip_show_text(), clip_show()); }
BENCHMARK(clip_records_read)->Unit(benchmark::kMillisecond);

void clip_records_token_scan(benchmark::State& state) { scan_tokens(state, clip_show_text()); }
BENCHMARK(clip_records_token_scan)->Unit(benchmark::kMillisecond);

void show_section_write(benchmark::State& state) { write_section(state, large_show()); }
BENCHMARK(show_section_write)->Unit(benchmark::kMillisecond);

void show_section_read(benchmark::State& state) { read_section(state, large_show_text(), large_show()); }
BENCHMARK(show_section_read)->Unit(benchmark::kMillisecond);

void plain_token_scan(benchmark::State& state) { scan_tokens(state, large_show_text()); }
BENCHMARK(plain_token_scan)->Unit(benchmark::kMillisecond);

}  // namespace

// The goals' ratios after the table: each reader's and writer's rate over the
// token scan's of the same text.
int main(int argc, char** argv) {
  return oxel::bench::run_with_ratios(
      argc, argv,
      {{"clip records read: rate over the token scan's", "clip_records_token_scan", "clip_records_read", ">= 0.5"},
       {"clip records write: rate over the token scan's", "clip_records_token_scan", "clip_records_write", ">= 0.5"},
       {"show section read: rate over the token scan's", "plain_token_scan", "show_section_read", ">= 0.5"},
       {"show section write: rate over the token scan's", "plain_token_scan", "show_section_write", ">= 0.5"}});
}
