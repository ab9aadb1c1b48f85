#pragma once
// The counter the growth benchmarks report: the time per item of a row whose
// size argument is its number of items, so that rows of different sizes
// compare directly (a flat counter across the sizes is linear work).
#include <benchmark/benchmark.h>

namespace oxel::bench {

inline void count_per_item(benchmark::State& state) {
  state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

}  // namespace oxel::bench
