
const float PI = 3.14159;
const float shadow_map_factor = 100.0;
struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
  vec4 color;
};
struct vertex_to_fragment {
  vec4 position;
  vec4 color;
  vec2 tex_coord_0;
  vec4 position_3D;
  vec4 normal;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_swap_tex_pos_vp
uniform mat4 modelviewproj;
uniform mat4 modelview_it;
// Each vertex at its texture coordinate, keeping its projected depth; the
// projected point becomes the texture coordinate.
void swap_tex_pos_vp() {
  vec4 q = modelviewproj * vec4(gl_Vertex.xyz, 1.0);
  q /= q.w;
  vec2 uv = gl_MultiTexCoord0.xy;
  gl_Position = vec4(2.0 * uv - 1.0, q.z, 1.0);
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = vec4(q.xy * 0.5 + 0.5, 0.0, 1.0);
  gl_TexCoord[1] = gl_Vertex;
  gl_TexCoord[2] = modelview_it * vec4(gl_Normal, 0.0);
}
#endif

#ifdef ENTRY_silhouette_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform mat4 modelviewproj;
uniform mat4 modelview;
uniform vec4 params;
uniform vec3 cam_tex_coords[50];
uniform mat4 cam_mvp[50];
uniform mat4 obj_trans;
uniform vec2 cam_res;

// The weighted mean of the camera images that see the point (atlas offset
// and weight per camera), optionally thresholded with a soft band; alpha is
// the red result. params: camera count, use threshold, threshold, softness.
void silhouette_fp() {
  vec2 uv = gl_TexCoord[0].xy;
  vec4 position_3D = gl_TexCoord[1];
  if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) {
    gl_FragColor = vec4(0.0);
    return;
  }
  vec4 result = gl_Color;
  vec4 s = modelviewproj * position_3D;
  if (s.z / s.w <= 0.001) discard;
  vec4 p = obj_trans * position_3D;
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int i = 0; i < 50; ++i) {
    if (float(i) >= params.x) break;
    vec4 c = cam_mvp[i] * p;
    vec2 q = (c.xy / c.w) * 0.5 + 0.5;
    if (q.x < 0.0 || q.y < 0.0 || q.x > 1.0 || q.y > 1.0) continue;
    sum += texture2DRect(texture, cam_tex_coords[i].xy + q * cam_res).rgb * cam_tex_coords[i].z;
    total += cam_tex_coords[i].z;
  }
  result.rgb = total > 0.0 ? sum / total : sum;
  if (params.y > 0.5) {
    float threshold = params.z;
    float softness = params.w;
    if (result.r > threshold - softness && result.r < threshold)
      result.rgb = 1.0 - (threshold - result.rgb) / softness;
    else
      result.rgb = vec3(result.r < threshold ? 0.0 : 1.0, result.g < threshold ? 0.0 : 1.0,
                        result.b < threshold ? 0.0 : 1.0);
  }
  result.a = result.r;
  gl_FragColor = result;
}
#endif
