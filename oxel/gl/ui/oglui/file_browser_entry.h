#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oxel::oglui {

// One file or folder of a file tree, held by shared pointers; a folder entry
// owns the entries listed below it. Times are Windows FILETIME values (100 ns
// units since 1601-01-01 UTC), 0 when unknown.
class file_browser_entry {
 public:
  file_browser_entry(std::string name, std::string folder, bool is_folder,
                     std::uint64_t creation_time, std::uint64_t modification_time,
                     std::string type_text, std::uint64_t size, std::uint64_t access_time);

  // For a folder its own path (`folder`); for a file the folder joined with the name.
  std::string get_path() const;

  std::vector<std::shared_ptr<file_browser_entry>> children;
  std::string name;
  // For a file: the folder that holds it; for a folder: its own full path.
  std::string folder;
  // Drawn from one process-wide counter shared by every thread; never reused.
  std::int32_t id;
  bool is_folder;
  std::uint64_t creation_time;
  std::uint64_t modification_time;
  std::uint64_t access_time;
  std::uint64_t size;
  std::string type_text;
};

}  // namespace oxel::oglui
