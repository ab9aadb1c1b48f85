/*
 * Places the particles of each cluster by launching a kernel chosen by the kind of locator. The
 * base class works from each kind's settings() table: the same entries build the editable
 * parameters, copy values in both directions and drive saving and loading. An entry carries an
 * untyped pointer to a live field, and its kind alone decides the cast, so the two must agree. The
 * texture and primitive locators look up their inputs on each step and launch nothing when no
 * usable input is there, while the mouse locator polls the cursor against a display size worked
 * out once.
 */
#include "oxel/physics/particle/particle_locators.h"

#include <memory>

#include "kernels/cuda/particle_entry_points.h"
#include "oxel/assert.h"
#include "oxel/display_enumerator.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"
#include "oxel/physics/particle/particle_settings.h"
#include "oxel/system/win32/system_tools.h"

namespace oxel::physics::particle {
namespace {

using cuda_kernels::float3;

constexpr const char* locator_source = "oxel/physics/particle/particle_locator_impl";

std::array<float, 3> as_array(const float3& v) { return {v.x, v.y, v.z}; }

std::string source_of(const char* class_name) { return std::string("oxel/physics/particle/") + class_name + "_impl"; }

}  // namespace

// ---- The base ----

void particle_locator::write(std::ostream& out) const {
  out << "<particle_locator>\n<base_v3>\n";
  particle_processing_module::write(out);
  out << "\n</base_v3>\n</particle_locator>\n";
}

void particle_locator::read(std::istream& in) {
  read_particle_element(in, "particle_locator",
                        {{"<base_v3>", [this](std::istream& s) { particle_processing_module::read(s); }}});
}

void particle_locator::create_slots() {
  // One pass makes the cluster input, 1000000, and the other the cluster output, 1000001. The two
  // differ only in the id, the list they join and the flag set from !output.
  for (const auto& [id, output] : {std::pair{1000000, false}, std::pair{1000001, true}}) {
    graph::graph_slot s(id, particle_data_type::particle_cluster,
                        get_particle_data_type_name(particle_data_type::particle_cluster), "", !output, true);
    (output ? output_slots : input_slots).push_back(std::move(s));
  }
  // Extra inputs come after the cluster input, which keeps it first in input_slots.
  add_extra_inputs();
}

void particle_locator::create_auto_parameters() {
  for (const setting& s : settings()) {
    if (s.kind == setting::point) {
      const auto v = as_array(*static_cast<float3*>(s.field));
      add_auto_parameter(std::make_unique<auto_parameter_float3>(
          s.name, s.id, v, std::array<float, 3>{s.min, s.min, s.min}, std::array<float, 3>{s.max, s.max, s.max},
          std::array<std::string, 3>{"X", "Y", "Z"}));
    } else if (s.kind == setting::real) {
      const float v = *static_cast<float*>(s.field);
      add_auto_parameter(std::make_unique<auto_parameter_float>(s.name, s.id, v, v, s.min, s.max));
    } else {
      // Any kind other than point and real ends up here and gets the texture mode names, so a
      // different sort of choice would need a branch of its own.
      add_auto_parameter(std::make_unique<auto_parameter_selection>(
          s.name, s.id,
          std::vector<auto_parameter_selection::item>{
              {0, "none"}, {1, "RGB"}, {2, "RGBA"}, {3, "Alpha"}, {4, "Velocity"}},
          *static_cast<std::int32_t*>(s.field)));
    }
  }
}

void particle_locator::on_editable_parameter_change(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  for (const setting& s : settings()) {
    // When the parameter is not found no entry matches, and the method ends in the assertion with
    // every field unchanged.
    if (p == nullptr || p->get_id() != s.id) continue;
    if (s.kind == setting::point) {
      if (const auto* f = get_auto_parameter_float3(s.id))
        *static_cast<float3*>(s.field) = {f->value[0], f->value[1], f->value[2]};
    } else if (s.kind == setting::real) {
      if (const auto* f = get_auto_parameter_float(s.id)) *static_cast<float*>(s.field) = f->value;
    } else if (const auto* c = get_auto_parameter_selection(s.id)) {
      *static_cast<std::int32_t*>(s.field) = c->value;
    }
    // A matching id ends the search even if the typed getter returned null. In that case the field
    // keeps its value and the assertion is not reached.
    return;
  }
  const std::string message = std::string(class_name()) + "::on_editable_parameter_change : invalid parameter id";
  OXEL_ASSERT(false, message.c_str());
}

void particle_locator::update_editable_parameter(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  for (const setting& s : settings()) {
    if (p == nullptr || p->get_id() != s.id) continue;
    if (s.kind == setting::point) {
      if (auto* f = get_auto_parameter_float3(s.id)) f->value = as_array(*static_cast<float3*>(s.field));
    } else if (s.kind == setting::real) {
      if (auto* f = get_auto_parameter_float(s.id)) f->value = *static_cast<float*>(s.field);
    } else if (auto* c = get_auto_parameter_selection(s.id)) {
      c->value = *static_cast<std::int32_t*>(s.field);
      // A selection stores its value and the shown name separately, so the name has to be looked
      // up again. A value outside the list leaves the former name in place.
      for (const auto& item : c->items)
        if (item.value == c->value) c->selected_name = item.name;
    }
    return;
  }
  const std::string message = std::string(class_name()) + "::update_editable_parameter : invalid parameter id";
  OXEL_ASSERT(false, message.c_str());
}

void particle_locator::write_settings(std::ostream& out) const {
  // The saved element is named by element_tag() and not by class_name(), which serves only for
  // messages and the source label. read_settings has to look for the same tag.
  out << '<' << element_tag() << ">\n<base>\n";
  particle_locator::write(out);
  out << "\n</base>\n";
  // The table holds writable pointers, so settings() is not const and this method has to cast to
  // call it, although it only reads through them.
  for (const setting& s : const_cast<particle_locator*>(this)->settings()) {
    out << '<' << s.tag << ">\n";
    if (s.kind == setting::point) {
      const auto* v = static_cast<const float3*>(s.field);
      out << v->x << ' ' << v->y << ' ' << v->z;
    } else if (s.kind == setting::real) {
      out << *static_cast<const float*>(s.field);
    } else {
      out << *static_cast<const std::int32_t*>(s.field);
    }
    out << setting_value_end(s.kind == setting::point, s.after) << "</" << s.tag << ">\n";
  }
  out << "</" << element_tag() << ">\n";
}

void particle_locator::read_settings(std::istream& in) {
  const std::string source = source_of(class_name());
  const std::vector<setting> own = settings();
  read_particle_element(in, element_tag(),
                        {{"<base>", [this](std::istream& s) { particle_locator::read(s); }}},
                        [&](std::istream& s, const std::string& token) {
                          // Settings are found by tag, so their order in the file does not matter.
                          // A missing tag leaves its field at the current value, and a token that
                          // matches none falls through without effect.
                          for (const setting& k : own) {
                            if (token != std::string("<") + k.tag + ">") continue;
                            if (k.kind == setting::point) {
                              auto* v = static_cast<float3*>(k.field);
                              // Values go into the field unchecked. The min and max of an entry
                              // shape only the editable parameter, so a loaded value may lie
                              // outside them.
                              s >> v->x >> v->y >> v->z;
                            } else if (k.kind == setting::real) {
                              s >> *static_cast<float*>(k.field);
                            } else {
                              s >> *static_cast<std::int32_t*>(k.field);
                            }
                            // The closing tag is dealt with here, together with the value, so that
                            // it does not come round as the next token to match.
                            expect_close_tag(s, std::string("</") + k.tag + ">", source.c_str());
                            return;
                          }
                        });
}

// ---- The seven kinds ----

std::vector<particle_locator::setting> particle_point_locator::settings() {
  return {{setting::point, "Point", 0, "p", &p, -1.0f, 1.0f}};
}

void particle_point_locator::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double, float) {
  // Neither the clock nor the step reaches the kernel, so a locator works from its settings and
  // inputs alone.
  for (const auto& c : clusters) cuda_kernels::particle_point_locator_locate_entry_point(c, p);
}

std::vector<particle_locator::setting> particle_segment_locator::settings() {
  // The second point starts at id 3 because each point has three ids set aside, one for each of X,
  // Y and Z.
  return {{setting::point, "Point 1", 0, "p1", &p1, -1.0f, 1.0f}, {setting::point, "Point 2", 3, "p2", &p2, -1.0f, 1.0f}};
}

void particle_segment_locator::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double, float) {
  for (const auto& c : clusters) cuda_kernels::particle_segment_locator_locate_entry_point(c, p1, p2);
}

std::vector<particle_locator::setting> particle_plane_locator::settings() {
  return {{setting::point, "Point 1", 0, "p1", &p1, -1.0f, 1.0f},
          {setting::point, "Point 2", 3, "p2", &p2, -1.0f, 1.0f},
          {setting::point, "Point 3", 6, "p3", &p3, -1.0f, 1.0f}};
}

void particle_plane_locator::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double, float) {
  for (const auto& c : clusters) cuda_kernels::particle_plane_locator_locate_entry_point(c, {p1, p2, p3});
}

std::vector<particle_locator::setting> particle_texture_locator::settings() {
  // create_auto_parameters does not use the 0 to 4 range of this entry; it offers its own fixed
  // list of five modes. A new mode has to be added there as well.
  return {{setting::texture_mode, "Texture Mode", 0, "texture_mode", &texture_mode, 0.0f, 4.0f},
          {setting::real, "Max Velocity", 1, "max_velocity", &max_velocity, 0.0f, 5.0f}};
}

void particle_texture_locator::add_extra_inputs() {
  // This 0 is a slot id and has nothing to do with the parameter id 0 of the texture mode.
  input_slots.emplace_back(0, particle_data_type::cuda_texture,
                           get_particle_data_type_name(particle_data_type::cuda_texture), "", false, true);
}

void particle_texture_locator::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double, float) {
  const cuda_kernels::particle_texture_data* data = get_input_texture_data();
  // With no texture on the input the clusters pass through without being placed.
  if (data == nullptr) return;
  for (const auto& c : clusters)
    cuda_kernels::particle_texture_locator_locate_entry_point(c, *data, texture_mode, max_velocity);
}

void particle_primitive_locator::add_extra_inputs() {
  input_slots.emplace_back(0, particle_data_type::cuda_primitive,
                           get_particle_data_type_name(particle_data_type::cuda_primitive), "", false, true);
}

void particle_primitive_locator::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double, float) {
  const cuda_kernels::particle_texture_data* data = get_input_primitive_texture_data();
  const cuda_kernels::cuda_primitive* primitive = get_input_primitive();
  for (const auto& c : clusters) {
    // A texture that comes with the primitive takes precedence and uses the same kernel as the
    // texture locator. One with no area, such as 0 x 64, counts as absent, and the primitive
    // itself is used. With neither, nothing is launched for the cluster.
    if (data != nullptr && data->width > 0 && data->height > 0)
      cuda_kernels::particle_texture_locator_locate_entry_point(c, *data, texture_mode, max_velocity);
    else if (primitive != nullptr)
      cuda_kernels::particle_primitive_locator_locate_entry_point(c, *primitive);
  }
}

std::vector<particle_locator::setting> particle_sphere_locator::settings() {
  // The center has ids 0 to 2 set aside, so the radius follows at 3.
  return {{setting::point, "Center", 0, "center", &center, -100.0f, 100.0f},
          {setting::real, "Radius", 3, "radius", &radius, 0.0f, 10.0f, ""}};
}

void particle_sphere_locator::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double, float) {
  for (const auto& c : clusters) cuda_kernels::particle_sphere_locator_locate_entry_point(c, center, radius);
}

std::vector<particle_locator::setting> particle_mouse_locator::settings() {
  return {{setting::real, "Radius", 0, "radius", &radius, 0.0f, 2.0f}};
}

float3 particle_mouse_locator::pointer_point(int x, int y, int width, int height) {
  // The result runs from 0 to 1 across the display with the origin at the bottom left, so y is
  // flipped from downward pixel rows. At 1920 x 1080 the pixel (480, 270) gives (0.25, 0.75, 0).
  // Width and height must not be zero.
  return {static_cast<float>(x) / static_cast<float>(width),
          1.0f - static_cast<float>(y) / static_cast<float>(height), 0.0f};
}

std::pair<int, int> particle_mouse_locator::display_size() {
  // The static local is set on the first call and kept for the life of the process, so the display
  // list is not queried on every step. The radial force shares this value through the same
  // function.
  static const std::pair<int, int> size = [] {
    const std::vector<display_enumerator::display> displays = display_enumerator().get_mode_list();
    // An empty list, or a first mode without a positive size, falls back to 1920 x 1080. Callers
    // divide by both numbers, so neither may ever be zero.
    if (displays.empty() || displays.front().modes.empty()) return std::pair{1920, 1080};
    const display_enumerator::mode& m = displays.front().modes.front();
    if (m.width <= 0 || m.height <= 0) return std::pair{1920, 1080};
    return std::pair{m.width, m.height};
  }();
  return size;
}

void particle_mouse_locator::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double, float) {
  int x = 0;
  int y = 0;
  // The cursor is read once before the loop, so that all clusters of a step get the same point.
  win32::system_tools::get_instance()->get_cursor_position(x, y);
  const auto [width, height] = display_size();
  const float3 point = pointer_point(x, y, width, height);
  for (const auto& c : clusters) cuda_kernels::particle_mouse_locator_locate_entry_point(c, point, radius);
}

}  // namespace oxel::physics::particle
