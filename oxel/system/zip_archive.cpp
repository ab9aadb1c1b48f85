#include "oxel/system/zip_archive.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "oxel/log_stream.h"
#include "oxel/system/win32/folder_walk.h"
#include "oxel/system/zip_archive_internal.h"
#include "platform/os/atomic_file.h"

namespace oxel::system {
namespace {

const char* const log_channel = "system.zip_archive";

std::string with_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string last_component(const std::string& path) {
  const std::string::size_type slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

enum class path_kind { absent, folder, regular_file, other };

// Listing yields folder paths and, for empty folders, paths that do not exist;
// neither is a file to archive. Anything else that is not a plain file (a
// broken link, a pipe, a device) cannot be stored and is reported.
path_kind kind_of(const std::string& path) {
  std::error_code error;
  const auto own = std::filesystem::symlink_status(path, error);
  if (error || own.type() == std::filesystem::file_type::not_found)
    return path_kind::absent;
  const auto target = std::filesystem::status(path, error);
  if (!error && target.type() == std::filesystem::file_type::directory) return path_kind::folder;
  if (!error && target.type() == std::filesystem::file_type::regular) return path_kind::regular_file;
  return path_kind::other;
}

// Writes the whole archive to `path`; empty when done, else the reason.
}  // namespace

namespace detail {

std::string archive_name_of(const std::string& path) {
  // Only a leading drive ("C:") is dropped: on this platform ':' may also be
  // part of a file name. The root's separators go with the empty parts.
  const bool has_drive = path.size() >= 2 && path[1] == ':' &&
                         std::isalpha(static_cast<unsigned char>(path[0]));
  std::string name;
  std::string part;
  const auto add_part = [&]() {
    // "." adds nothing and ".." would lead outside the archive's folder.
    if (!part.empty() && part != "." && part != "..") {
      if (!name.empty()) name += '/';
      name += part;
    }
    part.clear();
  };
  for (std::size_t i = has_drive ? 2 : 0; i < path.size(); ++i) {
    if (path[i] == '/' || path[i] == '\\')
      add_part();
    else
      part += path[i];
  }
  add_part();
  return name;
}

std::vector<std::string> select_archive_paths(const std::vector<std::string>& listed) {
  std::vector<std::string> paths;
  paths.reserve(listed.size());
  for (const std::string& path : listed) paths.push_back(with_slashes(path));
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  paths.erase(std::remove_if(paths.begin(), paths.end(),
                             [](const std::string& path) {
                               return last_component(path).find('.') == std::string::npos;
                             }),
              paths.end());
  return paths;
}

}  // namespace detail

zip_archive::zip_archive(const std::string& archive_path, const std::vector<std::string>& folders)
    : file_name_(last_component(archive_path)), path_(archive_path) {
  for (const std::string& path : detail::select_archive_paths(win32::collect_files(folders)))
    add_file(path, detail::archive_name_of(path), false);
}

zip_archive::zip_archive(const std::string& archive_path, const std::vector<zip_source>& files)
    : file_name_(last_component(archive_path)), path_(archive_path) {
  std::vector<std::string> stored;
  for (const zip_source& file : files) {
    if (kind_of(file.path) != path_kind::folder) {
      const std::string name = detail::archive_name_of(file.name);
      if (std::find(stored.begin(), stored.end(), name) != stored.end()) continue;
      stored.push_back(name);
      add_file(file.path, name, true);
      continue;
    }
    std::string folder = with_slashes(file.path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    for (const std::string& path : detail::select_archive_paths(win32::collect_files({folder}))) {
      // The walk answers paths below the folder: they keep their part below it.
      std::string below(1, '/');
      if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
        below = path.substr(folder.size());
      else
        below += last_component(path);
      const std::string name = detail::archive_name_of(file.name + below);
      if (std::find(stored.begin(), stored.end(), name) != stored.end()) continue;
      stored.push_back(name);
      add_file(path, name, false);
    }
  }
}

void zip_archive::add_file(const std::string& path, const std::string& name, bool named) {
  const path_kind kind = kind_of(path);
  // A walk also answers the paths of empty folders: nothing to store.
  if (kind == path_kind::folder || (kind == path_kind::absent && !named)) return;
  zip_entry entry;
  entry.name = name;
  entry.source_path = path;
  std::string error;
  if (kind == path_kind::absent)
    error = "does not exist";
  else if (kind != path_kind::regular_file)
    error = "is not a regular file";
  else if (detail::compress_file(path, entry, error))
    entries_.push_back(std::move(entry));
  if (!error.empty()) {
    skipped_files_.push_back(path);
    log_warning.begin_message(log_channel) << "zip_archive : " << path << " " << error
                                           << "; it is left out of the archive" << log_end;
  }
}

bool zip_archive::write() {
  const std::string target = with_slashes(path_);
  std::string error;
  const platform::os::atomic_write_result written =
      platform::os::write_file_atomically(target, [this, &error](std::ostream& out) {
        return detail::write_archive(out, entries_, error);
      });
  using step = platform::os::atomic_write_result::step;
  if (written) return true;
  if (written.failed_step == step::create)
    error = "the file cannot be opened for writing";
  else if (written.failed_step != step::produce)
    error = written.message();
  log_error.begin_message(log_channel) << "zip_archive::write : " << path_
                                       << " not written: " << error << log_end;
  return false;
}

}  // namespace oxel::system
