#pragma once

#include <string>

#include "oxel/system/win32/file_status_internal.h"

namespace oxel::win32::detail {

// The walk kinds (walk_kind bits) of an entry named `name` with `status`.
int get_walk_kind(const file_status& status, const std::string& name);

// The type name shown for a file: "TXT File" for a.txt, "File" without an
// extension, as a shell does for types it has no name for.
std::string get_file_type_name(const std::string& file_name);

}  // namespace oxel::win32::detail
