
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 projector_position;
  vec3 camera_vec;
  vec4 normal;
  vec4 position_3D;
  vec4 color;
};
struct fragment_input {
  vec4 position;
  vec2 tex_coord_0;
  vec4 projector_position;
  vec3 camera_vec;
  vec4 normal;
  vec4 position_3D;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

// Radial lens distortion of a 0-1 point: centre offset C and coefficients
// K1, K2 (radial_params), per-axis pixel aspect.
vec2 radial_distortion(vec2 p, vec2 aspect, vec4 radial_params) {
  vec2 c = radial_params.xy;
  vec2 o = (p - 0.5) * aspect;
  float r2 = (o.x + c.x) * (o.x + c.x) + (o.y + c.y) * (o.y + c.y);
  float f = 1.0 + radial_params.z * r2 + radial_params.w * r2 * r2;
  o = (o + c) * f;
  return o / aspect + 0.5;
}

#ifdef ENTRY_radial_distortion_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform vec2 pixel_size;
uniform vec4 radial_params;

void radial_distortion_fp() {
  vec2 p = radial_distortion(gl_TexCoord[0].xy / tex_ratio, pixel_size, radial_params);
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) discard;
  gl_FragColor = texture2DRect(texture, p * tex_ratio);
}
#endif
