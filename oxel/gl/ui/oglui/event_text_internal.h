#pragma once

#include <istream>
#include <string>
#include <utility>

#include "oxel/xml_utils.h"

namespace oxel::oglui::detail {

// Sub-events nested deeper than this are skipped when read: the text comes
// from files and the network, and each level costs stack.
inline constexpr int max_event_nesting = 32;

// The closing-tag checks the framework's tagged-text readers share.
using xml_utils::check_closing_tag;
using xml_utils::expect_closing_tag;

// The scope of a record the event readers read, `of`: a part of the record
// read around it (a recorded event's pointer data), named `what` within it,
// or the record itself when none is read around it. A closing tag out of
// place in it is one warning of channel "oglui".
inline xml_utils::record_scope event_record(std::string what, const void* of) {
  return xml_utils::record_scope(
      xml_utils::record_scope::part, [what = std::move(what)] { return what; }, of, "oglui");
}

// Sets the stream back to `position` after a probe; a stream that cannot seek stays where it is.
void rewind(std::istream& in, std::istream::pos_type position);

}  // namespace oxel::oglui::detail
