/*
 * Turns the warp's control points into GL buffers and draws them, either as an overlay of coloured
 * points and lines or as the warped surface itself. draw and draw_mesh both begin with
 * update_buffers, which returns early while dirty_ is clear and otherwise refills point, line and
 * mesh buffers together. A 2 x 2 lattice tries build_keystone_mesh first; other lattices, and a
 * keystone that could not be built, go through build_grid_mesh. Either builder leaves vertices,
 * strip indices and mesh_matrix_ that belong together, so draw_mesh need not know which one ran.
 */
#include <GL/glew.h>

#include <cmath>
#include <limits>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/splines/warp.h"
#include "oxel/log_stream.h"

namespace oxel::gl::splines {

namespace {

// Said once per process: a keystone lattice drawn without the homography.
bool keystone_fallback_reported = false;

}  // namespace

// Draws the warp as one perspective quad. built stays false on both early returns, which sends
// update_buffers to the grid mesh instead.
void warp::build_keystone_mesh(bool& built) {
  built = false;
  if (!has_homography_function()) {
    if (!keystone_fallback_reported) {
      keystone_fallback_reported = true;
      log_warning.begin_message("gl") << "warp : no homography available, the 2 x 2 warp is drawn through its grid"
                                      << log_end;
    }
    return;
  }
  const int n = x_axis_cp_;
  // Indices of the four interior points in the padded lattice of n + 2 columns, walked around the
  // quad. For n = 2 they are 5, 6, 10, 9, that is (row 1, column 1), (1, 2), (2, 2), (2, 1).
  const int order[4] = {5, n + 4, 2 * n + 6, 2 * n + 5};
  std::array<point, 4> from;
  std::array<point, 4> to;
  for (int k = 0; k < 4; ++k) {
    const warp_control_point& p = control_points_[static_cast<std::size_t>(order[k])];
    from[static_cast<std::size_t>(k)] = {p.rest_x, p.rest_y};
    // Targets are clip coordinates, so 0..1 is stretched to -1..1: 0.25 becomes -0.5.
    to[static_cast<std::size_t>(k)] = {2.0 * p.x - 1.0, 2.0 * p.y - 1.0};
  }
  double h[9] = {};
  if (!call_homography(from, to, h)) return;
  // Column-major: (h0, h3, 0, h6), (h1, h4, 0, h7), (0, 0, 1, 0), (h2, h5, 0, h8).
  const double columns[16] = {h[0], h[3], 0.0, h[6], h[1], h[4], 0.0, h[7],
                              0.0,  0.0,  1.0, 0.0,  h[2], h[5], 0.0, h[8]};
  // h6, h7 and h8 land in the w row, so the GPU's divide by w produces the perspective and four
  // vertices are enough.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) mesh_matrix_(r, c) = columns[c * 4 + r];
  mesh_vertices_.allocate(4, GL_STREAM_DRAW);
  if (vertex_t2f_v2f* v = mesh_vertices_.map_buffer()) {
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
      v[k].s = v[k].x = corners[k][0];
      v[k].t = v[k].y = corners[k][1];
    }
  }
  mesh_vertices_.unmap_buffer();
  mesh_indices_ = {0, 2, 1, 3};
  built = true;
}

void warp::build_grid_mesh() {
  const auto w = static_cast<std::uint32_t>(grid_width_);
  const auto h = static_cast<std::uint32_t>(grid_height_);
  const std::vector<warp_grid_vertex>& grid = get_grid_points();
  // Sized by w * h but filled by grid.size(), so the two must agree.
  mesh_vertices_.allocate(w * h, GL_STREAM_DRAW);
  if (vertex_t2f_v2f* v = mesh_vertices_.map_buffer()) {
    for (std::size_t k = 0; k < grid.size(); ++k) {
      v[k].s = grid[k].u;
      v[k].t = grid[k].v;
      v[k].x = grid[k].x;
      v[k].y = grid[k].y;
    }
  }
  mesh_vertices_.unmap_buffer();
  mesh_indices_.clear();
  // Two indices per column for each of the h - 1 strips, plus two joining indices between
  // neighbours: w = 4, h = 3 gives 16 + 2 = 18.
  mesh_indices_.reserve((h - 1) * 2 * w + (2 * h - 4));
  for (std::uint32_t j = 0; j + 1 < h; ++j) {
    for (std::uint32_t k = 0; k < w; ++k) {
      mesh_indices_.push_back(j * w + k);
      mesh_indices_.push_back((j + 1) * w + k);
    }
    // Repeating this strip's last index and the next one's first gives zero-area triangles, so a
    // single strip covers every row. With w = 4 the first join reads 3, 7, 7, 4, 4, 8.
    if (j + 2 < h) {
      mesh_indices_.push_back((j + 2) * w - 1);
      mesh_indices_.push_back((j + 1) * w);
    }
  }
  // Rows (2, 0, 0, -1), (0, 2, 0, -1), (0, 0, -1, 0), (0, 0, 0, 1).
  mesh_matrix_ = matrix4(2.0, 0.0, 0.0, -1.0, 0.0, 2.0, 0.0, -1.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0);
}

void warp::update_buffers(double radius) {
  if (std::fabs(radius - last_radius_) > std::numeric_limits<double>::epsilon()) compute_distances();
  last_radius_ = radius;
  if (!dirty_) return;
  dirty_ = false;

  bool keystone = false;
  if (x_axis_cp_ == 2 && y_axis_cp_ == 2) build_keystone_mesh(keystone);
  if (!keystone) build_grid_mesh();

  const int columns = x_axis_cp_ + 2;
  point_vertices_.allocate(static_cast<std::uint32_t>(control_points_.size()), GL_STREAM_DRAW);
  if (color_vertex_2f* v = point_vertices_.map_buffer()) {
    for (std::size_t k = 0; k < control_points_.size(); ++k) {
      const warp_control_point& p = control_points_[k];
      // k counts the border ring too, so selected lines are compared in padded coordinates: with 4
      // columns, k = 6 is row 1, column 2.
      const int row = static_cast<int>(k) / columns;
      const int column = static_cast<int>(k) % columns;
      color_vertex_2f& c = v[k];
      c.x = p.x;
      c.y = p.y;
      if (p.sel || row == selected_row_line_ || column == selected_column_line_) {
        c.r = c.g = c.b = c.a = 1.0f;
      } else if (radius > 0.0) {
        const double d = p.distance;
        // Gaussian falloff: distance 0 gives g = 1, opaque yellow; a distance equal to the radius
        // gives about 0.61 with alpha 0.80; far points fade to black at alpha 0.5.
        const auto g = static_cast<float>(std::exp((-0.5 / (radius * radius)) * d * d));
        c.r = g;
        c.g = g;
        c.b = 0.0f;
        c.a = (g + 1.0f) * 0.5f;
      } else {
        c.r = 0.0f;
        c.g = 1.0f;
        c.b = 0.0f;
        c.a = 1.0f;
      }
    }
  }
  point_vertices_.unmap_buffer();

  const int n = x_axis_cp_;
  const int m = y_axis_cp_;
  // Must equal what the two loops below put, two vertices per segment: n = 4, m = 3 gives 18 for
  // the rows and 16 for the columns. The border ring gets points but no lines.
  line_vertices_.allocate(static_cast<std::uint32_t>((2 * n - 2) * m + (2 * m - 2) * n), GL_STREAM_DRAW);
  if (color_vertex_2f* v = line_vertices_.map_buffer()) {
    std::size_t out = 0;
    const auto put = [&](int row, int column) {
      const warp_control_point& p = control_points_[static_cast<std::size_t>(row * columns + column)];
      v[out++] = color_vertex_2f{0.0f, 1.0f, 0.0f, 1.0f, p.x, p.y};
    };
    for (int row = 1; row <= m; ++row)
      for (int k = 1; k < n; ++k) {
        put(row, k);
        put(row, k + 1);
      }
    for (int column = 1; column <= n; ++column)
      for (int k = 1; k < m; ++k) {
        put(k, column);
        put(k + 1, column);
      }
  }
  line_vertices_.unmap_buffer();
}

void warp::draw(float radius, bool unit_ortho) {
  update_buffers(radius);
  const gl::unit_view view(unit_ortho);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE);
  point_vertices_.draw_arrays(GL_POINTS, 0, point_vertices_.get_size());
  line_vertices_.draw_arrays(GL_LINES, 0, line_vertices_.get_size());
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void warp::draw_mesh(float radius) {
  update_buffers(radius);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // glMultMatrixd reads column by column, hence the transpose. The product applies the mesh matrix
  // first and the caller's projection after it.
  const matrix4 columns = mesh_matrix_.transpose();
  glMultMatrixd(columns.data());
  glMatrixMode(GL_MODELVIEW);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  mesh_vertices_.draw_elements(GL_TRIANGLE_STRIP, mesh_indices_);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace oxel::gl::splines
