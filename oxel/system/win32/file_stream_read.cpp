/*
 * Runs file reads on a helper thread, one batch at a time. The owner thread hands a batch over,
 * goes on, and later collects the byte total and the first error. The worker's mutex guards the
 * fields passed between the two threads, while pending_ belongs to the owner alone. Direct reading
 * can give way to cached reading at opening or in the middle of a read. The caller's buffers must
 * stay valid until the batch is collected.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/system/win32/aligned_buffer.h"
#include "oxel/system/win32/file_stream.h"
#include "oxel/system/win32/file_stream_posix_internal.h"

namespace oxel::win32 {

namespace detail {

// The one read in flight of a stream, on a thread of its own.
class read_worker {
 public:
  read_worker() : thread_([this] { loop(); }) {}
  ~read_worker() {
    {
      std::lock_guard lock(mutex_);
      // A batch already being read is finished before join returns; one not yet begun is dropped.
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  read_worker(const read_worker&) = delete;
  read_worker& operator=(const read_worker&) = delete;

  void issue(int fd, std::vector<file_stream::read_request> requests) {
    {
      std::lock_guard lock(mutex_);
      fd_ = fd;
      requests_ = std::move(requests);
      has_job_ = true;
      done_ = false;
    }
    changed_.notify_all();
  }

  // Whether the read is done, waiting for it when asked; fills `bytes` and `error` when it is.
  bool collect(bool wait, std::uint64_t& bytes, int& error) {
    std::unique_lock lock(mutex_);
    // Waiting without an issued batch would never end; file_stream::complete rules that out
    // through pending_.
    if (wait) changed_.wait(lock, [this] { return done_; });
    if (!done_) return false;
    bytes = bytes_;
    error = error_;
    done_ = false;
    return true;
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || has_job_; });
      if (stopping_) return;
      has_job_ = false;
      const int fd = fd_;
      const std::vector<file_stream::read_request> requests = std::move(requests_);
      // Reading without the lock lets collect return at once when it is asked not to wait.
      lock.unlock();
      std::uint64_t total = 0;
      int first_error = 0;
      for (const auto& request : requests) {
        std::uint64_t got = 0;
        const int error = read_one(fd, static_cast<unsigned char*>(request.buffer), request.count, request.offset, got);
        total += got;
        // A failed request does not stop the later ones, and their bytes still count in the total.
        if (error != 0 && first_error == 0) first_error = error;
      }
      lock.lock();
      bytes_ = total;
      error_ = first_error;
      done_ = true;
      changed_.notify_all();
    }
  }

  int read_one(int fd, unsigned char* buffer, std::uint64_t count, std::uint64_t offset, std::uint64_t& got) {
    // Direct reads take only aligned memory: a caller's unaligned buffer
    // (mapped GL memory) is filled through an aligned bounce buffer.
    unsigned char* target = buffer;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(buffer);
    if ((::fcntl(fd, F_GETFL) & O_DIRECT) && address % file_stream::sector_size != 0) {
      // The bounce buffer is kept for later requests and replaced only when one needs more room.
      // Should it be empty, the read goes to the caller's buffer, and a refusal ends in the cached
      // fallback below.
      if (bounce_.capacity() < count) bounce_ = aligned_buffer(static_cast<std::size_t>(count));
      if (!bounce_.empty()) target = bounce_.data();
    }
    got = 0;
    int error = 0;
    while (got < count) {
      const ssize_t n = ::pread(fd, target + got, count - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EINVAL && (::fcntl(fd, F_GETFL) & O_DIRECT)) {
        // Accepted at opening, refused now: read through the cache from here on.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_DIRECT);
        continue;
      }
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::uint64_t>(n);
    }
    if (target != buffer && got > 0) std::memcpy(buffer, target, got);
    return error;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool has_job_ = false;
  bool done_ = false;
  bool stopping_ = false;
  int fd_ = -1;
  std::vector<file_stream::read_request> requests_;
  std::uint64_t bytes_ = 0;
  int error_ = 0;
  aligned_buffer bounce_;
  // Declared last because the thread starts in the constructor and uses the members above, which
  // must exist by then.
  std::thread thread_;
};

}  // namespace detail

namespace {
// Shared by all streams: exchange returns the old value, so only the first refusal is logged.
std::atomic<bool> fallback_reported{false};
}

file_stream::file_stream() = default;

file_stream::~file_stream() { close(); }

bool file_stream::open(const std::string& path, bool no_buffering) {
  close();
  const std::string native = detail::to_native_path(path);
  const int flags = O_RDONLY | O_CLOEXEC;
  int fd = -1;
  direct_ = false;
  if (no_buffering) {
    fd = ::open(native.c_str(), flags | O_DIRECT);
    if (fd >= 0) {
      direct_ = true;
    } else if (errno == EINVAL && !fallback_reported.exchange(true)) {
      log_info.begin_message("system.file_stream")
          << "direct reads refused by the file system of " << native << ", reading through the system cache"
          << log_end;
    }
  }
  // Serves cached opening and also a failed direct attempt; a missing file simply fails again
  // here.
  if (fd < 0) fd = ::open(native.c_str(), flags);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  // Taken once at opening, so later growth of the file does not show.
  size_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

void file_stream::close() {
  if (fd_ < 0) return;
  // The worker still uses the descriptor, and a closed number could be given to another file in
  // mid-read.
  if (pending_) complete(true);
  ::close(fd_);
  fd_ = -1;
  direct_ = false;
  size_ = 0;
}

bool file_stream::read_async(void* buffer, std::uint64_t count, std::uint64_t offset) {
  if (fd_ < 0 || pending_ || buffer == nullptr) return false;
  return read_async(std::vector<read_request>{{buffer, count, offset}});
}

bool file_stream::read_async(const std::vector<read_request>& requests) {
  if (fd_ < 0 || pending_ || requests.empty()) return false;
  for (const auto& request : requests)
    if (request.buffer == nullptr) return false;
  // The thread starts with the first read and then serves later files of this stream too.
  if (!worker_) worker_ = std::make_unique<detail::read_worker>();
  offset_ = requests.front().offset;
  pending_ = true;
  worker_->issue(fd_, requests);
  return true;
}

file_stream::read_result file_stream::complete(bool wait) {
  read_result result;
  if (!pending_) {
    result.done = true;
    return result;
  }
  if (!worker_->collect(wait, result.bytes, result.error)) return result;
  pending_ = false;
  result.done = true;
  // With a size of 10000, a read at 12288 gets 0 bytes and this error, while one of 4096 bytes at
  // 8192 gets 1808 bytes and none. For a batch, offset_ is that of the first request.
  if (result.error == 0 && result.bytes == 0 && offset_ >= size_) result.error = error_end_of_file;
  return result;
}

}  // namespace oxel::win32
