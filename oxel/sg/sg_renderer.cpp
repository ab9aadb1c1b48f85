#include "oxel/sg/sg_renderer.h"

#include "oxel/assert.h"
#include "oxel/sg/object.h"

namespace oxel::sg {

namespace {
// The kinds of the twelve programs in their order: true for a vertex program.
constexpr bool program_is_vertex[sg_renderer::program_count] = {true,  true,  false, false, false, false,
                                                                false, true,  false, true,  false, false};
}  // namespace

sg_renderer::sg_renderer() {
  for (auto& p : vertex_programs_) p = std::make_unique<gl::cg::vertex_program>();
  for (auto& p : fragment_programs_) p = std::make_unique<gl::cg::fragment_program>();
}

gl::texture_rectangle grid_texture;

void sg_renderer::request_depth_map_update(int primitive_id) {
  depth_map_requests_[primitive_id] = true;
  depth_maps_dirty = true;
}

const gl::texture_rectangle* sg_renderer::get_texture_override(int render_mode) {
  return render_mode == grid_render_mode && grid_texture.is_valid() ? &grid_texture : nullptr;
}

bool sg_renderer::is_vertex_program(int index) const {
  return index >= 0 && index < program_count && program_is_vertex[index];
}

int sg_renderer::get_compiled_program_count() const {
  int loaded = 0;
  for (const auto& p : vertex_programs_) loaded += p->is_initialized() ? 1 : 0;
  for (const auto& p : fragment_programs_) loaded += p->is_initialized() ? 1 : 0;
  return loaded;
}

}  // namespace oxel::sg
