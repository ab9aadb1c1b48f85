#pragma once

#include <string>

namespace oxel::gl {
class gl_window;
}

namespace oxel::win32 {

// The synchronous open and save questions of the system's file dialogs.
// This platform has no system file dialog: the toolkit's own dialog
// (`oxel::oglui::run_file_dialog`) answers later through an event and cannot
// answer here, so both report the request and answer as a cancelled dialog
// (an empty path), which every caller already treats as "do nothing". The
// working directory is the one from before the call.
// `filter` is the list of display name and pattern pairs, each ended by a NUL,
// the list ended by an extra NUL; `owner` may be null.
std::string get_open_file_name(const char* filter, const std::string& start_folder, gl::gl_window* owner);
std::string get_save_file_name(const char* filter, const std::string& start_folder, gl::gl_window* owner);

}  // namespace oxel::win32
