#include "oxel/assert.h"

#include <string>

#include "oxel/log_stream.h"

namespace oxel {

bool report_assertion(bool condition, const char* expression, const char* file, unsigned line,
                      const char* message) {
  if (condition) return true;
  std::string text = std::string("File: ") + (file ? file : "") + "\nLine: " + std::to_string(line) +
                     "\nAssertion: " + (expression ? expression : "");
  if (message) text += std::string("\nMsg: ") + message;
  text += "\n";
  // No begin_message: the entry takes the channel of a line this thread already began.
  log_error.append_text("OXEL_ASSERT\n").append_string(text).end_message();
  return false;
}

}  // namespace oxel
