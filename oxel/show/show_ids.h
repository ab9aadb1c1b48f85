#pragma once

#include <functional>

namespace oxel::show {

// The process-wide counters from which new sub-sequences, layers and clips
// take their ids (saved and restored with the sequence interface).
extern int next_generate_sub_sequence_id;
extern int next_generate_layer_id;
extern int next_generate_container_id;

// The id a new object takes from `counter`: the absolute value of the
// counter, which is then incremented. A counter at the lowest or highest
// int (only a damaged file gets it there) has no such id: it is first set
// to one above `largest_in_use()` (0 when that is empty) and the repair is
// logged once.
int take_generated_id(int& counter, const char* counter_name,
                      const std::function<int()>& largest_in_use);

}  // namespace oxel::show
