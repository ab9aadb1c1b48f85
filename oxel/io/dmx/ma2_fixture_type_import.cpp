// A template built from a grandMA2 fixture type file: one control per
// channel type, named and typed by its attribute, ranged by its channel
// function, with the channel sets of its functions as predefined values.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string_view>

#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/xml_stream.h"

namespace oxel::io::dmx {

namespace {

// The attributes with a control type of their own, lower case.
struct attribute_type {
  std::string_view attribute;
  std::int32_t type;
};
constexpr std::array<attribute_type, 30> attribute_types = {{
    {"pan", 3},
    {"tilt", 4},
    {"zoom", 5},
    {"intensity", 7},
    {"colorred", 8},
    {"colorgreen", 9},
    {"colorblue", 10},
    {"frost", 11},
    {"goboindex", 12},
    {"gobospeed", 13},
    {"iris", 14},
    {"virtualintensity", 28},
    {"flipfadein", 23},
    {"flipspinduration", 24},
    {"flipfadeout", 25},
    {"blobifydistance", 29},
    {"blobifytime", 30},
    {"blobifydiameter", 31},
    {"trackingenablefade", 32},
    {"trackerlostfade", 33},
    {"targetoffsetx", 15},
    {"targetoffsety", 16},
    {"targetoffsetz", 17},
    {"enabletracking", 18},
    {"ostid", 19},
    {"zoomtargetdiameter", 20},
    {"verticaldampening", 21},
    {"minmovement", 22},
    {"blockerfadein", 26},
    {"blockerfadeout", 27},
}};

constexpr std::int32_t slider_type = 1;
constexpr std::int32_t combo_type = 2;

// Breaks and channels are kept within this bound, so that a control's key
// ((break - 1) * 512 + channel) stays a 32-bit number whatever a file says;
// the DMX writer ignores channels outside a universe anyway.
constexpr std::int64_t max_number_magnitude = std::int64_t{1} << 20;

std::int32_t to_attribute_type(const std::string& attribute) {
  std::string lower = attribute;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const attribute_type& entry : attribute_types)
    if (entry.attribute == lower) return entry.type;
  return -1;
}

// Integers and reals read from an element's text; empty or not a number
// reads as 0.
std::int32_t integer_of(const xml_stream& node) {
  std::istringstream in(node.get_value_text());
  long long parsed = 0;
  if (!(in >> parsed)) return 0;
  if (parsed > max_number_magnitude) return static_cast<std::int32_t>(max_number_magnitude);
  if (parsed < -max_number_magnitude) return static_cast<std::int32_t>(-max_number_magnitude);
  return static_cast<std::int32_t>(parsed);
}

// Reals are kept within this bound, so that a range's width, and a level
// scaled into it, stay finite numbers whatever a file says.
constexpr double max_real_magnitude = 1e12;

double real_of(const xml_stream& node) {
  std::istringstream in(node.get_value_text());
  double parsed = 0.0;
  if (!(in >> parsed) || std::isnan(parsed)) return 0.0;
  return std::clamp(parsed, -max_real_magnitude, max_real_magnitude);
}

// The first element with the tag at or below `node`, depth first.
const xml_stream* first_at_or_below(const xml_stream& node, const std::string& tag) {
  if (node.get_tag() == tag) return &node;
  for (const xml_stream_ptr& child : node.get_children())
    if (const xml_stream* found = first_at_or_below(*child, tag)) return found;
  return nullptr;
}

// A DMX level (0..255, or 0..65535 at 16 bits) as a value of the range.
double scaled(double level, const fixture_control& control) {
  const double full = control.channel_depth == 2 ? 65535.0 : 255.0;
  return control.min_value + (control.max_value - control.min_value) * level / full;
}

// The predefined value of a channel set: its level in the control's units,
// moved up by one from 1 on, the fraction cut off. False when that is no
// 32-bit number.
bool predefined_key(double level, const fixture_control& control, std::int32_t& key) {
  double v = scaled(level, control);
  if (v >= 1.0) v += 1.0;
  v = std::trunc(v);
  if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())) return false;
  key = static_cast<std::int32_t>(v);
  return true;
}

void read_channel_sets(const xml_stream& function, fixture_control& control) {
  const xml_stream_ptr subattribute = function.find_child("subattribute");
  if (subattribute == nullptr) return;
  for (const xml_stream_ptr& set : function.find_children("ChannelSet")) {
    const xml_stream_ptr name = set->find_child("name");
    const xml_stream_ptr from_dmx = set->find_child("from_dmx");
    if (name == nullptr || from_dmx == nullptr) continue;
    std::int32_t key = 0;
    if (predefined_key(real_of(*from_dmx), control, key))
      control.predefined_values[key] = subattribute->get_value_text() + " - " + name->get_value_text();
  }
}

// The control of one channel type; false when the type has no coarse
// channel or no attribute.
bool read_channel_type(const xml_stream& channel_type, fixture_control& control) {
  if (const xml_stream_ptr part = channel_type.find_child("part"))
    control.break_group_value_ = part->get_value_text().empty() ? 1 : integer_of(*part);
  const xml_stream_ptr coarse = channel_type.find_child("coarse");
  const xml_stream_ptr attribute = channel_type.find_child("attribute");
  if (coarse == nullptr || attribute == nullptr) return false;
  control.dmx_channel = integer_of(*coarse) - 1;
  control.dmx_channel_fine = control.dmx_channel + 1;
  control.name = attribute->get_value_text();
  if (channel_type.find_child("fine") != nullptr) control.channel_depth = 2;

  const std::vector<xml_stream_ptr> functions = channel_type.find_children("ChannelFunction");
  const std::int32_t type = to_attribute_type(control.name);
  if (type >= 0) control.control_type = type;
  else if (functions.size() >= 2) control.control_type = combo_type;
  else control.control_type = slider_type;

  if (functions.size() == 1) {
    if (const xml_stream* from = first_at_or_below(*functions[0], "from")) control.min_value = real_of(*from);
    if (const xml_stream* to = first_at_or_below(*functions[0], "to")) control.max_value = real_of(*to);
    if (control.max_value < control.min_value) {
      std::swap(control.min_value, control.max_value);
      control.is_inverted = true;
    }
  }
  if (const xml_stream_ptr preset = channel_type.find_child("default")) control.value = scaled(real_of(*preset), control);
  for (const xml_stream_ptr& function : functions) read_channel_sets(*function, control);
  // The tracking and colour types keep their own ranges and defaults.
  if ((type >= 8 && type <= 27) || (type >= 29 && type <= 33)) control.set_type(type, true);
  return true;
}

}  // namespace

fixture_template* artnet_fixture_manager::import_ma2_fixture_type(const std::string& text) {
  const xml_stream_ptr root = xml_stream::make_shared(text, true);
  if (root == nullptr) return nullptr;
  const std::vector<xml_stream_ptr> channel_types = root->find_descendants("ChannelType");
  if (channel_types.empty()) return nullptr;

  auto imported = std::make_unique<fixture_template>(next_generate_custom_fixture_id++, "fixture");
  current_custom_fixture_id = imported->id;
  imported->name = root->get_string("short_name");
  if (const xml_stream_ptr fixture_type = root->find_child("FixtureType")) {
    if (const xml_stream_ptr name = fixture_type->find_child("name")) imported->ft_name = name->get_value_text();
    if (const xml_stream_ptr mode = fixture_type->find_child("mode")) imported->ft_mode = mode->get_value_text();
  }
  for (const xml_stream_ptr& channel_type : channel_types) {
    fixture_control control;
    if (read_channel_type(*channel_type, control) && check_read_control(control, imported->name))
      imported->set_control(control);
  }
  templates.push_back(std::move(imported));
  return templates.back().get();
}

}  // namespace oxel::io::dmx
