#pragma once

#include <string>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// "Texture Output" (83): the picture linked into input 0 leaves on output 1
// for the layer to show; with nothing linked, an empty picture.
class graph_output_module : public graph_module {
 public:
  static constexpr int output_family = 82;
  explicit graph_output_module(std::string name) : graph_module(std::move(name)) {}
  int get_type() const override { return texture_output_type; }
  bool is_type(int type_id) const override {
    return type_id == texture_output_type || type_id == output_family || type_id == 0;
  }
  void create_slots() override;
  void process(float dt) override;
};

}  // namespace oxel::graph
