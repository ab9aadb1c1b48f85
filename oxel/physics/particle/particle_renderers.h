#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <istream>
#include <ostream>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/callback_list.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/texture.h"
#include "oxel/physics/particle/particle_module.h"
#include "oxel/queued_notification_listener.h"
#include "platform/cuda/gl_interop.h"

namespace oxel::physics::particle {

// The last module of a particle graph: the kernels write the incoming
// clusters' particles into a GL vertex buffer shared with the kernels, and
// the renderer draws it through a linked camera's view into a texture it
// offers on output 1. A scene's particle system draws it too (render_3d).
class particle_renderer : public particle_processing_module {
 public:
  ~particle_renderer() override;
  int get_type() const override { return particle_module_type::renderer; }
  bool is_type(int type_id) const override {
    return type_id == particle_module_type::renderer || particle_processing_module::is_type(type_id);
  }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  // Releases the vertex buffer and its registration.
  void release() override;
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;

  // A buffer for `count` particles (registered with the kernels); 0 or a
  // failure leaves none. The same count keeps the buffer.
  void resize_vertex_buffer(std::int32_t count);
  void release_vertex_buffer();
  // Sizes the buffer to the clusters and lets the kernels write them.
  virtual void fill_vertex_buffer(const std::vector<cuda_kernels::particle_cluster>& clusters, float module_time,
                                  float step) = 0;
  // Draws the buffer in the current GL matrices.
  virtual void draw(float opacity, float brightness, float contrast) = 0;
  // Draws in a scene: through the camera's view when one is given.
  void render_3d(sg::virtual_camera* camera, double opacity, double brightness_factor, double alpha_factor);

  std::int32_t get_particle_count() const { return particle_count_; }
  platform::cuda::graphics_resource get_cuda_resource() const { return cuda_resource_; }
  const gl::texture_rectangle& get_target() const { return target_; }

 protected:
  // Vertices per particle and their size.
  virtual std::uint32_t vertices_per_particle() const = 0;
  virtual bool allocate_vertices(std::uint32_t count) = 0;
  virtual GLuint vertex_buffer() const = 0;
  virtual void release_vertices() = 0;
  virtual const char* what() const = 0;
  // The vertex offset of each cluster: the capacities before it.
  static std::vector<std::int32_t> cluster_offsets(const std::vector<cuda_kernels::particle_cluster>& clusters,
                                                   std::int32_t& total);

  std::int32_t particle_count_ = 0;
  platform::cuda::graphics_resource cuda_resource_ = nullptr;
  gl::texture_rectangle target_;
  gl::framebuffer framebuffer_{4};
};

class particle_point_renderer : public particle_renderer {
 public:
  ~particle_point_renderer() override;
  int get_type() const override { return particle_module_type::point_renderer; }
  bool is_type(int t) const override { return t == get_type() || particle_renderer::is_type(t); }
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void fill_vertex_buffer(const std::vector<cuda_kernels::particle_cluster>& clusters, float module_time,
                          float step) override;
  void draw(float opacity, float brightness, float contrast) override;
  // One light per scene object linked on "(Lights)", in link order: its
  // world position, its two lighting colours and its light intensity.
  std::vector<cuda_kernels::particle_light_data> collect_lights() const;

  float point_size = 1.0f;
  std::int32_t blending_mode = 0;
  float smoothness = 0.0f;
  float brightness = 1.0f;

 protected:
  std::uint32_t vertices_per_particle() const override { return 1; }
  bool allocate_vertices(std::uint32_t count) override { return vertices_.allocate(count, GL_DYNAMIC_DRAW); }
  GLuint vertex_buffer() const override { return vertices_.get_buffer_id(); }
  void release_vertices() override { vertices_.release(); }
  const char* what() const override { return "point"; }

 private:
  gl::gl_vertex_array<gl::vertex_c4f_v3f> vertices_{true};
};

class particle_trail_renderer : public particle_renderer {
 public:
  ~particle_trail_renderer() override;
  int get_type() const override { return particle_module_type::trail_renderer; }
  bool is_type(int t) const override { return t == get_type() || particle_renderer::is_type(t); }
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_auto_parameters() override;
  void fill_vertex_buffer(const std::vector<cuda_kernels::particle_cluster>& clusters, float module_time,
                          float step) override;
  void draw(float opacity, float brightness, float contrast) override;

  float line_width = 1.0f;
  std::int32_t blending_mode = 0;
  float brightness = 1.0f;

 protected:
  std::uint32_t vertices_per_particle() const override { return 2; }
  bool allocate_vertices(std::uint32_t count) override { return vertices_.allocate(count, GL_DYNAMIC_DRAW); }
  GLuint vertex_buffer() const override { return vertices_.get_buffer_id(); }
  void release_vertices() override { vertices_.release(); }
  const char* what() const override { return "trail"; }

 private:
  gl::gl_vertex_array<gl::vertex_c4f_v3f> vertices_{true};
};

// How a clip's frames are laid out on a sprite sheet: `columns` x `rows`
// tiles of `tile_width` x `tile_height` pixels, frame k at column k % columns
// of row k / columns. All zero for a clip without size or frames.
struct sprite_sheet_layout {
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::int32_t tile_width = 0;
  std::int32_t tile_height = 0;
  std::int32_t sheet_width() const { return columns * tile_width; }
  std::int32_t sheet_height() const { return rows * tile_height; }
};
// The columns follow the frames' aspect so that the sheet is about square;
// each tile is at most a frame and the sheet at most `resolution` a side.
sprite_sheet_layout plan_sprite_sheet(std::int32_t frame_width, std::int32_t frame_height, std::int32_t frames,
                                      std::int32_t resolution);

// Textured quads: each particle plays the sheet of its sprite slot (frames
// by age) or, without one, shows its colour; turned to face the linked
// camera ("Billboard Rendering") and toward its motion ("Velocity
// Rotation"), clipped to the "Rendering Viewport" part of the view. The
// sheets are made from clips of the media library; the renderer follows the
// playlist tasks (a renamed playlist keeps being its playlist).
class particle_sprite_renderer : public particle_renderer, public queued_notification_listener {
 public:
  static constexpr int slot_count = 8;
  particle_sprite_renderer();
  ~particle_sprite_renderer() override;
  int get_type() const override { return particle_module_type::sprite_renderer; }
  bool is_type(int t) const override { return t == get_type() || particle_renderer::is_type(t); }
  // The refresh hook: the "Playlist" choices from the media library's
  // playlists, the sprite choices from the media of the chosen playlist.
  void update_editable_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_auto_parameters() override;
  // Takes the media tasks' notifications first (on the graph's thread), and
  // makes the sheets that could not be made when their names were read.
  void process(float dt) override;
  void fill_vertex_buffer(const std::vector<cuda_kernels::particle_cluster>& clusters, float module_time,
                          float step) override;
  void draw(float opacity, float brightness, float contrast) override;
  // Empties a slot: no sheet, no name, zero sheet data (also on the device).
  void clear_sprite_slot(int index);
  // Makes slot `index`'s sheet from the named clip of the media library; the
  // slot keeps the name whether or not a sheet could be made. A clip that a
  // task holds, one the library does not hold (yet) and a load without a GL
  // context are tried again by a later step.
  void load_sprite(int index, const std::string& media_name);
  // A media item changed: every slot that names it is loaded again (the
  // media library's callback hands this to the main thread).
  void reload_sprites_named(const std::string& media_name);
  bool is_sprite_pending(int index) const { return pending_[static_cast<std::size_t>(index)]; }
  // The quads' transformation: the identity, or with billboards the camera's
  // rotation into the world.
  cuda_kernels::particle_sprite_render_transformation get_transformation() const;
  const std::array<std::string, slot_count>& get_sprite_names() const { return sprite_names_; }
  const cuda_kernels::particle_sprite_data* get_device_sprite_slots() const { return device_sprite_slots_; }
  const cuda_kernels::particle_sprite_data& get_sprite_slot(int index) const {
    return sprite_slots_[static_cast<std::size_t>(index)];
  }
  const gl::texture_rectangle& get_sprite_sheet(int index) const {
    return sprite_textures_[static_cast<std::size_t>(index)];
  }
  void process_notification_object(const notifier* sender,
                                   const std::shared_ptr<notification_object>& payload) override;

  bool billboard = true;
  float velocity_rotation = 0.0f;
  std::int32_t blending_mode = 0;
  std::int32_t texture_resolution = 1024;
  std::string playlist = "All Playback Media";
  // x, y, width, height as fractions of the view.
  std::array<float, 4> rendering_viewport{0.0f, 0.0f, 1.0f, 1.0f};

 protected:
  std::uint32_t vertices_per_particle() const override { return 4; }
  bool allocate_vertices(std::uint32_t count) override { return vertices_.allocate(count, GL_DYNAMIC_DRAW); }
  GLuint vertex_buffer() const override { return vertices_.get_buffer_id(); }
  void release_vertices() override { vertices_.release(); }
  const char* what() const override { return "sprite"; }

 private:
  void copy_slots_to_device();
  // Sheets are made only with a media library and both sprite tables.
  bool can_load_sprites() const;
  void reload_sprites();
  // Registers on the current media library's callback list (once per library).
  void follow_media_library();

  gl::gl_vertex_array<gl::vertex_c4f_t3f_v3f> vertices_{true};
  std::array<gl::texture_rectangle, slot_count> sprite_textures_;
  std::array<std::string, slot_count> sprite_names_;
  std::array<cuda_kernels::particle_sprite_data, slot_count> sprite_slots_{};
  cuda_kernels::particle_sprite_data* device_sprite_slots_ = nullptr;
  std::array<bool, slot_count> pending_{};
  // While a record is read its parameter records load nothing: the reader
  // loads each named sprite once, after the record.
  bool reading_ = false;
  // The media library's callback, and whether the renderer still exists
  // when a job it posted to the main thread runs.
  std::unique_ptr<callback_handle> media_callback_;
  const void* followed_library_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oxel::physics::particle
