#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/physics/particle/particle_module.h"

namespace oxel::physics::particle {

// "Conditions": sends each selected particle to its first output ("True")
// when it meets the list of conditions on its channel, age, speed or an input
// value, all of them (And) or one of them (Or), and to its second ("False")
// otherwise.
class particle_conditions_module : public particle_branch_module {
 public:
  static constexpr std::uint32_t max_conditions = 20;

  particle_conditions_module();
  int get_type() const override { return particle_module_type::conditions; }
  bool is_type(int type_id) const override {
    return type_id == particle_module_type::conditions || particle_branch_module::is_type(type_id);
  }
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void apply_branch(std::vector<cuda_kernels::particle_cluster>& clusters, float step, float branch_step) override;

  // Appends a copy; refused with a warning past 20 conditions.
  void add_condition(const cuda_kernels::parameter_condition& condition);
  // Removes that condition, keeping the others in order; an index out of
  // range is ignored.
  void remove_condition(int index);

  const std::vector<cuda_kernels::parameter_condition>& get_conditions() const { return conditions_; }
  std::uint32_t verify_conditions_mode = 0;

 private:
  std::vector<cuda_kernels::parameter_condition> conditions_;
  // While a record is read its button's record is no press: the conditions
  // come from the record's own "<condition>" elements.
  bool reading_ = false;
};

}  // namespace oxel::physics::particle
