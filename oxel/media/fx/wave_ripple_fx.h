#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/fx_settings.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "wave ripple" effect: a water surface over two height fields, the
// current one and the one an iteration before, black when they are empty or
// the input's size changes. Every frame the input adds to the current field
// (weighed by its alpha), then "iteration" wave passes run with the program
// of its ripple mode (simple, sine or large ripples), the alpha taken from
// the input, and the current field is drawn. Saved in a block of its own.
class wave_ripple_fx : public light_fx {
 public:
  // The largest number of passes per frame and the largest neighbour distance.
  static constexpr int max_iteration = 5;
  static constexpr double max_distance = 20.0;

  wave_ripple_fx();
  static std::string get_display_name() { return "wave ripple"; }
  // Compiles "wave_ripple_fp" and "wave_ripple_2_fp" once, at registration;
  // without a current GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  // Empties both height fields: the next render starts again from black.
  void free_gl() override;
  void render(int width, int height) override;
  // The base panel, with the ripple mode's three entries put in again.
  void build_panel(oglui::container& panel, bool single_column) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  const gl::texture_rectangle& get_current_field() const { return fields_[current_]; }
  const gl::texture_rectangle& get_previous_field() const { return fields_[previous_]; }

  double damping = 0.9;
  double distance = 1.0;
  int iteration = 1;
  int ripple_mode = 0;

 private:
  std::vector<parameter_pair> parameter_pairs();
  std::vector<settings_field> settings_fields() const;
  // The program of the ripple mode; null when it cannot be compiled.
  gl::cg::fragment_program* mode_program();
  // Both fields become black at that size.
  void clear_fields(int width, int height);

  gl::framebuffer framebuffer_{0};
  // The current field, the previous one and the pass target, in turn.
  gl::texture_rectangle fields_[3];
  int current_ = 0;
  int previous_ = 1;
};

}  // namespace oxel::media::fx
