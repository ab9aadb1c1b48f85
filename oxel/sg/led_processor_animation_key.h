#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/math/vector.h"
#include "oxel/sg/primitive_animation_key.h"

namespace oxel::sg {

// One mapping quad of an LED processor: a source rectangle of the picture
// of one primitive placed into a destination rectangle of the output, with
// its orientation and mirror flags. Rectangles are normalised (0 to 1).
class led_processor_quad {
 public:
  std::string name;
  std::int32_t id = -1;
  std::int32_t prim = -1;
  math::vector<2, double> src_pos{0.0, 0.0};
  math::vector<2, double> src_size{1.0, 1.0};
  math::vector<2, double> dst_pos{0.0, 0.0};
  math::vector<2, double> dst_size{1.0, 1.0};
  std::int32_t orientation = 0;
  bool flip = false;
  bool flap = false;
  // The source primitive's opacity, refreshed by the editor before the
  // processor is drawn. Not saved.
  double alpha = 1.0;

  // The <lpq> block.
  void write(std::ostream& out) const;
  void read(std::istream& in);
};

// The state key of LED processors: the primitives the processor maps and
// its mapping quads.
class led_processor_animation_key : public primitive_animation_key {
 public:
  using primitive_animation_key::primitive_animation_key;
  std::int32_t get_key_type() const override { return key_led_processor; }
  std::unique_ptr<primitive_animation_key> clone() const override {
    return std::unique_ptr<primitive_animation_key>(new led_processor_animation_key(*this));
  }

  // A new quad (a copy of `source` when given) with the next id, named
  // "Quad" and the id, appended and current.
  led_processor_quad* add_quad(const led_processor_quad* source);
  led_processor_quad* get_quad(int index);
  led_processor_quad* get_current_quad() { return get_quad(cur_q); }
  int get_quad_count() const { return static_cast<int>(quads.size()); }
  // Removes the quad in range; the last one is replaced by a fresh quad.
  void remove_quad(int index);
  void add_primitive_id(std::int32_t id);
  // Removes every entry of that id.
  void remove_primitive_id(std::int32_t id);
  void remove_primitive_at(int index);
  std::int32_t get_current_primitive_id() const;
  const std::vector<std::int32_t>& get_primitive_ids() const { return primitive_ids; }
  std::vector<std::int32_t>& get_primitive_ids() { return primitive_ids; }

  // The <lpak> block.
  void write(std::ostream& out) const;
  void read(std::istream& in);

  std::int32_t next_q_id = 0;
  std::int32_t cur_q = 0;
  std::int32_t cur_pr = -1;

 private:
  led_processor_animation_key(const led_processor_animation_key&) = default;
  std::vector<std::int32_t> primitive_ids;
  std::vector<led_processor_quad> quads;
};

}  // namespace oxel::sg
