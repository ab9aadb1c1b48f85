// One object drawn unwrapped into its texture space: the editor's texture
// view and its texture-layout export.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// The parameters of the two programs, in declaration order.
enum texture_space_vp_parameter { tsv_projection = 0, tsv_modelview = 1 };
enum color_invert_fp_parameter { cif_alpha = 0, cif_texture_size = 1, cif_texture = 2 };

// A GL matrix (column order) as the programs take it (row order).
std::array<double, 16> current_matrix(GLenum which) {
  std::array<double, 16> gl{};
  glGetDoublev(which, gl.data());
  std::array<double, 16> rows{};
  // GL keeps row r, column c at c * 4 + r, so this loop transposes: the x translation at gl[12] (c
  // = 3, r = 0) lands in rows[3].
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[static_cast<std::size_t>(r * 4 + c)] = gl[static_cast<std::size_t>(c * 4 + r)];
  return rows;
}

bool usable(const gl::texture_rectangle* texture) { return texture != nullptr && texture->is_valid(); }

// The object's vertices as points, the selected ones yellow, the others blue.
void draw_texture_space_vertices(const primitive& object, double alpha) {
  const std::vector<vector3> vertices = object.get_model_vertices();
  if (vertices.empty()) return;
  const std::vector<std::int32_t>& selected = object.get_selected_vertex_indices();
  const auto a = static_cast<float>(alpha);
  std::vector<gl::vertex_c4f_v3f> points;
  points.reserve(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // A linear search per vertex, so the cost grows with vertices times selected ones. A selected
    // index beyond the vertices, or listed twice, changes nothing.
    const bool chosen = std::find(selected.begin(), selected.end(), static_cast<std::int32_t>(i)) != selected.end();
    points.push_back({chosen ? 1.0f : 0.0f, chosen ? 1.0f : 0.0f, chosen ? 0.0f : 1.0f, a,
                      static_cast<float>(vertices[i].x()), static_cast<float>(vertices[i].y()),
                      static_cast<float>(vertices[i].z())});
  }
  singleton<gl::engine>::get_instance()->draw_colored_vertices(points, GL_POINTS);
}

}  // namespace

// Uploads the matrices current at the call, so the caller's projection and modelview must be set
// first. They go up in either case; the inversion parameters only under the condition by which
// render_texture_space binds that program, so the two tests must stay alike.
void sg_renderer::set_texture_space_parameters(double alpha, const gl::texture_rectangle* texture) {
  const std::array<double, 16> modelview = current_matrix(GL_MODELVIEW_MATRIX);
  const std::array<double, 16> projection = current_matrix(GL_PROJECTION_MATRIX);
  shaders_.texture_rendering_vp.set_matrix_parameter(tsv_modelview, modelview.data());
  shaders_.texture_rendering_vp.set_matrix_parameter(tsv_projection, projection.data());
  if (!usable(texture) || !shaders_.color_invert_fp.is_loaded()) return;
  shaders_.color_invert_fp.set_parameter_1f(cif_alpha, static_cast<float>(alpha));
  shaders_.color_invert_fp.set_parameter_2f(cif_texture_size, static_cast<float>(texture->get_width()),
                                            static_cast<float>(texture->get_height()));
  shaders_.color_invert_fp.set_texture_parameter(cif_texture, texture->get_id());
}

// Draws the edges through the texture-space program, then on request the vertices as points once
// the programs are unbound. Without a usable texture or a loaded inversion program the edges are
// drawn without inversion. A null object changes no GL state.
void sg_renderer::render_texture_space(primitive* object, double alpha, bool show_vertices,
                                       const gl::texture_rectangle* texture) {
  if (object == nullptr) return;
  load_shaders();
  // The query writes two values, front then back; they are put back by hand at the end, while line
  // width and point size have keepers. The GL_FILL start values stand if the query writes nothing.
  GLint polygon_mode[2] = {GL_FILL, GL_FILL};
  glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
  const gl::state_keeper line_width(gl::graphic_state::line_width);
  const gl::state_keeper point_size(gl::graphic_state::point_size);
  glLineWidth(1.0f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  // Tested after load_shaders, and only once, so that bind and unbind match.
  const bool inverted = usable(texture) && shaders_.color_invert_fp.is_loaded();
  if (inverted) shaders_.color_invert_fp.bind();
  shaders_.texture_rendering_vp.bind();
  set_texture_space_parameters(alpha, texture);
  // Depth left from earlier drawing could hide the lines; the colour already drawn stays.
  glClear(GL_DEPTH_BUFFER_BIT);
  render_options white;
  white.color = {1.0, 1.0, 1.0, alpha};
  white.brightness_factor = 0.0;
  white.alpha_factor = 1.0;
  object->render(white);
  shaders_.texture_rendering_vp.unbind();
  if (inverted) shaders_.color_invert_fp.unbind();
  if (show_vertices) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPointSize(4.0f);
    draw_texture_space_vertices(*object, alpha);
  }
  glPolygonMode(GL_FRONT, static_cast<GLenum>(polygon_mode[0]));
  glPolygonMode(GL_BACK, static_cast<GLenum>(polygon_mode[1]));
}

}  // namespace oxel::sg
