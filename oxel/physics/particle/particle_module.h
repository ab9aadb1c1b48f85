#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/graph/graph_module.h"
#include "oxel/physics/particle/particle_module_types.h"

namespace oxel::sg {
class virtual_camera;
}

namespace oxel::physics::particle {

// The base of every particle module: a graph module whose type string is the
// particle one, that answers the generic particle kind but not 0, and that
// reads the payloads particle links carry.
class particle_module : public graph::graph_module {
 public:
  // Particle modules start without a name: the graph names them.
  particle_module() : graph_module("") {}

  std::string get_type_name() const override { return get_particle_module_type_string(get_type()); }
  bool is_type(int type_id) const override {
    return type_id == get_type() || type_id == particle_module_type::generic;
  }
  // "<particle_module>" around the graph module's element; the reader also
  // takes the older direct tags (id, name, position, selection).
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // The payload on an input, or null when the slot, its value or the type
  // is missing: booster data, texture data and primitive on input 0, the
  // virtual camera on input 2.
  const cuda_kernels::particle_booster_data* get_input_booster_data() const;
  const cuda_kernels::particle_texture_data* get_input_texture_data() const;
  const cuda_kernels::cuda_primitive* get_input_primitive() const;
  const cuda_kernels::particle_texture_data* get_input_primitive_texture_data() const;
  sg::virtual_camera* get_input_virtual_camera() const;
  // The last number on input 1 (an emitter's time); false when it has none.
  bool read_time_input(float& value) const;

 protected:
  // The input of that id, inputs only; null when absent.
  const graph::graph_slot* find_input(std::int32_t slot_id) const;
};

// Kinds without fields of their own.
class particle_source_module : public particle_module {
 public:
  bool is_type(int type_id) const override {
    return type_id == particle_module_type::source || particle_module::is_type(type_id);
  }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
};

class particle_state_module : public particle_module {
 public:
  bool is_type(int type_id) const override {
    return type_id == particle_module_type::state || particle_module::is_type(type_id);
  }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
};

// A module that works on the clusters of its path: its own time, and the
// branch masks that select its path's particles (host list and device copy).
class particle_processing_module : public particle_module {
 public:
  ~particle_processing_module() override;
  bool is_type(int type_id) const override {
    return type_id == particle_module_type::process || particle_module::is_type(type_id);
  }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  // Frees the device masks and empties the list; slot values stay.
  void release() override;
  // One step over the path's clusters.
  virtual void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) = 0;
  // Every processing class's step: the incoming clusters, the selection of
  // this module's path (not for emitters and locators), the module's clock,
  // apply, and the list as apply left it on output 1000001.
  void process(float dt) override;
  // Appends the branch mask of every path from this module to `target`.
  void compute_branch_masks(const particle_processing_module* target, std::uint32_t mask, int depth,
                            std::vector<std::uint32_t>& out) const;
  // The first emitter of the graph with a path to this module; null when none.
  particle_processing_module* find_feeding_emitter() const;

  double get_module_time() const { return module_time_; }
  void set_module_time(double t) { module_time_ = t; }
  const std::uint32_t* get_mask_buffer() const { return mask_buffer_; }
  const std::vector<std::uint32_t>& get_masks() const { return masks_; }

 protected:
  // Marks, per cluster, the alive particles whose branch bits match a path
  // from their cluster's owner to this module.
  void select_particles(const std::vector<cuda_kernels::particle_cluster>& clusters, float dt);

  // Seconds; double so that a clock running for days still advances by a frame.
  double module_time_ = 0.0;
  std::uint32_t* mask_buffer_ = nullptr;
  std::vector<std::uint32_t> masks_;
};

// A module that splits its path in two: the clusters go on both outputs.
class particle_branch_module : public particle_processing_module {
 public:
  static constexpr std::int32_t first_output = 100000;
  static constexpr std::int32_t second_output = 100001;

  bool is_type(int type_id) const override {
    return type_id == particle_module_type::branch || particle_processing_module::is_type(type_id);
  }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  // apply_branch, then a copy of the list on each output that exists.
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  virtual void apply_branch(std::vector<cuda_kernels::particle_cluster>& clusters, float step,
                            float branch_step) = 0;

  // The texts of the two outputs (not saved).
  std::string first_label_;
  std::string second_label_;
};

}  // namespace oxel::physics::particle
