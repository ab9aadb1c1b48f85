#pragma once

#include <istream>
#include <string>

#include "oxel/assert.h"
#include "oxel/xml_utils.h"

// Helpers of the input-recording readers: a reader that meets a tag other
// than its own skips it, and reports a wrong closing tag but goes on.
namespace oxel::shadow::detail {

// Reports the record's closing tag when the reader's last token is not it.
inline void check_closing_tag(const std::string& token, const std::string& close_tag) {
  if (token != close_tag) {
    const std::string message = "the record ends with \"" + token + "\" where " + close_tag + " belongs";
    OXEL_ASSERT(token == close_tag, message.c_str());
  }
}

}  // namespace oxel::shadow::detail
