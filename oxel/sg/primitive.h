#pragma once

#include <map>
#include <string>

#include "oxel/math/quad.h"
#include "oxel/sg/primitive_animation_key.h"

namespace oxel::gl {
class texture;
class texture_rectangle;
}

namespace oxel::sg {

// Display modes of a screen object.
enum display_mode { display_decorative = 0, display_projection_surface = 1, display_led_surface = 2,
                    display_lighting_surface = 3 };
// Blending modes of a screen object.
enum blending_mode { blending_none = 0, blending_blender = 1, blending_blocker = 2, blending_shadow_projection = 3,
                     blending_shadow_blocker = 4 };

// The kinds of primitives the application tells apart.
enum primitive_type : int { type_object = 0, type_projector = 4, type_camera = 5, type_led_processor = 6 };

// An object of the 3D scene. Only what the show and the project loader use so
// far: the id and kind, the name, which names the sub-sequence of a screen
// object, the state keys, the screen settings the show renders by, and the
// picture the show hands it.
class primitive {
 public:
  explicit primitive(std::string name = {}) : name_(std::move(name)) {}
  virtual ~primitive() = default;
  primitive(const primitive&) = delete;
  primitive& operator=(const primitive&) = delete;

  virtual int get_type() const { return type_object; }
  bool is_type_of(int type) const { return get_type() == type; }
  // The id in its scene; -1 until a scene takes the primitive.
  int get_id() const { return id_; }
  void set_id(int id) { id_ = id; }
  const std::string& get_name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  // Between 0 and 1.
  double get_opacity() const { return opacity_; }
  void set_opacity(double opacity) { opacity_ = opacity < 0.0 ? 0.0 : (opacity > 1.0 ? 1.0 : opacity); }
  primitive_animation_key_set& get_animation_keys() { return keys_; }

  // The picture the object shows: a texture owned by the show, and the part
  // of the canvas it holds. The scene only keeps the pointer.
  void set_content(gl::texture* texture, const math::quad& canvas) {
    content_ = texture;
    content_canvas_ = canvas;
  }
  gl::texture* get_content() const { return content_; }
  // A lighting surface's pictures per output id, owned by the show; null for none.
  void set_light_outputs(const std::map<int, gl::texture_rectangle>* outputs) { light_outputs_ = outputs; }
  const std::map<int, gl::texture_rectangle>* get_light_outputs() const { return light_outputs_; }
  const math::quad& get_content_canvas() const { return content_canvas_; }

  // The kind of object: 4 a projector, 6 an LED processor, 0 others.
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
  int id_ = -1;
  std::string name_;
  double opacity_ = 1.0;

 protected:
  primitive_animation_key_set keys_;

 private:
  gl::texture* content_ = nullptr;
  const std::map<int, gl::texture_rectangle>* light_outputs_ = nullptr;
  math::quad content_canvas_ = math::quad::make_unit();
};

}  // namespace oxel::sg
