// The support archive (files of the project packed into one ZIP file for the
// support team) and the folder dialog of the auto-import panel.
#include "header/support_archive.h"

#include <cctype>
#include <filesystem>

#include "header/program_folders.h"
#include "header/tool_windows.h"
#include "header/varelo_model.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/zip_archive.h"

namespace oxel {
namespace {

// These ids link the dialog buttons to the switch in on_support_archive_event: a button posts its
// id and the case with the same id answers. They must differ from one another and from the other
// ids in that switch, as duplicate case labels do not compile.
constexpr int item_add_to_archive = 39504;
constexpr int item_done = 39505;
constexpr int item_collect_cancel = 39506;
constexpr int item_create_archive = 39507;
constexpr int item_archive_cancel = 39508;
constexpr int done_box_margin = 6;
// Counted on the file name as typed, before a suffix is added: "a.zip" has 5 characters and
// passes, a bare ".zip" has 4 and is refused.
constexpr std::size_t shortest_archive_name = 5;

oglui::oglui_interface* toolkit() { return singleton<oglui::oglui_interface>::get_instance(); }

std::string project_folder() {
  return singleton<system::folder_registry>::get_instance()->get_folder(folder_project);
}

// A button whose choice posts a click of the item (none for `item` 0).
oglui::message_box_button dialog_button(const std::string& label, int value, int item) {
  if (item == 0) return oglui::message_box_button(label, value);
  oglui::event e(0, item, true);
  e.event_type = oglui::event_type::button_pressed;
  return oglui::message_box_button(label, value, e);
}

oglui::file_dialog* open_dialog(const std::string& title, int id, const oglui::message_box_button& confirm,
                                const oglui::message_box_button& cancel, const oglui::message_box_button& third,
                                const std::vector<oglui::file_filter>& filters, int mode, const std::string& start) {
  auto* dialog = new oglui::file_dialog(title, id, true, confirm, cancel, third, filters, mode, start);
  toolkit()->push_modal_container(dialog, true);
  return dialog;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

namespace support_archive {

// Splits each selection at '|' and shortens the paths that lie below the project folder. With the
// project "/show/", the selection "/show/a.png|/tmp/b.png" gives "a.png" and "/tmp/b.png". The
// match is exact in case and kind of slash, and a separator must follow the folder name, so
// "/showroom/c.png" stays whole.
std::vector<std::string> archive_paths(const std::vector<std::string>& selections, const std::string& project) {
  std::string base = project;
  while (!base.empty() && is_separator(base.back())) base.pop_back();
  std::vector<std::string> paths;
  for (const std::string& selection : selections) {
    std::size_t start = 0;
    // For "a|b" the parts start at 0 and 2; the end of the text then counts as a bar at 3, start
    // becomes 4 and the loop ends.
    while (start <= selection.size()) {
      std::size_t bar = selection.find('|', start);
      if (bar == std::string::npos) bar = selection.size();
      std::string part = selection.substr(start, bar - start);
      start = bar + 1;
      // Empty parts come from an empty selection, a doubled bar or a bar at either end.
      if (part.empty()) continue;
      // Only a path inside the project folder is made relative to it.
      if (!base.empty() && part.size() > base.size() + 1 && part.compare(0, base.size(), base) == 0 &&
          is_separator(part[base.size()]))
        part.erase(0, base.size() + 1);
      paths.push_back(part);
    }
  }
  return paths;
}

// Pairs the place to read each file from with its name in the archive. Under the project "/show",
// both "media/a.png" and "/show/media/a.png" are read from "/show/media/a.png" and stored as
// "media/a.png".
std::vector<system::zip_source> archive_files(const std::vector<std::string>& selections,
                                              const std::string& project) {
  std::string base = project;
  while (!base.empty() && is_separator(base.back())) base.pop_back();
  // A path counts as absolute with a leading separator or a drive such as "C:". The cast is needed
  // because std::isalpha is undefined for negative char values.
  const auto is_absolute = [](const std::string& path) {
    return (!path.empty() && is_separator(path.front())) ||
           (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
  };
  std::vector<system::zip_source> files;
  std::vector<std::string> selected;
  // The empty project makes archive_paths split only, so the full paths are kept for reading.
  for (const std::string& selection : selections)
    for (std::string part : archive_paths({selection}, "")) selected.push_back(std::move(part));
  // The parts are already split and not empty, so this second pass gives exactly one name per
  // path, and names[k] belongs to selected[k].
  const std::vector<std::string> names = archive_paths(selected, project);
  for (std::size_t k = 0; k < selected.size(); ++k) {
    const std::string& path = selected[k];
    files.push_back({is_absolute(path) || base.empty() ? path : base + "/" + path, names[k]});
  }
  return files;
}

// The suffix test is case-sensitive: "demo.zip" stays, "demo" becomes "demo.zip" and "demo.ZIP"
// becomes "demo.ZIP.zip".
std::string archive_file_name(const std::string& typed) {
  const std::filesystem::path path(typed);
  return path.extension() == ".zip" ? typed : typed + ".zip";
}

}  // namespace support_archive

void varelo_model::open_collect_files_dialog() {
  auto* dialog = open_dialog("Collect files for support", collect_dialog,
                             dialog_button("Add to archive", 1, item_add_to_archive),
                             dialog_button("Cancel", 0, item_collect_cancel), dialog_button("", 0, 0), {},
                             oglui::file_dialog::open_files, project_folder() + "default");
  auto* done_box = new oglui::widget("", oglui::invalid_id, true, false, true);
  done_box->set_margin(done_box_margin);
  auto* done = new oglui::button("Done", item_done);
  done->set_tooltip("Done adding files to archive");
  done_box->add_item(done);
  // The Done box goes into the dialog's content when that is a container, and otherwise into the
  // dialog itself.
  if (auto* view = dynamic_cast<oglui::container*>(dialog->get_content()))
    view->add_item(done_box);
  else
    dialog->add_item(done_box);
}

void varelo_model::open_create_archive_dialog() {
  open_dialog("Create archive for support", archive_dialog, dialog_button("Create archive", 1, item_create_archive),
              dialog_button("Cancel", 0, item_archive_cancel), dialog_button("", 0, 0),
              {{"Zip Package (*.zip)", {"*.zip"}}}, oglui::file_dialog::save_file, project_folder());
}

// Returns false when the archive cannot be written. The collected list is only read here; it is
// emptied when a new collection starts or a dialog is cancelled.
bool varelo_model::create_support_archive(const std::string& archive_path) {
  system::zip_archive archive(archive_path, support_archive::archive_files(support_files_, project_folder()));
  if (!archive.write()) return false;
  log_info.begin_message("project") << "Support archive " << archive_path << " written with "
                                    << archive.get_entries().size() << " files" << log_end;
  return true;
}

void varelo_model::open_auto_import_folder_dialog() {
  oglui::event chosen(0, auto_import_folder_item, true);
  chosen.event_type = oglui::event_type::button_pressed;
  open_dialog("File dialog", oglui::invalid_id, oglui::message_box_button("Select folder", 1, chosen),
              dialog_button("Cancel", 0, 0), oglui::message_box_button(), {}, oglui::file_dialog::choose_folder,
              project_folder() + "auto_import");
}

// Returns true for the ids handled here, even when nothing is done, and false for others. Events
// from the network are swallowed, so a remote click opens no dialog and changes no list; only the
// chosen folder is shown for them as well.
bool varelo_model::on_support_archive_event(oglui::event& e) {
  const bool remote = e.network_event;
  switch (e.id) {
    case collect_files_item:
      if (remote) return true;
      support_files_.clear();
      open_collect_files_dialog();
      return true;
    case item_add_to_archive:
      if (remote || e.s_value.empty()) return true;
      // One value may hold several paths joined by '|'; they are split later, by archive_files.
      // The dialog then comes back for more files until Done or Cancel.
      support_files_.push_back(e.s_value);
      open_collect_files_dialog();
      return true;
    case item_done:
      if (remote) return true;
      for (oglui::container* c : toolkit()->get_modal_containers())
        if (c->get_id() == collect_dialog && c->is_visible()) c->hide();
      open_create_archive_dialog();
      return true;
    case item_collect_cancel:
    case item_archive_cancel:
      if (!remote) support_files_.clear();
      return true;
    case item_create_archive: {
      if (remote || e.s_value.empty()) return true;
      const std::string path = support_archive::archive_file_name(e.s_value);
      // The dialog answers with a whole path: its file name is what was typed.
      if (std::filesystem::path(e.s_value).filename().string().size() < shortest_archive_name) {
        // The collected files are kept: the user is back at collecting, with the message box
        // pushed after that dialog.
        open_collect_files_dialog();
        auto* box = new oglui::message_box("Message", "Incorrect zip file name", oglui::invalid_id,
                                           oglui::vector2i(0, 0), true, oglui::message_box_button("Ok", 0));
        toolkit()->push_modal_container(box, true);
        return true;
      }
      create_support_archive(path);
      return true;
    }
    case auto_import_browse_item:
      if (!remote) open_auto_import_folder_dialog();
      return true;
    case auto_import_folder_item:
      if (e.s_value.empty()) return true;
      if (auto* shown = dynamic_cast<oglui::label*>(toolkit()->get_item(auto_import_folder_label, 0)))
        menu_windows::show_auto_import_folder(*shown, e.s_value);
      return true;
    default:
      return false;
  }
}

}  // namespace oxel
