#pragma once

#include <cstdint>
#include <vector>
#include <istream>
#include <ostream>

#include "kernels/cuda/particle_records.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/graph/scene_graph_listener.h"
#include "oxel/math/matrix.h"
#include "oxel/physics/particle/particle_module.h"
#include "platform/cuda/gl_interop.h"

namespace oxel::sg {
class mesh_model;
}

namespace oxel::physics::particle {

// "CUDA Texture": reads the texture on input 1 back every frame into a pixel
// buffer shared with the kernels, which list its texels that pass the filter
// ("None", "Threshold", "Distance", or "Depth" for 16-bit depth pictures)
// with their colours and positions, published as "CUDA Texture" data.
class particle_texture_source : public particle_source_module {
 public:
  particle_texture_source();
  ~particle_texture_source() override;
  int get_type() const override { return particle_module_type::texture_source; }
  bool is_type(int t) const override { return t == get_type() || particle_source_module::is_type(t); }
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

  // Unregisters the buffer, deletes it and frees the texture data.
  void release_everything();

  const cuda_kernels::particle_texture_data& get_texture_data() const { return texture_data_; }
  // Filter modes: 0 None, 1 Threshold, 2 Distance, 3 Depth.
  cuda_kernels::particle_texture_filter_data filter;

 private:
  // Visibility and labels of the filter's parameters for its mode.
  void show_parameters_of_mode();

  gl::framebuffer framebuffer_;
  unsigned pixel_buffer_ = 0;
  platform::cuda::graphics_resource resource_ = nullptr;
  cuda_kernels::particle_texture_data texture_data_;
};

// "CUDA Primitive": a scene primitive's surface as world-space triangles,
// rebuilt every frame from the primitive on input 2; with a "CUDA Texture" on
// input 0 the texture's listed texels also get the world position of the
// surface point their texture coordinates name.
class particle_primitive_source : public particle_source_module, public graph::scene_graph_listener {
 public:
  ~particle_primitive_source() override;
  int get_type() const override { return particle_module_type::primitive_source; }
  bool is_type(int t) const override { return t == get_type() || particle_source_module::is_type(t); }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void process(float dt) override;

  // Builds the world-space triangles of a mesh: fans of its faces, or a tiny
  // triangle facing +z per vertex of a point set; none for an empty model.
  static std::vector<cuda_kernels::cuda_triangle> build_surface(const sg::mesh_model& model,
                                                                const math::matrix<4, 4, double>& world);
  // Releases the surface and the texture path.
  void release_everything();
  void release_texture_path();

  const cuda_kernels::cuda_primitive& get_primitive() const { return primitive_; }
  const cuda_kernels::particle_texture_data& get_texture_data() const { return texture_data_; }

 private:
  void clear_surface();
  // Draws the model flattened into its texture layout, each texel holding
  // its surface point's encoded position, and reads it into the buffer.
  void render_uv_layout(const sg::mesh_model& model, std::uint32_t width, std::uint32_t height);

  cuda_kernels::cuda_primitive primitive_;
  unsigned pixel_buffer_ = 0;
  platform::cuda::graphics_resource resource_ = nullptr;
  cuda_kernels::particle_texture_data texture_data_;
  gl::framebuffer uv_framebuffer_;
  gl::texture_rectangle uv_texture_;
  gl::cg::vertex_program uv_vertex_;
  gl::cg::fragment_program uv_fragment_;
};

}  // namespace oxel::physics::particle
