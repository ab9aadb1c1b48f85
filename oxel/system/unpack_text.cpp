#include <zlib.h>

#include <algorithm>

#include "oxel/log_stream.h"
#include "oxel/system/packed_text.h"
#include "oxel/system/packed_text_internal.h"

namespace oxel::system {
namespace {

const char* const log_channel = "system.unpack_text";

constexpr std::string_view base64_characters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/-=";

class inflater {
 public:
  inflater() { ready_ = inflateInit(&stream_) == Z_OK; }
  ~inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  inflater(const inflater&) = delete;
  inflater& operator=(const inflater&) = delete;

  // Inflates one zlib stream, appending to `out` while it stays within the
  // limit. Bytes after the stream's end (such as decoded padding) are ignored.
  unpack_error inflate_all(const std::vector<std::uint8_t>& in, std::string& out, std::string& reason) {
    if (!ready_) return unpack_error::corrupt_stream;
    std::size_t fed = 0;
    std::vector<char> chunk(detail::unpack_block);
    for (;;) {
      if (stream_.avail_in == 0 && fed < in.size()) {
        const std::size_t block = std::min(detail::unpack_block, in.size() - fed);
        stream_.next_in = const_cast<Bytef*>(in.data() + fed);
        stream_.avail_in = static_cast<uInt>(block);
        fed += block;
      }
      stream_.next_out = reinterpret_cast<Bytef*>(chunk.data());
      stream_.avail_out = static_cast<uInt>(chunk.size());
      const int status = inflate(&stream_, Z_NO_FLUSH);
      const std::size_t produced = chunk.size() - stream_.avail_out;
      if (produced > max_unpacked_text_size - out.size()) return unpack_error::too_large;
      out.append(chunk.data(), produced);
      if (status == Z_STREAM_END) return unpack_error::none;
      if (status == Z_BUF_ERROR && stream_.avail_in == 0 && fed == in.size())
        return unpack_error::truncated_stream;
      if (status != Z_OK && status != Z_BUF_ERROR) {
        if (stream_.msg != nullptr) reason = stream_.msg;
        return unpack_error::corrupt_stream;
      }
    }
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

unpack_error unpack_piece(std::string_view piece, std::string& out, std::string& detail_text) {
  if (piece.size() % 4 == 1) {
    detail_text = std::to_string(piece.size()) + " characters";
    return unpack_error::bad_length;
  }
  std::optional<std::vector<std::uint8_t>> bytes = decode_base64(piece);
  if (!bytes) {
    const std::size_t at = piece.find_first_not_of(base64_characters);
    detail_text = "attempt to decode a value not in base64 char set, at character " +
                  std::to_string(at);
    return unpack_error::not_base64;
  }
  for (std::uint8_t& byte : *bytes) byte ^= detail::unpacking_key;
  inflater stream;
  const unpack_error status = stream.inflate_all(*bytes, out, detail_text);
  if (status == unpack_error::too_large)
    detail_text = "limit " + std::to_string(max_unpacked_text_size) + " bytes";
  return status;
}

}  // namespace

const char* unpack_error_text(unpack_error error) {
  switch (error) {
    case unpack_error::none: return "no error";
    case unpack_error::not_base64: return "not base64";
    case unpack_error::bad_length: return "a piece has a length that no bytes encode";
    case unpack_error::corrupt_stream: return "corrupt compressed data";
    case unpack_error::truncated_stream: return "truncated compressed data";
    case unpack_error::too_large: return "the plain text is too large";
  }
  return "unknown error";
}

std::string unpack_text(std::string_view packed, unpack_error* error) {
  std::string result;
  unpack_error status = unpack_error::none;
  std::string detail_text;
  std::size_t piece_number = 0;
  std::size_t start = 0;
  while (status == unpack_error::none && start <= packed.size()) {
    std::size_t end = packed.find('*', start);
    if (end == std::string_view::npos) end = packed.size();
    const std::string_view piece = packed.substr(start, end - start);
    if (!piece.empty()) {
      ++piece_number;
      status = unpack_piece(piece, result, detail_text);
    }
    start = end + 1;
  }
  if (error != nullptr) *error = status;
  if (status != unpack_error::none) {
    log_error.begin_message(log_channel)
        << "unpack_text : piece " << piece_number << " of a packed text of " << packed.size()
        << " characters refused: " << unpack_error_text(status)
        << (detail_text.empty() ? "" : " (" + detail_text + ")") << log_end;
    return {};
  }
  std::replace(result.begin(), result.end(), '\r', '\n');
  return result;
}

}  // namespace oxel::system
