#pragma once

#include <string>

// The folder each kind of file dialog was last confirmed in, kept in the
// user's settings (the registry file's user keys) so that the next session's
// dialogs of that kind open there.

// The key of the user's settings that holds one value per dialog kind, under
// the product's key.
std::string file_dialog_folders_key();

// The folder kept for the kind; empty when none is.
std::string kept_file_dialog_folder(const std::string& kind);
// Keeps the folder for the kind (the key is made when missing); false when
// the settings could not be written.
bool keep_file_dialog_folder(const std::string& kind, const std::string& folder);

// Gives the toolkit's file dialogs these two as their store between sessions.
void install_file_dialog_folder_store();
