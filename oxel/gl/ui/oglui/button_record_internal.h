#pragma once

#include <istream>
#include <string>

#include "oxel/gl/ui/oglui/event_text_internal.h"
#include "oxel/xml_utils.h"

// What the records of buttons, toggles and lines share.
namespace oxel::oglui::detail {

// Reads one value and its closing tag "</tag>"; a value that cannot be read
// keeps the member, is logged and skipped; a wrong closing tag is reported at
// the caller's file and line.
template <typename T>
void read_record_value(std::istream& in, const std::string& tag, T& value, const char* file, unsigned line) {
  T extracted = value;
  if (in >> extracted)
    value = extracted;
  else if (xml_utils::detail::skip_unreadable_value(in, tag))
    return;
  expect_closing_tag(in, "</" + tag + ">", file, line);
}

}  // namespace oxel::oglui::detail

// The reader's own file and line go into its reports.
#define OXEL_READ_RECORD_VALUE(in, tag, value) \
  ::oxel::oglui::detail::read_record_value(in, tag, value, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__)
#define OXEL_EXPECT_RECORD_CLOSE(in, tag) \
  ::oxel::oglui::detail::expect_closing_tag(in, tag, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__)
#define OXEL_CHECK_RECORD_CLOSE(token, tag) \
  ::oxel::oglui::detail::check_closing_tag(token, tag, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__)
