#include "oxel/media/fx/smoke_fx.h"

#include <GL/glew.h>

#include <vector>

#include "oxel/gl/texture_readback.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/sg/capture_origin.h"

namespace oxel::media::fx {

namespace {

constexpr int smoke_speed_id = 3;
constexpr int smoke_buoyancy_1_id = 4;
constexpr int smoke_buoyancy_2_id = 5;
constexpr int smoke_viscosity_id = 6;

constexpr const char* smoke_source = "oxel/media/fx/smoke_fx";

}  // namespace

smoke_fx::smoke_fx() : light_fx(get_display_name(), "Smoke_fx", 1) {
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  slider("speed", smoke_speed_id, 0, 1, speed_);
  slider("buoyancy_1", smoke_buoyancy_1_id, -1, 1, buoyancy_1_);
  slider("buoyancy_2", smoke_buoyancy_2_id, -1, 1, buoyancy_2_);
  slider("viscosity", smoke_viscosity_id, -1, 1, viscosity_);
}

smoke_fx::~smoke_fx() {
  solver_.stop();
  density_texture_.reset();
  picture_ = oxel::picture<1>();
}

void smoke_fx::free_gl() { density_texture_.reset(); }

void smoke_fx::render(int width, int height) {
  const gl::texture_rectangle* first = filter::usable_input(get_inputs(), 0);
  if (first == nullptr || width <= 0 || height <= 0) return;
  glColor4f(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl::texture_rectangle input = *first;
  input.draw(0, 0, 1, 1, true, false, false);
  glDisable(input.get_target());

  gl::read_channel_to_picture(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, picture_, GL_RED);
  solver_.set_forces(static_cast<float>(buoyancy_1_), static_cast<float>(buoyancy_2_),
                         static_cast<float>(viscosity_), static_cast<float>(speed_));
  solver_.submit_picture(picture_);
  solver_.upload_density(density_texture_);
  density_texture_.draw(0, 0, 1, 1, true, false, false);
  glDisable(density_texture_.get_target());
}

std::vector<parameter_pair> smoke_fx::parameter_pairs() {
  return {{smoke_buoyancy_1_id, buoyancy_1_},
          {smoke_buoyancy_2_id, buoyancy_2_},
          {smoke_viscosity_id, viscosity_},
          {smoke_speed_id, speed_}};
}

std::vector<settings_field> smoke_fx::settings_fields() const {
  return {{"buy_1", buoyancy_1_}, {"buy_2", buoyancy_2_}, {"viscosity", viscosity_}, {"speed", speed_}};
}

void smoke_fx::apply_parameters() { apply_parameter_pairs(*this, parameter_pairs()); }

void smoke_fx::store_parameters() { store_parameter_pairs(*this, parameter_pairs()); }

void smoke_fx::read(std::istream& in) {
  if (read_settings_line(in, get_class_name(), settings_fields(), smoke_source)) store_parameters();
}

void smoke_fx::write(std::ostream& out) const { write_settings_line(out, get_class_name(), settings_fields()); }

}  // namespace oxel::media::fx
