// The Change Project dialog and the change of project: the registry's
// "CurrentProject" names the project folder the program runs in, so a change
// writes it, creates the folder and restarts the program.
#include "header/project_change.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "header/program_folders.h"
#include "header/varelo_model.h"
#include "header/views.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/file_operations.h"
#include "oxel/system/win32/registry_values.h"
#include "oxel/system/win32/restart.h"
#include "platform/window/events.h"
#include "platform/window/virtual_keys.h"

namespace oxel {
namespace {

constexpr int item_projects = 333;
constexpr int item_project_name = 334;
constexpr int item_apply = 335;
constexpr int item_cancel = 336;
constexpr int item_folder_chosen = 342;
constexpr int item_apply_on_connected = 343;
constexpr int entry_new = -1;
constexpr int entry_browse = -2;
constexpr int dialog_offset = 10;
constexpr int name_style = 15;

const char* const current_project_value = "CurrentProject";

oglui::oglui_interface* toolkit() { return singleton<oglui::oglui_interface>::get_instance(); }

bool read_value(const char* name, std::string& out) {
  return win32::read_registry_string(product_registry_key, name, out);
}

// The projects folder; an empty value counts as none, as at start-up.
bool read_projects_folder(std::string& out) {
  std::string text;
  if (!read_value("ProjectsDir", text) || text.empty()) return false;
  out = text;
  return true;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A name with a drive colon (or, here, a leading '/') is a whole path.
bool is_absolute_project(const std::string& name) {
  return name.find(':') != std::string::npos || (!name.empty() && name[0] == '/');
}

std::string without_trailing_separators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// The folders one level below the projects folder, by name without regard to case.
std::vector<std::string> project_folders(const std::string& root) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind_error;
    if (it->is_directory(kind_error)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = lower(a);
    const std::string lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

// What a relative project name may not be: empty, a step out of the projects
// folder, or a path of several folders (only one level is created).
bool is_usable_project_name(const std::string& name) {
  if (is_absolute_project(name)) return true;
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

oglui::widget* make_row() {
  auto* row = new oglui::widget("", oglui::invalid_id, true, false, true);
  row->set_layout_mode(1);
  return row;
}

oglui::container* find_dialog() {
  return dynamic_cast<oglui::container*>(toolkit()->get_container(varelo_model::change_project_dialog, 0));
}

void close_dialog() {
  if (oglui::container* dialog = find_dialog()) dialog->hide();
}

}  // namespace

void varelo_model::open_change_project_dialog() {
  oglui::oglui_interface* ui = toolkit();
  oglui::container* dialog = find_dialog();
  if (dialog == nullptr) {
    auto* floating = new oglui::widget("Change Project", change_project_dialog, true, true, false);
    floating->set_layout_mode(0);
    floating->set_margin(dialog_offset);
    floating->set_spacing(dialog_offset);
    ui->add_container(floating);
    namespace vk = platform::window::vk;
    ui->add_key_shortcut(change_project_dialog,
                         oglui::key_shortcut("Apply & Restart", "Change Project", vk::enter, item_apply, bit_field<std::uint32_t>(2), false));
    ui->add_key_shortcut(change_project_dialog,
                         oglui::key_shortcut("Cancel", "Change Project", vk::escape, item_cancel, bit_field<std::uint32_t>(2), false));
    dialog = floating;
  }
  fill_change_project_dialog(false);
  dialog->show();
  dialog->update_layout();
  dialog->set_position(ui->get_screen_width() / 2 - dialog->get_width() / 2,
                       ui->get_screen_height() / 2 - dialog->get_height() / 2);
}

void varelo_model::fill_change_project_dialog(bool focus) {
  oglui::container* dialog = find_dialog();
  if (dialog == nullptr) return;
  dialog->remove_items(dialog->get_items(), true);

  oglui::label* name_field = nullptr;
  std::string root;
  if (!read_projects_folder(root)) {
    dialog->add_item(new oglui::label("Project are not available.", oglui::invalid_id));
  } else {
    auto* choice_row = make_row();
    choice_row->add_item(new oglui::label("Select Project : ", oglui::invalid_id));
    auto* projects = new oglui::combo("Projects", item_projects);
    projects->set_size(200, 20);
    projects->add_item(oglui::combo_item("New...", entry_new));
    projects->add_item(oglui::combo_item("Browse...", entry_browse));
    int selected = -1;
    const std::vector<std::string> folders = project_folders(root);
    for (std::size_t i = 0; i < folders.size(); ++i) {
      projects->add_item(oglui::combo_item(folders[i], static_cast<int>(i)));
      if (selected < 0 && lower(folders[i]) == lower(project_name_)) selected = static_cast<int>(i) + 2;
    }
    if (selected < 0) selected = is_absolute_project(project_name_) ? 1 : 0;
    projects->set_selected_index(selected);
    choice_row->add_item(projects);
    dialog->add_item(choice_row);

    if (selected < 2) {
      auto* name_row = make_row();
      name_row->add_item(new oglui::label("Project Name : ", oglui::invalid_id));
      name_field = new oglui::label(project_name_, item_project_name);
      name_field->set_style(name_style);
      name_field->set_size(200, 16);
      name_row->add_item(name_field);
      dialog->add_item(name_row);
    }
    dialog->add_item(
        new oglui::check_box("Apply On Connected Systems", item_apply_on_connected, apply_on_connected_systems_));
    auto* buttons = make_row();
    buttons->add_item(new oglui::button("Apply & Restart", item_apply));
    buttons->add_item(new oglui::button("Cancel", item_cancel));
    dialog->add_item(buttons);
  }
  if (name_field != nullptr) {
    if (focus) toolkit()->set_focus_item(name_field);
    name_field->set_editable(focus);
    name_field->set_edit_mode(focus);
  }
}

bool varelo_model::on_change_project_event(oglui::event& e) {
  const bool remote = e.network_event;
  switch (e.id) {
    case change_project_item:
      if (!remote) open_change_project_dialog();
      return true;
    case item_projects:
      if (remote || e.event_type != oglui::event_type::selection_changed) return true;
      if (e.i_value == entry_browse) {
        std::error_code error;
        const std::string here = std::filesystem::current_path(error).string();
        oglui::run_file_dialog(item_folder_chosen, {}, here, oglui::file_dialog::choose_folder, "Select Project Path",
                               "Project", false);
      } else if (e.i_value == entry_new) {
        project_name_.clear();
        fill_change_project_dialog(true);
      } else {
        project_name_ = e.s_value;
        fill_change_project_dialog(false);
      }
      return true;
    case item_project_name:
      if (e.event_type == oglui::event_type::rename && (!remote || apply_on_connected_systems_))
        project_name_ = e.s_value;
      return true;
    case item_folder_chosen:
      if (e.b_value && !e.s_value.empty() && (!remote || apply_on_connected_systems_)) {
        project_name_ = e.s_value;
        fill_change_project_dialog(false);
      }
      return true;
    case item_apply_on_connected:
      if (!remote) apply_on_connected_systems_ = e.b_value;
      return true;
    case item_cancel:
      if (remote) return true;
      project_name_ = "default";
      read_value(current_project_value, project_name_);
      close_dialog();
      return true;
    case item_apply: {
      if (remote) {
        // Another server changes this one's project only when asked to.
        if (!apply_on_connected_systems_) return true;
        project_name_ = e.s_value;
      } else {
        e.s_value = project_name_;
      }
      close_dialog();
      bool sent = false;
      if (!remote && apply_on_connected_systems_ && cluster_hook_) {
        // Sent before the restart, which ends this process.
        e.id += remote_offset;
        std::ostringstream text;
        text << 1 << "\n";
        oglui::event::write(text, e);
        cluster_hook_(text.str());
        e.id -= remote_offset;
        sent = true;
      }
      apply_project_change();
      // Still running: the change failed (or a test's restart returned).
      if (sent) e.id = anonymous_id;
      return true;
    }
    default:
      return false;
  }
}

void varelo_model::apply_project_change() {
  std::string root;
  if (!read_projects_folder(root)) {
    log_warning.begin_message("project") << "Change of project: the registry holds no projects folder" << log_end;
    return;
  }
  const std::string name = project_name_;
  if (!is_usable_project_name(name)) {
    log_warning.begin_message("project") << "Change of project: \"" << name
                                         << "\" is not a project folder name; the project is not changed" << log_end;
    return;
  }
  std::string previous = "default";
  read_value(current_project_value, previous);
  if (!win32::write_registry_string(product_registry_key, current_project_value, name)) {
    log_error.begin_message("project") << "Change of project: the registry value " << current_project_value
                                       << " cannot be written; the project is not changed" << log_end;
    return;
  }
  const auto keep_current = [&](const std::string& why) {
    win32::write_registry_string(product_registry_key, current_project_value, previous);
    log_error.begin_message("project") << "Change of project to " << name << ": " << why
                                       << "; the program stays in the current project" << log_end;
  };
  const std::string folder = is_absolute_project(name) ? name : without_trailing_separators(root) + "/" + name;
  const win32::make_directory_result made = win32::make_directory(folder);
  if (made.code == 2) {
    keep_current("the folder " + folder + " cannot be created (" + made.message + ")");
    return;
  }
  if (!save_default_and_restart()) keep_current(std::string("the current project cannot be saved to ") + default_project);
}

}  // namespace oxel

void install_project_change_test_seam(oxel::varelo_model& model) {
  const char* target = std::getenv("VARELO_TEST_CHANGE_PROJECT");
  if (target == nullptr || *target == '\0') return;
  const std::string name = target;
  model.set_timer_update_hook([&model, name, done = false]() mutable {
    if (done) return;
    done = true;
    if (oxel::lower(model.get_project_name()) == oxel::lower(name)) {
      platform::window::post_quit();
      return;
    }
    model.set_project_name(name);
    model.apply_project_change();
  });
}
