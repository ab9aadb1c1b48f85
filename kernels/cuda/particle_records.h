#pragma once

#include <cstddef>
#include <cstdint>

// The records that cross from host to kernels, byte for byte as both sides
// read them. Device arrays are plain pointers: on this host device memory is
// host memory, and a pointer takes the 8 bytes a device address takes.
namespace cuda_kernels {

struct float3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct uchar4 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
};

// The values of `interpolation`, the course a value takes over a particle's
// life (the editor's choice list in this order).
enum interpolation_mode : std::uint32_t {
  interpolation_none = 1,        // the value is `min`
  interpolation_random = 2,      // drawn once at birth between `min` and `max`
  interpolation_linear = 3,      // from `min` at birth to `max` at death
  interpolation_strobe = 4,      // `param` intervals showing `min` and `max` in turn
  interpolation_sinusoidal = 5,  // `param` sine periods between `min` and `max`
};

struct float_interpolator {
  float value = 0.0f;
  float min = 0.0f;
  float max = 0.0f;
  std::uint32_t interpolation = interpolation_linear;
  float param = 1.0f;
};

struct float3_interpolator {
  float3 value;
  float3 min;
  float3 max;
  std::uint32_t interpolation = interpolation_linear;
  float param = 1.0f;
};

// One particle pool: its owner's module id, its slot count and one device
// array per particle property (particle i is slot i of each).
struct particle_cluster {
  std::uint32_t id = 0;
  std::int32_t capacity = 0;
  std::uint8_t* selected = nullptr;
  std::uint32_t* random_state = nullptr;
  std::uint32_t* branch_bits = nullptr;
  std::uint8_t* branch_bit_count = nullptr;
  float3* position = nullptr;
  float3* previous_position = nullptr;
  float3* velocity = nullptr;
  float* life = nullptr;
  float* lifetime = nullptr;
  std::uint8_t* channel = nullptr;
  float* mass = nullptr;
  float3_interpolator* color = nullptr;
  float_interpolator* alpha = nullptr;
  std::uint8_t* sprite_index = nullptr;
  float_interpolator* size = nullptr;
  float3_interpolator* rotation_axis = nullptr;
  float_interpolator* rotation_angle = nullptr;
};

// What every new particle is born from.
struct particle_emit_rules {
  std::uint8_t channel = 0;
  float lifetime[2] = {0.0f, 0.0f};
  float mass[2] = {0.0f, 0.0f};
  // 0: the spherical blaster, from the angle and speed ranges below.
  std::uint32_t velocity_mode = 0;
  float theta[2] = {0.0f, 0.0f};
  float phi[2] = {0.0f, 0.0f};
  float velocity[2] = {0.0f, 0.0f};
  std::uint8_t sprite_index[2] = {0, 0};
  float_interpolator size;
  float3_interpolator color;
  float_interpolator alpha;
  float3_interpolator rotation_axis;
  float_interpolator rotation_angle;
};

struct particle_continuous_spawner_data {
  float probability = 0.0f;
  std::int32_t spawn_min = 0;
  std::int32_t spawn_max = 0;
  float inherit_velocity = 0.0f;
  std::uint8_t kill_on_spawn = 0;
};

struct particle_texture_data {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  uchar4* colors = nullptr;
  float3* positions = nullptr;
  std::uint32_t* valid_count = nullptr;
  std::uint32_t* valid_indices = nullptr;
};

struct particle_texture_filter_data {
  std::uint32_t mode = 0;
  float3 low;
  float3 high;
  float distance = 0.0f;
  float depth_min = 0.0f;
  float depth_max = 0.0f;
};

struct particle_finite_plane_descriptor {
  float3 p1;
  float3 p2;
  float3 p3;
};

struct particle_infinite_plane_descriptor {
  float3 point;
  float3 normal;
};

// One triangle of a primitive's surface; the unnamed bytes stay zero.
struct cuda_triangle {
  float3 a;
  float3 b;
  float3 c;
  std::uint8_t reserved0[28] = {};
  float3 normal;
  std::uint8_t reserved1[4] = {};
};

struct cuda_primitive {
  std::uint32_t triangle_count = 0;
  cuda_triangle* triangles = nullptr;
  float3 bounding_center;
  float bounding_radius = 0.0f;
};

struct parameter_condition {
  std::uint32_t conditional_property = 0;
  std::uint32_t conditional_statement_type = 0;
  float input = 0.0f;
  float low_value = 0.0f;
  float high_value = 1.0f;
};

struct parameter_conditions {
  std::uint32_t count = 0;
  parameter_condition* conditions = nullptr;
  std::uint32_t verify_conditions_mode = 0;
};

struct particle_radial_force_data {
  std::uint32_t force_data_mode = 0;
  float3 force_data_epicenter;
  std::uint32_t force_data_primitive_id = 0;
  float force_data_radius = 0.0f;
  float force_data_amplitude = 0.0f;
};

struct particle_booster_data {
  std::uint32_t color_modifier = 0;
  float3 color_value;
  std::uint32_t alpha_modifier = 0;
  float alpha_value = 0.0f;
  std::uint32_t size_modifier = 0;
  float size_value = 0.0f;
};

struct particle_light_data {
  float3 position;
  float3 base_color;
  float3 color;
  float intensity = 0.0f;
};

struct particle_sprite_data {
  std::int32_t sheet_width = 0;
  std::int32_t sheet_height = 0;
  std::int32_t frame_width = 0;
  std::int32_t frame_height = 0;
  std::int32_t frame_count = 0;
};

struct particle_sprite_render_transformation {
  float m[16] = {};
};

struct particle_point_render_data {
  float r, g, b, a, x, y, z;
};
using particle_trail_render_data = particle_point_render_data;

struct particle_sprite_render_data {
  float r, g, b, a, s, t, layer, x, y, z;
};

// Four histograms of 256 bins (device arrays) and the picture size they
// were made for.
struct color_correction_histogram {
  std::uint32_t* luminance = nullptr;
  std::uint32_t* red = nullptr;
  std::uint32_t* green = nullptr;
  std::uint32_t* blue = nullptr;
  std::uint64_t reserved[2] = {0, 0};
  std::int32_t width = 0;
  std::int32_t height = 0;
};

}  // namespace cuda_kernels
