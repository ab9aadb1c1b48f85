/*
 * Keeps the values of DMX fixtures and converts them between user units (degrees, 0..1) and stored
 * form. The base finds Pan, Tilt, Zoom and similar controls by type in its own template copy and
 * works on their values, while the 16-bit kinds keep raw positions and use the controls only for
 * their ranges in degrees. Those ranges must therefore exist before degrees mean anything, which
 * is why such constructors add the controls. Copying goes by type string, so a fixture takes over
 * another's fields only when both are of one kind. Break addresses and I/O modes live in maps that
 * some getters extend on reading.
 */
#include "oxel/io/dmx/artnet_fixture.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace oxel::io::dmx {

namespace {

// The 16-bit position of a value: truncated toward zero and kept modulo
// 65536 (not clamped); a value that is not a number leaves it as it was.
void store_position(std::uint16_t& position, double v) {
  if (!std::isfinite(v)) return;
  // The remainder is taken before the cast because converting a double outside the 16-bit range is
  // undefined. 65536 becomes 0; -1 leaves the remainder -1, which the next line lifts to 65535.
  double wrapped = std::fmod(std::trunc(v), 65536.0);
  if (wrapped < 0.0) wrapped += 65536.0;
  position = static_cast<std::uint16_t>(wrapped);
}

// A value kept inside [min, max]; a reversed range holds nothing between
// its ends, so the minimum is checked first.
double inside(double x, double min, double max) {
  if (x < min) return min;
  if (x > max) return max;
  return x;
}

// Works on the range as it stands: value 0 in -270..270 gives 270 / 540 = 0.5. A missing control
// reads as 0.
double normalised_in(const fixture_control* control) {
  // An empty range has no position in it.
  if (control == nullptr || control->max_value == control->min_value) return 0.0;
  return (control->value - control->min_value) / (control->max_value - control->min_value);
}

// The inverse of normalised_in, without a limit: 1.5 on a range of 0..100 stores 150.
// set_control_normalized_value is the form that clamps.
void set_normalised_in(fixture_control* control, double x) {
  if (control == nullptr) return;
  control->value = control->min_value + (control->max_value - control->min_value) * x;
}

// Shared by the copy_from of the derived kinds. Assigning through the base type would copy the
// base fields alone, so the source is first cast to the concrete kind.
template <typename Kind>
bool copy_same_kind(Kind& self, const artnet_fixture* other) {
  if (other == nullptr || other->get_type_string() != self.get_type_string()) return false;
  const auto* same = dynamic_cast<const Kind*>(other);
  if (same == nullptr) return false;
  // A whole copy is made before self is touched, so a failure while making it leaves self
  // unchanged, and copying a fixture onto itself works.
  const Kind copy(*same);
  self = copy;
  return true;
}

}  // namespace

// The template fixture.

artnet_fixture::artnet_fixture(std::int32_t fixture_id, std::string fixture_name, int universe)
    : id(fixture_id), name(std::move(fixture_name)), dmx_addresses{{1, dmx_address{universe, 0}}},
      io_modes{{1, io_mode_output}} {}

// Break 1 is the sole break that gets an address and a mode, even when the template has controls
// on further breaks. A null source leaves the default template.
artnet_fixture::artnet_fixture(std::int32_t fixture_id, std::string fixture_name, const dmx::fixture_template* source)
    : artnet_fixture(fixture_id, std::move(fixture_name), 0) {
  if (source != nullptr) fixture_template = *source;
}

// Each concrete kind overrides this with its own type; without that, a clone would lose the
// derived fields and the kind's type string.
std::shared_ptr<artnet_fixture> artnet_fixture::clone() const { return std::make_shared<artnet_fixture>(*this); }

bool artnet_fixture::copy_from(const artnet_fixture* other) {
  if (other == nullptr || other->get_type_string() != get_type_string()) return false;
  const artnet_fixture copy(*other);
  *this = copy;
  return true;
}

bool artnet_fixture::is_usb_driven() const {
  for (const auto& [key, control] : fixture_template.controls)
    if (control.name.find("USB") != std::string::npos) return true;
  return false;
}

// The controls are walked in key order, so when several share a type the one with the lowest key
// is used and the others are ignored by pan, tilt, zoom and the rest.
const fixture_control* artnet_fixture::find_control_by_type(std::int32_t control_type) const {
  for (const auto& [key, control] : fixture_template.controls)
    if (control.control_type == control_type) return &control;
  return nullptr;
}

fixture_control* artnet_fixture::find_control_by_type(std::int32_t control_type) {
  for (auto& [key, control] : fixture_template.controls)
    if (control.control_type == control_type) return &control;
  return nullptr;
}

double artnet_fixture::get_pan() const {
  const fixture_control* pan = find_control_by_type(pan_control_type);
  return pan != nullptr ? pan->value : 0.0;
}

double artnet_fixture::get_tilt() const {
  const fixture_control* tilt = find_control_by_type(tilt_control_type);
  return tilt != nullptr ? tilt->value : 0.0;
}

// Clamps at the ends of the range and does nothing when the template has no Pan control.
void artnet_fixture::set_pan(double degrees) {
  if (fixture_control* pan = find_control_by_type(pan_control_type)) pan->value = inside(degrees, pan->min_value, pan->max_value);
}

void artnet_fixture::set_tilt(double degrees) {
  if (fixture_control* tilt = find_control_by_type(tilt_control_type))
    tilt->value = inside(degrees, tilt->min_value, tilt->max_value);
}

// Goes through the virtual getter and setter, so a kind that overrides those two changes this as
// well. Here the sum stops at the range's end: 260 plus 20 in -270..270 gives 270.
void artnet_fixture::add_pan(double degrees) { set_pan(get_pan() + degrees); }

void artnet_fixture::add_tilt(double degrees) { set_tilt(get_tilt() + degrees); }

bool artnet_fixture::is_pan_inverted() const {
  const fixture_control* pan = find_control_by_type(pan_control_type);
  return pan != nullptr && pan->is_inverted;
}

bool artnet_fixture::is_tilt_inverted() const {
  const fixture_control* tilt = find_control_by_type(tilt_control_type);
  return tilt != nullptr && tilt->is_inverted;
}

double artnet_fixture::get_zoom() const { return normalised_in(find_control_by_type(zoom_control_type)); }
double artnet_fixture::get_focus() const { return normalised_in(find_control_by_type(focus_control_type)); }
double artnet_fixture::get_intensity() const { return normalised_in(find_control_by_type(intensity_control_type)); }
void artnet_fixture::set_zoom(double normalised) { set_normalised_in(find_control_by_type(zoom_control_type), normalised); }
void artnet_fixture::set_focus(double normalised) { set_normalised_in(find_control_by_type(focus_control_type), normalised); }
void artnet_fixture::set_intensity(double normalised) {
  set_normalised_in(find_control_by_type(intensity_control_type), normalised);
}


// The index operator inserts a missing break, so this getter and its neighbours cannot be const.
// The new entry is an address only; the break still has no I/O mode.
int artnet_fixture::get_universe(int break_number) { return dmx_addresses[break_number].universe; }

int artnet_fixture::get_dmx_channel_offset(int break_number) { return dmx_addresses[break_number].channel_offset; }

void artnet_fixture::set_universe(int value, int break_number) { dmx_addresses[break_number].universe = value; }

void artnet_fixture::set_dmx_channel_offset(int value, int break_number) {
  dmx_addresses[break_number].channel_offset = value;
}

int artnet_fixture::get_io_mode(int break_number) {
  // try_emplace leaves an existing mode alone. Indexing the map would instead create a missing
  // break with 0, which is io_mode_inactive.
  return io_modes.try_emplace(break_number, io_mode_input).first->second;
}

// Looks up without inserting, so the answer can depend on earlier calls: an absent break is no
// input here, but it is one once get_io_mode has created it.
bool artnet_fixture::is_io_input(int break_number) const {
  const auto mode = io_modes.find(break_number);
  return mode != io_modes.end() && (mode->second == io_mode_input || mode->second == io_mode_input_output);
}

bool artnet_fixture::is_io_output(int break_number) const {
  const auto mode = io_modes.find(break_number);
  return mode != io_modes.end() && (mode->second == io_mode_output || mode->second == io_mode_input_output);
}

void artnet_fixture::set_control_value(fixture_control& control, double value) {
  control.value = inside(value, control.min_value, control.max_value);
}

// The clamp in set_control_value catches a t outside 0..1: on a range of 0..100, 1.2 gives 120 and
// is stored as 100.
void artnet_fixture::set_control_normalized_value(fixture_control& control, double t) {
  set_control_value(control, control.min_value + (control.max_value - control.min_value) * t);
}

void artnet_fixture::get_pan_tilt_range(double& pan_min, double& pan_max, double& tilt_min, double& tilt_max) const {
  pan_min = 0.0, pan_max = 65535.0, tilt_min = 0.0, tilt_max = 65535.0;
  if (const fixture_control* pan = find_control_by_type(pan_control_type)) pan_min = pan->min_value, pan_max = pan->max_value;
  if (const fixture_control* tilt = find_control_by_type(tilt_control_type))
    tilt_min = tilt->min_value, tilt_max = tilt->max_value;
}

void artnet_fixture::get_zoom_range(double& zoom_min, double& zoom_max) const {
  zoom_min = 0.0, zoom_max = 65535.0;
  if (const fixture_control* zoom = find_control_by_type(zoom_control_type))
    zoom_min = zoom->min_value, zoom_max = zoom->max_value;
}

void artnet_fixture::apply_dmx_fill(std::uint8_t level) {
  for (auto& [key, control] : fixture_template.controls) {
    // The control's own break decides; a break that is absent from io_modes is skipped like an
    // input.
    if (!is_io_output(control.break_group_value_)) continue;
    const int l = control.is_inverted ? 255 - level : level;
    // In -270..270 level 51 gives -270 + 540 * 51 / 255 = -162, and an inverted control uses 204
    // and gets 162. Dividing by 255.0 keeps the fraction and lets level 255 reach the maximum
    // exactly.
    control.value = control.min_value + (control.max_value - control.min_value) * l / 255.0;
  }
}

// Universe 1 with an output offset of 2 and start channel 10 gives 3 * 512 + 10 = 1546. The
// product is formed in 64 bits so that a large universe does not overflow it. A missing break 1 is
// created at (0, 0) on the way.
std::int64_t artnet_fixture::first_break_start() {
  const dmx_address& first = dmx_addresses[1];
  return static_cast<std::int64_t>(first.universe + uni_out_offset) * 512 + first.channel_offset;
}

// For the 16-bit kinds these controls supply the range alone; the position itself stays in the
// fixture's pan and tilt members, and the controls' values are not updated by the setters.
void artnet_fixture::add_pan_tilt_controls(double pan_min, double pan_max, double tilt_min, double tilt_max) {
  fixture_control pan;
  pan.control_type = pan_control_type;
  pan.min_value = pan_min;
  pan.max_value = pan_max;
  fixture_control tilt;
  tilt.control_type = tilt_control_type;
  tilt.dmx_channel = 2;
  tilt.min_value = tilt_min;
  tilt.max_value = tilt_max;
  fixture_template.set_control(pan);
  fixture_template.set_control(tilt);
}

// The kinds with 16-bit pan and tilt.

namespace {

// pan or tilt in degrees of the control's range; 0 without the control.
double degrees_of(const fixture_control* control, std::uint16_t position) {
  if (control == nullptr) return 0.0;
  // Dividing by 65535 puts both ends of the range within reach: in -270..270 position 0 is -270
  // and 65535 is 270.
  return control->min_value + (control->max_value - control->min_value) * position / 65535.0;
}

void set_degrees(const fixture_control* control, std::uint16_t& position, double x) {
  if (control == nullptr) return;
  const double range = control->max_value - control->min_value;
  // An empty range holds only its minimum, position 0.
  if (range == 0.0) {
    position = 0;
    return;
  }
  // Degrees outside the range are not clamped; store_position wraps them. In -270..270, 0 gives
  // 32767.5 and is stored as 32767, while 271 gives 65656 and is stored as 120, close to the
  // minimum.
  store_position(position, (x - control->min_value) / range * 65535.0);
}

void add_degrees(const fixture_control* control, std::uint16_t& position, double d) {
  if (control == nullptr) return;
  const double range = control->max_value - control->min_value;
  if (range == 0.0) {
    position = 0;
    return;
  }
  // The step is added to the raw position, so passing one end continues from the other: in a 540
  // degree range one degree is about 121.36 positions, and 65500 plus one degree is stored as 85.
  store_position(position, position + d * 65535.0 / range);
}

}  // namespace

double sixteen_bit_pan_tilt_fixture::get_pan() const { return degrees_of(find_control_by_type(pan_control_type), pan); }

double sixteen_bit_pan_tilt_fixture::get_tilt() const { return degrees_of(find_control_by_type(tilt_control_type), tilt); }

void sixteen_bit_pan_tilt_fixture::set_pan(double degrees) {
  const fixture_control* control = find_control_by_type(pan_control_type);
  if (control != nullptr && wraps_pan()) {
    // At most one turn each way: in -270..270, 300 becomes -60, the same direction. In a range
    // narrower than a turn the two tests can cancel out: in -90..90, -100 goes to 260 and back to
    // -100, which set_degrees then wraps.
    if (degrees < control->min_value) degrees += 360.0;
    if (degrees > control->max_value) degrees -= 360.0;
  }
  set_degrees(control, pan, degrees);
}

void sixteen_bit_pan_tilt_fixture::set_tilt(double degrees) { set_degrees(find_control_by_type(tilt_control_type), tilt, degrees); }

// Does not consult wraps_pan: running past an end jumps across the whole range, whereas set_pan
// shifts by 360 degrees for the kinds that ask for it.
void sixteen_bit_pan_tilt_fixture::add_pan(double degrees) { add_degrees(find_control_by_type(pan_control_type), pan, degrees); }

void sixteen_bit_pan_tilt_fixture::add_tilt(double degrees) { add_degrees(find_control_by_type(tilt_control_type), tilt, degrees); }

barco_dml_1200::barco_dml_1200(std::int32_t fixture_id, std::string fixture_name, int universe)
    : sixteen_bit_pan_tilt_fixture(fixture_id, std::move(fixture_name), universe) {
  add_pan_tilt_controls(-270.0, 270.0, -135.0, 135.0);
}

std::shared_ptr<artnet_fixture> barco_dml_1200::clone() const { return std::make_shared<barco_dml_1200>(*this); }

bool barco_dml_1200::copy_from(const artnet_fixture* other) { return copy_same_kind(*this, other); }

namespace {
std::uint8_t byte_of(double normalised) {
  // The limits keep the cast below within a byte. A value that is not a number fails both
  // comparisons and becomes 0.
  const double x = normalised > 1.0 ? 1.0 : (normalised > 0.0 ? normalised : 0.0);
  // Adding 0.5 rounds to the nearest step: 0.5 gives 128, and 1 gives 255.5, cut to 255.
  return static_cast<std::uint8_t>(x * 255.0 + 0.5);
}
}  // namespace

// Stored in 1/255 steps, so get_zoom may answer slightly differently from what was set: 0.5 reads
// back as 128 / 255, about 0.502.
void barco_dml_1200::set_zoom(double normalised) { zoom = byte_of(normalised); }

void barco_dml_1200::set_focus(double normalised) { focus = byte_of(normalised); }

blizzard::blizzard(std::int32_t fixture_id, std::string fixture_name, int universe)
    : sixteen_bit_pan_tilt_fixture(fixture_id, std::move(fixture_name), universe) {
  // The base class has already set both positions to 0x8031, so this kind's own start value has to
  // be assigned in the body.
  pan = 0x8032;
  tilt = 0x8032;
  add_pan_tilt_controls(-270.0, 270.0, -135.0, 135.0);
}

std::shared_ptr<artnet_fixture> blizzard::clone() const { return std::make_shared<blizzard>(*this); }

bool blizzard::copy_from(const artnet_fixture* other) { return copy_same_kind(*this, other); }

zap_yoke::zap_yoke(std::int32_t fixture_id, std::string fixture_name, int universe)
    : artnet_fixture(fixture_id, std::move(fixture_name), universe) {}

std::shared_ptr<artnet_fixture> zap_yoke::clone() const { return std::make_shared<zap_yoke>(*this); }

bool zap_yoke::copy_from(const artnet_fixture* other) { return copy_same_kind(*this, other); }

ml_ostid_fixture::ml_ostid_fixture(std::int32_t fixture_id, std::string fixture_name, int universe)
    : artnet_fixture(fixture_id, std::move(fixture_name), universe) {
  // Replaces the output mode the base constructor gave break 1 with input, and builds page 0, as
  // uni_in_offset is still 0 here.
  rebuild_controls();
}

std::shared_ptr<artnet_fixture> ml_ostid_fixture::clone() const { return std::make_shared<ml_ostid_fixture>(*this); }

bool ml_ostid_fixture::copy_from(const artnet_fixture* other) { return copy_same_kind(*this, other); }

// The page number is baked into the control names, so a change of uni_in_offset needs this call
// again. The whole mode map is replaced, which drops the modes of other breaks too.
void ml_ostid_fixture::rebuild_controls() {
  io_modes = {{1, io_mode_input}};
  fixture_template.name = "Tavix Morvane Fixture";
  fixture_template.ft_name = "ml_ostid_fixture";
  fixture_template.controls.clear();
  for (int k = 0; k < 256; ++k) {
    fixture_control control;
    control.name = "Fixture ID " + std::to_string(uni_in_offset * 256 + k + 1);
    control.control_type = 1;
    // Each fixture takes a coarse and a fine channel, so 256 of them fill the 512 channels of one
    // universe, from 0 and 1 up to 510 and 511.
    control.dmx_channel = 2 * k;
    control.dmx_channel_fine = 2 * k + 1;
    control.channel_depth = 2;
    control.max_value = 65535.0;
    control.is_visible = false;
    fixture_template.set_control(control);
  }
  // Must come after the loop, because it sets the flag on the controls that exist at that moment.
  apply_visible_ids();
}

void ml_ostid_fixture::apply_visible_ids() {
  std::vector<long long> ids;
  std::istringstream pieces(visible_ids);
  for (std::string piece; pieces >> piece;) {
    try {
      // stoll reads leading digits, so "12abc" counts as 12. Text without a number and numbers too
      // large both throw, and that piece is skipped while the rest are still read.
      ids.push_back(std::stoll(piece));
    } catch (const std::exception&) {
      // A piece that is no number names no fixture.
    }
  }
  for (auto& [key, control] : fixture_template.controls) {
    // Halving the key recovers the index used in rebuild_controls: on page 1, key 10 gives 256 + 5
    // + 1 = 262, the number in that control's name. With no ids listed every control is hidden.
    const long long number = static_cast<long long>(uni_in_offset) * 256 + key / 2 + 1;
    control.is_visible = std::find(ids.begin(), ids.end(), number) != ids.end();
  }
}

}  // namespace oxel::io::dmx
