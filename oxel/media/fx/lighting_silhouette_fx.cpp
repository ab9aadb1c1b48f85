#include "oxel/media/fx/lighting_silhouette_fx.h"

#include <array>
#include <utility>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

constexpr std::array<std::pair<const char*, int>, 5> quality_levels{
    {{"Low - no AA", 0}, {"Ok - AA 2x", 2}, {"Good - AA 4x", 4}, {"High - AA 8x", 8}, {"Ultra - AA 16x", 16}}};

bool has_scene() { return detail::factory_scene() != nullptr; }

}  // namespace

lighting_silhouette_fx::lighting_silhouette_fx() : light_fx(get_display_name(), "lighting_silhouette_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("Quality", quality_id, fx_parameter_type::combo, 0, 0, 16, 0, ""));
  add_parameter(T("preview_mode", 2, fx_parameter_type::toggle, 1, 0, 1, 1, ""));
  add_parameter(T("max num cameras", 4, fx_parameter_type::slider, 6, 1, 100, 6, ""));
  add_parameter(T("min_camera_threshold", 5, fx_parameter_type::slider, 0, 0, 1, 0, ""));
  add_parameter(T("enable threshold", 6, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("silhouette threshold", 7, fx_parameter_type::slider, 0.5, 0, 1, 0.5, ""));
  add_parameter(T("silhouette soft", 8, fx_parameter_type::slider, 0.1, 0, 1, 0.1, ""));
}

lighting_silhouette_fx::~lighting_silhouette_fx() { picture.reset(); }

void lighting_silhouette_fx::free_gl() {
  picture.reset();
  framebuffer.reset();
}

void lighting_silhouette_fx::render(int /*width*/, int /*height*/) {
  if (!has_scene() || detail::valid_input(get_inputs(), 0) == nullptr) return;
  // The silhouette passes come with the scene renderer's camera passes.
}

void lighting_silhouette_fx::build_panel(oglui::container& panel, bool single_column) {
  std::unique_ptr<oglui::widget> window = detail::begin_scene_panel(*this, panel, single_column, panel_window_offset);
  if (has_scene()) {
    if (auto* quality = dynamic_cast<oglui::combo*>(window->find_item(get_ui_id_base() + quality_id, oglui::type_combo))) {
      if (quality->get_item_count() == 0)
        for (const auto& [name, id] : quality_levels) quality->add_item(oglui::combo_item(name, id));
      quality->set_selected_by_id(samples);
    }
  }
  panel.add_item(window.release());
}

void lighting_silhouette_fx::refresh_parameter_choices() {
  if (!has_scene()) return;
  for (fx_parameter& p : *get_parameters()) {
    if (p.id != quality_id) continue;
    p.combo_items.clear();
    for (const auto& [name, id] : quality_levels) p.add_item(name, id);
  }
}

}  // namespace oxel::media::fx
