#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/date_time.h"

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
  std::string get_name() const { return name; }
  std::string get_folder() const { return folder; }
  std::string get_type_text() const { return type_text; }
  // The last write as local date and time, in the time-zone rules of that date.
  date_time get_modified_time() const;
  // The last write as "2017/03/09 14:05:07" in local time; empty when unknown.
  std::string get_date_text() const;
  // The size in the largest unit (kB to TB) that keeps it at most 1024, one decimal.
  std::string get_size_text() const;
  // The first entry below this one (depth first, in child order) with the id; empty when none.
  std::shared_ptr<file_browser_entry> find_by_id(std::int32_t id) const;
  // The children that are folders, in child order.
  std::vector<std::shared_ptr<file_browser_entry>> get_sub_folders() const;
  // Folders below this one at every level: the rows a folder tree shows under it.
  unsigned count_folder_descendants() const;
  // Takes out every child with the entry's id (the children are shared, so a
  // caller may hold them still); the others keep their order. Null: nothing.
  void remove_child(const std::shared_ptr<file_browser_entry>& entry);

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

// A sub-folder found on disk that a folder's entry lacks, and where it belongs.
struct folder_insertion {
  std::shared_ptr<file_browser_entry> entry;
  std::shared_ptr<file_browser_entry> parent;
  // The existing sibling the new entry goes before; empty to go after the last one.
  std::shared_ptr<file_browser_entry> next;
  std::uint64_t index = 0;
};

// Orders of the file list, true when `a` goes before `b`. Names compare the
// lower-cased paths bytewise (a prefix first); paths that differ only in
// letter case, which this file system keeps apart, then compare as written.
bool is_before_by_name(const std::shared_ptr<file_browser_entry>& a,
                       const std::shared_ptr<file_browser_entry>& b);
bool is_before_by_date(const std::shared_ptr<file_browser_entry>& a,
                       const std::shared_ptr<file_browser_entry>& b);
bool is_before_by_type(const std::shared_ptr<file_browser_entry>& a,
                       const std::shared_ptr<file_browser_entry>& b);
bool is_before_by_size(const std::shared_ptr<file_browser_entry>& a,
                       const std::shared_ptr<file_browser_entry>& b);

}  // namespace oxel::oglui
