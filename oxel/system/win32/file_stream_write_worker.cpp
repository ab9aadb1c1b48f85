#include <errno.h>

#include <algorithm>

#include "oxel/system/win32/file_stream_posix_internal.h"

namespace oxel::win32::detail {

namespace {
// Larger single transfers are split; the kernel moves at most about 2 GiB per call.
constexpr std::uint64_t max_transfer = 1u << 30;
}  // namespace

write_result write_fully(const file_calls& calls, int fd, const void* data, std::uint64_t count,
                         std::uint64_t offset) {
  write_result result;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (result.written < count) {
    const std::uint64_t chunk = std::min(count - result.written, max_transfer);
    const ssize_t done = calls.pwrite(fd, bytes + result.written, static_cast<size_t>(chunk),
                                      static_cast<off_t>(offset + result.written));
    if (done < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      break;
    }
    if (done == 0) {
      result.error = EIO;  // no progress and no reason given
      break;
    }
    result.written += static_cast<std::uint64_t>(done);
  }
  return result;
}

write_worker::write_worker(const file_calls& calls) : calls_(calls) {}

write_worker::~write_worker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void write_worker::issue(int fd, const void* data, std::uint64_t count, std::uint64_t offset) {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    fd_ = fd;
    data_ = data;
    count_ = count;
    offset_ = offset;
    has_job_ = true;
    job_done_ = false;
  }
  changed_.notify_all();
}

write_result write_worker::wait() {
  std::unique_lock lock(mutex_);
  if (!has_job_) return {};
  changed_.wait(lock, [this] { return job_done_; });
  has_job_ = false;
  return result_;
}

void write_worker::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || (has_job_ && !job_done_); });
    if (has_job_ && !job_done_) {
      const int fd = fd_;
      const void* data = data_;
      const std::uint64_t count = count_;
      const std::uint64_t offset = offset_;
      lock.unlock();
      const write_result result = write_fully(calls_, fd, data, count, offset);
      lock.lock();
      result_ = result;
      job_done_ = true;
      changed_.notify_all();
      continue;
    }
    if (stopping_) return;
  }
}

}  // namespace oxel::win32::detail
