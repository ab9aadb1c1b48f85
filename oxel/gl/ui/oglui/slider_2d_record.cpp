// The tagged-text record of the two-dimensional slider.
#include <cmath>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_record_internal.h"

namespace oxel::oglui {
namespace {

const char* const file = OXEL_ASSERT_STRINGISE(__FILE__);

// A component that is not finite is written as 0.
std::string pair_text(const vector2d& v) {
  return detail::exact_text(std::isfinite(v.x()) ? v.x() : 0.0) + " " +
         detail::exact_text(std::isfinite(v.y()) ? v.y() : 0.0);
}

void read_pair(std::istream& in, const std::string& tag, vector2d& value, unsigned line) {
  vector2d read = value;
  if (in >> read.x() >> read.y()) {
    value = read;
    xml_utils::expect_closing_tag(in, xml_utils::get_close_tag(tag), file, line);
    return;
  }
  if (in.eof()) return;
  in.clear();
  std::string bad;
  in >> bad;
  if (bad != xml_utils::get_close_tag(tag)) xml_utils::expect_closing_tag(in, xml_utils::get_close_tag(tag), file, line);
}

}  // namespace

void slider_2d::write(std::ostream& out) const {
  out << "<slider_2d>\n";
  out << "<slider_2d_item> ";
  item::write(out);
  out << " </slider_2d_item> \n";
  detail::write_element(out, "value", pair_text(value_));
  detail::write_element(out, "min_value", pair_text(min_value_));
  detail::write_element(out, "max_value", pair_text(max_value_));
  detail::write_element(out, "mouse_precision", mouse_precision_);
  detail::write_element(out, "slider_size", slider_size_);
  detail::write_element(out, "slider_precision", slider_precision_);
  detail::write_element(out, "slider_edit_precision", slider_edit_precision_);
  detail::write_element(out, "show_value", show_value_);
  detail::write_element(out, "editable", editable_);
  out << "</slider_2d>\n";
}

void slider_2d::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "slider_2d")) return;
  std::string token;
  while (in >> token && token != "</slider_2d>") {
    if (token == "<slider_2d_item>") {
      item::read(in);
      xml_utils::expect_closing_tag(in, "</slider_2d_item>", file, __LINE__);
    } else if (token == "<value>") {
      read_pair(in, "value", value_, __LINE__);
    } else if (token == "<min_value>") {
      read_pair(in, "min_value", min_value_, __LINE__);
    } else if (token == "<max_value>") {
      read_pair(in, "max_value", max_value_, __LINE__);
    } else if (token == "<mouse_precision>") {
      detail::read_element(in, "mouse_precision", mouse_precision_, file, __LINE__);
    } else if (token == "<slider_size>") {
      detail::read_element(in, "slider_size", slider_size_, file, __LINE__);
    } else if (token == "<slider_precision>") {
      detail::read_element(in, "slider_precision", slider_precision_, file, __LINE__);
    } else if (token == "<slider_edit_precision>") {
      detail::read_element(in, "slider_edit_precision", slider_edit_precision_, file, __LINE__);
    } else if (token == "<show_value>") {
      detail::read_element(in, "show_value", show_value_, file, __LINE__);
    } else if (token == "<editable>") {
      detail::read_element(in, "editable", editable_, file, __LINE__);
    }
  }
  update_value_text();
}

}  // namespace oxel::oglui
