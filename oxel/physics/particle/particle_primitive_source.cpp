/*
 * Turns a scene primitive into data that particle kernels can use: a list of world-space triangles
 * on the device and, if a texture is connected, per-texel data tied to the primitive's surface.
 * process drives it all: it looks up the primitive, rebuilds the triangles, publishes them on
 * output slot 1, and then goes on to the texture part, which may end early and leave the triangles
 * as the only output. The published graph data points at members of this module, so those members
 * must stay in place while consumers use them. GL and CUDA share one pixel buffer, which is
 * registered after it is created and unregistered before it is deleted.
 */
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kernels/cuda/device_buffers.h"
#include "kernels/cuda/particle_entry_points.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_module.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"
#include "oxel/physics/particle/particle_sources.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "platform/cuda/memory.h"

namespace oxel::physics::particle {
namespace {

namespace pc = platform::cuda;
using cuda_kernels::float3;
using matrix4 = math::matrix<4, 4, double>;
using point = math::vector<3, double>;

constexpr const char* primitive_source_file = "oxel/physics/particle/particle_primitive_source_impl";
constexpr float uv_clamp_value = 10000.0f;

// Multiplies by the full 4x4 matrix with the point's fourth coordinate taken as 1, then divides by
// w. A w of 0 is replaced by 1 so that the division can't produce infinities. The sums are done in
// double and narrowed only at the end.
float3 transformed(const matrix4& m, const point& p) {
  double out[4];
  for (int r = 0; r < 4; ++r) out[r] = m(r, 0) * p[0] + m(r, 1) * p[1] + m(r, 2) * p[2] + m(r, 3);
  const double w = out[3] != 0.0 ? out[3] : 1.0;
  return {static_cast<float>(out[0] / w), static_cast<float>(out[1] / w), static_cast<float>(out[2] / w)};
}

float3 sub(const float3& a, const float3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The triangle with its unit normal; false when its corners span no area.
bool make_triangle(const float3& a, const float3& b, const float3& c, cuda_kernels::cuda_triangle& t) {
  // The normal is the cross product of the two edges from a, so the corner order decides which
  // side it points to: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). For a zero length the function
  // returns before the division and leaves t untouched.
  const float3 u = sub(b, a);
  const float3 v = sub(c, a);
  const float3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (length == 0.0f) return false;
  t = {};
  t.a = a;
  t.b = b;
  t.c = c;
  t.normal = {n.x / length, n.y / length, n.z / length};
  return true;
}

void log_unregister_failure(pc::result r) {
  log_error.begin_message("Particle System")
      << "cudaGraphicsUnregisterResource for particles texture source failed. Error :" << static_cast<int>(r)
      << log_end;
}

}  // namespace

// Deleting the pixel buffer is a GL call, so the context that owns it must be current when the
// module is destroyed.
particle_primitive_source::~particle_primitive_source() { release_everything(); }

// process finds its slots by these ids: 2 for the primitive, 1 for the output. Changing an id here
// means changing it there too.
void particle_primitive_source::create_slots() {
  input_slots.emplace_back(2, graph::graph_data_type::primitive,
                           graph::get_data_type_name(graph::graph_data_type::primitive), "", false, true);
  input_slots.emplace_back(0, particle_data_type::cuda_texture,
                           get_particle_data_type_name(particle_data_type::cuda_texture), "", false, true);
  output_slots.emplace_back(1, particle_data_type::cuda_primitive,
                            get_particle_data_type_name(particle_data_type::cuda_primitive), "", true, true);
}

std::vector<cuda_kernels::cuda_triangle> particle_primitive_source::build_surface(const sg::mesh_model& model,
                                                                                  const matrix4& world) {
  std::vector<cuda_kernels::cuda_triangle> out;
  // Facets take priority. A model that has facets, but none that yields a triangle, returns an
  // empty list and does not fall back to the vertices below.
  if (model.get_facet_count() > 0) {
    for (std::int32_t f = 0; f < model.get_facet_count(); ++f) {
      if (!model.is_valid_index(f)) continue;
      const std::vector<std::int32_t> ring = model.get_facet_vertices(f);
      if (ring.size() < 3) continue;
      const float3 first = transformed(world, model.get_vertex_position(ring[0]));
      // Each facet is cut into a fan around its first vertex, so n corners give up to n - 2
      // triangles: the ring 0, 1, 2, 3 becomes (0,1,2) and (0,2,3). A fan matches the facet only
      // if the ring is convex. Triangles without area are dropped, as they have no normal.
      for (std::size_t k = 2; k < ring.size(); ++k) {
        cuda_kernels::cuda_triangle t;
        if (make_triangle(first, transformed(world, model.get_vertex_position(ring[k - 1])),
                          transformed(world, model.get_vertex_position(ring[k])), t))
          out.push_back(t);
      }
    }
    return out;
  }
  // A model without facets, such as a point cloud, gets one tiny right triangle per vertex, so
  // that it still has a surface. The offsets are added after the transform, so the legs stay 0.001
  // world units long at any scale and the normal is the world's z axis.
  constexpr float side = 0.001f;
  for (std::int32_t v = 0; v < model.get_element_count(); ++v) {
    const float3 p = transformed(world, model.get_vertex_position(v));
    cuda_kernels::cuda_triangle t;
    t.a = p;
    t.b = {p.x + side, p.y, p.z};
    t.c = {p.x, p.y + side, p.z};
    t.normal = {0.0f, 0.0f, 1.0f};
    out.push_back(t);
  }
  return out;
}

void particle_primitive_source::clear_surface() {
  // Resetting the whole struct after the free also puts the count back to 0 and the pointer to
  // null, so data already published through &primitive_ reads as an empty surface.
  cuda_kernels::free_device_buffer(primitive_.triangles);
  primitive_ = {};
}

// Undoes the texture part in the reverse order of its set-up and can be called when only some of
// it exists. The CUDA registration goes first because it refers to the GL buffer. A failed
// unregister is logged and the handle dropped all the same. With pixel_buffer_ at 0, the next
// process call that has a texture builds everything anew.
void particle_primitive_source::release_texture_path() {
  if (resource_ != nullptr) {
    if (const pc::result r = pc::graphics_unregister_resource(resource_); r != pc::result::success)
      log_unregister_failure(r);
    resource_ = nullptr;
  }
  if (pixel_buffer_ != 0) {
    glDeleteBuffers(1, &pixel_buffer_);
    pixel_buffer_ = 0;
  }
  cuda_kernels::free_particle_texture_data_gpu(texture_data_);
}

void particle_primitive_source::release_everything() {
  clear_surface();
  release_texture_path();
}

// Draws the model into a float texture of the given size and copies the result into pixel_buffer_,
// which must already hold width * height * 12 bytes. Texels the model doesn't cover keep the clear
// value of 0 in all three channels.
void particle_primitive_source::render_uv_layout(const sg::mesh_model& model, std::uint32_t width,
                                                 std::uint32_t height) {
  uv_texture_.allocate(static_cast<int>(width), static_cast<int>(height), GL_RGB32F);
  uv_framebuffer_.bind();
  uv_framebuffer_.attach_texture(uv_texture_, 0);
  uv_framebuffer_.push_viewport(0, 0, static_cast<int>(width), static_cast<int>(height));
  if (!uv_vertex_.is_loaded()) uv_vertex_.load(media::fx::swap_uv_3d_shader_source, "swap_uv_3d_vp");
  if (!uv_fragment_.is_loaded()) uv_fragment_.load(media::fx::swap_uv_3d_shader_source, "swap_uv_3d_fp");
  uv_vertex_.set_parameter_1f(0, uv_clamp_value);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The projection maps the unit square onto the whole target: in a 1024 by 512 texture, the point
  // (0.5, 0.25) falls on pixel (512, 128).
  glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE);
  uv_vertex_.bind();
  uv_fragment_.bind();
  model.draw();
  uv_fragment_.unbind();
  uv_vertex_.unbind();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // Read back: RGB floats, one texel after the other.
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // While a pack buffer is bound, glReadPixels takes its last argument as an offset into that
  // buffer, so nullptr means its start and the data never passes through host memory.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, pixel_buffer_);
  GLint pack_alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
  // An alignment of 1 keeps the rows tightly packed. With 8, a row of 5 texels would grow from 60
  // to 64 bytes and every later row would be shifted. The earlier setting is put back after the
  // read.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGB, GL_FLOAT, nullptr);
  glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  uv_framebuffer_.pop_viewport();
  uv_framebuffer_.detach_texture(0);
  uv_framebuffer_.unbind();
}

// Runs the whole chain on each call. The triangles are rebuilt every time because they are stored
// in world space and go stale when the primitive moves or its mesh changes.
void particle_primitive_source::process(float /*dt*/) {
  sg::scene_graph* scene = graph::get_scene_graph();
  if (scene == nullptr) {
    release_everything();
    return;
  }
  std::int32_t id = -1;
  // Only the id is taken from the input; the primitive and its model are then looked up in the
  // scene. An id of -1, an unknown primitive or a missing model all release the device data.
  if (const graph::graph_slot* in = find_input(2); in != nullptr && in->value)
    if (const auto* p = dynamic_cast<const graph::graph_primitive_data*>(in->value.get()); p && p->primitive)
      id = p->primitive->get_id();
  sg::primitive* primitive = id >= 0 ? scene->get_primitive(id) : nullptr;
  const sg::mesh_model* model = primitive != nullptr ? scene->get_primitive_model(id) : nullptr;
  if (primitive == nullptr || model == nullptr) {
    release_everything();
    return;
  }
  const matrix4 world = scene->get_primitive_transform(id);
  clear_surface();
  const std::vector<cuda_kernels::cuda_triangle> triangles = build_surface(*model, world);
  if (!triangles.empty()) {
    const std::size_t bytes = sizeof(cuda_kernels::cuda_triangle) * triangles.size();
    primitive_.triangles = static_cast<cuda_kernels::cuda_triangle*>(cuda_kernels::allocate_device_bytes(bytes));
    // If the allocation fails, the pointer stays null and the count stays 0, so the two always
    // agree.
    if (primitive_.triangles != nullptr) {
      primitive_.triangle_count = static_cast<std::uint32_t>(triangles.size());
      pc::memcpy_host_to_device(reinterpret_cast<pc::device_ptr>(primitive_.triangles), triangles.data(), bytes);
    }
  }
  primitive_.bounding_center = transformed(world, model->get_center());
  const sg::vector3 scale = primitive->get_scale();
  // The model's radius is scaled by its largest axis, so that the sphere also covers the most
  // stretched direction: scale (1, 3, 2) and radius 0.5 give 1.5.
  const double largest = std::max({scale[0], scale[1], scale[2]});
  primitive_.bounding_radius = static_cast<float>(largest * model->get_radius());
  // The surface is published alone first, since each early return below leaves this value in
  // place. When the texture part succeeds, the last step replaces it with one that carries both.
  for (graph::graph_slot& s : output_slots)
    if (s.slot_id == 1) s.value = std::make_shared<particle_primitive_graph_data>(&primitive_);

  const cuda_kernels::particle_texture_data* incoming = get_input_texture_data();
  if (incoming == nullptr || incoming->width == 0 || incoming->height == 0) {
    release_texture_path();
    return;
  }
  const std::uint32_t width = incoming->width;
  const std::uint32_t height = incoming->height;
  // The buffers are kept from call to call and rebuilt only when the texture size changes or there
  // is no buffer yet. The pixel buffer takes 12 bytes per texel, three floats: 640 by 480 needs
  // 3,686,400 bytes.
  if (width != texture_data_.width || height != texture_data_.height || pixel_buffer_ == 0) {
    release_texture_path();
    glGenBuffers(1, &pixel_buffer_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pixel_buffer_);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * 12, nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!cuda_kernels::alloc_particle_texture_data_gpu(texture_data_, width, height)) {
      log_error.begin_message("Particle System")
          << "alloc_particle_texture_data_gpu of module '" << get_module_name() << "' : failed." << log_end;
      release_texture_path();
      return;
    }
    if (pc::graphics_gl_register_buffer(resource_, pixel_buffer_, pc::register_flags_none) != pc::result::success) {
      // The handle is cleared after a failed registration, so that release_texture_path does not
      // try to unregister it.
      resource_ = nullptr;
      log_error.begin_message("Particle System")
          << "cudaGraphicsGLRegisterBuffer of module '" << get_module_name() << "' : failed." << log_end;
      release_texture_path();
      return;
    }
  }
  const std::size_t texels = static_cast<std::size_t>(width) * height;
  // Arrays that are null on either side are skipped, so an input that lacks one of them is still
  // accepted.
  const auto copy = [](const void* from, void* to, std::size_t bytes) {
    if (from != nullptr && to != nullptr)
      pc::memcpy_device_to_device(reinterpret_cast<pc::device_ptr>(to), reinterpret_cast<pc::device_ptr>(from), bytes);
  };
  copy(incoming->colors, texture_data_.colors, texels * sizeof(cuda_kernels::uchar4));
  copy(incoming->positions, texture_data_.positions, texels * sizeof(float3));
  copy(incoming->valid_count, texture_data_.valid_count, sizeof(std::uint32_t));
  copy(incoming->valid_indices, texture_data_.valid_indices, texels * sizeof(std::uint32_t));
  // The layout has to be in the pixel buffer before the kernel below runs, because the kernel gets
  // that buffer through resource_.
  render_uv_layout(*model, width, height);
  // The upper three rows of the world matrix, row by row. The element at row r and column c goes
  // to r * 4 + c, so the translation ends up in 3, 7 and 11.
  float transform[12];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) transform[r * 4 + c] = static_cast<float>(world(r, c));
  cuda_kernels::particle_primitive_source_init_texture_data_entry_point(resource_, texture_data_, transform);
  for (graph::graph_slot& s : output_slots)
    if (s.slot_id == 1) s.value = std::make_shared<particle_primitive_graph_data>(&primitive_, &texture_data_);
}

void particle_primitive_source::write(std::ostream& out) const {
  out << "<particle_primitive_source>\n<base>\n";
  particle_source_module::write(out);
  out << "\n</base>\n</particle_primitive_source>\n";
}

void particle_primitive_source::read(std::istream& in) {
  read_particle_element(in, "particle_primitive_source",
                        {{"<base>", [this](std::istream& s) { particle_source_module::read(s); }}});
}

}  // namespace oxel::physics::particle
