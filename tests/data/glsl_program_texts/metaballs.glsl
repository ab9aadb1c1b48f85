
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

vec3 hue_2_rgb(float h) {
  return saturate(vec3(abs(6.0 * h - 3.0) - 1.0, 2.0 - abs(6.0 * h - 2.0), 2.0 - abs(6.0 * h - 4.0)));
}

#ifdef ENTRY_render_metaballs_fp
uniform vec2 screen_dim;
uniform vec4 metaballs[100];
uniform float num_metaballs;
uniform float power;

// Each ball (centre in units of the smaller screen side, radius, hue) adds
// its hue inside its radius and a fading halo out to radius * power; the sum
// saturates at 1 per channel.
void render_metaballs_fp() {
  vec2 n = gl_TexCoord[0].xy / min(screen_dim.x, screen_dim.y);
  vec3 rgb = vec3(0.0);
  for (int i = 0; i < 100; ++i) {
    if (float(i) >= num_metaballs) break;
    vec4 ball = metaballs[i];
    float d = distance(n, ball.xy);
    if (d < ball.z) {
      rgb += hue_2_rgb(ball.w);
    } else if (d < ball.z * power) {
      float f = 1.0 - (d - ball.z) / (ball.z * power - ball.z);
      rgb += f * f * hue_2_rgb(ball.w);
    }
  }
  gl_FragColor = vec4(min(rgb, vec3(1.0)), 1.0);
}
#endif
