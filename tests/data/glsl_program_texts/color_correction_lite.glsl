
vec3 color_correction(vec3 color, vec3 correction_parameters) {
  return min(pow(color, vec3(correction_parameters.z)) * correction_parameters.y + correction_parameters.x,
             1.0);
}
float color_correction(float color, vec3 correction_parameters) {
  float c = color * correction_parameters.y;
  c = c > 0.5 ? 1.0 - 0.5 * pow(max(2.0 * (1.0 - c), 0.0), correction_parameters.x)
              : 0.5 * pow(2.0 * c, correction_parameters.x);
  return min(pow(c, correction_parameters.z), 1.0);
}
