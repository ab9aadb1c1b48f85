#pragma once

#include <istream>
#include <ostream>

#include "oxel/media/fx/fx_parameter.h"

namespace oxel::media::fx {

class light_fx;

namespace fx_utils {

// One full parameter block: "<fx_parameter>", then name, tooltip, id, type,
// value, text, limits, default and the combo entries, each between its tag
// lines, then "</fx_parameter>". A value that is not finite is written as 0.
std::ostream& write_parameter(const fx_parameter& parameter, std::ostream& out);
// Reads a block written so into an existing record: the tags may come in any
// order, unknown ones are skipped, the combo entries are replaced (the range
// stays as read). When the next token does not open a block the stream goes
// back and the record is untouched.
std::istream& read_parameter(fx_parameter& parameter, std::istream& in);

// The number as the effects write it: the stream's formatting, 0 for a value
// that is not finite (a reader could not take "nan" or "inf" back).
inline double savable(double value) { return value - value == 0.0 ? value : 0.0; }

}  // namespace fx_utils

// Hosts that hold an effect by pointer save and load it through these; a
// null effect writes and reads nothing and leaves the stream where it was.
std::ostream& write_fx(std::ostream& out, const light_fx* fx);
std::istream& read_fx(std::istream& in, light_fx* fx);

// A uniform number in [min, max) (24 bits of precision); min when min >= max.
float random_float(float min, float max);
// A uniform integer in [min, max], both ends included; min when min >= max.
int random_int(int min, int max);

}  // namespace oxel::media::fx
