#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_module.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// "Composer" (89): layers up to 24 pictures into output 25, bottom to top,
// each with the blend mode and opacity of the show's layers. Modes 1 to 9
// and 14 are the GL blend stage's; the others need the picture composed so
// far, which is copied from the framebuffer and handed to the
// "transform_3D" effect as its background.
//
// Parameters: 50 "Source Quantity" (2 to 24), then per source n (1 to 24)
// "Blend Mode n" (id n - 1) and "value n" (its opacity, id n + 24). Only the
// first "Source Quantity" inputs are shown and composed.
class graph_composer_module : public graph::graph_module {
 public:
  static constexpr int type = 89;
  static constexpr int source_count = 24;
  static constexpr std::int32_t output_slot = 25;
  static constexpr int source_quantity_id = 50;
  // Source i's opacity parameter is i + first_opacity_id (its mode's id is i).
  static constexpr int first_opacity_id = 25;

  explicit graph_composer_module(std::string name);
  ~graph_composer_module() override;

  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void on_editable_parameter_change(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
  // The effect frees its GL objects, the slots drop their values and the
  // picture gives its storage back.
  void release() override;

  // Shows input i and the parameters of source i + 1 exactly when i is below
  // "Source Quantity", and asks the editor to rebuild its panel.
  void update_source_visibility();
  // The GL blend state and vertex colour that draw one source in `mode` at
  // `opacity`; the effect takes the mode.
  void apply_blend_mode(int mode, float opacity);

  // The layer blend modes, 1 ("Mix") to 25 ("Luminosity").
  static const std::vector<auto_parameter_selection::item>& blend_mode_choices();

  const gl::texture_rectangle& get_output_texture() const { return output_texture_; }
  light_fx* get_blend_fx() const { return blend_fx_.get(); }

  // Lets graphs make composers by type (start-up does it once).
  static void register_creator();

 private:
  gl::texture_rectangle output_texture_;
  gl::texture_rectangle backdrop_texture_;
  gl::framebuffer framebuffer_{0};
  std::shared_ptr<light_fx> blend_fx_;
};

}  // namespace oxel::media::fx
