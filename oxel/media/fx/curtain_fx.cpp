/*
 * Draws a row of simulated cloths textured with the second input, then pushes them with gravity,
 * wind and either optical flow or tracked blobs. Values live in two places: the parameters belong
 * to the effect, while shape, position and light are held by the cloths. Panel events carry a
 * parameter to the cloths through apply_to_cloths(), and store_parameters() carries the first
 * cloth's values back. A new size takes effect in two steps, set_curtain_size() and then
 * resize_curtain_list(), and code that reads the list relies on both having run. Cloth fields are
 * read and written here under that cloth's mutex.
 */
#include "oxel/media/fx/curtain_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/cg/vertex_program.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/blob_tracking_fx.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/picture_buffer_fx.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

namespace oxel::media::fx {

namespace {

using physics::cloth;
using vector3 = cloth::vector3;

// Parameter ids.
constexpr int cu_frame_id = 3;
constexpr int cu_scale_x_id = 4;
constexpr int cu_scale_y_id = 5;
constexpr int cu_wind_x_id = 6;
constexpr int cu_wind_y_id = 7;
constexpr int cu_gravity_id = 8;
// The three position ids must stay consecutive in x, y, z order, because the code finds the
// component as id - cu_position_x_id.
constexpr int cu_position_x_id = 9;
constexpr int cu_position_y_id = 10;
constexpr int cu_position_z_id = 11;
constexpr int cu_particle_width_id = 12;
constexpr int cu_particle_height_id = 13;
constexpr int cu_constraint_iterations_id = 14;
constexpr int cu_cloth_damping_id = 15;
constexpr int cu_step_time_id = 16;
// Ids 18 to 29 are four light vectors of three components in a row: position, ambient, diffuse,
// specular. The constructor, curtain_light_vector() and the loops over this range compute ids from
// that layout, so no other parameter may take a number inside it.
constexpr int cu_light_position_x_id = 18;
constexpr int cu_light_specular_b_id = 29;
constexpr int cu_use_lighting_id = 32;
constexpr int cu_frame_delay_id = 33;
constexpr int cu_blob_size_id = 34;
constexpr int cu_wind_z_id = 35;
constexpr int cu_tracking_mode_id = 36;
constexpr int cu_fragment_lighting_id = 37;
constexpr int cu_light_shininess_id = 38;
constexpr int cu_bump_map_id = 39;
constexpr int cu_size_id = 40;

// The uniforms of the per-pixel light, by position.
enum curtain_bump_uniform {
  // These values are passed as the index of the set_parameter calls in draw_cloths(), so an entry
  // added in the middle shifts the ones after it.
  bf_texture,
  bf_bump_map,
  bf_tex_ratio,
  bf_bump_ratio,
  bf_global_ambient,
  bf_light_color,
  bf_light_position,
  bf_eye_position,
  bf_emissive,
  bf_ambient,
  bf_diffuse,
  bf_specular,
  bf_light_params
};

// A geometry value that moves by no more than this is stored without rebuilding the cloth.
constexpr double curtain_geometry_tolerance = 1e-7;
constexpr const char* curtain_source = "oxel/media/fx/curtain_fx";

// The vector a light parameter id (18 to 29) belongs to, and its component.
vector3* curtain_light_vector(cloth& c, int id, int& component) {
  // For id 25, k is 7: the component is 7 % 3 = 1 and the vector 7 / 3 = 2, so the result is
  // light_diffuse[1]. The caller must check the range first, since larger ids also end in the
  // default case.
  const int k = id - cu_light_position_x_id;
  component = k % 3;
  switch (k / 3) {
    case 0: return &c.light_position;
    case 1: return &c.light_ambient;
    case 2: return &c.light_diffuse;
    default: return &c.light_specular;
  }
}

}  // namespace

curtain_fx::curtain_fx() : blob_fx(get_display_name(), "curtain_fx", 2) {
  OXEL_ASSERT(curtain_size_ > 0, "curtain_size_ > 0");
  // The list is filled before the parameters are made, because the sliders take their starting
  // values from the first cloth and front() needs a non-empty list.
  resize_curtain_list();
  cloth& first = *curtain_list_.front();
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  const auto toggle = [&](const char* name, int id, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::toggle, value, 0, 1, value, ""));
  };
  fx_parameter frame("curtain_frame", cu_frame_id, fx_parameter_type::combo, 1, 0, 3, 1, "");
  frame.add_item("top", 1);
  frame.add_item("full frame", 2);
  frame.add_item("four corners", 0);
  add_parameter(frame);
  fx_parameter mode("tracking_mode", cu_tracking_mode_id, fx_parameter_type::combo, 1, 0, 1, 1, "");
  mode.add_item("optical_flow", 0);
  mode.add_item("blob_tracking frame", 1);
  add_parameter(mode);
  slider("curtain_size", cu_size_id, 1, max_curtain_size, curtain_size_);
  slider("scale_x", cu_scale_x_id, 0.01, 100, first.cloth_width);
  slider("scale_y", cu_scale_y_id, 0.01, 100, first.cloth_height);
  slider("particle_width", cu_particle_width_id, cloth::min_particles, cloth::max_particles, first.num_particles_width);
  slider("particle_height", cu_particle_height_id, cloth::min_particles, cloth::max_particles,
         first.num_particles_height);
  slider("position_x", cu_position_x_id, -10, 10, first.position[0]);
  slider("position_y", cu_position_y_id, -10, 10, first.position[1]);
  slider("position_z", cu_position_z_id, -10, 10, first.position[2]);
  slider("wind_x", cu_wind_x_id, -360, 360, 0);
  slider("wind_y", cu_wind_y_id, -360, 360, 0);
  slider("wind_z", cu_wind_z_id, -360, 360, 0);
  slider("gravity", cu_gravity_id, -360, 360, 0);
  slider("damping", cu_cloth_damping_id, 0, 1, first.damping);
  slider("step_time", cu_step_time_id, 0.01, 10, first.time_step_size_2);
  slider("constraint_iterations", cu_constraint_iterations_id, 1, 50, first.constraint_iterations);
  // The delay is an index counted back from the newest picture, so the highest one is one below
  // the bound.
  slider("frame_delay", cu_frame_delay_id, 0, frame_delay_bound - 1, frame_delay_);
  slider("blob_size", cu_blob_size_id, 0, 30, 0.1);
  toggle("use_lighting", cu_use_lighting_id, 1);
  toggle("fragment_lighting", cu_fragment_lighting_id, 1);
  const char* axes[] = {"x", "y", "z"};
  const char* channels[] = {"r", "g", "b"};
  const char* vectors[] = {"light_position_", "light_ambient_", "light_diffuse_", "light_specular_"};
  const vector3 values[] = {first.light_position, first.light_ambient, first.light_diffuse, first.light_specular};
  for (int v = 0; v < 4; ++v)
    for (int k = 0; k < 3; ++k) {
      // With v = 1 and k = 2 this gives "light_ambient_b" with id 18 + 3 + 2 = 23. Read back by
      // curtain_light_vector(), 23 leads to component 2 of light_ambient.
      const std::string name = std::string(vectors[v]) + (v == 0 ? axes[k] : channels[k]);
      const double limit = v == 0 ? 10.0 : 1.0;
      slider(name.c_str(), cu_light_position_x_id + v * 3 + k, -limit, limit, values[v][k]);
    }
  slider("light_shininess", cu_light_shininess_id, 0, 10, 1);
  slider("bump_map", cu_bump_map_id, -10, 10, 0);
}

curtain_fx::~curtain_fx() { curtain_list_.clear(); }

// Changes only the number; the cloths follow when resize_curtain_list() runs. A request of 0
// becomes 1, so a resize never leaves the list empty.
void curtain_fx::set_curtain_size(int requested) {
  const int held = std::clamp(requested, 1, max_curtain_size);
  if (held != requested)
    log_warning.begin_message("fx") << "curtain_fx : a curtain of " << requested << " cloths is held to " << held
                                    << log_end;
  curtain_size_ = held;
}

// Cloths are added and removed at the back, so the ones that remain keep their index and their
// state.
void curtain_fx::resize_curtain_list(bool spread) {
  // A cloth made where spread_cloths puts it is built once, not twice.
  const double n = static_cast<double>(curtain_size_);
  while (static_cast<int>(curtain_list_.size()) < curtain_size_) {
    // Growing from one cloth to four with spread set, the second cloth gets x = (1 + 0.5) / 4 =
    // 0.375. Without spread, new cloths start at x = 0 and the caller has to place them.
    const double x = spread && curtain_size_ > 1 ? (static_cast<double>(curtain_list_.size()) + 0.5) / n : 0.0;
    curtain_list_.push_back(std::make_unique<cloth>(vector3(x, 0.0, 0.0), 1.0, 1.0, 20, 20, 1));
  }
  while (static_cast<int>(curtain_list_.size()) > curtain_size_) curtain_list_.pop_back();
  OXEL_ASSERT(curtain_size_ == static_cast<int>(curtain_list_.size()), "curtain_size_ == (int)curtain_list_.size()");
}

void curtain_fx::spread_cloths() {
  const double n = static_cast<double>(curtain_list_.size());
  for (std::size_t i = 0; i < curtain_list_.size(); ++i) {
    cloth& c = *curtain_list_[i];
    const double x = (static_cast<double>(i) + 0.5) / n;
    // Held over both the new position and build(), so that another thread taking this mutex cannot
    // find the new position with the old grid. One cloth is locked at a time.
    std::lock_guard lock(c.get_mutex());
    if (std::abs(c.position[0] - x) > curtain_geometry_tolerance) {
      c.position[0] = x;
      c.build();
    } else {
      c.position[0] = x;
    }
  }
}

// Copies one parameter into the matching field of every cloth. Ids without such a field, such as
// wind, gravity and blob size, change nothing here, because the simulate methods read those
// parameters directly.
void curtain_fx::apply_to_cloths(int id) {
  if (curtain_list_.empty()) return;
  const double value = get_parameter_value(id);
  for (const std::unique_ptr<cloth>& owned : curtain_list_) {
    cloth& c = *owned;
    std::lock_guard lock(c.get_mutex());
    switch (id) {
      case cu_frame_id:
        // The cloth is rebuilt first and the frame mode set on the new grid. There is no test for
        // a change, so choosing the same mode again rebuilds too.
        c.build();
        c.set_frame_mode(static_cast<int>(value));
        break;
      case cu_scale_x_id:
      case cu_scale_y_id: {
        double& extent = id == cu_scale_x_id ? c.cloth_width : c.cloth_height;
        // A resize from the panel applies many parameters again with the values they already had;
        // this test keeps those calls from rebuilding a cloth for nothing.
        const bool changed = std::abs(extent - value) > curtain_geometry_tolerance;
        extent = value;
        if (changed) c.build();
        break;
      }
      case cu_position_x_id:
      case cu_position_y_id:
      case cu_position_z_id: {
        double& component = c.position[id - cu_position_x_id];
        const bool changed = std::abs(component - value) > curtain_geometry_tolerance;
        component = value;
        if (changed) c.build();
        break;
      }
      case cu_particle_width_id:
      case cu_particle_height_id: {
        int& count = id == cu_particle_width_id ? c.num_particles_width : c.num_particles_height;
        // The fraction is dropped before the comparison, so a slider moving from 20 to 20.9 still
        // means 20 and does not rebuild.
        const int wanted = static_cast<int>(value);
        // The slider's range: no grid divides by zero or outgrows memory.
        if (wanted != count && wanted >= cloth::min_particles && wanted <= cloth::max_particles) {
          count = wanted;
          c.build();
        }
        break;
      }
      case cu_constraint_iterations_id:
        c.constraint_iterations = cloth::held_constraint_iterations(value, "constraint_iterations");
        break;
      case cu_cloth_damping_id: c.damping = value; break;
      case cu_step_time_id: c.time_step_size_2 = value; break;
      default:
        // The range test is needed because curtain_light_vector() answers for other ids as well:
        // 35, the wind along z, would give k = 17 and overwrite light_specular[2].
        if (id >= cu_light_position_x_id && id <= cu_light_specular_b_id) {
          int component = 0;
          (*curtain_light_vector(c, id, component))[component] = value;
        }
        break;
    }
  }
}

// Takes over only the size and the frame delay; changes to the cloths' own settings arrive through
// on_panel_event().
void curtain_fx::apply_parameters() {
  const int size = static_cast<int>(get_parameter_value(cu_size_id));
  if (size != applied_curtain_size_) {
    set_curtain_size(size);
    resize_curtain_list();
    // Remembers the size as requested, not as held. If the parameter stays at 0, the size is held
    // to 1 and the warning logged once, instead of at every call.
    applied_curtain_size_ = size;
  }
  frame_delay_ = static_cast<int>(get_parameter_value(cu_frame_delay_id));
}

// The first cloth speaks for the whole curtain: where cloths differ, as their x does after
// spreading, the parameters show the first one's values.
void curtain_fx::store_parameters() {
  set_parameter_value(cu_size_id, curtain_size_, false);
  if (curtain_list_.empty()) return;
  cloth& c = *curtain_list_.front();
  // One lock covers the whole copy, so the stored values belong to the same moment of the cloth.
  std::lock_guard lock(c.get_mutex());
  set_parameter_value(cu_frame_id, c.get_frame_mode(), false);
  set_parameter_value(cu_frame_delay_id, frame_delay_, false);
  for (int k = 0; k < 3; ++k) set_parameter_value(cu_position_x_id + k, c.position[k], false);
  for (int id = cu_light_position_x_id; id <= cu_light_specular_b_id; ++id) {
    int component = 0;
    set_parameter_value(id, (*curtain_light_vector(c, id, component))[component], false);
  }
  set_parameter_value(cu_scale_x_id, c.cloth_width, false);
  set_parameter_value(cu_scale_y_id, c.cloth_height, false);
  set_parameter_value(cu_particle_width_id, c.num_particles_width, false);
  set_parameter_value(cu_particle_height_id, c.num_particles_height, false);
  set_parameter_value(cu_cloth_damping_id, c.damping, false);
  set_parameter_value(cu_step_time_id, c.time_step_size_2, false);
  set_parameter_value(cu_constraint_iterations_id, c.constraint_iterations, false);
}

// Lets the base handle the event, then passes the result on to the cloths. A size event also
// resizes the list and gives old and new cloths the current settings.
bool curtain_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const int id = e.id - get_ui_id_base();
  // The base appends to the caller's list, so only growth beyond this count shows that this event
  // changed a parameter.
  const std::size_t before = changed.size();
  const bool handled = light_fx::on_panel_event(e, changed);
  if (id == cu_size_id) {
    // The base's handling has applied (and held) the size already.
    if (!handled) set_curtain_size(static_cast<int>(e.d_value));
    // The held size goes back into the parameter and is marked as applied, so the next
    // apply_parameters() finds nothing left to resize.
    set_parameter_value(cu_size_id, curtain_size_, false);
    applied_curtain_size_ = curtain_size_;
    resize_curtain_list();
    const int copied[] = {cu_frame_delay_id, cu_position_x_id, cu_position_y_id, cu_position_z_id, 18, 19, 20, 21, 22, 23, 24,
                          25, 26, 27, 28, 29, cu_scale_x_id, cu_scale_y_id, cu_particle_width_id, cu_particle_height_id,
                          cu_cloth_damping_id, cu_step_time_id, cu_constraint_iterations_id};
    for (int copy : copied) apply_to_cloths(copy);
    // Must follow the copying above, which has just given every cloth the same x from the
    // position_x parameter.
    if (curtain_size_ > 1) spread_cloths();
  }
  if (changed.size() > before) apply_to_cloths(changed.back()->id);
  return handled;
}

// Draws the cloths with the per-pixel light if it is asked for and both programs are loaded,
// otherwise with the fixed-function light. Needs both inputs present and the view already set.
void curtain_fx::draw_cloths(bool use_lighting, bool per_pixel) {
  // Input 1 is the picture on the cloth and input 0 the bump map; render() has checked both before
  // calling.
  gl::texture_rectangle picture = get_inputs()[1];
  gl::texture_rectangle bump = get_inputs()[0];
  gl::cg::vertex_program* vertex = per_pixel ? effect_vertex_program(get_display_name(), "bump_map_vertex") : nullptr;
  gl::cg::fragment_program* fragment =
      per_pixel ? effect_fragment_program(get_display_name(), "bump_map_fragment") : nullptr;
  // Without the compiled programs the cloths take the fixed-function light.
  if (vertex == nullptr || fragment == nullptr || !vertex->is_loaded() || !fragment->is_loaded()) {
    for (const std::unique_ptr<cloth>& c : curtain_list_) c->draw(picture, use_lighting);
    return;
  }
  // The matrix is handed over once for all cloths, so the view has to be in place before this
  // method is called.
  vertex->set_state_matrix_parameter(0, gl::cg::state_matrix::modelview_projection,
                                     gl::cg::matrix_transform::identity);
  vertex->bind();
  const auto f = [](double v) { return static_cast<float>(v); };
  for (const std::unique_ptr<cloth>& owned : curtain_list_) {
    cloth& c = *owned;
    fragment->set_texture_parameter(bf_texture, picture.get_id());
    fragment->set_texture_parameter(bf_bump_map, bump.get_id());
    fragment->set_parameter_2f(bf_tex_ratio, f(picture.get_width()), f(picture.get_height()));
    fragment->set_parameter_2f(bf_bump_ratio, f(bump.get_width()), f(bump.get_height()));
    fragment->set_parameter_3f(bf_global_ambient, 1, 1, 1);
    fragment->set_parameter_3f(bf_light_color, 1, 1, 1);
    {
      // Lights belong to the single cloth, so they are set again for each one. The scope ends
      // before c.draw(), which therefore runs without this lock held.
      std::lock_guard lock(c.get_mutex());
      fragment->set_parameter_3f(bf_light_position, f(c.light_position[0]), f(c.light_position[1]),
                                 f(c.light_position[2]));
      fragment->set_parameter_3f(bf_eye_position, 0, 0, 0);
      fragment->set_parameter_3f(bf_emissive, 0, 0, 0);
      fragment->set_parameter_3f(bf_ambient, f(c.light_ambient[0]), f(c.light_ambient[1]), f(c.light_ambient[2]));
      fragment->set_parameter_3f(bf_diffuse, f(c.light_diffuse[0]), f(c.light_diffuse[1]), f(c.light_diffuse[2]));
      fragment->set_parameter_3f(bf_specular, f(c.light_specular[0]), f(c.light_specular[1]),
                                 f(c.light_specular[2]));
    }
    // Shininess and bump strength are kept only as parameters of the effect, so all cloths share
    // them.
    fragment->set_parameter_2f(bf_light_params, f(get_parameter_value(cu_light_shininess_id)),
                               f(get_parameter_value(cu_bump_map_id)));
    fragment->bind();
    c.draw(picture, use_lighting);
    fragment->unbind();
  }
  vertex->unbind();
}

void curtain_fx::render(int /*width*/, int /*height*/) {
  // Without both inputs nothing is drawn, and the simulation gets no forces and no step either.
  if (filter::usable_input(get_inputs(), 0) == nullptr || filter::usable_input(get_inputs(), 1) == nullptr) return;
  load_shaders();
  {
    // Both matrices are kept: the caller's projection comes back as it was.
    gl::unit_view view;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw_cloths(get_parameter_value(cu_use_lighting_id) > 0.5, get_parameter_value(cu_fragment_lighting_id) > 0.5);
    glDisable(GL_BLEND);
  }
  glDisable(GL_DEPTH_TEST);
  // Forces are added after the drawing, so they can show at the next render at the earliest.
  if (static_cast<int>(get_parameter_value(cu_tracking_mode_id)) != 0) simulate_blob_tracking();
  else simulate_optical_flow();
}

void curtain_fx::simulate_optical_flow() {
  const double gravity = get_parameter_value(cu_gravity_id);
  const double wind_y = get_parameter_value(cu_wind_y_id);
  const double wind_x = get_parameter_value(cu_wind_x_id);
  // The blob_size parameter has two roles: here it is the strength of the flow, in
  // simulate_blob_tracking() the radius of the spheres.
  const double strength = get_parameter_value(cu_blob_size_id);
  if (!singleton<fx_gl_registry>::exists()) return;
  const std::vector<light_fx*> buffers = singleton<fx_gl_registry>::get_instance()->find_by_name("picture_buffer_fx");
  // With no picture buffer effect registered, the cloths get neither gravity nor a step. If one
  // exists but has no picture at this delay, flow stays null and gravity and wind still act.
  if (buffers.empty() || buffers.front() == nullptr) return;
  const oxel::picture<3>* flow = nullptr;
  if (const auto* buffer = dynamic_cast<const picture_buffer_fx*>(buffers.front())) {
    const std::deque<oxel::picture<3>>& pictures = buffer->get_pictures();
    // The kept pictures go oldest first; the delay counts from the newest.
    if (frame_delay_ >= 0 && frame_delay_ < static_cast<int>(pictures.size())) {
      // With five pictures and a delay of 1 the index is 5 - 1 - 1 = 3, the second newest. The
      // test above keeps the unsigned subtraction from wrapping.
      const oxel::picture<3>& p = pictures[pictures.size() - 1 - static_cast<std::size_t>(frame_delay_)];
      if (p.width() > 0 && p.height() > 0) flow = &p;
    }
  }
  for (const std::unique_ptr<cloth>& c : curtain_list_) {
    c->add_force(vector3(0.0, gravity, 0.0));
    // The z part is a fixed small value in this mode; the wind_z parameter counts only when blobs
    // are tracked.
    c->add_wind_force(vector3(wind_x, wind_y, 0.001));
    if (flow != nullptr) c->add_flow_force(*flow, strength);
    c->request_step();
  }
}

// Pushes the cloths out of a sphere around each blob. An empty blob list still gives gravity, wind
// and a step, while a missing tracker leaves the cloths as they are.
void curtain_fx::simulate_blob_tracking() {
  const double gravity = get_parameter_value(cu_gravity_id);
  const double wind_y = get_parameter_value(cu_wind_y_id);
  const double wind_x = get_parameter_value(cu_wind_x_id);
  const double radius = get_parameter_value(cu_blob_size_id);
  const double wind_z = get_parameter_value(cu_wind_z_id);
  std::vector<vision::blob> list;
  // Blobs supplied from outside are used as they are, without asking the registry for a tracker.
  if (external_blobs) {
    list = blobs;
  } else {
    if (!singleton<fx_gl_registry>::exists()) return;
    const std::vector<light_fx*> trackers = singleton<fx_gl_registry>::get_instance()->find_by_name("blob_tracking");
    if (trackers.empty() || trackers.front() == nullptr) return;
    const auto* tracker = dynamic_cast<const blob_tracking_fx*>(trackers.front());
    if (tracker == nullptr) return;
    list = tracker->get_blobs();
  }
  for (const std::unique_ptr<cloth>& c : curtain_list_) {
    c->add_force(vector3(0.0, gravity, 0.0));
    c->add_wind_force(vector3(wind_x, wind_y, wind_z));
    // Blobs have only x and y, so the sphere's centre lies at z = 0. The coordinates are passed on
    // without scaling.
    for (const vision::blob& b : list) c->push_out_of_sphere(vector3(b.center.x(), b.center.y(), 0.0), radius);
    c->request_step();
  }
}

// Reads the block tag by tag in whatever order the tags come, except that the size must precede
// the cloth blocks. Tokens are split at white space, so tags and numbers need blanks between them.
void curtain_fx::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, get_class_name())) return;
  const xml_utils::record_scope record = block_reading::effect_record(get_class_name());
  const std::string end_tag = "</" + get_class_name() + '>';
  std::string token;
  // A number and its closing tag; bad input is logged and reading goes on.
  const auto number = [&](const std::string& tag, double& value) {
    // A failed extraction can write 0 to its target, so the number goes into a local first and the
    // caller's value survives bad input.
    double read_in = 0.0;
    if (in >> read_in) {
      value = read_in;
    } else if (!in.bad() && !in.eof()) {
      // Clearing the error lets the main loop go on; what is left of the bad value is then read
      // there as ordinary tokens.
      in.clear();
      log_error.begin_message("xml") << curtain_source << " : the value of <" << tag << "> cannot be read"
                                     << log_end;
      return false;
    }
    xml_utils::expect_closing_tag(in, "</" + tag + '>', curtain_source, __LINE__);
    return true;
  };
  const auto into = [&](const std::string& tag, int id, bool whole) {
    double value = get_parameter_value(id);
    if (number(tag, value)) set_parameter_value(id, whole ? std::trunc(value) : value, false);
  };
  std::size_t cloth_blocks = 0;
  while (in >> token) {
    if (token == end_tag) break;
    if (token == "<curtain_size>") {
      double value = curtain_size_;
      // Converting a double beyond the range of int is undefined, hence the limits before the
      // cast: 5e12 becomes max_curtain_size + 1, which set_curtain_size() then holds to the
      // maximum and logs.
      if (number("curtain_size", value)) {
        // Far outside an int: held like any other size out of range.
        set_curtain_size(value >= 1e9 ? max_curtain_size + 1 : value <= -1e9 ? 0 : static_cast<int>(value));
        applied_curtain_size_ = curtain_size_;
        // The cloths must exist before their blocks are read. New ones are built in their final
        // place, and spread_cloths() then moves those that were there before.
        resize_curtain_list(true);
        if (curtain_size_ > 1) spread_cloths();
        set_parameter_value(cu_size_id, curtain_size_, false);
      }
    } else if (token == "<tracking_mode>") {
      into("tracking_mode", cu_tracking_mode_id, true);
    } else if (token == "<rotation_x>") {
      // The saved tags differ from the parameter names: rotation_x and rotation_y hold the wind
      // along x and y, and rotation_z holds gravity. write() uses the same tags, so both must
      // change together.
      into("rotation_x", cu_wind_x_id, false);
    } else if (token == "<rotation_y>") {
      into("rotation_y", cu_wind_y_id, false);
    } else if (token == "<rotation_z>") {
      into("rotation_z", cu_gravity_id, false);
    } else if (token == "<wind_z>") {
      into("wind_z", cu_wind_z_id, false);
    } else if (token == "<blob_size>") {
      into("blob_size", cu_blob_size_id, false);
    } else if (token == "<shininess>") {
      into("shininess", cu_light_shininess_id, false);
    } else if (token == "<bump_map>") {
      into("bump_map", cu_bump_map_id, false);
    } else if (token == "<frame_delay>") {
      double value = frame_delay_;
      // The limit only keeps the cast defined. Whether a picture exists for the delay is tested in
      // simulate_optical_flow() before use.
      if (number("frame_delay", value) && std::abs(value) < 1e9) frame_delay_ = static_cast<int>(value);
    } else if (token == "<use_lighting>") {
      into("use_lighting", cu_use_lighting_id, false);
    } else if (token == "<fragment_lighting>") {
      into("fragment_lighting", cu_fragment_lighting_id, false);
    } else if (token == "<curtain_list_iter>") {
      // A block beyond the last cloth: its tokens are skipped one by one.
      if (cloth_blocks < curtain_list_.size()) {
        // Blocks are matched to cloths by order, the first block to the first cloth. With fewer
        // blocks than cloths, the remaining ones keep their present state.
        curtain_list_[cloth_blocks++]->read(in);
        xml_utils::expect_closing_tag(in, "</curtain_list_iter>", curtain_source, __LINE__);
      }
    } else {
      // Also accepts a bare parameter name followed by its value: "gravity 12" sets gravity to 12.
      // The names carry no angle brackets, so unknown tags match nothing and are passed over.
      for (const fx_parameter& p : *get_parameters()) {
        if (p.name != token) continue;
        if (p.type == fx_parameter_type::text) {
          std::string text;
          std::getline(in, text);
          // Trims blanks at both ends but keeps those inside; a line of blanks only gives an empty
          // string.
          const std::size_t first = text.find_first_not_of(" \t\r");
          text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
          set_parameter_string(p.id, text, false);
        } else {
          double value = 0.0;
          if (in >> value) set_parameter_value(p.id, value, false);
          else if (!in.bad() && !in.eof()) in.clear();
        }
        break;
      }
    }
    if (in.bad()) break;
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), end_tag);
  // Comes last because the cloths now hold the loaded shape and light. Parameters backed by a
  // cloth field take the first cloth's value, even if the block set them by name.
  store_parameters();
}

// Writes the size ahead of the cloth blocks, since read() must have the cloths in place before it
// can fill them.
void curtain_fx::write(std::ostream& out) const {
  out << '<' << get_class_name() << ">\n";
  const auto line = [&](const char* tag, int id) {
    // The blanks around the number are part of the format: without them read() would take tag and
    // value as one token.
    out << '<' << tag << "> " << fx_utils::savable(get_parameter_value(id)) << " </" << tag << ">\n";
  };
  line("curtain_size", cu_size_id);
  line("tracking_mode", cu_tracking_mode_id);
  line("rotation_x", cu_wind_x_id);
  line("rotation_y", cu_wind_y_id);
  line("rotation_z", cu_gravity_id);
  line("wind_z", cu_wind_z_id);
  line("use_lighting", cu_use_lighting_id);
  line("fragment_lighting", cu_fragment_lighting_id);
  line("blob_size", cu_blob_size_id);
  line("frame_delay", cu_frame_delay_id);
  line("shininess", cu_light_shininess_id);
  line("bump_map", cu_bump_map_id);
  // Each cloth saves its own block, so settings that differ between cloths are kept, although the
  // parameters show only the first.
  for (const std::unique_ptr<cloth>& c : curtain_list_) {
    out << "<curtain_list_iter>\n";
    c->write(out);
    out << "\n</curtain_list_iter>\n";
  }
  out << "\n</" << get_class_name() << ">\n";
}

}  // namespace oxel::media::fx
