#pragma once

#include <map>
#include <mutex>
#include <vector>

namespace oxel::vision {

// The id tables of one code length. A beacon blinks its code cyclically, so a
// camera sees it in any rotation: each rotation class holds at most one
// usable code (its smallest odd member), numbered in ascending order.
struct lt_code_tables {
  // Usable codes, ascending; the id of entry k is k + 1. Entries of 8192 or
  // more are held as 0 (their id is unusable).
  std::vector<int> codes;
  // 8192 entries: the position in `codes` of each code value, -1 for others.
  std::vector<int> code_index;
  // 2^length entries: the code of each window's rotation class, 0 for the
  // all-zero window, -1 when the class holds no usable code.
  std::vector<int> canonical_codes;
};

// Builds the tables of one code length (1 to 16).
lt_code_tables build_lt_code_tables(int code_length);

// Process-wide tables by code length, built on first request; shared by the
// analyzer thread and the main thread.
class lt_code_table_cache {
 public:
  // A copy of the tables of `code_length`, built under the cache's mutex.
  lt_code_tables get(int code_length);
  // How many code lengths have been built so far.
  int built_lengths();

 private:
  std::mutex mutex_;
  std::map<int, lt_code_tables> tables_;
};

// Converts between beacon ids, codes and raw bit windows for one code length.
// Not locked: its owner serializes access.
class lt_id_manager {
 public:
  static constexpr int id_limit = 8192;

  // A length outside 1..16 is reported and 16 used.
  void set_code_length(int code_length);
  int get_code_length() const { return code_length_; }

  // The id of a code: -1 for -1 and (reported) for a value outside 1..8191,
  // 0 for a value that is not a usable code.
  int code_to_id(int code) const;
  // The code of an id: -1 for -1, for an id outside 1..8191 (reported) and
  // for an id above the current number of ids; 0 for an unusable id.
  int id_to_code(int id) const;
  // The usable code of a raw window of `code_length` bits (bit 0 the newest
  // frame): 0 for the all-zero window, -1 for a window outside the length or
  // whose class holds no code.
  int canonical_code(int window) const;

  const std::vector<int>& get_codes() const { return codes_; }
  int id_count() const { return static_cast<int>(codes_.size()); }

 private:
  std::vector<int> codes_;
  std::vector<int> code_index_;
  std::vector<int> canonical_codes_;
  int code_length_ = 0;
};

}  // namespace oxel::vision
