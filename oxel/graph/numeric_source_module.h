#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// A numeric input of a graph that clips drive: one to three components, each
// an auto parameter of the module (range -10 to 10), held as a real, an
// integer or a boolean choice. Every kind shares the module type 71.
class numeric_source_module : public graph_module {
 public:
  enum class kind : int { real = 0, integer = 1, boolean = 2 };
  static constexpr int max_components = 3;

  // `components` is kept within 1..3; a boolean or integer source has one.
  numeric_source_module(kind k, int components);

  int get_component_count() const { return get_auto_parameter_count(); }
  bool is_boolean() const { return kind_ == kind::boolean; }
  bool is_integer() const { return kind_ == kind::integer; }
  double get_component_value(int component) const { return get_auto_parameter_value(component); }
  // Booleans keep 0 or 1 and integers whole numbers; other components the value.
  void set_component_value(int component, double v);
  void set_auto_parameter_value(int index, float v) override;

  // "<numeric_source>", kind, component count and the values, "</numeric_source>".
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

 private:
  void resize(int components);
  kind kind_;
};

}  // namespace oxel::graph
