#pragma once

#include <istream>
#include <string>

namespace oxel::oglui::detail {

// Sub-events nested deeper than this are skipped when read: the text comes
// from files and the network, and each level costs stack.
inline constexpr int max_event_nesting = 32;

// Reports a token that is not the closing tag; true when it is.
bool check_closing_tag(const std::string& token, const std::string& tag, const char* file,
                       unsigned line);

// Reads the next token and reports it when it is not the closing tag; true when it is.
bool expect_closing_tag(std::istream& in, const std::string& tag, const char* file, unsigned line);

// Sets the stream back to `position` after a probe; a stream that cannot seek stays where it is.
void rewind(std::istream& in, std::istream::pos_type position);

}  // namespace oxel::oglui::detail
