#pragma once

#include <cstdint>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "platform/cuda/gl_interop.h"

// The host entry points of the particle kernels: the only way module code
// launches one. Each launches on the default stream and returns without
// waiting; a launch the runtime refuses is skipped without a word.
namespace cuda_kernels {

// Registers the kernel image of the particle kernels (done once, before
// main); answers whether the table is registered.
bool register_cuda_kernels();

// Selection of a processing module's path: an alive particle is selected
// when its branch bits equal one of the masks.
void particle_processing_module_pre_process_entry_point(const particle_cluster& cluster, const std::uint32_t* masks,
                                                        std::int32_t mask_count, std::int32_t n, float dt);
// The conditions are copied to the device for the launch (none when the
// copy cannot be made).
void particle_conditions_module_apply_entry_point(const particle_cluster& cluster,
                                                  const parameter_conditions& conditions, std::int32_t n, float dt);

// Ages the pool, then, when `count` > 0, births up to `count` particles in
// free slots (the k-th birth starts its random state at seed + k).
void particle_emitter_entry_point(const particle_cluster& cluster, const particle_emit_rules& rules,
                                  std::uint32_t seed, std::int32_t count, std::int32_t n, float dt,
                                  std::int32_t* counter);

// The continuous spawner: requests from the source cluster's active
// particles, then the pool aged, then the requests born into its free slots
// (a counter for the three launches, nothing when it cannot be had).
void particle_continuous_spawner_entry_point(const particle_cluster& source, const particle_cluster& pool,
                                             const particle_cluster& requests,
                                             const particle_continuous_spawner_data& data,
                                             const particle_emit_rules& rules, std::int32_t source_n,
                                             std::int32_t pool_n, float dt);

// The sources' texel kernels on a registered pixel buffer, 16 x 16 texels a
// block (nothing for a null resource, no texel or a record without a
// count; a failed map, pointer or unmap call prints its "ERROR CUDA" line).
// The depth one runs only in filter mode 3; the primitive one copies the
// 3 x 4 world transform to the device for the launch.
void particle_texture_source_init_texture_data_entry_point(platform::cuda::graphics_resource resource,
                                                           const particle_texture_data& data,
                                                           const particle_texture_filter_data& filter);
void particle_depth_texture_source_init_texture_data_entry_point(platform::cuda::graphics_resource resource,
                                                                 const particle_texture_data& data,
                                                                 const particle_texture_filter_data& filter);
void particle_primitive_source_init_texture_data_entry_point(platform::cuda::graphics_resource resource,
                                                             const particle_texture_data& data,
                                                             const float transform[12]);

// The locators place the particles born in this step.
void particle_point_locator_locate_entry_point(const particle_cluster& cluster, float3 p);
void particle_segment_locator_locate_entry_point(const particle_cluster& cluster, float3 p1, float3 p2);
void particle_plane_locator_locate_entry_point(const particle_cluster& cluster,
                                               const particle_finite_plane_descriptor& plane);
void particle_sphere_locator_locate_entry_point(const particle_cluster& cluster, float3 center, float radius);
void particle_mouse_locator_locate_entry_point(const particle_cluster& cluster, float3 pointer, float radius);
void particle_texture_locator_locate_entry_point(const particle_cluster& cluster, const particle_texture_data& data,
                                                 std::int32_t texture_mode, float max_velocity);
void particle_primitive_locator_locate_entry_point(const particle_cluster& cluster, const cuda_primitive& primitive);

// The forces change the velocities (the vortex the positions) of the
// active particles of a cluster.
void particle_gravity_force_apply_entry_point(const particle_cluster& cluster, float3 gravity, std::int32_t n,
                                              float dt);
void particle_friction_force_apply_entry_point(const particle_cluster& cluster, float friction, std::int32_t n,
                                               float dt);
void particle_chaos_force_apply_entry_point(const particle_cluster& cluster, float3 chaos, std::int32_t n,
                                            std::int32_t steps, float step_duration);
void particle_radial_force_apply_entry_point(const particle_cluster& cluster, const particle_radial_force_data& data,
                                             std::int32_t n, float dt);
void particle_vortex_force_apply_entry_point(const particle_cluster& cluster, float3 center, float3 axis,
                                             float inflow, float axial_falloff, float radial_falloff, float3 row0,
                                             float3 row1, float3 row2, std::int32_t n, float dt);
void particle_flow_field_force_apply_entry_point(const particle_cluster& cluster, const particle_texture_data& data,
                                                 std::int32_t neighbor_distance, float force_factor,
                                                 const particle_finite_plane_descriptor& plane, std::int32_t n,
                                                 float dt);
void particle_colorizer_apply_entry_point(const particle_cluster& cluster, const float3_interpolator& color,
                                          std::int32_t n, float dt);

// The collisions bounce the particles whose last step hit and mark every
// tested particle's branch bit.
void particle_plane_collision_collide_entry_point(const particle_cluster& cluster,
                                                  const particle_infinite_plane_descriptor& plane, float energy_lost,
                                                  std::int32_t n, float dt);
void particle_primitive_collision_collide_entry_point(const particle_cluster& cluster,
                                                      const cuda_primitive& primitive, std::int32_t mode,
                                                      float energy_lost, std::int32_t n, float dt);

// The render kernels write the vertices of a cluster into a registered GL
// vertex buffer from `vertex_offset` on (map, launch, unmap; a failed map
// draws nothing for that cluster, without a message). The booster and the
// lights are host records copied for the launch.
void particle_point_renderer_render_entry_point(platform::cuda::graphics_resource resource,
                                                const particle_booster_data* booster,
                                                const particle_cluster& cluster, std::int32_t n,
                                                std::int32_t vertex_offset,
                                                const std::vector<particle_light_data>& lights, float dt);
void particle_trail_renderer_render_entry_point(platform::cuda::graphics_resource resource,
                                                const particle_booster_data* booster,
                                                const particle_cluster& cluster, std::int32_t n,
                                                std::int32_t vertex_offset, float dt);
void particle_sprite_renderer_render_entry_point(platform::cuda::graphics_resource resource,
                                                 const particle_sprite_data* sprite_slots,
                                                 const particle_booster_data* booster,
                                                 const particle_cluster& cluster, std::int32_t n,
                                                 std::int32_t vertex_offset, float velocity_rotation, float dt,
                                                 const particle_sprite_render_transformation& transformation);

// The value a parked vertex takes in x, y and z: far out of any view.
constexpr float parked_coordinate = -1000000000.0f;

}  // namespace cuda_kernels
