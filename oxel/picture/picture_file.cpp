/*
 * Reads a regular file whole into memory, up to a size limit, and saves one by handing its bytes
 * to the atomic writer. Both functions convert the path's separators first and report failure only
 * through the return value, so logging is left to the caller.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "oxel/file_utils.h"
#include "oxel/picture/picture_file_internal.h"
#include "platform/os/atomic_file.h"

namespace oxel::detail {
namespace {

// Closes the descriptor on each way out of the scope; a negative one means that open failed and is
// left alone.
class fd_guard {
 public:
  explicit fd_guard(int fd) : fd_(fd) {}
  ~fd_guard() {
    if (fd_ >= 0) close(fd_);
  }
  fd_guard(const fd_guard&) = delete;
  fd_guard& operator=(const fd_guard&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

file_read_result read_whole_file(const std::string& path, std::int64_t limit,
                                 std::vector<std::uint8_t>& bytes) {
  const std::string native = file_utils::convert_path_separators(path, false);
  // O_NONBLOCK keeps open from waiting for a writer when the path names a pipe, which the
  // regular-file test then refuses.
  fd_guard file(open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return file_read_result::cannot_open;
  struct stat status {};
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
    return file_read_result::cannot_open;
  if (status.st_size > limit) return file_read_result::too_large;
  bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  // read may return fewer bytes than asked for, so the loop goes on from `done`.
  while (done < bytes.size()) {
    const ssize_t got = read(file.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // A file that shrank while being read gives the bytes that were there.
  bytes.resize(done);
  return file_read_result::ok;
}

bool write_file_replacing(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  const std::string native = file_utils::convert_path_separators(path, false);
  return static_cast<bool>(platform::os::write_file_atomically(
      native, std::string_view(reinterpret_cast<const char*>(bytes), size)));
}

}  // namespace oxel::detail
