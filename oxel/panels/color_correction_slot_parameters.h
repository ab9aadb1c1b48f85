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

}  // namespace oxel
