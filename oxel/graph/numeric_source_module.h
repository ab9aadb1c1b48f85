#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// A numeric input of a graph that clips drive: one to three components, each
// a float auto parameter of the module (ids 0 to 2, range -10 to 10), held as
// a real, an integer or a boolean choice, and sent on output 0 each step (a
// number, or an array of them). Every kind shares the type id 71.
class numeric_source_module : public graph_module {
 public:
  enum class kind : int { real = 0, integer = 1, boolean = 2 };
  static constexpr int max_components = 3;

  // A real source of one component.
  explicit numeric_source_module(std::string name) : graph_module(std::move(name)) {}

  int get_type() const override { return numeric_source_family; }
  bool is_type(int type_id) const override { return type_id == numeric_source_family || type_id == 72 || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  // Booleans keep 0 or 1 and integers whole numbers.
  void on_editable_parameter_change(int parameter_id) override;
  void process(float dt) override;

  // Changes kind and component count (kept within 1..3; a boolean or integer
  // source has one), rebuilding parameters and slots.
  void configure(kind k, int components);
  int get_component_count() const { return components_; }
  bool is_boolean() const { return kind_ == kind::boolean; }
  bool is_integer() const { return kind_ == kind::integer; }
  double get_component_value(int component) const;
  void set_component_value(int component, double v);

  // "<numeric_source>", kind, component count and the values, "</numeric_source>".
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

 private:
  kind kind_ = kind::real;
  int components_ = 1;
};

}  // namespace oxel::graph
