/*
 * Draws one of six pictures per frame, chosen by the mode parameter. The point modes read the
 * first input back at a coarse size, pick bright pixels at random and join them by strokes or a
 * triangle mesh. The blob modes first refresh the blob list through update_blobs, then place or
 * tint images over it in coordinates that run from 0 to 1 across the frame. After a blob mode,
 * render stores the list it ended with, and the next frame smooths against that copy. A current GL
 * context is needed throughout.
 */
#include "oxel/media/fx/vquantize_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "oxel/gl/gl_drawing.h"
#include "oxel/math/geom.h"
#include "oxel/media/fx/analysis_readback.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_data.h"
#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

// These ids link the parameters added in the constructor to the get_parameter calls that read
// them, so each must stay unique within the effect.
constexpr int show_debug_id = 3;
constexpr int menu_mode_id = 4;
constexpr int blob_filtering_id = 5;
constexpr int threshold_id = 6;
constexpr int max_length_id = 7;
constexpr int max_sources_id = 8;
constexpr int num_strokes_id = 9;
constexpr int auto_size_id = 11;
constexpr int size_x_id = 12;
constexpr int size_y_id = 13;
constexpr int offset_x_id = 14;
constexpr int offset_y_id = 15;
constexpr int smoothness_id = 16;
constexpr int snap_guideline_id = 17;
constexpr int keep_source_alpha_id = 18;

// The integer part of a value from a show, kept inside int's range.
int whole_value(double value) { return static_cast<int>(std::isfinite(value) ? std::clamp(value, -1e9, 1e9) : 0.0); }

// A uniform index 0..bound - 1 from the C library's 15-bit draws, by rejection.
int uniform_index(int bound) {
  // The largest multiple of bound that fits in 32768 draws; higher draws are thrown away because
  // they would favour the low indices. For bound 1000 the range is 32000, so each index owns
  // exactly 32 draws. The bound must lie in 1..32768, since a larger one makes the range 0 and the
  // loop endless; the shuffle passes at most 100 * 100.
  const int range = 32768 - 32768 % bound;
  int r = 0;
  // The mask keeps 15 bits, so the arithmetic holds where RAND_MAX is larger than 32767.
  do r = std::rand() & 0x7fff;
  while (r >= range);
  return r % bound;
}

// Sets an orthographic view in the caller's units for the lifetime of the object and pops both
// matrix stacks at its end, also on an early return. GL refuses matrix calls between glBegin and
// glEnd, so a primitive must be closed before the scope ends. Copying is deleted because a copy
// would pop the stacks a second time.
class matrices_scope {
 public:
  matrices_scope(double right, double top, double near_plane, double far_plane) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, right, 0, top, near_plane, far_plane);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
  }
  // Modelview is popped last and so stays the current matrix mode, as the constructor also leaves
  // it.
  ~matrices_scope() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  matrices_scope(const matrices_scope&) = delete;
  matrices_scope& operator=(const matrices_scope&) = delete;
};

// The anchor point a "snap_guideline" item names.
std::array<double, 2> snap_point(const vision::blob& b, int guideline) {
  // The case numbers are the item ids given in the constructor. A blob's bottommost point has the
  // larger y, as the box height in render_shape_tracking shows, and y grows upwards on screen;
  // that is why the "Top" items read bottommost and the "Bottom" items read topmost.
  switch (guideline) {
    case 1: return {b.center.x(), b.bottommost.y()};
    case 2: return {b.rightmost.x(), b.bottommost.y()};
    case 3: return {b.leftmost.x(), b.bottommost.y()};
    case 4: return {b.center.x(), b.topmost.y()};
    case 5: return {b.rightmost.x(), b.topmost.y()};
    case 6: return {b.leftmost.x(), b.topmost.y()};
    case 7: return {b.bottommost.x(), b.bottommost.y()};
    case 8: return {b.topmost.x(), b.topmost.y()};
    case 9: return {b.leftmost.x(), b.leftmost.y()};
    case 10: return {b.rightmost.x(), b.rightmost.y()};
    default: return {b.center.x(), b.center.y()};
  }
}

void colour_of(const picture<3>& bgr, int x, int y) {
  // The pictures are read back as GL_BGR, so channel 2 is red and channel 0 is blue. The colour
  // stays current for the vertices that follow.
  glColor3f(bgr.get_value(x, y, 2) / 255.0f, bgr.get_value(x, y, 1) / 255.0f, bgr.get_value(x, y, 0) / 255.0f);
}

}  // namespace

vquantize_fx::vquantize_fx() : blob_fx(get_display_name(), "vquantize_fx", 2) {
  const auto slider = [this](const char* name, int id, double value, double low, double high) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, low, high, value, ""));
  };
  const auto toggle = [this](const char* name, int id, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::toggle, value, 0, 1, value, ""));
  };
  fx_parameter& mode = add_parameter(fx_parameter("menu_mode", menu_mode_id, fx_parameter_type::combo, 0, 0, 3, 0, ""));
  // The item ids are the mode numbers that render dispatches on: up to 2 for points, 3 for
  // placing, 4 and 5 for tinting.
  for (const auto& [name, id] : {std::pair{"lines", 0}, {"delaunay lines", 1}, {"delaunay triangles", 2},
                                 {"shape_tracking", 3}, {"colorize", 4}, {"colorize_2", 5}})
    mode.add_item(name, id);
  fx_parameter& filtering =
      add_parameter(fx_parameter("blob_filtering", blob_filtering_id, fx_parameter_type::combo, 0, 0, 7, 0, ""));
  // The ids select the sort key in update_blobs; 0 leaves the list unfiltered.
  for (const auto& [name, id] :
       {std::pair{"all blobs", 0}, {"left-most-blob", 1}, {"right-most-blob", 2}, {"top-most-blob", 3},
        {"bottom-most-blob", 4}, {"biggest-blob", 5}, {"smallest-blob", 6}})
    filtering.add_item(name, id);
  slider("threshold", threshold_id, 0.5, 0, 1);
  slider("max_length", max_length_id, 0.1, 0, 1);
  slider("max_sources", max_sources_id, 1000, 0, 10000);
  slider("num_strokes", num_strokes_id, 1000, 0, 10000);
  toggle("show_debug", show_debug_id, 0);
  toggle("auto_size", auto_size_id, 1);
  fx_parameter& snap =
      add_parameter(fx_parameter("snap_guideline", snap_guideline_id, fx_parameter_type::combo, 0, 0, 1, 0, ""));
  // Items are listed in menu order while the ids follow the cases of snap_point, which is why 3
  // stands before 2 and 6 before 5.
  for (const auto& [name, id] :
       {std::pair{"Center-Center", 0}, {"Top-Center", 1}, {"Top-Left", 3}, {"Top-Right", 2}, {"Bottom-Center", 4},
        {"Bottom-Left", 6}, {"Bottom-Right", 5}, {"Top-Point", 7}, {"Bottom-Point", 8}, {"Left-Point", 9},
        {"Right-Point", 10}})
    snap.add_item(name, id);
  toggle("keep_source_alpha", keep_source_alpha_id, 0);
  slider("size_x", size_x_id, 0.2, 0, 1);
  slider("size_y", size_y_id, 0.2, 0, 1);
  slider("offset_x", offset_x_id, 0, -1, 1);
  slider("offset_y", offset_y_id, 0, -1, 1);
  slider("smoothness", smoothness_id, 0, 0, 1);
}

double vquantize_fx::edge_limit(double max_length, int analysis_width) {
  // The value is a fraction of the analysis width: 0.1 at a width of 100 allows edges of 10
  // pixels. Negative values count as 0.
  return max_length > 0.0 ? max_length * analysis_width : 0.0;
}

void vquantize_fx::render(int width, int height) {
  const int mode = whole_value(get_parameter(menu_mode_id).value);
  // An unknown mode or an empty frame returns before any GL call and leaves the stored blobs as
  // they were.
  if (mode < 0 || mode > 5 || width < 1 || height < 1) return;
  load_shaders();
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (mode <= 2) render_points(mode, width, height);
  else if (mode == 3) render_shape_tracking(width, height);
  else render_colorize(mode, width, height);
  // Copied after drawing, so the next frame compares with the filtered list, including any
  // smoothed centres written back into it.
  if (mode >= 3) last_frame_blobs_ = blobs;
}

void vquantize_fx::render_points(int mode, int width, int height) {
  // Reset first, so a frame that returns early reports zeros and not the counts of the frame
  // before.
  last_points_ = {};
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  const gl::texture_rectangle* first = filter::usable_input(inputs, 0);
  if (first == nullptr) return;
  // The width is cut to a multiple of 4, so rows of three-byte pixels meet GL's default four-byte
  // pack alignment: 99 becomes 96, and 350 is capped at 100. A frame narrower than 4 gives 0 and
  // stops after the clear.
  const int aw = std::min(width, 100) / 4 * 4;
  const int ah = std::min(height, 100);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (aw < 1 || ah < 1) return;
  gl::texture_rectangle input = *first;
  picture<3> analysed;
  analysis::draw_and_read(input, aw, ah, width, height, analysed, GL_BGR);
  const float threshold = static_cast<float>(get_parameter(threshold_id).value);
  const double limit = edge_limit(static_cast<float>(get_parameter(max_length_id).value), aw);
  const int strokes = std::max(0, whole_value(get_parameter(num_strokes_id).value));
  const int sources = std::max(0, whole_value(get_parameter(max_sources_id).value));
  // Clears again so that nothing drawn for the readback shows behind the strokes or the mesh.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  std::vector<std::array<int, 2>> points;
  for (int y = 0; y < ah; ++y)
    for (int x = 0; x < aw; ++x)
      if (analysis::intensity(analysed.get_value(x, y, 0), analysed.get_value(x, y, 1), analysed.get_value(x, y, 2)) >
          threshold * 255.0f)
        points.push_back({x, y});
  // A Fisher-Yates shuffle: each point swaps with a uniformly chosen one at or before its place.
  // The points were gathered row by row, so cutting the list without it would keep only the lowest
  // rows.
  for (std::size_t i = 1; i < points.size(); ++i)
    std::swap(points[i], points[static_cast<std::size_t>(uniform_index(static_cast<int>(i) + 1))]);
  if (points.size() > static_cast<std::size_t>(sources)) points.resize(static_cast<std::size_t>(sources));
  const int n = static_cast<int>(points.size());
  last_points_.points = n;
  picture<3> colours;
  if (mode != 0) {
    const gl::texture_rectangle* second = filter::usable_input(inputs, 1);
    // The mesh takes its colours from the second input.
    if (second == nullptr) return;
    gl::texture_rectangle colour_input = *second;
    // The colours are read at the same size as the analysed picture, so a point's coordinates
    // index both.
    analysis::draw_and_read(colour_input, aw, ah, width, height, colours, GL_BGR);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // One unit is one analysis pixel from here on, stretched over the whole viewport.
  const matrices_scope view(aw, ah, -100, 100);
  if (mode == 0) {
    glBegin(GL_LINES);
    // At most n pairs are tried, so the loop ends even when few are close enough, and with no
    // points the modulo by n is never reached.
    for (int attempt = 0; attempt < n && last_points_.strokes < strokes; ++attempt) {
      const std::array<int, 2>& a = points[static_cast<std::size_t>(std::rand() % n)];
      const std::array<int, 2>& b = points[static_cast<std::size_t>(std::rand() % n)];
      // With max_length 0.1 and a width of 100 the pair must lie less than 10 pixels apart: an
      // offset of (6, 7), about 9.2, is drawn.
      if (std::hypot(a[0] - b[0], a[1] - b[1]) < static_cast<double>(get_parameter(max_length_id).value) * aw) {
        glVertex2i(a[0], a[1]);
        glVertex2i(b[0], b[1]);
        ++last_points_.strokes;
      }
    }
    glEnd();
    return;
  }
  // In the mesh modes num_strokes caps the number of vertices. The list is already shuffled, so
  // its front is still a random sample.
  points.resize(static_cast<std::size_t>(std::min(strokes, n)));
  draw_mesh(std::move(points), colours, mode == 2, limit);
}

void vquantize_fx::draw_mesh(std::vector<std::array<int, 2>> points, const picture<3>& colours, bool triangles,
                             double limit) {
  const int k = static_cast<int>(points.size());
  if (k < 3) return;
  // The seed changes once a second. Within that second the next frame's shuffle starts from the
  // same sequence, so unchanged points give the same mesh if nothing else draws numbers in
  // between.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  std::vector<math::geom::xyz> vertices;
  vertices.reserve(points.size() + 3);
  for (std::array<int, 2> p : points) {
    // Triangulation needs distinct vertices, so a repeated point is replaced by random pixels
    // until a free one is found. The search is linear for each point: 1000 points cost about
    // 500,000 comparisons.
    const auto seen = [&](const std::array<int, 2>& q) {
      return std::any_of(vertices.begin(), vertices.end(),
                         [&](const math::geom::xyz& v) { return v.x == q[0] && v.y == q[1]; });
    };
    while (seen(p)) p = {std::rand() % colours.width(), std::rand() % colours.height()};
    vertices.push_back({static_cast<double>(p[0]), static_cast<double>(p[1]), 0.0});
  }
  // Must come before the triangulation, which takes the vertices in order of x and returns
  // triangles as indices into this order.
  std::sort(vertices.begin(), vertices.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  std::vector<math::geom::triangle> mesh;
  math::geom::triangulate(k, vertices, mesh);
  last_points_.triangles = static_cast<int>(mesh.size());
  const auto at = [&](int i) { return vertices[static_cast<std::size_t>(i)]; };
  if (!triangles) {
    glBegin(GL_LINES);
    // Each triangle draws its own three edges, so an edge shared by two triangles is drawn twice.
    // Each end takes the colour under it.
    for (const math::geom::triangle& t : mesh)
      for (const auto& [a, b] : {std::pair{t.p1, t.p2}, {t.p2, t.p3}, {t.p3, t.p1}}) {
        colour_of(colours, static_cast<int>(at(a).x), static_cast<int>(at(a).y));
        glVertex2d(at(a).x, at(a).y);
        colour_of(colours, static_cast<int>(at(b).x), static_cast<int>(at(b).y));
        glVertex2d(at(b).x, at(b).y);
      }
    glEnd();
    return;
  }
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_TRIANGLES);
  for (const math::geom::triangle& t : mesh) {
    const math::geom::xyz a = at(t.p1), b = at(t.p2), c = at(t.p3);
    const auto longer = [limit](const math::geom::xyz& u, const math::geom::xyz& v) {
      return std::hypot(u.x - v.x, u.y - v.y) > limit;
    };
    // One edge over the limit drops the whole triangle, and a limit of 0 keeps them all. With a
    // limit of 10, edges of 6, 8 and 11 are dropped.
    if (limit > 0.0 && (longer(a, b) || longer(a, c) || longer(c, b))) continue;
    // The pixel under the centroid colours the whole triangle; for (0, 0), (10, 0) and (5, 9) that
    // is (5, 3). It lies inside the picture because the three corners do.
    colour_of(colours, static_cast<int>((a.x + b.x + c.x) / 3.0), static_cast<int>((a.y + b.y + c.y) / 3.0));
    glVertex2d(a.x, a.y);
    glVertex2d(b.x, b.y);
    glVertex2d(c.x, c.y);
    ++last_points_.drawn;
  }
  glEnd();
}

void vquantize_fx::update_blobs() {
  // The list as the last frame left it: with external blobs the caller has
  // already replaced `blobs` by this frame's list.
  previous_blobs = last_frame_blobs_;
  if (!external_blobs) {
    // Cleared before the lookup, so a missing registry, tracker or blob list leaves no blobs
    // instead of old ones.
    blobs.clear();
    if (!singleton<fx_gl_registry>::exists()) return;
    const std::vector<light_fx*> trackers = singleton<fx_gl_registry>::get_instance()->find_by_name("blob_tracking");
    if (trackers.empty()) return;
    if (const auto* list = dynamic_cast<const blob_fx_data*>(trackers.front()->get_output_data())) blobs = list->blobs;
  }
  const int filtering = whole_value(get_parameter(blob_filtering_id).value);
  if (filtering <= 0 || filtering > 6 || blobs.empty()) return;
  // The blob with the largest key wins, so the "smallest value" choices negate theirs: for
  // left-most, centres at 0.2 and 0.7 give -0.2 and -0.7, and the first is chosen.
  const auto key = [filtering](const vision::blob& b) {
    switch (filtering) {
      case 1: return -b.center.x();
      case 2: return b.center.x();
      case 3: return b.center.y();
      case 4: return -b.center.y();
      case 5: return b.area;
      default: return -b.area;
    }
  };
  std::size_t chosen = 0;
  // The strict comparison keeps the earlier blob when two keys are equal.
  for (std::size_t i = 1; i < blobs.size(); ++i)
    if (key(blobs[i]) > key(blobs[chosen])) chosen = i;
  blobs = {blobs[chosen]};
}

void vquantize_fx::render_shape_tracking(int width, int height) {
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  const gl::texture_rectangle* first = filter::usable_input(inputs, 0);
  const gl::texture_rectangle* second = filter::usable_input(inputs, 1);
  if (first == nullptr || second == nullptr) return;
  gl::texture_rectangle mask = *first;
  gl::texture_rectangle placed = *second;
  update_blobs();
  // The frame is first covered in black. Its alpha is 0 when the source alpha is to be kept, 1
  // otherwise.
  glColor4f(0.0f, 0.0f, 0.0f, get_parameter(keep_source_alpha_id).value > 0.5 ? 0.0f : 1.0f);
  gl::draw_quad(0.0f, 0.0f, 1.0f, 1.0f, GL_QUADS, true, false);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (!blobs.empty()) {
    const double s = get_parameter(smoothness_id).value;
    if (get_parameter(auto_size_id).value <= 0.5) {
      const int guideline = whole_value(get_parameter(snap_guideline_id).value);
      const double size_x = get_parameter(size_x_id).value;
      const double size_y = get_parameter(size_y_id).value;
      for (vision::blob& b : blobs) {
        std::array<double, 2> anchor{b.center.x(), b.center.y()};
        // Blobs are matched across frames by id; a negative id never matches, so such a blob is
        // placed without smoothing.
        const auto before = std::find_if(previous_blobs.begin(), previous_blobs.end(),
                                         [&](const vision::blob& p) { return p.id == b.id; });
        if (b.id >= 0 && before != previous_blobs.end()) {
          const std::array<double, 2> was = snap_point(*before, guideline);
          const std::array<double, 2> is = snap_point(b, guideline);
          // Smoothness is the share of the old point: with s = 0.8, an old x of 0.5 and a new one
          // of 0.6 give 0.52. At 0 the image follows at once.
          anchor = {s * was[0] + (1.0 - s) * is[0], s * was[1] + (1.0 - s) * is[1]};
          // Writing the smoothed centre back lets it become the next frame's old point, so the
          // smoothing builds up over many frames.
          if (guideline == 0) {
            b.center.x() = anchor[0];
            b.center.y() = anchor[1];
          }
        }
        // Shifts by half the size so that the image is centred on the anchor: 0.5 with size 0.2
        // starts at 0.4.
        placed.draw(static_cast<float>(get_parameter(offset_x_id).value + anchor[0] - size_x / 2.0),
                    static_cast<float>(get_parameter(offset_y_id).value + anchor[1] - size_y / 2.0),
                    static_cast<float>(size_x), static_cast<float>(size_y), true, false, false);
      }
    } else {
      for (std::size_t i = 0; i < blobs.size(); ++i) {
        const vision::blob& b = blobs[i];
        std::array<double, 2> position{b.leftmost.x(), b.topmost.y()};
        std::array<double, 2> size{b.rightmost.x() - b.leftmost.x(), b.bottommost.y() - b.topmost.y()};
        // There is one smoothed box in the object, so only the first blob uses it. It starts at
        // zero: with s = 0.5 and a steady position of 0.4, the frames give 0.2, 0.3, 0.35.
        if (i == 0 && s > 0.0) {
          for (std::size_t k = 0; k < 2; ++k) {
            position[k] = s * smoothed_position[k] + (1.0 - s) * position[k];
            size[k] = s * smoothed_size[k] + (1.0 - s) * size[k];
          }
          smoothed_position = position;
          smoothed_size = size;
        }
        placed.draw(static_cast<float>(position[0]), static_cast<float>(position[1]), static_cast<float>(size[0]),
                    static_cast<float>(size[1]), true, false, false);
      }
      glEnable(GL_BLEND);
      // Multiplies the mask with what is already drawn: black in the mask hides the placed image,
      // and the black ground stays black. The mask must therefore be drawn after the images.
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "vquantize_fp");
      const bool bound = program != nullptr && program->is_loaded();
      if (bound) {
        program->set_texture_parameter(0, mask.get_id());
        program->set_parameter_2f(1, static_cast<float>(mask.get_width()), static_cast<float>(mask.get_height()));
        program->set_parameter_4f(2, 0.0f, std::min(static_cast<float>(get_parameter(threshold_id).value), 0.99f),
                                  0.0f, 0.0f);
        program->bind();
      }
      // Without a loaded program the mask is still drawn, through whatever pipeline is current, so
      // the images stay masked.
      mask.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
      if (bound) program->unbind();
      glBlendFunc(GL_ONE, GL_ONE);
      glDisable(GL_BLEND);
    }
  }
  if (get_parameter(show_debug_id).value > 0.5) draw_debug(width, height);
}

void vquantize_fx::render_colorize(int mode, int width, int height) {
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  const gl::texture_rectangle* first = filter::usable_input(inputs, 0);
  if (first == nullptr || filter::usable_input(inputs, 1) == nullptr) return;
  gl::texture_rectangle input = *first;
  update_blobs();
  // Runs after the filter and before the drawing, because mode 4 picks its colours by blob id.
  tracker.track(blobs);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  if (!blobs.empty()) {
    input.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    glEnable(GL_BLEND);
    // Each box multiplies the picture under it, so the input has to be drawn first. A red box
    // keeps only the red channel, and where a red and a green box overlap the result is black.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    static constexpr float cycle[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float* colour = nullptr;
    for (std::size_t i = 0; i < blobs.size(); ++i) {
      const vision::blob& b = blobs[i];
      // Mode 5 colours by place in the list, mode 4 by id, which keeps a blob's colour when the
      // order changes: id 7 gives 7 % 3 = 1, green. A blob with a negative id takes the colour
      // last set; before any is set that is white, which leaves the picture unchanged.
      if (mode == 5) colour = cycle[i % 3];
      else if (b.id >= 0) colour = cycle[b.id % 3];
      if (colour != nullptr) glColor3fv(colour);
      // The box is widened by 0.01 of the frame on each side: 0.3 to 0.5 becomes 0.29 to 0.51, a
      // width of 0.22.
      gl::draw_quad(static_cast<float>(b.leftmost.x() - 0.01), static_cast<float>(b.topmost.y() - 0.01),
                    static_cast<float>(b.rightmost.x() - b.leftmost.x() + 0.02), static_cast<float>(b.bottommost.y() - b.topmost.y() + 0.02),
                    GL_QUADS, true, false);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_BLEND);
  }
  if (get_parameter(show_debug_id).value > 0.5) draw_debug(width, height);
}

void vquantize_fx::draw_debug(int width, int height) {
  glEnable(GL_BLEND);
  glLineWidth(2.0f);
  // Only depth is cleared, so the overlay is not hidden by the quads beneath it while their
  // colours remain.
  glClear(GL_DEPTH_BUFFER_BIT);
  {
    // The view is in frame pixels, so blob coordinates are multiplied by the width and height. The
    // inner block restores the matrices before the line width and blending are reset.
    const matrices_scope view(width, height, -100, 100);
    for (const vision::blob& b : blobs) {
      const float x = static_cast<float>(width * b.center.x());
      const float y = static_cast<float>(height * b.center.y());
      glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
      debug_font.draw_text(x, y, "id : " + std::to_string(b.id));
      glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
      // The line runs from the centre along four times the velocity: at width 640, a centre of 0.5
      // and a velocity of 0.01 reach from 320 to 345.6.
      gl::draw_line_2d(x, y, static_cast<float>(width * (b.center.x() + 4.0 * b.velocity.x())),
                       static_cast<float>(height * (b.center.y() + 4.0 * b.velocity.y())));
    }
  }
  // Sets GL's default width, not the one found on entry.
  glLineWidth(1.0f);
  glDisable(GL_BLEND);
}

}  // namespace oxel::media::fx
