#pragma once

#include <cstdint>
#include <string>

#include "oxel/date_time.h"

namespace oxel::oglui {
class file_browser_entry;
}

namespace oxel::win32 {

// True for an existing path that is not a folder (symbolic links followed).
bool is_file(const std::string& path);
// True for an existing folder (symbolic links followed).
bool is_directory(const std::string& path);

// Fills `entry` with the facts of a file (name, parent folder, times, "file",
// size) or, for a folder, with those of get_folder_info; false when the path
// cannot be read.
bool get_file_info(const std::string& path, oglui::file_browser_entry& entry);
// Fills `entry` with the facts of a folder (name, the path as folder text,
// times, "File folder", size 0); false for anything but a visible folder.
bool get_folder_info(const std::string& path, oglui::file_browser_entry& entry);

// The size of a file in bytes; 0 when it cannot be read.
std::uint64_t get_file_size(const std::string& path);
// The last-write time of a file or folder as a FILETIME; 0 when it cannot be read.
std::uint64_t get_file_write_time(const std::string& path);

// A FILETIME (UTC) as local date and time, in the time zone rules of that date.
date_time file_time_to_date_time(std::uint64_t file_time);
// The current time as a FILETIME on the same UTC scale as the file times, so
// that the two can be compared.
std::uint64_t get_file_time_now();

}  // namespace oxel::win32
