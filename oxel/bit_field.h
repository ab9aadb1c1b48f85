#pragma once

#include "oxel/assert.h"

namespace oxel {

// sizeof(type) * 8 on/off flags in one unsigned integer; bit indices are checked.
template <typename type>
class bit_field {
 public:
  constexpr bit_field() = default;
  explicit constexpr bit_field(type bits) : bits_(bits) {}

  // The bit's value; an index outside the field is reported and reads false.
  bool get_bit_value(int bit) const {
    if (!OXEL_ASSERT(bit < (int)sizeof( type ) * 8, "bit_field::get_bit_value : invalid bit index"))
      return false;
    if (!OXEL_ASSERT(bit >= 0, "bit_field::get_bit_value : invalid bit index")) return false;
    return ((bits_ >> bit) & type(1)) != 0;
  }

  // Sets or clears the bit; an index outside the field is reported and changes nothing.
  void set_bit_value(int bit, bool value) {
    if (!OXEL_ASSERT(bit < (int)sizeof( type ) * 8, "bit_field::set_bit_value : invalid bit index"))
      return;
    if (!OXEL_ASSERT(bit >= 0, "bit_field::set_bit_value : invalid bit index")) return;
    const type mask = static_cast<type>(type(1) << bit);
    bits_ = value ? static_cast<type>(bits_ | mask) : static_cast<type>(bits_ & ~mask);
  }

  type get_bits() const { return bits_; }
  void set_bits(type bits) { bits_ = bits; }

 private:
  type bits_ = 0;
};

}  // namespace oxel
