/*
 * Runs a fluid simulation as an effect with two inputs, ink and force. Each render copies the
 * settings into the solver, advances it by one update and displays the chosen field, then puts
 * back the caller's depth and blend state. The solver and its program context are made and
 * destroyed as a pair. Settings live in members, which parameter_pairs links to the panel and
 * settings_fields to the saved record, while read parses that record by hand and pushes the result
 * to the panel.
 */
#include "oxel/media/fx/gpgpu_fluid_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

// An id links a control made in the constructor to its member in parameter_pairs, and the reset
// button to the test in on_panel_event. The numbers must stay distinct; the order is free and
// there are gaps.
constexpr int gf_speed_id = 3;
constexpr int gf_grid_scale_id = 6;
constexpr int gf_vorticity_id = 7;
constexpr int gf_viscosity_id = 8;
constexpr int gf_longevity_id = 9;
constexpr int gf_color_r_id = 10;
constexpr int gf_color_g_id = 11;
constexpr int gf_color_b_id = 12;
constexpr int gf_intensity_scale_id = 13;
constexpr int gf_iterations_id = 14;
constexpr int gf_reset_id = 15;
constexpr int gf_display_mode_id = 16;
constexpr int gf_fluid_width_id = 17;
constexpr int gf_fluid_height_id = 18;
constexpr int gf_box_boundaries_id = 19;
constexpr int gf_clear_pressure_id = 21;

constexpr const char* gpgpu_fluid_source = "oxel/media/fx/gpgpu_fluid_fx";

// `value` held to [low, high], with one warning naming `what` when it was outside.
int held(const char* what, double value, int low, int high) {
  // The cast happens only inside the range, so it cannot overflow. NaN fails both comparisons and
  // ends up as low. With bounds 64 and 2048, 640 passes silently, 3000 becomes 2048 and NaN
  // becomes 64.
  if (value >= low && value <= high) return static_cast<int>(value);
  const int kept = std::isnan(value) || value < low ? low : high;
  log_warning.begin_message("fx") << gpgpu_fluid_source << " : " << what << " " << value << " is outside " << low
                                  << " to " << high << ", " << kept << " is used" << log_end;
  return kept;
}

}  // namespace

// The member initializers in the header have already run when this body starts, so the sliders
// take their defaults from the members. The two toggles and the display mode pass literal
// defaults, which have to be kept in step with the header by hand.
gpgpu_fluid_fx::gpgpu_fluid_fx() : light_fx(get_display_name(), "Gpgpu_Fluid_fx", 2) {
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  const auto toggle = [&](const char* name, int id, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::toggle, value, 0, 1, value, ""));
  };
  fx_parameter mode("display_mode", gf_display_mode_id, fx_parameter_type::combo, 0, 0, 0, 0, "");
  mode.add_item("DISPLAY_DENSITY", DISPLAY_DENSITY);
  mode.add_item("DISPLAY_VELOCITY", DISPLAY_VELOCITY);
  mode.add_item("DISPLAY_PRESSURE", DISPLAY_PRESSURE);
  mode.add_item("DISPLAY_VORTICITY", DISPLAY_VORTICITY);
  mode.add_item("DISPLAY_MILK_AND_METAL", DISPLAY_MILK_AND_METAL);
  add_parameter(mode);
  slider("speed", gf_speed_id, 0, 10, speed_);
  slider("iterations", gf_iterations_id, min_iterations, max_iterations, iterations_);
  slider("grid_scale", gf_grid_scale_id, 1, 100, grid_scale_);
  slider("viscosity", gf_viscosity_id, 0, 1, viscosity_);
  slider("vorticity", gf_vorticity_id, 0, 1, vorticity_);
  slider("longevity", gf_longevity_id, 0, 1, longevity_);
  toggle("box_boundaries", gf_box_boundaries_id, 1);
  slider("color_r", gf_color_r_id, 0, 1, color_[0]);
  slider("color_g", gf_color_g_id, 0, 1, color_[1]);
  slider("color_b", gf_color_b_id, 0, 1, color_[2]);
  slider("intensity_scale", gf_intensity_scale_id, 0, 1, intensity_scale_);
  slider("fluid_width", gf_fluid_width_id, min_fluid_size, max_fluid_size, fluid_width_);
  slider("fluid_height", gf_fluid_height_id, min_fluid_size, max_fluid_size, fluid_height_);
  add_parameter(fx_parameter("Reset Simulation", gf_reset_id, fx_parameter_type::button, 0, 0, 1, 0, ""));
  toggle("clear_pressure", gf_clear_pressure_id, 1);
}

// Frees the C++ object only. The solver's release and the destruction of context_ happen in
// destroy_solver, so free_gl has to run first, while the GL context is current.
gpgpu_fluid_fx::~gpgpu_fluid_fx() { solver_.reset(); }

void gpgpu_fluid_fx::create_solver(int width, int height) {
  // Without this the old context handle would be overwritten and could no longer be destroyed.
  if (solver_) destroy_solver();
  context_ = platform::cg::create_context();
  solver_ = std::make_unique<gpu_fluid_solver>(width, height);
  // The depth and blend settings are read before initialize and put back after it, so building a
  // solver in the middle of a frame does not alter the caller's state.
  const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
  GLboolean depth_mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
  const GLboolean blend = glIsEnabled(GL_BLEND);
  solver_->initialize(context_);
  if (depth_test) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glDepthMask(depth_mask);
  if (blend) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
}

void gpgpu_fluid_fx::destroy_solver() {
  if (!solver_) return;
  // The solver was initialized with context_, so it is released first and the context goes last. A
  // second call returns at the test above.
  solver_->release();
  solver_.reset();
  platform::cg::destroy_context(context_);
  context_ = nullptr;
}

void gpgpu_fluid_fx::render(int width, int height) {
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  // Returning here, ahead of the clear, leaves the target's contents alone when there is nothing
  // to simulate.
  if (inputs.size() < 2 || !inputs[0].is_valid() || width <= 0 || height <= 0) return;
  glColor4f(1, 1, 1, 1);
  // glClear obeys the depth mask, so the depth buffer is cleared only if the caller has depth
  // writes on.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Read before the test is switched off, so that the end of render can restore it.
  const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
  GLboolean depth_mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
  const GLboolean blend = glIsEnabled(GL_BLEND);

  // Only a new grid size needs a new solver, and that starts the fluid afresh: moving the width
  // from 640 to 800 loses the current picture. The other settings are copied in below on each
  // frame and take effect without a rebuild.
  if (!solver_ || solver_->width() != fluid_width_ || solver_->height() != fluid_height_)
    create_solver(fluid_width_, fluid_height_);
  gpu_fluid_solver& s = *solver_;
  s.viscosity = static_cast<float>(viscosity_);
  s.clear_pressure = clear_pressure_;
  // Repairs the member and not just the solver's copy, so get_iterations and write report 1 as
  // well.
  if (iterations_ <= 0) iterations_ = 1;
  s.iterations = iterations_;
  for (int c = 0; c < 3; ++c) s.ink_color[c] = static_cast<float>(color_[c]);
  s.ink_longevity = static_cast<float>(longevity_);
  s.timestep = static_cast<float>(speed_);
  s.set_grid_scale(static_cast<float>(grid_scale_));
  s.vorticity_scale = static_cast<float>(vorticity_);
  s.compute_vorticity = true;
  s.box_boundaries = box_boundaries_;
  // Local copies give update non-const textures to point at, since get_inputs hands out a const
  // list.
  gl::texture_rectangle ink = inputs[0];
  gl::texture_rectangle force = inputs[1];
  // The update comes before the display, so the frame shows the step just taken.
  s.update(&ink, &force);
  // The field covers the output whatever view the caller has set.
  {
    gl::unit_view view;
    s.display(display_mode_, static_cast<float>(intensity_scale_));
  }

  // There is no return between the saves and this point; a new one would have to restore the state
  // too.
  if (blend) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
  glDepthMask(depth_mask);
  if (depth_test) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
}

bool gpgpu_fluid_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  // The base class goes first, so changes to ordinary controls are collected whatever the event
  // is.
  const bool handled = light_fx::on_panel_event(e, changed);
  // Event ids are offset by the panel's base: with a base of 100, the reset button arrives as 115.
  if (e.id - get_ui_id_base() != gf_reset_id) return handled;
  // Before the first frame there is no solver and nothing to reset, but the event still counts as
  // handled.
  if (solver_) solver_->reset();
  return true;
}

// One table serves both apply_parameters and store_parameters, so a setting added here works in
// both directions. The reset button holds no value and has no entry.
std::vector<parameter_pair> gpgpu_fluid_fx::parameter_pairs() {
  // The iterations and the grid size drive the passes and the storage: held to their ranges.
  return {{gf_speed_id, speed_},
          {gf_iterations_id, iterations_, true},
          {gf_grid_scale_id, grid_scale_},
          {gf_viscosity_id, viscosity_},
          {gf_vorticity_id, vorticity_},
          {gf_longevity_id, longevity_},
          {gf_color_r_id, color_[0]},
          {gf_color_g_id, color_[1]},
          {gf_color_b_id, color_[2]},
          {gf_intensity_scale_id, intensity_scale_},
          {gf_display_mode_id, display_mode_},
          {gf_fluid_width_id, fluid_width_, true},
          {gf_fluid_height_id, fluid_height_, true},
          {gf_box_boundaries_id, box_boundaries_},
          {gf_clear_pressure_id, clear_pressure_}};
}

// These names are matched one by one in read, so a new or renamed field has to change there too.
// Two differ from their members: intensity_scale_ is saved as "scale" and clear_pressure_ as "cp".
std::vector<settings_field> gpgpu_fluid_fx::settings_fields() const {
  return {{"speed", speed_},
          {"grid_scale", grid_scale_},
          {"viscosity", viscosity_},
          {"vorticity", vorticity_},
          {"longevity", longevity_},
          {"color_r", color_[0]},
          {"color_g", color_[1]},
          {"color_b", color_[2]},
          {"scale", intensity_scale_},
          {"iterations", iterations_},
          {"display_mode", display_mode_},
          {"fluid_width", fluid_width_},
          {"fluid_height", fluid_height_},
          {"box_boundaries", box_boundaries_},
          {"cp", clear_pressure_}};
}

void gpgpu_fluid_fx::apply_parameters() { apply_parameter_pairs(*this, parameter_pairs()); }

void gpgpu_fluid_fx::store_parameters() { store_parameter_pairs(*this, parameter_pairs()); }

// Fields may come in any order, a missing one keeps its current value, and unknown tokens are
// skipped. If the opening tag is not there, neither members nor parameters change.
void gpgpu_fluid_fx::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, get_class_name())) return;
  const xml_utils::record_scope record = block_reading::effect_record(get_class_name());
  const std::string end_tag = "</" + get_class_name() + '>';
  std::string token;
  const auto number = [&](const std::string& tag, double& value) {
    xml_utils::read_field(in, tag, gpgpu_fluid_source, __LINE__, value);
  };
  const auto whole = [&](const std::string& tag, int& value, int low, int high) {
    double read_in = value;
    xml_utils::read_field(in, tag, gpgpu_fluid_source, __LINE__, read_in);
    // Read as a double so that a huge number can be judged before the cast. Truncation comes
    // first, so 2048.5 counts as 2048 and raises no warning.
    value = held(tag.c_str(), std::trunc(read_in), low, high);
  };
  const auto flag = [&](const std::string& tag, bool& value) {
    long long read_in = value ? 1 : 0;
    xml_utils::read_field(in, tag, gpgpu_fluid_source, __LINE__, read_in);
    // Any nonzero number means true.
    value = read_in != 0;
  };
  while (in >> token) {
    if (token == end_tag) break;
    if (token == "<speed>") number("speed", speed_);
    else if (token == "<grid_scale>") number("grid_scale", grid_scale_);
    else if (token == "<viscosity>") number("viscosity", viscosity_);
    else if (token == "<vorticity>") number("vorticity", vorticity_);
    else if (token == "<longevity>") number("longevity", longevity_);
    else if (token == "<color_r>") number("color_r", color_[0]);
    else if (token == "<color_g>") number("color_g", color_[1]);
    else if (token == "<color_b>") number("color_b", color_[2]);
    else if (token == "<scale>") number("scale", intensity_scale_);
    else if (token == "<iterations>") {
      // 0 or less is repaired to one iteration, as the render does.
      double read_in = iterations_;
      xml_utils::read_field(in, "iterations", gpgpu_fluid_source, __LINE__, read_in);
      // Zero and negative values become 1 silently, while 0.5 truncates to 0 and 900 is too high,
      // so held turns them into 1 and 500 with a warning.
      iterations_ = read_in <= 0 ? 1 : held("iterations", std::trunc(read_in), min_iterations, max_iterations);
    } else if (token == "<display_mode>") {
      double read_in = display_mode_;
      xml_utils::read_field(in, "display_mode", gpgpu_fluid_source, __LINE__, read_in);
      // The bound keeps the cast within int's range; NaN fails the comparison and gives
      // DISPLAY_DENSITY.
      display_mode_ = std::abs(read_in) < 1e9 ? static_cast<int>(read_in) : DISPLAY_DENSITY;
    } else if (token == "<fluid_width>") whole("fluid_width", fluid_width_, min_fluid_size, max_fluid_size);
    else if (token == "<fluid_height>") whole("fluid_height", fluid_height_, min_fluid_size, max_fluid_size);
    else if (token == "<box_boundaries>") flag("box_boundaries", box_boundaries_);
    else if (token == "<cp>") flag("cp", clear_pressure_);
    if (in.bad()) break;
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), end_tag);
  // Without this the next apply_parameters would overwrite the values just read with the panel's
  // old ones.
  store_parameters();
}

void gpgpu_fluid_fx::write(std::ostream& out) const {
  write_settings_line(out, get_class_name(), settings_fields());
}

}  // namespace oxel::media::fx
