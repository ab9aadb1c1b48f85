/*
 * Draws particles as points, trails or sprites from GL vertex buffers that CUDA kernels fill. In
 * the base class, apply has the concrete class size and fill its buffer and, if a camera is
 * connected, draws it into a texture for output slot 1. render_3d draws the same buffer into the
 * current target, so it shows what the last apply left there. A particle_count_ above 0 means that
 * the buffer exists and is registered with CUDA. Sprites also keep a slot table on the host, whose
 * device copy has to be uploaded after a change.
 */
#include "oxel/physics/particle/particle_renderers.h"

#include <GL/glew.h>

#include <cmath>
#include <memory>
#include <string>

#include "kernels/cuda/device_buffers.h"
#include "kernels/cuda/particle_entry_points.h"
#include "oxel/assert.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_data.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/particles/particle_shaders.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/xml_utils.h"
#include "platform/cuda/memory.h"
#include "platform/window/window.h"

namespace oxel::physics::particle {
namespace {

namespace pc = platform::cuda;

constexpr const char* renderer_source = "oxel/physics/particle/particle_renderer_impl";
constexpr const char* point_source = "oxel/physics/particle/particle_point_renderer_impl";
constexpr const char* trail_source = "oxel/physics/particle/particle_trail_renderer_impl";
constexpr const char* sprite_source = "oxel/physics/particle/particle_sprite_renderer_impl";

// The GL states a draw changes, saved for the draw and restored after it.
class saved_states {
 public:
  // Each group covers something the draws set: blending and the depth test, the enable flags, the
  // point size, the line width and the current colour. Pushes and pops must nest, so a draw that
  // pushes more of its own has to pop it before this object goes out of scope.
  saved_states() {
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_CURRENT_BIT |
                 GL_DEPTH_BUFFER_BIT);
  }
  ~saved_states() { glPopAttrib(); }
  saved_states(const saved_states&) = delete;
  saved_states& operator=(const saved_states&) = delete;
};

// "Mix" blends over what is there, "Add" adds to it.
void set_blending(std::int32_t blending_mode) {
  glEnable(GL_BLEND);
  // Without the depth test nothing is written to the depth buffer either, so particles are not
  // hidden by earlier geometry and do not hide each other.
  glDisable(GL_DEPTH_TEST);
  // Other modes keep the blend function that was set.
  if (blending_mode == 1) glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  else if (blending_mode == 0) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The size or width after the booster's size modifier.
float boosted_size(float size, const cuda_kernels::particle_booster_data* booster) {
  // Modifier 0 multiplies and 1 replaces: a size of 4 with a booster value of 1.5 becomes 6 or
  // 1.5. Any other modifier, or no booster at all, leaves the size as it is.
  if (booster == nullptr) return size;
  if (booster->size_modifier == 0) return size * booster->size_value;
  if (booster->size_modifier == 1) return booster->size_value;
  return size;
}

std::vector<auto_parameter_selection::item> blending_choices() { return {{0, "Mix"}, {1, "Add"}}; }

void show_selected(auto_parameter_selection& s) {
  // The panel shows selected_name, so it has to follow value. A value that is not among the items
  // keeps the earlier name.
  for (const auto& item : s.items)
    if (item.value == s.value) s.selected_name = item.name;
}

// The programs are compiled once and shared by every renderer; again when
// the drawing context is another one (program objects belong to theirs).
gl::cg::fragment_program& shared_program(const std::string& text, const char* entry) {
  struct compiled {
    std::string entry;
    platform::window::context_handle context;
    std::unique_ptr<gl::cg::fragment_program> program;
  };
  static std::vector<compiled> programs;
  const platform::window::context_handle current = platform::window::get_current_context();
  for (compiled& c : programs) {
    // Only the entry name is compared, not the shader text, so two different programs must not
    // share an entry name.
    if (c.entry != entry) continue;
    if (c.context != current) {
      c.program = std::make_unique<gl::cg::fragment_program>();
      c.program->load(particles::particle_program_text(text), entry);
      c.context = current;
    }
    return *c.program;
  }
  auto program = std::make_unique<gl::cg::fragment_program>();
  program->load(particles::particle_program_text(text), entry);
  programs.push_back({entry, current, std::move(program)});
  // The reference points at the program object, not at the vector's element, so it survives the
  // vector growing. It ends when the same entry is loaded again for another context, so callers
  // fetch the program at each draw and don't keep it. A program that failed to load stays in the
  // list and is not tried again in the same context.
  return *programs.back().program;
}

}  // namespace

// ---- The base ----

particle_renderer::~particle_renderer() {
  // The destructors of the three concrete renderers call release_vertex_buffer first, so for them
  // the handle is already null when control gets here.
  if (cuda_resource_ != nullptr) pc::graphics_unregister_resource(cuda_resource_);
  cuda_resource_ = nullptr;
}

void particle_renderer::write(std::ostream& out) const {
  out << "<particle_renderer>\n<base>\n";
  particle_processing_module::write(out);
  out << "\n</base>\n</particle_renderer>\n";
}

void particle_renderer::read(std::istream& in) {
  read_particle_element(in, "particle_renderer",
                        {{"<base>", [this](std::istream& s) { particle_processing_module::read(s); }}});
}

void particle_renderer::create_slots() {
  const auto particle_slot = [](std::int32_t id, std::int32_t type, bool multiple) {
    return graph::graph_slot(id, type, get_particle_data_type_name(type), "", multiple, true);
  };
  // The ids are fixed points for the rest of the code: apply looks up slot 1 for its output
  // texture. The cluster input accepts several connections, the booster input just one.
  input_slots.push_back(particle_slot(1000000, particle_data_type::particle_cluster, true));
  input_slots.push_back(graph::graph_slot::of_type(2, graph::graph_data_type::virtual_camera, "", false));
  input_slots.push_back(particle_slot(0, particle_data_type::booster_data, false));
  output_slots.push_back(graph::graph_slot::of_type(1, graph::graph_data_type::texture, "", true));
}

void particle_renderer::release() {
  particle_processing_module::release();
  release_vertex_buffer();
}

void particle_renderer::release_vertex_buffer() {
  // CUDA lets go of the buffer before the vertices are released, since the registration refers to
  // the GL buffer. The count of 0 makes draw and render_3d do nothing and makes the next resize
  // start from scratch.
  if (cuda_resource_ != nullptr) pc::graphics_unregister_resource(cuda_resource_);
  cuda_resource_ = nullptr;
  release_vertices();
  particle_count_ = 0;
}

// Brings the buffer to room for count particles, each with vertices_per_particle() vertices. An
// unchanged count keeps the buffer and its registration, which is the usual case from frame to
// frame. A count of 0 just releases it.
void particle_renderer::resize_vertex_buffer(std::int32_t count) {
  if (count == particle_count_) return;
  release_vertex_buffer();
  if (count <= 0) return;
  bool ok = allocate_vertices(static_cast<std::uint32_t>(count) * vertices_per_particle()) && vertex_buffer() != 0;
  if (ok) {
    std::uint64_t free_bytes = 0;
    std::uint64_t total_bytes = 0;
    // The check comes after the allocation, so it sees what is really left: below 5 percent free,
    // the new buffer is given up again. With 8000 MB in total and 300 MB free the share is 0.0375,
    // which counts as a failure. Two zeros, as when the query fails, are refused too.
    pc::mem_get_info(free_bytes, total_bytes);
    ok = free_bytes != 0 && total_bytes != 0 &&
         static_cast<double>(free_bytes) / static_cast<double>(total_bytes) >= 0.05;
  }
  if (ok)
    ok = pc::graphics_gl_register_buffer(cuda_resource_, vertex_buffer(), pc::register_flags_none) ==
         pc::result::success;
  if (ok) {
    particle_count_ = count;
    return;
  }
  log_error.begin_message("Particle System") << "Unable to initialize the particle " << what() << " renderer '"
                                             << get_module_name() << "' : VRAM is out of memory." << log_end;
  // particle_count_ is 0 after this, so drawing is skipped and the next call with a positive count
  // tries again, with a new log message if it fails again.
  release_vertex_buffer();
}

// Lays the clusters one after the other in a single buffer: capacities of 100, 50 and 200 give the
// offsets 0, 100 and 150 and a total of 350. Capacity is counted, not living particles, so the
// layout stays put while particles are born and die. Offsets are in particles, not in vertices.
std::vector<std::int32_t> particle_renderer::cluster_offsets(
    const std::vector<cuda_kernels::particle_cluster>& clusters, std::int32_t& total) {
  std::vector<std::int32_t> offsets;
  total = 0;
  for (const auto& c : clusters) {
    offsets.push_back(total);
    total += c.capacity;
  }
  return offsets;
}

void particle_renderer::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) {
  // The buffer is filled before the camera is looked at, because render_3d needs it even when no
  // camera is connected to this module.
  fill_vertex_buffer(clusters, static_cast<float>(module_time), step);
  graph::graph_slot* out = find_slot(1);
  sg::virtual_camera* camera = get_input_virtual_camera();
  if (camera == nullptr) {
    // Without a camera the output is emptied, so that no old picture is passed on. A camera with
    // an empty resolution returns below without touching the output.
    if (out != nullptr) out->value.reset();
    return;
  }
  const auto [width, height] = camera->get_projector_resolution();
  if (width <= 0 || height <= 0) return;
  target_.allocate(width, height, GL_RGBA);
  framebuffer_.bind();
  framebuffer_.attach_texture(target_, 0);
  framebuffer_.push_viewport(0, 0, width, height);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Without a feeding emitter the target is still cleared and published, so the output is then a
  // fully transparent texture.
  if (find_feeding_emitter() != nullptr) {
    camera->push_gl_view(static_cast<double>(width) / static_cast<double>(height));
    draw(1.0f, 0.0f, 1.0f);
    camera->pop_gl_view();
  }
  // The target is resolved before the framebuffer is unbound and before its texture is handed on,
  // so the output holds the finished picture.
  framebuffer_.resolve();
  framebuffer_.pop_viewport();
  framebuffer_.unbind();
  if (out != nullptr) out->value = std::make_shared<graph::graph_texture_data>(target_);
}

// With a camera, its view is pushed for the draw, using the proportions of the current viewport; a
// viewport without height counts as square. Without one, the matrices in force are used. A
// renderer whose buffer was never filled draws nothing.
void particle_renderer::render_3d(sg::virtual_camera* camera, double opacity, double brightness_factor,
                                  double alpha_factor) {
  if (particle_count_ <= 0) return;
  if (camera != nullptr) {
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    camera->push_gl_view(viewport[3] > 0 ? static_cast<double>(viewport[2]) / viewport[3] : 1.0);
  }
  // The pass's brightness scales the colours, its alpha the opacity.
  draw(static_cast<float>(opacity * alpha_factor), 0.0f, static_cast<float>(brightness_factor));
  if (camera != nullptr) camera->pop_gl_view();
}

// ---- Points ----

particle_point_renderer::~particle_point_renderer() { release_vertex_buffer(); }

void particle_point_renderer::create_slots() {
  // The base slots come first, then the light input with id 101, which collect_lights looks up.
  particle_renderer::create_slots();
  graph::graph_slot lights = graph::graph_slot::of_type(101, graph::graph_data_type::primitive, "(Lights)", true);
  input_slots.push_back(std::move(lights));
}

void particle_point_renderer::create_auto_parameters() {

  add_auto_parameter(std::make_unique<auto_parameter_float>("Point Size", 0, point_size, point_size, 1.0f, 50.0f));
  add_auto_parameter(
      std::make_unique<auto_parameter_selection>("Blending Mode", 1, blending_choices(), blending_mode));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Smoothness", 2, smoothness, smoothness, 0.0f, 5.0f));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Brightness", 3, brightness, brightness, 0.0f, 5.0f));
}

// Copies the edited parameter into its field; update_editable_parameter goes the other way. The
// ids are those given in create_auto_parameters, and both functions must map them alike. An
// unknown parameter becomes -1, finds no field and ends in the assertion.
void particle_point_renderer::on_editable_parameter_change(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 1) {
    if (const auto* s = get_auto_parameter_selection(1)) blending_mode = s->value;
    return;
  }
  float* field = id == 0 ? &point_size : id == 2 ? &smoothness : id == 3 ? &brightness : nullptr;
  if (field == nullptr) {
    OXEL_ASSERT(false, "particle_point_renderer::on_editable_parameter_change : invalid parameter id");
    return;
  }
  if (const auto* f = get_auto_parameter_float(id)) *field = f->value;
}

void particle_point_renderer::update_editable_parameter(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 1) {
    // The name is refreshed along with the value, so that the panel shows "Mix" or "Add" to match
    // the field.
    if (auto* s = get_auto_parameter_selection(1)) {
      s->value = blending_mode;
      show_selected(*s);
    }
    return;
  }
  const float* field = id == 0 ? &point_size : id == 2 ? &smoothness : id == 3 ? &brightness : nullptr;
  if (field == nullptr) {
    OXEL_ASSERT(false, "particle_point_renderer::update_editable_parameter : invalid parameter id");
    return;
  }
  if (auto* f = get_auto_parameter_float(id)) f->value = *field;
}

void particle_point_renderer::fill_vertex_buffer(const std::vector<cuda_kernels::particle_cluster>& clusters,
                                                 float /*module_time*/, float step) {
  std::int32_t total = 0;
  const std::vector<std::int32_t> offsets = cluster_offsets(clusters, total);
  // Resizing comes before the null checks because it may fail or release the buffer, and
  // cuda_resource_ is only valid after it succeeded.
  resize_vertex_buffer(total);
  if (particle_count_ <= 0 || cuda_resource_ == nullptr) return;
  const cuda_kernels::particle_booster_data* booster = get_input_booster_data();
  const std::vector<cuda_kernels::particle_light_data> lights = collect_lights();
  // One kernel call per cluster, each writing from its own offset into the shared buffer. An empty
  // cluster is skipped but keeps its place in offsets, so k indexes both lists.
  for (std::size_t k = 0; k < clusters.size(); ++k)
    if (clusters[k].capacity > 0)
      cuda_kernels::particle_point_renderer_render_entry_point(cuda_resource_, booster, clusters[k],
                                                               clusters[k].capacity, offsets[k], lights, step);
}

std::vector<cuda_kernels::particle_light_data> particle_point_renderer::collect_lights() const {
  std::vector<cuda_kernels::particle_light_data> lights;
  const auto single = [](const sg::vector3& v) {
    return cuda_kernels::float3{static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
  };
  // The position is the translation column of the world matrix. The ambient colour becomes the
  // light's base colour and the diffuse colour its colour. Null entries are left out, so the list
  // can be shorter than the slot's connections.
  for (const sg::primitive* p : graph::get_slot_primitives(find_slot(101))) {
    if (p == nullptr) continue;
    const sg::matrix4 world = p->get_world_matrix(true);
    cuda_kernels::particle_light_data light;
    light.position = {static_cast<float>(world(0, 3)), static_cast<float>(world(1, 3)), static_cast<float>(world(2, 3))};
    light.base_color = single(p->ambiant_c);
    light.color = single(p->diffuse_c);
    light.intensity = p->get_light_intensity();
    lights.push_back(light);
  }
  return lights;
}

void particle_point_renderer::draw(float opacity, float brightness_offset, float contrast) {
  if (particle_count_ <= 0) return;
  gl::cg::fragment_program& program = shared_program(particles::smooth_shader_source, "smooth_fp");
  saved_states saved;
  set_blending(blending_mode);
  glEnable(GL_POINT_SPRITE);
  // Coordinate replacement gives each point its own texture coordinates from 0 to 1 across its
  // square, so the fragment program can tell where in the point it is.
  glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
  glPointSize(boosted_size(point_size, get_input_booster_data()));
  // If the program did not load, the points are still drawn, but through the fixed pipeline and
  // without opacity, contrast or smoothness.
  if (program.is_loaded()) {
    program.bind();
    // The first argument picks the shader parameter, and the numbering belongs to smooth_fp:
    // opacity is 2 here but 1 in the trail and sprite programs.
    program.set_parameter_1f(0, smoothness);
    program.set_parameter_2f(1, brightness_offset, contrast);
    program.set_parameter_1f(2, opacity);
    program.set_parameter_1f(3, brightness);
  }
  vertices_.draw_arrays(GL_POINTS, 0, static_cast<std::uint32_t>(particle_count_));
  if (program.is_loaded()) program.unbind();
}

void particle_point_renderer::write(std::ostream& out) const {
  out << "<particle_point_renderer>\n<base>\n";
  particle_renderer::write(out);
  out << "\n</base>\n<point_size>\n" << point_size << "\n</point_size>\n<blending_mode>\n" << blending_mode
      << "\n</blending_mode>\n<smoothness>\n" << smoothness << "\n</smoothness>\n<brightness>\n" << brightness
      << "\n</brightness>\n</particle_point_renderer>\n";
}

void particle_point_renderer::read(std::istream& in) {
  read_particle_element(in, "particle_point_renderer",
                        {{"<base>", [this](std::istream& s) { particle_renderer::read(s); }}},
                        [this](std::istream& s, const std::string& token) {
                          // Each field has its own tag and is set only when that tag turns up, so
                          // a file without one of them keeps the current value. The tags must
                          // match those in write.
                          if (token == "<point_size>") read_tag_value(s, "</point_size>", point_size, point_source);
                          else if (token == "<blending_mode>")
                            read_tag_value(s, "</blending_mode>", blending_mode, point_source);
                          else if (token == "<smoothness>")
                            read_tag_value(s, "</smoothness>", smoothness, point_source);
                          else if (token == "<brightness>")
                            read_tag_value(s, "</brightness>", brightness, point_source);
                        });
}

// ---- Trails ----

particle_trail_renderer::~particle_trail_renderer() { release_vertex_buffer(); }

void particle_trail_renderer::create_auto_parameters() {

  add_auto_parameter(std::make_unique<auto_parameter_float>("Line Width", 0, line_width, line_width, 1.0f, 50.0f));
  add_auto_parameter(
      std::make_unique<auto_parameter_selection>("Blending Mode", 1, blending_choices(), blending_mode));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Brightness", 2, brightness, brightness, 0.0f, 5.0f));
}

// Works like its counterpart for points, but with other numbers: id 2 is the brightness here and
// the smoothness there.
void particle_trail_renderer::on_editable_parameter_change(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 1) {
    if (const auto* s = get_auto_parameter_selection(1)) blending_mode = s->value;
    return;
  }
  float* field = id == 0 ? &line_width : id == 2 ? &brightness : nullptr;
  if (field == nullptr) {
    OXEL_ASSERT(false, "particle_trail_renderer::on_editable_parameter_change : invalid parameter id");
    return;
  }
  if (const auto* f = get_auto_parameter_float(id)) *field = f->value;
}

void particle_trail_renderer::update_editable_parameter(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 1) {
    if (auto* s = get_auto_parameter_selection(1)) {
      s->value = blending_mode;
      show_selected(*s);
    }
    return;
  }
  const float* field = id == 0 ? &line_width : id == 2 ? &brightness : nullptr;
  if (field == nullptr) {
    OXEL_ASSERT(false, "particle_trail_renderer::update_editable_parameter : invalid parameter id");
    return;
  }
  if (auto* f = get_auto_parameter_float(id)) f->value = *field;
}

void particle_trail_renderer::fill_vertex_buffer(const std::vector<cuda_kernels::particle_cluster>& clusters,
                                                 float /*module_time*/, float step) {
  std::int32_t total = 0;
  const std::vector<std::int32_t> offsets = cluster_offsets(clusters, total);
  // The total counts particles; resize_vertex_buffer multiplies it by the vertices that each one
  // needs.
  resize_vertex_buffer(total);
  if (particle_count_ <= 0 || cuda_resource_ == nullptr) return;
  const cuda_kernels::particle_booster_data* booster = get_input_booster_data();
  for (std::size_t k = 0; k < clusters.size(); ++k)
    if (clusters[k].capacity > 0)
      cuda_kernels::particle_trail_renderer_render_entry_point(cuda_resource_, booster, clusters[k],
                                                               clusters[k].capacity, offsets[k], step);
}

void particle_trail_renderer::draw(float opacity, float brightness_offset, float contrast) {
  if (particle_count_ <= 0) return;
  gl::cg::fragment_program& program = shared_program(particles::intensity_shader_source, "intensity_fp");
  saved_states saved;
  set_blending(blending_mode);
  glLineWidth(boosted_size(line_width, get_input_booster_data()));
  if (program.is_loaded()) {
    program.bind();
    program.set_parameter_2f(0, brightness_offset, contrast);
    program.set_parameter_1f(1, opacity);
    program.set_parameter_1f(2, brightness);
  }
  // Each particle is one line with two vertices, so 1000 particles draw 2000 vertices. The whole
  // capacity is drawn, with no count of living particles.
  vertices_.draw_arrays(GL_LINES, 0, static_cast<std::uint32_t>(particle_count_) * 2);
  if (program.is_loaded()) program.unbind();
}

void particle_trail_renderer::write(std::ostream& out) const {
  out << "<particle_trail_renderer>\n<base>\n";
  particle_renderer::write(out);
  out << "\n</base>\n<line_width>\n" << line_width << "\n</line_width>\n<blending_mode>\n" << blending_mode
      << "\n</blending_mode>\n<brightness>\n" << brightness << "\n</brightness>\n</particle_trail_renderer>\n";
}

void particle_trail_renderer::read(std::istream& in) {
  read_particle_element(in, "particle_trail_renderer",
                        {{"<base>", [this](std::istream& s) { particle_renderer::read(s); }}},
                        [this](std::istream& s, const std::string& token) {
                          if (token == "<line_width>") read_tag_value(s, "</line_width>", line_width, trail_source);
                          else if (token == "<blending_mode>")
                            read_tag_value(s, "</blending_mode>", blending_mode, trail_source);
                          else if (token == "<brightness>")
                            read_tag_value(s, "</brightness>", brightness, trail_source);
                        });
}

// ---- Sprites ----

particle_sprite_renderer::particle_sprite_renderer()
    : queued_notification_listener(media::media_task_manager::notifier_name) {
  // The slot table lives on the device for the life of the renderer. If it can't be allocated, the
  // constructor stops before following the media library, and the slot functions test for null and
  // do nothing.
  device_sprite_slots_ = static_cast<cuda_kernels::particle_sprite_data*>(
      cuda_kernels::allocate_device_bytes(sizeof(cuda_kernels::particle_sprite_data) * slot_count));
  if (device_sprite_slots_ == nullptr) {
    log_error.begin_message("Particle System") << "Unable to initialize sprite memory for the particle sprite renderer '"
                                               << get_module_name() << "' : VRAM is out of memory." << log_end;
    return;
  }
  // The device memory has no defined content yet, so the empty host slots are uploaded before a
  // kernel can read it.
  copy_slots_to_device();
  follow_media_library();
}

particle_sprite_renderer::~particle_sprite_renderer() {
  // No task notification may be queued onto a renderer being torn down, and
  // no posted media job may reach it.
  unsubscribe();
  *alive_ = false;
  media_callback_.reset();
  // The buffer is released here, while the sprite class is still whole, because the base
  // destructor only drops the CUDA registration.
  release_vertex_buffer();
  cuda_kernels::free_device_buffer(device_sprite_slots_);
}

void particle_sprite_renderer::copy_slots_to_device() {
  if (device_sprite_slots_ == nullptr) return;
  // The kernels read the device copy only, so a change to sprite_slots_ has no effect until this
  // has run. The whole table goes up each time, whichever slot changed.
  pc::memcpy_host_to_device(reinterpret_cast<pc::device_ptr>(device_sprite_slots_), sprite_slots_.data(),
                            sizeof(cuda_kernels::particle_sprite_data) * slot_count);
}

void particle_sprite_renderer::clear_sprite_slot(int index) {
  if (device_sprite_slots_ == nullptr || index < 0 || index >= slot_count) return;
  const auto k = static_cast<std::size_t>(index);
  // Texture, name and host slot are reset together and then uploaded, so the kernel and the
  // fragment program agree that the slot is empty.
  sprite_textures_[k] = gl::texture_rectangle();
  sprite_names_[k].clear();
  sprite_slots_[k] = {};
  copy_slots_to_device();
}

void particle_sprite_renderer::create_auto_parameters() {
  add_auto_parameter(
      std::make_unique<auto_parameter_selection>("Blending Mode", 0, blending_choices(), blending_mode));
  // Slot k gets parameter id 1 + k. The handlers take ids 1 to 8 as sprites and 9 is the
  // resolution, so slot_count can't exceed 8 without renumbering what follows.
  for (int k = 0; k < slot_count; ++k) {
    // The media of the playlist are offered once a media library is there.
    auto sprite = std::make_unique<auto_parameter_selection>("Sprite " + std::to_string(k + 1), 1 + k,
                                                            std::vector<auto_parameter_selection::item>{}, -1);
    sprite->selected_name = sprite_names_[static_cast<std::size_t>(k)];
    add_auto_parameter(std::move(sprite));
  }
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // If the query gives nothing usable, 1024 is assumed. The choices then double from 64 up to the
  // limit: 64, 128, 256, 512 and 1024.
  if (largest < 64) largest = 1024;
  std::vector<auto_parameter_selection::item> sizes;
  for (std::int32_t s = 64; s <= largest; s *= 2) sizes.push_back({s, std::to_string(s)});
  add_auto_parameter(std::make_unique<auto_parameter_selection>("Texture Resolution", 9, sizes, texture_resolution));
  auto lists = std::make_unique<auto_parameter_selection>("Playlist", 10,
                                                          std::vector<auto_parameter_selection::item>{}, -1);
  lists->selected_name = playlist;
  add_auto_parameter(std::move(lists));
  add_auto_parameter(std::make_unique<auto_parameter_float>("Velocity Rotation", 11, velocity_rotation,
                                                            velocity_rotation, 0.0f, 1.0f));
  add_auto_parameter(std::make_unique<auto_parameter_bool>("Billboard Rendering", 12, billboard));
  add_auto_parameter(std::make_unique<auto_parameter_float4>(
      "Rendering Viewport", 13, rendering_viewport, std::array<float, 4>{0, 0, 0, 0}, std::array<float, 4>{1, 1, 1, 1},
      std::array<std::string, 4>{"X", "Y", "Width", "Height"}));
}

// Copies an edited parameter into the renderer. Most ids just set a field, but a new sprite loads
// its sheet, a new resolution reloads the sheets and a new playlist asks for the panel to be
// rebuilt.
void particle_sprite_renderer::on_editable_parameter_change(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 0) {
    if (const auto* s = get_auto_parameter_selection(0)) blending_mode = s->value;
  } else if (id >= 1 && id <= 8) {
    // The same media again keeps its sheet.
    const auto* s = get_auto_parameter_selection(id);
    // While read is running no sheet is loaded from here, because read does that itself once all
    // its tags are known. The slot is the id minus 1.
    if (s != nullptr && !reading_ && can_load_sprites() &&
        s->selected_name != sprite_names_[static_cast<std::size_t>(id - 1)])
      load_sprite(id - 1, s->selected_name);
  } else if (id == 9) {
    if (const auto* s = get_auto_parameter_selection(9); s != nullptr && s->value != texture_resolution) {
      // An unchanged resolution is filtered out above, since every reload would redo the sheets
      // for nothing. During read only the value is taken over.
      texture_resolution = s->value;
      if (!reading_) reload_sprites();
    }
  } else if (id == 10) {
    if (const auto* s = get_auto_parameter_selection(10)) {
      playlist = s->selected_name;
      // The sprite choices follow the playlist: the panel is rebuilt.
      layout_changed = true;
    }
  } else if (id == 11) {
    if (const auto* f = get_auto_parameter_float(11)) velocity_rotation = f->value;
  } else if (id == 12) {
    if (const auto* b = get_auto_parameter_bool(12)) billboard = b->value;
  } else if (id == 13) {
    if (const auto* v = get_auto_parameter_float4(13)) rendering_viewport = v->value;
  } else {
    OXEL_ASSERT(false, "particle_sprite_renderer::on_editable_parameter_change : invalid parameter id");
  }
}

void particle_sprite_renderer::update_editable_parameter(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  const int id = p != nullptr ? p->get_id() : -1;
  if (id == 0 || id == 9) {
    if (auto* s = get_auto_parameter_selection(id)) {
      s->value = id == 0 ? blending_mode : texture_resolution;
      show_selected(*s);
    }
  } else if (id >= 1 && id <= 8) {
    // Sprites and the playlist are identified by name, so selected_name is set directly and value
    // is left alone.
    if (auto* s = get_auto_parameter_selection(id)) s->selected_name = sprite_names_[static_cast<std::size_t>(id - 1)];
  } else if (id == 10) {
    if (auto* s = get_auto_parameter_selection(10)) s->selected_name = playlist;
  } else if (id == 11) {
    if (auto* f = get_auto_parameter_float(11)) f->value = velocity_rotation;
  } else if (id == 12) {
    if (auto* b = get_auto_parameter_bool(12)) b->value = billboard;
  } else if (id == 13) {
    if (auto* v = get_auto_parameter_float4(13)) v->value = rendering_viewport;
  } else {
    OXEL_ASSERT(false, "particle_sprite_renderer::update_editable_parameter : invalid parameter id");
  }
}

cuda_kernels::particle_sprite_render_transformation particle_sprite_renderer::get_transformation() const {
  cuda_kernels::particle_sprite_render_transformation t;
  // These four are the diagonal of a 4x4 matrix stored row by row, so the result starts as the
  // identity. It stays so without a camera or with billboards off, and the sprites are then not
  // turned towards the view.
  for (int k : {0, 5, 10, 15}) t.m[k] = 1.0f;
  sg::virtual_camera* camera = get_input_virtual_camera();
  if (!billboard || camera == nullptr) return t;
  // The camera's rotation into the world, row by row, without its translation.
  const auto pose = camera->get_current_view_control().get_view_matrix();
  // Only the 3x3 part is replaced; row 1, column 2 goes to m[6]. Leaving the last column at zero
  // keeps the camera's position from moving the sprites.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t.m[4 * r + c] = static_cast<float>(pose(r, c));
  return t;
}

void particle_sprite_renderer::fill_vertex_buffer(const std::vector<cuda_kernels::particle_cluster>& clusters,
                                                  float /*module_time*/, float step) {
  std::int32_t total = 0;
  const std::vector<std::int32_t> offsets = cluster_offsets(clusters, total);
  resize_vertex_buffer(total);
  if (particle_count_ <= 0 || cuda_resource_ == nullptr || device_sprite_slots_ == nullptr) return;
  const cuda_kernels::particle_booster_data* booster = get_input_booster_data();
  const cuda_kernels::particle_sprite_render_transformation transformation = get_transformation();
  for (std::size_t k = 0; k < clusters.size(); ++k)
    if (clusters[k].capacity > 0)
      cuda_kernels::particle_sprite_renderer_render_entry_point(
          cuda_resource_, device_sprite_slots_, booster, clusters[k], clusters[k].capacity, offsets[k],
          velocity_rotation * velocity_rotation, step, transformation);
}

void particle_sprite_renderer::draw(float opacity, float brightness_offset, float contrast) {
  if (particle_count_ <= 0) return;
  gl::cg::fragment_program& program =
      shared_program(particles::particle_sprite_shader_source, "particle_sprite_renderer_fp");
  saved_states saved;
  // The scissor box is not among the states saved above, so it gets a push of its own, undone at
  // the end of the function before saved restores the rest.
  glPushAttrib(GL_SCISSOR_BIT);
  set_blending(blending_mode);
  GLint view[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, view);
  glEnable(GL_SCISSOR_TEST);
  // rendering_viewport holds fractions of the current GL viewport. With a viewport of 1920 by 1080
  // at the origin, the values 0.25, 0, 0.5, 1 limit drawing to 960 by 1080 pixels starting at x
  // 480. The sprites are cut off at the box, not scaled into it.
  glScissor(view[0] + static_cast<GLint>(rendering_viewport[0] * static_cast<float>(view[2])),
            view[1] + static_cast<GLint>(rendering_viewport[1] * static_cast<float>(view[3])),
            static_cast<GLsizei>(rendering_viewport[2] * static_cast<float>(view[2])),
            static_cast<GLsizei>(rendering_viewport[3] * static_cast<float>(view[3])));
  if (program.is_loaded()) {
    program.bind();
    program.set_parameter_2f(0, brightness_offset, contrast);
    program.set_parameter_1f(1, opacity);
    // Slot k belongs to shader parameter 2 + k, after the two set above. Empty slots are skipped
    // and set no texture.
    for (int k = 0; k < slot_count; ++k) {
      const gl::texture_rectangle& sheet = sprite_textures_[static_cast<std::size_t>(k)];
      if (sheet.is_valid()) program.set_texture_parameter(2 + k, sheet.get_id());
    }
  }
  // Four vertices per particle form one quad, so 1000 particles draw 4000 vertices.
  vertices_.draw_arrays(GL_QUADS, 0, static_cast<std::uint32_t>(particle_count_) * 4);
  if (program.is_loaded()) program.unbind();
  glPopAttrib();
}

// Names and the playlist are free text and are escaped to fit on one line, which read_text_until
// relies on. All slots are written, empty ones too, each with its index.
void particle_sprite_renderer::write(std::ostream& out) const {
  out << "<particle_sprite_renderer>\n<base>\n";
  particle_renderer::write(out);
  out << "\n</base>\n<blending_mode>\n" << blending_mode << "\n</blending_mode>\n<velocity_rotation>\n"
      << velocity_rotation << "\n</velocity_rotation>\n<billboard_render>\n" << (billboard ? 1 : 0)
      << "\n</billboard_render>\n<texture_resolution>\n" << texture_resolution << "\n</texture_resolution>\n";
  for (int k = 0; k < slot_count; ++k)
    out << "<sprite>\n<index>\n" << k << "\n</index>\n<name>\n"
        << xml_utils::escape_text(sprite_names_[static_cast<std::size_t>(k)]) << "\n</name>\n\n</sprite>\n";
  // A viewport that is not a number is saved as 0, which reads back.
  const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  out << "<sprite_playlist_v2>\n" << xml_utils::escape_text(playlist) << "\n</sprite_playlist_v2>\n<rendering_viewport>\n"
      << finite(rendering_viewport[0]) << ' ' << finite(rendering_viewport[1]) << ' ' << finite(rendering_viewport[2])
      << ' ' << finite(rendering_viewport[3]) << "\n</rendering_viewport>\n</particle_sprite_renderer>\n";
}

namespace {

// The text up to the closing tag, without the line breaks around it, each
// line unescaped (a written text is one escaped line; older ones may hold
// several).
std::string read_text_until(std::istream& in, const std::string& close) {
  std::string text;
  std::string line;
  // The tag was read as a word, so the rest of its line is still in the stream. Without this call
  // the text would start with an empty line.
  std::getline(in, line);  // the end of the opening tag's line
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The closing tag must fill its line exactly; leading spaces would make it part of the text.
    // If it never comes, everything up to the end of the stream is returned.
    if (line == close) return text;
    // Line breaks go between lines only, so "a" and "b" on two lines give "a", a break and "b",
    // with none at the end.
    if (!first) text += '\n';
    text += xml_utils::unescape_text(line);
    first = false;
  }
  return text;
}

}  // namespace

void particle_sprite_renderer::read(std::istream& in) {
  const std::istream::pos_type at = in.tellg();
  std::string first;
  // Looks at the first word and then goes back, so that read_particle_element finds the opening
  // tag again. A stream with another element returns here, before the current sprites are cleared.
  // The stream has to be seekable.
  const bool opens = static_cast<bool>(in >> first) && first == "<particle_sprite_renderer>";
  // Must come before seekg, which does nothing on a stream whose fail flag is set.
  in.clear();
  in.seekg(at);
  if (!opens) return;
  for (int k = 0; k < slot_count; ++k) clear_sprite_slot(k);
  // The names are collected first and loaded after the whole element is read. write puts the
  // playlist behind the sprites, so loading at once would still work with the old playlist.
  std::array<std::string, slot_count> names;
  reading_ = true;
  read_particle_element(
      in, "particle_sprite_renderer",
      {{"<base>", [this](std::istream& s) { particle_renderer::read(s); }}},
      [this, &names](std::istream& s, const std::string& token) {
        if (token == "<blending_mode>") {
          read_tag_value(s, "</blending_mode>", blending_mode, sprite_source);
        } else if (token == "<velocity_rotation>") {
          read_tag_value(s, "</velocity_rotation>", velocity_rotation, sprite_source);
        } else if (token == "<billboard_render>") {
          int on = 1;
          read_tag_value(s, "</billboard_render>", on, sprite_source);
          billboard = on != 0;
        } else if (token == "<texture_resolution>") {
          read_tag_value(s, "</texture_resolution>", texture_resolution, sprite_source);
        } else if (token == "<sprite>") {
          int index = -1;
          std::string name;
          std::string inner;
          // Words other than the two tags are skipped. The slot is assigned after the loop, so
          // index and name may come in either order; an index out of range is dropped and a
          // repeated one replaces the earlier name.
          while (s >> inner && inner != "</sprite>") {
            if (inner == "<index>") read_tag_value(s, "</index>", index, sprite_source);
            else if (inner == "<name>") name = read_text_until(s, "</name>");
          }
          if (index >= 0 && index < slot_count) names[static_cast<std::size_t>(index)] = name;
        } else if (token == "<sprite_playlist_v2>") {
          playlist = read_text_until(s, "</sprite_playlist_v2>");
        } else if (token == "<rendering_viewport>") {
          // The four numbers go into a copy, so if one of them can't be read the current viewport
          // stays whole. The stream's error state is then cleared so that the closing tag can
          // still be looked for.
          std::array<float, 4> read_viewport = rendering_viewport;
          for (float& v : read_viewport) s >> v;
          if (s) {
            for (float& v : read_viewport) v = std::isfinite(v) ? v : 0.0f;
            rendering_viewport = read_viewport;
          }
          s.clear();
          expect_close_tag(s, "</rendering_viewport>", sprite_source);
        }
      });
  reading_ = false;
  // Each named slot gets its sheet again (the slots were cleared above).
  for (int k = 0; k < slot_count; ++k) {
    const std::string& name = names[static_cast<std::size_t>(k)];
    // If sheets can't be loaded yet, the name is kept and the slot marked as pending, so writing
    // the module again doesn't lose it. An empty name leaves the slot empty and not pending.
    if (can_load_sprites() && !name.empty()) {
      load_sprite(k, name);
    } else {
      sprite_names_[static_cast<std::size_t>(k)] = name;
      pending_[static_cast<std::size_t>(k)] = !name.empty();
    }
  }
}

}  // namespace oxel::physics::particle
