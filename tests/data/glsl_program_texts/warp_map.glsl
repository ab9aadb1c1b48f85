
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};
vertex_to_fragment mapping_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = gl_Color;
  return v;
}

// The elevation's slope across and down at distance d, summed over RGB.
vec2 compute_gradient(sampler2DRect elevation, vec2 w, float d) {
  vec3 e = texture2DRect(elevation, w).rgb;
  vec3 gx = texture2DRect(elevation, w + vec2(d, 0.0)).rgb - e;
  vec3 gy = texture2DRect(elevation, w + vec2(0.0, d)).rgb - e;
  return vec2(gx.r + gx.g + gx.b, gy.r + gy.g + gy.b);
}
vec4 warp_map(sampler2DRect elevation, sampler2DRect map, vec2 w, vec2 m, vec3 parameters) {
  return texture2DRect(map, m + compute_gradient(elevation, w, parameters.y) * parameters.x * 100.0);
}

#ifdef ENTRY_warp_map_fp
uniform sampler2DRect texture_warp;
uniform sampler2DRect texture_map;
uniform vec2 texture_warp_size;
uniform vec2 texture_map_size;
uniform vec3 parameters;

void warp_map_fp() {
  vec2 uv = mapping_input().tex_coord_0;
  gl_FragColor = warp_map(texture_warp, texture_map, uv * texture_warp_size, uv * texture_map_size, parameters);
}
#endif
