#pragma once

#include <string>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// "Texture Source" (78): one picture output (slot 0) that the clip playing
// the graph fills with a layer's picture.
class graph_source_module : public graph_module {
 public:
  static constexpr int source_family = 72;
  explicit graph_source_module(std::string name) : graph_module(std::move(name)) {}
  int get_type() const override { return texture_source_type; }
  bool is_type(int type_id) const override {
    return type_id == texture_source_type || type_id == source_family || type_id == 0;
  }
  void create_slots() override;
};

}  // namespace oxel::graph
