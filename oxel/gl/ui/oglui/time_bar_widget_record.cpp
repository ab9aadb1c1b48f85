// The tagged-text record of the time bar.
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/slider_record_internal.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/string_utils.h"

namespace oxel::oglui {
namespace {

const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);

// The spaces around the value matter: read() takes the tags as tokens separated by white space.
void write_time(std::ostream& out, const std::string& tag, const timing::time& value) {
  out << xml_utils::get_open_tag(tag) << " ";
  timing::time::write(out, value);
  out << " " << xml_utils::get_close_tag(tag) << " \n";
}

// The opening tag has already been taken by the loop in read(). `line` comes from the caller, so
// that a failed check names the field's branch and not this helper.
void read_time(std::istream& in, const std::string& tag, timing::time& value, unsigned line) {
  timing::time::read(in, value);
  xml_utils::expect_closing_tag(in, xml_utils::get_close_tag(tag), file, line);
}

}  // namespace

// The drag flag and the reference label's cache are left out, being state of the running widget.
void time_bar_widget::write(std::ostream& out) const {
  out << "<time_bar_widget>\n";
  out << "<time_bar_item> ";
  item::write(out);
  out << " </time_bar_item> \n";
  write_time(out, "current_time", current_time_);
  write_time(out, "reference_time", reference_time_);
  write_time(out, "max_time_frame", max_time_frame_);
  detail::write_element(out, "division_interval", division_interval_);
  detail::write_element(out, "min_division_interval", min_division_interval_);
  detail::write_element(out, "show_reference_time", show_reference_time_);
  // Written through a string because a stream's default precision of six digits could round the
  // float.
  detail::write_element(out, "reference_time_alpha", string_utils::to_exact_string(reference_time_alpha_));
  out << "</time_bar_widget>\n";
}

// Fields may come in any order, and one that is missing keeps its present value. Without the
// opening tag nothing is changed.
void time_bar_widget::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "time_bar_widget")) return;
  const xml_utils::record_scope record = detail::item_record(*this, "time_bar_widget");
  std::string token;
  // Ends at the closing tag or when the stream fails; the check after the loop is given which it
  // was. A token that no branch knows is skipped.
  while (in >> token && token != "</time_bar_widget>") {
    // The base class reads its own nested record, so its tokens do not reach this loop.
    if (token == "<time_bar_item>") {
      item::read(in);
      xml_utils::expect_closing_tag(in, "</time_bar_item>", file, __LINE__);
    } else if (token == "<current_time>") {
      read_time(in, "current_time", current_time_, __LINE__);
    } else if (token == "<reference_time>") {
      read_time(in, "reference_time", reference_time_, __LINE__);
    } else if (token == "<max_time_frame>") {
      read_time(in, "max_time_frame", max_time_frame_, __LINE__);
    } else if (token == "<division_interval>") {
      xml_utils::read_field(in, "division_interval", file, __LINE__, division_interval_);
    } else if (token == "<min_division_interval>") {
      xml_utils::read_field(in, "min_division_interval", file, __LINE__, min_division_interval_);
    } else if (token == "<show_reference_time>") {
      xml_utils::read_field(in, "show_reference_time", file, __LINE__, show_reference_time_);
    } else if (token == "<reference_time_alpha>") {
      xml_utils::read_field(in, "reference_time_alpha", file, __LINE__, reference_time_alpha_);
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</time_bar_widget>");
}

}  // namespace oxel::oglui
