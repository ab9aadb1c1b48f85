/*
 * Answers both file-name questions with an empty path after logging one warning for each. The two
 * public functions pass their arguments to a shared helper, which puts the request into the log
 * line; the owner window is ignored and no state is kept between calls.
 */
#include "oxel/gl/win32/file_name_dialogs.h"

#include <cstring>

#include "oxel/log_stream.h"

namespace oxel::win32 {
namespace {

// The patterns of the filter text, "; "-separated, for the log line.
std::string filter_patterns(const char* filter) {
  std::string patterns;
  if (!filter) return patterns;
  for (const char* entry = filter; *entry;) {
    const char* pattern = entry + std::strlen(entry) + 1;
    // A name with no pattern ends the walk: here the pointer may already stand on the NUL that
    // closes the list, and stepping on would read past it.
    if (!*pattern) break;
    if (!patterns.empty()) patterns += "; ";
    patterns += pattern;
    entry = pattern + std::strlen(pattern) + 1;
  }
  return patterns;
}

std::string refuse(const char* function, const char* filter, const std::string& start_folder) {
  log_warning.begin_message("win32.dialogs")
      << function << " : no system file dialog on this platform (patterns \"" << filter_patterns(filter)
      << "\", folder \"" << start_folder << "\"); answered as cancelled, use the toolkit's file dialog"
      << log_end;
  return std::string();
}

}  // namespace

std::string get_open_file_name(const char* filter, const std::string& start_folder, gl::gl_window* /*owner*/) {
  return refuse("get_open_file_name", filter, start_folder);
}

std::string get_save_file_name(const char* filter, const std::string& start_folder, gl::gl_window* /*owner*/) {
  return refuse("get_save_file_name", filter, start_folder);
}

}  // namespace oxel::win32
