#pragma once

#include <string>
#include <vector>

#include "oxel/system/zip_archive.h"

namespace oxel::support_archive {

// The files of the archive, in order: every selection split at '|'; a path
// inside the project folder (the folder followed by a separator) loses that
// part, so the file is stored under its path relative to the project.
std::vector<std::string> archive_paths(const std::vector<std::string>& selections, const std::string& project);

// The files to read and the names they take: the names of archive_paths; a
// file is read from its path as selected, a relative path from the project
// folder (never the working folder).
std::vector<system::zip_source> archive_files(const std::vector<std::string>& selections,
                                              const std::string& project);

// The archive's path: ".zip" is appended unless the name already ends with it.
std::string archive_file_name(const std::string& typed);

}  // namespace oxel::support_archive
