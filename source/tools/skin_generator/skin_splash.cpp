#include "source/tools/skin_generator/skin_splash.h"

#include "source/tools/skin_generator/skin_raster.h"

namespace skin_generator {

// Three projector beams meeting on a screen, on a deep blue ground, with a
// quiet area where the program writes its version and start-up steps. No
// pixel is pure red: the window system may take that colour as see-through.
oxel::picture<3> draw_splash() {
  canvas picture(splash_width, splash_height);
  const float unit = splash_width / 16.0f;  // design units across the picture
  const placement whole{0, 0, unit};
  const float bottom = splash_height / unit;

  picture.draw(rounded_rect(0, 0, 16, bottom, 0), whole, {0.05f, 0.07f, 0.12f, 1});
  // The emblem at the right, clear of the text at the left.
  picture.draw(ellipse(12.4f, 5.0f, 2.9f, 2.9f), whole, {0.10f, 0.16f, 0.28f, 1});
  picture.draw(ellipse(12.4f, 5.0f, 2.0f, 2.0f), whole, {0.07f, 0.10f, 0.18f, 1});
  // The beams: three triangles from the projectors at the right edge.
  picture.draw(triangle(15.4f, 3.0f, 10.6f, 4.0f, 10.6f, 4.9f), whole, {0.20f, 0.55f, 0.90f, 0.55f});
  picture.draw(triangle(15.4f, 5.0f, 10.6f, 4.3f, 10.6f, 5.7f), whole, {0.95f, 0.62f, 0.15f, 0.55f});
  picture.draw(triangle(15.4f, 7.0f, 10.6f, 5.1f, 10.6f, 6.0f), whole, {0.30f, 0.80f, 0.50f, 0.55f});
  picture.draw(rounded_rect(10.35f, 3.8f, 10.6f, 6.2f, 0.1f), whole, {0.92f, 0.94f, 0.97f, 1});
  picture.draw(ring(12.4f, 5.0f, 2.9f, 0.07f), whole, {0.35f, 0.55f, 0.85f, 1});
  // The rule under the version line and the foot line.
  picture.draw(line(4.6f, 4.15f, 9.0f, 4.15f, 0.03f), whole, {0.45f, 0.60f, 0.85f, 1});
  picture.draw(line(0.5f, bottom - 0.5f, 15.5f, bottom - 0.5f, 0.02f), whole,
               {0.25f, 0.32f, 0.45f, 1});

  oxel::picture<4> rgba = picture.to_picture();
  oxel::picture<3> rgb;
  rgba.convert_rgba_to_rgb(rgb);
  return rgb;
}

}  // namespace skin_generator
