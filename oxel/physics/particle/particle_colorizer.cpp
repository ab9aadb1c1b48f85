/*
 * Holds one colour interpolator and passes it to the compute entry point for every cluster on its
 * path. The interpolator is edited as a whole through a single parameter with id 0, and the two
 * parameter functions copy it in opposite directions. The text form holds its numbers without tags
 * of their own, so write and read depend on the same order.
 */
#include "oxel/physics/particle/particle_colorizer.h"

#include <memory>
#include <string>

#include "kernels/cuda/particle_entry_points.h"
#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_element.h"

namespace oxel::physics::particle {
namespace {

constexpr const char* colorizer_source = "oxel/physics/particle/particle_colorizer_impl";

}  // namespace

particle_colorizer::particle_colorizer() {
  color.value = {0.0f, 0.0f, 0.0f};
  color.min = {0.0f, 0.0f, 0.0f};
  color.max = {1.0f, 1.0f, 1.0f};
  color.interpolation = cuda_kernels::interpolation_linear;
  color.param = 1.0f;
}

void particle_colorizer::create_slots() {
  const std::string name = get_particle_data_type_name(particle_data_type::particle_cluster);
  input_slots.emplace_back(1000000, particle_data_type::particle_cluster, name, "", true, true);
  output_slots.emplace_back(1000001, particle_data_type::particle_cluster, name, "", false, true);
}

void particle_colorizer::create_auto_parameters() {
  // Id 0 is the only one that the two functions below accept.
  add_auto_parameter(std::make_unique<auto_parameter_color_interpolation>(
      "Color", 0, color, std::array<float, 3>{0.0f, 0.0f, 0.0f}, std::array<float, 3>{1.0f, 1.0f, 1.0f}));
}

void particle_colorizer::on_editable_parameter_change(int parameter_id) {
  const auto_parameter* p = find_auto_parameter(parameter_id);
  // The null test comes first, since get_id() is called on the parameter; both cases are reported
  // and leave the colour unchanged.
  if (p == nullptr || p->get_id() != 0) {
    OXEL_ASSERT(false, "particle_colorizer::on_editable_parameter_change : invalid parameter id");
    return;
  }
  const auto* c = dynamic_cast<const auto_parameter_color_interpolation*>(p);
  if (!OXEL_ASSERT(c != nullptr, "p->type() == \"auto_parameter_color_interpolation\"")) return;
  // Copies the whole interpolator, `value` included, although the text form leaves that member
  // out.
  color = c->interpolator;
}

void particle_colorizer::update_editable_parameter(int parameter_id) {
  auto_parameter* p = find_auto_parameter(parameter_id);
  if (p == nullptr || p->get_id() != 0) {
    OXEL_ASSERT(false, "particle_colorizer::update_editable_parameter : invalid parameter id");
    return;
  }
  if (auto* c = dynamic_cast<auto_parameter_color_interpolation*>(p)) c->interpolator = color;
}

void particle_colorizer::apply(std::vector<cuda_kernels::particle_cluster>& clusters, double, float step) {
  // The current interpolator is passed on each call, so an edit takes effect from the next step.
  for (const auto& c : clusters) cuda_kernels::particle_colorizer_apply_entry_point(c, color, c.capacity, step);
}

void particle_colorizer::write(std::ostream& out) const {
  out << "<particle_colorizer>\n<base>\n";
  particle_processing_module::write(out);
  // Eight numbers: the interpolation kind, three for `min`, three for `max`, then `param`. read
  // takes them by position, so the order must change in both places or in neither.
  out << "\n</base>\n<color>\n" << color.interpolation << '\n' << color.min.x << '\n' << color.min.y << '\n'
      << color.min.z << '\n' << color.max.x << '\n' << color.max.y << '\n' << color.max.z << '\n' << color.param
      << "\n</color>\n</particle_colorizer>\n";
}

void particle_colorizer::read(std::istream& in) {
  read_particle_element(in, "particle_colorizer",
                        {{"<base>", [this](std::istream& s) { particle_processing_module::read(s); }}},
                        [this](std::istream& s, const std::string& token) {
                          if (token != "<color>") return;
                          // Reads into a copy, so that a failure halfway cannot leave a mix of old
                          // and new numbers. Starting from the current colour keeps `value`, which
                          // the text does not hold.
                          cuda_kernels::float3_interpolator c = color;
                          s >> c.interpolation >> c.min.x >> c.min.y >> c.min.z >> c.max.x >> c.max.y >> c.max.z;
                          read_tag_value(s, "</color>", c.param, colorizer_source);
                          // The copy is kept only if the stream has not failed by now. With a word
                          // in place of the fifth number, for example, the earlier four are
                          // dropped too.
                          if (s) color = c;
                          // Clears the failure so that a bad colour does not stop the reading of
                          // what follows.
                          s.clear();
                        });
}

}  // namespace oxel::physics::particle
