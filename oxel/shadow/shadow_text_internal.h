#pragma once

#include <functional>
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

// The scope a reader reads its record in: a closing-tag fault in it, its own
// or one of the value readers it calls, is one warning of the "shadow"
// channel naming the record.
inline xml_utils::record_scope record(std::function<std::string()> name) {
  return xml_utils::record_scope(std::move(name), "shadow");
}

// Reports the record's closing tag when the reader's last token is not it
// (empty: the text ended first).
inline void check_closing_tag(const std::string& token, const std::string& close_tag) {
  xml_utils::record_closes(token, close_tag);
}

}  // namespace oxel::shadow::detail
