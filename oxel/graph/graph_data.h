#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/timing/time.h"
#include "oxel/vision/light_tracker.h"

namespace oxel::sg {
class primitive;
class virtual_camera;
}  // namespace oxel::sg

namespace oxel::graph {

struct graph_slot;

// The data type ids that slots declare and values answer. "Any" is declared
// by slots that take every kind; no value has it.
struct graph_data_type {
  enum id : std::int32_t {
    array = 1000000001,
    numeric = 1000002000,
    texture = 1000003000,
    blobs = 1000004000,
    time = 1000005000,
    primitive = 1000006000,
    virtual_camera = 1000007000,
    string = 1000008000,
    any = 1000009000,
  };
};

// The display name of a data type id: "Array", "Numeric", ... "Any";
// "Invalid" for any other id.
std::string get_data_type_name(std::int64_t type_id);

// What travels on a link of a graph. Values are always owned by shared
// pointers: links share them between slots instead of copying.
class graph_data : public std::enable_shared_from_this<graph_data> {
 public:
  virtual ~graph_data() = default;
  virtual std::int32_t get_type() const = 0;
  virtual bool is_type(std::int32_t type_id) const { return type_id == get_type(); }
  // Joins a further value arriving at the same input: a value of this kind
  // (or an array of them) makes a new array starting with this value; any
  // other value is dropped and this value returned. Neither value changes.
  virtual std::shared_ptr<graph_data> merge(const std::shared_ptr<graph_data>& other);
  // The value's tagged text; the kinds without one write and read nothing.
  virtual void write(std::ostream& /*out*/) const {}
  // Reads the tagged text `write` gives. A text that does not start with the
  // kind's opening tag costs one token and changes nothing; a missing
  // closing tag is logged and reading goes on.
  virtual void read(std::istream& /*in*/) {}

  void to_string(std::string& out) const;
  void from_string(const std::string& text);

 protected:
  graph_data() = default;
  graph_data(const graph_data&) = default;
  graph_data& operator=(const graph_data&) = default;
};

// Values of one element type; arrays built by `merge` share their elements
// with the slots that made them.
class graph_array_data : public graph_data {
 public:
  std::int32_t get_type() const override { return graph_data_type::array; }
  // Appends a value of the element type, or the elements of an array of the
  // element type, in place; returns this array in every case.
  std::shared_ptr<graph_data> merge(const std::shared_ptr<graph_data>& other) override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // The data type id of the elements; -1 while none is set.
  std::int32_t data_type = -1;
  std::vector<std::shared_ptr<graph_data>> elements;

 private:
  // merge's joining, also for arrays not (yet) held by a shared pointer.
  void append(const std::shared_ptr<graph_data>& other);
};

// The only number kind: integers, flags and vector components travel as floats.
class graph_numeric_data : public graph_data {
 public:
  graph_numeric_data() = default;
  explicit graph_numeric_data(float v) : value(v) {}
  std::int32_t get_type() const override { return graph_data_type::numeric; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  float value = 0.0f;
};

class graph_string_data : public graph_data {
 public:
  graph_string_data() = default;
  explicit graph_string_data(std::string s) : string(std::move(s)) {}
  std::int32_t get_type() const override { return graph_data_type::string; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  std::string string;
};

// A picture: a copy of a texture handle, sharing the GL texture it names.
class graph_texture_data : public graph_data {
 public:
  graph_texture_data() = default;
  explicit graph_texture_data(const gl::texture_rectangle& t) : texture(t) {}
  std::int32_t get_type() const override { return graph_data_type::texture; }
  void write(std::ostream& out) const override;
  // Only a text naming a format, a GL name and a size wraps that GL texture
  // (without owning it); any other leaves the value without a texture.
  void read(std::istream& in) override;

  gl::texture_rectangle texture;
};

class graph_time_data : public graph_data {
 public:
  graph_time_data() = default;
  explicit graph_time_data(timing::time t) : time(t) {}
  std::int32_t get_type() const override { return graph_data_type::time; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  timing::time time;
};

// Tracked light points, held by value.
class blobs : public graph_data {
 public:
  blobs() = default;
  explicit blobs(std::vector<vision::light_tracker> records) : blob_list(std::move(records)) {}
  std::int32_t get_type() const override { return graph_data_type::blobs; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  std::vector<vision::light_tracker> blob_list;
};

// A scene node the value points at without owning it: valid only while the
// scene keeps the node, so the modules that make these make new ones each step.
class graph_primitive_data : public graph_data {
 public:
  graph_primitive_data() = default;
  explicit graph_primitive_data(sg::primitive* p) : primitive(p) {}
  ~graph_primitive_data() override { primitive = nullptr; }
  std::int32_t get_type() const override { return graph_data_type::primitive; }

  sg::primitive* primitive = nullptr;
};

class graph_virtual_camera_data : public graph_data {
 public:
  graph_virtual_camera_data() = default;
  explicit graph_virtual_camera_data(sg::virtual_camera* c) : camera(c) {}
  ~graph_virtual_camera_data() override { camera = nullptr; }
  std::int32_t get_type() const override { return graph_data_type::virtual_camera; }

  sg::virtual_camera* camera = nullptr;
};

// The default value of a data type id; null for "Any" and unknown ids.
std::shared_ptr<graph_data> create_graph_data(std::int32_t type_id);

// The numbers a slot carries: a numeric value's float, or the numeric
// elements of an array of numerics in order; nothing for a missing or hidden
// slot, an empty slot or any other value.
std::vector<float> get_slot_numbers(const graph_slot* slot);
// The same with scene nodes in place of numbers (null nodes included).
std::vector<sg::primitive*> get_slot_primitives(const graph_slot* slot);

}  // namespace oxel::graph
