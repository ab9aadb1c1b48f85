/*
 * Builds the entries of a file tree, gives their paths and takes children out of a folder. An id
 * drawn at construction identifies an entry, so removal matches on it and not on names or
 * pointers.
 */
#include "oxel/system/file_browser_entry.h"

#include <algorithm>
#include <atomic>

#include "oxel/file_utils.h"

namespace oxel::oglui {
namespace {

// Atomic, so entries built at the same time on several threads draw different ids; the first is 0.
std::atomic<std::int32_t> next_entry_id{0};

}  // namespace

file_browser_entry::file_browser_entry(std::string name_, std::string folder_, bool is_folder_,
                                       std::uint64_t creation_time_,
                                       std::uint64_t modification_time_, std::string type_text_,
                                       std::uint64_t size_, std::uint64_t access_time_)
    : name(std::move(name_)),
      folder(std::move(folder_)),
      id(next_entry_id.fetch_add(1)),
      is_folder(is_folder_),
      creation_time(creation_time_),
      modification_time(modification_time_),
      access_time(access_time_),
      size(size_),
      type_text(std::move(type_text_)) {}

std::string file_browser_entry::get_path() const {
  return is_folder ? folder : file_utils::build_path(folder, name, "");
}

void file_browser_entry::remove_child(const std::shared_ptr<file_browser_entry>& entry) {
  if (!entry) return;
  // Copied first because `entry` may refer to an element of `children`, which remove_if overwrites
  // while it shifts the others.
  const std::int32_t gone = entry->id;
  children.erase(std::remove_if(children.begin(), children.end(),
                                [gone](const std::shared_ptr<file_browser_entry>& child) {
                                  return child && child->id == gone;
                                }),
                 children.end());
}

}  // namespace oxel::oglui
