/*
 * Holds the GLSL text for a fluid simulation on grids stored in textures, mostly rectangle
 * textures with one cell per texel. Defining one ENTRY_ macro picks one program out of a string,
 * and the fetch helpers are shared. Velocity is carried along by advect; divergence, repeated
 * jacobi passes and gradient then remove its divergence through a pressure field, while the
 * boundary and offset entries treat edges and obstacles. Each pass writes a new field from the old
 * one, so a field cannot be its own target. The display and field entries only turn results into
 * pictures, lines or points.
 */
#include "oxel/media/fx/fluid_shaders.h"

namespace oxel::media::fx {

// Written for the program layer's Cg-library dialect (GLSL 1.30 with
// saturate and lerp); each entry's uniforms sit in its own ENTRY_ section.
// Cg's half precision is float here.

const std::string fluid_shader_source = R"glsl(
// Neighbour fetches: left, right, bottom, top.
void f4texRECTneighbors(sampler2DRect tex, vec2 s, out vec4 left, out vec4 right, out vec4 bottom, out vec4 top) {
  left = texture2DRect(tex, s - vec2(1.0, 0.0));
  right = texture2DRect(tex, s + vec2(1.0, 0.0));
  bottom = texture2DRect(tex, s - vec2(0.0, 1.0));
  top = texture2DRect(tex, s + vec2(0.0, 1.0));
}
void f1texRECTneighbors(sampler2DRect tex, vec2 s, out float left, out float right, out float bottom, out float top) {
  left = texture2DRect(tex, s - vec2(1.0, 0.0)).x;
  right = texture2DRect(tex, s + vec2(1.0, 0.0)).x;
  bottom = texture2DRect(tex, s - vec2(0.0, 1.0)).x;
  top = texture2DRect(tex, s + vec2(0.0, 1.0)).x;
}
// Bilinear fetch between the texel centres around s.
vec4 f4texRECTbilerp(sampler2DRect tex, vec2 s) {
  vec2 st = s - 0.5;
  vec2 i = floor(st);
  vec2 f = st - i;
  vec4 a = texture2DRect(tex, i + vec2(0.5, 0.5));
  vec4 b = texture2DRect(tex, i + vec2(1.5, 0.5));
  vec4 c = texture2DRect(tex, i + vec2(0.5, 1.5));
  vec4 d = texture2DRect(tex, i + vec2(1.5, 1.5));
  return lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);
}

#ifdef ENTRY_advect
uniform float timestep;
uniform float dissipation;
uniform float rdx;
uniform sampler2DRect u;
uniform sampler2DRect x;
void advect() {
  vec2 coords = gl_FragCoord.xy;
  vec2 from = coords - timestep * rdx * texture2DRect(u, coords).xy;
  gl_FragColor = dissipation * f4texRECTbilerp(x, from);
}
#endif

#ifdef ENTRY_divergence
uniform float halfrdx;
uniform sampler2DRect w;
void divergence() {
  vec4 l, r, b, t;
  f4texRECTneighbors(w, gl_FragCoord.xy, l, r, b, t);
  gl_FragColor = vec4(halfrdx * (r.x - l.x + t.y - b.y));
}
#endif

#ifdef ENTRY_jacobi
uniform float alpha;
uniform float rBeta;
uniform sampler2DRect x;
uniform sampler2DRect b;
void jacobi() {
  float l, r, bo, t;
  f1texRECTneighbors(x, gl_FragCoord.xy, l, r, bo, t);
  gl_FragColor = vec4((l + r + bo + t + alpha * texture2DRect(b, gl_FragCoord.xy).x) * rBeta);
}
#endif

#ifdef ENTRY_jacobiVec2
uniform float alpha;
uniform float rBeta;
uniform sampler2DRect x;
uniform sampler2DRect b;
void jacobiVec2() {
  vec4 l, r, bo, t;
  f4texRECTneighbors(x, gl_FragCoord.xy, l, r, bo, t);
  gl_FragColor = vec4((l.xy + r.xy + bo.xy + t.xy + alpha * texture2DRect(b, gl_FragCoord.xy).xy) * rBeta, 0.0, 0.0);
}
#endif

#ifdef ENTRY_gradient
uniform float halfrdx;
uniform sampler2DRect p;
uniform sampler2DRect w;
void gradient() {
  float l, r, b, t;
  f1texRECTneighbors(p, gl_FragCoord.xy, l, r, b, t);
  vec4 v = texture2DRect(w, gl_FragCoord.xy);
  v.xy -= halfrdx * vec2(r - l, t - b);
  gl_FragColor = v;
}
#endif

#ifdef ENTRY_boundary
uniform float scale;
uniform sampler2DRect x;
// The edge cells copy their inner neighbour (TEXCOORD1 the offset to it), scaled.
void boundary() {
  gl_FragColor = scale * texture2DRect(x, gl_TexCoord[0].xy + gl_TexCoord[1].xy);
}
#endif

#ifdef ENTRY_updateOffsets
uniform sampler2DRect b;
uniform sampler2DRect offsetTable;
// The obstacle configuration of the cell's neighbourhood picks its row of
// the offset table.
void updateOffsets() {
  vec2 coords = gl_FragCoord.xy;
  float w, e, s, n;
  f1texRECTneighbors(b, coords, w, e, s, n);
  float c = texture2DRect(b, coords).x;
  gl_FragColor = texture2DRect(offsetTable, vec2(0.5 + c * (3.0 * n + e + 5.0 * s + 7.0 * w), 0.5));
}
#endif

#ifdef ENTRY_zCullSetupBoundaries
uniform sampler2DRect b;
// Keeps the cells whose four neighbours are all obstacles (sum at least 4).
void zCullSetupBoundaries() {
  float w, e, s, n;
  f1texRECTneighbors(b, gl_FragCoord.xy, w, e, s, n);
  float sum = w + e + n + s;
  if (sum < 4.0) discard;
  gl_FragColor = vec4(sum);
}
#endif

#ifdef ENTRY_zCullSetupPressure
uniform sampler2DRect p;
uniform float alpha = 2.0;
uniform float beta = 0.1;
// A depth that grows with the pressure around the cell.
void zCullSetupPressure() {
  float l, r, b, t;
  f1texRECTneighbors(p, gl_FragCoord.xy, l, r, b, t);
  float c = texture2DRect(p, gl_FragCoord.xy).x;
  float neighbours = max(max(abs(l), abs(r)), max(abs(b), abs(t)));
  gl_FragDepth = alpha * max(c, neighbours) + beta;
}
#endif

#ifdef ENTRY_arbitraryVelocityBoundary
uniform sampler2DRect u;
uniform sampler2DRect offsets;
void arbitraryVelocityBoundary() {
  vec2 coords = gl_FragCoord.xy;
  vec4 o = texture2DRect(offsets, coords);
  float a = 1.0 - abs(o.x * o.y);
  vec4 off = vec4(1.0, a, a, 1.0) * o.xyxy;
  vec2 v = o.z * 0.5 * (texture2DRect(u, coords + off.xy).xy + texture2DRect(u, coords + off.zw).xy);
  gl_FragColor = vec4(v, 0.0, 0.0);
}
#endif

#ifdef ENTRY_arbitraryPressureBoundary
uniform sampler2DRect p;
uniform sampler2DRect offsets;
void arbitraryPressureBoundary() {
  vec2 coords = gl_FragCoord.xy;
  vec4 o = texture2DRect(offsets, coords);
  gl_FragColor = vec4(0.5 * (texture2DRect(p, coords + o.xy).x + texture2DRect(p, coords + o.zw).x));
}
#endif

#ifdef ENTRY_vorticity
uniform float halfrdx;
uniform sampler2DRect u;
void vorticity() {
  vec4 l, r, b, t;
  f4texRECTneighbors(u, gl_FragCoord.xy, l, r, b, t);
  gl_FragColor = vec4(halfrdx * ((r.y - l.y) - (t.x - b.x)));
}
#endif

#ifdef ENTRY_vortForce
uniform float halfrdx;
uniform vec2 dxscale;
uniform float timestep;
uniform sampler2DRect vort;
uniform sampler2DRect u;
// Vorticity confinement: the force towards stronger vorticity, its length
// normalised (never by less than sqrt(2.4414e-4)).
void vortForce() {
  vec2 coords = gl_FragCoord.xy;
  float l, r, b, t;
  f1texRECTneighbors(vort, coords, l, r, b, t);
  float c = texture2DRect(vort, coords).x;
  vec2 force = halfrdx * vec2(abs(t) - abs(b), abs(r) - abs(l));
  force /= sqrt(max(2.4414e-4, dot(force, force)));
  force *= dxscale * c * vec2(1.0, -1.0);
  vec4 v = texture2DRect(u, coords);
  v.xy += timestep * force;
  gl_FragColor = v;
}
#endif

#ifdef ENTRY_displayScalar
uniform vec4 scale;
uniform vec4 bias;
uniform sampler2DRect texture;
void displayScalar() {
  gl_FragColor = bias + scale * texture2DRect(texture, gl_TexCoord[0].xy).x;
}
#endif

#ifdef ENTRY_displayVector
uniform vec4 scale;
uniform vec4 bias;
uniform sampler2DRect texture;
void displayVector() {
  gl_FragColor = bias + scale * texture2DRect(texture, gl_TexCoord[0].xy);
}
#endif

#ifdef ENTRY_displayWhiteVector
uniform vec4 scale;
uniform vec4 bias;
uniform sampler2DRect texture;
void displayWhiteVector() {
  vec4 c = bias + scale * texture2DRect(texture, gl_TexCoord[0].xy);
  gl_FragColor = (1.0 - c.a) + c.a * c;
}
#endif

#ifdef ENTRY_displayScalarBilerp
uniform vec4 scale;
uniform vec4 bias;
uniform sampler2DRect texture;
void displayScalarBilerp() {
  gl_FragColor = bias + scale * f4texRECTbilerp(texture, gl_TexCoord[0].xy).x;
}
#endif

#ifdef ENTRY_displayVectorBilerp
uniform vec4 scale;
uniform vec4 bias;
uniform sampler2DRect texture;
void displayVectorBilerp() {
  gl_FragColor = bias + scale * f4texRECTbilerp(texture, gl_TexCoord[0].xy);
}
#endif

#ifdef ENTRY_displayWhiteVectorBilerp
uniform vec4 scale;
uniform vec4 bias;
uniform sampler2DRect texture;
void displayWhiteVectorBilerp() {
  vec4 c = bias + scale * f4texRECTbilerp(texture, gl_TexCoord[0].xy);
  gl_FragColor = (1.0 - c.a) + c.a * c;
}
#endif

#ifdef ENTRY_displayNormalMap
uniform sampler2D texture;
void displayNormalMap() {
  gl_FragColor = texture2D(texture, gl_TexCoord[0].xy);
}
#endif

#ifdef ENTRY_genNormalMap
uniform sampler2DRect ink;
// The normal of the dye's alpha as a height field.
void genNormalMap() {
  vec4 l, r, b, t;
  f4texRECTneighbors(ink, gl_FragCoord.xy, l, r, b, t);
  vec3 n = normalize(vec3(r.a - l.a, t.a - b.a, 1.0));
  gl_FragColor = vec4(0.5 * n + 0.5, 1.0);
}
#endif

#ifdef ENTRY_displayMilkAndMetal
uniform vec4 scale;
uniform vec4 bias;
uniform sampler2DRect texture;
uniform sampler2D normalMap;
uniform samplerCube envMap;
// The dye as milk where thin and as a reflecting metal where thick.
void displayMilkAndMetal() {
  vec3 n = 2.0 * texture2D(normalMap, gl_TexCoord[1].xy).xyz - 1.0;
  vec4 r = textureCube(envMap, vec3(1.0, -1.0, 1.0) * n);
  vec4 c = bias + scale * f4texRECTbilerp(texture, gl_TexCoord[0].xy);
  float t = smoothstep(0.3, 0.7, saturate(c.a));
  gl_FragColor = (1.0 - t) + t * c * r;
}
#endif

#if defined(ENTRY_vectorFieldVP) || defined(ENTRY_scalarFieldVP) || defined(ENTRY_vectorFieldPointSizeVP) || defined(ENTRY_scalarFieldPointSizeVP)
// One vertex of a field line or point: pos.xy in 0-1, headTail 0 at the
// line's head and 1 at its tail.
vec4 field_position(vec4 c, float length_scale) {
  vec4 pos = gl_Vertex;
  pos.xy += length_scale * gl_MultiTexCoord0.x * c.xy;
  pos.xy = pos.xy * 2.0 - 1.0;
  return pos;
}
#endif

#ifdef ENTRY_vectorFieldVP
uniform sampler2D texture;
uniform float vectorScale = 0.05;
uniform float colorScale = 0.5;
uniform float colorBias = 0.5;
void vectorFieldVP() {
  vec4 c = texture2DLod(texture, gl_Vertex.xy, 0.0);
  gl_Position = field_position(c, vectorScale);
  gl_FrontColor = c * colorScale + colorBias;
}
#endif

#ifdef ENTRY_scalarFieldVP
uniform sampler2D texture;
uniform float vectorScale = 0.05;
uniform float colorScale = 0.5;
uniform float colorBias = 0.5;
void scalarFieldVP() {
  vec4 c = texture2DLod(texture, gl_Vertex.xy, 0.0);
  gl_Position = field_position(vec4(abs(c.r)), vectorScale);
  gl_FrontColor = c * colorScale + colorBias;
}
#endif

#ifdef ENTRY_vectorFieldPointSizeVP
uniform sampler2D texture;
uniform float vectorScale = 0.05;
uniform float colorScale = 0.5;
uniform float colorBias = 0.5;
uniform float pointScale = 2.0;
void vectorFieldPointSizeVP() {
  vec4 c = texture2DLod(texture, gl_Vertex.xy, 0.0);
  gl_Position = field_position(c, vectorScale);
  gl_FrontColor = c * colorScale + colorBias;
  gl_PointSize = pointScale * length(c);
}
#endif

#ifdef ENTRY_scalarFieldPointSizeVP
uniform sampler2D texture;
uniform float vectorScale = 0.05;
uniform float colorScale = 0.5;
uniform float colorBias = 0.5;
uniform float pointScale = 2.0;
void scalarFieldPointSizeVP() {
  vec4 c = texture2DLod(texture, gl_Vertex.xy, 0.0);
  gl_Position = field_position(vec4(abs(c.r)), vectorScale);
  gl_FrontColor = c * colorScale + colorBias;
  gl_PointSize = pointScale * abs(c.r);
}
#endif
)glsl";

// The spot is added inside the program, so GL blending is not needed, but base must be a different
// texture from the target. Position is scaled by windowDims into texels, and the squared distance
// is divided by windowDims.x * radius. With a width of 200 and radius 0.01 the divisor is 2, so a
// texel one step away in both x and y gets exp(-1), about 0.37 of the colour. Colour (0.5, 0.4,
// 0.3) sums to 1.2 and gives alpha 1. The radius may not be 0, since it ends up in the divisor.
const std::string splat_shader_source = R"glsl(
#ifdef ENTRY_splat
uniform vec3 color;
uniform vec2 position;
uniform float radius;
uniform vec2 windowDims;
uniform sampler2DRect base;

float gaussian(vec2 d, float r) {
  return exp(-dot(d, d) / r);
}

// Adds a Gaussian spot of colour (alpha the saturated sum of the colour)
// around position (0-1) to the field.
void splat() {
  vec2 coords = gl_TexCoord[0].xy;
  vec2 d = windowDims * position - coords;
  gl_FragColor = texture2DRect(base, coords) +
                 vec4(color, saturate(color.r + color.g + color.b)) * gaussian(d, windowDims.x * radius);
}
#endif
)glsl";

}  // namespace oxel::media::fx
