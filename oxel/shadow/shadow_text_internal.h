#pragma once

#include <istream>
#include <string>

#include "oxel/xml_utils.h"

// Helpers of the input-recording readers: a reader that meets a tag other
// than its own skips it, and reports a wrong closing tag but goes on.
namespace oxel::shadow::detail {

// Reports the record's closing tag when the reader's last token is not it.
inline void check_closing_tag(const std::string& token, const std::string& close_tag) {
  xml_utils::closes_as_expected("input recording", token, close_tag);
}

}  // namespace oxel::shadow::detail
