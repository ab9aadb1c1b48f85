#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "oxel/io/dmx/dmx_value.h"

namespace oxel::io::dmx {

// The defaults a control takes when its type is set, and the type's label in
// the editor's "Type" combo.
struct control_type_defaults {
  const char* label;
  std::int32_t channel_depth;
  double value;
  double min_value;
  double max_value;
};

// Types 0 to 33; any other type gives the defaults of type 0.
const control_type_defaults& get_control_type_defaults(std::int32_t control_type);
inline constexpr std::int32_t control_type_count = 34;
// The types the fixture kinds look their controls up by.
inline constexpr std::int32_t pan_control_type = 3;
inline constexpr std::int32_t tilt_control_type = 4;
inline constexpr std::int32_t zoom_control_type = 5;
inline constexpr std::int32_t focus_control_type = 6;
inline constexpr std::int32_t intensity_control_type = 7;

// The breaks a control can sit in: the fixture panels show a section for
// each, and the editor holds a typed break to them.
inline constexpr std::int32_t first_break = 1;
inline constexpr std::int32_t last_break = 8;
// How far a control's channels may lie from its break's start, either way:
// the node's whole DMX buffer (32768 universes of 512 channels). The editor
// takes channels outside the break's window, which the writer ignores; past
// this reach none means anything, and every key and channel sum fits an int.
inline constexpr std::int32_t channel_reach = 32768 * 512;
// The channel depths: 1 = 8 bits, 2 = 16 bits.
inline constexpr std::int32_t deepest_channel_depth = 2;

// One typed control of a fixture: its DMX channels inside its break's
// 512-channel window, its depth (1 = 8 bits, 2 = 16 bits), its value in the
// units of its range, and whether it is sent inverted.
struct fixture_control {
  std::string name = "Control";
  std::int32_t control_type = 1;
  std::int32_t dmx_channel = 0;
  std::int32_t dmx_channel_fine = 1;
  std::int32_t channel_depth = 1;
  double value = 0.0;
  double min_value = 0.0;
  double max_value = 100.0;
  bool is_inverted = false;
  // The 1-based DMX break of the fixture that holds the channels.
  std::int32_t break_group_value_ = 1;
  bool is_visible = true;
  std::map<std::int32_t, std::string> predefined_values;
  // The editor's shown predefined value; never saved, -2 none.
  std::int32_t selected_predefined_value = -2;

  // Stores the type and its defaults (depth, value, range) when the type
  // changes or `force` is set; the rest of the control is never touched.
  void set_type(std::int32_t type, bool force);
  // (break - 1) * 512 + channel: the order controls are kept and visited in.
  std::int32_t get_key() const { return (break_group_value_ - 1) * 512 + dmx_channel; }
  // The value record the DMX encoding works on.
  dmx_value get_dmx_value() const;
};

// Whether a channel lies within channel_reach of its break's start.
inline bool is_channel_in_reach(std::int64_t channel) { return channel >= -channel_reach && channel <= channel_reach; }

// Checks a control read from a file before it is keyed, with one warning
// naming the template and the control for all its faults: a break or a
// channel out of range leaves the control out (false), since putting it
// anywhere else would drive a channel nobody chose; a fine channel out of
// reach becomes channel + 1, and a depth other than 1 or 2 the type's.
// `unread` holds the numbers of the control that did not read as numbers,
// each as the file holds it: an unread break or channel leaves the control
// out, an unread fine channel or depth is replaced as one out of range is,
// and `kept_defaults` are the other faults, worded whole.
struct unread_control_numbers {
  std::optional<std::string> break_text;
  std::optional<std::string> channel_text;
  std::optional<std::string> fine_text;
  std::optional<std::string> depth_text;
  std::vector<std::string> kept_defaults;
};
bool check_read_control(fixture_control& control, const std::string& template_name,
                        const unread_control_numbers& unread = {});

// A user-defined fixture type: its controls by key, and the imported type
// name and mode it is found by.
class fixture_template {
 public:
  fixture_template(std::int32_t template_id = -1, std::string template_name = "fixture");

  // Stores the control under its key, replacing one already there.
  void set_control(const fixture_control& control) { controls[control.get_key()] = control; }
  // Keys a control read from a file: a control already on its key stays
  // and this one is left out, with a warning naming both, as the editor
  // refuses to put two controls on one channel. False when left out.
  bool add_read_control(const fixture_control& control);

  // The tagged element " <fixture_template> ... </fixture_template>"; the
  // selected predefined values are not written.
  void write_xml(std::ostream& out) const;
  // Reads that element into this template; a stream whose next token is not
  // "<fixture_template>" is put back and the template stays as it was.
  void read_xml(std::istream& in);

  std::int32_t id;
  std::string name;
  std::string ft_name;
  std::string ft_mode;
  std::map<std::int32_t, fixture_control> controls;
};

}  // namespace oxel::io::dmx
