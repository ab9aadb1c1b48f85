#include "oxel/media/fx/smoke_fx.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "oxel/gl/texture_readback.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/xml_utils.h"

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
  solver_.set_parameters(static_cast<float>(buoyancy_1_), static_cast<float>(buoyancy_2_),
                         static_cast<float>(viscosity_), static_cast<float>(speed_));
  solver_.submit_picture(picture_);
  solver_.upload_density(density_texture_);
  density_texture_.draw(0, 0, 1, 1, true, false, false);
  glDisable(density_texture_.get_target());
}

void smoke_fx::apply_parameters() {
  for (const fx_parameter& p : *get_parameters()) {
    switch (p.id) {
      case smoke_buoyancy_1_id: buoyancy_1_ = p.value; break;
      case smoke_buoyancy_2_id: buoyancy_2_ = p.value; break;
      case smoke_viscosity_id: viscosity_ = p.value; break;
      case smoke_speed_id: speed_ = p.value; break;
      default: break;
    }
  }
}

void smoke_fx::store_parameters() {
  set_parameter_value(smoke_buoyancy_1_id, buoyancy_1_, false);
  set_parameter_value(smoke_buoyancy_2_id, buoyancy_2_, false);
  set_parameter_value(smoke_viscosity_id, viscosity_, false);
  set_parameter_value(smoke_speed_id, speed_, false);
}

void smoke_fx::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, get_class_name())) return;
  const std::string end_tag = "</" + get_class_name() + '>';
  std::string token;
  const auto number = [&](const std::string& tag, double& value) {
    xml_utils::read_field(in, tag, smoke_source, __LINE__, value);
  };
  while (in >> token) {
    if (token == end_tag) break;
    if (token == "<buy_1>") number("buy_1", buoyancy_1_);
    else if (token == "<buy_2>") number("buy_2", buoyancy_2_);
    else if (token == "<viscosity>") number("viscosity", viscosity_);
    else if (token == "<speed>") number("speed", speed_);
    if (in.bad()) break;
  }
  if (token != end_tag) xml_utils::report_missing_closing_tag(smoke_source, end_tag);
  store_parameters();
}

void smoke_fx::write(std::ostream& out) const {
  out << '<' << get_class_name() << ">\n";
  const auto entry = [&](const char* tag, double value) {
    out << '<' << tag << "> " << (std::isfinite(value) ? value : 0.0) << " </" << tag << "> ";
  };
  entry("buy_1", buoyancy_1_);
  entry("buy_2", buoyancy_2_);
  entry("viscosity", viscosity_);
  entry("speed", speed_);
  out << "\n</" << get_class_name() << ">\n";
}

}  // namespace oxel::media::fx
