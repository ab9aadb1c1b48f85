/*
 * Provides the table of real system calls, the path conversion and the size rounding for file
 * streams.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "oxel/system/win32/file_stream_posix_internal.h"
#include "oxel/system/win32/file_stream_win32_impl.h"

namespace oxel::win32::detail {

namespace {
// ::open is variadic, so a plain function is needed to match the table's pointer type.
int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t system_pwrite(int fd, const void* data, size_t count, off_t offset) {
  return ::pwrite(fd, data, count, offset);
}
}  // namespace

const file_calls& system_file_calls() {
  static const file_calls calls{&system_open, &system_pwrite};
  return calls;
}

std::string to_native_path(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

// With a cluster of 4096, 5000 becomes 8192 and 8192 stays as it is; the cluster must not be 0.
std::uint64_t round_up_to_cluster(std::uint64_t bytes) {
  const std::uint64_t cluster = detected_cluster_size;
  return (bytes + cluster - 1) / cluster * cluster;
}

}  // namespace oxel::win32::detail
