// Where a container's background is hidden by opaque drawing above it, so
// that it is filled only around that drawing: the same pixels, fewer fragments.
#include <GL/glew.h>

#include <algorithm>
#include <typeinfo>

#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/scissor_state.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

using detail::gl_rectangle;
using detail::intersect;
using detail::is_empty;
using detail::surface_rectangle;

bool meets(const gl_rectangle& a, const gl_rectangle& b) { return !is_empty(intersect(a, b)); }

// `area` less the rectangles of `holes`, as rectangles that do not overlap.
std::vector<gl_rectangle> subtract(const gl_rectangle& area, const std::vector<gl_rectangle>& holes) {
  std::vector<gl_rectangle> pieces{area};
  for (const gl_rectangle& hole : holes) {
    std::vector<gl_rectangle> kept;
    for (const gl_rectangle& piece : pieces) {
      const gl_rectangle cut = intersect(piece, hole);
      if (is_empty(cut)) {
        kept.push_back(piece);
        continue;
      }
      const int right = piece[0] + piece[2];
      const int top = piece[1] + piece[3];
      const int cut_right = cut[0] + cut[2];
      const int cut_top = cut[1] + cut[3];
      // Full-width bands below and above the cut, then its left and right.
      if (cut[1] > piece[1]) kept.push_back({piece[0], piece[1], piece[2], cut[1] - piece[1]});
      if (top > cut_top) kept.push_back({piece[0], cut_top, piece[2], top - cut_top});
      if (cut[0] > piece[0]) kept.push_back({piece[0], cut[1], cut[0] - piece[0], cut[3]});
      if (right > cut_right) kept.push_back({cut_right, cut[1], right - cut_right, cut[3]});
    }
    pieces = std::move(kept);
  }
  return pieces;
}

}  // namespace

void container::add_opaque_cover(const vector2i& origin, float alpha, const gl_rectangle& bounds,
                                 std::vector<gl_rectangle>& out) const {
  // As `draw` will draw it: its content, neither fading nor from a snapshot.
  if (minimized_ || cache_geometry_ || fade_alpha_ < 1.0f || !is_displayed()) return;
  const vector2i size = get_size();
  if (size.x() <= 0 || size.y() <= 0) return;
  const std::array<int, 4> clip = content_clip();
  const gl_rectangle visible = visible_content(origin, clip, &bounds);
  if (is_empty(visible)) return;
  add_covers_over_background(origin, std::min(alpha, fade_alpha_), visible, clip, out);
}

void container::add_covers_over_background(const vector2i& origin, float alpha, const gl_rectangle& visible,
                                           const std::array<int, 4>& clip, std::vector<gl_rectangle>& out) const {
  // Only the classes that draw their children as `draw_items` does.
  if (typeid(*this) != typeid(container) && typeid(*this) != typeid(widget)) return;
  const oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  // What an earlier child draws lies under a later one's cover, and it may
  // read the pixels there (a snapshot, a magnifier): a cover meeting an
  // earlier child is not used.
  std::vector<gl_rectangle> earlier;
  for (const item* child : items_) {
    if (!child->is_visible()) continue;
    const vector2i place = child->get_position() + child->get_display_offset();
    const vector2i size = child->get_size();
    const bool shown = place.x() < clip[2] && place.x() + size.x() > clip[0] && place.y() < clip[3] &&
                       place.y() + size.y() > clip[1];
    if (!shown) continue;
    std::vector<gl_rectangle> found;
    child->add_opaque_cover(origin + place, child->is_enabled() ? alpha : alpha / 2.0f, visible, found);
    for (const gl_rectangle& cover : found)
      if (std::none_of(earlier.begin(), earlier.end(), [&](const gl_rectangle& e) { return meets(e, cover); }))
        out.push_back(cover);
    earlier.push_back(intersect(surface_rectangle(ui, zoomable_, origin + place, origin + place + size), visible));
  }
}

std::vector<gl_rectangle> container::background_covers(const vector2i& origin, float a,
                                                        const std::array<int, 4>& clip,
                                                        const gl_rectangle& visible) const {
  const oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  // The covers are told in whole surface pixels: toolkit points must map to
  // them by a shift alone, as the drawing's projection maps them.
  if (ui.zoom_ != 1.0f || ui.system_zoom_ != 1.0f || ui.pan_.x() != 0 || ui.pan_.y() != 0) return {};
  const gl::scissor_state& scissor = *singleton<gl::scissor_state>::get_instance();
  // The background is cut with the scissor.
  if (scissor.is_suppressed()) return {};
  std::vector<gl_rectangle> covers;
  if (!is_empty(visible)) add_covers_over_background(origin, a, visible, clip, covers);
  return covers;
}

void container::draw_background_around(const vector2i& origin, const std::vector<gl_rectangle>& covers) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const vector2i size = get_size();
  const int bar_height = get_bar_size().y();
  // The quad of `draw_content`, on the surface.
  const gl_rectangle quad = surface_rectangle(*ui, zoomable_, origin + vector2i(1, 1 + bar_height / 2),
                                              origin + vector2i(size.x() - 1, size.y() - 1));
  gl::scissor_state* scissor = singleton<gl::scissor_state>::get_instance();
  gl_rectangle previous;
  bool previous_on = false;
  scissor->get(previous, previous_on);
  const gl_rectangle limit = previous_on ? previous : detail::whole_surface(*ui);
  // The same quad under a scissor per piece: every pixel it fills outside the
  // covers gets the fragment it would have had.
  for (const gl_rectangle& piece : subtract(quad, covers)) {
    const gl_rectangle drawn = intersect(piece, limit);
    if (is_empty(drawn)) continue;
    scissor->set(drawn[0], drawn[1], drawn[2], drawn[3]);
    scissor->enable(true);
    ui->draw_flat([this] { background_geometry_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4); });
  }
  scissor->set(previous[0], previous[1], previous[2], previous[3]);
  scissor->enable(previous_on);
}

}  // namespace oxel::oglui
