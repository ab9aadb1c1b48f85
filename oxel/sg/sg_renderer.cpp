#include "oxel/sg/sg_renderer.h"

#include <GL/glew.h>

#include "oxel/assert.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/view_control.h"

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

void sg_renderer::render_primitives(const std::vector<primitive*>& primitives, primitive* highlighted,
                                    primitive* viewing, const math::matrix<4, 4, double>& parent, view_control& view,
                                    const sg_render_options& options) {
  last_render_.count += 1;
  last_render_.drawn_ids.clear();
  last_render_.highlighted_id = highlighted != nullptr ? highlighted->get_id() : -1;
  last_render_.viewing_id = viewing != nullptr ? viewing->get_id() : -1;
  last_render_.options = options;
  glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
  if (options.background) {
    // Only the viewport: views that share one target keep each other's cells.
    GLfloat kept[4] = {};
    GLint box[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, kept);
    glGetIntegerv(GL_VIEWPORT, box);
    glEnable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], box[2], box[3]);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(kept[0], kept[1], kept[2], kept[3]);
  }
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE);
  if (options.rendering_mode == sg_render_options::wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  view.push_gl_matrices(parent, options.aspect_ratio, math::matrix<4, 4, double>::identity());
  for (primitive* p : primitives) {
    if (p == nullptr || !(p->get_opacity() > 0.0)) continue;
    render_options drawing;
    glColor4d(1, 1, 1, 1);
    p->render(drawing);
    last_render_.drawn_ids.push_back(p->get_id());
  }
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

void sg_renderer::update_depth_maps(const std::vector<primitive*>& projectors, const std::vector<primitive*>& primitives,
                                    bool shadows) {
  depth_map_updates_.count += 1;
  depth_map_updates_.projector_ids.clear();
  for (primitive* p : projectors) {
    if (p == nullptr) continue;
    depth_map_updates_.projector_ids.push_back(p->get_id());
    depth_map_requests_.erase(p->get_id());
  }
  depth_map_updates_.geometry = primitives.size();
  depth_map_updates_.shadows = shadows;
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
