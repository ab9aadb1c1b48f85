#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "oxel/sg/projection_shaders.h"
#include "oxel/video/yuv_hw_converter.h"
#include "oxel/vision/blob_rescale_shader.h"
#include "tests/support/file_text.h"

// The program texts that are joined from shared GLSL helpers, against their
// recorded texts: a helper that moves into the shared pieces must leave every
// program's code as it was, to the character once comments and the layout of
// white space are set aside.
namespace oxel::media::fx {
namespace {

struct program_text {
  std::string name;
  const std::string* text;
};

const std::vector<program_text>& program_texts() {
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
      {"blob_rescale", &vision::blob_rescale_shader_source},
    };
    for (int v = 0; v < blend_variant_count; ++v) {
      const auto variant = static_cast<blend_variant>(v);
      t.push_back({std::string("blend_") + blend_variant_name(variant), &blend_source(variant)});
    }
    return t;
  }();
  return texts;
}

// The code of a text: comments dropped, each run of white space one space.
std::string code_of(const std::string& text) {
  std::string code;
  bool pending_space = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      pending_space = true;
      continue;
    }
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      pending_space = true;
      continue;
    }
    if (pending_space && !code.empty()) code += ' ';
    pending_space = false;
    code += c;
  }
  return code;
}

// The recorded texts in the tests' data folder of the checkout: found from
// OXEL_SOURCE_DIR when set, else from the first folder up from the working
// folder (the build folder is inside the checkout) that has it.
std::filesystem::path recorded_folder() {
  const std::filesystem::path relative = std::filesystem::path("tests") / "data" / "glsl_program_texts";
  if (const char* root = std::getenv("OXEL_SOURCE_DIR")) return std::filesystem::path(root) / relative;
  std::error_code ignored;
  for (std::filesystem::path folder = std::filesystem::current_path(); !folder.empty();
       folder = folder.parent_path()) {
    if (std::filesystem::is_directory(folder / relative, ignored)) return folder / relative;
    if (folder == folder.parent_path()) break;
  }
  return relative;
}

// Set OXEL_WRITE_GOLDEN=1 to record the current texts as the new ones.
bool writing_golden() {
  const char* value = std::getenv("OXEL_WRITE_GOLDEN");
  return value != nullptr && std::string(value) == "1";
}

TEST(glsl_program_texts, every_program_keeps_its_recorded_code) {
  const std::filesystem::path folder = recorded_folder();
  for (const program_text& p : program_texts()) {
    SCOPED_TRACE(p.name);
    const std::filesystem::path file = folder / (p.name + ".glsl");
    if (writing_golden()) {
      std::filesystem::create_directories(folder);
      std::ofstream(file, std::ios::binary) << *p.text;
    }
    const std::string recorded = oxel::test::read_file(file.string());
    ASSERT_FALSE(recorded.empty()) << "no recorded text at " << file;
    ASSERT_FALSE(p.text->empty());
    const std::string now = code_of(*p.text), was = code_of(recorded);
    if (now == was) continue;
    std::size_t at = 0;
    while (at < now.size() && at < was.size() && now[at] == was[at]) ++at;
    const std::size_t from = at < 60 ? 0 : at - 60;
    ADD_FAILURE() << "the code differs from character " << at << ":\n  now: ..." << now.substr(from, 160)
                  << "\n  was: ..." << was.substr(from, 160);
  }
}

TEST(glsl_program_texts, a_change_of_code_is_told_from_a_change_of_comments_or_layout) {
  const std::string text = "float f(float x) {\n  return x * 0.5;  // half\n}\n";
  EXPECT_EQ(code_of(text), code_of("// the half\nfloat f(float x) {\n\treturn x * 0.5;\n}"));
  EXPECT_NE(code_of(text), code_of("float f(float x) {\n  return x * 0.25;\n}\n"));
  EXPECT_NE(code_of(text), code_of("float f(float x) {\n  return x*0.5;\n}\n"));
  EXPECT_NE(code_of(text), code_of("float f(float x) {\n  return x * 0.5;\n}\nfloat g() { return 1.0; }\n"));
}

}  // namespace
}  // namespace oxel::media::fx
