// The coverage boxes of the splitting objects: the part of each object's
// texture space that the projectors light, measured by drawing the objects
// through each projector with their texture coordinates as colour.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "oxel/assert.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/coverage_internal.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/sg_renderer.h"
#include "platform/window/window.h"

namespace oxel::sg {

namespace detail {

namespace {

// Vertices 0 and 2 are taken as opposite corners, in either order. The floor on each side keeps
// flat boxes comparable: with a width of 0 the area would be 0 for every height, and a taller box
// would tie with a lower one.
double box_area(const math::quad& q) {
  const math::vector<2, double> lo = q.get_vertex(0), hi = q.get_vertex(2);
  return std::max(std::abs(lo[0] - hi[0]), 1e-8) * std::max(std::abs(lo[1] - hi[1]), 1e-8);
}

}  // namespace

// The box grows pixel by pixel. With a box from u 0.9 to 1.0 and a pixel at u 0.05, the plain
// extension is 0.95 wide, but the one by 1.05 is only 0.15 wide and wins.
void extend_coverage(math::quad& q, const std::uint8_t* bgr, int pixel_count) {
  for (int i = 0; i < pixel_count; ++i) {
    const std::uint8_t* p = bgr + static_cast<std::ptrdiff_t>(i) * 3;
    if (p[0] <= 128) continue;
    const double s = p[2] / 255.0;
    const double t = p[1] / 255.0;
    // Both copies must be taken before q is extended, or they would already contain the plain u.
    math::quad below = q;
    math::quad above = q;
    q.extend({s, t});
    below.extend({s - 1.0, t});
    above.extend({s + 1.0, t});
    if (box_area(q) > box_area(below)) q = below;
    if (box_area(q) > box_area(above)) q = above;
  }
  // A box from 0 to 0.1 that took in u 0.95 as -0.05 becomes 0.95 to 1.1 here, so its right side
  // may lie beyond 1.
  if (q.is_valid() && q.get_vertex(0)[0] < 0.0)
    for (int k = 0; k < 4; ++k) q.set_vertex(k, q.get_vertex(k) + math::vector<2, double>{1.0, 0.0});
}

}  // namespace detail

namespace {

object* as_object(primitive* p) {
  return p != nullptr && p->type() == default_object_type ? dynamic_cast<object*>(p) : nullptr;
}

}  // namespace

// Resets the boxes, extends them projector by projector and widens them at the end, so a box
// gathers what the projectors light together. Without a GL context the boxes stay without any
// measured pixel.
void sg_renderer::compute_coverage_bboxes(const std::vector<primitive*>& projectors,
                                          const std::vector<primitive*>& primitives) {
  for (primitive* p : primitives)
    if (object* o = as_object(p)) o->coverage_bbox = math::quad();
  // Drawing needs the caller's GL context; without one nothing is measured.
  const bool can_draw = platform::window::get_current_context() != nullptr;
  if (can_draw) {
    load_shaders();
    constexpr int side = detail::coverage_size;
    if (!coverage_texture_.is_valid() || coverage_texture_.get_width() != side ||
        coverage_texture_.get_height() != side) {
      coverage_texture_.allocate(side, side, GL_RGB);
      glDisable(GL_TEXTURE_RECTANGLE);
      coverage_target_.bind();
      coverage_target_.attach_texture(coverage_texture_, 0);
      coverage_target_.attach_depth_buffer();
      coverage_target_.unbind();
    }
    coverage_target_.push_viewport(0, 0, side, side);
    coverage_target_.bind();
    shaders_.tex_coord_fp.bind();
  }
  std::array<GLfloat, 4> clear_colour{};
  if (can_draw) {
    // Uncovered pixels must read with blue at or below 128.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour.data());
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  }
  picture<3> pixels(detail::coverage_size, detail::coverage_size);
  const std::array<double, 4> white{1.0, 1.0, 1.0, 1.0};
  for (primitive* p : projectors) {
    // The results of the checks steer the loop: a null entry or one of another type is skipped.
    // The checks also run when nothing can be drawn.
    if (!OXEL_ASSERT(p != 0, "(*it) != 0")) continue;
    if (!OXEL_ASSERT(p->type() == projector_type, "(*it)->type() == projector_type") || !can_draw) continue;
    auto* device = dynamic_cast<projector*>(p);
    if (device == nullptr) continue;
    glViewport(0, 0, detail::coverage_size, detail::coverage_size);
    const view_control view = device->get_current_view_control();
    device->push_gl_view(view.view_aspect_ratio);
    for (primitive* candidate : primitives) {
      object* o = as_object(candidate);
      if (o == nullptr || !o->get_splitting() || !projector::is_primitive_visible(*device, o, false)) continue;
      // Each object measured alone, without occlusion by the others.
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      object* measured = o;
      projector* child_filter = nullptr;
      // An object in hierarchy mode 2 is measured through its parent: the parent is drawn and its
      // box extended, with the device passed on as the filter for the children. If the parent is
      // no object, the child is measured by itself.
      if (o->get_hierarchy_mode() == 2)
        if (object* parent = as_object(o->get_parent())) {
          measured = parent;
          child_filter = device;
        }
      render_options plain;
      plain.use_display_list = false;
      plain.color = white;
      measured->render(plain);
      // The children are drawn without a clear in between, so their pixels count towards the box
      // of the measured object.
      if (measured->get_hierarchy_mode() == 1) render_children(measured, white, false, false, false, child_filter);
      // Rows must follow each other without padding, because extend_coverage steps through the
      // buffer three bytes per pixel.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, detail::coverage_size, detail::coverage_size, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
      detail::extend_coverage(measured->coverage_bbox, pixels.data(), detail::coverage_size * detail::coverage_size);
    }
    device->pop_gl_view();
  }
  // Widening waits until the last projector is done; inside the loop the margin would be added
  // again for each of them.
  for (primitive* p : primitives)
    if (object* o = as_object(p)) o->coverage_bbox.grow_clamped(0.05);
  if (can_draw) {
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
    shaders_.tex_coord_fp.unbind();
    coverage_target_.unbind();
    coverage_target_.pop_viewport();
  }
}

}  // namespace oxel::sg
