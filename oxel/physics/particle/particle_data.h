#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/graph/graph_data.h"

// The values on particle links. Particles stay in device memory: links carry
// copies of pool descriptors and references to records their producer owns
// (and keeps alive while it publishes them). None is saved.
namespace oxel::physics::particle {

struct particle_data_type {
  enum id : std::int32_t {
    particle_class = 1,
    particle_cluster = 2,
    booster_data = 3,
    cuda_texture = 4,
    cuda_primitive = 5,
  };
};

// "Particle Class", "Particle Cluster", "Booster Data", "CUDA Texture",
// "CUDA Primitive"; "Invalid" for any other id. Also a particle slot's type name.
std::string get_particle_data_type_name(std::int64_t type_id);

// Particle values answer their own id and 0.
template <std::int32_t Type>
class particle_graph_data : public graph::graph_data {
 public:
  std::int32_t get_type() const override { return Type; }
  bool is_type(std::int32_t type_id) const override { return type_id == Type || type_id == 0; }
};

// A copy of the emit rules of a particle class.
class particle_class_graph_data : public particle_graph_data<particle_data_type::particle_class> {
 public:
  particle_class_graph_data() = default;
  explicit particle_class_graph_data(const cuda_kernels::particle_emit_rules& r) : rules(r) {}
  cuda_kernels::particle_emit_rules rules;
};

// Copies of the descriptors of the pools a path carries.
class particle_cluster_graph_data : public particle_graph_data<particle_data_type::particle_cluster> {
 public:
  particle_cluster_graph_data() = default;
  explicit particle_cluster_graph_data(std::vector<cuda_kernels::particle_cluster> list) : clusters(std::move(list)) {}
  // A further cluster list arriving at the same input: a new list with this
  // one's clusters, then the other's whose owner is not yet among them, in
  // order. Other values join as for every value.
  std::shared_ptr<graph::graph_data> merge(const std::shared_ptr<graph::graph_data>& other) override;

  std::vector<cuda_kernels::particle_cluster> clusters;
};

class particle_booster_graph_data : public particle_graph_data<particle_data_type::booster_data> {
 public:
  explicit particle_booster_graph_data(const cuda_kernels::particle_booster_data* d = nullptr) : data(d) {}
  const cuda_kernels::particle_booster_data* data;
};

class particle_texture_graph_data : public particle_graph_data<particle_data_type::cuda_texture> {
 public:
  explicit particle_texture_graph_data(const cuda_kernels::particle_texture_data* d = nullptr) : data(d) {}
  const cuda_kernels::particle_texture_data* data;
};

// A primitive's surface and, when it has one, its texture's data.
class particle_primitive_graph_data : public particle_graph_data<particle_data_type::cuda_primitive> {
 public:
  explicit particle_primitive_graph_data(const cuda_kernels::cuda_primitive* p = nullptr,
                                         const cuda_kernels::particle_texture_data* t = nullptr)
      : primitive(p), texture_data(t) {}
  const cuda_kernels::cuda_primitive* primitive;
  const cuda_kernels::particle_texture_data* texture_data;
};

// Frees the pool's device arrays: id -1, capacity 0, every array null.
void release_particle_cluster(cuda_kernels::particle_cluster& cluster);

}  // namespace oxel::physics::particle
