/*
 * Computes MD5 over data that arrives in pieces. update counts the bytes, fills up the 64-byte
 * buffer and hands whole blocks to transform, which folds them into the four state words; finalize
 * pads what still waits in the buffer, adds the bit length and writes the state out. The count
 * does double duty: count_low_ % 64 is also the number of bytes waiting in the buffer, so count
 * and buffer must change together. A direct call of transform changes the state but not the count.
 */
#include "oxel/md5_digest.h"

#include <cstring>

namespace oxel {
namespace {

// Per-round shift amounts and sine-derived constants of RFC 1321.
constexpr std::array<std::uint32_t, 64> shifts = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::array<std::uint32_t, 64> sines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Staying below this limit lets finalize multiply the low count by 8 without losing a bit, and
// makes the high count the upper 32 bits of the bit length as it stands.
constexpr std::uint32_t count_low_limit = std::uint32_t(1) << 29;

// n must be 1 to 31, since a shift by 32 is undefined; the table holds 4 to 23.
std::uint32_t rotate_left(std::uint32_t x, std::uint32_t n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

md5_digest::md5_digest() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

const std::uint8_t* md5_digest::transform(const std::uint8_t* bytes, std::size_t length) {
  for (std::size_t block = 0; block + 64 <= length; block += 64, bytes += 64) {
    std::uint32_t words[16];
    // Words are put together byte by byte, low byte first, so neither alignment nor the byte order
    // of the machine matters: 01 02 03 04 becomes 0x04030201.
    for (int i = 0; i < 16; ++i)
      words[i] = std::uint32_t(bytes[i * 4]) | std::uint32_t(bytes[i * 4 + 1]) << 8 |
                 std::uint32_t(bytes[i * 4 + 2]) << 16 | std::uint32_t(bytes[i * 4 + 3]) << 24;
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t f = 0;
      int g = 0;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        // Each later round visits all 16 words in another order; this one starts 1, 6, 11, 0.
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      // The order matters: d and c move along before b changes, and the sum for b still needs the
      // old a, so a is replaced last.
      const std::uint32_t next_d = d;
      d = c;
      c = b;
      b = b + rotate_left(a + f + sines[i] + words[g], shifts[i]);
      a = next_d;
    }
    state_[0] += a, state_[1] += b, state_[2] += c, state_[3] += d;
  }
  return bytes;
}

void md5_digest::update(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Taken before the count changes, because it tells where the new bytes go. With 60 waiting and
  // 10 arriving, 4 complete the block and 6 start the next.
  const std::size_t buffered = count_low_ % 64;
  // The count in two words: the low one wraps at 2^29 bytes (2^32 bits).
  const std::uint64_t low = std::uint64_t(count_low_) + length;
  count_high_ += static_cast<std::uint32_t>(low / count_low_limit);
  count_low_ = static_cast<std::uint32_t>(low % count_low_limit);
  if (buffered + length < 64) {
    // The length test keeps memcpy from getting a null pointer when the input is empty.
    if (length > 0) std::memcpy(buffer_.data() + buffered, bytes, length);
    return;
  }
  if (buffered > 0) {
    const std::size_t fill = 64 - buffered;
    std::memcpy(buffer_.data() + buffered, bytes, fill);
    transform(buffer_.data(), 64);
    bytes += fill;
    length -= fill;
  }
  const std::size_t whole = length - length % 64;
  bytes = transform(bytes, whole);
  if (length > whole) std::memcpy(buffer_.data(), bytes, length - whole);
}

void md5_digest::finalize(std::uint8_t* out) {
  const std::uint32_t bits_low = count_low_ << 3;
  const std::uint32_t bits_high = count_high_;
  std::size_t used = count_low_ % 64;
  buffer_[used++] = 0x80;
  // The length field needs the last 8 bytes of a block. With 55 bytes waiting, used is 56 and it
  // just fits; with 56 waiting, only 7 bytes are free, so this block is zero-filled and the length
  // goes into another one.
  if (64 - used < 8) {
    std::memset(buffer_.data() + used, 0, 64 - used);
    transform(buffer_.data(), 64);
    used = 0;
  }
  std::memset(buffer_.data() + used, 0, 56 - used);
  // The length is stored low byte first and low word first, matching the way transform reads
  // words.
  for (int i = 0; i < 4; ++i) {
    buffer_[56 + i] = static_cast<std::uint8_t>(bits_low >> (8 * i));
    buffer_[60 + i] = static_cast<std::uint8_t>(bits_high >> (8 * i));
  }
  transform(buffer_.data(), 64);
  for (int word = 0; word < 4; ++word)
    for (int i = 0; i < 4; ++i) out[word * 4 + i] = static_cast<std::uint8_t>(state_[word] >> (8 * i));
}

std::string md5_digest::hex_digest() {
  std::uint8_t digest[16];
  finalize(digest);
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  for (const std::uint8_t byte : digest) {
    hex += digits[byte >> 4];
    hex += digits[byte & 0x0F];
  }
  return hex;
}

}  // namespace oxel
