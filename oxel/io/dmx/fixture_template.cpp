/*
 * Reads and writes fixture templates as tagged text and supplies the defaults that belong to each
 * control type. read_xml goes through one element token by token and passes each control to
 * read_control, which notes numbers that do not read instead of stopping at them.
 * check_read_control then keeps, repairs or rejects the control, and add_read_control stores it
 * under its key, where the first control wins. The check has to precede the keying, because it
 * bounds the break and channel that the key is computed from. A rejected control costs only
 * itself: the rest of the template is still read.
 */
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

// The columns are label, depth, value, lowest and highest value. A row's index is the control
// type, and templates save that number, so a row inserted in the middle would change the meaning
// of saved files and of constants such as pan_control_type. New types go at the end, together with
// control_type_count: with too few rows the remaining ones would have null labels.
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
using detail::read_number_or_text;

std::string read_text(std::istream& in, const std::string& closing) { return detail::read_text_lines(in, closing); }

// The reader compares whole tokens split at white space, so an opening tag has to be set off from
// its content. That is why tag and text get lines of their own.
void write_text(std::ostream& out, const char* tag, const std::string& text) {
  out << " <" << tag << ">\n" << xml_utils::escape_text(text) << "\n</" << tag << ">\n";
}

template <typename Number>
void write_number(std::ostream& out, const char* tag, Number value) {
  out << " <" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

// "<what> "<text>" does not read as a number": the fault of a number whose
// text the file holds.
std::string unread_fault(const char* what, const std::string& text) {
  return std::string(what) + " \"" + text + "\" does not read as a number";
}

// Reads a number into `field`; one that does not read leaves `field` as it
// was and gives its text.
template <typename Number>
std::optional<std::string> read_into(std::istream& in, const std::string& closing, Number& field) {
  // The result runs opposite to the usual sense: nothing returned means the number was read and
  // stored, while a returned text means it was not.
  std::string unread;
  const std::optional<Number> value = read_number_or_text<Number>(in, closing, unread);
  if (!value) return unread;
  field = *value;
  return std::nullopt;
}

// A number whose default the control keeps when it does not read.
template <typename Number>
void read_or_keep(std::istream& in, const std::string& closing, const char* what, Number& field,
                  unread_control_numbers& unread) {
  // Such a fault never costs the control, it only adds to the warning. A highest value of "x" in a
  // fresh control gives: highest value "x" does not read as a number, 100 is kept.
  const Number kept = field;
  if (const std::optional<std::string> text = read_into(in, closing, field)) {
    std::ostringstream fault;
    fault << unread_fault(what, *text) << ", " << kept << " is kept";
    unread.kept_defaults.push_back(fault.str());
  }
}

void read_flag(std::istream& in, const std::string& closing, const char* what, bool& flag,
               unread_control_numbers& unread) {
  // Starting from the present flag makes an unreadable number leave it as it was. Any positive
  // number sets the flag, while 0 and negative numbers clear it.
  std::int32_t number = flag ? 1 : 0;
  read_or_keep(in, closing, what, number, unread);
  flag = number > 0;
}

// Value and name may come in either order, so an unread value is reported only after the loop,
// when the name for the message is known. Without a value tag the name is stored under 0, and a
// value that occurs twice keeps the later name.
void read_predefined_value(std::istream& in, fixture_control& control, unread_control_numbers& unread) {
  std::int32_t value = 0;
  std::optional<std::string> value_text;
  std::string text;
  std::string token;
  while (in >> token && token != "</predefined_value>") {
    if (token == "<value>") value_text = read_into(in, "</value>", value);
    else if (token == "<name>") text = read_text(in, "</name>");
  }
  if (value_text) {
    unread.kept_defaults.push_back(unread_fault("predefined value", *value_text) + ", \"" + text +
                                   "\" is left out");
    return;
  }
  control.predefined_values[value] = text;
}

// A control of the template `template_name`; none when it is left out.
std::optional<fixture_control> read_control(std::istream& in, const std::string& template_name) {
  // Starts with the defaults of fixture_control, which stay for every tag the file lacks, such as
  // 100 for the highest value. Tags may come in any order and unknown tokens are skipped. The
  // control type is stored directly and not through set_type, which would overwrite a value, range
  // or depth already read.
  fixture_control control;
  unread_control_numbers unread;
  bool has_fine_channel = false;
  std::string token;
  while (in >> token && token != "</fixture_control>") {
    if (token == "<name>") control.name = read_text(in, "</name>");
    else if (token == "<dmx_channel>") unread.channel_text = read_into(in, "</dmx_channel>", control.dmx_channel);
    else if (token == "<dmx_channel_fine>") {
      unread.fine_text = read_into(in, "</dmx_channel_fine>", control.dmx_channel_fine);
      // A fine channel that is present but does not read counts as missing, so channel + 1 is used
      // for it below.
      has_fine_channel = !unread.fine_text;
    } else if (token == "<channel_depth>")
      unread.depth_text = read_into(in, "</channel_depth>", control.channel_depth);
    else if (token == "<control_type>") read_or_keep(in, "</control_type>", "type", control.control_type, unread);
    else if (token == "<break>") unread.break_text = read_into(in, "</break>", control.break_group_value_);
    else if (token == "<value>") read_or_keep(in, "</value>", "value", control.value, unread);
    else if (token == "<min_value>") read_or_keep(in, "</min_value>", "lowest value", control.min_value, unread);
    else if (token == "<max_value>") read_or_keep(in, "</max_value>", "highest value", control.max_value, unread);
    else if (token == "<is_inverted>") read_flag(in, "</is_inverted>", "inverted", control.is_inverted, unread);
    else if (token == "<is_visible>") read_flag(in, "</is_visible>", "visible", control.is_visible, unread);
    else if (token == "<predefined_value>") read_predefined_value(in, control, unread);
  }
  detail::closes(in, token, "</fixture_control>");
  if (!check_read_control(control, template_name, unread)) return std::nullopt;
  // Without this line the default fine channel 1 would stay whatever the channel is; channel 5
  // gets 6. It follows the check, which has bounded the channel, so the sum cannot overflow.
  if (!has_fine_channel) control.dmx_channel_fine = control.dmx_channel + 1;
  return control;
}

}  // namespace

bool check_read_control(fixture_control& control, const std::string& template_name,
                        const unread_control_numbers& unread) {
  // All faults collect in this stream, so that one control causes at most one warning. An empty
  // stream at the end means there is nothing to log.
  std::ostringstream faults;
  // Puts "; " before every fault but the first; a write position above 0 shows that one is already
  // there.
  const auto next = [&faults]() -> std::ostream& { return faults << (faults.tellp() > 0 ? "; " : ""); };
  // Returns the stream so that the caller can append what is done about the fault, as in "depth 9
  // is outside 1 to 2, the type's is taken".
  const auto fault = [&next](const char* what, std::int64_t value, std::int64_t low,
                             std::int64_t high) -> std::ostream& {
    return next() << what << " " << value << " is outside " << low << " to " << high;
  };
  // The unread text has to be tested too: after a failed read the field still holds its default
  // break 1, which would pass the range test and put the control into a break the file never
  // named.
  const bool break_in_range = !unread.break_text && control.break_group_value_ >= first_break &&
                              control.break_group_value_ <= last_break;
  if (unread.break_text) next() << unread_fault("break", *unread.break_text);
  else if (!break_in_range) fault("break", control.break_group_value_, first_break, last_break);
  // As with the break, an unread channel leaves the default 0 behind, which is in reach, so the
  // range test alone would accept it.
  const bool channel_in_reach = !unread.channel_text && is_channel_in_reach(control.dmx_channel);
  if (unread.channel_text) next() << unread_fault("DMX channel", *unread.channel_text);
  else if (!channel_in_reach) fault("DMX channel", control.dmx_channel, -channel_reach, channel_reach);
  const bool kept = break_in_range && channel_in_reach;
  if (!kept) {
    // Faults in the fine channel, depth and kept defaults are not listed for such a control, since
    // nothing of it is used.
    faults << "; the control is left out";
  } else {
    // channel + 1 is what a control without a fine channel has.
    if (unread.fine_text) {
      next() << unread_fault("fine channel", *unread.fine_text) << ", channel + 1 is taken";
      control.dmx_channel_fine = control.dmx_channel + 1;
    } else if (!is_channel_in_reach(control.dmx_channel_fine) &&
               control.dmx_channel_fine != control.dmx_channel + 1) {
      // A fine channel just past the reach is accepted if it is channel + 1: channel 16777216 may
      // have 16777217 beside it. The replacement sum fits as well, because the channel has already
      // passed its own check.
      fault("fine channel", control.dmx_channel_fine, -channel_reach, channel_reach) << ", channel + 1 is taken";
      control.dmx_channel_fine = control.dmx_channel + 1;
    }
    if (unread.depth_text) {
      next() << unread_fault("depth", *unread.depth_text) << ", the type's is taken";
      // The depth depends on the type that was read: type 5 gives 2, type 3 gives 1. A type
      // outside the table is not a fault here and gives the depth of type 0.
      control.channel_depth = get_control_type_defaults(control.control_type).channel_depth;
    } else if (control.channel_depth < 1 || control.channel_depth > deepest_channel_depth) {
      fault("depth", control.channel_depth, 1, deepest_channel_depth) << ", the type's is taken";
      control.channel_depth = get_control_type_defaults(control.control_type).channel_depth;
    }
    for (const std::string& kept_default : unread.kept_defaults) next() << kept_default;
  }
  if (faults.tellp() > 0)
    log_warning.begin_message("io.artnet") << "fixture template \"" << template_name << "\", control \""
                                           << control.name << "\": " << faults.str() << log_end;
  return kept;
}

bool fixture_template::add_read_control(const fixture_control& control) {
  // try_emplace leaves an existing entry alone and returns it, so the warning can name both
  // controls. Different breaks can meet on one key, since channels may lie outside their break's
  // window: break 1 with channel 512 and break 2 with channel 0 both give 512. The warning
  // therefore states break and channel for each.
  const auto [at, added] = controls.try_emplace(control.get_key(), control);
  if (added) return true;
  const fixture_control& first = at->second;
  log_warning.begin_message("io.artnet") << "fixture template \"" << name << "\": control \"" << control.name
                                         << "\" (break " << control.break_group_value_ << ", DMX channel "
                                         << control.dmx_channel << ") is on the channel of control \"" << first.name
                                         << "\" (break " << first.break_group_value_ << ", DMX channel "
                                         << first.dmx_channel << "); \"" << control.name << "\" is left out"
                                         << log_end;
  return false;
}

const control_type_defaults& get_control_type_defaults(std::int32_t control_type) {
  // Keeps types taken unchecked from a file from indexing past the table.
  if (control_type < 0 || control_type >= control_type_count) return type_defaults[0];
  return type_defaults[static_cast<std::size_t>(control_type)];
}

// With the same type and no `force` nothing happens, so a value or range edited by hand survives
// choosing the type again. With `force` they are reset: type 13 gives depth 2, value 0 and the
// range -1 to 1. A type outside the table is stored as given but takes the defaults of type 0.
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
  // The break is not passed on, so the record's channels still count from the start of the break
  // and not from the start of the fixture's DMX data.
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
  // Controls are written in ascending key order. The key itself is not saved, because read_xml
  // computes it again from the break and channel of each control.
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
    // Flags are written as 1 or 0, the numbers that read_flag turns back into a flag.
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
  // The function passed in reads `name` when it is called, so a call made after the name tag gives
  // the name from the file.
  const xml_utils::record_scope record = detail::part([this] { return "fixture template \"" + name + "\""; }, this);
  // Controls are replaced and not merged, but only once the opening tag has been found. The id and
  // the texts are not reset: a tag missing from the file leaves the template's present value.
  controls.clear();
  std::string token;
  while (in >> token && token != "</fixture_template>") {
    // An id that does not read falls back to the one the template already has.
    if (token == "<id>") id = read_number<std::int32_t>(in, "</id>", id);
    else if (token == "<name>") name = read_text(in, "</name>");
    else if (token == "<ft_name>") ft_name = read_text(in, "</ft_name>");
    else if (token == "<ft_mode>") ft_mode = read_text(in, "</ft_mode>");
    else if (token == "<fixture_control>") {
      // The name is passed as read so far, and write_xml puts it ahead of the controls so that
      // warnings can state it. A control that is left out does not end the loop, and the next one
      // is read as usual.
      if (const std::optional<fixture_control> control = read_control(in, name)) add_read_control(*control);
    }
  }
  detail::closes(in, token, "</fixture_template>");
}

}  // namespace oxel::io::dmx
