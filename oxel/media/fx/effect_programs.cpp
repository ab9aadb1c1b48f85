/*
 * Ties effect names and shader entries to shared program objects through one table, and compiles,
 * finds and releases the objects. The table is built on first use and then stays fixed; it holds
 * addresses, so compiling or unloading a program changes no row. Loading walks the rows of one
 * effect and skips what is already loaded, which keeps repeated calls cheap. The two lookups
 * return an object whether or not it has been compiled, so a caller loads the effect first and
 * checks the object before binding it.
 */
#include "oxel/media/fx/effect_programs.h"

#include <array>
#include <vector>

#include "oxel/media/fx/blur_key_shaders.h"
#include "oxel/media/fx/generator_shaders.h"
#include "oxel/media/fx/lighting_shaders.h"
#include "oxel/media/fx/mapping_shaders.h"
#include "oxel/media/fx/projection_shaders.h"
#include "oxel/media/fx/simulation_shaders.h"
#include "oxel/media/fx/stylise_shaders.h"
#include "oxel/media/fx/time_shaders.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/media/fx/vision_shaders.h"
#include "platform/cg/cg.h"

namespace oxel::media::fx {

namespace {

// The objects besides the layer programs, in the order of the rows.
std::array<gl::cg::fragment_program, 77> fragment_objects;
// Numbered separately from the fragment objects: "relighting" uses 3 and 4 here beside fragment
// objects 52 and 53. The array size has to grow with the table, since operator[] does not check
// its index.
std::array<gl::cg::vertex_program, 6> vertex_objects;

// Builds the table by taking addresses only; no shader is compiled and no source text is read
// here. The row order is also the order in which the programs of one effect are compiled.
std::vector<effect_program_row> make_rows() {
  std::vector<effect_program_row> rows;
  // The layer programs are owned outside this table. Their null source tells load_effect_programs
  // to hand them to load_layer_programs instead of compiling them from a text.
  rows.push_back({"transform_3D", nullptr, "straight_fp", &straight_program, nullptr});
  // One row per blend variant, all with the same entry name, so a lookup of "transform_fp" by name
  // returns the first variant.
  for (int v = 0; v < blend_variant_count; ++v)
    rows.push_back({"transform_3D", nullptr, "transform_fp", &transform_program(static_cast<blend_variant>(v)), nullptr});
  // Each row needs an object index of its own. If two rows shared one, loading the first would
  // make the second look loaded and its entry would be skipped. An entry compiled for two effects
  // therefore appears twice: "projector_homography_fp" is object 10 for "camera_keystone" and
  // object 33 for "keystone". In each row one of the last two fields is set and the other is null.
  const effect_program_row effects[] = {
      {"solid color", &solid_color_shader_source, "fp_solid_color", &fragment_objects[0], nullptr},
      {"linear_gradient", &gradient_shader_source, "fp_rectangular_gradient", &fragment_objects[1], nullptr},
      {"linear_gradient", &gradient_shader_source, "fp_circular_gradient", &fragment_objects[2], nullptr},
      {"test pattern", &smpte_bars_shader_source, "fp_smpte_bars_75", &fragment_objects[3], nullptr},
      {"test pattern", &smpte_bars_shader_source, "fp_smpte_bars_100", &fragment_objects[4], nullptr},
      {"blur_gauss", &blur_gauss_shader_source, "gauss_x_fp", &fragment_objects[5], nullptr},
      {"blur_gauss", &blur_gauss_shader_source, "gauss_y_fp", &fragment_objects[6], nullptr},
      {"blur_gauss", &blur_gauss_shader_source, "glow_sources_fp", &fragment_objects[7], nullptr},
      {"blur_gauss", &blur_gauss_shader_source, "glow_fp", &fragment_objects[8], nullptr},
      {"camera", &radial_distortion_shader_source, "radial_distortion_fp", &fragment_objects[9], nullptr},
      {"camera_keystone", &projector_homography_shader_source, "projector_homography_fp", &fragment_objects[10], nullptr},
      {"Color Keying", &chroma_keying_shader_source, "chroma_keying_fp", &fragment_objects[11], nullptr},
      {"Color Keying", &chroma_keying_shader_source, "gauss_x_fp", &fragment_objects[12], nullptr},
      {"Color Keying", &chroma_keying_shader_source, "gauss_y_fp", &fragment_objects[13], nullptr},
      {"Color Keying", &chroma_keying_shader_source, "edge_thin_fp", &fragment_objects[14], nullptr},
      {"curtain_fx", &bump_map_shader_source, "bump_map_vertex", nullptr, &vertex_objects[0]},
      {"curtain_fx", &bump_map_shader_source, "bump_map_fragment", &fragment_objects[15], nullptr},
      {"defocus", &defocus_shader_source, "defocus_fp", &fragment_objects[16], nullptr},
      {"delay analyzer", &delay_shader_source, "delay_fp", &fragment_objects[17], nullptr},
      {"equalize", &equalize_shader_source, "equalize_fp", &fragment_objects[18], nullptr},
      {"equalize", &equalize_shader_source, "equalize_histogram_fp", &fragment_objects[19], nullptr},
      {"feedback_float", &feedback_shader_source, "blend_fade_fp", &fragment_objects[20], nullptr},
      {"feedback_float", &feedback_shader_source, "display_fp", &fragment_objects[21], nullptr},
      {"feedback", &threshold_mask_shader_source, "threshold_fp", &fragment_objects[22], nullptr},
      {"feedback", &threshold_mask_shader_source, "mask_fp", &fragment_objects[23], nullptr},
      {"glass", &glass_shader_source, "glass_fp", &fragment_objects[24], nullptr},
      {"halftoning", &halftoning_shader_source, "halftoning_fp", &fragment_objects[25], nullptr},
      {"halftoning", &halftoning_shader_source, "halftoning_2_fp", &fragment_objects[26], nullptr},
      {"halftoning", &halftoning_shader_source, "blur_x_fp", &fragment_objects[27], nullptr},
      {"halftoning", &halftoning_shader_source, "blur_y_fp", &fragment_objects[28], nullptr},
      {"Keyer", &keyer_shader_source, "keyer_fp", &fragment_objects[29], nullptr},
      {"Keyer", &keyer_shader_source, "gauss_x_fp", &fragment_objects[30], nullptr},
      {"Keyer", &keyer_shader_source, "gauss_y_fp", &fragment_objects[31], nullptr},
      {"Keyer", &keyer_shader_source, "edge_thin_fp", &fragment_objects[32], nullptr},
      {"keystone", &projector_homography_shader_source, "projector_homography_fp", &fragment_objects[33], nullptr},
      {"Kinect_3D_Render", &depth_segmentation_shader_source, "depth_background_fp", &fragment_objects[34], nullptr},
      {"Kinect_3D_Render", &depth_segmentation_shader_source, "depth_movement_fp", &fragment_objects[35], nullptr},
      {"lighting renderer", &lighting_renderer_shader_source, "lighting_renderer_vp", nullptr, &vertex_objects[1]},
      {"lighting renderer", &lighting_renderer_shader_source, "lighting_renderer_fp", &fragment_objects[36], nullptr},
      {"lighting silhouette", &silhouette_shader_source, "swap_tex_pos_vp", nullptr, &vertex_objects[2]},
      {"lighting silhouette", &silhouette_shader_source, "silhouette_fp", &fragment_objects[37], nullptr},
      {"lightning", &line_aa_shader_source, "line_aa_fp", &fragment_objects[38], nullptr},
      {"liquid_paint", &liquid_shader_source, "equalize_fp", &fragment_objects[39], nullptr},
      {"liquid_paint", &liquid_shader_source, "liquid_fp", &fragment_objects[40], nullptr},
      {"metaballs", &metaballs_shader_source, "render_metaballs_fp", &fragment_objects[41], nullptr},
      {"movement analyzer", &movement_shader_source, "movement_fp", &fragment_objects[42], nullptr},
      {"movement analyzer", &movement_shader_source, "variance_fp", &fragment_objects[43], nullptr},
      {"movement analyzer", &movement_shader_source, "motion_blur_fp", &fragment_objects[44], nullptr},
      {"movement analyzer", &movement_shader_source, "simple_optical_flow_fp", &fragment_objects[45], nullptr},
      {"noise_gradient", &perlin_shader_source, "perlin_spatial", &fragment_objects[46], nullptr},
      {"particle_generative", &particle_generative_shader_source, "alpha_fp", &fragment_objects[47], nullptr},
      {"particle_generative", &particle_generative_shader_source, "gauss_fp", &fragment_objects[48], nullptr},
      {"pixelize", &halftoning_shader_source, "pixelize_fp", &fragment_objects[49], nullptr},
      {"pixelize", &halftoning_shader_source, "sobel_fp", &fragment_objects[50], nullptr},
      {"pixelize", &halftoning_shader_source, "special_anisotropic_fp", &fragment_objects[51], nullptr},
      {"relighting", &relighting_shader_source, "relighting_vp", nullptr, &vertex_objects[3]},
      {"relighting", &relighting_shader_source, "relighting_fp", &fragment_objects[52], nullptr},
      {"relighting", &relighting_shader_source, "shadow_vp", nullptr, &vertex_objects[4]},
      {"relighting", &relighting_shader_source, "shadow_fp", &fragment_objects[53], nullptr},
      {"rescale", &rescale_shader_source, "rescale_fp", &fragment_objects[54], nullptr},
      {"retinal", &retinal_shader_source, "retinal_fp", &fragment_objects[55], nullptr},
      {"retinal", &retinal_shader_source, "blur_box_x_fp", &fragment_objects[56], nullptr},
      {"retinal", &retinal_shader_source, "blur_box_y_fp", &fragment_objects[57], nullptr},
      {"reveal_video", &reveal_video_shader_source, "reveal_video", &fragment_objects[58], nullptr},
      {"rt_slac", &gray_code_shader_source, "gray_inverted_fp", &fragment_objects[59], nullptr},
      {"rt_slac", &gray_code_shader_source, "filtering_fp", &fragment_objects[60], nullptr},
      {"Rutt-Etra-izer", &depth_segmentation_shader_source, "depth_background_fp", &fragment_objects[61], nullptr},
      {"Rutt-Etra-izer", &depth_segmentation_shader_source, "depth_movement_fp", &fragment_objects[62], nullptr},
      {"Shadow Enhancer", &shadow_enhancer_shader_source, "shadow_enhancer_fp", &fragment_objects[63], nullptr},
      {"Zephrin", &zephrin_shader_source, "swap_tex_pos_vp", nullptr, &vertex_objects[5]},
      {"Zephrin", &zephrin_shader_source, "volumic_fp", &fragment_objects[64], nullptr},
      {"Zephrin", &zephrin_shader_source, "cubemap_fp", &fragment_objects[65], nullptr},
      {"Zephrin", &zephrin_shader_source, "zephrin_fp", &fragment_objects[66], nullptr},
      {"tile", &tile_shader_source, "tile_fp", &fragment_objects[67], nullptr},
      {"time_displacement", &time_displacement_shader_source, "time_displacement", &fragment_objects[68], nullptr},
      {"toon shader", &toon_shader_source, "toon_fp", &fragment_objects[69], nullptr},
      {"toon shader", &toon_shader_source, "sobel_fp", &fragment_objects[70], nullptr},
      {"toon shader", &toon_shader_source, "anisotropic_fp", &fragment_objects[71], nullptr},
      {"vector_flow", &vector_flow_shader_source, "equalize_fp", &fragment_objects[72], nullptr},
      {"vquantize", &vquantize_shader_source, "vquantize_fp", &fragment_objects[73], nullptr},
      {"warp map", &warp_map_shader_source, "warp_map_fp", &fragment_objects[74], nullptr},
      {"wave ripple", &wave_ripple_shader_source, "wave_ripple_fp", &fragment_objects[75], nullptr},
      {"wave ripple", &wave_ripple_shader_source, "wave_ripple_2_fp", &fragment_objects[76], nullptr},
  };
  // The local array ends with this function, but its rows are copied, and they point at string
  // literals and long-lived objects, so the copies remain valid.
  rows.insert(rows.end(), std::begin(effects), std::end(effects));
  return rows;
}

// The gradients share one loader and its objects.
std::string_view program_owner(std::string_view effect) {
  // The table has rows under "linear_gradient" only. The lookups and the loader translate the name
  // first; without that, "circular_gradient" would match no row. Other names pass through
  // unchanged.
  return effect == "circular_gradient" ? std::string_view("linear_gradient") : effect;
}

// Reads the state from whichever object the row carries. The vertex pointer is used without a
// test, so a row with both pointers null must not enter the table.
bool is_loaded(const effect_program_row& row) {
  return row.fragment != nullptr ? row.fragment->is_loaded() : row.vertex->is_initialized();
}

}  // namespace

std::span<const effect_program_row> effect_program_rows() {
  // Built on the first call and not modified afterwards, so the returned span and the rows in it
  // stay valid for later callers.
  static const std::vector<effect_program_row> rows = make_rows();
  return rows;
}

// Searches the table in order and returns the first match, loaded or not. The effect name is part
// of the key because entry names repeat: "gauss_x_fp" is object 5 for "blur_gauss", 12 for "Color
// Keying" and 30 for "Keyer".
gl::cg::fragment_program* effect_fragment_program(std::string_view effect, std::string_view entry) {
  effect = program_owner(effect);
  // The comparisons are on the text and are case-sensitive, since one side is a string_view.
  // Vertex rows are passed over, so asking here for a vertex entry gives null.
  for (const effect_program_row& row : effect_program_rows())
    if (row.fragment != nullptr && row.effect == effect && row.entry == entry) return row.fragment;
  return nullptr;
}

// The same search over the vertex rows: "relighting" with "shadow_vp" gives vertex object 4, while
// the same pair passed to effect_fragment_program gives null.
gl::cg::vertex_program* effect_vertex_program(std::string_view effect, std::string_view entry) {
  effect = program_owner(effect);
  for (const effect_program_row& row : effect_program_rows())
    if (row.vertex != nullptr && row.effect == effect && row.entry == entry) return row.vertex;
  return nullptr;
}

// Goes through the rows of one effect and compiles those whose object is not loaded. For
// "halftoning" with nothing loaded it handles four rows and returns 4; once all four are loaded,
// the next call returns 0.
int load_effect_programs(std::string_view effect) {
  // Leaving before any row is touched keeps the objects unloaded, so a later call with the profile
  // available starts from the same state.
  if (!platform::cg::is_profile_supported(platform::cg::profile::fragment)) return 0;
  effect = program_owner(effect);
  int compiled = 0;
  bool layer_programs = false;
  for (const effect_program_row& row : effect_program_rows()) {
    // Skipping loaded objects is what lets an effect call its loader on every frame: after the
    // first successful load only this scan remains.
    if (row.effect != effect || is_loaded(row)) continue;
    // A layer row has no text to compile. It is counted here and only noted, because a single call
    // after the loop serves all such rows.
    if (row.source == nullptr) {
      layer_programs = true;
      ++compiled;
      continue;
    }
    // The source is known to be non-null at this point, as rows without one have already been
    // passed over.
    if (row.fragment != nullptr) row.fragment->load(*row.source, row.entry);
    else row.vertex->load(*row.source, row.entry);
    // Counts the rows handed to a loader; the object's state is not read again here.
    ++compiled;
  }
  // Kept outside the loop so that it runs once, not once for each of the layer rows. It is reached
  // only if at least one layer program was not loaded.
  if (layer_programs) load_layer_programs();
  return compiled;
}

// A local static, constructed on the first call. It has no row in the table, so neither the
// lookups nor load_effect_programs reach it, and the effect that uses it has to load it itself.
gl::cg::fragment_program& wave_ripple_large_program() {
  static gl::cg::fragment_program large_ripple;
  return large_ripple;
}

// Works on the arrays rather than the table, because the table also lists the layer programs,
// which must not be released here. The objects themselves stay in place, so pointers obtained from
// the lookups remain valid, but the programs must be loaded again before use.
void unload_effect_programs() {
  for (gl::cg::fragment_program& p : fragment_objects) p.unload();
  // Needs its own line since the object is in neither array. If the effect never asked for it,
  // this call constructs it empty first.
  wave_ripple_large_program().unload();
  for (gl::cg::vertex_program& p : vertex_objects) p.destroy_program();
}

}  // namespace oxel::media::fx
