/*
 * Gives each kind of parameter its display text and its saved form. Two helpers write and read the
 * frame around a kind, namely its type tag and the base element, and call back into the kind for
 * its value part. The callbacks share the current token with the frame's loop, and the numbers in
 * a value carry no names, so each read must take them in the order of the matching write.
 */
#include "oxel/graph/auto_parameter_kinds.h"

#include <cmath>
#include <functional>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

namespace oxel {

namespace {

// Components separated by single blanks, a component that is not finite as 0.
template <std::size_t N>
std::string components_text(const std::array<float, N>& values) {
  std::ostringstream out;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) out << ' ';
    // The text is also used in saved elements, and a stream cannot be relied on to read nan or inf
    // back.
    out << (std::isfinite(values[i]) ? values[i] : 0.0f);
  }
  return out.str();
}

// Reads the next token into the caller's variable and reports whether it is the expected closing
// tag. The caller's loop therefore sees the token even when it is a different one.
bool closes(std::istream& in, std::string& token, const char* tag) {
  in >> token;
  return xml_utils::record_closes(xml_utils::token_met(in, token), tag);
}

// A kind's element: "<T>", the base element inside "<base>", the value part, "</T>".
void write_kind(std::ostream& out, const auto_parameter& p, const std::function<void(std::ostream&)>& value_part) {
  out << '<' << p.type() << ">\n"
      << "<base>\n";
  // The qualified name bypasses virtual dispatch. A plain write() would call the kind's override,
  // which calls this helper again without end.
  p.auto_parameter::write(out);
  out << "\n</base>\n";
  if (value_part) value_part(out);
  out << "</" << p.type() << ">\n";
}

// Reads a kind's element: the base through "<base>", every other element
// through `element`, which gets the token and answers whether it knew it.
void read_kind(std::istream& in, auto_parameter& p, const std::function<void(std::string& token)>& element) {
  const std::string open = '<' + p.type() + '>';
  const std::string close = "</" + p.type() + '>';
  const auto start = in.tellg();
  std::string token;
  in >> token;
  // Not this kind's element: the stream goes back to where it was, and the error flags are cleared
  // first because seekg fails while failbit is set.
  if (token != open) {
    if (start != std::streampos(-1)) {
      in.clear();
      in.seekg(start);
    }
    return;
  }
  const xml_utils::record_scope record = parameter_record(p);
  // Since callbacks update the token, a missing inner closing tag does not hide the outer one. For
  // "<value> 5 </auto_parameter_int>" the callback reads the kind's closing tag in place of
  // "</value>", and the loop stops there.
  while (in.good() && token != close) {
    in >> token;
    if (token == "<base>") {
      // Qualified for the same reason as in write_kind: the override would come back here.
      p.auto_parameter::read(in);
      closes(in, token, "</base>");
    } else if (element) {
      element(token);
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), close);
}

}  // namespace

// Display text only; the saved form is what the stream prints for a bool, 0 or 1 by default.
std::string auto_parameter_bool::get_value_text() const { return value ? "True" : "False"; }

void auto_parameter_bool::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) { o << "<value>\n" << value << "\n</value>\n"; });
}

void auto_parameter_bool::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token != "<value>") return;
    in >> value;
    closes(in, token, "</value>");
  });
}

std::string auto_parameter_int::get_value_text() const { return string_utils::to_string(value); }

// One line holds value, default, minimum and maximum: a value of 5 with default 0 and range 0 to
// 10 is saved as "5 0 0 10".
void auto_parameter_int::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) {
    o << "<value>\n" << value << ' ' << default_value << ' ' << min_value << ' ' << max_value << "\n</value>\n";
  });
}

void auto_parameter_int::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token != "<value>") return;
    in >> value >> default_value >> min_value >> max_value;
    closes(in, token, "</value>");
  });
}

std::string auto_parameter_float::get_value_text() const {
  std::ostringstream out;
  out << value;
  return out.str();
}

// A value that is not finite is saved as the default, so the next load starts from that. Default
// and range are written as they stand.
void auto_parameter_float::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) {
    o << "<value>\n"
      << (std::isfinite(value) ? value : default_value) << ' ' << default_value << ' ' << min_value << ' '
      << max_value << "\n</value>\n";
  });
}

void auto_parameter_float::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token != "<value>") return;
    in >> value >> default_value >> min_value >> max_value;
    closes(in, token, "</value>");
  });
}

template <int N>
std::string auto_parameter_float_vector<N>::get_value_text() const {
  return components_text(value);
}

// Writes 4 * N numbers on one line: all components of the value, then of the default, the minimum
// and the maximum. For N = 2 that makes eight numbers.
template <int N>
void auto_parameter_float_vector<N>::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) {
    o << "<value>\n";
    // Replaced component by component, so one bad component does not reset the others.
    for (int i = 0; i < N; ++i) o << (std::isfinite(value[i]) ? value[i] : default_value[i]) << ' ';
    for (const components* part : {&default_value, &min_value, &max_value})
      for (int i = 0; i < N; ++i) o << (*part)[i] << (part == &max_value && i == N - 1 ? "" : " ");
    o << "\n</value>\n";
  });
}

template <int N>
void auto_parameter_float_vector<N>::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token != "<value>") return;
    // Same order of groups as in write(); swapping two would load, for instance, minimums as
    // defaults without any error.
    for (components* part : {&value, &default_value, &min_value, &max_value})
      for (int i = 0; i < N; ++i) in >> (*part)[i];
    closes(in, token, "</value>");
  });
}

// The member templates are defined in this source file, so other sources can link only against the
// sizes instantiated here. A new size needs a line of its own.
template class auto_parameter_float_vector<2>;
template class auto_parameter_float_vector<3>;
template class auto_parameter_float_vector<4>;

// Escaped so that a text that itself contains tags can be told from the markup around it.
void auto_parameter_text::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) { o << "<text>\n" << xml_utils::escape_text(text) << "\n</text>\n"; });
}

void auto_parameter_text::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token == "<text>") text = string_utils::read_escaped_text(in, "</text>");
  });
}

// Has no value part: the empty function makes the helper write just the base element, and on
// reading other tokens are skipped.
void auto_parameter_time::write(std::ostream& out) const { write_kind(out, *this, nullptr); }

void auto_parameter_time::read(std::istream& in) { read_kind(in, *this, nullptr); }

auto_parameter_selection::auto_parameter_selection(std::string name, int id, std::vector<item> choices,
                                                   std::int32_t selected)
    : auto_parameter(std::move(name), id, true), value(selected), items(std::move(choices)) {
  // The loop runs through to the end, so among choices with equal values the last one gives the
  // name. With no match the name is left at its initial value.
  for (const item& choice : items)
    if (choice.value == value) selected_name = choice.name;
}

void auto_parameter_selection::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) {
    o << "<value>\n"
      << value << "\n</value>\n"
      << "<selected_name>\n"
      << xml_utils::escape_text(selected_name) << "\n</selected_name>\n"
      << "<items>\n";
    // The blank lines between the tags do no harm, because the reader takes tokens with >> and
    // that skips whitespace.
    for (const item& choice : items)
      o << "<item>\n"
        << "<name>\n"
        << xml_utils::escape_text(choice.name) << "\n</name>\n"
        << "<value>\n"
        << choice.value << "\n</value>\n"
        << "\n</item>\n";
    o << "\n</items>\n";
  });
}

// Value and selected name are loaded independently; the name is not looked up again among the
// items.
void auto_parameter_selection::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token == "<value>") {
      in >> value;
      closes(in, token, "</value>");
    } else if (token == "<selected_name>") {
      selected_name = string_utils::read_escaped_text(in, "</selected_name>");
    } else if (token == "<items>") {
      // Loading replaces the choices the parameter already had instead of adding to them.
      items.clear();
      while (in.good() && token != "</items>") {
        in >> token;
        // Also reached with "</items>", where going back to the loop condition ends the list.
        if (token != "<item>") continue;
        item choice;
        // The item's own "<value>" is consumed in this loop, so it cannot be mistaken for the
        // selection's value, which has the same tag.
        while (in.good() && token != "</item>") {
          in >> token;
          if (token == "<name>") {
            choice.name = string_utils::read_escaped_text(in, "</name>");
          } else if (token == "<value>") {
            in >> choice.value;
            closes(in, token, "</value>");
          }
        }
        // An item without its closing tag is dropped, not stored half read.
        if (xml_utils::record_closes(token, "</item>"))
          items.push_back(choice);
      }
      xml_utils::record_closes(token, "</items>");
    }
  });
}

std::string auto_parameter_color_picker::get_value_text() const { return components_text(value); }

// Saves the components alone, without default or range, and one that is not finite as 0.
void auto_parameter_color_picker::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) { o << "<value>\n" << components_text(value) << "\n</value>\n"; });
}

void auto_parameter_color_picker::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token != "<value>") return;
    for (float& v : value) in >> v;
    closes(in, token, "</value>");
  });
}

namespace {

// These overloads bring a float, a float3 and an array to the same array shape, so one template
// can write them all. They must stay above the templates that call them: for a float,
// argument-dependent lookup finds nothing declared later.
std::array<float, 1> components(float v) { return {v}; }
std::array<float, 3> components(const cuda_kernels::float3& v) { return {v.x, v.y, v.z}; }
// Returns a reference to its argument, so the result is valid only as long as that argument is.
template <std::size_t N>
const std::array<float, N>& components(const std::array<float, N>& v) { return v; }

void read_components(std::istream& in, float& v) { in >> v; }
void read_components(std::istream& in, cuda_kernels::float3& v) { in >> v.x >> v.y >> v.z; }
template <std::size_t N>
void read_components(std::istream& in, std::array<float, N>& v) {
  for (float& c : v) in >> c;
}

// With tag "min" and value 0.5 this writes "<min>", "0.5" and "</min>", each on its own line.
template <class Value>
void write_element(std::ostream& out, const char* tag, const Value& value) {
  out << '<' << tag << ">\n" << components_text(components(value)) << "\n</" << tag << ">\n";
}

template <class Value>
void read_element(std::istream& in, std::string& token, const char* close, Value& value) {
  read_components(in, value);
  closes(in, token, close);
}

// The interpolator's element, then the editor's range.
template <class Kind>
void write_interpolation(std::ostream& out, const char* interpolator_tag, const Kind& k) {
  out << '<' << interpolator_tag << ">\n";
  write_element(out, "val", k.interpolator.value);
  write_element(out, "min", k.interpolator.min);
  write_element(out, "max", k.interpolator.max);
  out << "<interpolation>\n"
      << k.interpolator.interpolation << "\n</interpolation>\n<param>\n"
      << (std::isfinite(k.interpolator.param) ? k.interpolator.param : 0.0f) << "\n</param>\n</" << interpolator_tag
      << ">\n";
  write_element(out, "min", k.min);
  write_element(out, "max", k.max);
}

// Called once for each token the frame does not know. A "<min>" or "<max>" arriving here is the
// editor's range, because the interpolator's own pair is consumed by the loop further down.
template <class Kind>
void read_interpolation(std::istream& in, std::string& token, const std::string& interpolator_tag, Kind& k) {
  if (token == "<min>") return read_element(in, token, "</min>", k.min);
  if (token == "<max>") return read_element(in, token, "</max>", k.max);
  if (token != '<' + interpolator_tag + '>') return;
  const std::string close = "</" + interpolator_tag + '>';
  // Stops at the closing tag or at the first failed read; tokens matching no branch are skipped.
  while (in >> token && token != close) {
    if (token == "<val>") read_element(in, token, "</val>", k.interpolator.value);
    else if (token == "<min>") read_element(in, token, "</min>", k.interpolator.min);
    else if (token == "<max>") read_element(in, token, "</max>", k.interpolator.max);
    else if (token == "<interpolation>") {
      in >> k.interpolator.interpolation;
      closes(in, token, "</interpolation>");
    } else if (token == "<param>") {
      in >> k.interpolator.param;
      closes(in, token, "</param>");
    }
  }
  xml_utils::record_closes(token, close);
}

// Takes a plain number, not the enum, so a value outside the known properties gets the fallback
// label.
const char* property_name(std::uint32_t property) {
  switch (property) {
    case auto_parameter_condition::channel: return "Channel";
    case auto_parameter_condition::lifetime: return "Lifetime";
    case auto_parameter_condition::velocity: return "Velocity";
    case auto_parameter_condition::input_value: return "Input";
    default: return "Unknown property";
  }
}

}  // namespace

std::string auto_parameter_float_interpolation::get_value_text() const {
  std::ostringstream out;
  out << interpolator.value;
  return out.str();
}

// Shows the interpolator's current value; its bounds and the editor's range are left out.
std::string auto_parameter_float3_interpolation::get_value_text() const {
  return components_text(components(interpolator.value));
}

std::string auto_parameter_color_interpolation::get_value_text() const {
  return components_text(components(interpolator.value));
}

// Builds a short formula: lower_than on velocity with low_value 2 gives "Velocity<2", and between
// on lifetime with 1 and 3 gives "1<Lifetime<3". The one-sided comparisons take their bound from
// low_value, and high_value matters for between alone.
std::string auto_parameter_condition::get_value_text() const {
  const std::string name = property_name(condition.conditional_property);
  std::ostringstream out;
  switch (condition.conditional_statement_type) {
    case equal: out << name << "==" << condition.low_value; break;
    case lower_than: out << name << '<' << condition.low_value; break;
    case higher_than: out << name << '>' << condition.low_value; break;
    case between: out << condition.low_value << '<' << name << '<' << condition.high_value; break;
    // Leaves at once, so an unknown type yields this text and not an empty string.
    default: return "Unknown condition";
  }
  return out.str();
}

// The element name passed here must equal the one in read(); with a different one the reader would
// skip the whole interpolator and keep the old values.
void auto_parameter_float_interpolation::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) { write_interpolation(o, "float_interpolator", *this); });
}

void auto_parameter_float_interpolation::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) { read_interpolation(in, token, "float_interpolator", *this); });
}

// Differs from the float kind in the element name and in three numbers per element, which the
// components overloads handle.
void auto_parameter_float3_interpolation::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) { write_interpolation(o, "float3_interpolator", *this); });
}

void auto_parameter_float3_interpolation::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) { read_interpolation(in, token, "float3_interpolator", *this); });
}

}  // namespace oxel
