#pragma once

#include <istream>
#include <string>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

// Helpers of the input-recording code: a reader that meets a tag other than
// its own skips it, and reports a wrong closing tag but goes on; problems are
// logged as warnings of the "shadow" channel.
namespace oxel::shadow::detail {

// Logs "shadow : " and the text as a warning.
inline void log_warning(const std::string& text) {
  singleton<log_manager>::get_instance()->add_message("shadow : " + text, WARNING, "shadow");
}

// Reports the record's closing tag when the reader's last token is not it.
inline void check_closing_tag(const std::string& token, const std::string& close_tag) {
  xml_utils::closes_as_expected("input recording", token, close_tag);
}

}  // namespace oxel::shadow::detail
