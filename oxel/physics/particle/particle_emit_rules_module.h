#pragma once

#include <istream>
#include <ostream>

#include "kernels/cuda/particle_records.h"
#include "oxel/physics/particle/particle_module.h"

namespace oxel::physics::particle {

// The rules emitters and spawners use without a particle class on their input.
cuda_kernels::particle_emit_rules default_particle_emit_rules();

// A particle class: the rules every new particle is born from, published each
// step on output 0 as a copy.
class particle_emit_rules_module : public particle_state_module {
 public:
  int get_type() const override { return particle_module_type::emit_rules; }
  bool is_type(int type_id) const override {
    return type_id == particle_module_type::emit_rules || particle_state_module::is_type(type_id);
  }
  // Copies between a parameter and its field of the rules (whole
  // interpolator records).
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

  cuda_kernels::particle_emit_rules rules = default_particle_emit_rules();
};

}  // namespace oxel::physics::particle
