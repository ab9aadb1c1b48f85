#pragma once

#include <memory>

#include "oxel/panels/color_correction.h"

namespace oxel {

class auto_parameter;

// The animatable slots of a correction as the auto parameters they stand
// for, so that toolkit events and value queries reach them like any other
// parameter.

// The slot as its auto parameter (id = slot) holding the correction's value:
// a bool for the switches, a float for the others; null outside the slots.
std::unique_ptr<auto_parameter> make_color_slot_parameter(const color_correction& correction, int slot);
// Writes the parameter's value, read through the value query, back into the
// correction's slot of the parameter's id.
void store_color_slot_parameter(color_correction& correction, auto_parameter& parameter);

// An exposed setting's components that clips hold: one for
// "auto_parameter_bool", "auto_parameter_float" and "auto_parameter_selection",
// two for "auto_parameter_float2", three for "auto_parameter_float3"; 0 for
// any other kind (clips take no other).
int exposed_component_count(const auto_parameter& parameter);
// Whether exposing the setting gives every clip its default keyframes (a
// selection is written only into clips that already hold it).
bool exposed_is_keyframed(const auto_parameter& parameter);
// The current value of component `component`, read through the value query:
// a flag as 0 or 1, a selection as its chosen value.
double exposed_component_value(const auto_parameter& parameter, int component);

}  // namespace oxel
