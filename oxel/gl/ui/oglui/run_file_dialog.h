#pragma once

#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/file_dialog.h"

namespace oxel::oglui {

// Opens the toolkit's file dialog as a modal window centred on the surface,
// with the file name field in editing. It returns at once: the choice arrives
// later as an event of item id `id` (type 0, event type 0) whose `b_value` is
// true with the path (or paths joined by "|") in `s_value`, or false and no
// path when the operator cancels. `mode` is one of the dialog's modes; the
// "Import folders" button exists only when asked for (and in mode 1).
void run_file_dialog(int id, const std::vector<file_filter>& filters, const std::string& start_folder,
                     int mode, const std::string& title, const std::string& confirm_label,
                     bool import_folders);

}  // namespace oxel::oglui
