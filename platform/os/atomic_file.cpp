#include "platform/os/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <streambuf>
#include <vector>

namespace platform::os {
namespace {

// Temporary names differ by process and by call, so concurrent writers of one
// target never share a temporary file.
std::atomic<unsigned> next_temporary{0};
constexpr int max_name_attempts = 100;

std::error_code last_error() { return {errno, std::generic_category()}; }

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// A buffered output stream buffer over a file descriptor that keeps the first
// write error.
class fd_buffer : public std::streambuf {
 public:
  explicit fd_buffer(int fd) : fd_(fd), buffer_(64 * 1024) { reset(); }
  const std::error_code& error() const { return error_; }

 protected:
  int_type overflow(int_type ch) override {
    if (!flush_buffer()) return traits_type::eof();
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
  }

  std::streamsize xsputn(const char* data, std::streamsize count) override {
    if (count < static_cast<std::streamsize>(buffer_.size())) return std::streambuf::xsputn(data, count);
    // Large blocks skip the buffer.
    if (!flush_buffer() || !put(data, static_cast<std::size_t>(count))) return 0;
    return count;
  }

  int sync() override { return flush_buffer() ? 0 : -1; }

 private:
  void reset() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  bool put(const char* data, std::size_t size) {
    if (error_) return false;
    if (write_all(fd_, data, size)) return true;
    error_ = last_error();
    return false;
  }
  bool flush_buffer() {
    const bool written = put(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    reset();
    return written;
  }

  int fd_;
  std::vector<char> buffer_;
  std::error_code error_;
};

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int create_temporary(const std::string& path, unsigned mode, std::string& name) {
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    name = path + ".tmp" + std::to_string(::getpid()) + "_" +
           std::to_string(next_temporary.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Some file systems cannot sync a folder; that is no failure of the write.
bool sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
  const int reason = errno;
  ::close(fd);
  errno = reason;
  return synced;
}

atomic_write_result fail(atomic_write_result result, atomic_write_result::step step,
                         std::error_code error) {
  ::unlink(result.temporary_path.c_str());
  result.failed_step = step;
  result.error = error;
  return result;
}

}  // namespace

std::string atomic_write_result::message() const {
  const std::string reason = error ? " (" + error.message() + ")" : std::string();
  switch (failed_step) {
    case step::none: return {};
    case step::create: return "the temporary file " + temporary_path + " cannot be created" + reason;
    case step::produce: return "the content could not be produced";
    case step::write: return "the file could not be written whole" + reason;
    case step::rename: return "the old file could not be replaced" + reason;
    case step::sync_folder: return "the folder could not be synced to disk" + reason;
  }
  return {};
}

atomic_write_result write_file_atomically(const std::string& path,
                                          const std::function<bool(std::ostream&)>& produce,
                                          unsigned mode) {
  using step = atomic_write_result::step;
  atomic_write_result result;
  const int fd = create_temporary(path, mode, result.temporary_path);
  if (fd < 0) {
    result.failed_step = step::create;
    result.error = last_error();
    return result;
  }
  bool produced = false;
  std::error_code write_error;
  {
    fd_buffer buffer(fd);
    std::ostream out(&buffer);
    try {
      produced = produce(out);
    } catch (...) {
      ::close(fd);
      ::unlink(result.temporary_path.c_str());
      throw;
    }
    out.flush();
    write_error = buffer.error();
    if (!write_error && !out) write_error = std::make_error_code(std::errc::io_error);
  }
  if (!write_error && ::fsync(fd) != 0) write_error = last_error();
  if (::close(fd) != 0 && !write_error) write_error = last_error();
  if (!produced) return fail(std::move(result), step::produce, {});
  if (write_error) return fail(std::move(result), step::write, write_error);
  if (std::rename(result.temporary_path.c_str(), path.c_str()) != 0)
    return fail(std::move(result), step::rename, last_error());
  if (!sync_folder(folder_of(path))) {
    result.failed_step = step::sync_folder;
    result.error = last_error();
  }
  return result;
}

atomic_write_result write_file_atomically(const std::string& path, std::string_view bytes,
                                          unsigned mode) {
  return write_file_atomically(
      path,
      [bytes](std::ostream& out) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return true;
      },
      mode);
}

std::error_code remove_file_synced(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return errno == ENOENT ? std::error_code() : last_error();
  return sync_folder(folder_of(path)) ? std::error_code() : last_error();
}

}  // namespace platform::os
