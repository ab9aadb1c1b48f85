#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/physics/particle/particle_module.h"

namespace oxel::physics::particle {

// Allocates the 17 per-particle arrays of a pool of `count` slots, cleared
// (every slot free); on any failure the whole pool is released and the
// answer is false. Emitters and spawners share it.
bool allocate_particle_cluster(cuda_kernels::particle_cluster& cluster, std::int32_t count);

// Where particles come from: a device pool of "Pool Size" slots, aged every
// step, with "Rate (Per Second)" births in its free slots from the rules on
// its input. The clock of the chain it feeds.
class particle_emitter : public particle_processing_module {
 public:
  ~particle_emitter() override;
  int get_type() const override { return particle_module_type::emitter; }
  bool is_type(int type_id) const override {
    return type_id == particle_module_type::emitter || particle_processing_module::is_type(type_id);
  }
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  // Frees the pool and the counter; the next step allocates again.
  void release() override;
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;

  // Allocates the pool; false for 0 slots, for a pool already there, and
  // when the device has no room (logged).
  bool init_pool(std::int32_t count);
  // The births a step from t - dt to t asks for at `rate`.
  static std::int32_t births_for_step(float rate, double t, double dt);
  // The seed of the step at time t.
  static std::int32_t seed_for_time(double t);

  const cuda_kernels::particle_cluster& get_pool() const { return pool_; }
  bool is_pool_initialized() const { return is_pool_initialized_; }

  std::int32_t pool_size = 128000;
  float rate = 1000.0f;

 private:
  void free_pool();

  bool is_pool_initialized_ = false;
  cuda_kernels::particle_cluster pool_ = empty_pool();
  std::int32_t last_seed_ = -1;
  std::int32_t emitted_total_ = 0;
  std::int32_t* emission_counter_ = nullptr;

  static cuda_kernels::particle_cluster empty_pool() {
    cuda_kernels::particle_cluster c;
    c.id = static_cast<std::uint32_t>(-1);
    return c;
  }
};

}  // namespace oxel::physics::particle
