#pragma once

#include <functional>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/file_dialog.h"

namespace oxel::oglui {
struct event;
}

namespace oxel::media {

// The pickers of the media manager window and the application's dialogs.
// This platform has no system open dialog nor shell folder browser: both are
// the toolkit's file dialog, which answers later through an event of the
// owner's item (b_value true with the path or paths joined by "|" in
// s_value, false when cancelled).

// What runs the toolkit's file dialog (oglui::run_file_dialog); tests put a
// recorder in its place. An empty function restores the toolkit's.
using file_dialog_runner =
    std::function<void(int id, const std::vector<oglui::file_filter>& filters, const std::string& start_folder,
                       int mode, const std::string& title, const std::string& confirm_label, bool import_folders)>;
void set_file_dialog_runner(file_dialog_runner runner);

// The entries of an open-dialog filter text: display name and pattern list
// pairs, each ended by a NUL, the patterns of one pair separated by ';'. The
// list ends at an empty name or at the end of the text.
std::vector<oglui::file_filter> parse_dialog_filter(const std::string& filter);

// The import picker: nothing for an empty filter, else the toolkit dialog
// (open_import_dialog), in or out of full screen.
void import_files(const oglui::event& trigger, const std::string& filter, int owner_id_base);
// The toolkit dialog for the item owner_id_base + 2 with the filter's
// entries, starting in the process's current folder: "Import file(s)",
// confirmed with "Open", several files and folders may be chosen.
void open_import_dialog(const std::string& filter, int owner_id_base);

// The folder picker: the toolkit dialog in folder mode for the item
// `owner_id`, titled "Select Directory", opened on the start folder when it
// exists (inside the root folder when one exists), else on the root folder,
// else on the dialog's default. directory_choice reads its answer.
void select_directory(const std::string& start_folder, const std::string& root_folder, int owner_id);
// The folder the picker starts in ("" for the dialog's default).
std::string choose_start_folder(const std::string& start_folder, const std::string& root_folder);
// The folder chosen in the picker's answer; "" when it was cancelled, or
// when a root folder exists and the choice lies outside it.
std::string directory_choice(const oglui::event& answer, const std::string& root_folder);

// Opens the desktop's file manager on the folder that holds `path`
// ("xdg-open", started without a shell). Nothing for a path that does not
// exist; one INFO line when no file manager opener is on the PATH.
void show_in_explorer(const std::string& path);

}  // namespace oxel::media
