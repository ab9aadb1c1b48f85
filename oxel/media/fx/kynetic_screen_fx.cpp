/*
 * Turns the input picture into heights for a 3D model: render reads the picture back at a reduced
 * size, looks up the model by name and moves its vertices along z by the byte found under each
 * texture coordinate. Each move starts from the shared rest positions, so displacements do not add
 * up from frame to frame. The model itself is not drawn here.
 */
#include "oxel/media/fx/kynetic_screen_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "oxel/assert.h"
#include "oxel/media/fx/analysis_readback.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr int ks_z_range_id = 3;

// The first loaded model whose name holds "kynetic"; null when none.
sg::mesh_model* kinetic_model() {
  sg::model_library* library = singleton<sg::model_library>::get_instance();
  for (const std::string& name : library->get_model_names())
    if (name.find("kynetic") != std::string::npos) return library->find_model(name);
  return nullptr;
}

}  // namespace

kynetic_screen_fx::kynetic_screen_fx() : light_fx(get_display_name(), "kynetic_screen_fx", 2) {
  add_parameter(fx_parameter("Z-range", ks_z_range_id, fx_parameter_type::slider, 0, 0, 10, 0, ""));
}

std::vector<sg::mesh_model::point>& kynetic_screen_fx::rest_positions() {
  static std::vector<sg::mesh_model::point> positions;
  return positions;
}

// A width of 150 gives 148, and widths below 4 give 0, which makes render stop early. Rows of
// 3-byte pixels thus take a multiple of 4 bytes.
int kynetic_screen_fx::analysis_width(int width) { return std::min(width, max_analysis_width) / 4 * 4; }

int kynetic_screen_fx::analysis_height(int height) { return std::min(height, max_analysis_height); }

void kynetic_screen_fx::displace(sg::mesh_model& model, int w, int h, double z_range) const {
  std::vector<sg::mesh_model::point>& rest = rest_positions();
  if (rest.size() != static_cast<std::size_t>(model.get_element_count())) rest = model.get_vertex_positions();
  const std::uint8_t* bytes = analysis_.data();
  const std::int64_t size = static_cast<std::int64_t>(analysis_.byte_count());
  for (std::int32_t facet = 0; facet < model.get_facet_count(); ++facet) {
    for (sg::mesh_model::element_circulator corner(model, model.get_mapped_index(facet)); !corner.done();
         corner.next()) {
      const std::int32_t h_edge = *corner;
      if (!model.has_texcoord(h_edge)) continue;
      const sg::mesh_model::point& uv = model.get_halfedge_texcoord(h_edge);
      // Byte offset of the pixel: in a 200 by 100 analysis, uv (0.5, 0.5) gives (100 + 200 * 50) *
      // 3 = 30300.
      const std::int64_t pos = (static_cast<std::int64_t>(std::floor(w * uv[0])) +
                                static_cast<std::int64_t>(w) * static_cast<std::int64_t>(std::floor(h * uv[1]))) *
                               3;
      // A coordinate outside the picture leaves its vertex as it is.
      if (!OXEL_ASSERT(pos >= 0 && pos < size, "pos >= 0 && pos < width_ * height_ * depth_")) continue;
      const std::int32_t vertex = model.get_halfedge_vertex(h_edge);
      // A vertex shared by several facets is visited once per corner; starting from its rest
      // position lets the last visit win instead of summing them.
      sg::mesh_model::point p = rest[static_cast<std::size_t>(vertex)];
      // A byte of 51 with a range of 10 moves the vertex by 2.
      p[2] += bytes[pos] / 255.0 * z_range;
      model.set_vertex_position(vertex, p);
    }
  }
  model.set_dirty();
}

void kynetic_screen_fx::render(int width, int height) {
  glColor4f(1, 1, 1, 1);
  const gl::texture_rectangle* first = filter::usable_input(get_inputs(), 0);
  if (first == nullptr) return;
  const int w = analysis_width(width);
  const int h = analysis_height(height);
  if (w < 1 || h < 1) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl::texture_rectangle input = *first;
  // GL_BGR puts blue first in each pixel, the byte displace reads; both calls need the same w and
  // h for the offsets to match.
  analysis::draw_and_read(input, w, h, width, height, analysis_, GL_BGR);
  glDisable(input.get_target());
  sg::mesh_model* model = kinetic_model();
  if (model == nullptr) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  displace(*model, w, h, get_parameter(ks_z_range_id).value);
}

}  // namespace oxel::media::fx
