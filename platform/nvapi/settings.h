#pragma once

#include <cstdint>
#include <string>

#include "platform/nvapi/status.h"

// Driver settings (one global profile with numbered 32-bit settings), kept in
// memory per session and stored in a small text file, by default
// "config/driver_settings.txt" under the working folder (the project folder).
// Loading reads the file into the session (a missing file gives the defaults:
// the profile default_global_profile without settings); saving replaces the
// file through a temporary file, so a failed save never destroys it.
namespace platform::nvapi {

inline constexpr const char* default_global_profile = "Workstation App - Dynamic Streaming";

struct session_object;
using session = session_object*;  // null: none
struct profile_object;
using profile = profile_object*;  // null: none

status drs_create_session(session& out);
status drs_destroy_session(session s);
// Reads the settings file into the session; error when it cannot be read or
// is too large (logged). Lines that are not understood are skipped with one
// warning per load.
status drs_load_settings(session s);
status drs_save_settings(session s);
status drs_get_current_global_profile(session s, profile& out);
status drs_get_profile_name(session s, profile p, std::wstring& name);
// setting_not_found when the profile does not hold the setting.
status drs_get_setting(session s, profile p, std::uint32_t id, std::uint32_t& value);
status drs_set_setting(session s, profile p, std::uint32_t id, std::uint32_t value);

// The settings file's path; an empty path restores the default.
void set_settings_file(const std::string& path);
std::string settings_file();

}  // namespace platform::nvapi
