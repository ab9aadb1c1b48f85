#pragma once

#include <array>
#include <memory>
#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/pixel_buffer.h"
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

// "Art-Net Output" (1111): queues "Value", scaled from "Min value".."Max
// value", for "DMX channel" of "Universe" at every step.
class graph_artnet_output_module_type : public graph_module {
 public:
  static constexpr int type = 1111;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_auto_parameters() override;
  // A new "Min value" or "Max value" becomes the range of "Value" (the value
  // itself is left as it is).
  void on_editable_parameter_change(int parameter_id) override;
  // The slot of "Value" is shown from the start: it is the module's input.
  std::vector<graph_slot> get_parameter_slots(const auto_parameter& parameter) const override;
  void process(float dt) override;
  void read(std::istream& in) override { read_base(in, "graph_artnet_output_module_type"); }
  void write(std::ostream& out) const override { write_base(out, "graph_artnet_output_module_type"); }
};

// "Art-Net Mapping" (1112): reads back a strip of its input texture and
// queues the colour of each pixel on consecutive DMX channels, one to five
// per pixel ("Color Mode"), two slots per channel at 16 bits. The read-back
// goes through two pixel-pack buffers: what is sent is the strip of the
// previous frame, and nothing is sent until a buffer holds a read-back.
class graph_artnet_mapping_module_type : public graph_module {
 public:
  static constexpr int type = 1112;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  void read(std::istream& in) override { read_base(in, "graph_artnet_mapping_module_type"); }
  void write(std::ostream& out) const override { write_base(out, "graph_artnet_mapping_module_type"); }

  // The channel values of one pixel (bytes B, G, R) for `channels` 1..5:
  // red, green, blue, the white share (the mean times one minus the
  // saturation) and the brightest byte over 765.
  static std::array<double, 5> channel_values(std::uint8_t b, std::uint8_t g, std::uint8_t r);

 private:
  gl::framebuffer framebuffer_;
  std::shared_ptr<gl::pbo_buffer_set> buffers_;
  // The buffers of the set that hold a read-back.
  std::array<GLuint, 2> filled_{};
};

void register_artnet_module_types();

}  // namespace oxel::graph
