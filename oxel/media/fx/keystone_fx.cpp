/*
 * Draws the input through a 3 x 3 homography, either solved from four movable corners or taken
 * from a table of camera presets. In the first effect the corners live both in members and in
 * parameters, and applying parameters, a handled panel event and reading a record each call
 * update_calibration, so that get_program_matrix matches them. The second effect keeps no matrix
 * of its own: its two combos index the shared preset table, and refresh_panel rebuilds them when
 * the table's sizes no longer fit. Both hand their matrix to draw_through.
 */
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/keystone_fx.h"

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <memory>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/math/vector_io.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

using vector2 = keystone_fx::vector2;
using matrix3 = math::matrix<3, 3, double>;

constexpr int slider = fx_parameter_type::slider;
constexpr int toggle = fx_parameter_type::toggle;
// The toolkit's layout modes: children side by side, or stacked top to bottom.
constexpr int row_layout = 1;
constexpr int column_layout = 0;
constexpr int invert_id = 15;
constexpr int soft_edge_id = 13;
constexpr int show_calibration_id = 14;

// The uniforms of the homography program, by declaration index.
enum uniform : int { u_texture, u_texture_size, u_soft_edge, u_matrix };

// A corner: its member, its x parameter id (y is the next one) and its name.
struct corner_row {
  vector2 keystone_fx::*member;
  int id;
  const char* label;
};

// Listed around the picture's outline, which is not the id order: corner 1 has ids 9 and 10,
// corner 2 has 3 and 4. build_panel picks rows by index, so the order here decides where the
// sliders go.
const std::array<corner_row, 4> corners{{
    {&keystone_fx::pos_left_down, 9, "corner 1"},
    {&keystone_fx::pos_left_up, 3, "corner 2"},
    {&keystone_fx::pos_right_up, 5, "corner 3"},
    {&keystone_fx::pos_right_down, 7, "corner 4"},
}};

void check_close(std::istream& in, const char* tag) { block_reading::expect_close(in, tag); }

// Draws input 0 over the unit square through the homography program.
void draw_through(gl::cg::fragment_program* program, const gl::texture& input, double soft_edge,
                  const matrix3& m) {
  if (program == nullptr || !program->is_loaded()) return;
  // The nine coefficients go in row by row, so m(1, 2) lands at index 5; the seven places left
  // stay 0.
  std::array<double, 16> values{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) values[static_cast<std::size_t>(r * 3 + c)] = m(r, c);
  program->bind();
  program->set_texture_parameter(u_texture, input.get_id());
  program->set_parameter_2f(u_texture_size, static_cast<float>(input.get_width()),
                            static_cast<float>(input.get_height()));
  program->set_parameter_1f(u_soft_edge, static_cast<float>(soft_edge));
  program->set_matrix_parameter(u_matrix, values.data());
  glClear(GL_DEPTH_BUFFER_BIT);
  {
    // The inner block ends the unit view before the program is unbound. Inside it, vertices and
    // texture coordinates both run from 0 to 1, and the program gets the size in texels as a
    // uniform.
    gl::unit_view view;
    glBegin(GL_POLYGON);
    for (const auto& p : {std::array<float, 2>{0, 0}, {0, 1}, {1, 1}, {1, 0}}) {
      glTexCoord2f(p[0], p[1]);
      glVertex2f(p[0], p[1]);
    }
    glEnd();
  }
  program->unbind();
}

// The result points into the vector passed in, so it must not be kept past a change of the inputs.
const gl::texture* valid_input(const std::vector<gl::texture_rectangle>& inputs) {
  return !inputs.empty() && inputs[0].is_valid() ? &inputs[0] : nullptr;
}

}  // namespace

keystone_fx::keystone_fx() : light_fx(get_display_name(), "keystone_fx", 1) {
  calibration.init_grid(2, 2);
  for (const corner_row& c : corners) {
    const vector2& v = this->*c.member;
    const std::string n = c.label;
    const std::string name = "corner_" + n.substr(7);
    // Corner values are percentages of the picture: 100 is its far edge, and the range of -400 to
    // 400 lets a corner go well outside it.
    add_parameter(fx_parameter(name + "_x", c.id, slider, v.x(), -400.0, 400.0, v.x(), ""));
    add_parameter(fx_parameter(name + "_y", c.id + 1, slider, v.y(), -400.0, 400.0, v.y(), ""));
  }
  add_parameter(fx_parameter("soft_edge", soft_edge_id, slider, 10.0, 0.0, 100.0, 10.0, ""));
  add_parameter(fx_parameter("show_calibration", show_calibration_id, toggle, 0.0, 0.0, 1.0, 0.0, ""));
  add_parameter(fx_parameter("Invert Calibration", invert_id, toggle, 0.0, 0.0, 1.0, 0.0, ""));
}

void keystone_fx::update_calibration() {
  // Grid points are numbered up the left side, 0 and 1, and then up the right side, 2 and 3,
  // whereas this list goes round the outline, hence 3 before 2. A corner at (25, 110) becomes the
  // destination (0.25, 1.1).
  const std::array<std::pair<int, vector2>, 4> points{{
      {0, pos_left_down / 100.0},
      {1, pos_left_up / 100.0},
      {3, pos_right_up / 100.0},
      {2, pos_right_down / 100.0},
  }};
  for (std::size_t n = 0; n < points.size(); ++n) {
    calibration.select_point(points[n].first);
    calibration.set_current_point_active(true);
    // The flag is true for the last corner alone, when the other three already have their new
    // places.
    calibration.set_current_destination(points[n].second, n + 1 == points.size());
  }
}

// The invert switch lives in its parameter alone, with no member, so it is read here at draw time
// and takes effect without another update_calibration.
matrix3 keystone_fx::get_program_matrix() const {
  return get_parameter(invert_id).value > 0.5 ? calibration.get_homography() : calibration.get_inverse_homography();
}

void keystone_fx::apply_parameters() {
  for (const corner_row& c : corners) this->*c.member = {get_parameter(c.id).value, get_parameter(c.id + 1).value};
  soft_edge = get_parameter(soft_edge_id).value;
  show_calibration = get_parameter(show_calibration_id).value > 0.5;
  update_calibration();
}

// The way back from members to parameters, for changes that start in the panel or a record. The
// invert value is left alone because it has no member to copy.
void keystone_fx::store_parameters() {
  for (const corner_row& c : corners) {
    set_parameter_value(c.id, (this->*c.member).x(), false);
    set_parameter_value(c.id + 1, (this->*c.member).y(), false);
  }
  set_parameter_value(soft_edge_id, soft_edge, false);
  set_parameter_value(show_calibration_id, show_calibration ? 1.0 : 0.0, false);
}

void keystone_fx::render(int /*width*/, int /*height*/) {
  const gl::texture* input = valid_input(get_inputs());
  if (input == nullptr) return;
  // Two separate views: normally the warped picture; during calibration the unwarped one at half
  // opacity with the corner outline on top, which needs no program.
  if (!show_calibration) {
    load_shaders();
    draw_through(effect_fragment_program(get_display_name(), "projector_homography_fp"), *input, soft_edge,
                 get_program_matrix());
    return;
  }
  glClear(GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The view draws with the caller's blend state; its colour, line width and
  // stipple are its own.
  glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT);
  glDisable(GL_LINE_STIPPLE);
  glEnable(GL_TEXTURE_RECTANGLE);
  glBindTexture(GL_TEXTURE_RECTANGLE, input->get_id());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, 0.5f);
  const auto w = static_cast<float>(input->get_width());
  const auto h = static_cast<float>(input->get_height());
  gl::draw_unit_quad_in_texels(w, h);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  glDisable(GL_TEXTURE_RECTANGLE);
  glColor4f(0, 1, 0, 1);
  glLineWidth(2.0f);
  // The loop closes from the last corner to the first, so the corners must come in outline order
  // or the lines would cross.
  glBegin(GL_LINE_LOOP);
  for (const vector2* p : {&pos_left_down, &pos_left_up, &pos_right_up, &pos_right_down})
    glVertex2d(p->x() / 100.0, p->y() / 100.0);
  glEnd();
  glPopAttrib();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void keystone_fx::build_panel(oglui::container& panel, bool single_column) {
  const int base = get_ui_id_base();
  panel.delete_all_items(false);
  panel.set_layout_mode(row_layout);
  // Two columns side by side, each stacked: the left one holds corners 2 and
  // 1 above the other controls, the right one corners 3 and 4, so that each
  // corner sits where it is on the picture and the panel stays as narrow as
  // two corner sliders.
  auto first = std::make_unique<oglui::widget>("", base + 1, true, false, true);
  first->set_layout_mode(column_layout);
  auto second = std::make_unique<oglui::widget>("", base + 2, true, false, true);
  second->set_layout_mode(column_layout);
  // One slider edits both coordinates under the id of x; the id of y has no widget of its own
  // here, which is why on_panel_event looks for the x id.
  const auto corner_slider = [&](const corner_row& c) {
    const vector2& v = this->*c.member;
    return new oglui::slider_2d(c.label, base + c.id, oglui::vector2d(v.x(), v.y()), oglui::vector2d(-400.0, -400.0),
                                oglui::vector2d(400.0, 400.0));
  };
  if (single_column) {
    for (const corner_row& c : corners) first->add_item(corner_slider(c));
  } else {
    first->add_item(corner_slider(corners[1]));
    first->add_item(corner_slider(corners[0]));
    second->add_item(corner_slider(corners[2]));
    second->add_item(corner_slider(corners[3]));
  }
  first->add_item(new oglui::slider("soft edge", base + soft_edge_id, soft_edge, 0.0, 100.0));
  first->add_item(new oglui::toggle("show calibration", base + show_calibration_id, show_calibration));
  first->add_item(new oglui::toggle("Invert Calibration", base + invert_id, get_parameter(invert_id).value > 0.5));
  // The panel takes over the columns through release. In the single-column layout the second one
  // stays with its unique_ptr and is freed on return.
  panel.add_item(first.release());
  if (!single_column) panel.add_item(second.release());
}

void keystone_fx::refresh_panel(oglui::container& panel) {
  light_fx::refresh_panel(panel);
  const int base = get_ui_id_base();
  // The two-dimensional sliders are set one by one from the members; the cast gives null for a
  // corner the panel does not hold, and that one is skipped.
  for (const corner_row& c : corners)
    if (auto* s = dynamic_cast<oglui::slider_2d*>(panel.find_item(base + c.id, oglui::type_slider_2d)))
      s->set_value(oglui::vector2d((this->*c.member).x(), (this->*c.member).y()), false);
  panel.set_slider_value(base + soft_edge_id, soft_edge, false);
  panel.set_toggle_value_by_id(base + show_calibration_id, show_calibration, false);
  panel.set_toggle_value_by_id(base + invert_id, get_parameter(invert_id).value > 0.5, false);
}

bool keystone_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const int offset = e.id - get_ui_id_base();
  bool handled = false;
  for (const corner_row& c : corners) {
    if (c.id != offset) continue;
    // The event brings x and y together, so both parameters are reported as changed: offset 3
    // reports ids 3 and 4.
    this->*c.member = {e.a_data, e.b_data};
    for (fx_parameter& p : *get_parameters())
      if (p.id == offset || p.id == offset + 1) changed.push_back(&p);
    handled = true;
  }
  if (!handled && !light_fx::on_panel_event(e, changed)) return false;
  // A corner event has changed just the members so far. The calibration follows first, then the
  // parameters, and the pointers in changed lead the caller to the stored values.
  update_calibration();
  store_parameters();
  return true;
}

void keystone_fx::write(std::ostream& out) const {
  const auto v2 = [&out](const char* tag, const vector2& v) {
    out << " <" << tag << "> ";
    math::write_vector2(out, v);
    out << " </" << tag << ">\n";
  };
  // Text such as nan or inf would not reliably read back with >>, and the failed stream would end
  // the record early; 0 is written instead.
  const auto number = [](double v) { return std::isfinite(v) ? v : 0.0; };
  out << "<keystone_fx>\n";
  v2("pos_left_down", pos_left_down);
  v2("pos_left_up", pos_left_up);
  v2("pos_right_up", pos_right_up);
  v2("pos_right_down", pos_right_down);
  out << " <brightness> " << number(brightness) << " </brightness>\n";
  out << " <contrast> " << number(contrast) << " </contrast>\n";
  out << " <soft_edge> " << number(soft_edge) << " </soft_edge>\n";
  out << " <show_calib> " << (show_calibration ? 1 : 0) << " </show_calib>\n";
  out << " <invert> " << number(get_parameter(invert_id).value) << " </invert>\n";
  out << "\n</keystone_fx>\n";
}

void keystone_fx::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "keystone_fx")) return;
  const xml_utils::record_scope record = block_reading::effect_record("keystone_fx");
  std::string token;
  // Tags may come in any order and unknown words are passed over; a missing tag leaves its value
  // as it was. A stream that ends early also stops the loop.
  while (in >> token && token != "</keystone_fx>") {
    const auto pair = [&](vector2& v, const char* close) {
      math::read_vector2(in, v);
      check_close(in, close);
    };
    const auto number = [&](double& v, const char* close) {
      in >> v;
      check_close(in, close);
    };
    if (token == "<pos_left_down>") pair(pos_left_down, "</pos_left_down>");
    else if (token == "<pos_left_up>") pair(pos_left_up, "</pos_left_up>");
    else if (token == "<pos_right_up>") pair(pos_right_up, "</pos_right_up>");
    else if (token == "<pos_right_down>") pair(pos_right_down, "</pos_right_down>");
    else if (token == "<brightness>") number(brightness, "</brightness>");
    else if (token == "<contrast>") number(contrast, "</contrast>");
    else if (token == "<soft_edge>") number(soft_edge, "</soft_edge>");
    else if (token == "<show_calib>") {
      int on = show_calibration ? 1 : 0;
      in >> on;
      show_calibration = on != 0;
      check_close(in, "</show_calib>");
    } else if (token == "<invert>") {
      double value = get_parameter(invert_id).value;
      number(value, "</invert>");
      set_parameter_value(invert_id, value, false);
    }
  }
  block_reading::closes(xml_utils::token_met(in, token), "</keystone_fx>");
  update_calibration();
  store_parameters();
}

// One table for the process, made at the first call so that it does not depend on the order in
// which statics are set up. Callers get it by reference and can change it, which is why indexes
// and list sizes are checked against it at each use.
std::vector<camera_keystone_model>& camera_keystone_presets() {
  static std::vector<camera_keystone_model> table;
  return table;
}

camera_keystone_fx::camera_keystone_fx() : light_fx(get_display_name(), "camera_keystone_fx", 0) {
  rebuild_parameters();
}

void camera_keystone_fx::rebuild_parameters() {
  const auto& table = camera_keystone_presets();
  const int models = static_cast<int>(table.size());
  int model = 0;
  for (const fx_parameter& p : *get_parameters())
    if (p.id == 3) {
      model = static_cast<int>(p.value);
      break;
    }
  // The lower bound goes first, so an empty table ends at -1 and counts as invalid below. With
  // three models a selection of 5 becomes 2.
  if (model < 0) model = 0;
  if (model >= models) model = models - 1;
  std::vector<fx_parameter>& list = *get_parameters();
  list.clear();
  fx_parameter camera("camera_selection", 3, fx_parameter_type::combo, model, 0.0, models, model, "");
  for (int n = 0; n < models; ++n) camera.add_item(table[static_cast<std::size_t>(n)].name, n);
  const bool valid = model >= 0 && model < models;
  const int presets = valid ? static_cast<int>(table[static_cast<std::size_t>(model)].presets.size()) : 0;
  fx_parameter preset("preset_selection", 4, fx_parameter_type::combo, 0.0, 0.0, presets, 0.0, "");
  for (int n = 0; n < presets; ++n)
    preset.add_item(table[static_cast<std::size_t>(model)].presets[static_cast<std::size_t>(n)].name, n);
  add_parameter(std::move(camera));
  add_parameter(std::move(preset));
}

// The pointer leads into the shared table and can go stale when that changes, so render fetches it
// anew. Both indexes are checked because the table can shrink after they were chosen; null means
// there is nothing to draw.
const keystone_preset* camera_keystone_fx::get_selected_preset() const {
  const auto& table = camera_keystone_presets();
  const int model = static_cast<int>(get_parameter(3).value);
  const int preset = static_cast<int>(get_parameter(4).value);
  if (model < 0 || model >= static_cast<int>(table.size())) return nullptr;
  const auto& presets = table[static_cast<std::size_t>(model)].presets;
  if (preset < 0 || preset >= static_cast<int>(presets.size())) return nullptr;
  return &presets[static_cast<std::size_t>(preset)];
}

void camera_keystone_fx::render(int /*width*/, int /*height*/) {
  const gl::texture* input = valid_input(get_inputs());
  const keystone_preset* preset = get_selected_preset();
  if (input == nullptr || preset == nullptr) return;
  load_shaders();
  draw_through(effect_fragment_program(get_display_name(), "projector_homography_fp"), *input, soft_edge,
               preset->matrix);
}

void camera_keystone_fx::refresh_panel(oglui::container& panel) {
  light_fx::refresh_panel(panel);
  const auto& table = camera_keystone_presets();
  // Copies, not references, because rebuild_parameters clears the list they come from.
  const fx_parameter camera = get_parameter(3);
  const fx_parameter preset = get_parameter(4);
  const int model = static_cast<int>(camera.value);
  const std::size_t presets =
      model >= 0 && model < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(model)].presets.size() : 0;
  // A different number of entries needs new combos: going from a model with two presets to one
  // with five rebuilds the list and the panel, and the preset returns to 0. With equal counts just
  // the names are replaced and the preset index stays.
  if (camera.combo_items.size() != table.size() || preset.combo_items.size() != presets) {
    rebuild_parameters();
    build_panel(panel, false);
    return;
  }
  std::vector<fx_parameter>& list = *get_parameters();
  for (fx_parameter& p : list) {
    if (p.id == 3)
      for (std::size_t n = 0; n < p.combo_items.size(); ++n) p.combo_items[n].name = table[n].name;
    if (p.id == 4 && presets > 0)
      for (std::size_t n = 0; n < p.combo_items.size(); ++n)
        p.combo_items[n].name = table[static_cast<std::size_t>(model)].presets[n].name;
  }
  // A second refresh, since the first ran before the names were changed.
  light_fx::refresh_panel(panel);
}

}  // namespace oxel::media::fx
