#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::win32 {

// Outcome of a folder creation: code 0 created, 1 already existed, 2 failed;
// the message explains a code 1 or 2 for the caller to log or show.
struct make_directory_result {
  std::int32_t code = 2;
  std::string message;
};

// Creates one folder.
make_directory_result make_directory(const std::string& path);
// Creates one folder or, with `recursive`, every missing level of the path;
// stops at the first level that cannot be made.
make_directory_result make_directories(const std::string& path, bool recursive);

// Copies a file's bytes (a symbolic link is followed), creating the
// destination's folder when missing; false when either file cannot be opened,
// a byte cannot be read or written, or both paths name the same file.
bool copy_file(const std::string& source, const std::string& destination);
// Creates `destination` and copies the folder's content into it; symbolic
// links inside are copied as links. False when the destination existed, lies
// inside the source, or any entry failed.
bool copy_directory(const std::string& source, const std::string& destination);
// Renames, or copies and deletes across file systems; the source stays when
// the copy fails.
bool move_file(const std::string& source, const std::string& destination);
// Renames a file or folder; fails when the destination exists.
bool rename_file(const std::string& source, const std::string& destination);
// Deletes a file (or a symbolic link, never its target).
bool delete_file(const std::string& path);
// Removes an empty folder, or with `recursive` the folder and everything in
// it; symbolic links inside are removed as links, their targets untouched.
// True when nothing is left: a missing folder counts as deleted.
bool delete_directory(const std::string& path, bool recursive);
// Moves every visible entry below `source` straight into `destination`
// (files of sub-folders land at the top), replacing files of the same name.
bool move_folder_contents(const std::string& source, const std::string& destination);

// The roots of the file systems the file browser offers: "/", then the
// folders where other disks are mounted.
std::vector<std::string> get_logical_drives();

}  // namespace oxel::win32
