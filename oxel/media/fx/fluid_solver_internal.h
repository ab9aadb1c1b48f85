#pragma once

// Included by the smoke solver's source and its tests only.
namespace oxel::media::fx {

// The building blocks of fluid_solver's steps on arrays of (n + 2) squared
// cells, cell (i, j) at i + (n + 2) j, cells 1..n the interior. Every loop
// runs i over the columns outside and j over the rows inside, in place.
namespace stable_fluids {

// x += dt s in every cell, the border included.
void add_source(int n, float* x, const float* s, float dt);
// The border cells from their interior neighbours: negated across the left
// and right sides for b = 1, across the bottom and top for b = 2, copied
// otherwise; each corner the mean of its two border neighbours.
void set_boundary(int n, int b, float* x);
// Gauss-Seidel sweeps of x = (x0 + a (sum of the four neighbours)) / c, the
// border set after each.
void linear_solve(int n, int b, float* x, const float* x0, float a, float c);
// Implicit diffusion of x0 into x with coefficient k over dt.
void diffuse(int n, int b, float* x, const float* x0, float k, float dt);
// d = d0 traced back along (u, v) over dt, bilinear, the back-traced point
// held to 0.5..n + 0.5.
void advect(int n, int b, float* d, const float* d0, const float* u, const float* v, float dt);
// Removes the divergence of (u, v); p and div are scratch arrays.
void project(int n, float* u, float* v, float* p, float* div);
// The confinement force into (u_source, v_source) for the cells 2..n - 1, the
// magnitude of the vorticity into curl for the interior.
void vorticity_confinement(int n, const float* u, const float* v, float* curl, float* u_source, float* v_source);
// v_source = density density_weight - (density - interior mean) deviation_weight
// in the interior.
void buoyancy(int n, const float* density, float density_weight, float deviation_weight, float* v_source);

}  // namespace stable_fluids

}  // namespace oxel::media::fx
