#include "platform/registry/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/os/atomic_file.h"
#include "platform/os/report.h"
#include "platform/registry/registry_text_internal.h"

namespace platform::registry {

namespace {

constexpr const char* channel = "registry";
constexpr const char* product_folder = "varelo_drevan";
constexpr const char* file_name = "registry.txt";

// Writers of this process take turns; each write replaces the whole file.
std::mutex& file_mutex() {
  static std::mutex m;
  return m;
}

std::string environment(const char* name) {
  const char* text = std::getenv(name);
  return text ? text : "";
}

std::string home_folder() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return ".";
}

enum class load_result { ok, missing, failed };

load_result load(const std::string& path, detail::document& doc, problem_list& problems) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (errno == ENOENT) return load_result::missing;
    problems.push_back(path + " cannot be read: " + std::strerror(errno));
    return load_result::failed;
  }
  std::string text;
  char buffer[4096];
  bool too_large = false;
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    if (text.size() + n > detail::max_file_bytes) {
      too_large = true;
      break;
    }
    text.append(buffer, n);
  }
  const bool read_error = std::ferror(file) != 0;
  std::fclose(file);
  if (too_large) {
    problems.push_back(path + " is larger than " + std::to_string(detail::max_file_bytes) +
                       " bytes and is ignored");
    return load_result::failed;
  }
  if (read_error) {
    problems.push_back(path + " cannot be read");
    return load_result::failed;
  }
  doc = detail::parse_document(text);
  return load_result::ok;
}

// Replaces the file whole (platform::os::write_file_atomically), so that a
// failed write never leaves a truncated file. The file stays private to the user.
bool save(const std::string& path, const detail::document& doc, problem_list& problems) {
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  const os::atomic_write_result result =
      os::write_file_atomically(path, detail::format_document(doc), 0600);
  if (result) return true;
  if (result.failed_step == os::atomic_write_result::step::create)
    problems.push_back(result.temporary_path + " cannot be created: " + result.error.message());
  else
    problems.push_back(path + " cannot be written: " + result.error.message());
  return false;
}

void report(const problem_list& problems, problem_list* caller_list) {
  if (caller_list) {
    caller_list->insert(caller_list->end(), problems.begin(), problems.end());
    return;
  }
  for (const std::string& problem : problems)
    platform::os::report(platform::os::report_level::warning, channel, problem);
}

}  // namespace

std::string file_path() {
  const std::string overridden = environment("OXEL_REGISTRY_FILE");
  if (!overridden.empty()) return overridden;
  std::string config = environment("XDG_CONFIG_HOME");
  // The base directory specification ignores relative paths.
  if (config.empty() || config[0] != '/') config = home_folder() + "/.config";
  return config + "/" + product_folder + "/" + file_name;
}

std::optional<std::vector<value>> read_values(root where, const std::string& sub_key,
                                              problem_list* problems) {
  std::lock_guard lock(file_mutex());
  const std::string path = file_path();
  problem_list found_problems;
  detail::document doc;
  std::optional<std::vector<value>> values;
  if (load(path, doc, found_problems) == load_result::ok)
    values = detail::find_values(doc, where, sub_key, path, found_problems);
  report(found_problems, problems);
  return values;
}

status set_value(root where, const std::string& sub_key, const value& v) {
  if (const std::string why = detail::value_refusal(v); !why.empty()) {
    report({"value not stored: " + why}, nullptr);
    return status::refused;
  }
  std::lock_guard lock(file_mutex());
  const std::string path = file_path();
  problem_list problems;
  detail::document doc;
  status result = status::ok;
  switch (load(path, doc, problems)) {
    case load_result::missing:
      result = status::no_key;
      break;
    case load_result::failed:
      result = status::io_error;
      break;
    case load_result::ok:
      if (!detail::put_value(doc, where, sub_key, v)) {
        result = status::no_key;
      } else if (!save(path, doc, problems)) {
        result = status::io_error;
      }
      break;
  }
  report(problems, nullptr);
  return result;
}

status create_key(root where, const std::string& sub_key) {
  if (const std::string why = detail::key_refusal(sub_key); !why.empty()) {
    report({"key not created: " + why}, nullptr);
    return status::refused;
  }
  std::lock_guard lock(file_mutex());
  const std::string path = file_path();
  problem_list problems;
  detail::document doc;
  status result = status::ok;
  if (load(path, doc, problems) == load_result::failed) {
    result = status::io_error;
  } else {
    const std::size_t before = doc.lines.size();
    detail::add_key(doc, where, sub_key);
    if (doc.lines.size() != before && !save(path, doc, problems)) result = status::io_error;
  }
  report(problems, nullptr);
  return result;
}

}  // namespace platform::registry
