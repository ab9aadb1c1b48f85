// The regular expression of a filtered text field.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports members of the library's own regex automaton as maybe uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/label_internal.h"

namespace oxel::oglui::detail {

bool is_regular_expression(const std::string& expression, std::string& problem) {
  try {
    std::regex check(expression, std::regex::ECMAScript);
    return true;
  } catch (const std::regex_error& error) {
    problem = error.what();
    return false;
  }
}

bool matches_filter(const std::string& text, const std::string& expression) {
  return text_matches_pattern(text, expression);
}

}  // namespace oxel::oglui::detail

namespace oxel::oglui {

bool text_matches_pattern(const std::string& text, const std::string& pattern) {
  if (pattern.empty()) return true;
  try {
    return std::regex_match(text, std::regex(pattern, std::regex::ECMAScript));
  } catch (const std::regex_error&) {
    return false;
  }
}

}  // namespace oxel::oglui
