// Cost of turning show times into timecodes, as done for every clip and ruler
// label drawn per frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "oxel/timing/frame_rate.h"
#include "oxel/timing/time.h"

namespace {

// Times spread over a day, with fractions of a microsecond.
oxel::timing::time nth_time(std::int64_t i) {
  return oxel::timing::time(static_cast<double>(i % 86400000) * 1000.0 + 0.37);
}

void time_to_timecode_text(benchmark::State& state) {
  oxel::timing::set_frame_rate_milli(29970);
  std::int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(nth_time(i += 7919).to_string());
}
BENCHMARK(time_to_timecode_text);

void time_to_timecode_number(benchmark::State& state) {
  oxel::timing::set_frame_rate_milli(29970);
  std::int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(nth_time(i += 7919).to_timecode_number());
}
BENCHMARK(time_to_timecode_number);

void timecode_number_to_time(benchmark::State& state) {
  oxel::timing::set_frame_rate_milli(29970);
  oxel::timing::time value;
  std::int64_t i = 0;
  for (auto _ : state) {
    value.from_timecode_number(nth_time(i += 7919).to_timecode_number());
    benchmark::DoNotOptimize(value.get_usec());
  }
}
BENCHMARK(timecode_number_to_time);

}  // namespace
