#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace oxel {

// What the Auto Import window asks for.
struct auto_import_settings {
  enum class conflict { ask, overwrite, keep_existing };
  std::string folder;
  // "Auto Import Status : ON".
  bool running = true;
  // How long after a look the next one comes by itself.
  double interval_minutes = 5.0;
  // A file whose name the media library already holds: the import asks,
  // overwrites it, or leaves it out.
  conflict on_conflict = conflict::ask;
};

// The watched folder of Auto Import. While it runs it looks at its folder
// when the interval has passed since its last look, or at once when a look
// is asked for, and hands back the files that are new there or whose size or
// time of writing changed since it last saw them. On its first look at a
// folder, the files whose name the library already holds count as imported
// before, so a restart imports nothing twice.
class auto_import_watcher {
 public:
  using held_name = std::function<bool(const std::string& file_name)>;

  // "Check Now": the next update looks, whatever the interval.
  void request_check() { check_requested_ = true; }
  bool is_check_requested() const { return check_requested_; }
  // The files to import now (full paths, in name order); empty while paused,
  // before the look is due, or when the folder is missing. `now_ms` is a
  // monotonic clock in milliseconds.
  std::vector<std::string> take_due_files(const auto_import_settings& settings, std::int64_t now_ms,
                                          const held_name& held);

 private:
  struct seen_file {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    bool operator==(const seen_file&) const = default;
  };
  std::string folder_;
  std::map<std::string, seen_file> seen_;
  // A look happened (the interval counts from it), and the folder was listed.
  bool looked_ = false;
  bool listed_ = false;
  std::int64_t last_look_ms_ = 0;
  bool check_requested_ = false;
};

}  // namespace oxel
