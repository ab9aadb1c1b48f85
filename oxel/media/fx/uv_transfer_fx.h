#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::sg {
class mesh_model;
}  // namespace oxel::sg

namespace oxel::media::fx {

// The "uv_transfer" effect: a picture laid out for the texture coordinates
// of one model of the model library ("model_A") is re-laid for those of
// another ("model_B"). Every corner of the triangle list takes A's texture
// coordinate as texture coordinate and B's as position; the list is drawn
// into a multisampled framebuffer of its own ("Quality") and the result over
// the output.
class uv_transfer_fx : public light_fx {
 public:
  struct vertex {
    std::array<float, 2> tex_coord;
    std::array<float, 3> normal;
    std::array<float, 3> position;
  };

  uv_transfer_fx();
  ~uv_transfer_fx() override;
  static std::string get_display_name() { return "uv_transfer"; }

  void init_gl() override {}
  void free_gl() override;
  void render(int width, int height) override;
  void build_panel(oglui::container& panel, bool single_column) override;
  void refresh_parameter_choices() override;

  // Empties the list, then walks the facets of both models in step: three
  // vertices per triangle (polygons as fans). Both texture coordinate lists
  // must be non-empty and of one size, else the list stays empty.
  void build_transfer_mesh(const sg::mesh_model& model_a_mesh, const sg::mesh_model& model_b_mesh);
  const std::vector<vertex>& get_transfer_mesh() const { return transfer_mesh; }
  // The sample count the framebuffer is made with: "Quality" held to what the
  // GL offers (one log line when it is more).
  int get_sample_count() const;
  const gl::framebuffer* get_framebuffer() const { return framebuffer.get(); }

 private:
  std::unique_ptr<gl::framebuffer> framebuffer;
  gl::texture_rectangle target;
  std::vector<vertex> transfer_mesh;
  std::uint32_t model_a = 0;
  std::uint32_t model_b = 0;
};

}  // namespace oxel::media::fx
