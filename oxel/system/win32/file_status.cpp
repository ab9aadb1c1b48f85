/*
 * Reads what the system knows of one path with statx and turns it into a file_status with FILETIME
 * times. A path that is empty or cannot be read yields the default record, with exists false, in
 * place of an error. A link takes a second read, which describes its target.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "oxel/file_utils.h"
#include "oxel/system/win32/file_status_internal.h"
#include "oxel/system/win32/file_time.h"

namespace oxel::win32::detail {
namespace {

std::uint64_t to_file_time(const struct statx_timestamp& t) {
  return file_time_from_unix(t.tv_sec, t.tv_nsec);
}

bool read_statx(const std::string& path, int flags, struct statx& out) {
  return statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &out) == 0;
}

}  // namespace

std::string native_path(const std::string& path) {
  return file_utils::convert_path_separators(path, false);
}

file_status get_file_status(const std::string& given) {
  file_status status;
  if (given.empty()) return status;
  const std::string path = native_path(given);
  struct statx own {};
  if (!read_statx(path, AT_SYMLINK_NOFOLLOW, own)) return status;
  status.exists = true;
  status.is_symlink = S_ISLNK(own.stx_mode);
  struct statx target = own;
  // The failed read may have touched target, so the link's own facts are put back.
  if (status.is_symlink && !read_statx(path, 0, target)) target = own;  // dangling link
  status.is_directory = S_ISDIR(target.stx_mode);
  status.is_regular = S_ISREG(target.stx_mode);
  // The size statx reports for a folder is not that of its content.
  status.size = status.is_directory ? 0 : target.stx_size;
  status.write_time = to_file_time(target.stx_mtime);
  status.access_time = to_file_time(target.stx_atime);
  // Without a birth time the status-change time is the nearest the system keeps.
  status.creation_time = (target.stx_mask & STATX_BTIME) ? to_file_time(target.stx_btime)
                                                         : to_file_time(target.stx_ctime);
  return status;
}

// "/a/b//" gives "b"; a path of separators only gives an empty string.
std::string last_path_component(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && file_utils::is_path_separator(path[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !file_utils::is_path_separator(path[start - 1])) --start;
  return path.substr(start, end - start);
}

}  // namespace oxel::win32::detail
