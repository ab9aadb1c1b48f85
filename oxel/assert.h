#pragma once

#include <cstdint>

namespace oxel {

// Writes one ERROR entry describing a broken precondition when `condition` is
// false and hands the condition back, so the caller can skip the operation.
// Never aborts.
bool report_assertion(bool condition, const char* expression, const char* file, unsigned line,
                      const char* message);

// How many failed assertions were reported since the process started, from
// any thread; the test programs check it around each test.
std::uint64_t reported_assertion_count();

}  // namespace oxel

#define OXEL_ASSERT_STRINGISE_(x) #x
#define OXEL_ASSERT_STRINGISE(x) OXEL_ASSERT_STRINGISE_(x)
#define OXEL_ASSERT_1_(cond) \
  ::oxel::report_assertion(static_cast<bool>(cond), #cond, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, nullptr)
#define OXEL_ASSERT_2_(cond, msg) \
  ::oxel::report_assertion(static_cast<bool>(cond), #cond, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, msg)
#define OXEL_ASSERT_PICK_(_1, _2, name, ...) name

// OXEL_ASSERT(condition) or OXEL_ASSERT(condition, message): true when the
// condition holds; otherwise logs the failure and yields false.
#define OXEL_ASSERT(...) OXEL_ASSERT_PICK_(__VA_ARGS__, OXEL_ASSERT_2_, OXEL_ASSERT_1_, unused)(__VA_ARGS__)
