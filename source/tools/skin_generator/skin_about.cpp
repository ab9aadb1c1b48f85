#include "source/tools/skin_generator/skin_about.h"

#include "source/tools/skin_generator/skin_raster.h"

namespace skin_generator {

// A small banner in the splash picture's colours: three beams from the left
// meeting on a bright screen, on a deep blue ground.
oxel::picture<4> draw_about() {
  canvas picture(about_width, about_height);
  const float unit = about_width / 8.0f;
  const placement whole{0, 0, unit};
  const float bottom = about_height / unit;

  picture.draw(rounded_rect(0, 0, 8, bottom, 0.15f), whole, {0.05f, 0.07f, 0.12f, 1});
  picture.draw(triangle(0.5f, 0.7f, 5.4f, 1.0f, 5.4f, 1.4f), whole, {0.20f, 0.55f, 0.90f, 0.6f});
  picture.draw(triangle(0.5f, 1.5f, 5.4f, 1.2f, 5.4f, 1.8f), whole, {0.95f, 0.62f, 0.15f, 0.6f});
  picture.draw(triangle(0.5f, 2.3f, 5.4f, 1.6f, 5.4f, 2.0f), whole, {0.30f, 0.80f, 0.50f, 0.6f});
  picture.draw(rounded_rect(5.4f, 0.8f, 5.6f, 2.2f, 0.05f), whole, {0.92f, 0.94f, 0.97f, 1});
  picture.draw(ring(6.7f, 1.5f, 0.7f, 0.05f), whole, {0.35f, 0.55f, 0.85f, 1});
  return picture.to_picture();
}

}  // namespace skin_generator
