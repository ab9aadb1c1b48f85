/*
 * Turns a failed check into one counted error entry; a condition that holds returns before any
 * text is built.
 */
#include "oxel/assert.h"

#include <atomic>
#include <string>

#include "oxel/log_stream.h"

namespace oxel {
namespace {
std::atomic<std::uint64_t> assertions_reported{0};
}  // namespace

// Relaxed order is enough: the counter is a lone tally and publishes no other data.
std::uint64_t reported_assertion_count() { return assertions_reported.load(std::memory_order_relaxed); }

bool report_assertion(bool condition, const char* expression, const char* file, unsigned line,
                      const char* message) {
  if (condition) return true;
  assertions_reported.fetch_add(1, std::memory_order_relaxed);
  // Null pointers become empty text, because constructing a std::string from null is undefined.
  std::string text = std::string("File: ") + (file ? file : "") + "\nLine: " + std::to_string(line) +
                     "\nAssertion: " + (expression ? expression : "");
  if (message) text += std::string("\nMsg: ") + message;
  text += "\n";
  // No begin_message: the entry takes the channel of a line this thread already began.
  log_error.append_text("OXEL_ASSERT\n").append_string(text).end_message();
  return false;
}

}  // namespace oxel
