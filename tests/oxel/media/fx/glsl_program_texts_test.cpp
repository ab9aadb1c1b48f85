/*
 * Holds shader program texts to their recorded forms, and pins what the comparison counts as a
 * change. A single list pairs a record name with the address of each text: fixed entries come
 * first, then one entry for each blend variant. The first test hands the whole list to the record
 * check, and the second tries the reduction to code on a small function. Both work on strings and
 * set up no GL context of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/calibration_tools/slac_shader_sources.h"
#include "oxel/device/uyvy_capture_converter.h"
#include "oxel/graph/rgba_shader_sources.h"
#include "oxel/media/fx/blur_key_shaders.h"
#include "oxel/media/fx/generator_shaders.h"
#include "oxel/media/fx/mapping_shaders.h"
#include "oxel/media/fx/projection_shaders.h"
#include "oxel/media/fx/simulation_shaders.h"
#include "oxel/media/fx/stylise_shaders.h"
#include "oxel/media/fx/time_shaders.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/media/fx/vision_shaders.h"
#include "oxel/sg/led_processor_shaders.h"
#include "oxel/sg/mask_blending_shaders.h"
#include "oxel/sg/scene_shading_shaders.h"
#include "oxel/sg/projection_shaders.h"
#include "oxel/video/yuv_hw_converter.h"
#include "oxel/vision/blob_rescale_shader.h"
#include "tests/support/glsl_text_record.h"

// The program texts that are joined from shared GLSL helpers, against their
// recorded texts (tests/support/glsl_text_record.h).
namespace oxel::media::fx {
namespace {

using program_text = oxel::test::glsl_program_text;

// The entries point at the texts and do not copy them, so the sources must outlive the list. Two
// more strings may follow the address, as for scene_shading, whose entry names MAX_NUM_PJ and
// gives 500 for it; the other entries leave them out.
const std::vector<program_text>& program_texts() {
  // Built on the first call, which comes from a running test, so the blend functions are not
  // called during static initialisation.
  static const std::vector<program_text> texts = [] {
    std::vector<program_text> t = {
      {"chroma_keying", &chroma_keying_shader_source},
      {"keyer", &keyer_shader_source},
      {"blur_gauss", &blur_gauss_shader_source},
      {"defocus", &defocus_shader_source},
      {"retinal", &retinal_shader_source},
      {"particle_generative", &particle_generative_shader_source},
      {"halftoning", &halftoning_shader_source},
      {"toon", &toon_shader_source},
      {"tile", &tile_shader_source},
      {"glass", &glass_shader_source},
      {"shadow_enhancer", &shadow_enhancer_shader_source},
      {"vquantize", &vquantize_shader_source},
      {"threshold_mask", &threshold_mask_shader_source},
      {"equalize", &equalize_shader_source},
      {"transform_header", &transform_shader_header},
      {"color_correction_library", &color_correction_shader_library},
      {"straight", &straight_shader_source},
      {"transform", &transform_shader_source},
      {"neutral_blend", &neutral_blend_shader_source},
      {"color_correction", &color_correction_shader_source},
      {"color_correction_lite", &color_correction_lite_source},
      {"swap_uv_3d", &swap_uv_3d_shader_source},
      {"depth_segmentation", &depth_segmentation_shader_source},
      {"movement", &movement_shader_source},
      {"gray_code", &gray_code_shader_source},
      {"projector_homography", &projector_homography_shader_source},
      {"radial_distortion", &radial_distortion_shader_source},
      {"warp_map", &warp_map_shader_source},
      {"rescale", &rescale_shader_source},
      {"silhouette", &silhouette_shader_source},
      {"zephrin", &zephrin_shader_source},
      {"liquid", &liquid_shader_source},
      {"vector_flow", &vector_flow_shader_source},
      {"metaballs", &metaballs_shader_source},
      {"wave_ripple", &wave_ripple_shader_source},
      {"line_aa", &line_aa_shader_source},
      {"smpte_bars", &smpte_bars_shader_source},
      {"gradient", &gradient_shader_source},
      {"solid_color", &solid_color_shader_source},
      {"perlin", &perlin_shader_source},
      {"delay", &delay_shader_source},
      {"feedback", &feedback_shader_source},
      {"time_displacement", &time_displacement_shader_source},
      {"reveal_video", &reveal_video_shader_source},
      {"rgba_combine", &graph::rgba_combine_shader_source},
      {"rgba_split", &graph::rgba_split_shader_source},
      {"slac_preview", &calibration::slac_preview_shader_source},
      {"async_alignment", &calibration::async_alignment_cg_source},
      {"yuv_conversion", &video::yuv_conversion_shader_source},
      {"uyvy_capture", &device::uyvy_2_rgb_shader_source},
      {"led_processor", &sg::led_processor_shader_source},
      {"display_float_tex", &sg::display_float_tex_shader_source},
      {"mask_blending", &sg::mask_blending_shader_source},
      // The scene renderer's first load writes its projector count into the text.
      {"scene_shading", &sg::scene_shading_shader_source, "MAX_NUM_PJ", "500"},
      {"blob_rescale", &vision::blob_rescale_shader_source},
    };
    // Relies on the variants being numbered from 0 to blend_variant_count - 1 without gaps. A
    // variant added inside that range joins the list with no change here, under "blend_" and its
    // own name.
    for (int v = 0; v < blend_variant_count; ++v) {
      const auto variant = static_cast<blend_variant>(v);
      // The address is kept for the rest of the run, so blend_source has to return a reference to
      // a lasting text.
      t.push_back({std::string("blend_") + blend_variant_name(variant), &blend_source(variant)});
    }
    return t;
  }();
  return texts;
}

// The list is passed whole, so an entry added to program_texts is checked without a change to this
// test.
TEST(glsl_program_texts, every_program_keeps_its_recorded_code) {
  oxel::test::expect_recorded_glsl_code(program_texts());
}

TEST(glsl_program_texts, a_change_of_code_is_told_from_a_change_of_comments_or_layout) {
  using oxel::test::glsl_code_of;
  // The base text has an indent of two blanks, a comment after the code and a newline at the end;
  // each comparison below varies some of these or the code itself.
  const std::string text = "float f(float x) {\n  return x * 0.5;  // half\n}\n";
  // Equal although the comment stands on a line of its own before the code, the indent is a tab
  // and the last newline is gone.
  EXPECT_EQ(glsl_code_of(text), glsl_code_of("// the half\nfloat f(float x) {\n\treturn x * 0.5;\n}"));
  // A single changed number, 0.5 to 0.25, is enough to differ.
  EXPECT_NE(glsl_code_of(text), glsl_code_of("float f(float x) {\n  return x * 0.25;\n}\n"));
  // Blanks between tokens count as code: x*0.5 means the same to a compiler as x * 0.5 and still
  // compares as different. Reformatting inside a line therefore does not pass as mere layout.
  EXPECT_NE(glsl_code_of(text), glsl_code_of("float f(float x) {\n  return x*0.5;\n}\n"));
  // A function added at the end differs too, so a text that only begins with the other one does
  // not match it.
  EXPECT_NE(glsl_code_of(text), glsl_code_of("float f(float x) {\n  return x * 0.5;\n}\nfloat g() { return 1.0; }\n"));
}

}  // namespace
}  // namespace oxel::media::fx
