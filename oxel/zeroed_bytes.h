#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace oxel {

// A fixed-size block of bytes that starts zeroed, taken with calloc: a large
// block comes straight from fresh zero pages, so nothing is written (and no
// page is touched) until a byte is used. Meant for big tables of which a run
// only ever uses a few pages.
class zeroed_bytes {
 public:
  explicit zeroed_bytes(std::size_t size)
      : bytes_(static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1))), size_(size) {
    if (!bytes_) throw std::bad_alloc();
  }

  // Every byte back to zero: a fresh block where one can be had (untouched
  // pages again), the old one zeroed in place otherwise.
  void clear() {
    if (auto* fresh = static_cast<std::uint8_t*>(std::calloc(size_ == 0 ? 1 : size_, 1)))
      bytes_.reset(fresh);
    else
      std::memset(bytes_.get(), 0, size_);
  }

  std::size_t size() const { return size_; }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::uint8_t& operator[](std::size_t at) { return bytes_[at]; }
  const std::uint8_t& operator[](std::size_t at) const { return bytes_[at]; }
  std::uint8_t* begin() { return bytes_.get(); }
  std::uint8_t* end() { return bytes_.get() + size_; }
  const std::uint8_t* begin() const { return bytes_.get(); }
  const std::uint8_t* end() const { return bytes_.get() + size_; }

 private:
  struct release {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<std::uint8_t[], release> bytes_;
  std::size_t size_;
};

}  // namespace oxel
