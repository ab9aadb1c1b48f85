#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// Bounds-checked readers of untrusted bytes (files, packets). A read past the
// end gives zero (or nothing), moves to the end and sets an error that stays
// set, so a parser may read a whole header and check failed() once. An
// unchecked fast path is allowed only after one explicit has() check.
namespace oxel::system {

class byte_reader {
 public:
  byte_reader() = default;
  byte_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  explicit byte_reader(std::span<const std::uint8_t> bytes) : byte_reader(bytes.data(), bytes.size()) {}
  explicit byte_reader(std::string_view text)
      : byte_reader(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) {}

  std::size_t size() const { return size_; }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return size_ - position_; }
  bool at_end() const { return position_ == size_; }
  // True once any read, skip or seek went past the end.
  bool failed() const { return failed_; }
  // True when `count` more bytes can be read; sets no error.
  bool has(std::size_t count) const { return count <= remaining(); }

  // The next bytes, for a fast path after has(): valid for remaining() bytes.
  const std::uint8_t* here() const { return data_ + position_; }

  // Moves to an absolute position; beyond the end it fails and moves to the end.
  bool seek(std::size_t position) {
    if (position > size_) return fail();
    position_ = position;
    return true;
  }
  bool skip(std::size_t count) {
    if (!has(count)) return fail();
    position_ += count;
    return true;
  }

  std::uint8_t u8() { return has(1) ? data_[position_++] : (fail(), 0); }
  std::uint8_t peek_u8() const { return has(1) ? data_[position_] : 0; }
  std::uint16_t u16_be() { return static_cast<std::uint16_t>(big_endian(2)); }
  std::uint16_t u16_le() { return static_cast<std::uint16_t>(little_endian(2)); }
  std::uint32_t u24_be() { return static_cast<std::uint32_t>(big_endian(3)); }
  std::uint32_t u32_be() { return static_cast<std::uint32_t>(big_endian(4)); }
  std::uint32_t u32_le() { return static_cast<std::uint32_t>(little_endian(4)); }
  std::uint64_t u64_be() { return big_endian(8); }
  std::uint64_t u64_le() { return little_endian(8); }

  // Copies `count` bytes; when fewer remain, `out` is zero-filled and the read fails.
  bool copy(void* out, std::size_t count) {
    if (!has(count)) {
      if (count > 0) std::memset(out, 0, count);
      return fail();
    }
    if (count > 0) std::memcpy(out, data_ + position_, count);
    position_ += count;
    return true;
  }

  // The next `count` bytes as a view; empty (and failed) when fewer remain.
  std::span<const std::uint8_t> take(std::size_t count) {
    if (!has(count)) return fail(), std::span<const std::uint8_t>();
    const std::span<const std::uint8_t> bytes(data_ + position_, count);
    position_ += count;
    return bytes;
  }

 private:
  bool fail() {
    failed_ = true;
    position_ = size_;
    return false;
  }
  std::uint64_t big_endian(std::size_t count) {
    if (!has(count)) return fail(), 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value << 8 | data_[position_ + i];
    position_ += count;
    return value;
  }
  std::uint64_t little_endian(std::size_t count) {
    if (!has(count)) return fail(), 0;
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) value = value << 8 | data_[position_ + i];
    position_ += count;
    return value;
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t position_ = 0;
  bool failed_ = false;
};

// Reads bit fields, most significant bit of each byte first (the order of
// video bitstreams). Past the end the bits read as zero and failed() is set.
class bit_reader {
 public:
  bit_reader() = default;
  bit_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_bits_(data ? size * 8 : 0) {}
  explicit bit_reader(std::span<const std::uint8_t> bytes) : bit_reader(bytes.data(), bytes.size()) {}

  std::size_t position_bits() const { return position_; }
  std::size_t remaining_bits() const { return size_bits_ - position_; }
  bool failed() const { return failed_; }
  bool has_bits(std::size_t count) const { return count <= remaining_bits(); }

  // Up to 64 bits as an unsigned number, the first bit read the highest.
  std::uint64_t bits(unsigned count) {
    if (count > 64 || !has_bits(count)) return fail(), 0;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < count; ++i, ++position_)
      value = value << 1 | ((data_[position_ >> 3] >> (7 - (position_ & 7))) & 1u);
    return value;
  }
  bool bit() { return bits(1) != 0; }
  bool skip_bits(std::size_t count) {
    if (!has_bits(count)) return fail();
    position_ += count;
    return true;
  }
  // Moves to the next byte boundary (nothing when already on one).
  void align() { position_ = (position_ + 7) & ~std::size_t{7}; }

 private:
  bool fail() {
    failed_ = true;
    position_ = size_bits_;
    return false;
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_bits_ = 0;
  std::size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace oxel::system
