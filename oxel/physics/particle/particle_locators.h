#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/physics/particle/particle_module.h"

namespace oxel::physics::particle {

// The modules that place the particles born in this step: on a point, a
// segment, a plane patch, a sphere, around the pointer, on texture samples
// or on a primitive's triangles. They act on every new particle of every
// incoming cluster, whatever path it came along.
class particle_locator : public particle_processing_module {
 public:
  bool is_type(int type_id) const override {
    return type_id == particle_module_type::locator || particle_processing_module::is_type(type_id);
  }
  // "<particle_locator>" around the processing module's element.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void update_editable_parameter(int parameter_id) override;

 protected:
  // One setting of a concrete locator: its parameter and its saved tag.
  struct setting {
    enum kind_t { point, real, texture_mode } kind;
    const char* name;
    int id;
    const char* tag;
    void* field;
    float min;
    float max;
    const char* after = nullptr;  // as particle_setting's
  };
  virtual std::vector<setting> settings() = 0;
  // The class name (assertions) and its element's tag.
  virtual const char* class_name() const = 0;
  virtual const char* element_tag() const { return class_name(); }
  // The concrete element: "<base>" with the locator's element, then the settings.
  void read_settings(std::istream& in);
  void write_settings(std::ostream& out) const;
  // An extra input (texture and primitive locators), after the cluster slots.
  virtual void add_extra_inputs() {}
};

class particle_point_locator : public particle_locator {
 public:
  int get_type() const override { return particle_module_type::point_locator; }
  bool is_type(int t) const override { return t == get_type() || particle_locator::is_type(t); }
  void read(std::istream& in) override { read_settings(in); }
  void write(std::ostream& out) const override { write_settings(out); }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  cuda_kernels::float3 p{0.5f, 0.5f, 0.0f};

 protected:
  std::vector<setting> settings() override;
  const char* class_name() const override { return "particle_point_locator"; }
};

class particle_segment_locator : public particle_locator {
 public:
  int get_type() const override { return particle_module_type::segment_locator; }
  bool is_type(int t) const override { return t == get_type() || particle_locator::is_type(t); }
  void read(std::istream& in) override { read_settings(in); }
  void write(std::ostream& out) const override { write_settings(out); }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  cuda_kernels::float3 p1{0.0f, 0.5f, 0.0f};
  cuda_kernels::float3 p2{1.0f, 0.5f, 0.0f};

 protected:
  std::vector<setting> settings() override;
  const char* class_name() const override { return "particle_segment_locator"; }
};

class particle_plane_locator : public particle_locator {
 public:
  int get_type() const override { return particle_module_type::plane_locator; }
  bool is_type(int t) const override { return t == get_type() || particle_locator::is_type(t); }
  void read(std::istream& in) override { read_settings(in); }
  void write(std::ostream& out) const override { write_settings(out); }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  cuda_kernels::float3 p1{0.0f, 1.0f, 0.0f};
  cuda_kernels::float3 p2{0.0f, 0.0f, 0.0f};
  cuda_kernels::float3 p3{1.0f, 1.0f, 0.0f};

 protected:
  std::vector<setting> settings() override;
  const char* class_name() const override { return "particle_plane_locator"; }
  // Files have always called it so.
  const char* element_tag() const override { return "particle_plan_locator"; }
};

// Samples of a texture (texture locator) or of a primitive's texture data,
// else its triangles (primitive locator).
class particle_texture_locator : public particle_locator {
 public:
  int get_type() const override { return particle_module_type::texture_locator; }
  bool is_type(int t) const override { return t == get_type() || particle_locator::is_type(t); }
  void read(std::istream& in) override { read_settings(in); }
  void write(std::ostream& out) const override { write_settings(out); }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  std::int32_t texture_mode = 0;
  float max_velocity = 1.0f;

 protected:
  std::vector<setting> settings() override;
  const char* class_name() const override { return "particle_texture_locator"; }
  void add_extra_inputs() override;
};

class particle_primitive_locator : public particle_texture_locator {
 public:
  int get_type() const override { return particle_module_type::primitive_locator; }
  bool is_type(int t) const override {
    return t == particle_module_type::primitive_locator || particle_locator::is_type(t);
  }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;

 protected:
  const char* class_name() const override { return "particle_primitive_locator"; }
  void add_extra_inputs() override;
};

class particle_sphere_locator : public particle_locator {
 public:
  int get_type() const override { return particle_module_type::sphere_locator; }
  bool is_type(int t) const override { return t == get_type() || particle_locator::is_type(t); }
  void read(std::istream& in) override { read_settings(in); }
  void write(std::ostream& out) const override { write_settings(out); }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  cuda_kernels::float3 center{0.0f, 0.0f, 0.0f};
  float radius = 1.0f;

 protected:
  std::vector<setting> settings() override;
  const char* class_name() const override { return "particle_sphere_locator"; }
};

class particle_mouse_locator : public particle_locator {
 public:
  int get_type() const override { return particle_module_type::mouse_locator; }
  bool is_type(int t) const override { return t == get_type() || particle_locator::is_type(t); }
  void read(std::istream& in) override { read_settings(in); }
  void write(std::ostream& out) const override { write_settings(out); }
  void apply(std::vector<cuda_kernels::particle_cluster>& clusters, double module_time, float step) override;
  // The centre for a pointer at (x, y) pixels of a width x height display.
  static cuda_kernels::float3 pointer_point(int x, int y, int width, int height);
  // The first display's size, read once per process (1920 x 1080 when the
  // system reports none).
  static std::pair<int, int> display_size();
  float radius = 1.0f;

 protected:
  std::vector<setting> settings() override;
  const char* class_name() const override { return "particle_mouse_locator"; }
};

}  // namespace oxel::physics::particle
