#pragma once

#include <functional>
#include <string>
#include <vector>

namespace oxel::show {

// One entry of a file dialog's type list: its text and its name patterns.
struct show_file_filter {
  std::string name;
  std::vector<std::string> patterns;
};

// What one of the show's file dialogs asks for. The dialog answers later
// with an event of `result_id`: true with the chosen path, or false.
struct show_file_dialog {
  int result_id = 0;
  std::vector<show_file_filter> filters;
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

// Who opens the dialogs: the show's panels install the toolkit's file dialog
// (an empty runner: none).
using show_file_dialog_runner = std::function<void(const show_file_dialog&)>;
void set_show_file_dialog_runner(show_file_dialog_runner runner);
// Opens the dialog through the installed runner; without one the request is
// logged and nothing opens.
void run_show_file_dialog(const show_file_dialog& dialog);

}  // namespace oxel::show
