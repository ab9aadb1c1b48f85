#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/graph/graph_base_module/graph_image_processing_module_impl.h"

namespace oxel::graph {

// "Rgba Combiner" (87): red, green and blue from inputs 0, 1 and 2, alpha
// from input 3 when it carries a picture (else 1); a colour input left empty
// takes the one before it (or the first filled one). With "Perform RGB->Luma
// Conversion" (3) each colour channel is its input's luma.
class graph_rgba_combiner_module : public graph_image_processing_module {
 public:
  static constexpr int type = 87;
  explicit graph_rgba_combiner_module(std::string name);
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void process(float dt) override;

  bool performs_luma_conversion() const { return perform_luma_conversion_; }

 private:
  bool perform_luma_conversion_ = false;
};

// "Rgba Splitter" (88): input 0's red, green, blue and alpha as four grey
// pictures on outputs 1000001 to 1000004.
class graph_rgba_splitter_module : public graph_image_processing_module {
 public:
  static constexpr int type = 88;
  explicit graph_rgba_splitter_module(std::string name);
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void process(float dt) override;

 private:
  std::array<gl::texture_rectangle, 4> channel_textures_;
};

void register_image_module_types();

}  // namespace oxel::graph
