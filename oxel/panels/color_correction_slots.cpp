// The settings of a correction that clips animate through their keyframes.
#include "oxel/panels/color_correction_interface.h"

#include <string>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/panels/auto_parameter_editors.h"
#include "oxel/panels/color_correction_slot_parameters.h"

namespace oxel {

namespace {

// The position in the table is the slot number, so moving an entry rebinds that number for
// reading, writing and events alike. Slot 5 is gamma_r and slot 14 is output_black_level; 11 to 13
// are null because switch_slot answers for them. The returned pointer goes into the correction
// passed in and lives no longer than it.
double* numeric_slot(color_correction& c, int slot) {
  double* const slots[] = {&c.hue,          &c.saturation,         &c.lightness,         &c.brightness,
                           &c.contrast,     &c.gamma_r,            &c.gamma_g,           &c.gamma_b,
                           &c.gain_r,       &c.gain_g,             &c.gain_b,            nullptr,
                           nullptr,         nullptr,               &c.output_black_level, &c.output_white_level,
                           &c.input_black_level, &c.input_white_level, &c.shadows_hue,   &c.shadows_gain,
                           &c.midtones_hue, &c.midtones_gain,      &c.highlights_hue,    &c.highlights_gain};
  // A slot count that differs from the table's 24 entries stops the build, so the range test below
  // cannot index past the array.
  static_assert(sizeof(slots) / sizeof(slots[0]) == color_correction_interface::auto_parameter_slot_count);
  return slot >= 0 && slot < color_correction_interface::auto_parameter_slot_count ? slots[slot] : nullptr;
}

bool* switch_slot(color_correction& c, int slot) {
  switch (slot) {
    case 11: return &c.invert_r;
    case 12: return &c.invert_g;
    case 13: return &c.invert_b;
    default: return nullptr;
  }
}

}  // namespace

std::unique_ptr<auto_parameter> make_color_slot_parameter(const color_correction& correction, int slot) {
  // The lookups take a mutable correction; the cast serves them only, and the fields are just read
  // here.
  auto& c = const_cast<color_correction&>(correction);
  if (const bool* b = switch_slot(c, slot)) return std::make_unique<auto_parameter_bool>("", slot, *b);
  // The field is a double and the parameter takes a float, so the value is narrowed: 0.1 becomes
  // about 0.100000001.
  if (const double* v = numeric_slot(c, slot))
    return std::make_unique<auto_parameter_float>("", slot, static_cast<float>(*v), 0.0f, 0.0f, 1.0f);
  return nullptr;
}

void store_color_slot_parameter(color_correction& correction, auto_parameter& parameter) {
  oglui::event value;
  // The filler holds on to the event and writes it when the parameter accepts it, so value has
  // nothing to read before accept has run.
  auto_parameter_event_filler filler(parameter.id, value);
  parameter.accept(filler);
  // An id outside the slots finds neither a switch nor a number, and the correction stays as it
  // was.
  if (bool* b = switch_slot(correction, parameter.id))
    *b = value.b_value;
  else if (double* v = numeric_slot(correction, parameter.id))
    *v = value.d_value;
}

int exposed_component_count(const auto_parameter& parameter) {
  const std::string type = parameter.type();
  if (type == "auto_parameter_bool" || type == "auto_parameter_float" || type == "auto_parameter_selection") return 1;
  if (type == "auto_parameter_float2") return 2;
  if (type == "auto_parameter_float3") return 3;
  return 0;
}

bool exposed_is_keyframed(const auto_parameter& parameter) {
  return exposed_component_count(parameter) > 0 && parameter.type() != "auto_parameter_selection";
}

double exposed_component_value(const auto_parameter& parameter, int component) {
  oglui::event value;
  // Components answer to consecutive ids that start at the parameter's own: component 2 of a
  // parameter with id 40 is queried as 42.
  auto_parameter_event_filler filler(parameter.id + component, value);
  // The value query reads only.
  const_cast<auto_parameter&>(parameter).accept(filler);
  const std::string type = parameter.type();
  if (type == "auto_parameter_bool") return value.b_value ? 1.0 : 0.0;
  if (type == "auto_parameter_selection") return value.i_value;
  return value.d_value;
}

bool color_correction_interface::read_auto_parameter(const color_correction& correction, int slot,
                                                     double& value) const {
  // Switches come out as 1.0 or 0.0. For a slot outside the table the result is false and value is
  // left untouched, so callers must test the result first.
  auto& c = const_cast<color_correction&>(correction);
  if (const double* v = numeric_slot(c, slot)) {
    value = *v;
    return true;
  }
  if (const bool* b = switch_slot(c, slot)) {
    value = *b ? 1.0 : 0.0;
    return true;
  }
  return false;
}

void color_correction_interface::apply_auto_parameter(color_correction& correction, int slot, double real,
                                                      double step) const {
  // Two candidate values arrive for one slot: a number takes real unchanged, a switch takes step
  // and turns on only above 0.5, so exactly 0.5 stores false. Other slots change nothing.
  if (double* v = numeric_slot(correction, slot))
    *v = real;
  else if (bool* b = switch_slot(correction, slot))
    *b = step > 0.5;
}

}  // namespace oxel
