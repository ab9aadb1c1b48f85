#pragma once

namespace oxel::timing::detail {

// The counter frequency shared by all stopwatches; tests replace it to reach
// the case of a counter without a known frequency.
double get_stopwatch_frequency();
void set_stopwatch_frequency(double ticks_per_second);

}  // namespace oxel::timing::detail
