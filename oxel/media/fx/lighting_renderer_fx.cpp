#include "oxel/media/fx/lighting_renderer_fx.h"

#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

const char* const info_text =
    "The following Moving Light parameters (in Shading Properties in 3D Scene) are used to control this effect :\n"
    " - Opacity\n- Iris\n- Frost\n- Gobo Index\n- Gobo Speed\nMoving Lights in the selected Light Channel will be "
    "rendered.\n Input texture is divided ina grid of \"gobo num x\" by \"gobo num y\" and the gobo index in Moving "
    "Light will select the gobo in the grid.";

}  // namespace

lighting_renderer_fx::lighting_renderer_fx()
    : light_fx(get_display_name(), "lighting_renderer_fx", 1),
      light_matrices(light_matrix_count, math::matrix<4, 4, double>::identity()) {
  using T = fx_parameter;
  add_parameter(T("Info Tooltip", 5, fx_parameter_type::label, 0, 0, 0, 0, info_text));
  fx_parameter& channel = add_parameter(T("light channel", light_channel_id, fx_parameter_type::combo, 0, 0, 16, 0, ""));
  for (int i = 0; i < channel_count; ++i) channel.add_item(" Light Channel #" + std::to_string(i + 1), i);
  add_parameter(T("gobo num X", 3, fx_parameter_type::slider, 0, 0, 10, 0, ""));
  add_parameter(T("gobo num Y", 4, fx_parameter_type::slider, 0, 0, 10, 0, ""));
  add_parameter(T("defocus steps (0 == none) ", 6, fx_parameter_type::slider, 0, 0, 10, 0, ""));
  add_parameter(T("defocus radius", 7, fx_parameter_type::slider, 0, 0, 100, 0, ""));
  add_parameter(T("defocus update", 8, fx_parameter_type::toggle, 1, 0, 1, 1, ""));
}

void lighting_renderer_fx::render(int /*width*/, int /*height*/) {
  if (detail::factory_scene() == nullptr || detail::valid_input(get_inputs(), 0) == nullptr) return;
  // The lights' drawing comes with the scene renderer's light passes.
}

}  // namespace oxel::media::fx
