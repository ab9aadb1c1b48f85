/*
 * Enumerates the usable codes of one length, numbers them, and maps each raw bit window to its
 * rotation class's code. The tables are built once per length under the cache's mutex. Each
 * manager then takes its own copy, so lookups need no lock on the cache but do need
 * set_code_length to have run first to find anything.
 */
#include <algorithm>

#include "oxel/assert.h"
#include "oxel/singleton.h"
#include "oxel/vision/lt_id_manager.h"

namespace oxel::vision {

namespace {

constexpr const char* manager_source = "oxel/vision/lt_id_manager_impl";

unsigned rotate_left(unsigned value, int k, int n) {
  // The value must already fit in n bits, since higher bits would leak in through the right shift.
  const unsigned mask = (1u << n) - 1u;
  if (k == 0) return value & mask;
  return ((value << k) | (value >> (n - k))) & mask;
}

// No run of zero bits, read from bit 0 without wrapping, longer than the limit.
bool zero_runs_within(unsigned value, int n, int limit) {
  // Callers pass odd values, so bit 0 ends a run at the top and reading without wrapping misses
  // nothing.
  int run = 0;
  for (int bit = 0; bit < n; ++bit) {
    run = (value >> bit) & 1u ? 0 : run + 1;
    if (run > limit) return false;
  }
  return true;
}

// The smallest odd value among the rotations of a non-zero value.
unsigned smallest_odd_rotation(unsigned value, int n) {
  unsigned best = ~0u;
  for (int k = 0; k < n; ++k) {
    const unsigned r = rotate_left(value, k, n);
    if ((r & 1u) && r < best) best = r;
  }
  return best;
}

// Adding 1 to an unbroken block of low ones clears them all. The block need not fill the code
// length: 127 is rejected at length 10 too.
bool is_all_ones(unsigned value) { return (value & (value + 1u)) == 0; }

}  // namespace

lt_code_tables build_lt_code_tables(int n) {
  lt_code_tables t;
  const unsigned window_count = 1u << n;
  const int run_limit = std::min(3, n / 2);
  for (unsigned v = 1; v < window_count; v += 2) {
    if (v < 64 || is_all_ones(v) || !zero_runs_within(v, n, run_limit)) continue;
    // Keeps one member per rotation class. At length 8 the first two are 85 and 87, which get ids
    // 1 and 2.
    if (smallest_odd_rotation(v, n) == v) t.codes.push_back(static_cast<int>(v));
  }
  // Codes of 8192 or more have no index entry: their ids are unusable.
  t.code_index.assign(lt_id_manager::id_limit, -1);
  std::vector<bool> usable(window_count, false);
  for (std::size_t k = 0; k < t.codes.size(); ++k) {
    if (t.codes[k] < lt_id_manager::id_limit) {
      t.code_index[t.codes[k]] = static_cast<int>(k);
      usable[t.codes[k]] = true;
    } else {
      // Zeroing instead of erasing keeps the entry counted in id_count.
      t.codes[k] = 0;
    }
  }
  t.canonical_codes.assign(window_count, -1);
  t.canonical_codes[0] = 0;
  for (unsigned w = 1; w < window_count; ++w) {
    const unsigned code = smallest_odd_rotation(w, n);
    // At length 8, window 170 (10101010) rotates to 85. Classes rejected above stay at -1.
    if (code < window_count && usable[code]) t.canonical_codes[w] = static_cast<int>(code);
  }
  return t;
}

lt_code_tables lt_code_table_cache::get(int code_length) {
  std::lock_guard lock(mutex_);
  auto found = tables_.find(code_length);
  if (found == tables_.end()) found = tables_.emplace(code_length, build_lt_code_tables(code_length)).first;
  // The copy is made before the lock is released.
  return found->second;
}

int lt_code_table_cache::built_lengths() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(tables_.size());
}

void lt_id_manager::set_code_length(int code_length) {
  if (!report_assertion(code_length > 0 && code_length <= 16, "code_length > 0 && code_length <= 16",
                        manager_source, __LINE__, nullptr))
    code_length = 16;
  lt_code_tables tables = singleton<lt_code_table_cache>::get_instance()->get(code_length);
  codes_ = std::move(tables.codes);
  code_index_ = std::move(tables.code_index);
  canonical_codes_ = std::move(tables.canonical_codes);
  code_length_ = code_length;
}

int lt_id_manager::code_to_id(int code) const {
  if (code == -1) return -1;
  if (!report_assertion(code > 0 && code < id_limit, "id > 0 && id < 8192", manager_source, __LINE__, nullptr))
    return -1;
  // Before set_code_length the table is empty and must not be indexed.
  if (code_index_.empty()) return 0;
  // An index of -1 becomes id 0.
  return code_index_[code] + 1;
}

int lt_id_manager::id_to_code(int id) const {
  if (id == -1) return -1;
  if (!report_assertion(id > 0 && id < id_limit, "id > 0 && id < 8192", manager_source, __LINE__, nullptr))
    return -1;
  // Ids beyond this length's count have no code.
  if (id > id_count()) return -1;
  return codes_[id - 1];
}

int lt_id_manager::canonical_code(int window) const {
  if (window < 0 || window >= static_cast<int>(canonical_codes_.size())) return -1;
  return canonical_codes_[window];
}

}  // namespace oxel::vision
