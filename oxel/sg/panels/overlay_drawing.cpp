// Two custom-item drawings of the editor: the captions over the projector
// view (the "CONTROLS LOCKED" banner, an LED processor's view, a fixture's
// pan/tilt control, real-time calibration) and the heat chart, the colour
// legend of the projection study's illuminance display.
#include <GL/glew.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/color_utils.h"
#include "oxel/font/font_manager.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/panels/overlay_texts.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// Draws text and colour over custom UI items in two stages: planning functions work out the
// captions, positions and colours, and the sg_ui methods put them on the screen with
// fixed-function OpenGL. The planners issue no GL calls, which keeps the choice of captions apart
// from the drawing state. Both drawing methods save the GL attributes, enable blending, hand their
// texts to draw_texts and restore the attributes. Coordinates grow downwards here, so y is the top
// edge of the item and y + h the bottom one.
constexpr const char* overlay_font = "default_font";

bool is_device(const primitive& p) {
  const std::int32_t t = p.type();
  return t == camera_type || t == projector_type || t == moving_light_type || t == led_processor_type;
}

// Yields null for a null object, for an object without a current key and for a key of another
// kind, so callers need one test only.
projector_animation_key* current_device_key(primitive* p) {
  return p != nullptr ? dynamic_cast<projector_animation_key*>(p->get_current_key()) : nullptr;
}

// The empty string stands for "no control" and makes the planner leave the caption out.
const char* control_caption(std::int32_t control) {
  switch (control) {
    case 1: return "Fixture Pan / Tilt Control";
    case 2: return "Fixture Pan Control";
    case 3: return "Fixture Tilt Control";
    default: return "";
  }
}

int font_height(int size) {
  return static_cast<int>(singleton<font_manager>::get_instance()->get_face_id(gl::font_style(overlay_font, size)));
}

// Sets the current colour before each text, so the caller has to save GL_CURRENT_BIT if it wants
// its own colour back.
void draw_texts(const std::vector<overlay_text>& texts) {
  font_manager* fonts = singleton<font_manager>::get_instance();
  for (const overlay_text& t : texts) {
    glColor4f(t.colour[0], t.colour[1], t.colour[2], t.colour[3]);
    fonts->create_text(t.text, static_cast<float>(t.x), static_cast<float>(t.y),
                       gl::font_style(overlay_font, t.size), 6);
  }
}

}  // namespace

// Widths come from the caller through width_of, but the height of the top caption still comes from
// the font_manager singleton. A null display gives an empty plan.
projector_view_overlay plan_projector_view_overlay(primitive* display, bool controls_locked, int task_mode, int x,
                                                   int y, int w, int h, float alpha,
                                                   const text_width_function& width_of) {
  projector_view_overlay plan;
  if (display == nullptr) return plan;
  const std::array<float, 4> caption_colour{1.0f, 1.0f, 1.0f, alpha * 0.8f};
  const auto centred = [&](const std::string& text, int size, int at_y) {
    // An item at x = 10 and 400 wide with a text of 100 puts the text at 10 + 300 / 2 = 160. A
    // text wider than the item starts to the left of x.
    plan.texts.push_back(overlay_text{text, x + (w - width_of(text, size)) / 2, at_y, size, caption_colour});
  };
  if (controls_locked && is_device(*display)) {
    plan.banner = true;
    // Grey in task mode 1 and red in any other, at a fifth of the item's alpha so that the view
    // stays visible beneath.
    plan.banner_colour = task_mode == 1 ? std::array<float, 4>{0.5f, 0.5f, 0.5f, alpha * 0.2f}
                                        : std::array<float, 4>{1.0f, 0.0f, 0.0f, alpha * 0.2f};
    centred("CONTROLS LOCKED", 26, y + h - 5);
  }
  // Comes after the banner, which an LED processor can show too, and returns before the key lookup
  // that serves the other devices.
  if (const auto* led = dynamic_cast<const led_processor*>(display)) {
    centred(led->coordinate_mode == 1 ? "Output" : "Texture", 24, y + font_height(24) + 2);
    return plan;
  }
  const std::int32_t t = display->type();
  if (t != projector_type && t != camera_type && t != moving_light_type) return plan;
  projector_animation_key* key = current_device_key(display);
  if (key == nullptr) return plan;
  std::int32_t control = 0;
  bool real_time = false;
  // Camera and projector each hold half of the state. The camera's key has the calibration flag
  // and its first child the pan / tilt control; for a projector or moving light it is the other
  // way round, with the flag taken from a parent camera.
  if (t == camera_type) {
    real_time = key->fix_rt_calib;
    const std::vector<primitive*> children = display->get_children();
    if (!children.empty() && children.front()->type() == projector_type)
      if (projector_animation_key* child_key = current_device_key(children.front())) control = child_key->fix_vc;
  } else {
    control = key->fix_vc;
    primitive* parent = display->get_parent();
    if (parent != nullptr && parent->type() == camera_type)
      if (projector_animation_key* parent_key = current_device_key(parent)) real_time = parent_key->fix_rt_calib;
  }
  const std::string caption = control_caption(control);
  if (!caption.empty()) centred(caption, 24, y + font_height(24) + 2);
  if (real_time) centred("RT Calib", 24, y + h - 2);
  return plan;
}

// Six labels from 0 to lux_max, evenly spaced upwards. With lux_max = 500, y = 0 and h = 111 they
// read 0, 100, 200, 300, 400 and 500 Lux at 111, 91, 71, 51, 31 and 11.
std::vector<overlay_text> plan_heat_chart_labels(double lux_max, int x, int y, int w, int h, float alpha) {
  std::vector<overlay_text> labels;
  // Must use the same 0.33 as draw_heat_chart, so that the labels begin 10 units to the right of
  // the colour bar.
  const int x2 = x + static_cast<int>(std::trunc(w * 0.33));
  for (int j = 0; j <= 5; ++j) {
    std::ostringstream text;
    text << lux_max * 0.2 * j << " Lux";
    // The span is h - 11 and not h: the topmost label then sits 11, its own font size, below the
    // upper edge instead of above it.
    const int at = static_cast<int>(std::trunc((y + h) - (h - 11) * 0.2 * j));
    labels.push_back(overlay_text{text.str(), x2 + 10, at, 11, {0.0f, 0.0f, 0.0f, alpha}});
  }
  return labels;
}

void sg_ui::draw_projector_view_overlay(int, const std::string&, int x, int y, int w, int h, float alpha) {
  oglui::oglui_interface* ui =
      singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
  primitive* display = get_selected_calibration_display();
  if (display == nullptr) display = get_selected_primitive();
  font_manager* fonts = singleton<font_manager>::get_instance();
  const projector_view_overlay plan = plan_projector_view_overlay(
      display, cdo.lock_control, task_mode, x, y, w, h, alpha,
      [fonts](const std::string& text, int size) { return fonts->get_text_width(text, gl::font_style(overlay_font, size)); });
  // Tested once and kept, so that the program is bound again at the end exactly when it was
  // unbound here.
  const bool program = ui != nullptr && ui->get_program().is_loaded();
  if (program) ui->get_program().unbind();
  // The three bits cover what is changed below: the blend switch, the current colour and the blend
  // function. Each path must reach glPopAttrib, or the attribute stack would grow with every
  // frame.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (plan.banner) {
    glColor4f(plan.banner_colour[0], plan.banner_colour[1], plan.banner_colour[2], plan.banner_colour[3]);
    glRectf(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h));
  }
  draw_texts(plan.texts);
  glPopAttrib();
  if (program) ui->get_program().bind();
}

void sg_ui::draw_heat_chart(int, const std::string&, int x, int y, int w, int h, float alpha) {
  oglui::oglui_interface* ui =
      singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
  if (ui != nullptr) ui->set_shader_state(4, alpha, 1.0f, false);
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const int x2 = x + static_cast<int>(std::trunc(w * 0.33));
  // From red (hue 0) at the top to blue (hue 2/3) at the bottom.
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i <= 20; ++i) {
    // Runs from 1 down to 0 in 21 rows and drives both hue and position: i = 0 is blue at y + h, i
    // = 10 is green halfway up, and i = 20 is red at y.
    const double t = 1.0 - 0.05 * i;
    std::array<double, 3> rgb{};
    color_utils::hsv_to_rgb(rgb, t * 0.6666667, 1.0, 1.0);
    glColor4d(rgb[0], rgb[1], rgb[2], alpha);
    const double row = y + h * t;
    // Two vertices per row, left then right, as the strip needs; 21 rows give 20 bands with
    // blended colours.
    glVertex2d(x, row);
    glVertex2d(x2, row);
  }
  glEnd();
  // Switched before the labels, which are drawn under a different shader state from the gradient.
  if (ui != nullptr) ui->set_shader_state(2, alpha, 1.0f, false);
  draw_texts(plan_heat_chart_labels(pss.lmax, x, y, w, h, alpha));
  glPopAttrib();
}

}  // namespace oxel::sg
