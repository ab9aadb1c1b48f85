#include <gtest/gtest.h>

#include "oxel/particles/particle_shaders.h"
#include "tests/support/glsl_text_record.h"

// The particles' program texts, joined from the shared GLSL records, against
// their recorded texts.
namespace oxel::particles {
namespace {

TEST(particle_shader_texts, every_program_keeps_its_recorded_code) {
  oxel::test::expect_recorded_glsl_code({{"particle_intensity", &intensity_shader_source},
                                         {"particle_smooth", &smooth_shader_source},
                                         {"particle_sprite", &particle_sprite_shader_source}});
}

}  // namespace
}  // namespace oxel::particles
