#include "oxel/graph/graph_base_module/graph_artnet_modules.h"

#include "oxel/graph/graph_manager.h"
#include "oxel/io/artnet.h"
#include "oxel/singleton.h"

namespace oxel::graph {

namespace {

std::unique_ptr<auto_parameter_selection> depth_parameter() {
  return std::make_unique<auto_parameter_selection>(
      "Depth", 2, std::vector<auto_parameter_selection::item>{{1, "8 bits"}, {2, "16 bits"}}, 1);
}

}  // namespace

void graph_artnet_input_module_type::create_slots() {
  output_slots.push_back(graph_slot::of_type(0, graph_data_type::numeric, "(float)", true));
}

void graph_artnet_input_module_type::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_int>("Universe", 0, 0, 0, 0, 255));
  add_auto_parameter(std::make_unique<auto_parameter_int>("DMX channel", 1, 1, 1, 1, 512));
  add_auto_parameter(depth_parameter());
}

void graph_artnet_input_module_type::process(float /*dt*/) {
  const auto* universe = get_auto_parameter_int(0);
  const auto* channel = get_auto_parameter_int(1);
  const auto* depth = get_auto_parameter_selection(2);
  graph_slot* out = find_slot(0);
  if (universe == nullptr || channel == nullptr || depth == nullptr || out == nullptr) return;
  const io::artnet& node = *singleton<io::artnet>::get_instance();
  int value = node.get_received_value(universe->value, channel->value - 1);
  // Coarse byte first; the fine byte may be channel 1 of the next universe.
  if (depth->value == 2) value = value * 256 + node.get_received_value(universe->value, channel->value);
  out->value = std::make_shared<graph_numeric_data>(static_cast<float>(value));
}

void graph_artnet_mapping_module_type::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::texture, "", false));
}

void graph_artnet_mapping_module_type::create_auto_parameters() {
  add_auto_parameter(std::make_unique<auto_parameter_int>("Universe", 0, 0, 0, 0, 255));
  add_auto_parameter(std::make_unique<auto_parameter_int>("DMX channel", 1, 1, 1, 1, 512));
  add_auto_parameter(depth_parameter());
  add_auto_parameter(std::make_unique<auto_parameter_float>("Min value", 3, 0.0f, 0.0f, 0.0f, 1.0f));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Max value", 4, 1.0f, 1.0f, 0.0f, 1.0f));
  add_auto_parameter(std::make_unique<auto_parameter_selection>(
      "Color Mode", 5, std::vector<auto_parameter_selection::item>{{0, "RGB"}, {1, "Luminance"}}, 0));
  add_auto_parameter(std::make_unique<auto_parameter_int>("X coord", 6, 0, 0, 0, 8192));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Y coord", 7, 0, 0, 0, 8192));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Width", 8, 1, 1, 1, 8192));
  add_auto_parameter(std::make_unique<auto_parameter_int>("Height", 9, 1, 1, 1, 8192));
  add_auto_parameter(std::make_unique<auto_parameter_int>("DMX Offset", 10, 0, 0, 0, 512));
}

void register_artnet_module_types() {
  graph_manager::register_module_creator(graph_artnet_input_module_type::type, [](const std::string& name) {
    return std::make_unique<graph_artnet_input_module_type>(name);
  });
  graph_manager::register_module_creator(graph_artnet_mapping_module_type::type, [](const std::string& name) {
    return std::make_unique<graph_artnet_mapping_module_type>(name);
  });
}

}  // namespace oxel::graph
