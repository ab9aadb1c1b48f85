#pragma once

#include <cmath>
#include <cstdint>

#include "kernels/cuda/particle_device.h"
#include "kernels/cuda/particle_records.h"

// The per-particle work of the forces, the colorizer and the collisions: one
// call per particle index, each touching only its own particle. Built from
// the launch's parameter block in the order of the kernel's parameters; each
// keeps its own copy of the cluster so that its pointers stay in registers.
namespace cuda_kernels::motion {

template <class T>
const T& param(void* const* params, int index) {
  return *static_cast<const T*>(params[index]);
}

inline float dot(const float3& a, const float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float3 sub(const float3& a, const float3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float3 add(const float3& a, const float3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline float3 scale(const float3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float norm(const float3& a) { return std::sqrt(dot(a, a)); }

// (cluster, gravity, n, dt)
struct gravity_apply {
  const particle_cluster c;
  float3 g;
  std::int32_t n;
  float dt;
  explicit gravity_apply(void* const* p)
      : c(param<particle_cluster>(p, 0)), g(param<float3>(p, 1)), n(param<std::int32_t>(p, 2)), dt(param<float>(p, 3)) {}
  void operator()(std::int32_t i) const {
    if (i >= n || !particle_active(c, i)) return;
    c.velocity[i] = add(c.velocity[i], scale(g, c.mass[i] * dt));
  }
};

// (cluster, friction, n, dt)
struct friction_apply {
  const particle_cluster c;
  float friction;
  std::int32_t n;
  float dt;
  explicit friction_apply(void* const* p)
      : c(param<particle_cluster>(p, 0)),
        friction(param<float>(p, 1)),
        n(param<std::int32_t>(p, 2)),
        dt(param<float>(p, 3)) {}
  void operator()(std::int32_t i) const {
    if (i >= n || !particle_active(c, i)) return;
    const float k = friction * dt;
    float3& v = c.velocity[i];
    v = {v.x - k * v.x, v.y - k * v.y, v.z - k * v.z};
  }
};

// (cluster, chaos, n, ticks, tick length): one random kick per tick.
struct chaos_apply {
  const particle_cluster c;
  float3 chaos;
  std::int32_t n;
  std::int32_t ticks;
  float tick;
  explicit chaos_apply(void* const* p)
      : c(param<particle_cluster>(p, 0)),
        chaos(param<float3>(p, 1)),
        n(param<std::int32_t>(p, 2)),
        ticks(param<std::int32_t>(p, 3)),
        tick(param<float>(p, 4)) {}
  void operator()(std::int32_t i) const {
    if (i >= n || !particle_active(c, i)) return;
    const float3 k = scale(chaos, tick);
    for (std::int32_t t = 0; t < ticks; ++t) {
      // Each tick starts its draws again from the stored state.
      particle_random r(c.random_state[i]);
      const float u1 = r.next();
      const float u2 = r.next();
      const float u3 = r.next();
      float3& v = c.velocity[i];
      v = {v.x + k.x * (2.0f * u1 - 1.0f), v.y + k.y * (2.0f * u2 - 1.0f), v.z + k.z * (2.0f * u3 - 1.0f)};
      c.random_state[i] = r.state();
    }
  }
};

// (cluster, radial data, n, dt): a push falling from the amplitude at the
// epicentre to nothing at the radius.
struct radial_apply {
  const particle_cluster c;
  particle_radial_force_data data;
  std::int32_t n;
  float dt;
  explicit radial_apply(void* const* p)
      : c(param<particle_cluster>(p, 0)),
        data(param<particle_radial_force_data>(p, 1)),
        n(param<std::int32_t>(p, 2)),
        dt(param<float>(p, 3)) {}
  void operator()(std::int32_t i) const {
    if (i >= n || !particle_active(c, i)) return;
    const float3 d = sub(c.position[i], data.force_data_epicenter);
    const float dist = norm(d);
    const float f = 1.0f - dist / data.force_data_radius;
    // Not a number counts as outside; at the epicentre there is no direction.
    if (!(f > 0.0f) || dist == 0.0f) return;
    const float k = data.force_data_amplitude * f;
    const float m = c.mass[i] * dt;
    const float3 dir = scale(d, 1.0f / dist);
    c.velocity[i] = add(c.velocity[i], scale(scale(dir, k), m));
  }
};

// (cluster, centre, axis, inflow, axial fall-off, radial fall-off, three
// matrix rows, n, dt): turns positions about the axis.
struct vortex_apply {
  const particle_cluster c;
  float3 center;
  float3 axis;
  float inflow;
  float axial_falloff;
  float radial_falloff;
  float3 row0, row1, row2;
  std::int32_t n;
  float dt;
  explicit vortex_apply(void* const* p)
      : c(param<particle_cluster>(p, 0)),
        center(param<float3>(p, 1)),
        axis(param<float3>(p, 2)),
        inflow(param<float>(p, 3)),
        axial_falloff(param<float>(p, 4)),
        radial_falloff(param<float>(p, 5)),
        row0(param<float3>(p, 6)),
        row1(param<float3>(p, 7)),
        row2(param<float3>(p, 8)),
        n(param<std::int32_t>(p, 9)),
        dt(param<float>(p, 10)) {}
  void operator()(std::int32_t i) const {
    if (i >= n || !(c.life[i] > 0.0f) || c.selected[i] == 0) return;
    const float3 d = sub(c.position[i], center);
    const float h = dot(axis, d);
    const float3 r = sub(d, scale(axis, h));
    const float rho = norm(r);
    const float ha = h * axial_falloff;
    const float rr = rho * radial_falloff;
    const float w = 1.0f / (1.0f + ha * ha + rr * rr);
    const float3 turned{dot(row0, d), dot(row1, d), dot(row2, d)};
    const float3 delta = sub(sub(turned, d), scale(r, inflow * dt));
    c.position[i] = add(c.position[i], scale(delta, w));
  }
};

// (cluster, texture data, neighbour distance, force factor, plane, n, dt):
// the texture's red and green steer along the plane's two axes.
struct flow_field_apply {
  const particle_cluster c;
  particle_texture_data texture;
  std::int32_t neighbors;
  float factor;
  particle_finite_plane_descriptor plane;
  std::int32_t n;
  float dt;
  explicit flow_field_apply(void* const* p)
      : c(param<particle_cluster>(p, 0)),
        texture(param<particle_texture_data>(p, 1)),
        neighbors(param<std::int32_t>(p, 2)),
        factor(param<float>(p, 3)),
        plane(param<particle_finite_plane_descriptor>(p, 4)),
        n(param<std::int32_t>(p, 5)),
        dt(param<float>(p, 6)) {}
  void operator()(std::int32_t i) const {
    if (i >= n || !particle_active(c, i) || texture.colors == nullptr) return;
    const float3 d = sub(c.position[i], plane.p1);
    const float3 e1 = sub(plane.p3, plane.p1);
    const float3 e2 = sub(plane.p2, plane.p1);
    const float a = dot(e1, e1);
    const float b = dot(e1, e2);
    const float cc = dot(e1, d);
    const float e = dot(e2, e2);
    const float f = dot(e2, d);
    const float det = a * e - b * b;
    // Points on one line span no plane: no mapping, no push.
    if (det == 0.0f) return;
    const float g = 1.0f / det;
    const float u = g * (e * cc - b * f);
    const float v = g * (a * f - b * cc);
    const auto w = static_cast<std::int64_t>(texture.width);
    const auto h = static_cast<std::int64_t>(texture.height);
    const float fx = static_cast<float>(w) * u;
    const float fy = static_cast<float>(h) * v;
    if (!(fx > -1.0f && fx < static_cast<float>(w)) || !(fy > -1.0f && fy < static_cast<float>(h))) return;
    const auto x = static_cast<std::int64_t>(fx);
    const auto y = static_cast<std::int64_t>(fy);
    if (x < 0 || x >= w || y < 0 || y >= h) return;
    float3 sum{};
    int count = 0;
    for (std::int64_t r = y - neighbors; r <= y + neighbors; ++r) {
      if (r < 0 || r >= h) continue;
      for (std::int64_t k = x - neighbors; k <= x + neighbors; ++k) {
        if (k < 0 || k >= w) continue;
        const uchar4 t = texture.colors[r * w + k];
        const float tx = (static_cast<float>(t.r) - 127.0f) / 255.0f;
        const float ty = (static_cast<float>(t.g) - 127.0f) / 255.0f;
        sum = add(sum, add(scale(e1, tx), scale(e2, ty)));
        ++count;
      }
    }
    if (count == 0) return;
    const float3 push = scale(scale(scale(sum, 1.0f / static_cast<float>(count)), dt), factor);
    c.velocity[i] = add(c.velocity[i], push);
  }
};

// (cluster, interpolator, n, dt): the particle's colour follows the
// interpolator from now on.
struct colorizer_apply {
  const particle_cluster c;
  float3_interpolator color;
  std::int32_t n;
  explicit colorizer_apply(void* const* p)
      : c(param<particle_cluster>(p, 0)), color(param<float3_interpolator>(p, 1)), n(param<std::int32_t>(p, 2)) {}
  void operator()(std::int32_t i) const {
    if (i >= n || !particle_active(c, i)) return;
    c.color[i] = color;
  }
};

// The collision's bit for this branch level: set when the particle went
// through, clear when it hit; past 32 levels only the count moves.
inline void mark_branch(const particle_cluster& c, std::int32_t i, bool hit) {
  const std::uint8_t d = c.branch_bit_count[i];
  c.branch_bit_count[i] = static_cast<std::uint8_t>(d + 1);
  if (d > 31) return;
  if (hit) c.branch_bits[i] &= ~(1u << d);
  else c.branch_bits[i] |= 1u << d;
}

// The speed kept along the mirrored step (the step itself when it has no length).
inline float3 bounce_along(const float3& mirrored, const float3& v, float k) {
  const float len = norm(mirrored);
  if (len == 0.0f) return {0.0f, 0.0f, 0.0f};
  return scale(mirrored, norm(v) / len * k);
}

// (cluster, plane, energy lost, n, dt)
struct plane_collide {
  const particle_cluster c;
  particle_infinite_plane_descriptor plane;
  float energy_lost;
  std::int32_t n;
  explicit plane_collide(void* const* p)
      : c(param<particle_cluster>(p, 0)),
        plane(param<particle_infinite_plane_descriptor>(p, 1)),
        energy_lost(param<float>(p, 2)),
        n(param<std::int32_t>(p, 3)) {}
  void operator()(std::int32_t i) const {
    if (i >= n || !particle_active(c, i)) return;
    const float k = 1.0f + energy_lost / -100.0f;
    const float3& nn = plane.normal;
    const float a = dot(nn, sub(c.previous_position[i], plane.point));
    const float b = dot(nn, sub(c.position[i], plane.point));
    const bool hit = a == 0.0f || b == 0.0f || a * b < 0.0f;
    if (hit) {
      c.position[i] = c.previous_position[i];
      const float3 v = c.velocity[i];
      c.velocity[i] = scale(sub(v, scale(nn, 2.0f * dot(nn, v))), k);
    }
    mark_branch(c, i, hit);
  }
};

// (cluster, primitive, mode, energy lost, n, dt): 0 the faces, 1 the
// bounding sphere, any other mode tests nothing.
struct primitive_collide {
  const particle_cluster c;
  cuda_primitive primitive;
  std::int32_t mode;
  float energy_lost;
  std::int32_t n;
  explicit primitive_collide(void* const* p)
      : c(param<particle_cluster>(p, 0)),
        primitive(param<cuda_primitive>(p, 1)),
        mode(param<std::int32_t>(p, 2)),
        energy_lost(param<float>(p, 3)),
        n(param<std::int32_t>(p, 4)) {}

  bool faces(std::int32_t i, float k) const {
    bool hit = false;
    for (std::uint32_t t = 0; t < primitive.triangle_count; ++t) {
      const cuda_triangle& tri = primitive.triangles[t];
      const float3 prev = c.previous_position[i];
      const float3 pos = c.position[i];
      const float3 s = sub(pos, prev);
      const float3& nn = tri.normal;
      const float3 g = scale(add(add(tri.a, tri.b), tri.c), 1.0f / 3.0f);
      const float a = dot(nn, sub(prev, g));
      const float b = dot(nn, sub(pos, g));
      const float e = dot(nn, s);
      if (e == 0.0f) continue;
      const float tt = dot(nn, sub(tri.b, pos)) / e;
      const bool on_plane = a == 0.0f || b == 0.0f;
      if (!((tt >= 0.0f && tt <= 1.0f) || on_plane || a * b < 0.0f)) continue;
      const float3 x = add(pos, scale(s, tt));
      const float3 e1 = sub(tri.c, tri.a);
      const float3 e2 = sub(tri.b, tri.a);
      const float3 w = sub(x, tri.a);
      const float pp = dot(e1, e1);
      const float q = dot(e1, e2);
      const float r = dot(e1, w);
      const float m = dot(e2, e2);
      const float o = dot(e2, w);
      const float gg = 1.0f / (m * pp - q * q);
      const float alpha = gg * (m * r - q * o);
      const float beta = gg * (pp * o - q * r);
      const bool inside = alpha >= 0.0f && beta >= 0.0f && alpha + beta <= 1.0f;
      if (!inside && !on_plane) continue;
      c.position[i] = prev;
      const float3 mirrored = sub(s, scale(nn, 2.0f * dot(nn, s)));
      c.velocity[i] = bounce_along(mirrored, c.velocity[i], k);
      hit = true;
    }
    return hit;
  }

  bool sphere(std::int32_t i, float k) const {
    const float3 prev = c.previous_position[i];
    const float3 pos = c.position[i];
    const float rho = primitive.bounding_radius;
    const float3 from_center = sub(pos, primitive.bounding_center);
    if (!(norm(sub(prev, primitive.bounding_center)) >= rho && norm(from_center) < rho)) return false;
    const float3 s = sub(pos, prev);
    const float len = norm(from_center);
    float3 mirrored = s;
    if (len > 0.0f) {
      const float3 nn = scale(from_center, 1.0f / len);
      mirrored = sub(s, scale(nn, 2.0f * dot(nn, s)));
    }
    c.velocity[i] = bounce_along(mirrored, c.velocity[i], k);
    c.position[i] = prev;
    return true;
  }

  void operator()(std::int32_t i) const {
    if (i >= n || !particle_active(c, i)) return;
    const float k = 1.0f + energy_lost / -100.0f;
    bool hit = false;
    if (mode == 0) hit = faces(i, k);
    else if (mode == 1) hit = sphere(i, k);
    mark_branch(c, i, hit);
  }
};

}  // namespace cuda_kernels::motion
