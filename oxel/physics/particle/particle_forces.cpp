/*
 * Launches one device kernel per cluster to act on particles that are already in the list. For
 * most forces a settings() table ties each field to a parameter id, a saved tag and a range, and
 * the base class uses that one table to build parameters, copy edits both ways, save and load. The
 * vortex stays outside the table: its values exist only in its parameters, and apply looks them up
 * on each step. A step can pass without any launch, as when chaos crosses no tick, the flow field
 * has no texture or a vortex parameter is missing.
 */
#include "oxel/physics/particle/particle_forces.h"

#include <cmath>
#include <memory>
#include <string>

#include "kernels/cuda/particle_entry_points.h"
#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/math/rotation.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"
#include "oxel/physics/particle/particle_locators.h"
#include "oxel/system/win32/system_tools.h"

namespace oxel::physics::particle {
namespace {

using cuda_kernels::float3;
using cluster_list = std::vector<cuda_kernels::particle_cluster>;

constexpr const char* force_source = "oxel/physics/particle/particle_force_impl";

std::string source_of(const char* class_name) { return std::string("oxel/physics/particle/") + class_name + "_impl"; }

// The extra input takes slot id 0, well clear of the ids 1000000 and 1000001 used for the cluster
// slots.
void add_input(std::vector<graph::graph_slot>& inputs, std::int32_t type) {
  inputs.emplace_back(0, type, get_particle_data_type_name(type), "", false, true);
}

}  // namespace

// ---- The base ----

void particle_force::write(std::ostream& out) const {
  out << "<particle_force>\n<base>\n";
  particle_processing_module::write(out);
  out << "\n</base>\n</particle_force>\n";
}

void particle_force::read(std::istream& in) {
  read_particle_element(in, "particle_force",
                        {{"<base>", [this](std::istream& s) { particle_processing_module::read(s); }}});
}

void particle_force::create_slots() {
  const std::string name = get_particle_data_type_name(particle_data_type::particle_cluster);
  input_slots.emplace_back(1000000, particle_data_type::particle_cluster, name, "", true, true);
  output_slots.emplace_back(1000001, particle_data_type::particle_cluster, name, "", false, true);
  // Called last so that the cluster input stays first in input_slots, with any extra input after
  // it.
  add_extra_inputs();
}

void particle_force::create_auto_parameters() { add_setting_parameters(*this, settings()); }

void particle_force::on_editable_parameter_change(int parameter_id) {
  // The last argument gives the direction of the copy: true here, after an edit, and false in
  // update_editable_parameter, which refreshes the parameter from the field. A false result means
  // that no setting has this id.
  if (copy_setting(*this, settings(), parameter_id, true)) return;
  const std::string message = std::string(class_name()) + "::on_editable_parameter_change : invalid parameter id";
  OXEL_ASSERT(false, message.c_str());
}

void particle_force::update_editable_parameter(int parameter_id) {
  if (copy_setting(*this, settings(), parameter_id, false)) return;
  const std::string message = std::string(class_name()) + "::update_editable_parameter : invalid parameter id";
  OXEL_ASSERT(false, message.c_str());
}

// Each class level nests its parent's element in "<base>", so a saved gravity force holds
// particle_force, which in turn holds the processing module. read_settings unwraps the same
// levels, so the two must change together.
void particle_force::write_settings(std::ostream& out, const std::function<void(std::ostream&)>& write_own) const {
  out << '<' << class_name() << ">\n<base>\n";
  particle_force::write(out);
  out << "\n</base>\n";
  // settings() is not const because its entries point at writable fields, so this const method
  // casts its own constness away to get the table.
  write_setting_tags(out, const_cast<particle_force*>(this)->settings());
  if (write_own) write_own(out);
  out << "</" << class_name() << ">\n";
}

void particle_force::read_settings(std::istream& in,
                                   const std::function<void(std::istream&, const std::string&)>& own_tag) {
  const std::string source = source_of(class_name());
  // The entries hold the addresses of this object's fields, so one table serves the whole read and
  // each value lands directly in its field.
  const std::vector<particle_setting> own = settings();
  read_particle_element(in, class_name(),
                        {{"<base>", [this](std::istream& s) { particle_force::read(s); }}},
                        [&](std::istream& s, const std::string& token) {
                          // A setting gets the first chance at each token, and own_tag sees only
                          // what is left. Without an own_tag, an unknown token has no effect here.
                          if (!read_setting(s, own, token, source.c_str()) && own_tag) own_tag(s, token);
                        });
}

// ---- Gravity, friction, chaos ----

std::vector<particle_setting> particle_gravity_force::settings() {
  return {{particle_setting::point, "Gravity", 0, "gravity_force", &gravity_force, -2.0f, 2.0f}};
}

void particle_gravity_force::apply(cluster_list& clusters, double, float step) {
  // The launch covers the full capacity of the pool, since no count of live particles is kept on
  // this side.
  for (const auto& c : clusters) cuda_kernels::particle_gravity_force_apply_entry_point(c, gravity_force, c.capacity, step);
}

std::vector<particle_setting> particle_friction_force::settings() {
  // The range reaches below zero, so code that uses this factor cannot assume that it is positive.
  return {{particle_setting::real, "Friction", 0, "friction_force", &friction_force, -2.0f, 10.0f, {}, " "}};
}

void particle_friction_force::apply(cluster_list& clusters, double, float step) {
  for (const auto& c : clusters)
    cuda_kernels::particle_friction_force_apply_entry_point(c, friction_force, c.capacity, step);
}

std::vector<particle_setting> particle_chaos_force::settings() {
  return {{particle_setting::point, "Chaos", 0, "chaos_force", &chaos_force, -1.0f, 1.0f}};
}

std::int32_t particle_chaos_force::ticks_for_step(double t, float step) {
  // Double precision: a float clock stops ticking after a few days.
  const double rate = static_cast<double>(29.999998f);
  // Ticks are counted by differencing truncated totals, so a tick that falls between two frames is
  // counted exactly once. For t = 0.1 and step = 0.05 the totals are 2 and 1, giving one tick; for
  // t = 0.5 and step = 0.25 they are 14 and 7, and the seven ticks are reported as 2.
  const double now = std::trunc(t * rate);
  const double before = std::trunc((t - static_cast<double>(step)) * rate);
  const double ticks = now - before;
  if (ticks == 0.0) return 0;
  return ticks == 1.0 ? 1 : 2;
}

void particle_chaos_force::apply(cluster_list& clusters, double module_time, float step) {
  // At frame rates above the tick rate many steps cross no tick and launch nothing. The kernel is
  // given the number of ticks and the fixed tick_length, not the length of the frame.
  const std::int32_t ticks = ticks_for_step(module_time, step);
  if (ticks == 0) return;
  for (const auto& c : clusters)
    cuda_kernels::particle_chaos_force_apply_entry_point(c, chaos_force, c.capacity, ticks, tick_length);
}

// ---- Flow field ----

std::vector<particle_setting> particle_flow_field_force::settings() {
  std::vector<auto_parameter_selection::item> distances;
  for (int i = 0; i <= 5; ++i) distances.push_back({i, std::to_string(i)});
  // Ids need not follow the order of the table, but they must be distinct. Each point has three
  // ids set aside for it, which is why the points start at 2, 5 and 8.
  return {{particle_setting::choice, "Neighbor Distance", 1, "neighbor_distance", &neighbor_distance, 0, 5, distances, ""},
          {particle_setting::real, "Force Factor", 0, "force_factor", &force_factor, 0.0f, 5.0f, {}, ""},
          {particle_setting::point, "Point 1 (0,0)", 2, "p1", &p1, -1.0f, 1.0f},
          {particle_setting::point, "Point 2 (0,1)", 5, "p2", &p2, -1.0f, 1.0f},
          {particle_setting::point, "Point 3 (1,0)", 8, "p3", &p3, -1.0f, 1.0f}};
}

void particle_flow_field_force::add_extra_inputs() { add_input(input_slots, particle_data_type::cuda_texture); }

void particle_flow_field_force::apply(cluster_list& clusters, double, float step) {
  const cuda_kernels::particle_texture_data* texture = get_input_texture_data();
  // Without a texture on the input, the particles go on without any change from this force.
  if (texture == nullptr) return;
  for (const auto& c : clusters)
    cuda_kernels::particle_flow_field_force_apply_entry_point(c, *texture, neighbor_distance, force_factor,
                                                              {p1, p2, p3}, c.capacity, step);
}

// ---- Radial ----

particle_radial_force::particle_radial_force() {
  data.force_data_mode = 0;
  // The cast turns -1 into the largest unsigned value. write casts it back to signed, so the file
  // shows -1.
  data.force_data_primitive_id = static_cast<std::uint32_t>(-1);
  data.force_data_radius = 1.0f;
  data.force_data_amplitude = 1.0f;
}

std::vector<particle_setting> particle_radial_force::settings() {
  // The primitive id is left out of this table because it is not an editable parameter; write and
  // read handle it on their own.
  return {{particle_setting::choice, "Mode", 0, "force_data_mode", &data.force_data_mode, 0, 2,
           {{0, "Fixed Point"}, {1, "Follow Mouse"}, {2, "Follow Primitive"}}},
          {particle_setting::point, "Epicenter", 1, "force_data_epicenter", &data.force_data_epicenter, -1.0f, 1.0f},
          {particle_setting::real, "Radius", 4, "force_data_radius", &data.force_data_radius, 0.0f, 100.0f},
          {particle_setting::real, "Amplitude", 5, "force_data_amplitude", &data.force_data_amplitude, -10.0f, 10.0f}};
}

void particle_radial_force::add_extra_inputs() { add_input(input_slots, particle_data_type::cuda_primitive); }

float3 particle_radial_force::pointer_epicenter(int x, int y, int width, int height) {
  // The origin is the centre of the display, and y is flipped because pixel rows count downward.
  // On a 1920 x 1080 display the pixel (1440, 270) gives (0.25, 0.25, 0). The mouse locator puts
  // its origin at the bottom left corner instead, where the same pixel gives (0.75, 0.75, 0).
  return {static_cast<float>(x) / static_cast<float>(width) - 0.5f,
          0.5f - static_cast<float>(y) / static_cast<float>(height), 0.0f};
}

void particle_radial_force::write(std::ostream& out) const {
  out << "<particle_radial_force>\n<base>\n";
  particle_force::write(out);
  const auto& d = data;
  // The fields sit in an inner record and include the primitive id, so this method writes them
  // itself and does not go through write_settings. The tag names here must match the tags in
  // settings() and the ones that read adds.
  out << "\n</base>\n<particle_radial_force_data_v2>\n<force_data_mode>\n"
      << static_cast<std::int32_t>(d.force_data_mode) << "\n\n</force_data_mode>\n<force_data_epicenter>\n"
      << d.force_data_epicenter.x << ' ' << d.force_data_epicenter.y << ' ' << d.force_data_epicenter.z
      << "\n\n</force_data_epicenter>\n<force_data_primitive_id>\n"
      << static_cast<std::int32_t>(d.force_data_primitive_id) << "\n\n</force_data_primitive_id>\n<force_data_radius>\n"
      << d.force_data_radius << "\n\n</force_data_radius>\n<force_data_amplitude>\n" << d.force_data_amplitude
      << "\n</force_data_amplitude>\n\n</particle_radial_force_data_v2>\n</particle_radial_force>\n";
}

void particle_radial_force::read(std::istream& in) {
  const char* source = "oxel/physics/particle/particle_radial_force_impl";
  // The record tags belong to no setting, so they arrive here as leftover tokens.
  read_settings(in, [&](std::istream& s, const std::string& token) {
    if (token == "<particle_radial_force_data>") {
      // The older record is skipped whole.
      std::string skipped;
      // The extraction fails at the end of the stream, so a record that is never closed still ends
      // the loop.
      while (s >> skipped && skipped != "</particle_radial_force_data>") {}
      return;
    }
    if (token != "<particle_radial_force_data_v2>") return;
    std::vector<particle_setting> fields = settings();
    // A signed local is needed to take back the -1 that write produces. It starts from the current
    // value, so a record without this tag leaves the id unchanged.
    std::int32_t primitive_id = static_cast<std::int32_t>(data.force_data_primitive_id);
    // The empty name and the id -1 are enough because this entry is used only for reading and
    // never becomes a parameter.
    fields.push_back({particle_setting::choice, "", -1, "force_data_primitive_id", &primitive_id});
    std::string inner;
    while (s >> inner && inner != "</particle_radial_force_data_v2>") read_setting(s, fields, inner, source);
    data.force_data_primitive_id = static_cast<std::uint32_t>(primitive_id);
  });
}

void particle_radial_force::apply(cluster_list& clusters, double, float step) {
  // Modes 1 and 2 overwrite the stored epicenter. Returning to mode 0 therefore leaves the force
  // at the last followed position, and that position is also what gets saved. In mode 2 without a
  // primitive, the previous epicenter stays in use.
  if (data.force_data_mode == 1) {
    int x = 0;
    int y = 0;
    win32::system_tools::get_instance()->get_cursor_position(x, y);
    const auto [width, height] = particle_mouse_locator::display_size();
    data.force_data_epicenter = pointer_epicenter(x, y, width, height);
  } else if (data.force_data_mode == 2) {
    if (const cuda_kernels::cuda_primitive* primitive = get_input_primitive())
      data.force_data_epicenter = primitive->bounding_center;
  }
  for (const auto& c : clusters) cuda_kernels::particle_radial_force_apply_entry_point(c, data, c.capacity, step);
}

// ---- Vortex ----

void particle_vortex_force::create_auto_parameters() {
  const auto point = [this](const char* name, int id, std::array<float, 3> v, float lo, float hi) {
    add_auto_parameter(std::make_unique<auto_parameter_float3>(name, id, v, std::array<float, 3>{lo, lo, lo},
                                                               std::array<float, 3>{hi, hi, hi},
                                                               std::array<std::string, 3>{"X", "Y", "Z"}));
  };
  const auto real = [this](const char* name, int id, float v, float lo, float hi) {
    add_auto_parameter(std::make_unique<auto_parameter_float>(name, id, v, v, lo, hi));
  };
  // These literals are the starting values, and no member field mirrors them. apply fetches the
  // parameters by the same ids, so a changed id has to change in both places. The two vectors have
  // three ids each set aside, hence 0, 3 and then 6.
  point("center", 0, {0, 0, 0}, -10.0f, 10.0f);
  point("axis", 3, {0, 1, 0}, -2.0f, 2.0f);
  real("strength", 6, 1.0f, -5.0f, 5.0f);
  real("inflow", 7, 0.0f, -5.0f, 5.0f);
  real("axial_falloff", 8, 0.0f, 0.0f, 5.0f);
  real("radial_falloff", 9, 0.0f, 0.0f, 5.0f);
}

void particle_vortex_force::write(std::ostream& out) const { write_base(out, "particle_vortex_force"); }

void particle_vortex_force::read(std::istream& in) { read_base(in, "particle_vortex_force"); }

void particle_vortex_force::apply(cluster_list& clusters, double, float step) {
  const auto_parameter_float3* center = get_auto_parameter_float3(0);
  const auto_parameter_float3* axis = get_auto_parameter_float3(3);
  const auto_parameter_float* strength = get_auto_parameter_float(6);
  const auto_parameter_float* inflow = get_auto_parameter_float(7);
  const auto_parameter_float* axial = get_auto_parameter_float(8);
  const auto_parameter_float* radial = get_auto_parameter_float(9);
  // All six values are needed, so a module whose parameters have not been created yet leaves the
  // particles alone.
  if (center == nullptr || axis == nullptr || strength == nullptr || inflow == nullptr || axial == nullptr ||
      radial == nullptr)
    return;
  math::vector<3, double> a(axis->value[0], axis->value[1], axis->value[2]);
  const double squared = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
  // An axis of (0, 2, 0) has length 2 and becomes (0, 1, 0). A zero axis skips the division, which
  // would otherwise produce NaN, and goes on as zero.
  if (squared > 0.0) {
    const double length = std::sqrt(squared);
    a = math::vector<3, double>(a[0] / length, a[1] / length, a[2] / length);
  }
  // The strength acts as a turning rate: strength 1 over a step of 0.02 gives an angle of 0.02.
  // The matrix is built once per step and shared by all clusters.
  const math::matrix<3, 3, double> r =
      math::rotation_axis_angle(static_cast<double>(step) * static_cast<double>(strength->value), a);
  // The matrix goes to the kernel as three row vectors, so rows[i] must hold r(i, 0) to r(i, 2).
  // Narrowing to float waits until the double arithmetic is done.
  float3 rows[3];
  for (int i = 0; i < 3; ++i)
    rows[i] = {static_cast<float>(r(i, 0)), static_cast<float>(r(i, 1)), static_cast<float>(r(i, 2))};
  const float3 c{center->value[0], center->value[1], center->value[2]};
  const float3 unit{static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
  for (const auto& cluster : clusters)
    cuda_kernels::particle_vortex_force_apply_entry_point(cluster, c, unit, inflow->value, axial->value, radial->value,
                                                          rows[0], rows[1], rows[2], cluster.capacity, step);
}

}  // namespace oxel::physics::particle
