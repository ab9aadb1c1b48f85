/*
 * Holds the GLSL text of two channel combiners and one channel splitter, the shared programs
 * compiled from it, and the rule that fills a combiner's texture slots before a draw. Both combine
 * entries live in one text, each behind its own ENTRY_ guard, and the loader names the entry it
 * wants along with the text. The loaders can be called repeatedly, since a program that is already
 * loaded is skipped. The slots have to be filled before the textures are bound.
 */
#include "oxel/graph/rgba_shader_sources.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::graph {

// The coordinate counts texels of the red input, so the other inputs scale it by their size over
// the red size: with red 200x100 and green 400x300, (100, 50) reads green at (200, 150). red_ratio
// is a divisor, so neither component may be 0. Without use_alpha the alpha input is not sampled
// and the result is opaque.
const std::string rgba_combine_shader_source =
    gl::glsl::fragment_records("vec4") + gl::glsl::fragment_input_function("vec4", "graph_input") + R"glsl(

// The red input is read at the coordinate itself: its size over its own size
// is 1, and a rounded quotient would move the look-up.
#ifdef ENTRY_combine_fp
uniform sampler2DRect red_tex;
uniform vec2 red_ratio;
uniform sampler2DRect green_tex;
uniform vec2 green_ratio;
uniform sampler2DRect blue_tex;
uniform vec2 blue_ratio;
uniform sampler2DRect alpha_tex;
uniform vec2 alpha_ratio;
uniform float use_alpha;

void combine_fp() {
  vec2 t = graph_input().tex_coord_0;
  fragment_output OUT;
  float r = texture2DRect(red_tex, t).r;
  float g = texture2DRect(green_tex, t * (green_ratio / red_ratio)).g;
  float b = texture2DRect(blue_tex, t * (blue_ratio / red_ratio)).b;
  float a = 1.0;
  if (use_alpha > 0.0) a = texture2DRect(alpha_tex, t * (alpha_ratio / red_ratio)).a;
  OUT.color = vec4(r, g, b, a);
  gl_FragColor = OUT.color;
}
#endif

// Each colour input gives its Rec. 709 luma; the sample's alpha weighs 0.
#ifdef ENTRY_combine_with_conversion_fp
uniform sampler2DRect red_input;
uniform vec2 red_ratio;
uniform sampler2DRect green_input;
uniform vec2 green_ratio;
uniform sampler2DRect blue_input;
uniform vec2 blue_ratio;
uniform sampler2DRect alpha_input;
uniform vec2 alpha_ratio;
uniform float use_alpha;

void combine_with_conversion_fp() {
  const vec4 w = vec4(0.2126, 0.7152, 0.0722, 0.0);
  vec2 t = graph_input().tex_coord_0;
  fragment_output OUT;
  float r = dot(texture2DRect(red_input, t), w);
  float g = dot(texture2DRect(green_input, t * (green_ratio / red_ratio)), w);
  float b = dot(texture2DRect(blue_input, t * (blue_ratio / red_ratio)), w);
  float a = 1.0;
  if (use_alpha > 0.0) a = texture2DRect(alpha_input, t * alpha_ratio / red_ratio).a;
  OUT.color = vec4(r, g, b, a);
  gl_FragColor = OUT.color;
}
#endif
)glsl";

// The dot product with a unit vector picks one channel: a flag of (0, 1, 0, 0) gives green. The
// value goes to all three colours with alpha 1, so a split alpha channel also shows as opaque
// grey.
const std::string rgba_split_shader_source = gl::glsl::fragment_records("vec4") + R"glsl(

#ifdef ENTRY_split_fp
uniform sampler2DRect tex;
uniform vec4 channel_flag;

void split_fp() {
  fragment_output OUT;
  float c = dot(texture2DRect(tex, gl_TexCoord[0].xy), channel_flag);
  OUT.color = vec4(c, c, c, 1.0);
  gl_FragColor = OUT.color;
}
#endif
)glsl";

gl::cg::fragment_program combine_program;
gl::cg::fragment_program combine_with_conversion_program;
gl::cg::fragment_program split_program;

void load_combine_programs() {
  if (!combine_program.is_loaded()) combine_program.load(rgba_combine_shader_source, "combine_fp");
  if (!combine_with_conversion_program.is_loaded())
    combine_with_conversion_program.load(rgba_combine_shader_source, "combine_with_conversion_fp");
}

void load_split_program() {
  if (!split_program.is_loaded()) split_program.load(rgba_split_shader_source, "split_fp");
}

// {0, 7, 0, 9} with alpha becomes {7, 7, 7, 9}. {0, 0, 0, 9} becomes {9, 9, 9, 9} with alpha, and
// without it returns false with the slots untouched.
bool fill_combine_slots(std::array<unsigned, 4>& slots, bool use_alpha) {
  const std::size_t searched = use_alpha ? 4 : 3;
  std::size_t first = searched;
  for (std::size_t s = 0; s < searched; ++s)
    if (slots[s] != 0) {
      first = s;
      break;
    }
  if (first == searched) return false;
  for (std::size_t s = 0; s < first && s < 3; ++s) slots[s] = slots[first];
  // Runs upward so that a gap of two is bridged: {5, 0, 0, 0} becomes {5, 5, 5, 0}. The alpha slot
  // is not filled here, so an empty one stays 0.
  for (std::size_t s = first + 1; s < 3; ++s)
    if (slots[s] == 0) slots[s] = slots[s - 1];
  return true;
}

}  // namespace oxel::graph
