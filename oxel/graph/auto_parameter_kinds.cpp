#include "oxel/graph/auto_parameter_kinds.h"

#include <cmath>
#include <sstream>

#include "oxel/string_utils.h"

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

}  // namespace

std::string auto_parameter_bool::get_value_text() const { return value ? "True" : "False"; }

std::string auto_parameter_int::get_value_text() const { return string_utils::to_string(value); }

std::string auto_parameter_float::get_value_text() const { return string_utils::to_string(value); }

template <int N>
std::string auto_parameter_float_vector<N>::get_value_text() const {
  return components_text(value);
}

template class auto_parameter_float_vector<2>;
template class auto_parameter_float_vector<3>;

std::string auto_parameter_color_picker::get_value_text() const { return components_text(value); }

std::string auto_parameter_selection::get_value_text() const {
  if (value < 0 || static_cast<std::size_t>(value) >= entries.size()) return {};
  return entries[static_cast<std::size_t>(value)];
}

}  // namespace oxel
