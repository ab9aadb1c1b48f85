#include "oxel/media/fx/fx_settings.h"

#include <algorithm>
#include <cmath>

#include "oxel/log_stream.h"
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

// The value held to the parameter's declared range, with one warning when it was outside.
double held_to_range(const light_fx& fx, const fx_parameter& parameter, double value) {
  const double low = parameter.min_value;
  const double high = parameter.max_value;
  if (value >= low && value <= high) return value;
  const double kept = std::isnan(value) || value < low ? low : high;
  log_warning.begin_message("fx") << fx.get_class_name() << " : " << parameter.name << " " << value
                                  << " is outside " << low << " to " << high << ", " << kept << " is used"
                                  << log_end;
  return kept;
}

}  // namespace

double setting_member::get() const {
  return std::visit(
      [](auto* member) -> double {
        using type = std::remove_pointer_t<decltype(member)>;
        if constexpr (std::is_same_v<type, bool>) return *member ? 1.0 : 0.0;
        else return static_cast<double>(*member);
      },
      target_);
}

void setting_member::set(double value) const {
  std::visit(
      [value](auto* member) {
        using type = std::remove_pointer_t<decltype(member)>;
        if constexpr (std::is_same_v<type, bool>) *member = value > 0.5;
        else if constexpr (std::is_same_v<type, int>) *member = detail::to_int(value);
        else *member = value;
      },
      target_);
}

void setting_member::write(std::ostream& out) const {
  std::visit(
      [&out](auto* member) {
        using type = std::remove_pointer_t<decltype(member)>;
        if constexpr (std::is_same_v<type, bool>) out << (*member ? 1 : 0);
        else if constexpr (std::is_same_v<type, int>) out << *member;
        else out << fx_utils::savable(*member);
      },
      target_);
}

void apply_parameter_pairs(const light_fx& fx, std::span<const parameter_pair> pairs) {
  // What get_parameter gives for an id the effect lacks.
  static const fx_parameter unknown("", -1, fx_parameter_type::slider, 0.0, 0.0, 1.0, 0.0, "");
  for (const parameter_pair& pair : pairs) {
    const fx_parameter* found = fx.lookup_parameter(pair.id);
    const fx_parameter& parameter = found != nullptr ? *found : unknown;
    double value = parameter.value;
    if (pair.held) value = held_to_range(fx, parameter, value);
    pair.member.set(value);
  }
}

void store_parameter_pairs(light_fx& fx, std::span<const parameter_pair> pairs) {
  for (const parameter_pair& pair : pairs) fx.set_parameter_value(pair.id, pair.member.get(), false);
}

void write_settings_line(std::ostream& out, const std::string& class_name, std::span<const settings_field> fields) {
  out << '<' << class_name << ">\n";
  for (const settings_field& field : fields) {
    out << '<' << field.tag << "> ";
    field.member.write(out);
    out << " </" << field.tag << "> ";
  }
  out << "\n</" << class_name << ">\n";
}

bool read_settings_line(std::istream& in, const std::string& class_name, std::span<const settings_field> fields,
                        const char* source) {
  if (!xml_utils::read_open_tag(in, class_name)) return false;
  const xml_utils::record_scope record = block_reading::effect_record(class_name);
  const std::string end_tag = "</" + class_name + '>';
  std::string token;
  while (in >> token) {
    if (token == end_tag) break;
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const settings_field& f) {
      return token.size() == std::char_traits<char>::length(f.tag) + 2 && token.front() == '<' &&
             token.back() == '>' && token.compare(1, token.size() - 2, f.tag) == 0;
    });
    if (field != fields.end()) {
      double value = field->member.get();
      if (xml_utils::read_field(in, field->tag, source, __LINE__, value)) field->member.set(value);
    }
    if (in.bad()) break;
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), end_tag);
  return true;
}

}  // namespace oxel::media::fx
