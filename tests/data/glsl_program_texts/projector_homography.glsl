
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

struct vertex_input {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};

// The output point through the inverse homography, in 0-1 of the video.
vec2 homography_transform(vec2 uv, mat3 homography_inverse) {
  vec3 p = homography_inverse * vec3(uv, 1.0);
  return p.xy / (p.z + 0.0000000000000000000000000001);
}

#ifdef ENTRY_projector_homography_fp
uniform sampler2DRect video_texture;
uniform vec2 video_tex_ratio;
uniform float soft_edge;
uniform mat3 homography_inverse;

// The video seen through the keystone: transparent black outside it, fading
// to zero over soft_edge texels at its borders.
void projector_homography_fp() {
  vec2 v = homography_transform(mapping_input().tex_coord_0, homography_inverse) * video_tex_ratio;
  vec4 c = texture2DRect(video_texture, v);
  float d = min(min(v.x, v.y), min(video_tex_ratio.x - v.x, video_tex_ratio.y - v.y));
  if (d < soft_edge) c *= d / soft_edge;
  if (v.x < 0.0 || v.y < 0.0 || v.x > video_tex_ratio.x || v.y > video_tex_ratio.y) c = vec4(0.0);
  gl_FragColor = c;
}
#endif
