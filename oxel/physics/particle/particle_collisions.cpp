/*
 * Gives the collision modules a common frame and adds the plane and primitive variants. A variant
 * describes its fields once, in settings(), and the base class uses that list for the parameters,
 * for copying in both directions and for the tags in the text. During a step, apply_branch passes
 * the variant's fields to its compute entry point, once per cluster.
 */
#include "oxel/physics/particle/particle_collisions.h"

#include <string>

#include "kernels/cuda/particle_entry_points.h"
#include "oxel/assert.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"

namespace oxel::physics::particle {
namespace {

constexpr const char* collision_source = "oxel/physics/particle/particle_collision_impl";

// Builds the source name that goes with a setting's reading: "particle_plane_collision" gives
// "oxel/physics/particle/particle_plane_collision_impl".
std::string source_of(const char* class_name) { return std::string("oxel/physics/particle/") + class_name + "_impl"; }

}  // namespace

particle_collision::particle_collision() {
  // create_slots puts these labels into the output names, so they have to be set before it runs.
  first_label_ = "Pass Thru";
  second_label_ = "Collide";
}

void particle_collision::create_slots() {
  const std::string name = get_particle_data_type_name(particle_data_type::particle_cluster);
  input_slots.emplace_back(1000000, particle_data_type::particle_cluster, name, "", true, true);
  output_slots.emplace_back(first_output, particle_data_type::particle_cluster, name, "(" + first_label_ + ")", false,
                            true);
  output_slots.emplace_back(second_output, particle_data_type::particle_cluster, name, "(" + second_label_ + ")",
                            false, true);
}

void particle_collision::on_editable_parameter_change(int parameter_id) {
  // settings() is virtual, so this is the variant's own list, whose entries point at the fields of
  // this object. The last argument sets the direction: true here takes the parameter's value into
  // the field, false below shows the field in the parameter.
  if (copy_setting(*this, settings(), parameter_id, true)) return;
  const std::string message = std::string(class_name()) + "::on_editable_parameter_change : invalid parameter id";
  OXEL_ASSERT(false, message.c_str());
}

void particle_collision::update_editable_parameter(int parameter_id) {
  if (copy_setting(*this, settings(), parameter_id, false)) return;
  const std::string message = std::string(class_name()) + "::update_editable_parameter : invalid parameter id";
  OXEL_ASSERT(false, message.c_str());
}

void particle_collision::write(std::ostream& out) const {
  // The tag is spelled out because class_name() is virtual: when the primitive variant writes its
  // base through this method, it would return the variant's name.
  out << "<particle_collision>\n<base_v2>\n";
  particle_branch_module::write(out);
  out << "\n</base_v2>\n</particle_collision>\n";
}

void particle_collision::read(std::istream& in) {
  read_particle_element(in, "particle_collision",
                        {{"<base_v2>", [this](std::istream& s) { particle_branch_module::read(s); }}});
}

void particle_collision::write_settings(std::ostream& out,
                                        const std::function<void(std::ostream&)>& write_base_element) const {
  out << '<' << class_name() << ">\n<base>\n";
  write_base_element(out);
  out << "\n</base>\n";
  // settings() is not const since its entries hold writable addresses of the fields, so the const
  // is cast away to get the list for writing.
  write_setting_tags(out, const_cast<particle_collision*>(this)->settings());
  out << "</" << class_name() << ">\n";
}

void particle_collision::read_settings(std::istream& in, const std::function<void(std::istream&)>& read_base_element) {
  const std::string source = source_of(class_name());
  // The list is built once for the whole element, and the handler below refers to it, so it must
  // outlive the call. Its pointers lead to the members, so values read land there directly.
  const std::vector<particle_setting> own = settings();
  read_particle_element(in, class_name(), {{"<base>", read_base_element}},
                        [&](std::istream& s, const std::string& token) { read_setting(s, own, token, source.c_str()); });
}

// ---- Plane ----

std::vector<particle_setting> particle_plane_collision::settings() {
  // The ids leave room for three components per point: the reference point starts at 0, the normal
  // at 3, and the energy follows at 6.
  return {{particle_setting::point, "Reference Point", 0, "ref_point", &ref_point, 0.0f, 1.0f},
          {particle_setting::point, "Normal", 3, "normal", &normal, 0.0f, 1.0f},
          {particle_setting::real, "Energy Lost (%)", 6, "energy_lost", &energy_lost, 0.0f, 100.0f}};
}

void particle_plane_collision::write(std::ostream& out) const {
  // The base is the branch module's element, without a "<particle_collision>" around it. read has
  // to call the same class, or it would look for an element that is not there.
  write_settings(out, [this](std::ostream& s) { particle_branch_module::write(s); });
}

void particle_plane_collision::read(std::istream& in) {
  read_settings(in, [this](std::istream& s) { particle_branch_module::read(s); });
}

void particle_plane_collision::apply_branch(std::vector<cuda_kernels::particle_cluster>& clusters, float step,
                                            float /*branch_step*/) {
  // The loss is passed on as a percentage, 50 by default, not as a fraction.
  for (const auto& c : clusters)
    cuda_kernels::particle_plane_collision_collide_entry_point(c, {ref_point, normal}, energy_lost, c.capacity, step);
}

// ---- Primitive ----

std::vector<particle_setting> particle_primitive_collision::settings() {
  return {{particle_setting::real, "Energy Lost (%)", 0, "energy_lost", &energy_lost, 0.0f, 100.0f},
          {particle_setting::choice, "Collision Mode", 1, "mode", &mode, 0, 1, {{0, "Faces"}, {1, "Bounding Sphere"}}}};
}

void particle_primitive_collision::create_slots() {
  // The cluster input comes from the base class; the primitive is added after it under id 0.
  particle_collision::create_slots();
  input_slots.emplace_back(0, particle_data_type::cuda_primitive,
                           get_particle_data_type_name(particle_data_type::cuda_primitive), "", false, true);
}

void particle_primitive_collision::write(std::ostream& out) const {
  // Unlike the plane, this nests the full collision element, so read must go through
  // particle_collision as well.
  write_settings(out, [this](std::ostream& s) { particle_collision::write(s); });
}

void particle_primitive_collision::read(std::istream& in) {
  read_settings(in, [this](std::istream& s) { particle_collision::read(s); });
}

void particle_primitive_collision::apply_branch(std::vector<cuda_kernels::particle_cluster>& clusters, float step,
                                                float /*branch_step*/) {
  // Without a surface nothing is tested, so nothing is marked either.
  const cuda_kernels::cuda_primitive* primitive = get_input_primitive();
  // The triangle count is tested in both modes, so a primitive without triangles stops nothing,
  // even when mode 1 asks for its bounding sphere.
  if (primitive == nullptr || primitive->triangle_count == 0) return;
  for (const auto& c : clusters)
    cuda_kernels::particle_primitive_collision_collide_entry_point(c, *primitive, mode, energy_lost, c.capacity, step);
}

}  // namespace oxel::physics::particle
