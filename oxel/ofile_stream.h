#pragma once

#include <cstdint>
#include <string>

namespace oxel {

// Binary file writer used where large media data is written without the
// standard streams. Seek origins: 0 beginning, 1 current position, 2 end.
class ofile_stream {
 public:
  virtual ~ofile_stream() = default;

  // Creates or truncates the file, or appends when `mode` has the append bit.
  virtual bool open(const std::string& path, std::uint32_t mode, std::uint32_t flags_and_attributes) = 0;
  virtual void close() = 0;
  virtual void clear() = 0;
  // Writes out buffered bytes, waits for the write in flight and syncs the file.
  virtual void flush() = 0;
  virtual std::uint64_t get_size() = 0;
  virtual std::uint64_t tell(bool include_buffered) = 0;
  // Writes out buffered bytes and moves the position; false when the stream
  // is not good or the last write failed.
  virtual bool seek(std::int64_t offset, int origin) = 0;
  virtual void set_position(std::uint64_t offset) = 0;
  // Cuts or extends the file to `size` bytes; the position is 0 afterwards.
  virtual void set_file_size(std::uint64_t size) = 0;
  // The caller's data may be reused as soon as this returns.
  virtual void write(const void* data, std::uint64_t count) = 0;
  virtual bool is_open() const = 0;
  virtual bool eof() const = 0;
  virtual bool good() const = 0;
  // Gathers small writes in a buffer of this many bytes (0: off), rounded up
  // to whole clusters so that the disk only receives aligned writes.
  virtual void set_buffer_size(std::uint64_t bytes) = 0;
};

}  // namespace oxel
