/*
 * Keeps three shader texts as strings, each holding several entry points whose code and uniforms
 * are compiled in by an ENTRY_ macro. Vertex entries hand positions, normals and tangents to their
 * fragment entry through numbered gl_TexCoord sets, so a set changed on one side must change on
 * the other. The first two texts are joined at startup with a shared head that supplies PI; the
 * bump map text stands alone. The joined strings are built during static initialisation, so a
 * global in another file must not read them while it is itself being constructed.
 */
#include "oxel/media/fx/lighting_shaders.h"

namespace oxel::media::fx {

// The texts are written for the program layer's Cg-library dialect (GLSL 1.30
// with saturate, lerp, frac, fmod and noise); each entry's uniforms sit in its
// own ENTRY_ section. Uniform arrays count as one parameter each.

namespace {

// The records of the lighting and relighting texts: the vertex input from the
// fixed attributes, the varyings in the texture-coordinate sets.
const char* const model_records = R"glsl(
const float PI = 3.14159;
struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
  vec4 color;
};
)glsl";

}  // namespace

// The fragment entry sums up to 64 lights, stopping at global_params_1.x. Gobos count from 1, and
// a number outside the grid leaves the beam plain. With 4 columns and 2 rows, gobo 1 gives k = 0
// and cell (0, 1), while gobo 6 gives k = 5 and cell (1, 0), so numbering starts in the row of
// highest v. Frost widens the edge inward: size 0.8 and frost 0.5 put the feather at 0.4, and a
// point at 0.6 gets half the light. Frost 0 makes feather equal size, so the division by their
// difference is not reached.
const std::string lighting_renderer_shader_source = std::string(model_records) + R"glsl(
struct vertex_to_fragment {
  vec4 position;
  vec4 color;
  vec2 tex_coord_0;
  vec4 position_3D;
  vec4 normal;
};

#ifdef ENTRY_lighting_renderer_vp
uniform mat4 modelviewproj;
uniform mat4 modelview_it;
// Each vertex at its texture coordinate; the model position goes on.
void lighting_renderer_vp() {
  vec2 uv = gl_MultiTexCoord0.xy;
  gl_Position = vec4(2.0 * uv - 1.0, 0.5, 1.0);
  gl_FrontColor = vec4(uv, 1.0, 1.0);
  gl_TexCoord[0] = vec4(uv, 0.0, 1.0);
  gl_TexCoord[1] = vec4(gl_Vertex.xyz, 1.0);
  gl_TexCoord[2] = vec4(gl_Normal, 0.0);
}
#endif

#ifdef ENTRY_lighting_renderer_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform mat4 obj_trans;
uniform vec4 global_params_1;
uniform vec4 ml_params_1[64];
uniform vec4 ml_params_2[64];
uniform mat4 ml_mvp[64];
uniform vec4 ml_colors[64];
uniform sampler3D defocus_map_3d;
uniform vec4 defocus_params;

// The moving lights on the model's surface: each light's beam (the unit disc
// of its view-projection), its gobo (from the atlas, or blurred by frost from the
// 3-D map) and its soft beam edge.
void lighting_renderer_fp() {
  vec4 result = vec4(0.0);
  vec4 p = obj_trans * gl_TexCoord[1];
  float columns = global_params_1.z;
  float rows = global_params_1.w;
  for (int i = 0; i < 64; ++i) {
    if (float(i) >= global_params_1.x) break;
    vec4 c = ml_mvp[i] * p;
    c.xyz /= c.w;
    if (c.z < 0.0 || c.z > 1.0 || length(c.xy) > 1.0) continue;  // outside the beam's unit disc
    float gobo = ml_params_1[i].x;
    float size = ml_params_1[i].z;
    float frost = ml_params_1[i].w;
    float feather = (1.0 - frost) * size;
    vec4 contribution = ml_params_1[i].y * ml_colors[i];
    if (contribution.r + contribution.g + contribution.b <= 0.0) continue;
    float angle = ml_params_2[i].x;
    c.xy = vec2(c.x * cos(angle) - c.y * sin(angle), c.x * sin(angle) + c.y * cos(angle));
    float d = length(c.xy);
    c.xy = c.xy * 0.5 + 0.5;
    if (gobo >= 1.0 && gobo <= columns * rows) {
      float k = gobo - 1.0;
      vec2 cell = vec2(fmod(k, columns), floor((columns * rows - 1.0 - k) / columns));
      vec2 g = (cell + c.xy) / vec2(columns, rows);
      if (defocus_params.x > 0.0) contribution *= texture3D(defocus_map_3d, vec3(g, frost));
      else contribution *= texture2DRect(texture, g * tex_ratio);
    }
    if (d > size) contribution = vec4(0.0);
    else if (d > feather) contribution *= saturate(1.0 - (d - feather) / (size - feather));
    contribution.a = 1.0;
    result += contribution;
  }
  gl_FragColor = result;
}
#endif
)glsl";

// Shadow writing and reading must agree. Both turn the direction to the light into a disc radius:
// height 1 is the centre, 0.5 gives 0.66 and 0 gives 0.99 at the rim, so the literal 0.99 in
// relighting_fp has to follow shadow_map_extra. The distance is divided by params.y on writing and
// multiplied by params_2.y on reading, which therefore need the same value. shadow_fp drops
// fragments of the other hemisphere. A sampling radius of 1 takes 9 texels, each removing a ninth
// of the shadow weight, and a texel of depth 0 casts no shadow. The tangent switches axis when the
// normal is nearly vertical.
const std::string relighting_shader_source = std::string(model_records) + R"glsl(
const float shadow_map_extra = 0.01;
struct vertex_to_fragment {
  vec4 position;
  vec4 color;
  vec2 tex_coord_0;
  vec4 position_3D;
  vec3 normal;
  vec3 tangent;
  vec3 binormal;
};

#ifdef ENTRY_shadow_vp
uniform vec3 light_pos;
uniform mat4 obj_transform;
uniform vec4 params;
// The omnidirectional shadow map: each hemisphere around the light as a disc,
// the upper on the right half, the lower on the left; depth is the distance
// over the factor.
void shadow_vp() {
  vec3 p = (obj_transform * gl_Vertex).xyz;
  vec3 l = normalize(light_pos - p);
  float a = atan(l.x, l.z);
  bool upper = params.x >= 0.5;
  if (!upper) l.y = -l.y;
  float r = (PI / 2.0 - asin(l.y)) / (PI / 2.0) * (1.0 - shadow_map_extra);
  float dist = length(p - light_pos);
  float depth = dist / params.y;
  gl_Position = vec4(cos(a) * r * 0.5 + (upper ? 0.5 : -0.5), sin(a) * r, depth, 1.0);
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_TexCoord[1] = vec4(-l, 1.0);
  gl_FrontColor = vec4(depth, depth, depth, 1.0);
}
#endif

#ifdef ENTRY_shadow_fp
void shadow_fp() {
  if (gl_TexCoord[1].y > 0.01) discard;
  gl_FragColor = gl_Color;
}
#endif

#ifdef ENTRY_relighting_vp
uniform mat4 object_trans;
uniform mat4 object_it;
uniform vec4 params;
// Each vertex at its texture coordinate with its world position and its
// tangent frame.
void relighting_vp() {
  vec3 n = normalize((object_it * vec4(gl_Normal, 0.0)).xyz);
  if (params.x > 0.5) n = -n;
  vec3 tangent = cross(vec3(0.0, 1.0, 0.0), n);
  if (length(tangent) < 0.01) tangent = cross(n, vec3(0.0, 0.0, 1.0));
  tangent = normalize(tangent);
  vec3 binormal = normalize(cross(tangent, n));
  vec2 uv = gl_MultiTexCoord0.xy;
  gl_Position = vec4(2.0 * uv - 1.0, 0.0, 1.0);
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = vec4(uv, 0.0, 1.0);
  gl_TexCoord[1] = object_trans * vec4(gl_Vertex.xyz, 1.0);
  gl_TexCoord[2] = vec4(n, 0.0);
  gl_TexCoord[3] = vec4(tangent, 0.0);
  gl_TexCoord[4] = vec4(binormal, 0.0);
}
#endif

#ifdef ENTRY_relighting_fp
uniform sampler2DRect texture_diffuse;
uniform vec2 tex_ratio;
uniform sampler2DRect texture_normals;
uniform vec2 tex_normals_ratio;
uniform sampler2DRect shadow_map;
uniform vec2 shadow_map_ratio;
uniform vec3 light_pos;
uniform vec3 eye_pos;
uniform vec4 params;
uniform vec4 params_2;
uniform vec4 params_3;

// Diffuse and specular light with a bump map, attenuation and soft shadows
// from the omnidirectional map. params: diffuse, specular, shininess, bump;
// params_2: shadow weight, map depth factor, sampling radius; params_3:
// light power, attenuation. A negative base of the specular power counts as 0.
void relighting_fp() {
  vec2 uv = gl_TexCoord[0].xy;
  vec3 p = gl_TexCoord[1].xyz;
  vec3 n = gl_TexCoord[2].xyz;
  vec3 tangent = gl_TexCoord[3].xyz;
  vec3 binormal = gl_TexCoord[4].xyz;
  vec4 result = gl_Color;
  vec3 e = normalize(eye_pos - p);
  vec3 l = normalize(light_pos - p);
  float dist = length(p - light_pos);
  vec3 dc = texture2DRect(texture_diffuse, uv * tex_ratio).rgb;
  vec3 nb = texture2DRect(texture_normals, uv * tex_normals_ratio).rgb * 2.0 - 1.0;
  n = lerp(n, normalize(tangent * nb.x + binormal * nb.y + n * nb.z), params.w);
  float lambert = dot(n, l);
  result.rgb = params.x * dc * saturate(lambert);
  if (lambert > 0.0)
    result.rgb += params.y * dc * saturate(pow(max(dot(2.0 * dot(l, n) * n - l, e), 0.0), params.z));
  if (params_3.y > 0.0) result.rgb = saturate(result.rgb * params_3.x / pow(dist, params_3.y));
  if (params_2.x > 0.0 && shadow_map_ratio.x > 0.0 && shadow_map_ratio.y > 0.0) {
    float a = atan(l.x, l.z);
    float r = (PI / 2.0 - asin(abs(l.y))) / (PI / 2.0) * 0.99;
    vec2 c = vec2(cos(a) * r, sin(a) * r) * 0.5 + 0.5;
    c.x *= 0.5;
    if (l.y >= 0.0) c.x += 0.5;
    c *= shadow_map_ratio;
    float s = floor(params_2.z);
    float share = params_2.x / ((2.0 * s + 1.0) * (2.0 * s + 1.0));
    float lit = 1.0;
    for (float j = -s; j <= s; j += 1.0)
      for (float i = -s; i <= s; i += 1.0) {
        float depth = texture2DRect(shadow_map, c + vec2(i, j)).r * params_2.y;
        if (dist > depth + 0.001 && depth > 0.00001) lit -= share;
      }
    result.rgb *= lit;
  }
  gl_FragColor = result;
}
#endif
)glsl";

// The vertex entry subtracts 0.5 from all four components, w included, and the later divide by w
// does the scaling: x = 0 becomes -0.5 / 0.5 = -1 and x = 1 becomes 0.5 / 0.5 = 1. The position
// passed on is the raw vertex, so the light position is measured in that same 0-1 square. In the
// bump map red and green of 0.5 mean no tilt; light_params.y scales the tilt and light_params.x is
// the specular exponent. Blue is not centred, since it only weights the highlight. A surface
// turned away from the light gets no highlight, whatever the half vector gives.
const std::string bump_map_shader_source = R"glsl(
struct vertex_in {
  vec4 position;
  vec4 tex;
  vec3 normal;
  vec4 color;
};
struct vertex_to_fragment {
  vec4 screen_position;
  vec2 tex_coord_0;
  vec4 position;
  vec3 normal;
  vec4 color;
};

#ifdef ENTRY_bump_map_vertex
uniform mat4 modelViewProj;
// A 0-1 square drawn over the whole target (for w = 1).
void bump_map_vertex() {
  vec4 p = gl_Vertex - 0.5;
  p.z = 0.1;
  gl_Position = p;
  gl_TexCoord[0] = vec4(gl_MultiTexCoord0.xy, 0.0, 1.0);
  gl_TexCoord[1] = gl_Vertex;
  gl_TexCoord[2] = vec4(gl_Normal, 0.0);
  gl_FrontColor = gl_Color;
}
#endif

#ifdef ENTRY_bump_map_fragment
uniform sampler2DRect texture;
uniform sampler2DRect bump_map;
uniform vec2 tex_ratio;
uniform vec2 bump_ratio;
uniform vec3 globalAmbient;
uniform vec3 lightColor;
uniform vec3 lightPosition;
uniform vec3 eyePosition;
uniform vec3 Ke;
uniform vec3 Ka;
uniform vec3 Kd;
uniform vec3 Ks;
uniform vec2 light_params;

// Blinn-Phong over a bump-mapped surface; the eye sits at (0.5, 0.5, 1) and
// the ambient light is 0.7 whatever the uniforms say.
void bump_map_fragment() {
  vec2 uv = gl_TexCoord[0].xy;
  vec3 position = gl_TexCoord[1].xyz;
  vec3 t = texture2DRect(texture, uv * tex_ratio).rgb;
  vec3 n = normalize(gl_TexCoord[2].xyz);
  vec3 b = texture2DRect(bump_map, uv * bump_ratio).rgb;
  b.xy -= 0.5;
  if (abs(light_params.y) > 0.001) n.xy += b.xy * light_params.y;
  n = normalize(n);
  vec3 eye = vec3(0.5, 0.5, 1.0);
  vec3 ambient = vec3(0.7, 0.7, 0.7);
  vec3 l = normalize(lightPosition - position);
  float lambert = max(dot(n, l), 0.0);
  vec3 diffuse = Kd * lightColor * lambert;
  vec3 h = normalize(l + normalize(eye - position));
  vec3 specular = lambert <= 0.0 ? vec3(0.0) : Ks * lightColor * pow(max(dot(n, h), 0.0), light_params.x);
  gl_FragColor = vec4(t * (Ke + Ka * ambient + diffuse) + specular * b.z, 1.0);
}
#endif
)glsl";

}  // namespace oxel::media::fx
