// The LED processor's output as the camera view window shows it: each
// mapping quad's source picture placed on its destination, or the quads
// dimmed for editing with the current one outlined and a label.
#include "oxel/sg/led_processor_view.h"

#include <GL/glew.h>

#include <string>

#include "oxel/font/font_manager.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// The LED program's parameters, in declaration order.
enum led_processor_fp_parameter { lpf_texture = 0, lpf_tex_size = 1, lpf_brightness = 2, lpf_contrast = 3 };

// The strip's corner order.
constexpr int strip_corners[4] = {2, 1, 3, 4};
// Corner 1 comes twice because a line strip does not close itself. Corner 4 is the rectangle's
// position, reached through the default case of the corner functions.
constexpr int outline_corners[5] = {1, 2, 3, 4, 1};

// Pops both matrices the label pushed.
void pop_label_matrices() {
  // Ends with the modelview matrix selected, the mode draw_label also leaves current after its
  // pushes.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Binds a valid texture with its matrix (unit coordinates to texels); null
// for none. `unbind_quad_texture` undoes it.
gl::texture_rectangle* bind_quad_texture(const gl::texture_rectangle* texture) {
  if (texture == nullptr || !texture->is_valid()) return nullptr;
  // The calls below change the texture object's state, while callers hand out const pointers from
  // the texture map.
  auto* t = const_cast<gl::texture_rectangle*>(texture);
  t->set_texture_matrix(true);
  t->enable();
  t->bind();
  return t;
}

// Takes the result of bind_quad_texture, so null means nothing was bound and nothing needs
// undoing.
void unbind_quad_texture(gl::texture_rectangle* bound) {
  if (bound == nullptr) return;
  bound->disable();
  bound->reset_texture_matrix();
}

// The unit square, textured over its whole extent when a texture is given.
void fill_unit_square(const gl::texture_rectangle* texture, const std::array<double, 4>& colour) {
  // Texture coordinates stay in 0 to 1; the texture matrix set here turns them into the texels
  // that a rectangle texture is addressed by.
  gl::texture_rectangle* bound = bind_quad_texture(texture);
  glColor4d(colour[0], colour[1], colour[2], colour[3]);
  glBegin(GL_TRIANGLE_STRIP);
  glTexCoord2d(0.0, 0.0);
  glVertex2d(0.0, 0.0);
  glTexCoord2d(1.0, 0.0);
  glVertex2d(1.0, 0.0);
  glTexCoord2d(0.0, 1.0);
  glVertex2d(0.0, 1.0);
  glTexCoord2d(1.0, 1.0);
  glVertex2d(1.0, 1.0);
  glEnd();
  unbind_quad_texture(bound);
}

const gl::texture_rectangle* texture_of(const led_quad_textures& textures, std::int32_t quad_id) {
  // Looked up with find because the map is const and a quad may have no picture yet. The pointer
  // refers into the map and lives as long as its entry.
  const auto found = textures.find(quad_id);
  return found == textures.end() ? nullptr : &found->second;
}

void draw_label(int width, int height, const std::array<int, 2>& label, double alpha) {
  font_manager& fonts = *singleton<font_manager>::get_instance();
  const gl::font_style style("default_font", 11);
  const std::string text = std::to_string(label[0]) + "  " + std::to_string(label[1]);
  const double text_width = fonts.get_text_width(text, style);
  const double line_height = fonts.get_text_height(style);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit per pixel with y running down from the top, so the label can be placed by pixel
  // distances from the right and lower edges.
  glOrtho(0.0, width, height, 0.0, -100.0, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  const gl::state_keeper blend(gl::graphic_state::blend);
  GLint source = GL_ONE, destination = GL_ZERO;
  // The blend factors in force are read here and put back at the end, since the label uses two
  // different pairs.
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  glGetIntegerv(GL_BLEND_DST_RGB, &destination);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Leaves a margin of 2 pixels: in a view 800 wide, a text 60 wide starts at 738.
  const double x = width - text_width - 2.0;
  const double y = height - line_height - 2.0;
  glColor4d(0.2, 0.2, 0.2, alpha * 0.5);
  glRectd(x, y, x + text_width, y + line_height);
  // The text is added onto the dark box instead of being mixed with it. Its y below, height - 2,
  // is the lower edge of that box.
  glBlendFunc(GL_ONE, GL_ONE);
  glColor4d(1.0, 1.0, 1.0, alpha);
  fonts.create_text(text, static_cast<float>(x), static_cast<float>(height - 2.0), style, 6);
  glBlendFunc(static_cast<GLenum>(source), static_cast<GLenum>(destination));
  pop_label_matrices();
}

}  // namespace

std::array<double, 2> get_source_corner(const led_processor_quad& quad, int i) {
  // The second + 4 keeps the index in 0 to 3 for negative turns too, as % keeps the sign: i = 1
  // with orientation -2 gives -1, then 3. With orientation 1, corner 4 becomes 5 % 4 = 1, the
  // corner (x + w, y).
  const int k = ((i + quad.orientation) % 4 + 4) % 4;
  const double x = quad.src_pos.x(), y = quad.src_pos.y();
  const double w = quad.src_size.x(), h = quad.src_size.y();
  switch (k) {
    case 1: return {x + w, y};
    case 2: return {x + w, y + h};
    case 3: return {x, y + h};
    default: return {x, y};
  }
}

std::array<double, 2> get_destination_corner(const led_processor_quad& quad, int i) {
  double x = quad.dst_pos.x(), y = quad.dst_pos.y();
  double w = quad.dst_size.x(), h = quad.dst_size.y();
  // Starts from the opposite edge and runs back, so the same area is covered with its corners
  // swapped. With x 0.2 and w 0.5, x becomes 0.7 and w -0.5; corner 1 then lies at 0.2 and corner
  // 4 at 0.7. Source corners ignore the flags, which is what mirrors the picture.
  if (quad.flip) {
    x += w;
    w = -w;
  }
  if (quad.flap) {
    y += h;
    h = -h;
  }
  switch (i) {
    case 1: return {x + w, y};
    case 2: return {x + w, y + h};
    case 3: return {x, y + h};
    default: return {x, y};
  }
}

void draw_led_quad(sg_renderer& /*renderer*/, const led_processor_quad& quad, const gl::texture_rectangle* texture,
                   double x_offset, double y_offset, const std::array<double, 4>& colour, bool outline,
                   bool source_space) {
  gl::texture_rectangle* bound = bind_quad_texture(texture);
  glColor4d(colour[0], colour[1], colour[2], colour[3]);
  const gl::state_keeper blend(gl::graphic_state::blend);
  GLint source = GL_ONE, destination = GL_ZERO;
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  glGetIntegerv(GL_BLEND_DST_RGB, &destination);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const auto position = [&](int i) {
    // In source space a vertex equals its texture coordinate, so the quad falls exactly on its own
    // region of a picture that fills the unit square.
    if (source_space) return get_source_corner(quad, i);
    const std::array<double, 2> d = get_destination_corner(quad, i);
    return std::array<double, 2>{d[0] + x_offset, d[1] - y_offset};
  };
  glBegin(GL_TRIANGLE_STRIP);
  // Source and destination use the same corner number, so orientation turns the picture inside a
  // destination that stays put.
  for (const int i : strip_corners) {
    const std::array<double, 2> s = get_source_corner(quad, i);
    const std::array<double, 2> p = position(i);
    glTexCoord2d(s[0], s[1]);
    glVertex2d(p[0], p[1]);
  }
  glEnd();
  // Released before the outline so that the line is not textured.
  unbind_quad_texture(bound);
  if (outline) {
    const gl::state_keeper line_width(gl::graphic_state::line_width);
    glLineWidth(1.0f);
    glBegin(GL_LINE_STRIP);
    for (const int i : outline_corners) {
      const std::array<double, 2> p = source_space ? get_source_corner(quad, i) : get_destination_corner(quad, i);
      glVertex2d(p[0], p[1]);
    }
    glEnd();
  }
  glBlendFunc(static_cast<GLenum>(source), static_cast<GLenum>(destination));
}

void render_led_processor_view(sg_renderer& renderer, int width, int height, led_processor& processor,
                               const led_quad_textures& textures, bool source_view, bool use_calibration_texture,
                               bool edit_off, double alpha, const std::array<int, 2>& label) {
  // Comes before the LED program is taken from the renderer's shaders below.
  renderer.load_shaders();
  const gl::state_keeper colour(gl::graphic_state::current_color);
  const gl::state_keeper depth(gl::graphic_state::depth_test);
  const bool editing = !edit_off;
  {
    const gl::unit_view unit;
    fill_unit_square(nullptr, {0.0, 0.0, 0.0, alpha});
    // From here on drawing order alone decides what lies on top.
    glDisable(GL_DEPTH_TEST);
    primitive_animation_key* current = processor.get_animation_keys().get_current_key();
    // The current key may be null or of another type, so its type is checked before the cast.
    auto* key = current != nullptr && current->get_key_type() == key_led_processor
                    ? static_cast<led_processor_animation_key*>(current)
                    : nullptr;
    if (key != nullptr) {
      const led_processor_quad* current_quad = key->get_current_quad();
      const auto picture = [&](const led_processor_quad& quad) {
        return use_calibration_texture ? &grid_texture : texture_of(textures, quad.id);
      };
      if (source_view) {
        const gl::texture_rectangle* backdrop =
            use_calibration_texture ? &grid_texture
                                    : (current_quad != nullptr ? texture_of(textures, current_quad->id) : nullptr);
        fill_unit_square(backdrop, {0.1, 0.1, 0.1, alpha});
        // Drawn in white with the same picture as the dim backdrop, the source rectangle stands
        // out at the place it is cut from. The LED program is not used here, so brightness and
        // contrast do not show.
        if (editing && current_quad != nullptr)
          draw_led_quad(renderer, *current_quad, backdrop, 0.0, 0.0, {1.0, 1.0, 1.0, alpha}, true, true);
      } else {
        gl::cg::fragment_program& program = renderer.get_shaders().led_processor_render_fp;
        const auto draw_quad = [&](const led_processor_quad& quad, bool with_outline) {
          const gl::texture_rectangle* texture = picture(quad);
          const bool valid = texture != nullptr && texture->is_valid();
          // The grey used while editing; the output path below replaces it.
          std::array<double, 4> tint{0.2, 0.2, 0.2, alpha * quad.alpha};
          if (!editing) {
            program.bind();
            program.set_parameter_1f(lpf_brightness, static_cast<float>(processor.brightness));
            // The program multiplies by contrast last, so scaling it by alpha fades the colour to
            // black. Colour 0.4, brightness 0.1 and contrast 1.2 give 0.6, and 0.3 at alpha 0.5.
            // The tint of a textured quad therefore carries only the quad's own alpha.
            program.set_parameter_1f(lpf_contrast, static_cast<float>(processor.contrast * alpha));
            if (valid) {
              program.set_texture_parameter(lpf_texture, texture->get_id());
              // The program wraps u by this width in texels: at 1920 wide, u = -100 becomes 1820
              // and u = 2000 becomes 80.
              program.set_parameter_2f(lpf_tex_size, static_cast<float>(texture->get_width()),
                                       static_cast<float>(texture->get_height()));
              tint = {1.0, 1.0, 1.0, quad.alpha};
            } else {
              tint = {0.0, 0.0, 0.0, alpha * quad.alpha};
            }
          }
          draw_led_quad(renderer, quad, texture, processor.w_off, processor.h_off, tint, with_outline, false);
          if (!editing) program.unbind();
        };
        for (int i = 0; i < key->get_quad_count(); ++i) {
          const led_processor_quad* quad = key->get_quad(i);
          // Compares addresses within the key's quad list, which does not change during drawing.
          // The current quad is held back while editing so that it is drawn last, over the quads
          // it overlaps.
          if (quad == nullptr || (editing && quad == current_quad)) continue;
          draw_quad(*quad, false);
        }
        if (editing && current_quad != nullptr) draw_quad(*current_quad, true);
      }
    }
  }
  // Drawn after the unit view's block has ended, since the label sets up its own pixel projection.
  if (editing) draw_label(width, height, label, alpha);
}

}  // namespace oxel::sg
