#pragma once

#include <cstdint>
#include <string>

#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// The two-state item: a switch, a tab, a selectable row. Only the state, the
// events that report it and their application live here so far.
class toggle : public item {
 public:
  // Bits of the undo options: which events carry undo and redo events.
  static constexpr int undo_value_bit = 0;
  static constexpr int undo_rename_bit = 1;

  toggle(const std::string& label, int id, bool value);

  int get_type() const override;
  // A `value_changed` event of the toggle's id sets the state, a `rename` the label.
  void apply_event(const event& e) override;

  // Inverts the state and returns the new one.
  virtual bool toggle_value();
  // Posts `value_changed` with the state, and the way back when value undo is on.
  virtual void post_value_changed();

  void set_value(bool value) { value_ = value; }
  bool get_value() const { return value_; }
  void set_undo_options(bit_field<std::uint32_t> options) { undo_options_ = options; }

 protected:
  bool value_;
  bit_field<std::uint32_t> undo_options_;
};

}  // namespace oxel::oglui
