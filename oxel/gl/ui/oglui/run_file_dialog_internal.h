#pragma once

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/message_box.h"

namespace oxel::oglui::detail {

// What `run_file_dialog` asks of the dialog it opens.
struct file_dialog_request {
  std::string title;
  message_box_button confirm;
  message_box_button cancel;
  message_box_button third;
  std::vector<file_filter> filters;
  int mode = 0;
  std::string start_folder;
};

// The dialog's buttons and settings: the confirm button (Enter) and the
// "Import folders" button carry the result event with `b_value` true, the
// "Cancel" button (Escape) a copy with false.
file_dialog_request make_file_dialog_request(int id, const std::vector<file_filter>& filters,
                                             const std::string& start_folder, int mode,
                                             const std::string& title, const std::string& confirm_label,
                                             bool import_folders);

// Builds the anonymous dialog, pushes it centred on the modal stack and puts
// its file name field into editing.
file_dialog* open_file_dialog(const file_dialog_request& request);

}  // namespace oxel::oglui::detail
