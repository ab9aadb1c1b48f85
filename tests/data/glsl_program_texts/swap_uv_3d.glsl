
#ifdef ENTRY_swap_uv_3d_vp
uniform float clamp_value;
void swap_uv_3d_vp() {
  gl_FrontColor = vec4((gl_Vertex.xyz / clamp_value + 1.0) / 2.0, 1.0);
  gl_Position = vec4(2.0 * gl_MultiTexCoord0.xy - 1.0, 0.0, 1.0);
}
#endif
#ifdef ENTRY_swap_uv_3d_fp
void swap_uv_3d_fp() {
  gl_FragColor = vec4(gl_Color.xyz, 1.0);
}
#endif
