/*
 * Reads binary PPM (P6) and PGM (P5) bytes into a three-channel picture and writes pictures back
 * as P6. Loading reads the whole file into memory, walks the text header with a cursor, checks
 * every size against limits and the bytes present, and only then allocates and assigns the result.
 * A refused input therefore leaves the caller's picture unchanged. Both directions keep the rows
 * in stored order, so the encoder's header and samples can be read back by the decoder.
 */
#include <cstdio>
#include <limits>
#include <optional>

#include "oxel/log_stream.h"
#include "oxel/picture/picture.h"
#include "oxel/picture/picture_codec_internal.h"
#include "oxel/picture/picture_file_internal.h"
#include "oxel/picture/picture_limits.h"
#include "oxel/system/byte_reader.h"

namespace oxel {
namespace detail {
namespace {

// Reads the PPM header the way a text stream would (tokens, lines, integers)
// over the checked byte reader, never past the end of the bytes.
class ppm_cursor {
 public:
  ppm_cursor(const std::uint8_t* bytes, std::size_t size) : in_(bytes, size) {}

  std::size_t position() const { return in_.position(); }
  void seek(std::size_t pos) { in_.seek(pos); }
  std::size_t remaining() const { return in_.remaining(); }
  const std::uint8_t* here() const { return in_.here(); }

  // Stops at the white space that ends the token without consuming it. decode_ppm relies on this:
  // after the magic number the cursor still stands on that line's own line feed.
  std::string token() {
    skip_space();
    std::string text;
    while (!in_.at_end() && !is_space(in_.peek_u8())) text += static_cast<char>(in_.u8());
    return text;
  }

  // The text up to the next line feed, which is consumed; nullopt at the end.
  std::optional<std::string> line() {
    if (in_.at_end()) return std::nullopt;
    std::string text;
    while (!in_.at_end() && in_.peek_u8() != '\n') text += static_cast<char>(in_.u8());
    if (!in_.at_end()) in_.skip(1);
    return text;
  }

  // A decimal integer with an optional sign after white space; nullopt when
  // there is none or it does not fit an int.
  std::optional<int> integer() {
    skip_space();
    bool negative = false;
    // The sign is consumed here even when no digit follows, in which case the next check returns
    // nullopt.
    if (!in_.at_end() && (in_.peek_u8() == '-' || in_.peek_u8() == '+')) negative = in_.u8() == '-';
    if (!is_digit(in_.peek_u8())) return std::nullopt;  // zero at the end
    std::int64_t value = 0;
    while (!in_.at_end() && is_digit(in_.peek_u8())) {
      value = value * 10 + (in_.u8() - '0');
      // Checking after each digit keeps the 64-bit value far from overflow, since it is at most
      // ten times the int maximum plus 9. 2147483647 is accepted and 2147483648 is not, with or
      // without a minus sign.
      if (value > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
  }

  std::optional<std::uint8_t> byte() {
    if (in_.at_end()) return std::nullopt;
    return in_.u8();
  }

 private:
  // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
  static bool is_space(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }
  void skip_space() {
    while (!in_.at_end() && is_space(in_.peek_u8())) in_.skip(1);
  }

  system::byte_reader in_;
};

// Logs the reason and returns false, so that a check in decode_ppm can refuse and leave in one
// statement.
bool refuse(const std::string& name, const std::string& reason) {
  log_picture_error("PPM error: " + reason + " : " + name);
  return false;
}

}  // namespace

bool decode_ppm(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                picture<3>& out) {
  ppm_cursor cursor(bytes, size);
  const std::string magic = cursor.token();
  if (magic != "P6" && magic != "P5") {
    std::printf("Bad PPM Magic Number: \n");
    std::fflush(stdout);
    return refuse(name, "bad magic number");
  }
  // Exactly one comment line, directly after the magic line, is skipped.
  const std::size_t after_magic = cursor.position();
  std::optional<std::string> text = cursor.line();
  // The first call normally yields the empty rest of the magic line, so a second one fetches the
  // line after it. For "P6", "# note", "640 480" that is "# note", which stays consumed. Without
  // the comment it would be "640 480", and the seek below goes back so that the integers can be
  // read.
  if (text && text->empty()) text = cursor.line();
  if (!text || text->empty() || (*text)[0] != '#') cursor.seek(after_magic);

  const auto width = cursor.integer();
  const auto height = cursor.integer();
  const auto max_value = cursor.integer();
  if (!width || !height || !max_value) return refuse(name, "truncated or unreadable header");
  // Signed values get this far: a width of -5 parses as a number and is refused here.
  if (*width < 1 || *height < 1)
    return refuse(name, "invalid size " + std::to_string(*width) + "x" + std::to_string(*height));
  // The product is formed in 64 bits, because two large int sides could overflow an int. These
  // bounds also keep the size_t arithmetic below within range.
  if (*width > picture_limits::max_dimension || *height > picture_limits::max_dimension ||
      static_cast<std::int64_t>(*width) * *height > picture_limits::max_pixels)
    return refuse(name, "size " + std::to_string(*width) + "x" + std::to_string(*height) +
                            " beyond the picture limits");
  // Samples are read as single bytes, which holds for maximum values 1 to 255.
  if (*max_value < 1 || *max_value > 255)
    return refuse(name, "unsupported maximum value " + std::to_string(*max_value));
  // Takes exactly one separator byte after the maximum value. Skipping white space in general
  // would be wrong here, because a first sample of 32 or 10 would be swallowed as if it were a
  // space or line feed.
  if (!cursor.byte()) return refuse(name, "truncated header");

  const std::size_t pixels = static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height);
  // P6 stores three samples per pixel and P5 one: 640x480 needs 921600 or 307200 bytes. Comparing
  // this with what is left before allocating keeps a short file from causing a large allocation,
  // and makes the copies below stay inside the input. Bytes beyond the needed ones are ignored.
  const std::size_t needed = magic == "P6" ? pixels * 3 : pixels;
  if (cursor.remaining() < needed)
    return refuse(name, "truncated data: " + std::to_string(cursor.remaining()) + " of " +
                            std::to_string(needed) + " bytes");
  std::vector<std::uint8_t> rgb(pixels * 3);
  const std::uint8_t* source = cursor.here();
  if (magic == "P6") {
    std::copy(source, source + needed, rgb.begin());
  } else {
    // Each grey sample is repeated in all three channels, so P5 input gives the same layout as P6.
    for (std::size_t i = 0; i < pixels; ++i)
      rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = source[i];
  }
  out = picture<3>(*width, *height, std::move(rgb));
  return true;
}

// The single line feed after 255 is the separator byte that decode_ppm consumes before the
// samples. A 2x1 picture gets an 11-byte header.
std::vector<std::uint8_t> encode_ppm(const picture<3>& in) {
  const std::string header =
      "P6\n" + std::to_string(in.width()) + " " + std::to_string(in.height()) + "\n255\n";
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), in.data(), in.data() + in.byte_count());
  return bytes;
}

}  // namespace detail

template <int depth_>
bool picture<depth_>::load_ppm(const std::string& path, picture& out) requires(depth_ == 3) {
  std::vector<std::uint8_t> bytes;
  switch (detail::read_whole_file(path, picture_limits::max_file_size, bytes)) {
    case detail::file_read_result::ok:
      return detail::decode_ppm(bytes.data(), bytes.size(), path, out);
    case detail::file_read_result::too_large:
      detail::log_picture_error("PPM error: file larger than the picture limits : " + path);
      return false;
    // Every other read result is reported as a missing file, on standard output instead of the
    // picture log.
    default:
      std::printf("error: \nunable to find file : %s\n", path.c_str());
      std::fflush(stdout);
      return false;
  }
}

template <int depth_>
bool picture<depth_>::save_ppm(const std::string& path, const picture& in) requires(depth_ == 3) {
  // Encoding is complete before the file is written, so the write gets all bytes in one call.
  const std::vector<std::uint8_t> bytes = detail::encode_ppm(in);
  if (detail::write_file_replacing(path, bytes.data(), bytes.size())) return true;
  std::printf("error: \nunable to open save file : %s\n", path.c_str());
  std::fflush(stdout);
  return false;
}

template <int depth_>
std::vector<std::uint8_t> picture<depth_>::ppm_bytes(const picture& in) requires(depth_ == 3) {
  return detail::encode_ppm(in);
}

template bool picture<3>::load_ppm(const std::string&, picture<3>&);
template std::vector<std::uint8_t> picture<3>::ppm_bytes(const picture<3>&);
template bool picture<3>::save_ppm(const std::string&, const picture<3>&);

}  // namespace oxel
