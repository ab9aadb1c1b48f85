#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "oxel/assert.h"
#include "oxel/log_stream.h"
#include "oxel/system/win32/file_stream_posix_internal.h"
#include "oxel/system/win32/file_stream_win32_impl.h"

namespace oxel::win32 {

namespace {

constexpr const char* channel = "system.file_stream";
constexpr std::uint64_t mebibyte = 1048576;

bool is_cluster_aligned(std::uint64_t value) { return value % detected_cluster_size == 0; }

}  // namespace

ofile_stream_win32::ofile_stream_win32() : ofile_stream_win32(detail::system_file_calls()) {}

ofile_stream_win32::ofile_stream_win32(const detail::file_calls& calls)
    : calls_(calls), worker_(std::make_unique<detail::write_worker>(calls)) {}

ofile_stream_win32::~ofile_stream_win32() { close(); }

bool ofile_stream_win32::open(const std::string& path, std::uint32_t mode,
                              std::uint32_t flags_and_attributes) {
  close();
  // A buffer set while no file was open does not carry over either.
  buffer_ = aligned_buffer();
  buffer_size_ = 0;
  buffer_fill_ = 0;
  const bool append = (mode & file_open_append) != 0;
  const std::string native = detail::to_native_path(path);
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? 0 : O_TRUNC);
  direct_io_ = false;
  int fd = -1;
  if (flags_and_attributes & file_flag_no_buffering) {
    fd = calls_.open(native.c_str(), flags | O_DIRECT, 0666);
    if (fd >= 0) {
      direct_io_ = true;
    } else if (errno == EINVAL) {
      log_debug.begin_message(channel) << "direct I/O refused by the file system of " << native
                                       << ", writing through the system cache" << log_end;
    }
  }
  if (fd < 0) fd = calls_.open(native.c_str(), flags, 0666);
  if (fd < 0) {
    fd_ = -1;
    open_ = false;
    state_ = state_fail;
    return false;
  }
  fd_ = fd;
  struct stat info {};
  size_ = ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  position_ = append ? size_ : 0;
  open_ = true;
  state_ = state_good;
  return true;
}

void ofile_stream_win32::close() {
  if (!open_) return;
  flush();
  ::close(fd_);
  fd_ = -1;
  position_ = 0;
  size_ = 0;
  open_ = false;
  direct_io_ = false;
  staging_ = aligned_buffer();
  buffer_ = aligned_buffer();
  buffer_size_ = 0;
  buffer_fill_ = 0;
}

void ofile_stream_win32::flush() {
  write_out_buffer();
  collect_write();
  if (open_) ::fsync(fd_);
}

std::uint64_t ofile_stream_win32::get_size() {
  collect_write();
  return size_;
}

std::uint64_t ofile_stream_win32::tell(bool include_buffered) {
  collect_write();
  return position_ + (include_buffered ? buffer_fill_ : 0);
}

bool ofile_stream_win32::seek(std::int64_t offset, int origin) {
  if (!good()) return false;
  write_out_buffer();
  const bool written = collect_write();
  switch (origin) {
    case 0: position_ = static_cast<std::uint64_t>(offset); break;
    case 1: position_ += static_cast<std::uint64_t>(offset); break;
    case 2: position_ = size_ + static_cast<std::uint64_t>(offset); break;
    default: break;
  }
  return written && good();
}

void ofile_stream_win32::set_position(std::uint64_t offset) {
  write_out_buffer();
  collect_write();
  if (buffer_size_ > 0 && !is_cluster_aligned(offset)) set_buffer_size(0);
  position_ = offset;
}

void ofile_stream_win32::set_file_size(std::uint64_t size) {
  if (!open_) return;
  flush();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    log_error.begin_message(channel) << "Cannot set file size to : " << size << log_end;
  size_ = size;
  set_position(0);
}

void ofile_stream_win32::write(const void* data, std::uint64_t count) {
  if (count == 0) return;
  if (buffer_size_ == 0) {
    direct_write(data, count);
    return;
  }
  if (count > buffer_size_) {
    if (buffer_fill_ > 0) write_out_buffer();
    direct_write(data, count);
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (buffer_fill_ + count > buffer_size_) {
    const std::uint64_t head = buffer_size_ - buffer_fill_;
    std::memcpy(buffer_.data() + buffer_fill_, bytes, head);
    buffer_fill_ = buffer_size_;
    write_out_buffer();
    bytes += head;
    count -= head;
  }
  std::memcpy(buffer_.data() + buffer_fill_, bytes, count);
  buffer_fill_ += count;
}

std::uint64_t ofile_stream_win32::write_async(const void* data, std::uint64_t count) {
  collect_write();
  const std::uint64_t offset = position_;
  if (open_ && good() && count > 0) issue_write(data, count);
  return offset;
}

void ofile_stream_win32::set_buffer_size(std::uint64_t bytes) {
  log_debug.begin_message(channel) << "ofile_stream::set_buffer_size : " << bytes
                                   << "\t detected cluster size : " << detected_cluster_size
                                   << log_end;
  if (bytes != 0 && !is_cluster_aligned(bytes)) {
    bytes = detail::round_up_to_cluster(bytes);
    log_info.begin_message(channel) << "BUFFERING non CLUSTER_SIZE multiple LIMIT CASE" << log_end;
  }
  if (bytes == buffer_size_) return;
  // Bytes gathered so far were accepted from the caller: write them out
  // rather than drop them with the old buffer.
  write_out_buffer();
  buffer_ = aligned_buffer();
  buffer_size_ = 0;
  buffer_fill_ = 0;
  log_debug.begin_message(channel) << "wofstream buffer allocation : " << bytes / mebibyte << "MB"
                                   << log_end;
  if (bytes == 0) return;
  aligned_buffer memory(static_cast<std::size_t>(bytes));
  if (memory.empty() || memory.capacity() < bytes) {
    log_error.begin_message(channel) << "WFSTREAM BUFFER ERROR - not enough memory to allocate : "
                                     << bytes / mebibyte << "MB \nBUFFERING Disabled" << log_end;
    return;
  }
  buffer_ = std::move(memory);
  buffer_size_ = bytes;
}

bool ofile_stream_win32::collect_write() {
  if (!write_pending_) return true;
  detail::write_result result = worker_->wait();
  if (result.error == EINVAL && direct_io_) {
    // The file system refused this direct write after all: write it again through the cache.
    leave_direct_io("refused a direct write");
    result = detail::write_fully(calls_, fd_, pending_.data, pending_.count, pending_.offset);
  }
  write_pending_ = false;
  position_ += result.written;
  size_ = std::max(size_, position_);
  if (result.error == 0) return true;
  // A failed write would otherwise let the next one land where this one
  // belonged: the writer stops until the caller clears it.
  log_error.begin_message(channel) << "write_file error : " << result.error << " ("
                                   << std::strerror(result.error) << ")" << log_end;
  state_ = state_fail;
  return false;
}

void ofile_stream_win32::direct_write(const void* data, std::uint64_t count) {
  if (!open_ || count == 0) return;
  collect_write();
  if (!good()) return;
  if (staging_.capacity() < count) {
    staging_ = aligned_buffer();
    staging_ = aligned_buffer(static_cast<std::size_t>(count));
    if (staging_.empty()) {
      log_error.begin_message(channel) << "write_file error : no memory to stage " << count
                                       << " bytes" << log_end;
      state_ = state_fail;
      return;
    }
  }
  std::memcpy(staging_.data(), data, count);
  issue_write(staging_.data(), count);
}

void ofile_stream_win32::issue_write(const void* data, std::uint64_t count) {
  if (direct_io_ && (!is_cluster_aligned(position_) || !is_cluster_aligned(count) ||
                     !is_cluster_aligned(reinterpret_cast<std::uintptr_t>(data))))
    leave_direct_io("needs an unaligned write");
  pending_ = {data, count, position_};
  write_pending_ = true;
  worker_->issue(fd_, data, count, position_);
}

void ofile_stream_win32::write_out_buffer() {
  if (buffer_size_ == 0 || buffer_fill_ == 0) return;
  const std::uint64_t padded = detail::round_up_to_cluster(buffer_fill_);
  if (!OXEL_ASSERT(padded <= buffer_size_, "padded buffer exceeds its size")) return;
  // Zeros rather than stale bytes fill the last cluster up to its end.
  std::memset(buffer_.data() + buffer_fill_, 0, padded - buffer_fill_);
  direct_write(buffer_.data(), padded);
  buffer_fill_ = 0;
}

void ofile_stream_win32::leave_direct_io(const char* reason) {
  // Direct I/O only takes whole aligned clusters; other writes go through the cache.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
  direct_io_ = false;
  log_debug.begin_message(channel) << "direct I/O off: the file " << reason << log_end;
}

}  // namespace oxel::win32
