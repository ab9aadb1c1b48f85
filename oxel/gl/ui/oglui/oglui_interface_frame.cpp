// The toolkit's frame: every registered window by layer, the modal stack with
// its darkening, the drag icon and the pinned bars, through the toolkit's program.
#include <GL/glew.h>

#include <algorithm>

#include "oxel/assert.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/gl_vertex.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_internal.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/oglui_shader_source.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// The darkening under a darkening modal container moves by this much per
// frame, up to its limit.
constexpr float dim_step = 0.1f;
constexpr float dim_limit = 0.7f;
// The drag icon's right edge stays this far left of the pointer.
constexpr int drag_icon_gap = 4;
// Top-level containers are drawn in three layers, 0 at the back.
constexpr int layer_count = 3;

bool still_shown(const container& c) { return c.is_visible() || c.get_fade_alpha() > 0.0f; }

void pop_projection_and_modelview() {
  gl::engine* engine = singleton<gl::engine>::get_instance();
  engine->pop_projection();
  engine->pop_modelview();
}

}  // namespace

void oglui_interface::load_program() {
  if (program_->is_loaded()) return;
  program_->load(oglui_fp_source, "oglui_fp");
  if (!program_->is_loaded()) return;
  flat_program_->load(oglui_flat_fp_source, "oglui_flat_fp");
  set_program_parameter(detail::program_global_brightness, std::max(global_brightness_, 1.0f));
  set_program_parameter(detail::program_color_brightness, color_brightness_);
}

void oglui_interface::render_frame() {
  ++frame_number_;
  // Internal events are delivered where they are posted; any left here are dropped.
  if (!OXEL_ASSERT(internal_events_.empty())) internal_events_.clear();
  deliver_events();
  // A window the events made takes its saved place before it is kept on the surface.
  place_windows_made_since_layout();
  keep_shown_containers_on_surface();
  load_program();
  if (suspended_) return;

  gl::engine* engine = singleton<gl::engine>::get_instance();
  engine->enable_lighting(false);
  // Multisampling is switched only when the setting changed.
  if (first_frame_ || multisample_ != last_multisample_) engine->enable_multisample(multisample_);
  last_multisample_ = multisample_;
  engine->enable_depth_test(true);
  glDepthFunc(GL_LEQUAL);
  engine->enable_blend(true);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  program_->bind();
  set_shader_state(2, 1.0f, 1.0f, false);

  // Everything below the top of the modal stack is darkened while a darkening
  // container is on top, and lightens again over a few frames after it left.
  const float brightness = global_brightness_;
  const bool darkened = dimming_ || dim_level_ > 0.0f;
  if (dimming_) {
    if (dim_level_ < dim_limit) dim_level_ += dim_step;
  } else if (dim_level_ > 0.0f) {
    // Float steps of 0.1 do not land on 0: stop there rather than brighten.
    dim_level_ = std::max(dim_level_ - dim_step, 0.0f);
  }
  if (darkened) {
    global_brightness_ = (1.0f - dim_level_) * brightness;
    // Not raised to 1 as the brightness setting is: the program is what darkens.
    if (program_->is_loaded()) set_program_parameter(detail::program_global_brightness, global_brightness_);
  }

  gl::gl_vbo::delete_pending_buffers();
  set_projection(surface_width_, surface_height_, true);

  // A pass per layer; the copy keeps the pass whole when drawing reorders the list.
  const std::vector<container*> registered = top_containers_;
  for (int layer = 0; layer < layer_count; ++layer)
    for (container* c : registered)
      if (c->get_layer() == layer) c->render(c->get_position(), 1.0f);

  render_modal_stack(dimming_);
  global_brightness_ = brightness;
  if (program_->is_loaded()) set_program_parameter(detail::program_global_brightness, std::max(brightness, 1.0f));
  render_modal_top();

  if (popup_ && popup_->is_zoomable()) popup_->render(popup_->get_position(), 1.0f);
  update_tooltip();
  draw_drag_icon();

  // The pinned bars and a pop-up that is not zoomable ignore the view's zoom and pan.
  if (top_bar_ || bottom_bar_ || popup_) {
    pop_projection_and_modelview();
    set_projection(surface_width_, surface_height_, false);
    if (top_bar_) top_bar_->render(top_bar_->get_position(), 1.0f);
    if (popup_ && !popup_->is_zoomable()) popup_->render(popup_->get_position(), 1.0f);
    if (bottom_bar_) bottom_bar_->render(bottom_bar_->get_position(), 1.0f);
  }

  program_->unbind();
  if (global_brightness_ < 1.0f) {
    // Over the whole surface whatever the view's zoom.
    engine->push_ortho(0.0f, static_cast<float>(surface_width_), static_cast<float>(surface_height_),
                       0.0f, -1.0f, 1.0f);
    engine->set_color(0.0f, 0.0f, 0.0f, 1.0f - global_brightness_);
    detail::draw_rectangle(0.0f, 0.0f, static_cast<float>(surface_width_),
                           static_cast<float>(surface_height_));
    pop_projection_and_modelview();
  }
  pop_projection_and_modelview();
  engine->enable_blend(false);
  glDepthFunc(GL_LESS);
  first_frame_ = false;
}

void oglui_interface::render_modal_stack(bool dimmed_top) {
  std::size_t count = modal_containers_.size();
  if (dimmed_top && count > 0) --count;
  for (std::size_t i = 0; i < count;) {
    container* c = modal_containers_[i];
    if (still_shown(*c)) {
      c->render(c->get_position(), 1.0f);
      ++i;
      continue;
    }
    // Closed and faded out: the stack owns it.
    modal_containers_.erase(modal_containers_.begin() + static_cast<std::ptrdiff_t>(i));
    std::erase(centre_when_sized_, c);
    --count;
    delete c;
  }
}

void oglui_interface::render_modal_top() {
  if (!dimming_ || modal_containers_.empty()) return;
  container* top = modal_containers_.back();
  if (still_shown(*top)) {
    top->render(top->get_position(), 1.0f);
    return;
  }
  modal_containers_.pop_back();
  std::erase(centre_when_sized_, top);
  delete top;
  if (modal_containers_.empty()) {
    dimming_ = false;
    return;
  }
  container* next = modal_containers_.back();
  dimming_ = detail::blocks_shortcuts(*next);
  set_focus_item(next);
}

void oglui_interface::draw_drag_icon() {
  if (!dragging_) return;
  gl::texture_rectangle* icon = detail::find_skin_texture(
      skin_, drag_.icon_style, drop_allowed_ ? skin_state_selected : skin_state_free);
  if (icon == nullptr) return;
  set_shader_state(0, 1.0f, 1.0f, false);
  const float width = static_cast<float>(icon->get_width());
  const float height = static_cast<float>(icon->get_height());
  detail::draw_texture(*icon, static_cast<float>(mouse_.pointer.x() - drag_icon_gap) - width,
                       static_cast<float>(mouse_.pointer.y()), width, height, false, false);
}

gl::texture_rectangle* oglui_interface::find_skin_picture(skin_style style) const {
  return detail::find_skin_texture(skin_, style, skin_state_free);
}

}  // namespace oxel::oglui
