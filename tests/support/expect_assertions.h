#pragma once

#include <cstdint>

#include "oxel/assert.h"

namespace oxel::test {

namespace detail {

// The assertions the running test declared expected; the test main resets it
// when a test starts and reads it when the test ends.
struct expected_assertions_state {
  int open_scopes = 0;
  std::uint64_t scope_start = 0;
  std::uint64_t expected = 0;
};

inline expected_assertions_state& expected_assertions() {
  static expected_assertions_state state;
  return state;
}

}  // namespace detail

// Failed assertions reported (by any thread) while one of these lives are an
// expected part of the test; the test main fails a test on any other. Scopes
// may nest; the outermost one counts.
class expect_assertions {
 public:
  expect_assertions() {
    detail::expected_assertions_state& state = detail::expected_assertions();
    if (state.open_scopes++ == 0) state.scope_start = reported_assertion_count();
  }
  ~expect_assertions() {
    detail::expected_assertions_state& state = detail::expected_assertions();
    if (--state.open_scopes == 0) state.expected += reported_assertion_count() - state.scope_start;
  }
  expect_assertions(const expect_assertions&) = delete;
  expect_assertions& operator=(const expect_assertions&) = delete;
};

}  // namespace oxel::test
