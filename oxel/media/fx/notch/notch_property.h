/*
 * Defines the records that a block's properties and layers are read into. kind() tells which class
 * a property is, and other code casts by it without a further check: float, colour, posquat and
 * cameraparams are notch_float_property; int, resource and enum are notch_int_property. A new kind
 * or class has to keep that pairing.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::media::fx {

// What a block property holds (the kind operation's number).
enum notch_property_kind : std::int32_t {
  notch_kind_float = 0,
  notch_kind_colour = 1,
  notch_kind_int = 2,
  notch_kind_string = 3,
  notch_kind_image = 4,
  notch_kind_resource = 5,
  notch_kind_enum = 6,
  notch_kind_posquat = 7,
  notch_kind_cameraparams = 8,
};

// One exposed property of a block instance, as the block last reported it.
class notch_property {
 public:
  virtual ~notch_property() = default;
  virtual std::int32_t kind() const = 0;

  std::string id;
  std::string name;
  std::string group;
  std::string value_text;
  std::int32_t index = 0;
  std::int32_t readable = 0;
};

class notch_float_property : public notch_property {
 public:
  static constexpr int max_values = 16;
  std::int32_t kind() const override { return kind_; }

  std::int32_t kind_ = notch_kind_float;
  // How many of the values are in use, at most max_values.
  std::int32_t count = 0;
  float minimum = 0.0f;
  float maximum = 1.0f;
  std::int32_t dmx_offset = -1;
  std::int32_t dmx_16bit = 0;
  std::array<float, max_values> values{};
};

class notch_int_property : public notch_property {
 public:
  std::int32_t kind() const override { return kind_; }

  std::int32_t kind_ = notch_kind_int;
  std::int32_t value = 0;
  // Choices by position; for an enum, value is an index into them.
  std::vector<std::string> entries;
};

class notch_string_property : public notch_property {
 public:
  std::int32_t kind() const override { return notch_kind_string; }

  std::string value;
  std::array<char, 1024> text{};
};

class notch_image_property : public notch_property {
 public:
  std::int32_t kind() const override { return notch_kind_image; }
};

struct notch_layer {
  std::string guid;
  std::string name;
  std::int32_t index = 0;
  // Borrowed pointers; the instance's properties list owns the records.
  std::vector<notch_property*> active_properties;
};

}  // namespace oxel::media::fx
