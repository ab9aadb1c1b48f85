// The projector windows' outputs: each one shows what the projector or LED
// processor it is linked to sends out, or else the show's picture.
#include <GL/glew.h>

#include "oxel/gl/texture.h"
#include "oxel/sg/camera_view.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"

namespace oxel::sg {

namespace {

// Keeps the drawing of one output inside its area: the passes that copy
// and clear the viewport (warp, lens) clear through the scissor only.
class output_area {
 public:
  explicit output_area(const output_viewport& o) {
    glGetIntegerv(GL_SCISSOR_BOX, kept_box_);
    glViewport(o.x, o.y, o.width, o.height);
    glScissor(o.x, o.y, o.width, o.height);
    glEnable(GL_SCISSOR_TEST);
  }
  ~output_area() {
    glScissor(kept_box_[0], kept_box_[1], kept_box_[2], kept_box_[3]);
    if (scissor_was_on_ == GL_FALSE) glDisable(GL_SCISSOR_TEST);
  }
  output_area(const output_area&) = delete;
  output_area& operator=(const output_area&) = delete;

 private:
  GLboolean scissor_was_on_ = glIsEnabled(GL_SCISSOR_TEST);
  GLint kept_box_[4] = {0, 0, 0, 0};
};

}  // namespace

void sg_ui::render_outputs(const std::vector<output_viewport>& outputs, gl::texture_rectangle* picture) {
  drawn_outputs_ = 0;
  const bool has_picture = picture != nullptr && picture->is_valid();
  for (const output_viewport& o : outputs) {
    if (o.width < 1 || o.height < 1) continue;
    primitive* linked = sg_ != nullptr && o.linked_id >= 0 ? sg_->get_primitive(o.linked_id) : nullptr;
    // A projector's or an LED processor's output; any other id keeps the picture.
    primitive* device = linked != nullptr && linked->type() == projector_type ? linked : nullptr;
    auto* processor = linked != nullptr && linked->type() == led_processor_type ? dynamic_cast<led_processor*>(linked)
                                                                                : nullptr;
    if (device == nullptr && processor == nullptr && !has_picture) continue;
    const output_area area(o);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (device != nullptr) {
      // The form of the projector previews: the textured stage on black,
      // the calibration display while it is enabled, no editor tools.
      render_camera_view(*this, device, o.width, o.height, true, false, 1.0, false);
    } else if (processor != nullptr) {
      // Its quads' pictures on their places, as its preview draws them.
      draw_led_processor_view(*processor, o.width, o.height, true, 1.0f);
    } else {
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      picture->draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
      glDisable(GL_TEXTURE_RECTANGLE);
    }
    ++drawn_outputs_;
  }
}

}  // namespace oxel::sg
