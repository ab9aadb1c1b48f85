/*
 * Holds the shader that reduces a picture to one spot per block, and the program object compiled
 * from it on demand. The shader makes two sweeps: the first finds the brightest texel above the
 * threshold, the second averages the positions around that peak, weighted by intensity. With a
 * block of 10 x 10 texels the search covers 20 x 20 and the averaging 40 x 40 around the peak.
 * Intensities of 1.0 at offset 0 and 0.6 at offset 1 put the centre at 0.6 / 1.6 = 0.375.
 */
#include "oxel/vision/blob_rescale_shader.h"

#include "oxel/gl/glsl_helpers.h"

namespace oxel::vision {

// The window runs right and down from the fragment's position over twice the
// block, so neighbouring output texels overlap by half; the strict
// comparisons keep the first maximum met (rows outer, columns inner).
const std::string blob_rescale_shader_source = gl::glsl::fragment_records("vec3") + R"glsl(

float intensity(vec4 c) { return dot(vec3(0.3333, 0.3333, 0.3333), c.rgb); }

#ifdef ENTRY_blob_rescale_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform vec2 window_size;
uniform vec4 params;

void blob_rescale_fp() {
  vec2 t = gl_TexCoord[0].xy;
  fragment_output OUT;
  vec4 p = params;
  p.x = 0.5;
  float threshold = p.x;
  vec2 w = 2.0 * window_size;
  float peak = 0.0;
  vec2 peak_position = t;
  bool found = false;
  for (float j = 0.0; j < w.y; j += 1.0) {
    for (float i = 0.0; i < w.x; i += 1.0) {
      vec2 at = t + vec2(i, j);
      float v = intensity(texture2DRect(texture, at));
      if (v > threshold && v > peak) {
        peak = v;
        peak_position = at;
        found = true;
      }
    }
  }
  OUT.color = vec4(0.0, 0.0, 1.0, 1.0);
  if (found) {
    float weight = 0.0;
    vec2 sum = vec2(0.0);
    for (float j = -w.y; j < w.y; j += 1.0) {
      for (float i = -w.x; i < w.x; i += 1.0) {
        float v = intensity(texture2DRect(texture, peak_position + vec2(i, j)));
        if (v > threshold) {
          weight += v;
          sum += vec2(i, j) * v;
        }
      }
    }
    if (weight > 0.0) {
      vec2 centre = sum / weight + peak_position;
      OUT.color = vec4(peak, centre.x / texture_size.x, centre.y / texture_size.y, 1.0);
    }
  }
  gl_FragColor = OUT.color;
}
#endif
)glsl";

gl::cg::fragment_program blob_rescale_program;

// Needs a current GL context. A failed load leaves the program unloaded, so the next call tries
// again.
bool load_blob_rescale_program() {
  if (!blob_rescale_program.is_loaded()) blob_rescale_program.load(blob_rescale_shader_source, "blob_rescale_fp");
  return blob_rescale_program.is_loaded();
}

}  // namespace oxel::vision
