#pragma once

#include <string>
#include <vector>

namespace oxel::media::fx {

// The kind of a parameter (an int): the widget it gets and how its value reads.
namespace fx_parameter_type {
enum : int {
  toggle = 0,  // check box; on when the value is above 0.5
  combo = 1,   // drop-down list; the value is the selected entry's id
  slider = 2,  // numeric slider from min_value to max_value
  text = 3,    // editable text showing s_value
  label = 4,   // read-only left-aligned text showing s_value (also called file)
  button = 5,  // push button; clicks reach the effect's on_button
  time_ms = 6  // no widget: the clock of effects described by files
};
}  // namespace fx_parameter_type

// One entry of a combo parameter.
struct combo_item {
  combo_item() = default;
  combo_item(std::string item_name, int item_id) : name(std::move(item_name)), id(item_id) {}
  std::string name;
  int id = 0;
};

// One published setting of an effect. The limits inform the widget and are
// never enforced: no operation clamps `value`.
struct fx_parameter {
  // A text or label parameter shows its own name until its text is set.
  fx_parameter(std::string name, int id, int type, double value, double min_value, double max_value,
               double default_value, std::string tooltip);

  // Appends an entry and widens [min_value, max_value] to cover its id.
  void add_item(const std::string& item_name, int item_id);

  std::string name;
  std::string tooltip;
  int id = -1;
  int type = fx_parameter_type::slider;
  double value = 0.0;
  std::string s_value;
  double min_value = 0.0;
  double max_value = 1.0;
  double default_value = 0.0;
  std::vector<combo_item> combo_items;
};

}  // namespace oxel::media::fx
