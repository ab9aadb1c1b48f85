// The records' layout is shared with the kernels byte for byte: any change of
// a size or an offset here breaks them, so the build checks each one.
#include <cstddef>

#include "kernels/cuda/particle_records.h"

namespace cuda_kernels {
namespace {

// Fixes the memory layout of the records from particle_records.h at compile time and produces no
// code to run. Each group states a record's total size, then the offsets of fields inside it, and
// the size catches bytes added at the tail that no offset would show. Alignment is stated for the
// records that hold 8-byte pointers and for a few others. The macro turns one field into one
// static_assert whose message names record and field. A deliberate layout change has to be made
// here, in the header and in the kernels together.
#define OXEL_CHECK_FIELD(record, field, offset) \
  static_assert(offsetof(record, field) == (offset), #record "::" #field " moved")

// Three packed floats with no fourth lane: at 16 bytes or a wider alignment, nearly every offset
// below that follows a float3 would shift.
static_assert(sizeof(float3) == 12 && alignof(float3) == 4);
// The records hold uchar4 only behind a pointer, so its size sets the stride of the pixel arrays
// and not a record offset.
static_assert(sizeof(uchar4) == 4);

// Five 4-byte fields without padding. This record and the next are embedded by value in
// particle_emit_rules, so growth here also moves the fields there.
static_assert(sizeof(float_interpolator) == 20);
OXEL_CHECK_FIELD(float_interpolator, min, 4);
OXEL_CHECK_FIELD(float_interpolator, max, 8);
OXEL_CHECK_FIELD(float_interpolator, interpolation, 12);
OXEL_CHECK_FIELD(float_interpolator, param, 16);
// Three float3 make 36 bytes, then the mode at 36 and `param` at 40 end the record at 44.
static_assert(sizeof(float3_interpolator) == 44);
OXEL_CHECK_FIELD(float3_interpolator, min, 12);
OXEL_CHECK_FIELD(float3_interpolator, max, 24);
OXEL_CHECK_FIELD(float3_interpolator, interpolation, 36);
OXEL_CHECK_FIELD(float3_interpolator, param, 40);

// Two 4-byte fields fill the first 8 bytes, so the 17 pointers start aligned without padding: 8 +
// 17 * 8 = 144. Swapping two pointers keeps that size, so only the offsets reveal it.
static_assert(sizeof(particle_cluster) == 144 && alignof(particle_cluster) == 8);
OXEL_CHECK_FIELD(particle_cluster, capacity, 4);
OXEL_CHECK_FIELD(particle_cluster, selected, 8);
OXEL_CHECK_FIELD(particle_cluster, random_state, 16);
OXEL_CHECK_FIELD(particle_cluster, branch_bits, 24);
OXEL_CHECK_FIELD(particle_cluster, branch_bit_count, 32);
OXEL_CHECK_FIELD(particle_cluster, position, 40);
OXEL_CHECK_FIELD(particle_cluster, previous_position, 48);
OXEL_CHECK_FIELD(particle_cluster, velocity, 56);
OXEL_CHECK_FIELD(particle_cluster, life, 64);
OXEL_CHECK_FIELD(particle_cluster, lifetime, 72);
OXEL_CHECK_FIELD(particle_cluster, channel, 80);
OXEL_CHECK_FIELD(particle_cluster, mass, 88);
OXEL_CHECK_FIELD(particle_cluster, color, 96);
OXEL_CHECK_FIELD(particle_cluster, alpha, 104);
OXEL_CHECK_FIELD(particle_cluster, sprite_index, 112);
OXEL_CHECK_FIELD(particle_cluster, size, 120);
OXEL_CHECK_FIELD(particle_cluster, rotation_axis, 128);
OXEL_CHECK_FIELD(particle_cluster, rotation_angle, 136);

// No pointers, hence alignment 4. Padding appears twice: 3 bytes after the one-byte `channel`, and
// 2 after `sprite_index`, whose two bytes end at 50 while `size` needs 52.
static_assert(sizeof(particle_emit_rules) == 200 && alignof(particle_emit_rules) == 4);
OXEL_CHECK_FIELD(particle_emit_rules, lifetime, 4);
OXEL_CHECK_FIELD(particle_emit_rules, mass, 12);
OXEL_CHECK_FIELD(particle_emit_rules, velocity_mode, 20);
OXEL_CHECK_FIELD(particle_emit_rules, theta, 24);
OXEL_CHECK_FIELD(particle_emit_rules, phi, 32);
OXEL_CHECK_FIELD(particle_emit_rules, velocity, 40);
OXEL_CHECK_FIELD(particle_emit_rules, sprite_index, 48);
OXEL_CHECK_FIELD(particle_emit_rules, size, 52);
OXEL_CHECK_FIELD(particle_emit_rules, color, 72);
OXEL_CHECK_FIELD(particle_emit_rules, alpha, 116);
OXEL_CHECK_FIELD(particle_emit_rules, rotation_axis, 136);
OXEL_CHECK_FIELD(particle_emit_rules, rotation_angle, 180);

// The one-byte `kill_on_spawn` at 16 is followed by 3 bytes of tail padding, which gives 20.
static_assert(sizeof(particle_continuous_spawner_data) == 20);
OXEL_CHECK_FIELD(particle_continuous_spawner_data, inherit_velocity, 12);
OXEL_CHECK_FIELD(particle_continuous_spawner_data, kill_on_spawn, 16);

// `valid_count` is a pointer like the arrays: the texel kernels raise it atomically, and the
// record itself is only copied.
static_assert(sizeof(particle_texture_data) == 40 && alignof(particle_texture_data) == 8);
OXEL_CHECK_FIELD(particle_texture_data, colors, 8);
OXEL_CHECK_FIELD(particle_texture_data, positions, 16);
OXEL_CHECK_FIELD(particle_texture_data, valid_count, 24);
OXEL_CHECK_FIELD(particle_texture_data, valid_indices, 32);

static_assert(sizeof(particle_texture_filter_data) == 40);
OXEL_CHECK_FIELD(particle_texture_filter_data, low, 4);
OXEL_CHECK_FIELD(particle_texture_filter_data, high, 16);
OXEL_CHECK_FIELD(particle_texture_filter_data, distance, 28);
OXEL_CHECK_FIELD(particle_texture_filter_data, depth_min, 32);
OXEL_CHECK_FIELD(particle_texture_filter_data, depth_max, 36);

// Three float3 points in a row; only the total is stated.
static_assert(sizeof(particle_finite_plane_descriptor) == 36);
static_assert(sizeof(particle_infinite_plane_descriptor) == 24);
OXEL_CHECK_FIELD(particle_infinite_plane_descriptor, normal, 12);

// The corners end at 36 and 28 reserved bytes carry the normal to 64; 4 more after it make 80.
// Dropping the reserved bytes would move the normal and the stride of the triangle array.
static_assert(sizeof(cuda_triangle) == 80);
OXEL_CHECK_FIELD(cuda_triangle, normal, 64);
// The 4-byte count is followed by 4 bytes of padding so that the pointer lands on 8.
static_assert(sizeof(cuda_primitive) == 32 && alignof(cuda_primitive) == 8);
OXEL_CHECK_FIELD(cuda_primitive, triangles, 8);
OXEL_CHECK_FIELD(cuda_primitive, bounding_center, 16);
OXEL_CHECK_FIELD(cuda_primitive, bounding_radius, 28);

static_assert(sizeof(parameter_condition) == 20);
OXEL_CHECK_FIELD(parameter_condition, input, 8);
OXEL_CHECK_FIELD(parameter_condition, high_value, 16);
// Padded at both ends of the pointer: 4 bytes after `count`, and 4 after the mode at 16 to round
// 20 up to 24.
static_assert(sizeof(parameter_conditions) == 24 && alignof(parameter_conditions) == 8);
OXEL_CHECK_FIELD(parameter_conditions, conditions, 8);
OXEL_CHECK_FIELD(parameter_conditions, verify_conditions_mode, 16);

// The epicenter occupies 4 to 16, so the primitive id follows it directly.
static_assert(sizeof(particle_radial_force_data) == 28);
OXEL_CHECK_FIELD(particle_radial_force_data, force_data_primitive_id, 16);
OXEL_CHECK_FIELD(particle_radial_force_data, force_data_amplitude, 24);

static_assert(sizeof(particle_booster_data) == 32);
OXEL_CHECK_FIELD(particle_booster_data, alpha_modifier, 16);
OXEL_CHECK_FIELD(particle_booster_data, size_value, 28);

static_assert(sizeof(particle_light_data) == 40);
OXEL_CHECK_FIELD(particle_light_data, color, 24);
OXEL_CHECK_FIELD(particle_light_data, intensity, 36);

// These four hold nothing but 4-byte values, so the size is the field count times four: 5, 16, 7
// and 10 of them.
static_assert(sizeof(particle_sprite_data) == 20);
static_assert(sizeof(particle_sprite_render_transformation) == 64);
static_assert(sizeof(particle_point_render_data) == 28);
static_assert(sizeof(particle_sprite_render_data) == 40);

// Four pointers take 32 bytes and the two reserved 64-bit words 16 more, which puts `width` at 48.
static_assert(sizeof(color_correction_histogram) == 56 && alignof(color_correction_histogram) == 8);
OXEL_CHECK_FIELD(color_correction_histogram, blue, 24);
OXEL_CHECK_FIELD(color_correction_histogram, width, 48);
OXEL_CHECK_FIELD(color_correction_histogram, height, 52);

#undef OXEL_CHECK_FIELD

}  // namespace
}  // namespace cuda_kernels
