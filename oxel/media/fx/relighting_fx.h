#pragma once

#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/sg/primitive.h"

namespace oxel::media::fx {

// The "relighting" effect: relights the texture of the factory's current
// object (input 0 its colour, input 1 its normal map) with a point light at
// a chosen primitive, a specular highlight towards a chosen eye primitive
// and shadows of a chosen subtree through an omnidirectional shadow map
// around the light, and writes the result in the object's texture space.
// It draws nothing without a scene and two valid inputs.
class relighting_fx : public light_fx {
 public:
  static constexpr int light_primitive_id = 3;
  static constexpr int shadow_primitive_id = 4;
  static constexpr int eye_primitive_id = 6;
  static constexpr int panel_window_offset = 90;

  relighting_fx();
  ~relighting_fx() override;
  static std::string get_display_name() { return "relighting"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  // The shadow map and its framebuffer live as long as the effect.
  void free_gl() override {}
  void render(int width, int height) override;
  void build_panel(oglui::container& panel, bool single_column) override;
  // The three primitive combos list the scene's primitives.
  void refresh_parameter_choices() override;

  // The height of the shadow map for "shadows_quality": 2^q x 256, and 256
  // for a value outside 0 to 5; the map is twice as wide.
  static int shadow_map_side(double quality);
  const gl::texture_rectangle& get_shadow_map() const { return shadow_map; }

 private:
  // Draws the casters' distances from the light, over the factor, into the
  // shadow map: each object once per hemisphere.
  void draw_shadow_map(const std::vector<sg::primitive*>& casters, int side, float factor);

  gl::framebuffer shadow_framebuffer;
  gl::texture_rectangle shadow_map;
  sg::vector3 light_position{0.0, 0.0, 0.0};
};

}  // namespace oxel::media::fx
