
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec3 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_movement_fp
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
uniform float offset;
uniform float scale;
// The summed absolute channel difference, offset and scaled.
void movement_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 d = abs(texture2DRect(texture_2, t).rgb - texture2DRect(texture_1, t).rgb);
  gl_FragColor = vec4(vec3((dot(d, vec3(1.0)) - offset) * scale), 1.0);
}
#endif

#ifdef ENTRY_variance_fp
uniform float offset;
uniform float scale;
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
uniform sampler2DRect texture_3;
uniform sampler2DRect texture_4;
// The standard deviation over four frames per channel, weighted to a grey.
void variance_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 t1 = texture2DRect(texture_1, t).rgb;
  vec3 t2 = texture2DRect(texture_2, t).rgb;
  vec3 t3 = texture2DRect(texture_3, t).rgb;
  vec3 t4 = texture2DRect(texture_4, t).rgb;
  vec3 m = (t1 + t2 + t3 + t4) / 4.0;
  vec3 v = sqrt(((m - t1) * (m - t1) + (m - t2) * (m - t2) + (m - t3) * (m - t3) + (m - t4) * (m - t4)) / 4.0);
  gl_FragColor = vec4(vec3((dot(v, vec3(0.3)) - offset) * scale), 1.0);
}
#endif

#ifdef ENTRY_motion_blur_fp
uniform float mode;
uniform float offset;
uniform float scale;
uniform sampler2DRect texture_1;
uniform sampler2DRect texture_2;
// The signed (mode 1: new minus old, 2: old minus new) or absolute difference.
void motion_blur_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 t1 = texture2DRect(texture_1, t).rgb;
  vec3 t2 = texture2DRect(texture_2, t).rgb;
  vec3 d = mode > 1.5 ? t1 - t2 : (mode > 0.5 ? t2 - t1 : abs(t1 - t2));
  gl_FragColor = vec4(vec3((dot(d, vec3(0.33)) - offset) * scale), 1.0);
}
#endif

#ifdef ENTRY_simple_optical_flow_fp
uniform float offset;
uniform float scale;
uniform float distance;
uniform sampler2DRect texture_0;
uniform sampler2DRect texture_1;
// The normal flow: the time difference along the spatial gradient, as
// (x, y) around 0.5, with the absolute difference in blue.
void simple_optical_flow_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 t0 = texture2DRect(texture_0, t).rgb;
  vec3 t1 = texture2DRect(texture_1, t).rgb;
  vec2 dx = vec2(distance, 0.0);
  vec2 dy = vec2(0.0, distance);
  float diff = dot(t1 - t0, vec3(0.33));
  float gx = (dot(texture2DRect(texture_0, t + dx).rgb - texture2DRect(texture_0, t - dx).rgb, vec3(0.33)) +
              dot(texture2DRect(texture_1, t + dx).rgb - texture2DRect(texture_1, t - dx).rgb, vec3(0.33))) / 2.0;
  float gy = (dot(texture2DRect(texture_0, t + dy).rgb - texture2DRect(texture_0, t - dy).rgb, vec3(0.33)) +
              dot(texture2DRect(texture_1, t + dy).rgb - texture2DRect(texture_1, t - dy).rgb, vec3(0.33))) / 2.0;
  float g = sqrt(gx * gx + gy * gy);
  vec2 v = g > 0.0 ? diff * vec2(gx, gy) / g : vec2(0.0);
  v *= scale;
  gl_FragColor = vec4(v / 2.0 + 0.5, dot(abs(t0 - t1), vec3(0.33)), 1.0);
}
#endif
