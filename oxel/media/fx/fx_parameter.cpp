#include "oxel/media/fx/fx_parameter.h"

namespace oxel::media::fx {

fx_parameter::fx_parameter(std::string name_, int id_, int type_, double value_, double min_value_,
                           double max_value_, double default_value_, std::string tooltip_)
    : name(std::move(name_)),
      tooltip(std::move(tooltip_)),
      id(id_),
      type(type_),
      value(value_),
      min_value(min_value_),
      max_value(max_value_),
      default_value(default_value_) {
  if (type == fx_parameter_type::text || type == fx_parameter_type::label) s_value = name;
}

void fx_parameter::add_item(const std::string& item_name, int item_id) {
  combo_items.emplace_back(item_name, item_id);
  if (item_id < min_value) min_value = item_id;
  if (item_id > max_value) max_value = item_id;
}

}  // namespace oxel::media::fx
