#pragma once

#include <functional>
#include <string>
#include <utility>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/container.h"

namespace oxel::oglui {

// A window whose client area shows a picture the application renders with
// GL between `begin_draw` and `end_draw`; its children are laid out but not drawn.
class widget_gl : public container {
 public:
  widget_gl(const std::string& name, int id, bool visible, bool bar_visible, bool fixed,
            const vector2i& position = vector2i(0, 0));
  ~widget_gl() override;

  int get_type() const override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void update_content_size() override;

  // Sizes the view's texture to the client area, binds the framebuffer with
  // an orthographic projection over the client area (upside down when
  // `flip`) and clears it. `multisampled` false draws straight into the
  // texture: the same pixels when nothing drawn enables GL_MULTISAMPLE,
  // without the resolve.
  void begin_draw(bool flip, bool multisampled = true);
  // Makes the rendering visible in the texture and restores the caller's
  // framebuffer, viewport and matrices.
  void end_draw();

  // The hook that draws the view's content; `render_content` runs it.
  void set_draw_callback(std::function<void(widget_gl&)> callback) { draw_callback_ = std::move(callback); }
  // Runs the draw hook between `begin_draw` and `end_draw`; false, with
  // nothing drawn, without a hook.
  bool render_content();

  void set_ignore_global_brightness(bool ignore) { ignore_global_brightness_ = ignore; }
  bool get_ignore_global_brightness() const { return ignore_global_brightness_; }
  const gl::texture_rectangle& get_render_texture() const { return render_texture_; }
  const gl::framebuffer& get_render_target() const { return render_target_; }
  // The framebuffer of the current or last drawing.
  const gl::framebuffer& get_drawing_target() const { return *drawing_target_; }

  // Draws the view's texture in place of the children.
  void draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) override;
  // The texture, at full alpha: its texels have no alpha, so it hides what lies under it.
  void add_covers_over_background(const vector2i& origin, float alpha, const std::array<int, 4>& visible,
                                  const std::array<int, 4>& clip,
                                  std::vector<std::array<int, 4>>& out) const override;

 private:
  bool ignore_global_brightness_ = true;
  std::function<void(widget_gl&)> draw_callback_;
  gl::texture_rectangle render_texture_;
  gl::framebuffer render_target_{4};
  gl::framebuffer plain_target_{0};
  gl::framebuffer* drawing_target_ = &render_target_;
};

}  // namespace oxel::oglui
