// The coverage of the splitting objects: the part of each object's texture
// space that the active projectors light, measured by drawing the objects
// through each projector with their texture coordinates as colour.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "oxel/assert.h"
#include "oxel/sg/coverage_internal.h"
#include "oxel/sg/object.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/virtual_camera.h"
#include "platform/window/window.h"

namespace oxel::sg {

namespace detail {

namespace {

struct bounds {
  bool valid = false;
  double lo_x = 0.0, lo_y = 0.0, hi_x = 0.0, hi_y = 0.0;
  double area() const { return (hi_x - lo_x) * (hi_y - lo_y); }
  bounds extended(double x, double y) const {
    if (!valid) return {true, x, y, x, y};
    return {true, std::min(lo_x, x), std::min(lo_y, y), std::max(hi_x, x), std::max(hi_y, y)};
  }
};

}  // namespace

void extend_coverage(math::quad& q, const std::uint8_t* bgra, int pixel_count) {
  bounds b;
  if (q.is_valid()) {
    const math::vector<2, double> low = q.get_vertex(0), high = q.get_vertex(2);
    b = {true, low[0], low[1], high[0], high[1]};
  }
  const bounds before = b;
  for (int i = 0; i < pixel_count; ++i) {
    const std::uint8_t* p = bgra + static_cast<std::ptrdiff_t>(i) * 4;
    if (p[0] <= 128) continue;
    const double u = p[2] / 255.0;
    const double v = p[1] / 255.0;
    bounds best = b.extended(u, v);
    for (const double shifted : {u - 1.0, u + 1.0}) {
      const bounds candidate = b.extended(shifted, v);
      if (candidate.area() < best.area()) best = candidate;
    }
    b = best;
  }
  if (!b.valid || (before.valid && b.lo_x == before.lo_x && b.lo_y == before.lo_y && b.hi_x == before.hi_x &&
                   b.hi_y == before.hi_y))
    return;
  if (b.lo_x < 0.0) {
    b.lo_x += 1.0;
    b.hi_x += 1.0;
  }
  q = math::quad::from_origin_size({b.lo_x, b.lo_y}, {b.hi_x - b.lo_x, b.hi_y - b.lo_y});
}

}  // namespace detail

namespace {

bool is_plain_object(const primitive* p) { return p != nullptr && p->type() == default_object_type; }

// The object whose texture space a drawn object covers: a child object
// (hierarchy mode 2) borrows its parent's texture, up the chain.
object* texture_owner(object* o) {
  while (o->get_hierarchy_mode() == 2) {
    auto* parent = dynamic_cast<object*>(o->get_parent());
    if (parent == nullptr || parent->type() != default_object_type) break;
    o = parent;
  }
  return o;
}

// The texture that turns texture coordinates into colour: texel (i, j) is
// (i, j, 255) in red, green and blue.
void make_ramp(gl::texture_2d& ramp) {
  constexpr int side = 256;
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(side * side * 4));
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      std::uint8_t* t = &texels[static_cast<std::size_t>((j * side + i) * 4)];
      t[0] = static_cast<std::uint8_t>(i);
      t[1] = static_cast<std::uint8_t>(j);
      t[2] = 255;
      t[3] = 255;
    }
  ramp.create(side, side, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
}

}  // namespace

void sg_renderer::compute_coverage(scene_graph& scene, const std::vector<primitive*>& objects,
                                   const std::vector<primitive*>& projectors) {
  for (primitive* p : objects)
    if (is_plain_object(p)) static_cast<object*>(p)->coverage_quad = math::quad();
  // Drawing needs the caller's GL context; without one nothing is measured.
  const bool can_draw = !projectors.empty() && platform::window::get_current_context() != nullptr;
  if (can_draw) {
    if (!coverage_texture_.is_valid()) {
      coverage_texture_.create(detail::coverage_size, detail::coverage_size, nullptr, GL_BGRA, GL_RGBA8,
                               GL_UNSIGNED_BYTE, false);
      make_ramp(coverage_ramp_);
    }
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(detail::coverage_size * detail::coverage_size * 4));
  for (primitive* p : projectors) {
    OXEL_ASSERT(p != 0, "(*it) != 0");
    if (p == nullptr) continue;
    if (!OXEL_ASSERT(p->type() == projector_type, "(*it)->type() == projector_type") || !can_draw) continue;
    auto* device = dynamic_cast<virtual_camera*>(p);
    if (device == nullptr) continue;
    const std::vector<std::int32_t> shown_ids = scene.get_visible_primitive_ids(p->get_id());
    const std::set<std::int32_t> shown(shown_ids.begin(), shown_ids.end());
    // Each object drawn alone, so that its pixels extend its owner's quad only.
    for (primitive* candidate : objects) {
      if (!is_plain_object(candidate) || shown.count(candidate->get_id()) == 0) continue;
      auto* drawn = static_cast<object*>(candidate);
      object* owner = texture_owner(drawn);
      if (!owner->get_splitting()) continue;
      coverage_target_.bind();
      coverage_target_.attach_texture(coverage_texture_, 0);
      coverage_target_.attach_depth_buffer();
      coverage_target_.push_viewport(0, 0, detail::coverage_size, detail::coverage_size);
      glPushAttrib(GL_ALL_ATTRIB_BITS);
      glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glDisable(GL_LIGHTING);
      glDisable(GL_BLEND);
      glDisable(GL_MULTISAMPLE);
      glEnable(GL_DEPTH_TEST);
      glActiveTexture(GL_TEXTURE0);
      glDisable(GL_TEXTURE_RECTANGLE);
      glEnable(GL_TEXTURE_2D);
      coverage_ramp_.bind();
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      view_control& view = device->get_current_view_control();
      device->push_gl_view(view.view_aspect_ratio_ref());
      render_options options;
      options.use_display_list = false;
      drawn->render(options);
      device->pop_gl_view();
      glReadPixels(0, 0, detail::coverage_size, detail::coverage_size, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
      glBindTexture(GL_TEXTURE_2D, 0);
      glPopAttrib();
      coverage_target_.pop_viewport();
      coverage_target_.unbind();
      detail::extend_coverage(owner->coverage_quad, pixels.data(), detail::coverage_size * detail::coverage_size);
    }
  }
  for (primitive* p : objects)
    if (is_plain_object(p)) static_cast<object*>(p)->coverage_quad.grow_clamped(0.05);
}

}  // namespace oxel::sg
