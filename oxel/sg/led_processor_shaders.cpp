#include "oxel/sg/led_processor_shaders.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::sg {

// Written for the program layer's Cg-library dialect (fmod takes the sign of x).
const std::string led_processor_shader_source = gl::glsl::fragment_records("vec4") + R"glsl(

#ifdef ENTRY_led_processor_render_fp
uniform sampler2DRect texture;
uniform vec2 tex_size;
uniform float brightness;
uniform float contrast;

// The vertex colour times the texel, u wrapped once to the left; then
// (rgb + brightness) x contrast, unclamped, alpha untouched.
void led_processor_render_fp() {
  vec2 t = gl_TexCoord[0].xy;
  t.x = fmod(t.x + tex_size.x, tex_size.x);
  vec4 c = gl_Color * texture2DRect(texture, t);
  c.rgb = (c.rgb + brightness) * contrast;
  gl_FragColor = c;
}
#endif
)glsl";

}  // namespace oxel::sg
