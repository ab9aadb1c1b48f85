#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/physics/particle/particle_module.h"
#include "oxel/physics/particle/particle_settings.h"

namespace oxel::physics::particle {

// The modules that bounce particles off a plane or a primitive. A particle
// whose last step hit goes back to its previous position with its velocity
// reflected and reduced; the modules behind "(Collide)" then act on the
// particles that hit, those behind "(Pass Thru)" on the others.
class particle_collision : public particle_branch_module {
 public:
  particle_collision();
  int get_type() const override { return particle_module_type::collision; }
  bool is_type(int t) const override {
    return t == particle_module_type::collision || particle_branch_module::is_type(t);
  }
  // "<particle_collision>" with "<base_v2>" around the branch module's element.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override { add_setting_parameters(*this, settings()); }
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;

 protected:
  virtual std::vector<particle_setting> settings() { return {}; }
  virtual const char* class_name() const { return "particle_collision"; }
  // The settings' tags after the base; `read_base_element` reads "<base>".
  void read_settings(std::istream& in, const std::function<void(std::istream&)>& read_base_element);
  void write_settings(std::ostream& out, const std::function<void(std::ostream&)>& write_base_element) const;
};

class particle_plane_collision : public particle_collision {
 public:
  int get_type() const override { return particle_module_type::plane_collision; }
  bool is_type(int t) const override { return t == get_type() || particle_collision::is_type(t); }
  // Its "<base>" holds the branch module's element itself.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void apply_branch(std::vector<cuda_kernels::particle_cluster>& clusters, float step, float branch_step) override;
  cuda_kernels::float3 ref_point{0.0f, 0.0f, 0.0f};
  // Used as stored, not normalised.
  cuda_kernels::float3 normal{0.0f, 0.0f, 1.0f};
  float energy_lost = 50.0f;

 protected:
  std::vector<particle_setting> settings() override;
  const char* class_name() const override { return "particle_plane_collision"; }
};

// Against the faces or the bounding sphere of the "CUDA Primitive" on input 0.
class particle_primitive_collision : public particle_collision {
 public:
  int get_type() const override { return particle_module_type::primitive_collision; }
  bool is_type(int t) const override { return t == get_type() || particle_collision::is_type(t); }
  // Its "<base>" holds a whole "<particle_collision>" element.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void apply_branch(std::vector<cuda_kernels::particle_cluster>& clusters, float step, float branch_step) override;
  // 0 faces, 1 bounding sphere.
  std::int32_t mode = 0;
  float energy_lost = 50.0f;

 protected:
  std::vector<particle_setting> settings() override;
  const char* class_name() const override { return "particle_primitive_collision"; }
};

}  // namespace oxel::physics::particle
