#pragma once

#include <istream>
#include <ostream>

#include "kernels/cuda/particle_records.h"
#include "oxel/physics/particle/particle_module.h"

namespace oxel::physics::particle {

// "Booster": one look modifier for colour, alpha and size that the renderers
// linked to its "Booster Data" output apply to every particle they draw.
class particle_booster : public particle_state_module {
 public:
  particle_booster();
  int get_type() const override { return particle_module_type::booster; }
  bool is_type(int t) const override { return t == get_type() || particle_state_module::is_type(t); }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  // Publishes the record (which the module keeps) on output 0.
  void process(float dt) override;

  // Modifiers: -1 None, 0 Multiply, 1 Override (any other value acts as None).
  cuda_kernels::particle_booster_data data;
};

}  // namespace oxel::physics::particle
