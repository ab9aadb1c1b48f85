#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// The base of the modules through which a graph hands its result back to
// the show. Saved as the module base inside "<graph_output_module>".
class graph_output_module : public graph_module {
 public:
  static constexpr int output_family = 82;
  explicit graph_output_module(std::string name) : graph_module(std::move(name)) {}
  int get_type() const override { return output_family; }
  bool is_type(int type_id) const override { return type_id == output_family || type_id == 0; }
  void read(std::istream& in) override { read_base_or_older(in, "graph_output_module"); }
  void write(std::ostream& out) const override { write_base(out, "graph_output_module"); }
};

// "Texture Output" (83): the picture linked into input 0 passes to output 1,
// and the layer playing the graph shows it.
class graph_texture_output_module : public graph_output_module {
 public:
  explicit graph_texture_output_module(std::string name) : graph_output_module(std::move(name)) {}
  int get_type() const override { return texture_output_type; }
  bool is_type(int type_id) const override {
    return type_id == texture_output_type || type_id == output_family || type_id == 0;
  }
  void create_slots() override;
  void process(float dt) override;
  // The picture held by input 0; with none, the one empty picture the
  // process shares.
  gl::texture_rectangle get_output_texture() const;
};

}  // namespace oxel::graph
