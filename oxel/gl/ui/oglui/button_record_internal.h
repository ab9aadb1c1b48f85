#pragma once

#include "oxel/gl/ui/oglui/event_text_internal.h"
#include "oxel/xml_utils.h"

// What the records of buttons, toggles and lines share.
namespace oxel::oglui::detail {

}  // namespace oxel::oglui::detail

// The reader's own file and line go into its reports.
#define OXEL_READ_RECORD_VALUE(in, tag, value) \
  ::oxel::xml_utils::read_field(in, tag, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, value)
#define OXEL_EXPECT_RECORD_CLOSE(in, tag) \
  ::oxel::oglui::detail::expect_closing_tag(in, tag, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__)
#define OXEL_CHECK_RECORD_CLOSE(token, tag) \
  ::oxel::oglui::detail::check_closing_tag(token, tag, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__)
