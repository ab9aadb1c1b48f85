#include "oxel/io/dmx/fixture_template.h"

#include <array>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

#include "oxel/io/dmx/fixture_xml_internal.h"
#include "oxel/log_stream.h"

namespace oxel::io::dmx {

namespace {

constexpr std::array<control_type_defaults, control_type_count> type_defaults = {{
    {"Manual", 1, 0.0, 0.0, 255.0},
    {"Slider", 1, 0.0, 0.0, 255.0},
    {"Combo", 1, 0.0, 0.0, 255.0},
    {"Pan", 1, 0.0, 0.0, 255.0},
    {"Tilt", 1, 0.0, 0.0, 255.0},
    {"Zoom", 2, 0.0, 0.0, 1.0},
    {"Focus", 1, 0.0, 0.0, 255.0},
    {"Intensity", 1, 0.0, 0.0, 255.0},
    {"Color Red", 2, 1.0, 0.0, 1.0},
    {"Color Green", 2, 1.0, 0.0, 1.0},
    {"Color Blue", 2, 1.0, 0.0, 1.0},
    {"Frost", 2, 0.1, 0.0, 1.0},
    {"Gobo Index", 1, 0.0, 0.0, 255.0},
    {"Gobo Speed", 2, 0.0, -1.0, 1.0},
    {"Iris", 2, 1.0, 0.0, 1.0},
    {"Target offset X", 2, 0.0, -5.0, 5.0},
    {"Target offset Y", 2, 0.0, -5.0, 5.0},
    {"Target offset Z", 2, 0.0, -5.0, 5.0},
    {"Enable Tracking", 2, 0.0, 0.0, 1.0},
    {"Ostrel ID", 2, 0.0, 0.0, 65535.0},
    {"Zoom Target Diameter", 2, 0.0, 0.0, 65.535},
    {"Vertical Dampening", 2, 0.0, 0.0, 100.0},
    {"Minimum Movement", 2, 0.0, 0.0, 655.35},
    {"Flip Fade In", 2, 2.0, 0.0, 65.535},
    {"Flip Spin Duration", 2, 5.0, 0.0, 65.535},
    {"Flip Fade Out", 2, 2.0, 0.0, 65.535},
    {"Blocker Fade In", 2, 2.0, 0.0, 65.535},
    {"Blocker Fade out", 2, 2.0, 0.0, 65.535},
    {"Virtual Intensity", 2, 1.0, 0.0, 1.0},
    {"Blobify Distance", 1, 0.0, 0.0, 10.0},
    {"Blobify Transition Time", 1, 0.0, 0.0, 10.0},
    {"Blobify Diameter", 1, 0.0, 0.0, 10.0},
    {"Tracking Enable Fade", 1, 0.0, 0.0, 10.0},
    {"Tracker Lost Fade", 1, 0.0, 0.0, 10.0},
}};

using detail::read_number;

std::string read_text(std::istream& in, const std::string& closing) { return detail::read_text_lines(in, closing); }

void write_text(std::ostream& out, const char* tag, const std::string& text) {
  out << " <" << tag << ">\n" << xml_utils::escape_text(text) << "\n</" << tag << ">\n";
}

template <typename Number>
void write_number(std::ostream& out, const char* tag, Number value) {
  out << " <" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

void read_predefined_value(std::istream& in, fixture_control& control) {
  std::int32_t value = 0;
  std::string text;
  std::string token;
  while (in >> token && token != "</predefined_value>") {
    if (token == "<value>") value = read_number<std::int32_t>(in, "</value>");
    else if (token == "<name>") text = read_text(in, "</name>");
  }
  control.predefined_values[value] = text;
}

// A control of the template `template_name`; none when it is left out.
std::optional<fixture_control> read_control(std::istream& in, const std::string& template_name) {
  fixture_control control;
  bool has_fine_channel = false;
  std::string token;
  while (in >> token && token != "</fixture_control>") {
    if (token == "<name>") control.name = read_text(in, "</name>");
    else if (token == "<dmx_channel>") control.dmx_channel = read_number<std::int32_t>(in, "</dmx_channel>");
    else if (token == "<dmx_channel_fine>") {
      control.dmx_channel_fine = read_number<std::int32_t>(in, "</dmx_channel_fine>");
      has_fine_channel = true;
    } else if (token == "<channel_depth>") control.channel_depth = read_number<std::int32_t>(in, "</channel_depth>");
    else if (token == "<control_type>") control.control_type = read_number<std::int32_t>(in, "</control_type>");
    else if (token == "<break>") control.break_group_value_ = read_number<std::int32_t>(in, "</break>");
    else if (token == "<value>") control.value = read_number<double>(in, "</value>");
    else if (token == "<min_value>") control.min_value = read_number<double>(in, "</min_value>");
    else if (token == "<max_value>") control.max_value = read_number<double>(in, "</max_value>");
    else if (token == "<is_inverted>") control.is_inverted = read_number<std::int32_t>(in, "</is_inverted>") > 0;
    else if (token == "<is_visible>") control.is_visible = read_number<std::int32_t>(in, "</is_visible>") > 0;
    else if (token == "<predefined_value>") read_predefined_value(in, control);
  }
  detail::closes(in, token, "</fixture_control>");
  if (!check_read_control(control, template_name)) return std::nullopt;
  if (!has_fine_channel) control.dmx_channel_fine = control.dmx_channel + 1;
  return control;
}

}  // namespace

bool check_read_control(fixture_control& control, const std::string& template_name) {
  std::ostringstream faults;
  const auto fault = [&faults](const char* what, std::int64_t value, std::int64_t low,
                               std::int64_t high) -> std::ostream& {
    return faults << (faults.tellp() > 0 ? "; " : "") << what << " " << value << " is outside " << low << " to "
                  << high;
  };
  const bool break_in_range = control.break_group_value_ >= first_break && control.break_group_value_ <= last_break;
  if (!break_in_range) fault("break", control.break_group_value_, first_break, last_break);
  const bool channel_in_reach = is_channel_in_reach(control.dmx_channel);
  if (!channel_in_reach) fault("DMX channel", control.dmx_channel, -channel_reach, channel_reach);
  const bool kept = break_in_range && channel_in_reach;
  if (!kept) {
    faults << "; the control is left out";
  } else {
    // channel + 1 is what a control without a fine channel has.
    if (!is_channel_in_reach(control.dmx_channel_fine) && control.dmx_channel_fine != control.dmx_channel + 1) {
      fault("fine channel", control.dmx_channel_fine, -channel_reach, channel_reach) << ", channel + 1 is taken";
      control.dmx_channel_fine = control.dmx_channel + 1;
    }
    if (control.channel_depth < 1 || control.channel_depth > deepest_channel_depth) {
      fault("depth", control.channel_depth, 1, deepest_channel_depth) << ", the type's is taken";
      control.channel_depth = get_control_type_defaults(control.control_type).channel_depth;
    }
  }
  if (faults.tellp() > 0)
    log_warning.begin_message("io.artnet") << "fixture template \"" << template_name << "\", control \""
                                           << control.name << "\": " << faults.str() << log_end;
  return kept;
}

const control_type_defaults& get_control_type_defaults(std::int32_t control_type) {
  if (control_type < 0 || control_type >= control_type_count) return type_defaults[0];
  return type_defaults[static_cast<std::size_t>(control_type)];
}

void fixture_control::set_type(std::int32_t type, bool force) {
  if (type == control_type && !force) return;
  control_type = type;
  const control_type_defaults& defaults = get_control_type_defaults(type);
  channel_depth = defaults.channel_depth;
  value = defaults.value;
  min_value = defaults.min_value;
  max_value = defaults.max_value;
}

dmx_value fixture_control::get_dmx_value() const {
  dmx_value record;
  record.dmx_channel = dmx_channel;
  record.dmx_channel_fine = dmx_channel_fine;
  record.channel_depth = channel_depth;
  record.value = value;
  record.min_value = min_value;
  record.max_value = max_value;
  record.is_inverted = is_inverted;
  return record;
}

fixture_template::fixture_template(std::int32_t template_id, std::string template_name)
    : id(template_id), name(std::move(template_name)) {}

void fixture_template::write_xml(std::ostream& out) const {
  out << " <fixture_template>\n ";
  write_number(out, "id", id);
  write_text(out, "name", name);
  write_text(out, "ft_name", ft_name);
  write_text(out, "ft_mode", ft_mode);
  for (const auto& [key, control] : controls) {
    out << " <fixture_control>\n";
    write_text(out, "name", control.name);
    write_number(out, "dmx_channel", control.dmx_channel);
    write_number(out, "dmx_channel_fine", control.dmx_channel_fine);
    write_number(out, "channel_depth", control.channel_depth);
    write_number(out, "control_type", control.control_type);
    write_number(out, "value", control.value);
    write_number(out, "min_value", control.min_value);
    write_number(out, "max_value", control.max_value);
    write_number(out, "is_inverted", control.is_inverted ? 1 : 0);
    write_number(out, "is_visible", control.is_visible ? 1 : 0);
    write_number(out, "break", control.break_group_value_);
    for (const auto& [value, text] : control.predefined_values) {
      out << " <predefined_value>\n";
      write_number(out, "value", value);
      write_text(out, "name", text);
      out << "\n</predefined_value>\n";
    }
    out << "\n</fixture_control>\n";
  }
  out << " </fixture_template>\n ";
}

void fixture_template::read_xml(std::istream& in) {
  if (!detail::read_opening(in, "<fixture_template>")) return;
  const xml_utils::record_scope record = detail::part([this] { return "fixture template \"" + name + "\""; }, this);
  controls.clear();
  std::string token;
  while (in >> token && token != "</fixture_template>") {
    if (token == "<id>") id = read_number<std::int32_t>(in, "</id>");
    else if (token == "<name>") name = read_text(in, "</name>");
    else if (token == "<ft_name>") ft_name = read_text(in, "</ft_name>");
    else if (token == "<ft_mode>") ft_mode = read_text(in, "</ft_mode>");
    else if (token == "<fixture_control>") {
      if (const std::optional<fixture_control> control = read_control(in, name)) set_control(*control);
    }
  }
  detail::closes(in, token, "</fixture_template>");
}

}  // namespace oxel::io::dmx
