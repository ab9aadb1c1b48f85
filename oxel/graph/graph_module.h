#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"

namespace oxel::sg {
class scene_graph;
}
namespace oxel::media {
class media_system;
}

namespace oxel::graph {

// A module of a node graph as the panels reach it: its type id and the
// value the operator sets on it.
class graph_module {
 public:
  // Module types that take a value from the panel.
  static constexpr int blob_renderer_type = 60;
  static constexpr int weighted_value_type = 104;
  // Modules whose auto parameters clips animate (parameter 20,000,000 +
  // 256 x module id + index).
  static constexpr int auto_parameters_type = 71;

  // The modules that carry pictures into and out of a graph.
  static constexpr int texture_source_type = 78;
  static constexpr int texture_output_type = 83;
  // The data type id of a picture slot.
  static constexpr std::int64_t texture_data_type = 1000003000;

  explicit graph_module(int type) : type_(type) {}
  virtual ~graph_module() = default;
  int get_module_type() const { return type_; }

  // The module's id in its graph (-1 until the graph takes it).
  int get_module_id() const { return module_id_; }
  void set_module_id(int id) { module_id_ = id; }
  // Where the graph editor shows it.
  std::array<int, 2> get_position() const { return position_; }
  void set_position(int x, int y) { position_ = {x, y}; }
  // The data type ids of the input and output slots, in slot order.
  std::vector<std::int64_t> input_slot_types;
  std::vector<std::int64_t> output_slot_types;
  // A module passed through hands its first input on unchanged: only a module
  // whose first input and first output carry the same type can be; clearing
  // always works. Returns whether the flag now has the asked value.
  bool set_pass_through(bool on) {
    if (on && (input_slot_types.empty() || output_slot_types.empty() ||
               input_slot_types.front() != output_slot_types.front()))
      return false;
    pass_through_ = on;
    return true;
  }
  bool is_pass_through() const { return pass_through_; }
  // The module's own saved form (beyond type, id and position); a copy of a
  // module reads what the original wrote.
  virtual void write(std::ostream& /*out*/) const {}
  virtual void read(std::istream& /*in*/) {}
  virtual void set_value(double v) { value = v; }
  virtual void set_value(double v, double w) {
    value = v;
    weight = w;
  }

  double value = 0.0;
  double weight = 0.0;
  std::string name;
  // The layer a texture source module takes its picture from (-1 none), as
  // the clip that plays the graph assigns it.
  int source_layer_id = -1;

  // The module's animatable auto parameters by index: their bounds and
  // current value (0 outside the list) and the value a clip's keyframes set.
  int get_auto_parameter_count() const { return static_cast<int>(auto_parameters.size()); }
  double get_auto_parameter_min(int index) const;
  double get_auto_parameter_max(int index) const;
  double get_auto_parameter_value(int index) const;
  virtual void set_auto_parameter_value(int index, float v);
  std::vector<auto_parameter_float> auto_parameters;

  // The scene and the media of the process, which the modules read (null
  // until the application gives them).
  static void set_scene_graph(sg::scene_graph* scene) { scene_graph_ = scene; }
  static sg::scene_graph* get_scene_graph() { return scene_graph_; }
  static void set_media_system(media::media_system* system) { media_system_ = system; }
  static media::media_system* get_media_system() { return media_system_; }

 private:
  inline static sg::scene_graph* scene_graph_ = nullptr;
  inline static media::media_system* media_system_ = nullptr;
  int type_;
  int module_id_ = -1;
  std::array<int, 2> position_{0, 0};
  bool pass_through_ = false;
};

inline double graph_module::get_auto_parameter_min(int index) const {
  return index >= 0 && index < get_auto_parameter_count() ? auto_parameters[static_cast<std::size_t>(index)].min_value
                                                           : 0.0;
}
inline double graph_module::get_auto_parameter_max(int index) const {
  return index >= 0 && index < get_auto_parameter_count() ? auto_parameters[static_cast<std::size_t>(index)].max_value
                                                           : 0.0;
}
inline double graph_module::get_auto_parameter_value(int index) const {
  return index >= 0 && index < get_auto_parameter_count() ? auto_parameters[static_cast<std::size_t>(index)].value
                                                           : 0.0;
}
inline void graph_module::set_auto_parameter_value(int index, float v) {
  if (index >= 0 && index < get_auto_parameter_count()) auto_parameters[static_cast<std::size_t>(index)].value = v;
}

}  // namespace oxel::graph
