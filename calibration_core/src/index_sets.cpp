/*
 * Lists the pairs within a set of ids, counts the ids two sets share, and flattens a set into a
 * vector.
 */
#include "oxel/calibration/index_sets.h"

namespace oxel::calibration {

std::vector<index_pair> make_pairs(const index_set& ids) {
  std::vector<index_pair> pairs;
  // Exact size: 4 ids give 4 * 3 / 2 = 6 pairs.
  if (ids.size() > 1) pairs.reserve(ids.size() * (ids.size() - 1) / 2);
  // Starting b after a yields each pair once, never an id with itself.
  for (auto a = ids.begin(); a != ids.end(); ++a)
    for (auto b = std::next(a); b != ids.end(); ++b) pairs.emplace_back(*a, *b);
  return pairs;
}

std::uint64_t count_common(const index_set& a, const index_set& b) {
  std::uint64_t count = 0;
  for (const std::uint64_t id : a) count += b.contains(id) ? 1 : 0;
  return count;
}

std::vector<std::uint64_t> to_vector(const index_set& ids) { return {ids.begin(), ids.end()}; }

}  // namespace oxel::calibration
