// The <container> record: the base record, the container's own fields, both
// scroll bars and one <ii> element per child.
#include <array>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_record_internal.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/gl/ui/oglui/record_limits.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/log_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui::detail {

// Largest margin and spacing a record may set: the layout adds them up in
// ints, so a file must not be able to make those sums overflow.
inline constexpr int max_record_gap = 4096;

// One scalar field of the record. Ints marked `zero_when_unreadable` become 0
// when their value cannot be read; every other value keeps what it was, as an
// int or pair outside [low, high] does.
struct container_record_field {
  const char* tag;
  std::variant<vector2i container::*, float container::*, int container::*, bool container::*> member;
  bool zero_when_unreadable = false;
  int low = std::numeric_limits<int>::min();
  int high = std::numeric_limits<int>::max();
};

struct container_record_access {
  using field = container_record_field;

  // In the order written; the scroll bars' records come between the two lists.
  static const std::array<field, 21>& fields_before_bars() {
    static const std::array<field, 21> fields{{
        {"cs", &container::content_size_, false, -max_record_coordinate, max_record_coordinate},
        {"mns", &container::min_size_, false, -max_record_coordinate, max_record_coordinate},
        {"mxs", &container::max_size_, false, -max_record_coordinate, std::numeric_limits<int>::max()},
        {"bs", &container::bar_size_, false, -max_record_coordinate, max_record_coordinate},
        {"av", &container::fade_alpha_},
        {"eo", &container::margin_, false, 0, max_record_gap},
        {"io", &container::spacing_, false, 0, max_record_gap},
        // Stored as is: reading a record neither fades nor lays out the parent.
        {"vi", &container::visible_},
        {"bv", &container::bar_visible_},
        {"fi", &container::fixed_},
        {"clo", &container::close_button_},
        {"mz", &container::minimized_},
        {"mza", &container::minimize_button_},
        {"ia", &container::info_button_},
        {"edi", &container::title_editable_},
        {"ms", &container::modal_flag_},
        {"ar", &container::auto_size_},
        {"re", &container::resizable_},
        {"is", &container::bar_button_size_, false, -max_record_coordinate, max_record_coordinate},
        {"uhsb", &container::horizontal_scroll_mode_, true},
        {"uvsb", &container::vertical_scroll_mode_, true},
    }};
    return fields;
  }

  static const std::array<field, 2>& fields_after_bars() {
    static const std::array<field, 2> fields{{
        {"fdb", &container::draw_background_},
        {"ve", &container::layout_mode_, true},
    }};
    return fields;
  }

  static const field* find_field(const std::string& token) {
    auto search = [&token](const auto& fields) -> const field* {
      for (const field& f : fields)
        if (token == xml_utils::get_open_tag(f.tag)) return &f;
      return nullptr;
    };
    if (const field* f = search(fields_before_bars())) return f;
    return search(fields_after_bars());
  }
};

}  // namespace oxel::oglui::detail

namespace oxel::oglui {
namespace {

using detail::container_record_access;
using detail::container_record_field;
using detail::container_record_source;

void write_values(std::ostream& out, const vector2i& value) { out << ' ' << value.x() << ' ' << value.y(); }
void write_values(std::ostream& out, bool value) { out << ' ' << int(value); }
template <typename T>
void write_values(std::ostream& out, const T& value) {
  out << ' ' << value;
}

// Reads the field's values and closing tag. A value that cannot be read stays
// as it was, or becomes 0 for the fields that ask for it.
bool read_values(std::istream& in, const container_record_field& f, vector2i& value) {
  int x = value.x(), y = value.y();
  if (!xml_utils::read_field(in, f.tag, container_record_source, __LINE__, x, y)) return false;
  if (detail::record_pair_in_range("container::read", f.tag, x, y, f.low, f.high)) value = vector2i(x, y);
  return true;
}

bool read_values(std::istream& in, const container_record_field& f, int& value) {
  int read_value = value;
  if (!xml_utils::read_field(in, f.tag, container_record_source, __LINE__, read_value)) return false;
  if (read_value < f.low || read_value > f.high) {
    log_error.begin_message("oglui") << "container::read : " << xml_utils::get_open_tag(f.tag) << ' '
                                     << read_value << " is outside " << f.low << " .. " << f.high
                                     << "; the previous value is kept." << log_end;
    return true;
  }
  value = read_value;
  return true;
}

template <typename T>
bool read_values(std::istream& in, const container_record_field& f, T& value) {
  return xml_utils::read_field(in, f.tag, container_record_source, __LINE__, value);
}

void write_field(std::ostream& out, const container& c, const container_record_field& f) {
  out << xml_utils::get_open_tag(f.tag);
  std::visit([&](auto member) { write_values(out, c.*member); }, f.member);
  out << ' ' << xml_utils::get_close_tag(f.tag) << ' ';
}

void read_field(std::istream& in, container& c, const container_record_field& f) {
  std::visit(
      [&](auto member) {
        if (!read_values(in, f, c.*member) && f.zero_when_unreadable) c.*member = {};
      },
      f.member);
}

// "<tag> " nested record " </tag> ".
template <typename Write>
void write_nested(std::ostream& out, const char* tag, Write write) {
  out << xml_utils::get_open_tag(tag) << ' ';
  write();
  out << ' ' << xml_utils::get_close_tag(tag) << ' ';
}

}  // namespace

void container::write(std::ostream& out) const {
  out << "<container>\n";
  // The base item's record ends its line: the closing tag follows it directly.
  out << "<ci> ";
  item::write(out);
  out << xml_utils::get_close_tag("ci") << ' ';
  for (const container_record_field& f : container_record_access::fields_before_bars())
    write_field(out, *this, f);
  write_nested(out, "hsb", [&] { horizontal_scroll_bar_.write(out); });
  write_nested(out, "vsb", [&] { vertical_scroll_bar_.write(out); });
  for (const container_record_field& f : container_record_access::fields_after_bars())
    write_field(out, *this, f);
  // A tab widget's record holds its pages, detached ones included, and not its tab bar.
  std::vector<const item*> children(items_.begin(), items_.end());
  if (get_type() == type_tab_widget) {
    const std::vector<container*>& pages = static_cast<const tab_widget*>(this)->get_tabs();
    children.assign(pages.begin(), pages.end());
  }
  for (const item* child : children) {
    out << "<ii> ";
    child->write(out);
    out << " </ii>\n";
  }
  out << "</container>\n";
}

void container::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "container")) return;
  const xml_utils::record_scope record = detail::item_record(*this, "container");
  auto expect_closing = [&in](const char* tag) {
    xml_utils::expect_closing_tag(in, tag, container_record_source, __LINE__);
  };
  std::string token;
  while (in >> token && token != "</container>") {
    if (token == "<ci>") {
      item::read(in);
      expect_closing("</ci>");
    } else if (token == "<hsb>") {
      horizontal_scroll_bar_.read(in);
      expect_closing("</hsb>");
    } else if (token == "<vsb>") {
      vertical_scroll_bar_.read(in);
      expect_closing("</vsb>");
    } else if (token == "<ii>") {
      detail::read_record_child(*this, in);
      expect_closing("</ii>");
    } else if (const container_record_field* f = container_record_access::find_field(token)) {
      read_field(in, *this, *f);
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</container>");
}

}  // namespace oxel::oglui
