#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <utility>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/physics/particle/particle_module.h"
#include "oxel/physics/particle/particle_settings.h"

namespace oxel::physics::particle {

// The modules that move the particles of their path: gravity, flow field,
// radial, friction and chaos change velocities, the vortex positions. The
// clusters go on unchanged.
class particle_force : public particle_processing_module {
 public:
  int get_type() const override { return particle_module_type::force; }
  bool is_type(int type_id) const override {
    return type_id == particle_module_type::force || particle_processing_module::is_type(type_id);
  }
  // "<particle_force>" around the processing module's element.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;

 protected:
  virtual std::vector<particle_setting> settings() { return {}; }
  virtual const char* class_name() const { return "particle_force"; }
  // An extra input after the cluster slots (flow field and radial force).
  virtual void add_extra_inputs() {}
  // The concrete element: "<base>" with the force's element, then the
  // settings; `own_tag` sees the tokens no setting knows.
  void read_settings(std::istream& in, const std::function<void(std::istream&, const std::string&)>& own_tag = nullptr);
  void write_settings(std::ostream& out, const std::function<void(std::ostream&)>& write_own = nullptr) const;
};

class particle_gravity_force : public particle_force {
 public:
  int get_type() const override { return particle_module_type::gravity_force; }
  bool is_type(int t) const override { return t == get_type() || particle_force::is_type(t); }
  void read(std::istream& in) override { read_settings(in); }
  void write(std::ostream& out) const override { write_settings(out); }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  cuda_kernels::float3 gravity_force{0.0f, -1.0f, 0.0f};

 protected:
  std::vector<particle_setting> settings() override;
  const char* class_name() const override { return "particle_gravity_force"; }
};

class particle_friction_force : public particle_force {
 public:
  int get_type() const override { return particle_module_type::friction_force; }
  bool is_type(int t) const override { return t == get_type() || particle_force::is_type(t); }
  void read(std::istream& in) override { read_settings(in); }
  void write(std::ostream& out) const override { write_settings(out); }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  float friction_force = 0.1f;

 protected:
  std::vector<particle_setting> settings() override;
  const char* class_name() const override { return "particle_friction_force"; }
};

// Random kicks on a fixed 30 Hz tick, at most two per frame.
class particle_chaos_force : public particle_force {
 public:
  static constexpr float tick_length = 0.033333335f;

  int get_type() const override { return particle_module_type::chaos_force; }
  bool is_type(int t) const override { return t == get_type() || particle_force::is_type(t); }
  void read(std::istream& in) override { read_settings(in); }
  void write(std::ostream& out) const override { write_settings(out); }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  // The ticks a step from t - step to t crosses: 0, 1, or 2 for any other count.
  static std::int32_t ticks_for_step(double t, float step);
  cuda_kernels::float3 chaos_force{1.0f, 1.0f, 1.0f};

 protected:
  std::vector<particle_setting> settings() override;
  const char* class_name() const override { return "particle_chaos_force"; }
};

// A texture laid on a plane steers the particles over it.
class particle_flow_field_force : public particle_force {
 public:
  int get_type() const override { return particle_module_type::flow_field_force; }
  bool is_type(int t) const override { return t == get_type() || particle_force::is_type(t); }
  void read(std::istream& in) override { read_settings(in); }
  void write(std::ostream& out) const override { write_settings(out); }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  std::int32_t neighbor_distance = 1;
  float force_factor = 1.0f;
  cuda_kernels::float3 p1{0.0f, 0.0f, 0.0f};
  cuda_kernels::float3 p2{0.0f, 1.0f, 0.0f};
  cuda_kernels::float3 p3{1.0f, 0.0f, 0.0f};

 protected:
  std::vector<particle_setting> settings() override;
  const char* class_name() const override { return "particle_flow_field_force"; }
  void add_extra_inputs() override;
};

// A push away from (or toward) an epicentre: fixed, at the pointer, or at
// the incoming primitive's bounding centre.
class particle_radial_force : public particle_force {
 public:
  particle_radial_force();
  int get_type() const override { return particle_module_type::radial_force; }
  bool is_type(int t) const override { return t == get_type() || particle_force::is_type(t); }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  // The epicentre for a pointer at (x, y) pixels of a width x height display.
  static cuda_kernels::float3 pointer_epicenter(int x, int y, int width, int height);
  cuda_kernels::particle_radial_force_data data;

 protected:
  std::vector<particle_setting> settings() override;
  const char* class_name() const override { return "particle_radial_force"; }
  void add_extra_inputs() override;
};

// Turns the particles about an axis; its six values live in its parameters
// alone and are saved with the graph module's element.
class particle_vortex_force : public particle_force {
 public:
  int get_type() const override { return particle_module_type::vortex_force; }
  bool is_type(int t) const override { return t == get_type() || particle_force::is_type(t); }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int) override {}
  void update_editable_parameter(int) override {}
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;

 protected:
  const char* class_name() const override { return "particle_vortex_force"; }
};

}  // namespace oxel::physics::particle
