#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace oxel::show {

// A number for a rendered picture that changes whenever the picture may have
// changed: readers (the preview windows) draw it again only when the number
// they drew from is not the current one. Never 0, never handed out twice in
// a process.
std::uint64_t next_picture_revision();

// The inputs a picture was drawn from, byte by byte: equal signatures mean
// the drawing would give the same pixels. Values are compared by their
// bytes, so a difference never reads as equal (-0.0 and 0.0 read as
// different, which only costs one more drawing).
class picture_signature {
 public:
  template <typename T>
  void add(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>, "a signature holds plain values only");
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    bytes_.insert(bytes_.end(), bytes, bytes + sizeof(T));
  }
  void add_bytes(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + count);
  }
  void clear() { bytes_.clear(); }
  bool empty() const { return bytes_.empty(); }
  bool operator==(const picture_signature& other) const = default;

 private:
  std::vector<unsigned char> bytes_;
};

}  // namespace oxel::show
