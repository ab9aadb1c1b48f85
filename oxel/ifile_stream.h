#pragma once

#include <cstdint>
#include <string>

namespace oxel {

// Binary file reader used where large media data is read without the
// standard streams. Seek origins: 0 beginning, 1 current position, 2 end.
class ifile_stream {
 public:
  virtual ~ifile_stream() = default;

  // `mode` is not used by readers; `flags_and_attributes` may ask for overlapped reads.
  virtual bool open(const std::string& path, std::uint32_t mode, std::uint32_t flags_and_attributes) = 0;
  virtual void close() = 0;
  // Back to the good state, after end of file or a failed open.
  virtual void clear() = 0;
  virtual std::int64_t get_size() const = 0;
  // Bytes delivered by the last read.
  virtual std::uint64_t gcount() const = 0;
  virtual std::uint64_t tell() const = 0;
  // Moves the read position while the stream is good; answers good().
  virtual bool seek(std::int64_t offset, int origin) = 0;
  virtual void set_position(std::uint64_t offset) = 0;
  // Reads up to `count` bytes; a read that reaches the end delivers what is
  // left and sets end of file.
  virtual void read(void* buffer, std::uint64_t count) = 0;
  virtual bool is_open() const = 0;
  virtual bool eof() const = 0;
  virtual bool good() const = 0;
  virtual bool fail() const = 0;
};

}  // namespace oxel
