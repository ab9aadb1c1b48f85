// A container's outline, title bar with its title and buttons, and resize grip.
#include <GL/glew.h>

#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// Shades of the colours the front-most window's title bar is drawn in.
constexpr double bar_base_shade = 0.4;
constexpr double bar_gradient_shade = 0.8;
// Intensities of the title-bar picture of other windows and of inner containers.
constexpr float top_level_bar_intensity = 0.9f;
constexpr float inner_bar_intensity = 0.55f;
// Buttons are drawn darker while pressed and while the pointer is over them.
constexpr float pressed_button_intensity = 0.8f;
// Subtracted rather than multiplied: a free button goes from 1.0 to 0.8 under the pointer, a
// pressed one from 0.8 to 0.6.
constexpr float hover_darkening = 0.2f;
// The grip is faint, brighter while resizing and under the pointer.
constexpr float grip_intensity = 0.6f;
constexpr float resizing_grip_intensity = 0.8f;
// Added to whichever grip intensity applies: 0.6 becomes 0.8 at rest, and 0.8 becomes 1.0 while
// resizing.
constexpr float hover_brightening = 0.2f;

// One shown title-bar button. Style and state select the skin picture, pressed only darkens it,
// and the entry's place in the list decides its slot on the bar.
struct bar_button {
  int style;
  int state;
  bool pressed;
};

// Scales red, green and blue and leaves the colour's own alpha as it is, so a darker shade is not
// also a more transparent one.
color4 scaled(const color4& c, double factor) {
  return color4(c.x() * factor, c.y() * factor, c.z() * factor, c.w());
}

}  // namespace

// The pointer relative to the container's top left corner. A container that does not zoom has to
// be compared with the unzoomed pointer, or its hover tests would be off at other zoom levels. The
// result may be negative or lie beyond the size, so callers check the bounds themselves.
vector2i container::get_local_pointer() const {
  const oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const vector2i pointer = zoomable_ ? ui->mouse_.pointer : ui->unzoomed_pointer_;
  return pointer - get_absolute_position();
}

// Draws from back to front: outline, title bar, icon and title, buttons, then the grip. The three
// opacities come from draw_content(): alpha is the caller's, a also follows the container's fade,
// and b follows the fade only once the container is no longer displayed. Using b for the title and
// buttons keeps them at full strength while the contents of a minimized container fade away.
void container::draw_decorations(const vector2i& origin, float alpha, float a, float b) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const float x = static_cast<float>(origin.x());
  const float y = static_cast<float>(origin.y());
  const vector2i size = get_size();
  const float width = static_cast<float>(size.x());
  const float height = static_cast<float>(size.y());
  const bool front = ui->get_top_container() == this;

  // Only a front-most window without a parent gets an outline; inner containers and windows
  // further back have none.
  if ((bar_visible_ || draw_background_) && !parent_ && front) {
    ui->set_shader_state(3, alpha, 1.0f, false);
    const color4& outline = ui->secondary_color_;
    // The outline follows the container's own fade rather than the alpha passed in, and reaches
    // 0.5 at most.
    glColor4f(static_cast<float>(outline.x()), static_cast<float>(outline.y()),
              static_cast<float>(outline.z()), fade_alpha_ * 0.5f);
    // Four strips, one unit thick. The top and bottom ones leave out the corners the side strips
    // already cover, because overlapping translucent strips would show as stronger dots there. A
    // 100 by 50 container gets two sides of 1 by 50 and two edges of 98 by 1.
    detail::draw_rectangle(x, y, 1.0f, height);
    detail::draw_rectangle(x + 1.0f, y + height - 1.0f, width - 2.0f, 1.0f);
    detail::draw_rectangle(x + width - 1.0f, y, 1.0f, height);
    detail::draw_rectangle(x + 1.0f, y, width - 2.0f, 1.0f);
  }

  const vector2i pointer = get_local_pointer();
  const float bw = static_cast<float>(bar_button_size_.x());
  const float bh = static_cast<float>(bar_button_size_.y());
  if (bar_visible_) {
    const float bar_height = static_cast<float>(bar_size_.y());
    if (parent_ || !front) {
      // Without a skin picture the bar's backdrop is left out, but the title and buttons are still
      // drawn.
      if (gl::texture_rectangle* picture = detail::find_skin_texture(
              ui->skin_, detail::title_bar_style, dragging_ ? skin_state_selected : skin_state_free)) {
        ui->set_shader_state(2, b, parent_ ? inner_bar_intensity : top_level_bar_intensity, false);
        detail::draw_texture(*picture, x, y, width, bar_height, false, false);
      }
    } else {
      ui->set_shader_state(3, a, 1.0f, false);
      const color4 base = scaled(ui->container_color_, bar_base_shade);
      glColor4f(static_cast<float>(base.x()), static_cast<float>(base.y()),
                static_cast<float>(base.z()), b);
      detail::draw_rectangle(x, y, width, bar_height);
      // Goes over the base rectangle, so where alpha is below 1 the darker base shows through the
      // gradient instead of the contents behind it.
      detail::draw_horizontal_gradient(x, y, width, bar_height,
                                       scaled(ui->secondary_color_, bar_gradient_shade),
                                       scaled(ui->third_color_, bar_gradient_shade), alpha, alpha);
    }

    // The title starts 5 units in, or 5 units after the icon if there is one: with a 16 unit icon,
    // which spans 5 to 21, the text starts at 26.
    float text_x = x + 5.0f;
    if (bar_icon_ && bar_icon_->is_valid()) {
      const float side = static_cast<float>(label_size_.y());
      ui->set_shader_state(0, b, 1.0f, false);
      // The icon is a square as high as the title, centred in the bar: a side of 16 in a bar of 24
      // leaves 4 units above and below.
      detail::draw_texture(*bar_icon_, x + 5.0f, y + (bar_height - side) / 2.0f, side, side, false,
                           false);
      text_x = x + side + 10.0f;
    }
    ui->draw_text(label_cache_, static_cast<int>(text_x),
                  origin.y() + bar_size_.y() / 2 + line_height() / 2, displayed_label_, b, font_);

    // Right to left; the pointer input takes the fourth slot for info, the fifth for fold.
    std::vector<bar_button> buttons;
    if (close_button_) buttons.push_back({close_button_style_, skin_state_free, close_pressed_});
    if (fit_button_) buttons.push_back({detail::fit_button_style, skin_state_free, fit_pressed_});
    if (minimize_button_)
      buttons.push_back({detail::minimize_button_style,
                         minimized_ ? skin_state_selected : skin_state_free, minimize_pressed_});
    if (info_button_) buttons.push_back({detail::info_button_style, skin_state_free, info_pressed_});
    if (fold_button_)
      buttons.push_back({folded_ ? detail::folded_button_style : detail::unfolded_button_style,
                         skin_state_free, fold_pressed_});
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const int slot = static_cast<int>(i) + 1;
      // Slots count from 1 at the right edge: in a container 200 wide with buttons 20 wide, the
      // first button starts at 180 and the second at 160.
      const int left = size.x() - slot * bar_button_size_.x();
      const bool under_pointer = hovered_ && pointer.x() >= left &&
                                 pointer.x() <= left + bar_button_size_.x() && pointer.y() >= 0 &&
                                 pointer.y() <= bar_button_size_.y();
      gl::texture_rectangle* picture =
          detail::find_skin_texture(ui->skin_, buttons[i].style, buttons[i].state);
      // The slot comes from the list index, so a button without a picture leaves a gap and the
      // ones after it keep their places.
      if (!picture) continue;
      float intensity = buttons[i].pressed ? pressed_button_intensity : 1.0f;
      if (under_pointer) intensity -= hover_darkening;
      ui->set_shader_state(0, b, intensity, false);
      detail::draw_texture(*picture, x + static_cast<float>(left), y, bw, bh, false, false);
    }
  }

  if (visible_ && !minimized_ && resizable_) {
    gl::texture_rectangle* grip =
        detail::find_skin_texture(ui->skin_, detail::resize_grip_style, skin_state_free);
    // Leaving here is fine only because the grip is the last decoration; anything drawn after it
    // would be skipped as well.
    if (!grip) return;
    float intensity = resizing_ ? resizing_grip_intensity : grip_intensity;
    if (hovered_ && pointer.x() >= size.x() - bar_button_size_.x() + 2 && pointer.x() <= size.x() - 2 &&
        pointer.y() >= size.y() - bar_button_size_.y() + 2 && pointer.y() <= size.y() - 2)
      intensity += hover_brightening;
    // The grip is drawn 4 units smaller than a button and ends 2 units short of the right and
    // bottom edges: for a width of 200 and a button of 20 it spans 182 to 198.
    const float right_x = x + width - bw + 2.0f;
    const float bottom_y = y + height - bh + 2.0f;
    float gx = right_x;
    float gy = bottom_y;
    bool mirror_x = false;
    bool mirror_y = false;
    // The picture is drawn as it is at the bottom right (10) and mirrored for the bottom left (8),
    // top left (2) and top right (4). detail::on_resize_grip() reads the same codes, so a change
    // to them must be made in both places. Other values draw no grip.
    switch (grip_corner_) {
      case 10: break;
      case 8: gx = x; mirror_x = true; break;
      case 2: gx = x; gy = y; mirror_x = mirror_y = true; break;
      case 4: gy = y; mirror_y = true; break;
      default: return;
    }
    ui->set_shader_state(0, a, intensity, false);
    detail::draw_texture(*grip, gx, gy, bw - 4.0f, bh - 4.0f, mirror_x, mirror_y);
  }
}

}  // namespace oxel::oglui
