#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/physics/particle/particle_module.h"

namespace oxel::physics::particle {

// "Colorizer": writes its colour interpolator into every particle of its
// path, so that their colour follows it over the rest of their life.
class particle_colorizer : public particle_processing_module {
 public:
  particle_colorizer();
  int get_type() const override { return particle_module_type::colorizer; }
  bool is_type(int t) const override { return t == get_type() || particle_processing_module::is_type(t); }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;

  // Black at birth to white at death unless edited; `value` is not saved.
  cuda_kernels::float3_interpolator color;
};

}  // namespace oxel::physics::particle
