#include "oxel/system/zlib.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "oxel/assert.h"

namespace oxel::zlib {

int decompress(const std::string& compressed, std::string& out, std::uint8_t* work_buffer,
               std::uint32_t chunk_size, bool raw, std::size_t max_size) {
  if (chunk_size == 0) chunk_size = 16384;
  z_stream stream{};
  int ret = raw ? inflateInit2(&stream, -15) : inflateInit(&stream);
  if (ret != Z_OK) return ret;
  std::vector<std::uint8_t> own;
  if (work_buffer == nullptr) {
    own.resize(chunk_size);
    work_buffer = own.data();
  }
  const std::size_t start_size = out.size();
  auto finish = [&](int code) {
    inflateEnd(&stream);
    return code;
  };
  std::size_t offset = 0;
  ret = Z_OK;
  while (offset < compressed.size() && ret != Z_STREAM_END) {
    const std::size_t piece = std::min<std::size_t>(chunk_size, compressed.size() - offset);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + offset));
    stream.avail_in = static_cast<uInt>(piece);
    offset += piece;
    do {
      stream.next_out = work_buffer;
      stream.avail_out = chunk_size;
      ret = inflate(&stream, Z_NO_FLUSH);
      OXEL_ASSERT(ret != Z_STREAM_ERROR, "ret != (-2)");
      if (ret == Z_STREAM_ERROR) return finish(ret);
      if (ret == Z_NEED_DICT) return finish(Z_DATA_ERROR);
      if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR) return finish(ret);
      const std::size_t produced = chunk_size - stream.avail_out;
      if (out.size() - start_size + produced > max_size) return finish(Z_MEM_ERROR);
      out.append(reinterpret_cast<const char*>(work_buffer), produced);
      // A buffer error only says no progress was possible: the next piece is fed.
    } while (stream.avail_out == 0 && ret != Z_STREAM_END);
  }
  // Input that ends before the stream does is cut: an error, not a success.
  if (ret != Z_STREAM_END) return finish(Z_DATA_ERROR);
  return finish(Z_OK);
}

}  // namespace oxel::zlib
