#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/math/quad.h"
#include "oxel/sg/primitive.h"

namespace oxel::sg {

// A 3D object: the mesh model projectors project onto. It says what it is
// (display mode), how it takes part in blending, how it relates to a parent
// object (hierarchy mode: a child object shows its parent's texture), and,
// for the show, which part of the canvas it shows and whether it is shown.
class object : public primitive {
 public:
  explicit object(const std::string& model_name) : primitive(model_name) {}
  object(const object&) = default;

  std::int32_t type() const override { return default_object_type; }
  bool is_type_of(std::int32_t t) const override { return t == default_object_type; }
  // A surface the show maps content onto: the mapping flag set, not a child
  // object, not decorative, neither a blender nor a blocker.
  bool is_mapping_surface() const override;
  // A child object (hierarchy mode 2) with a parent shows the parent's texture.
  const gl::texture_rectangle& get_texture() const override;
  void render(const render_options& options) override;
  std::ostream& save(std::ostream& out) const override;
  // Reads <object_2> or the older <object>; any other first token leaves
  // the stream where it was.
  std::istream& load(std::istream& in) override;
  // With propagate, every object below takes 2 (for 1 and 2) or 0.
  void set_hierarchy_mode(std::uint32_t mode, bool propagate);

  std::uint32_t get_display_mode() const { return display_mode; }
  bool is_decorative() const { return display_mode == display_decorative; }
  bool is_blocker() const { return blend_mode == blending_blocker; }
  std::uint32_t get_blend_mode() const { return blend_mode; }
  std::uint32_t get_hierarchy_mode() const { return hierarchy_mode; }
  bool get_normal_culling() const { return normal_culling; }
  bool get_normal_invert() const { return normal_invert; }
  bool get_splitting() const { return splitting; }
  bool get_use_alpha() const { return use_alpha; }
  // Shown when above 0.
  double get_visibility() const { return visibility; }
  // With splitting the object shows only this part of the canvas.
  const math::quad& get_splitting_quad() const { return canvas_quad; }

  math::quad coverage_bbox;  // not saved
  double blending_threshold = 0.0;
  double convergence = 1.0;
  bool preview_transformation = false;
  std::uint32_t blend_mode = blending_use_in_blending;
  bool ignore_blending = false;
  bool normal_based_blending = false;
  bool normal_culling = false;
  bool normal_invert = false;
  bool tex_repeat = false;
  bool swap_zy = false;
  bool shadow_check = true;
  bool center_pivot = true;
  bool splitting = false;
  bool use_alpha = false;
  std::uint32_t display_mode = display_projection_surface;
  std::uint32_t hierarchy_mode = 0;
  // "default", what an empty saved name reads back as, so that a new
  // object saves and loads unchanged.
  std::string calibration_texture_name = "default";
  double visibility = 1.0;
  math::quad canvas_quad = math::quad::make_unit();

 private:
  bool read_element(std::istream& in, const std::string& token, bool older);
};

}  // namespace oxel::sg
