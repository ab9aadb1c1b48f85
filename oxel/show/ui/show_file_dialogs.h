#pragma once

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/file_dialog.h"

namespace oxel::show {

// What one of the show's file dialogs asks for. The toolkit's dialog answers
// later with an event of `result_id`: true with the chosen path, or false.
struct show_file_dialog {
  int result_id = 0;
  std::vector<oglui::file_filter> filters;
  std::string start_folder;
  int mode = 0;  // 1: open (import), 3: save (export)
  std::string title;
  std::string button;
};

inline constexpr int dialog_mode_import = 1;
inline constexpr int dialog_mode_export = 3;

// The working directory followed by "/config" ("/config" when the working
// directory cannot be read).
std::string config_start_folder();
// Opens the toolkit's file dialog for the request.
void run_show_file_dialog(const show_file_dialog& dialog);

}  // namespace oxel::show
