#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace oxel::win32::detail {

// The system calls through which the writer reaches the disk; tests swap in
// a table that refuses direct I/O or fails writes.
struct file_calls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*pwrite)(int fd, const void* data, size_t count, off_t offset);
};

const file_calls& system_file_calls();

// Stored paths may use either separator; this platform opens with '/'.
std::string to_native_path(const std::string& path);

std::uint64_t round_up_to_cluster(std::uint64_t bytes);

struct write_result {
  std::uint64_t written = 0;
  int error = 0;  // errno of the failure, 0 when every byte was written
};

// Writes all of `count` bytes at `offset`, continuing after short writes.
write_result write_fully(const file_calls& calls, int fd, const void* data, std::uint64_t count,
                         std::uint64_t offset);

// The one write in flight of a writer, run on a thread of its own so the
// caller prepares its next block meanwhile.
class write_worker {
 public:
  explicit write_worker(const file_calls& calls);
  ~write_worker();
  write_worker(const write_worker&) = delete;
  write_worker& operator=(const write_worker&) = delete;

  // Starts a write; the previous one must have been collected with wait().
  void issue(int fd, const void* data, std::uint64_t count, std::uint64_t offset);
  // Blocks until the issued write is done.
  write_result wait();

 private:
  void loop();

  const file_calls& calls_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool has_job_ = false;
  bool job_done_ = false;
  bool stopping_ = false;
  int fd_ = -1;
  const void* data_ = nullptr;
  std::uint64_t count_ = 0;
  std::uint64_t offset_ = 0;
  write_result result_;
  std::thread thread_;
};

}  // namespace oxel::win32::detail
