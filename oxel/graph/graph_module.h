#pragma once

namespace oxel::graph {

// A module of a node graph as the panels reach it: its type id and the
// value the operator sets on it.
class graph_module {
 public:
  // Module types that take a value from the panel.
  static constexpr int blob_renderer_type = 60;
  static constexpr int weighted_value_type = 104;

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

 private:
  int type_;
};

}  // namespace oxel::graph
