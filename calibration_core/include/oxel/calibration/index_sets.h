#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace oxel::calibration {

// Device or point ids.
using index_set = std::set<std::uint64_t>;
using index_pair = std::pair<std::uint64_t, std::uint64_t>;

// Every pair (a, b) with a before b, in ascending order of a, then of b.
std::vector<index_pair> make_pairs(const index_set& ids);
// How many ids of `a` are also in `b`.
std::uint64_t count_common(const index_set& a, const index_set& b);
// The ids in ascending order.
std::vector<std::uint64_t> to_vector(const index_set& ids);

}  // namespace oxel::calibration
