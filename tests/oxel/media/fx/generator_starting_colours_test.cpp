// The colours the generators start with: the toolkit's starting colours,
// whatever colours the toolkit holds when the effect is made.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/media/fx/circular_gradient_fx.h"
#include "oxel/media/fx/color_source_fx.h"
#include "oxel/media/fx/linear_gradient_fx.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {
namespace {

using colour = std::array<double, 4>;

struct generator_case {
  const char* name;
  std::function<std::unique_ptr<light_fx>()> make;
  // The colour members the effect draws with, in order.
  std::function<std::vector<colour>(const light_fx&)> colours;
  // The first slider id of each colour (red, then green, blue, alpha).
  std::vector<int> first_slider_ids;
};

std::vector<generator_case> generator_cases() {
  const auto gradient_colours = [](const light_fx& fx) {
    const auto& g = dynamic_cast<const gradient_fx&>(fx);
    return std::vector<colour>{g.initial_color, g.final_color};
  };
  return {
      {"linear gradient", [] { return std::make_unique<linear_gradient_fx>(); }, gradient_colours, {5, 9}},
      {"circular gradient", [] { return std::make_unique<circular_gradient_fx>(); }, gradient_colours, {5, 9}},
      {"solid colour", [] { return std::make_unique<color_source_fx>(); },
       [](const light_fx& fx) { return std::vector<colour>{dynamic_cast<const color_source_fx&>(fx).color}; },
       {2}},
  };
}

// Each generator made before the toolkit's colours change (as at start-up,
// before the controller greys the secondary colour) and one made after
// start with the same colours, the toolkit's starting ones: the sliders'
// values and defaults and the colours drawn.
TEST(generator_starting_colours, are_the_toolkits_starting_colours_whenever_the_effect_is_made) {
  const bool toolkit_was_there = singleton<oglui::oglui_interface>::exists();
  oglui::oglui_interface* toolkit = singleton<oglui::oglui_interface>::get_instance();
  const oglui::color4 secondary = toolkit->get_secondary_color();
  const oglui::color4 tertiary = toolkit->get_tertiary_color();
  const std::vector<colour> expected_starts = {{1, 1, 1, 1}, {0, 0, 0, 1}};

  for (const generator_case& c : generator_cases()) {
    SCOPED_TRACE(c.name);
    toolkit->set_secondary_color(oglui::default_secondary_color);
    toolkit->set_tertiary_color(oglui::default_tertiary_color);
    const std::unique_ptr<light_fx> first = c.make();
    toolkit->set_secondary_color({0.75, 0.75, 0.75, 1.0});
    toolkit->set_tertiary_color({0.25, 0.5, 0.125, 0.5});
    const std::unique_ptr<light_fx> later = c.make();

    for (const light_fx* made : {first.get(), later.get()}) {
      SCOPED_TRACE(made == first.get() ? "made first" : "made later");
      const std::vector<colour> drawn = c.colours(*made);
      ASSERT_EQ(drawn.size(), c.first_slider_ids.size());
      for (std::size_t k = 0; k < drawn.size(); ++k) {
        EXPECT_EQ(drawn[k], expected_starts[k]) << "colour " << k;
        for (int channel = 0; channel < 4; ++channel) {
          const fx_parameter slider = made->get_parameter(c.first_slider_ids[k] + channel);
          EXPECT_EQ(slider.value, expected_starts[k][static_cast<std::size_t>(channel)])
              << "slider " << slider.name;
          EXPECT_EQ(slider.default_value, expected_starts[k][static_cast<std::size_t>(channel)])
              << "slider " << slider.name;
        }
      }
    }
  }
  toolkit->set_secondary_color(secondary);
  toolkit->set_tertiary_color(tertiary);
  if (!toolkit_was_there) singleton<oglui::oglui_interface>::destroy_instance();
}

}  // namespace
}  // namespace oxel::media::fx
