#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/physics/particle/particle_module.h"

namespace oxel::physics::particle {

// A branch whose first output ("Source") carries the incoming particles and
// whose second ("Spawned") the particles they spawn into its own pool.
class particle_spawner : public particle_branch_module {
 public:
  particle_spawner();
  int get_type() const override { return particle_module_type::spawner; }
  bool is_type(int t) const override {
    return t == particle_module_type::spawner || particle_branch_module::is_type(t);
  }
  // "<particle_spawner>" with "<base>" around the branch module's element.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
};

// "Continuous Spawner": each frame every active source particle spawns, with
// "Probability", a rounded uniform count between the two "Spawn Count"
// values at its position, born from the rules on input 0.
class particle_continuous_spawner : public particle_spawner {
 public:
  static constexpr std::int32_t initial_pool_size = 8000;

  particle_continuous_spawner();
  ~particle_continuous_spawner() override;
  int get_type() const override { return particle_module_type::continuous_spawner; }
  bool is_type(int t) const override { return t == get_type() || particle_spawner::is_type(t); }
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void apply_branch(std::vector<cuda_kernels::particle_cluster>& clusters, float step, float branch_step) override;

  // Allocates the spawned pool; false for 0 slots, for a pool already there,
  // and when the device has no room (logged).
  bool init_pool(std::int32_t count);

  const cuda_kernels::particle_cluster& get_pool() const { return pool_; }
  const cuda_kernels::particle_cluster& get_requests() const { return requests_; }
  bool is_pool_initialized() const { return is_pool_initialized_; }

  cuda_kernels::particle_continuous_spawner_data data{0.0f, 1, 1, 0.0f, 1};

 private:
  static cuda_kernels::particle_cluster empty_cluster() {
    cuda_kernels::particle_cluster c;
    c.id = static_cast<std::uint32_t>(-1);
    return c;
  }

  bool is_pool_initialized_ = false;
  cuda_kernels::particle_cluster pool_ = empty_cluster();
  cuda_kernels::particle_cluster requests_ = empty_cluster();
};

}  // namespace oxel::physics::particle
