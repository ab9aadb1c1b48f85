/*
 * Names the values that travel on particle links, joins pool lists that arrive at one input, and
 * gives a pool's device memory back. Joining works on descriptors alone and touches no device
 * array, whereas releasing frees the arrays through the descriptor it is handed.
 */
#include "oxel/physics/particle/particle_data.h"

#include <algorithm>

#include "kernels/cuda/device_buffers.h"

namespace oxel::physics::particle {

std::string get_particle_data_type_name(std::int64_t type_id) {
  switch (type_id) {
    case particle_data_type::particle_class: return "Particle Class";
    case particle_data_type::particle_cluster: return "Particle Cluster";
    case particle_data_type::booster_data: return "Booster Data";
    case particle_data_type::cuda_texture: return "CUDA Texture";
    case particle_data_type::cuda_primitive: return "CUDA Primitive";
    default: return "Invalid";
  }
}

std::shared_ptr<graph::graph_data> particle_cluster_graph_data::merge(const std::shared_ptr<graph::graph_data>& other) {
  // A null value or one of another type goes to the base class. Past this line the type id has
  // been checked, which is what makes the static_cast below valid.
  if (!other || other->get_type() != particle_data_type::particle_cluster) return graph_data::merge(other);
  // The held value may be a producer's published list: it is never changed.
  auto joined = std::make_shared<particle_cluster_graph_data>(clusters);
  for (const cuda_kernels::particle_cluster& c : static_cast<const particle_cluster_graph_data&>(*other).clusters) {
    // The search covers the joined list as it grows, so an id repeated within the other list is
    // also added once: ids 1, 2 joined with 2, 3, 3 give 1, 2, 3.
    const bool held = std::any_of(joined->clusters.begin(), joined->clusters.end(),
                                  [&](const cuda_kernels::particle_cluster& h) { return h.id == c.id; });
    if (!held) joined->clusters.push_back(c);
  }
  return joined;
}

void release_particle_cluster(cuda_kernels::particle_cluster& c) {
  using cuda_kernels::free_device_buffer;
  // The id is unsigned, so -1 is stored as 4294967295. Just this descriptor is reset: copies of
  // it, such as those on links, keep the old addresses and must not be used afterwards.
  c.id = static_cast<std::uint32_t>(-1);
  c.capacity = 0;
  free_device_buffer(c.selected);
  free_device_buffer(c.random_state);
  free_device_buffer(c.branch_bits);
  free_device_buffer(c.branch_bit_count);
  free_device_buffer(c.position);
  free_device_buffer(c.previous_position);
  free_device_buffer(c.velocity);
  free_device_buffer(c.life);
  free_device_buffer(c.lifetime);
  free_device_buffer(c.channel);
  free_device_buffer(c.mass);
  free_device_buffer(c.color);
  free_device_buffer(c.alpha);
  free_device_buffer(c.sprite_index);
  free_device_buffer(c.size);
  free_device_buffer(c.rotation_axis);
  free_device_buffer(c.rotation_angle);
}

}  // namespace oxel::physics::particle
