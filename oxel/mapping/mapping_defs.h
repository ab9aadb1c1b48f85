#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter.h"

namespace oxel::mapping {

// The local side of a mapping: the toolkit item that an external event drives.
struct local_event_data {
  std::string name;
  std::int32_t id = -1;
  std::string string_id;
  std::int32_t item_type = 0;
  // The event kind the item sent when the mapping was learned.
  std::int32_t event_type = -1;
  double value = 0.0;
  // The reference value of relative triggers; never saved.
  double last_value = 0.0;
  double min_value = 0.0;
  double max_value = 0.0;
  double rescale_min = 0.0;
  double rescale_max = 0.0;
  double list_caller_id = -1.0;
  // For combos: the ids of the entries when the mapping was made.
  std::vector<std::int32_t> l_values;
};

// The external side of a mapping, and the record in which a mappable object
// reports an arriving event. Copies share the parameter objects; a move
// swaps the maps.
struct external_event_data {
  external_event_data() = default;
  external_event_data(const external_event_data&) = default;
  external_event_data& operator=(const external_event_data&) = default;
  external_event_data(external_event_data&& other) noexcept;
  external_event_data& operator=(external_event_data&& other) noexcept;

  // Stores the parameter under its own id, replacing one stored there; an
  // empty pointer is ignored.
  void add_parameter(std::shared_ptr<auto_parameter> parameter);
  // The parameter stored under `key` when it is a selection (an integer, a
  // text), else null.
  auto_parameter_selection* get_selection(std::int32_t key) const;
  auto_parameter_int* get_int_parameter(std::int32_t key) const;
  auto_parameter_text* get_text_parameter(std::int32_t key) const;

  // The text by which two events of one device are told apart: for each
  // parameter in key order its name, "=" and its value text, joined by ", ".
  std::string get_tag_text() const;

  double value = 0.0;
  double min_value = 0.0;
  double max_value = 0.0;
  double rescale_min = 0.0;
  double rescale_max = 0.0;
  std::int32_t mapping_mode = 0;
  // The parameters that identify the event, by their first slot index.
  std::map<std::int32_t, std::shared_ptr<auto_parameter>> parameters;
  // Tag texts of older files, turned into parameters by the device.
  std::map<std::string, std::string> tags;
};

// The device type of a mapping bound to no external device; it matches nothing.
inline const std::string no_external_device_type = "No Type";

// One mapping: a local item driven by an external event of a device.
struct mapping_data {
  std::int32_t id = -1;
  // The name of the device the event comes from.
  std::string external_device_type = no_external_device_type;
  local_event_data local_event;
  external_event_data external_event;
  // Active only while the clip named in the local string id plays.
  bool dynamic = false;
  // Applied only while set; never saved.
  bool active = true;
};

// A named set of mappings, each filed under its external device type. The
// global preset is "Global Mappings" with id 0.
struct mapping_preset {
  mapping_preset() = default;
  mapping_preset(std::string preset_name, std::int32_t preset_id);
  // A copy of the source's mappings (their ids kept) under a new name and
  // id; its next mapping id is one more than the largest it holds.
  mapping_preset(std::string preset_name, std::int32_t preset_id, const mapping_preset& source);

  std::map<std::string, std::vector<mapping_data>> mappings;
  std::string name;
  std::int32_t id = 0;
  std::int32_t next_generate_mapping_data_id = 0;
};

// The local item as the mapping lists and questions name it: its id, then
// " - " and its string id when it has one. A string id in the tagged form
// that names a clip's item ("</sid> 3 </ssid> 1 </cid> 5 ...") is shown by
// the words of its tags ("Seq 3 Sub 1 Clip 5 ..."), never by the tags.
std::string local_id_text(const local_event_data& local);
std::string readable_string_id(const std::string& string_id);

// The text forms of the four records. Each writer puts every tag on a line of
// its own (reals and bools as the stream formats them). Each reader first looks
// for the record's opening tag: without it the record and the stream position
// stay as they were. Inside, unknown tokens are skipped and a missing closing
// tag is reported as an assertion, after which reading goes on. The readers
// also take the older forms (the "<tag>" and "<tags>" texts of an external
// event, "<mapping_data>" entries directly in a preset).
std::ostream& write_local_event_data(std::ostream& out, const local_event_data& event);
std::ostream& write_external_event_data(std::ostream& out, const external_event_data& event);
std::ostream& write_mapping_data(std::ostream& out, const mapping_data& mapping);
std::ostream& write_mapping_preset(std::ostream& out, const mapping_preset& preset);
std::istream& read_local_event_data(std::istream& in, local_event_data& event);
// The parameters map is emptied first (the tags map is not); a parameter of a
// kind the auto-parameter registry does not know is skipped.
std::istream& read_external_event_data(std::istream& in, external_event_data& event);
// A dynamic mapping comes back inactive.
std::istream& read_mapping_data(std::istream& in, mapping_data& mapping);
// The mappings map is emptied first; the mapping id counter is taken as read.
std::istream& read_mapping_preset(std::istream& in, mapping_preset& preset);

// The same forms appended to a text.
void write_local_event_data(std::string& out, const local_event_data& event);
void write_external_event_data(std::string& out, const external_event_data& event);
void write_mapping_data(std::string& out, const mapping_data& mapping);

}  // namespace oxel::mapping
