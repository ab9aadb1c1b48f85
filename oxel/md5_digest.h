#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace oxel {

// The MD5 message digest (RFC 1321), fed in pieces: a fresh digest, any number
// of updates, then one finalize (or hex_digest). A digest is a local of its
// caller; it holds no lock.
class md5_digest {
 public:
  md5_digest();

  // Adds the bytes: each completed 64-byte block is transformed, the rest waits
  // in the block buffer.
  void update(const void* bytes, std::size_t length);
  void update(const std::string& text) { update(text.data(), text.size()); }
  // Runs the compression function over the whole blocks (length a multiple of
  // 64; a remainder is not read) and answers the byte just behind the last one.
  const std::uint8_t* transform(const std::uint8_t* bytes, std::size_t length);
  // Pads, appends the message length in bits and writes the 16 digest bytes.
  // The digest is spent afterwards: make a new one for the next message.
  void finalize(std::uint8_t* out);
  // finalize as 32 lower-case hexadecimal characters.
  std::string hex_digest();

 private:
  // The bytes digested: the low word modulo 2^29, the high word what overflows it.
  std::uint32_t count_low_ = 0;
  std::uint32_t count_high_ = 0;
  std::array<std::uint32_t, 4> state_;
  std::array<std::uint8_t, 64> buffer_{};
};

}  // namespace oxel
