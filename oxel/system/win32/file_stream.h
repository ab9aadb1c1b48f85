#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::win32 {

namespace detail {
class read_worker;
}

// Reads a file at 64-bit offsets past the system cache where the file system
// allows it, with at most one read in flight, run on a helper thread while
// the caller goes on. Where direct reads are refused (tmpfs, some network
// file systems) the stream reads through the cache instead and says so once
// in the log. Direct reads need offsets, sizes and buffers in whole blocks of
// `sector_size` bytes; callers keep to that in both modes. One thread owns a
// stream.
class file_stream {
 public:
  static constexpr std::uint32_t sector_size = 4096;
  // Error of a read that starts at or past the end of the file.
  static constexpr int error_end_of_file = -1;

  struct read_result {
    bool done = false;        // false: still in flight (only without waiting)
    std::uint64_t bytes = 0;  // bytes read
    int error = 0;            // errno, error_end_of_file, or 0
  };

  file_stream();
  ~file_stream();
  file_stream(const file_stream&) = delete;
  file_stream& operator=(const file_stream&) = delete;

  // Opens an existing file for reading; `no_buffering` asks for direct reads.
  bool open(const std::string& path, bool no_buffering);
  // Waits for a read in flight, then closes.
  void close();
  bool is_open() const { return fd_ >= 0; }
  // True while reads bypass the system cache.
  bool is_direct() const { return direct_; }
  std::uint64_t get_size() const { return size_; }

  // Starts reading `count` bytes at `offset` into `buffer`; false when no file
  // is open or a read is in flight.
  bool read_async(void* buffer, std::uint64_t count, std::uint64_t offset);
  // Starts several reads, done in turn on the helper thread and collected
  // together by one complete (bytes: their sum; error: the first one).
  struct read_request {
    void* buffer = nullptr;
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
  };
  bool read_async(const std::vector<read_request>& requests);
  bool is_pending() const { return pending_; }
  // Collects the read in flight, waiting for it when asked; a result that is
  // not done leaves the read in flight. Nothing in flight: done, 0 bytes.
  read_result complete(bool wait);

 private:
  std::unique_ptr<detail::read_worker> worker_;
  int fd_ = -1;
  bool direct_ = false;
  bool pending_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;
};

}  // namespace oxel::win32
