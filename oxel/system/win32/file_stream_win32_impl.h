#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oxel/ifile_stream.h"
#include "oxel/ofile_stream.h"
#include "oxel/system/win32/aligned_buffer.h"

namespace oxel::win32 {

namespace detail {
struct file_calls;
class write_worker;
}  // namespace detail

// All alignment of the streams is to this size, in bytes; fixed, not
// measured from the disk.
inline constexpr std::int32_t detected_cluster_size = 4096;

// Bit of the open mode that makes a writer append instead of truncating.
inline constexpr std::uint32_t file_open_append = 0x20;
// Flags of `open`: reads issued as overlapped reads; writes that bypass the
// system cache (direct I/O where the file system allows it).
inline constexpr std::uint32_t file_flag_overlapped = 0x40000000;
inline constexpr std::uint32_t file_flag_no_buffering = 0x20000000;

// The framework's file reader. It belongs to one thread at a time.
class ifile_stream_win32 : public ifile_stream {
 public:
  ifile_stream_win32() = default;
  ~ifile_stream_win32() override;
  ifile_stream_win32(const ifile_stream_win32&) = delete;
  ifile_stream_win32& operator=(const ifile_stream_win32&) = delete;

  bool open(const std::string& path, std::uint32_t mode, std::uint32_t flags_and_attributes) override;
  void close() override;
  void clear() override { state_ = state_good; }
  std::int64_t get_size() const override { return size_; }
  std::uint64_t gcount() const override { return last_count_; }
  std::uint64_t tell() const override { return position_; }
  bool seek(std::int64_t offset, int origin) override;
  void set_position(std::uint64_t offset) override { position_ = offset; }
  void read(void* buffer, std::uint64_t count) override;
  bool is_open() const override { return open_; }
  bool eof() const override { return state_ == state_eof; }
  bool good() const override { return state_ == state_good; }
  bool fail() const override { return state_ == state_fail; }

 private:
  static constexpr int state_good = 0;
  static constexpr int state_eof = 1;
  static constexpr int state_fail = 2;

  int fd_ = -1;
  std::uint64_t last_count_ = 0;
  std::uint64_t position_ = 0;
  std::int64_t size_ = 0;
  int state_ = state_good;
  bool open_ = false;
  bool overlapped_ = false;
};

// The framework's file writer: at most one write in flight, run while the
// caller prepares its next block, and an optional cluster-aligned buffer that
// gathers small writes so a file written past the system cache only receives
// aligned blocks. It belongs to one thread at a time.
class ofile_stream_win32 : public ofile_stream {
 public:
  ofile_stream_win32();
  // Tests reach the disk through their own table of calls.
  explicit ofile_stream_win32(const detail::file_calls& calls);
  ~ofile_stream_win32() override;
  ofile_stream_win32(const ofile_stream_win32&) = delete;
  ofile_stream_win32& operator=(const ofile_stream_win32&) = delete;

  bool open(const std::string& path, std::uint32_t mode, std::uint32_t flags_and_attributes) override;
  void close() override;
  void clear() override { state_ = state_good; }
  void flush() override;
  std::uint64_t get_size() override;
  std::uint64_t tell(bool include_buffered) override;
  bool seek(std::int64_t offset, int origin) override;
  void set_position(std::uint64_t offset) override;
  void set_file_size(std::uint64_t size) override;
  void write(const void* data, std::uint64_t count) override;
  bool is_open() const override { return open_; }
  bool eof() const override { return false; }
  bool good() const override { return state_ == state_good; }
  void set_buffer_size(std::uint64_t bytes) override;
  std::uint64_t get_buffer_size() const { return buffer_size_; }

  // Writes the caller's own data without copying it or touching the buffer;
  // the data must stay untouched until the writer's next operation. Answers
  // the offset the write goes to.
  std::uint64_t write_async(const void* data, std::uint64_t count);

  // True while writes bypass the system cache.
  bool is_direct_io() const { return direct_io_; }

 private:
  static constexpr int state_good = 0;
  static constexpr int state_fail = 2;

  struct pending_write {
    const void* data = nullptr;
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
  };

  bool collect_write();
  void direct_write(const void* data, std::uint64_t count);
  void issue_write(const void* data, std::uint64_t count);
  void write_out_buffer();
  void leave_direct_io(const char* reason);

  const detail::file_calls& calls_;
  std::unique_ptr<detail::write_worker> worker_;
  int fd_ = -1;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
  int state_ = state_good;
  bool open_ = false;
  bool direct_io_ = false;
  aligned_buffer staging_;
  bool write_pending_ = false;
  pending_write pending_;
  aligned_buffer buffer_;
  std::uint64_t buffer_size_ = 0;
  std::uint64_t buffer_fill_ = 0;
};

}  // namespace oxel::win32
