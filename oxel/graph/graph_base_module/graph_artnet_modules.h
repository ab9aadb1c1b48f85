#pragma once

#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// "Art-Net Input" (1110): the DMX value the Art-Net node last received at
// "Universe" and "DMX channel" (1-based), 0..255, or in "16 bits" 0..65535
// with the next channel as the fine byte.
class graph_artnet_input_module_type : public graph_module {
 public:
  static constexpr int type = 1110;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  void read(std::istream& in) override { read_base(in, "graph_artnet_input_module_type"); }
  void write(std::ostream& out) const override { write_base(out, "graph_artnet_input_module_type"); }
};

// "Art-Net Mapping" (1112): its input, parameters and drawing state; it
// sends nothing yet.
class graph_artnet_mapping_module_type : public graph_module {
 public:
  static constexpr int type = 1112;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void read(std::istream& in) override { read_base(in, "graph_artnet_mapping_module_type"); }
  void write(std::ostream& out) const override { write_base(out, "graph_artnet_mapping_module_type"); }

 private:
  gl::texture_rectangle render_texture_;
  gl::framebuffer framebuffer_;
};

void register_artnet_module_types();

}  // namespace oxel::graph
