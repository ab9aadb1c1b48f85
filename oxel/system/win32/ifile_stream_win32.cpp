#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "oxel/log_stream.h"
#include "oxel/system/win32/file_stream_posix_internal.h"
#include "oxel/system/win32/file_stream_win32_impl.h"

namespace oxel::win32 {

namespace {
constexpr const char* channel = "system.file_stream";
constexpr std::uint64_t max_transfer = 1u << 30;
}  // namespace

ifile_stream_win32::~ifile_stream_win32() {
  close();
  overlapped_ = false;
  state_ = state_good;
}

bool ifile_stream_win32::open(const std::string& path, std::uint32_t, std::uint32_t flags_and_attributes) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(detail::to_native_path(path).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode))) {
    // A folder is not a file to read, as on the system this format comes from.
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    open_ = false;
    state_ = state_fail;
    return false;
  }
  size_ = static_cast<std::int64_t>(info.st_size);
  overlapped_ = (flags_and_attributes & file_flag_overlapped) != 0;
  open_ = true;
  state_ = state_good;
  position_ = 0;
  return true;
}

void ifile_stream_win32::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  last_count_ = 0;
  position_ = 0;
  size_ = 0;
  open_ = false;
}

bool ifile_stream_win32::seek(std::int64_t offset, int origin) {
  if (!good()) return false;
  switch (origin) {
    case 0: position_ = static_cast<std::uint64_t>(offset); break;
    case 1: position_ += static_cast<std::uint64_t>(offset); break;
    case 2: position_ = static_cast<std::uint64_t>(size_) + static_cast<std::uint64_t>(offset); break;
    default: break;
  }
  return good();
}

void ifile_stream_win32::read(void* buffer, std::uint64_t count) {
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(size_, 0));
  if (position_ >= size) state_ = state_eof;
  if (!open_ || state_ == state_eof) return;
  if (count > size - position_) {
    count = size - position_;
    state_ = state_eof;
  }
  if (count == 0) {
    last_count_ = 0;
    return;
  }
  // Overlapped and ordinary reads are the same positioned read here: the read
  // is collected before returning either way.
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::uint64_t delivered = 0;
  bool failed = false;
  while (delivered < count) {
    const std::uint64_t chunk = std::min(count - delivered, max_transfer);
    const ssize_t done = ::pread(fd_, bytes + delivered, static_cast<size_t>(chunk),
                                 static_cast<off_t>(position_ + delivered));
    if (done < 0) {
      if (errno == EINTR) continue;
      log_warning.begin_message(channel) << "read_file error : " << errno << log_end;
      failed = true;
      break;
    }
    if (done == 0) break;  // the file became shorter since it was opened
    delivered += static_cast<std::uint64_t>(done);
  }
  position_ += delivered;
  last_count_ = delivered;
  if (!failed && delivered == 0) state_ = state_eof;
}

}  // namespace oxel::win32
