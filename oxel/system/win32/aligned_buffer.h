#pragma once

#include <cstddef>

namespace oxel::win32 {

// Memory aligned to, and sized in, whole 4096-byte blocks, as writes that
// bypass the system cache need; empty when the system has no memory to give,
// so a caller can refuse a huge request instead of failing.
class aligned_buffer {
 public:
  static constexpr std::size_t alignment = 4096;

  aligned_buffer() = default;
  explicit aligned_buffer(std::size_t bytes);
  ~aligned_buffer();
  aligned_buffer(aligned_buffer&& other) noexcept;
  aligned_buffer& operator=(aligned_buffer&& other) noexcept;
  aligned_buffer(const aligned_buffer&) = delete;
  aligned_buffer& operator=(const aligned_buffer&) = delete;

  unsigned char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return data_ == nullptr; }

 private:
  void release();
  unsigned char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace oxel::win32
