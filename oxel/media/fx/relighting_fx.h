#pragma once

#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/sg/primitive.h"

namespace oxel::media::fx {

// The "relighting" effect: the scene's geometry lit from a chosen eye
// primitive by a chosen light primitive, from its two input pictures, with
// optional shadows of a chosen primitive. Its parameters and panel are here;
// it draws nothing without a scene and two valid inputs.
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
  void free_gl() override { first_picture.reset(); }
  void render(int width, int height) override;
  void build_panel(oglui::container& panel, bool single_column) override;
  // The three primitive combos list the scene's primitives.
  void refresh_parameter_choices() override;

 private:
  // Draws the caster's distances from the light into the first picture
  // (the shadow map); false when the shadow programs are missing.
  bool draw_shadow_map(const sg::primitive& caster, const sg::vector3& light_pos, float depth_factor);

  gl::texture_rectangle first_picture;
  gl::framebuffer framebuffer;
  gl::texture_rectangle second_picture;
};

}  // namespace oxel::media::fx
