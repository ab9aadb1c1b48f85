// The projectors' depth maps: which devices get one, drawing the shadow
// casters from each device into a layer of one 3D float texture, and the two
// tables (view-projection matrices and device parameters) that the stage
// shader reads alongside.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "oxel/assert.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/virtual_camera.h"
#include "platform/window/window.h"

namespace oxel::sg {

namespace {

using matrix4 = math::matrix<4, 4, double>;

// The depth programs' uniforms, by index.
namespace depth_vp {
// The two programs use the name mvp for different matrices: the vertex program gets
// view-projection times the object's world matrix, the fragment program the view-projection alone.
inline constexpr int mvp = 0, object = 1;
}
namespace depth_fp {
inline constexpr int mvp = 0, params = 1;
}

// The result is only as fresh as the view's last capture_gl_matrices, so the callers capture
// first.
matrix4 view_projection_of(const view_control& view) {
  matrix4 m;
  std::copy(view.get_view_projection(), view.get_view_projection() + 16, m.data());
  return m;
}

// What an uncovered texel holds: a depth beyond anything, no caster.
constexpr float nothing_depth = 1.0e6f;

bool casts_depth_map(const primitive* p) {
  return p != nullptr && p->get_opacity() > 0.0 &&
         (p->type() == projector_type || p->type() == moving_light_type);
}

}  // namespace

// An unchanged size keeps the old values, and fill_depth_tables relies on that for the two floats
// it carries over. Otherwise everything starts at zero: 3 maps with 6 columns of 4 channels take
// 72 floats.
void float_table::resize(int new_width, int new_height) {
  if (new_width == width && new_height == height) return;
  width = new_width;
  height = new_height;
  values.assign(static_cast<std::size_t>(std::max(0, width * height * channels)), 0.0f);
}

// The layer count is part of the size, so going from 2 devices to 3 allocates anew and loses the
// maps already drawn. The caller must then draw every layer again, which is what the returned true
// is for.
bool depth_renderer::allocate_depth_texture(int width, int height, int layers) {
  if (depth_tex_3d_.is_valid() && depth_tex_3d_.get_width() == width && depth_tex_3d_.get_height() == height &&
      depth_tex_3d_.get_depth() == layers)
    return false;
  depth_tex_3d_.allocate_3d(width, height, layers, GL_RGB32F);
  glDisable(GL_TEXTURE_3D);
  return true;
}

void depth_renderer::begin_depth_pass(int width, int height) {
  // The target is rebuilt only when its size changes; otherwise the texture and depth buffer
  // attached earlier are used again.
  if (colour_texture_.get_width() != width || colour_texture_.get_height() != height ||
      !colour_texture_.is_valid()) {
    colour_texture_.allocate(width, height, GL_RGB32F);
    glDisable(GL_TEXTURE_RECTANGLE);
    framebuffer_.bind();
    framebuffer_.attach_texture(colour_texture_, 0);
    framebuffer_.attach_depth_buffer();
    framebuffer_.unbind();
  }
  // The size is 0 x 0 only before the first pass, so it also serves as the mark that the programs
  // are not loaded yet. It must be tested before the new size is stored.
  if (width_ == 0 && height_ == 0) programs_.load();
  width_ = static_cast<std::uint32_t>(width);
  height_ = static_cast<std::uint32_t>(height);
  glGetIntegerv(GL_VIEWPORT, saved_viewport_.data());
  framebuffer_.bind();
  // If a pass is begun while another is still open, the depth test is on because of that pass.
  // Putting it back first makes the query below read the caller's setting and not the pass's own.
  if (depth_test_saved_ && !depth_test_was_on_) glDisable(GL_DEPTH_TEST);
  depth_test_was_on_ = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  depth_test_saved_ = true;
  glEnable(GL_DEPTH_TEST);
  programs_.depth_gl_vp.bind();
  programs_.depth_gl_fp.bind();
}

// Must run between begin_depth_pass and end_depth_pass, since the copy reads from the bound
// framebuffer. With 3 layers, z_pos may be 0 to 2.
void depth_renderer::copy_to_layer(int z_pos) {
  if (!OXEL_ASSERT(z_pos >= 0 && z_pos < depth_tex_3d_.get_depth(), "z_pos >= 0 && z_pos < depth_tex_3d_.depth()"))
    return;
  glEnable(GL_TEXTURE_3D);
  depth_tex_3d_.bind();
  glCopyTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, z_pos, 0, 0, depth_tex_3d_.get_width(), depth_tex_3d_.get_height());
  glBindTexture(GL_TEXTURE_3D, 0);
  glDisable(GL_TEXTURE_3D);
}

void depth_renderer::end_depth_pass() {
  programs_.depth_gl_fp.unbind();
  programs_.depth_gl_vp.unbind();
  // The flag is lowered after restoring, so the next pass saves the caller's setting afresh.
  if (depth_test_saved_) {
    if (depth_test_was_on_) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    depth_test_saved_ = false;
  }
  framebuffer_.unbind();
  glViewport(saved_viewport_[0], saved_viewport_[1], saved_viewport_[2], saved_viewport_[3]);
}

// Chooses the devices that get a map, drops the maps of the others, draws what is out of date and
// refills the tables. It returns at once unless an update was requested. Devices whose map is
// still good only have their view and matrix renewed.
void sg_renderer::update_depth_maps(const std::vector<primitive*>& projectors,
                                    const std::vector<primitive*>& occluders, bool force) {
  if (!depth_renderer_.is_update_needed()) return;
  depth_projector_ids_.clear();
  for (const primitive* p : projectors) {
    // Written as a negated comparison so that an opacity that is not a number is skipped like a
    // zero one.
    if (p == nullptr || !(p->get_opacity() > 0.0)) continue;
    if (!p->is_type_of(projector_type) && !p->is_type_of(moving_light_type)) continue;
    if (all_projectors_ || dirty_projector_ids_.count(p->get_id()) != 0) depth_projector_ids_.insert(p->get_id());
  }
  // Old entries go before the layers are assigned, so the table holds no device outside the
  // current set.
  std::erase_if(depth_maps_, [this](const auto& entry) { return depth_projector_ids_.count(entry.first) == 0; });
  const monitoring::profiler_scope section("sg_renderer::update_depth_maps()");

  // Drawing needs the caller's GL context; without one the set is all.
  const bool can_draw = platform::window::get_current_context() != nullptr;
  constexpr int size = depth_renderer::depth_map_size;
  // A new texture holds no map yet: every device is drawn into it.
  bool reallocated = false;
  if (can_draw && !depth_projector_ids_.empty())
    reallocated = depth_renderer_.allocate_depth_texture(size, size, static_cast<int>(depth_projector_ids_.size()));
  bool pass_open = false;
  for (primitive* p : projectors) {
    if (!can_draw) break;
    if (!casts_depth_map(p) || depth_projector_ids_.count(p->get_id()) == 0) continue;
    auto* device = dynamic_cast<virtual_camera*>(p);
    if (device == nullptr) continue;
    const int id = p->get_id();
    view_control v = device->get_current_view_control();
    // The device's resolution is capped at the layer's side: 1024 becomes 512, while 256 stays and
    // fills only the lower left corner of the layer.
    const int w = std::min(size, device->shadow_map_resolution.first);
    const int h = std::min(size, device->shadow_map_resolution.second);
    if (dirty_projector_ids_.count(id) != 0) force = true;
    // Each device's layer is its place in the depth set, so no two share one;
    // a device whose layer holds no map of its own yet is drawn as well.
    const int layer = static_cast<int>(std::distance(depth_projector_ids_.begin(), depth_projector_ids_.find(id)));
    // Comparing layers catches a change that leaves the count alone. If the set runs 3, 7 and then
    // 7, 8, the texture is not reallocated, yet device 7 moves from layer 1 to layer 0 and must be
    // drawn there.
    const auto known = depth_maps_.find(id);
    const bool drawn = force || reallocated || known == depth_maps_.end() || known->second.layer != layer;
    const matrix4 parent = p->get_parent_world_matrix();
    matrix4 view_projection;
    if (drawn) {
      // The pass is opened by the first device that needs drawing, so an update that draws nothing
      // leaves the framebuffer, programs and viewport alone.
      if (!pass_open) {
        depth_renderer_.begin_depth_pass(size, size);
        glEnable(GL_DEPTH_TEST);
        pass_open = true;
      }
      std::array<GLfloat, 4> clear_colour{};
      glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour.data());
      glClearColor(nothing_depth, nothing_depth, 0.0f, 0.0f);
      // A clear is not limited by the viewport, so texels outside w x h also get the far depth.
      // That matters because copy_to_layer copies the full square.
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
      glViewport(0, 0, w, h);
      device->push_gl_view(v.view_aspect_ratio);
      v.capture_gl_matrices(parent);
      view_projection = view_projection_of(v);
      depth_programs& programs = depth_renderer_.get_programs();
      // Numbers the casters from 1, anew for each device. Skipped objects take no number, so it is
      // a place in this drawing and not an object's id.
      float index = 1.0f;
      for (primitive* o : occluders) {
        if (o == nullptr || !(o->get_opacity() > 0.0) || o->type() != default_object_type) continue;
        const auto* caster = dynamic_cast<const object*>(o);
        if (caster == nullptr || !caster->shadow_check) continue;
        glPushMatrix();
        const matrix4 world = o->get_world_matrix(true);
        // The world matrix stands on the right so that a vertex goes from object to world space
        // first and then through the device's view.
        programs.depth_gl_vp.set_matrix_parameter(depth_vp::mvp, (view_projection * world).data());
        programs.depth_gl_vp.set_matrix_parameter(depth_vp::object, world.data());
        programs.depth_gl_fp.set_matrix_parameter(depth_fp::mvp, view_projection.data());
        programs.depth_gl_fp.set_parameter_4f(depth_fp::params, index, 0.0f, 0.0f, 0.0f);
        render_options plain;
        plain.use_display_list = false;
        o->render(plain);
        index += 1.0f;
        glPopMatrix();
      }
      device->pop_gl_view();
    } else {
      v.capture_gl_matrices(parent);
      view_projection = view_projection_of(v);
    }
    if (id < 0) continue;
    depth_map_entry& entry = depth_maps_[id];
    entry.pov_matrix = view_projection;
    entry.view = v;
    // The copy has to happen before the next device clears the shared target. For a device not
    // drawn, the layer from an earlier update stays in use.
    if (drawn) {
      depth_renderer_.copy_to_layer(layer);
      entry.layer = layer;
    }
    entry.projector = p;
  }
  if (pass_open) depth_renderer_.end_depth_pass();
  dirty_projector_ids_.clear();
  depth_renderer_.clear_update_request();
  // The tables are refilled even if no map was drawn, since they also carry opacity, colours and
  // other settings that need no new map.
  fill_depth_tables();
}

// Writes one row per entry in the order of the map table, with the same row number in both tables.
// That order need not be the order of the layers, so each row carries its layer in the last float
// of column shader_params0_array.
void sg_renderer::fill_depth_tables() {
  const int n = static_cast<int>(depth_maps_.size());
  float_table& povs = depth_renderer_.get_pov_table();
  float_table& params = depth_renderer_.get_params_table();
  povs.resize(1, n);
  params.resize(shader_params_count, n);
  int row = 0;
  for (auto& [id, entry] : depth_maps_) {
    auto* device = dynamic_cast<virtual_camera*>(entry.projector);
    // The row is still counted, so the rows after it keep matching their entries.
    if (device == nullptr) {
      ++row;
      continue;
    }
    if (platform::window::get_current_context() != nullptr)
      entry.view.capture_gl_matrices(device->get_parent_world_matrix());
    const double* vp = entry.view.get_view_projection();
    std::transform(vp, vp + 16, povs.row(row), [](double v) { return static_cast<float>(v); });
    float* r = params.row(row);
    // Writes one column of four floats: column 2 starts at float 8 of the row.
    const auto put = [r](int column, double x, double y, double z, double w) {
      float* t = r + column * 4;
      t[0] = static_cast<float>(x);
      t[1] = static_cast<float>(y);
      t[2] = static_cast<float>(z);
      t[3] = static_cast<float>(w);
    };
    // The pass lights the objects in world space: a device placed under
    // another (a projector on its tracking camera) keeps its frame relative
    // to its parent's.
    const view_control& current = device->get_current_view_control();
    const vector3 position = device->get_parent_world_matrix().transform_point(current.get_position());
    // Points at the column's present content, so that its middle two floats are written back as
    // they were; after a resize they are 0.
    const float* kept = r + shader_params0_array * 4;
    put(shader_pos_array, position.x(), position.y(), position.z(), device->enable_shadow_map ? 1.0 : 0.0);
    // The middle of column 1 is not written.
    put(shader_params0_array, device->blend_channel + 0.5, kept[1], kept[2], entry.layer);
    // The projector power is stored a thousandfold: 1.5 becomes 1500.
    put(shader_params_array, entry.view.view_fovy, entry.view.view_aspect_ratio, device->projector_power * 1000.0,
        device->get_opacity());
    put(shader_params2_array, device->enable_shading ? 1.0 : 0.0, device->texture_colorize,
        device->texture_projection_mix, device->shadow_map_z_offset);
    put(shader_params3_array, device->projector_resolution.first, device->projector_resolution.second,
        device->portal_density, device->portal_intensity);
    put(shader_params4_array, device->projection_color[0], device->projection_color[1], device->projection_color[2],
        device->type() == moving_light_type ? 1.0 : 0.0);
    ++row;
  }
}

}  // namespace oxel::sg
