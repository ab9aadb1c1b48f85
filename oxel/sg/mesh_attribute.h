#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace oxel::sg {

// One typed array of a mesh element set: a default value and one value per
// element.
class mesh_attribute_base {
 public:
  virtual ~mesh_attribute_base() = default;
  // Each kind answers its own static marker (compared by address).
  virtual const void* type_tag() const = 0;
  virtual void resize(std::size_t n) = 0;
  virtual void push_default() = 0;
  virtual void copy_element(std::size_t from, std::size_t to) = 0;
};

template <class T>
class mesh_attribute final : public mesh_attribute_base {
 public:
  mesh_attribute(const T& default_value, std::size_t count) : default_(default_value), values_(count, default_value) {}
  const void* type_tag() const override {
    static const char tag = 0;
    return &tag;
  }
  void resize(std::size_t n) override { values_.resize(n, default_); }
  void push_default() override { values_.push_back(default_); }
  void copy_element(std::size_t from, std::size_t to) override { values_[to] = values_[from]; }
  T& operator[](std::size_t i) { return values_[i]; }
  const T& operator[](std::size_t i) const { return values_[i]; }
  std::size_t size() const { return values_.size(); }
  const std::vector<T>& values() const { return values_; }
  // Takes the other attribute's values (its set has as many elements).
  void assign(const mesh_attribute& other) { values_ = other.values_; }
  const T& get_default() const { return default_; }

 private:
  T default_;
  std::vector<T> values_;
};

class mesh_attribute_set;

// (array, owning set, key): destroying a handle that names a set takes its
// array out of that set.
template <class T>
class mesh_attribute_handle {
 public:
  mesh_attribute_handle() = default;
  mesh_attribute_handle(mesh_attribute<T>* array, mesh_attribute_set* set, std::size_t key)
      : array_(array), set_(set), key_(key) {}
  mesh_attribute_handle(const mesh_attribute_handle&) = delete;
  mesh_attribute_handle& operator=(const mesh_attribute_handle&) = delete;
  mesh_attribute_handle(mesh_attribute_handle&& other) noexcept { swap(other); }
  mesh_attribute_handle& operator=(mesh_attribute_handle&& other) noexcept {
    if (this != &other) {
      release();
      swap(other);
    }
    return *this;
  }
  ~mesh_attribute_handle() { release(); }

  mesh_attribute<T>& operator*() const { return *array_; }
  mesh_attribute<T>* operator->() const { return array_; }
  T& operator[](std::size_t i) const { return (*array_)[i]; }
  mesh_attribute<T>* get() const { return array_; }
  explicit operator bool() const { return array_ != nullptr; }
  void release();

 private:
  void swap(mesh_attribute_handle& other) noexcept {
    std::swap(array_, other.array_);
    std::swap(set_, other.set_);
    std::swap(key_, other.key_);
  }

  mesh_attribute<T>* array_ = nullptr;
  mesh_attribute_set* set_ = nullptr;
  std::size_t key_ = 0;
};

// One element set of a mesh (vertices, halfedges, edges or facets): an
// element count and the attribute arrays, each resized with the set.
class mesh_attribute_set {
 public:
  mesh_attribute_set() = default;
  mesh_attribute_set(const mesh_attribute_set&) = delete;
  mesh_attribute_set& operator=(const mesh_attribute_set&) = delete;

  template <class T>
  mesh_attribute_handle<T> add_attribute(const T& default_value) {
    auto array = std::make_unique<mesh_attribute<T>>(default_value, count_);
    mesh_attribute<T>* raw = array.get();
    const std::size_t key = next_key_++;
    attributes_.emplace(key, std::move(array));
    return mesh_attribute_handle<T>(raw, this, key);
  }
  void remove_attribute(std::size_t key) { attributes_.erase(key); }

  // Pushes one default value onto every array; returns the new element's index.
  std::size_t add_element() {
    for (auto& [key, array] : attributes_) array->push_default();
    return count_++;
  }
  void resize(std::size_t n) {
    for (auto& [key, array] : attributes_) array->resize(n);
    count_ = n;
  }
  void copy_element(std::size_t from, std::size_t to) {
    for (auto& [key, array] : attributes_) array->copy_element(from, to);
  }
  std::size_t size() const { return count_; }
  std::size_t attribute_count() const { return attributes_.size(); }

 private:
  std::size_t count_ = 0;
  std::size_t next_key_ = 0;
  std::map<std::size_t, std::unique_ptr<mesh_attribute_base>> attributes_;
  std::map<std::string, std::size_t> names_;  // kept with the set; nothing fills it yet
};

template <class T>
void mesh_attribute_handle<T>::release() {
  if (set_ != nullptr) set_->remove_attribute(key_);
  array_ = nullptr;
  set_ = nullptr;
  key_ = 0;
}

}  // namespace oxel::sg
