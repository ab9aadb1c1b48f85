#pragma once

#include <array>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The operation classes of the GPU fluid solver: each combines a program
// with one or two drawing mix-ins. So far they hold the state their owners
// free; the solver and its programs grow them.

// A fragment program of the solver: its handle, profile, named parameters
// and compiler arguments. It never destroys the program itself: releasing the
// programs is a step of the solver's own.
class fluid_program {
 public:
  // The profile code of a program not loaded yet.
  static constexpr int unknown_profile = 6145;
  virtual ~fluid_program();

  void* program = nullptr;
  int profile = unknown_profile;
  std::map<std::string, void*> parameters;
  std::list<std::string> compiler_arguments;
};

// Draws one quad over the grid with one set of texture coordinates.
class quad_compute {
 public:
  virtual ~quad_compute() = default;
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f, depth = 0.0f;
  float s0 = 0.0f, s1 = 0.0f, t0 = 0.0f, t1 = 0.0f;
};

// Draws one quad with texture coordinates per texture unit.
class multi_texture_quad_compute {
 public:
  // One coordinate set per unit; the caller passes the GL unit count.
  explicit multi_texture_quad_compute(int unit_count = 1);
  virtual ~multi_texture_quad_compute();
  int get_unit_count() const { return unit_count_; }

  std::unique_ptr<float[]> s0;
  std::unique_ptr<float[]> s1;
  std::unique_ptr<float[]> t0;
  std::unique_ptr<float[]> t1;

 private:
  int unit_count_ = 0;
};

// Draws the four edges of the grid as lines.
class boundary_lines_compute {
 public:
  virtual ~boundary_lines_compute() = default;
};

// Copies the drawn result into an output texture.
class copy_to_texture_output {
 public:
  virtual ~copy_to_texture_output() = default;
  unsigned output_texture = 0;
  std::array<int, 2> destination_offset{};
  std::array<int, 4> source_rectangle{};
  std::array<int, 4> saved_viewport{};
  bool copy = false;
};

class fluid_quad_operation : public fluid_program, public quad_compute {};
class fluid_multi_texture_operation : public fluid_program, public multi_texture_quad_compute {
 public:
  using multi_texture_quad_compute::multi_texture_quad_compute;
};
class fluid_copy_operation : public fluid_program,
                             public multi_texture_quad_compute,
                             public copy_to_texture_output {
 public:
  using multi_texture_quad_compute::multi_texture_quad_compute;
};
class fluid_boundary_operation : public fluid_program, public boundary_lines_compute {};

// The solver's operations, created and deleted with the solver.
class fluid_operation_set {
 public:
  static constexpr int copy_operation_count = 11;
  static constexpr int quad_operation_count = 2;
  explicit fluid_operation_set(int unit_count);
  virtual ~fluid_operation_set() = default;

  std::vector<std::unique_ptr<fluid_copy_operation>> copy_operations;
  std::array<fluid_quad_operation, quad_operation_count> quad_operations;
  fluid_boundary_operation boundary_operation;
};
