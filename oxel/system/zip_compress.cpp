#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "oxel/system/zip_archive_internal.h"

namespace oxel::system::detail {
namespace {

// Memory level 1 keeps the compressor's own memory small while every
// archive's data is held in memory anyway.
constexpr int deflate_memory_level = 1;
constexpr int raw_deflate_window_bits = -15;

class raw_deflater {
 public:
  raw_deflater() {
    ready_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, raw_deflate_window_bits,
                          deflate_memory_level, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~raw_deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  raw_deflater(const raw_deflater&) = delete;
  raw_deflater& operator=(const raw_deflater&) = delete;

  bool ready() const { return ready_; }

  // Feeds a block until the compressor has taken all of it; with `last` set,
  // goes on until the stream is complete.
  bool feed(const unsigned char* data, std::size_t size, bool last, std::vector<std::uint8_t>& out) {
    stream_.next_in = const_cast<unsigned char*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    unsigned char chunk[zip_read_block];
    for (;;) {
      stream_.next_out = chunk;
      stream_.avail_out = sizeof(chunk);
      const int status = deflate(&stream_, last ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_ERROR) return false;
      out.insert(out.end(), chunk, chunk + (sizeof(chunk) - stream_.avail_out));
      if (last ? status == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out != 0)
        return true;
    }
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

class readable_file {
 public:
  explicit readable_file(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~readable_file() {
    if (fd_ >= 0) ::close(fd_);
  }
  readable_file(const readable_file&) = delete;
  readable_file& operator=(const readable_file&) = delete;

  bool is_open() const { return fd_ >= 0; }

  // Fills as much of the buffer as the file still holds; -1 on a read error.
  ssize_t read_block(unsigned char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
      const ssize_t got = ::read(fd_, buffer + filled, size - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(filled);
  }

 private:
  int fd_;
};

}  // namespace

bool compress_file(const std::string& path, zip_entry& entry, std::string& error) {
  entry.compressed_data.clear();
  entry.crc32 = 0;
  entry.compressed_size = 0;
  entry.uncompressed_size = 0;

  readable_file file(path);
  if (!file.is_open()) {
    error = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return false;
  }
  raw_deflater deflater;
  if (!deflater.ready()) {
    error = "the compressor could not be started";
    return false;
  }

  // One pass gives the data, the CRC and the size, so they always describe
  // the same bytes even when the file changes while it is read.
  std::vector<std::uint8_t> data;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t total = 0;
  unsigned char block[zip_read_block];
  for (;;) {
    const ssize_t got = file.read_block(block, sizeof(block));
    if (got < 0) {
      error = std::string("could not be read (") + std::strerror(errno) + ")";
      return false;
    }
    total += static_cast<std::uint64_t>(got);
    if (total > max_zip_file_size) {
      error = "is larger than " + std::to_string(max_zip_file_size) + " bytes";
      return false;
    }
    crc = crc32(crc, block, static_cast<uInt>(got));
    const bool last = static_cast<std::size_t>(got) < sizeof(block);
    if (!deflater.feed(block, static_cast<std::size_t>(got), last, data)) {
      error = "could not be compressed";
      return false;
    }
    if (last) break;
  }
  if (data.size() > max_zip_file_size) {
    error = "compresses to more than " + std::to_string(max_zip_file_size) + " bytes";
    return false;
  }

  entry.compressed_data = std::move(data);
  entry.crc32 = static_cast<std::uint32_t>(crc);
  entry.compressed_size = static_cast<std::uint32_t>(entry.compressed_data.size());
  entry.uncompressed_size = static_cast<std::uint32_t>(total);
  return true;
}

}  // namespace oxel::system::detail
