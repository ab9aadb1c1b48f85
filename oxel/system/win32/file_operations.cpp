/*
 * Creates, copies, moves and deletes files and folders through POSIX calls, on paths whose
 * separators are first turned into '/'. Moves try a rename, which leaves the data in place, and
 * fall back on copying the bytes and then unlinking the source. Work on a whole tree recurses
 * entry by entry, carries on after a failed entry and reports the failure in the final result.
 * Links met inside a tree are treated as links and not entered.
 */
#include "oxel/system/win32/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "oxel/file_utils.h"
#include "oxel/string_utils.h"
#include "oxel/system/file_browser_entry.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_status_internal.h"
#include "oxel/system/win32/folder_walk.h"

namespace oxel::win32 {
namespace {

struct dir_closer {
  void operator()(DIR* dir) const { closedir(dir); }
};
using dir_handle = std::unique_ptr<DIR, dir_closer>;

// Owns one descriptor, where a negative number means none, so a failed open can be wrapped and
// then tested with get().
class fd_handle {
 public:
  explicit fd_handle(int fd) : fd_(fd) {}
  ~fd_handle() {
    if (fd_ >= 0) close(fd_);
  }
  fd_handle(const fd_handle&) = delete;
  fd_handle& operator=(const fd_handle&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close (the last chance for a write error) succeeded.
  bool close_now() {
    const int fd = fd_;
    // Cleared before closing, so the destructor cannot close the same number again, which may by
    // then belong to another file.
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A write may take only part of the data: if 40000 of 65536 bytes are accepted, the loop goes on
// with the remaining 25536. EINTR means a signal came before anything was written, so the same
// call is repeated.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool copy_bytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!write_all(to, buffer, static_cast<std::size_t>(got))) return false;
  }
}

// Recreates a symbolic link with the same target text, so a copy never
// reaches through it.
bool copy_symlink(const std::string& source, const std::string& destination) {
  std::string target(4096, '\0');
  const ssize_t length = readlink(source.c_str(), target.data(), target.size());
  // readlink neither ends the text with a zero nor tells when it was cut, so a length that fills
  // the whole 4096-byte buffer is refused as possibly truncated.
  if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return false;
  target.resize(static_cast<std::size_t>(length));
  return symlink(target.c_str(), destination.c_str()) == 0;
}

// True when `destination` is `source` or lies below it, where a copy would
// feed on itself.
bool lies_inside(const std::string& source, const std::string& destination) {
  // weakly_canonical also takes a path whose last parts do not exist yet, as is usual for the
  // destination of a copy.
  std::error_code error;
  const auto from = std::filesystem::weakly_canonical(source, error);
  if (error) return false;
  const auto to = std::filesystem::weakly_canonical(destination, error);
  if (error) return false;
  auto f = from.begin();
  auto t = to.begin();
  // Compares whole components: for the source /a/b, /a/b/c matches while /a/bc does not. The empty
  // component that a trailing separator leaves ends the comparison.
  for (; f != from.end() && !f->empty(); ++f, ++t)
    if (t == to.end() || *f != *t) return false;
  return true;
}

// Removes the entry `name` of the open folder `parent`: a folder (never a
// link to one) with its content, anything else by unlinking it. Working on
// folder descriptors opened without following links keeps the removal inside
// the tree even if an entry is swapped for a link meanwhile.
bool remove_entry_at(int parent, const char* name) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // The entry is not a folder, or is a link, so unlinking removes just the entry itself.
    if (errno == ENOTDIR || errno == ELOOP) return unlinkat(parent, name, 0) == 0;
    return false;
  }
  DIR* raw = fdopendir(fd);
  if (raw == nullptr) {
    close(fd);
    return false;
  }
  dir_handle dir(raw);
  bool result = true;
  while (const dirent* entry = readdir(dir.get())) {
    if (is_dot_entry(entry->d_name)) continue;
    // The recursive call stands before result so that later entries are still removed after one
    // has failed.
    result = remove_entry_at(dirfd(dir.get()), entry->d_name) && result;
  }
  dir.reset();
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 && result;
}

}  // namespace

make_directory_result make_directory(const std::string& path) {
  make_directory_result result;
  result.code = 2;
  result.message = "make directory for path " + path + " failed ";
  if (path.empty()) {
    result.message = "make_directory : empty path";
    return result;
  }
  if (mkdir(detail::native_path(path).c_str(), 0777) == 0) {
    result.code = 0;
    result.message.clear();
    return result;
  }
  // Saved at once, since building the message may change errno.
  const int error = errno;
  if (error == EEXIST) {
    result.code = 1;
    result.message += "path already exists";
  } else if (error == ENOENT) {
    result.message += "path not found";
  } else {
    result.message += "with error (" + std::to_string(error) + ")";
  }
  return result;
}

make_directory_result make_directories(const std::string& path, bool recursive) {
  if (!recursive || path.empty()) return make_directory(path);
  const std::string forward = file_utils::convert_path_separators(path, false);
  std::string prefix = forward[0] == '/' ? "/" : "";
  make_directory_result result;
  // Stays 0 when every level already exists, unlike make_directory, which reports 1 for an
  // existing folder.
  result.code = 0;
  for (const std::string& part : string_utils::split(forward, '/', false)) {
    // For "a/b/c" the prefixes are "a/", "a/b/" and "a/b/c/".
    prefix += part + '/';
    if (is_directory(prefix)) continue;
    result = make_directory(prefix);
    // Code 1 does not stop the loop: another process may have made the folder after the check
    // above.
    if (result.code == 2) break;
  }
  return result;
}

bool copy_file(const std::string& given_source, const std::string& given_destination) {
  const std::string source = detail::native_path(given_source);
  const std::string destination = detail::native_path(given_destination);
  const std::size_t last = destination.find_last_of("/\\");
  // Makes only the immediate parent folder. The result is not needed, because a parent that is
  // still missing makes the open of the destination fail.
  if (last != std::string::npos && last >= 2) make_directories(destination.substr(0, last), false);

  // O_NONBLOCK keeps the open of a pipe without a writer from waiting, so the type check below is
  // reached.
  fd_handle in(open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0) return false;
  struct stat from {};
  // Only regular files: a folder cannot be read as bytes and a pipe would block.
  if (fstat(in.get(), &from) != 0 || !S_ISREG(from.st_mode)) return false;
  struct stat to {};
  // Truncating the destination would destroy the source when both are one file.
  if (stat(destination.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
    return false;
  fd_handle out(open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.get() < 0) return false;
  const bool copied = copy_bytes(in.get(), out.get());
  // The close comes first so that it also runs after a failed copy, and its own error fails the
  // call.
  return out.close_now() && copied;
}

bool copy_directory(const std::string& given_source, const std::string& given_destination) {
  const std::string source = detail::native_path(given_source);
  const std::string destination = detail::native_path(given_destination);
  if (lies_inside(source, destination)) return false;
  // An existing destination makes the result false, yet the entries are still copied into it.
  bool result = mkdir(destination.c_str(), 0777) == 0;
  dir_handle dir(opendir(source.c_str()));
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    if (is_dot_entry(entry->d_name)) continue;
    const std::string from = file_utils::build_path(source, entry->d_name);
    const std::string to = file_utils::build_path(destination, entry->d_name);
    struct stat status {};
    bool copied = false;
    // lstat describes a link itself, so a link to a folder is recreated and not descended into.
    // Pipes and devices end in copy_file, which refuses them.
    if (lstat(from.c_str(), &status) == 0) {
      if (S_ISLNK(status.st_mode))
        copied = copy_symlink(from, to);
      else if (S_ISDIR(status.st_mode))
        copied = copy_directory(from, to);
      else
        copied = copy_file(from, to);
    }
    result = copied && result;
  }
  return result;
}

bool move_file(const std::string& given_source, const std::string& given_destination) {
  const std::string source = detail::native_path(given_source);
  const std::string destination = detail::native_path(given_destination);
  if (std::rename(source.c_str(), destination.c_str()) == 0) return true;
  if (!copy_file(source, destination)) return false;
  unlink(source.c_str());
  return true;
}

bool rename_file(const std::string& given_source, const std::string& given_destination) {
  const std::string source = detail::native_path(given_source);
  const std::string destination = detail::native_path(given_destination);
  // The kernel checks and renames in one step, so a destination that appears meanwhile is not
  // overwritten.
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno == EINVAL) {
    // File systems without the no-replace flag: check, then rename.
    struct stat existing {};
    if (lstat(destination.c_str(), &existing) == 0) return false;
    return std::rename(source.c_str(), destination.c_str()) == 0;
  }
  // Across file systems only files are carried over; a folder fails.
  if (errno == EXDEV && is_file(source) && !is_file(destination) && !is_directory(destination)) {
    if (!copy_file(source, destination)) return false;
    return unlink(source.c_str()) == 0;
  }
  return false;
}

bool delete_file(const std::string& path) { return unlink(detail::native_path(path).c_str()) == 0; }

bool delete_directory(const std::string& given, bool recursive) {
  std::string path = detail::native_path(given);
  // A trailing separator would make the system follow a link given as the folder.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!recursive) return rmdir(path.c_str()) == 0;
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  // A link given as the folder is removed itself, never the folder it names.
  if (S_ISLNK(status.st_mode)) return unlink(path.c_str()) == 0;
  if (!S_ISDIR(status.st_mode)) return false;
  return remove_entry_at(AT_FDCWD, path.c_str());
}

bool move_folder_contents(const std::string& source, const std::string& destination) {
  auto root = std::make_shared<oglui::file_browser_entry>("dir", source, true, 0, 0, "", 0, 0);
  fill_file_tree(root, source, -1, 11, true, false);
  bool result = true;
  for (const auto& entry : root->children) {
    const std::string from = detail::native_path(entry->get_path());
    const std::string to = detail::native_path(file_utils::build_path(destination, entry->name));
    // Renamed over a file of that name, which stays whole when the move fails.
    if (std::rename(from.c_str(), to.c_str()) == 0) continue;
    // Copied beside the target first, "x.dat" as "x.dat.part": both names then lie in one folder,
    // where the rename swaps the finished file in at once, and the source is unlinked only after
    // that.
    const std::string part = to + ".part";
    if (copy_file(from, part) && std::rename(part.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
    } else {
      unlink(part.c_str());
      result = false;
    }
  }
  return result;
}

}  // namespace oxel::win32
