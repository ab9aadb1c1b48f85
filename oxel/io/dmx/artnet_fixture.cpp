#include "oxel/io/dmx/artnet_fixture.h"

namespace oxel::io::dmx {

namespace {
constexpr std::int32_t value_a_control = 4;
constexpr std::int32_t value_b_control = 5;
}  // namespace

const artnet_fixture_control* artnet_fixture::first_control(std::int32_t control_type) const {
  for (const artnet_fixture_control& control : controls)
    if (control.type == control_type) return &control;
  return nullptr;
}

namespace {

constexpr std::int32_t pan_control = 3;
constexpr std::int32_t tilt_control = 4;

}  // namespace

bool artnet_fixture::is_pan_inverted() const {
  const artnet_fixture_control* control = first_control(pan_control);
  return control != nullptr && control->is_inverted;
}

bool artnet_fixture::is_tilt_inverted() const {
  const artnet_fixture_control* control = first_control(tilt_control);
  return control != nullptr && control->is_inverted;
}

double artnet_fixture::get_value_a() const { return type == template_type ? template_value_a() : current_value_a(); }

double artnet_fixture::get_value_b() const { return type == template_type ? template_value_b() : range_position_b(); }

double artnet_fixture::current_value_a() const {
  const artnet_fixture_control* control = first_control(value_a_control);
  return control != nullptr ? control->value : 0.0;
}

double artnet_fixture::range_position_b() const {
  const artnet_fixture_control* control = first_control(value_b_control);
  // A control without a range has no position in it.
  if (control == nullptr || control->dmx_max == control->dmx_min) return 0.0;
  return static_cast<double>(control->value - control->dmx_min) / (control->dmx_max - control->dmx_min);
}

double artnet_fixture::template_value_a() const {
  const artnet_fixture_control* control = first_control(value_a_control);
  if (control == nullptr) return 0.0;
  return control->dmx_min + static_cast<double>(control->dmx_max - control->dmx_min) * raw_16 / 65535.0;
}

double artnet_fixture::template_value_b() const { return raw_8 / 255.0; }

void ml_ostid_fixture::set_values(double a, double b) {
  std::lock_guard lock(fixture_mutex_);
  value_a_ = a;
  value_b_ = b;
}

double ml_ostid_fixture::get_value_a() const {
  std::lock_guard lock(fixture_mutex_);
  return value_a_;
}

double ml_ostid_fixture::get_value_b() const {
  std::lock_guard lock(fixture_mutex_);
  return value_b_;
}

}  // namespace oxel::io::dmx
