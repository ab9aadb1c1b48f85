#pragma once

#include <string>

#include "oxel/math/quad.h"

namespace oxel::gl {
class texture;
}

namespace oxel::sg {

// Display modes of a screen object.
enum display_mode { display_decorative = 0, display_projection_surface = 1, display_led_surface = 2,
                    display_lighting_surface = 3 };
// Blending modes of a screen object.
enum blending_mode { blending_none = 0, blending_blender = 1, blending_blocker = 2, blending_shadow_projection = 3,
                     blending_shadow_blocker = 4 };

// An object of the 3D scene. Only what the show reads and writes so far:
// the name, which names the sub-sequence of a screen object, the screen
// settings the show renders by, and the picture the show hands it.
class primitive {
 public:
  explicit primitive(std::string name = {}) : name_(std::move(name)) {}
  virtual ~primitive() = default;
  const std::string& get_name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // The picture the object shows: a texture owned by the show, and the part
  // of the canvas it holds. The scene only keeps the pointer.
  void set_content(gl::texture* texture, const math::quad& canvas) {
    content_ = texture;
    content_canvas_ = canvas;
  }
  gl::texture* get_content() const { return content_; }
  const math::quad& get_content_canvas() const { return content_canvas_; }

  // The kind of object: 4 a projector, 6 an LED processor, 0 others.
  static constexpr int projector_type = 4;
  static constexpr int led_processor_type = 6;
  int type = 0;
  // Output brightness and contrast of projectors and LED processors (1 = as is).
  double brightness = 1.0;
  double contrast = 1.0;
  int display = display_decorative;
  int blending = blending_none;
  // Shown when above 0.
  double visibility = 1.0;
  // With `splitting` the object shows only `canvas_quad` of the canvas.
  bool splitting = false;
  math::quad canvas_quad = math::quad::make_unit();
  bool use_alpha = false;
  // The output resolution of the screen, in pixels.
  int width = 1920;
  int height = 1080;

 private:
  std::string name_;
  gl::texture* content_ = nullptr;
  math::quad content_canvas_ = math::quad::make_unit();
};

}  // namespace oxel::sg
