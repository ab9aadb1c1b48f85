#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

#include "oxel/assert.h"
#include "oxel/date_time.h"
#include "oxel/timing/time.h"

// One value of one of a few value types behind one interface, so a record can
// keep attributes of different types in one map, write and read each as text,
// copy it and order records by it. Typed access checks the value type and, on
// a mismatch, reports it and behaves as if no value were there.
namespace oxel {

// A token unique to T within the running process; compared only, never stored.
template <typename T>
const void* get_type_id() {
  static const char token = 0;
  return &token;
}

// How a value type is written as text and read back. The default goes through
// a default-formatted string stream (6 significant digits for doubles, booleans
// as 0 or 1); a text that does not begin with a value gives the default value.
template <typename T>
struct property_text {
  static std::string to_string(const T& value) {
    std::ostringstream out;
    if constexpr (std::is_enum_v<T>)
      out << static_cast<std::underlying_type_t<T>>(value);
    else
      out << value;
    return out.str();
  }
  static T from_string(const std::string& text) {
    std::istringstream in(text);
    if constexpr (std::is_enum_v<T>) {
      std::underlying_type_t<T> code{};
      in >> code;
      return static_cast<T>(in.fail() ? std::underlying_type_t<T>{} : code);
    } else {
      T value{};
      in >> value;
      return in.fail() ? T{} : value;
    }
  }
  static bool less(const T& a, const T& b) { return a < b; }
};

// Texts are taken whole, line breaks and blanks included.
template <>
struct property_text<std::string> {
  static std::string to_string(const std::string& value) { return value; }
  static std::string from_string(const std::string& text) { return text; }
  static bool less(const std::string& a, const std::string& b) { return a < b; }
};

// Booleans read a number: "1" is true, "true" does not parse and gives false.
template <>
struct property_text<bool> {
  static std::string to_string(bool value) { return value ? "1" : "0"; }
  static bool from_string(const std::string& text) {
    std::istringstream in(text);
    bool value = false;
    in >> value;
    return in.fail() ? false : value;
  }
  static bool less(bool a, bool b) { return !a && b; }
};

template <>
struct property_text<date_time> {
  static std::string to_string(const date_time& value) {
    std::ostringstream out;
    value.write(out);
    return out.str();
  }
  static date_time from_string(const std::string& text) {
    std::istringstream in(text);
    date_time value;
    value.read(in);
    return in.fail() ? date_time() : value;
  }
  static bool less(const date_time& a, const date_time& b) { return a < b; }
};

template <>
struct property_text<timing::time> {
  static std::string to_string(const timing::time& value) {
    std::ostringstream out;
    timing::time::write(out, value);
    return out.str();
  }
  static timing::time from_string(const std::string& text) {
    std::istringstream in(text);
    timing::time value;
    timing::time::read(in, value);
    return value;
  }
  static bool less(const timing::time& a, const timing::time& b) { return a < b; }
};

class property {
 public:
  virtual ~property() = default;
  property(const property&) = delete;
  property& operator=(const property&) = delete;

  const void* get_type_id() const { return type_id_; }

  virtual std::string to_string() const = 0;
  virtual void from_string(const std::string& text) = 0;
  virtual std::shared_ptr<property> clone() const = 0;
  // Whether this value orders before the other's; false (and reported) when
  // the two hold different value types.
  virtual bool less_than(const property& other) const = 0;

  // A copy of the value; T's default value (and one report) when the property
  // holds another value type.
  template <typename T>
  T get_value() const;
  // Stores the value; changes nothing (and reports) for another value type.
  template <typename T>
  void set_value(const T& value);

 protected:
  explicit property(const void* type_id) : type_id_(type_id) {}

 private:
  const void* const type_id_;
};

template <typename T>
class typed_property final : public property {
 public:
  using value_type = T;

  explicit typed_property(T value = T{}) : property(::oxel::get_type_id<T>()), value_(std::move(value)) {}

  const T& value() const { return value_; }
  void store(const T& value) { value_ = value; }

  std::string to_string() const override { return property_text<T>::to_string(value_); }
  void from_string(const std::string& text) override { value_ = property_text<T>::from_string(text); }
  std::shared_ptr<property> clone() const override { return std::make_shared<typed_property<T>>(value_); }
  bool less_than(const property& other) const override {
    const void* type_id_ = get_type_id();
    if (!OXEL_ASSERT(type_id_ == other.get_type_id())) return false;
    return property_text<T>::less(value_, static_cast<const typed_property<T>&>(other).value_);
  }

 private:
  T value_;
};

// A new property of T holding T's default value.
template <typename T>
std::shared_ptr<property> make_property() {
  return std::make_shared<typed_property<T>>();
}

template <typename T>
T property::get_value() const {
  using value_type = T;
  if (!OXEL_ASSERT(::oxel::get_type_id< value_type >() == type_id_)) return T{};
  return static_cast<const typed_property<T>*>(this)->value();
}

template <typename T>
void property::set_value(const T& value) {
  using value_type = T;
  if (!OXEL_ASSERT(::oxel::get_type_id< value_type >() == type_id_)) return;
  static_cast<typed_property<T>*>(this)->store(value);
}

}  // namespace oxel
