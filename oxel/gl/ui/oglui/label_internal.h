#pragma once

#include <functional>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/label.h"

namespace oxel::oglui::detail {

using text_measure = std::function<int(const std::string&)>;

// A paragraph (no newline) cut into pieces no wider than `width` allows:
// whole words where they fit, a word wider than the room cut by characters.
std::vector<label_info_item> wrap_line(const std::string& line, int width, const text_measure& measure);

// What a text field of each mode lets through.
bool is_number_text(const std::string& text);
bool is_number_pair_text(const std::string& text);
bool is_time_text(const std::string& text);

// Whether the text compiles as an ECMAScript regular expression; `problem` says why not.
bool is_regular_expression(const std::string& expression, std::string& problem);
// Whether the whole text matches the expression (an empty one matches
// everything); an expression that does not compile matches nothing.
bool matches_filter(const std::string& text, const std::string& expression);

}  // namespace oxel::oglui::detail
