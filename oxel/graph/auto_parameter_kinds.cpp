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
    out << (std::isfinite(values[i]) ? values[i] : 0.0f);
  }
  return out.str();
}

bool closes(std::istream& in, std::string& token, const char* tag, unsigned line) {
  in >> token;
  return xml_utils::check_closing_tag(token, tag, OXEL_ASSERT_STRINGISE(__FILE__), line);
}

// A kind's element: "<T>", the base element inside "<base>", the value part, "</T>".
void write_kind(std::ostream& out, const auto_parameter& p, const std::function<void(std::ostream&)>& value_part) {
  out << '<' << p.type() << ">\n"
      << "<base>\n";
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
  if (token != open) {
    if (start != std::streampos(-1)) {
      in.clear();
      in.seekg(start);
    }
    return;
  }
  while (in.good() && token != close) {
    in >> token;
    if (token == "<base>") {
      p.auto_parameter::read(in);
      closes(in, token, "</base>", __LINE__);
    } else if (element) {
      element(token);
    }
  }
  xml_utils::check_closing_tag(token, close, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
}

}  // namespace

std::string auto_parameter_bool::get_value_text() const { return value ? "True" : "False"; }

void auto_parameter_bool::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) { o << "<value>\n" << value << "\n</value>\n"; });
}

void auto_parameter_bool::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token != "<value>") return;
    in >> value;
    closes(in, token, "</value>", __LINE__);
  });
}

std::string auto_parameter_int::get_value_text() const { return string_utils::to_string(value); }

void auto_parameter_int::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) {
    o << "<value>\n" << value << ' ' << default_value << ' ' << min_value << ' ' << max_value << "\n</value>\n";
  });
}

void auto_parameter_int::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token != "<value>") return;
    in >> value >> default_value >> min_value >> max_value;
    closes(in, token, "</value>", __LINE__);
  });
}

std::string auto_parameter_float::get_value_text() const {
  std::ostringstream out;
  out << value;
  return out.str();
}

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
    closes(in, token, "</value>", __LINE__);
  });
}

template <int N>
std::string auto_parameter_float_vector<N>::get_value_text() const {
  return components_text(value);
}

template <int N>
void auto_parameter_float_vector<N>::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) {
    o << "<value>\n";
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
    for (components* part : {&value, &default_value, &min_value, &max_value})
      for (int i = 0; i < N; ++i) in >> (*part)[i];
    closes(in, token, "</value>", __LINE__);
  });
}

template class auto_parameter_float_vector<2>;
template class auto_parameter_float_vector<3>;
template class auto_parameter_float_vector<4>;

void auto_parameter_text::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) { o << "<text>\n" << text << "\n</text>\n"; });
}

void auto_parameter_text::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token == "<text>") text = string_utils::read_multiline_text(in, "</text>");
  });
}

void auto_parameter_time::write(std::ostream& out) const { write_kind(out, *this, nullptr); }

void auto_parameter_time::read(std::istream& in) { read_kind(in, *this, nullptr); }

auto_parameter_selection::auto_parameter_selection(std::string name, int id, std::vector<item> choices,
                                                   std::int32_t selected)
    : auto_parameter(std::move(name), id, true), value(selected), items(std::move(choices)) {
  for (const item& choice : items)
    if (choice.value == value) selected_name = choice.name;
}

void auto_parameter_selection::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) {
    o << "<value>\n"
      << value << "\n</value>\n"
      << "<selected_name>\n"
      << selected_name << "\n</selected_name>\n"
      << "<items>\n";
    for (const item& choice : items)
      o << "<item>\n"
        << "<name>\n"
        << choice.name << "\n</name>\n"
        << "<value>\n"
        << choice.value << "\n</value>\n"
        << "\n</item>\n";
    o << "\n</items>\n";
  });
}

void auto_parameter_selection::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token == "<value>") {
      in >> value;
      closes(in, token, "</value>", __LINE__);
    } else if (token == "<selected_name>") {
      selected_name = string_utils::read_multiline_text(in, "</selected_name>");
    } else if (token == "<items>") {
      items.clear();
      while (in.good() && token != "</items>") {
        in >> token;
        if (token != "<item>") continue;
        item choice;
        while (in.good() && token != "</item>") {
          in >> token;
          if (token == "<name>") {
            choice.name = string_utils::read_multiline_text(in, "</name>");
          } else if (token == "<value>") {
            in >> choice.value;
            closes(in, token, "</value>", __LINE__);
          }
        }
        if (xml_utils::check_closing_tag(token, "</item>", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__))
          items.push_back(choice);
      }
      xml_utils::check_closing_tag(token, "</items>", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
    }
  });
}

std::string auto_parameter_color_picker::get_value_text() const { return components_text(value); }

void auto_parameter_color_picker::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) { o << "<value>\n" << components_text(value) << "\n</value>\n"; });
}

void auto_parameter_color_picker::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) {
    if (token != "<value>") return;
    for (float& v : value) in >> v;
    closes(in, token, "</value>", __LINE__);
  });
}

namespace {

template <std::size_t N>
void write_element(std::ostream& out, const char* tag, const std::array<float, N>& values) {
  out << '<' << tag << ">\n" << components_text(values) << "\n</" << tag << ">\n";
}

template <std::size_t N>
void read_element(std::istream& in, std::string& token, const char* close, std::array<float, N>& values) {
  for (float& v : values) in >> v;
  closes(in, token, close, __LINE__);
}

// The interpolator's element, then the sliders' range.
template <std::size_t N>
void write_interpolation(std::ostream& out, const char* interpolator_tag, const particle_interpolation_fields<N>& f) {
  out << '<' << interpolator_tag << ">\n";
  write_element(out, "val", f.interpolator.val);
  write_element(out, "min", f.interpolator.min);
  write_element(out, "max", f.interpolator.max);
  out << "<interpolation>\n"
      << f.interpolator.interpolation << "\n</interpolation>\n<param>\n"
      << (std::isfinite(f.interpolator.param) ? f.interpolator.param : 0.0f) << "\n</param>\n</" << interpolator_tag
      << ">\n";
  write_element(out, "min", f.min);
  write_element(out, "max", f.max);
}

template <std::size_t N>
void read_interpolation(std::istream& in, std::string& token, const std::string& interpolator_tag,
                        particle_interpolation_fields<N>& f) {
  if (token == "<min>") return read_element(in, token, "</min>", f.min);
  if (token == "<max>") return read_element(in, token, "</max>", f.max);
  if (token != '<' + interpolator_tag + '>') return;
  const std::string close = "</" + interpolator_tag + '>';
  while (in >> token && token != close) {
    if (token == "<val>") read_element(in, token, "</val>", f.interpolator.val);
    else if (token == "<min>") read_element(in, token, "</min>", f.interpolator.min);
    else if (token == "<max>") read_element(in, token, "</max>", f.interpolator.max);
    else if (token == "<interpolation>") {
      in >> f.interpolator.interpolation;
      closes(in, token, "</interpolation>", __LINE__);
    } else if (token == "<param>") {
      in >> f.interpolator.param;
      closes(in, token, "</param>", __LINE__);
    }
  }
  xml_utils::check_closing_tag(token, close, OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
}

}  // namespace

void auto_parameter_float_interpolation::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) { write_interpolation(o, "float_interpolator", *this); });
}

void auto_parameter_float_interpolation::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) { read_interpolation(in, token, "float_interpolator", *this); });
}

void auto_parameter_float3_interpolation::write(std::ostream& out) const {
  write_kind(out, *this, [this](std::ostream& o) { write_interpolation(o, "float3_interpolator", *this); });
}

void auto_parameter_float3_interpolation::read(std::istream& in) {
  read_kind(in, *this, [&](std::string& token) { read_interpolation(in, token, "float3_interpolator", *this); });
}

}  // namespace oxel
