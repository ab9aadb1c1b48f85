#pragma once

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

  explicit graph_module(int type) : type_(type) {}
  virtual ~graph_module() = default;
  int get_module_type() const { return type_; }
  virtual void set_value(double v) { value = v; }
  virtual void set_value(double v, double w) {
    value = v;
    weight = w;
  }

  double value = 0.0;
  double weight = 0.0;
  std::string name;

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
