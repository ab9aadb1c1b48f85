// The Change Project dialog and the change of project, the support archive,
// the auto-import folder dialog and the show-only import of the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "header/program_folders.h"
#include "header/support_archive.h"
#include "header/varelo_model.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/undo_manager.h"
#include "platform/window/virtual_keys.h"
#include "tests/source/x_window_client.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using oxel::varelo_model;

// Opened in binary so line ends come back unchanged. A file that is missing or cannot be opened
// gives an empty string, not an exception, so a test comparing the text simply fails.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Asked for anew on each call instead of being cached, because TearDown destroys the interface and
// a kept pointer would dangle in the next test.
oxel::oglui::oglui_interface* ui() { return oxel::singleton<oxel::oglui::oglui_interface>::get_instance(); }

// A model in a project folder of its own, with its registry in the test's folder.
class project_model_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Remembered before the working folder moves into the project, since the working folder
    // belongs to the whole process and would otherwise leak into later tests.
    previous = fs::current_path();
    fs::create_directories(project());
    fs::current_path(project());
    // Both registered folders end in a slash, so a file name can be appended directly, as in
    // install/bin32/start_process.
    folders()->set_folder(folder_project, project() + "/");
    folders()->set_folder(folder_bin32, folder.file("install/bin32/"));
  }
  // The model goes first, while the interface, the undo manager and the mapping manager still
  // exist. The fixture's members are destroyed after TearDown, so the process has already left the
  // project folder when the temporary folder object goes.
  void TearDown() override {
    if (model) model.reset();
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    folders()->set_folder(folder_project, "");
    folders()->set_folder(folder_bin32, "");
    fs::current_path(previous);
  }
  static oxel::system::folder_registry* folders() {
    return oxel::singleton<oxel::system::folder_registry>::get_instance();
  }
  // The registry's product key with these lines; the model reads it when made.
  void write_registry(const std::string& values) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the model is made. Opening it also drops what an earlier call wrote.
    std::ofstream(folder.file("registry.txt"))
        << "[machine\\Software\\Tavix\\software\\varelo_drevan]\n" << values;
    // On a second call the new model is constructed before the old one is destroyed, so two models
    // exist for a moment. Pointers and references to the former model are invalid afterwards.
    model = std::make_unique<varelo_model>();
  }
  // Reads the file itself, not the model, so it shows what was really written. A missing entry
  // gives "(none)", which keeps it apart from an entry with an empty value.
  std::string current_project_value() const {
    const std::string text = read_file(folder.file("registry.txt"));
    const auto at = text.find("CurrentProject=string:");
    if (at == std::string::npos) return "(none)";
    const auto end = text.find('\n', at);
    // 22 is the length of "CurrentProject=string:". With the entry at position 100 and its line
    // end at 126, this takes 4 characters from 122, as for "beta". Without a line end the count is
    // huge and substr stops at the end of the text.
    return text.substr(at + 22, end - at - 22);
  }
  std::string projects() const { return folder.file("projects"); }
  // The folder is "Beta" while the registry text says "beta", so the tests also cover matching a
  // project name without regard to case.
  std::string project() const { return folder.file("projects/Beta"); }
  // Stands in for a user's action by handing the event straight to the model, so write_registry
  // must have made one. The event is returned after the call because the callback may write to it:
  // Apply fills in s_value.
  oxel::oglui::event send(int id, int event_type = 0, const std::string& s_value = {}, int i_value = 0,
                          bool b_value = false) {
    oxel::oglui::event e(0, id, i_value);
    e.event_type = event_type;
    e.s_value = s_value;
    e.b_value = b_value;
    model->oglui_callback(e);
    return e;
  }
  // Null until the dialog has first been opened. Closing only hides it, so after Cancel or Apply
  // it is still found here and is_visible tells the difference.
  oxel::oglui::container* dialog() { return ui()->get_container(varelo_model::change_project_dialog, 0); }
  template <typename T>
  T* dialog_item(int id) {
    // Null when there is no dialog, no item with this id, or an item of another type. A test can
    // therefore use a null result to check that a field is absent.
    return dialog() ? dynamic_cast<T*>(dialog()->find_item(id, 0)) : nullptr;
  }
  std::vector<std::string> combo_names() {
    std::vector<std::string> names;
    // Without the combo the list stays empty, so a comparison with the expected names fails
    // without a crash.
    if (auto* c = dialog_item<oxel::oglui::combo>(333))
      for (int i = 0; i < c->get_item_count(); ++i) names.push_back(c->get_item(i)->name);
    return names;
  }

  // Must be declared before registry_file, whose initializer calls folder.file. Members are
  // destroyed in reverse order, so the environment object also goes before the folder.
  oxel::test::temp_folder folder;
  oxel::test::scoped_environment registry_file{"OXEL_REGISTRY_FILE", folder.file("registry.txt")};
  fs::path previous;
  std::unique_ptr<varelo_model> model;
};

// PROJECTS marks the place where the path goes, as the temporary folder is not known until a test
// runs.
const std::string both_values = "ProjectsDir=string:PROJECTS\nCurrentProject=string:beta\n";

class change_project_test : public project_model_test {
 protected:
  void SetUp() override {
    project_model_test::SetUp();
    fs::create_directories(projects() + "/alpha");
    // A plain file next to the project folders, which must not show up as a choice in the dialog.
    std::ofstream(projects() + "/notes.txt") << "a file, not a project";
    std::string values = both_values;
    // 8 is the length of PROJECTS. The search is case-sensitive, so it passes over the "Projects"
    // of ProjectsDir and finds the placeholder.
    values.replace(values.find("PROJECTS"), 8, projects());
    write_registry(values);
    // A fixed size, so that the expected centre of the dialog can be calculated.
    ui()->set_surface_size(1000, 800);
  }
};

}  // namespace

TEST_F(change_project_test, dialog_lists_the_projects_and_selects_the_current_one) {
  EXPECT_EQ(model->get_project_name(), "beta");
  send(varelo_model::change_project_item);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->get_label(), "Change Project");
  EXPECT_TRUE(dialog()->is_visible());
  // The two fixed entries come first, then the folders. A plain byte order would put "Beta" before
  // "alpha", so this also fixes an order that ignores case.
  EXPECT_EQ(combo_names(), (std::vector<std::string>{"New...", "Browse...", "alpha", "Beta"}));
  EXPECT_EQ(dialog_item<oxel::oglui::combo>(333)->get_selected_name(), "Beta");
  // The name field belongs to the "New..." and "Browse..." cases. With an existing folder selected
  // it must not be there at all.
  EXPECT_EQ(dialog_item<oxel::oglui::label>(334), nullptr);
  ASSERT_NE(dialog_item<oxel::oglui::check_box>(343), nullptr);
  EXPECT_NE(dialog()->find_item(335, 0), nullptr);
  EXPECT_NE(dialog()->find_item(336, 0), nullptr);
  // Centred on the surface.
  EXPECT_EQ(dialog()->get_position().x(), 1000 / 2 - dialog()->get_width() / 2);
  EXPECT_EQ(dialog()->get_position().y(), 800 / 2 - dialog()->get_height() / 2);
  // Enter and Escape act as the two buttons.
  const auto& keys = ui()->get_item_key_shortcuts()[varelo_model::change_project_dialog];
  // Stops the test unless there are exactly two shortcuts, because the next lines index both.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, platform::window::vk::enter);
  EXPECT_EQ(keys[0].target_id, 335);
  EXPECT_EQ(keys[1].key, platform::window::vk::escape);
  EXPECT_EQ(keys[1].target_id, 336);
}

TEST_F(change_project_test, selection_follows_the_project_name) {
  // One project name with the entry it should select; name_field tells whether the field for
  // typing a name should exist.
  struct name_case {
    std::string name;
    std::string selected;
    bool name_field;
  };
  // A name equal to a folder in all but case selects that folder. Otherwise a name holding a slash
  // or a backslash counts as a path and selects "Browse...", and a plain unknown name selects
  // "New...".
  const name_case cases[] = {
      {"ALPHA", "alpha", false},
      {"/srv/shows/tour", "Browse...", true},
      {"D:\\shows\\tour", "Browse...", true},
      {"gamma", "New...", true},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    model->set_project_name(c.name);
    // Opened again for each name, so this also checks that the dialog follows the new name when it
    // already exists from the round before.
    model->open_change_project_dialog();
    EXPECT_EQ(dialog_item<oxel::oglui::combo>(333)->get_selected_name(), c.selected);
    auto* field = dialog_item<oxel::oglui::label>(334);
    ASSERT_EQ(field != nullptr, c.name_field);
    if (field != nullptr) {
      EXPECT_EQ(field->get_label(), c.name);
      // Opening the dialog on an unknown name shows it without starting an edit. Choosing "New..."
      // does start one, as the next test shows.
      EXPECT_FALSE(field->is_editing());
    }
  }
}

TEST_F(change_project_test, combo_choices_edit_and_cancel) {
  model->open_change_project_dialog();
  // "New..." empties the name and puts its field in edit mode with the focus.
  send(333, oxel::oglui::event_type::selection_changed, "New...", -1);
  EXPECT_EQ(model->get_project_name(), "");
  // The dialog opened on an existing folder, which has no name field, so finding one here shows
  // that the choice itself added it.
  auto* field = dialog_item<oxel::oglui::label>(334);
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->is_editable());
  EXPECT_TRUE(field->is_editing());
  EXPECT_EQ(ui()->get_focus_item(), field);
  send(334, oxel::oglui::event_type::rename, "gamma");
  EXPECT_EQ(model->get_project_name(), "gamma");
  // A folder entry takes its name.
  send(333, oxel::oglui::event_type::selection_changed, "alpha", 0);
  EXPECT_EQ(model->get_project_name(), "alpha");
  // "Browse..." asks for a folder; the chosen one becomes the name.
  const std::size_t modal = ui()->get_modal_containers().size();
  send(333, oxel::oglui::event_type::selection_changed, "Browse...", -2);
  // Compared with the count taken before the choice, so exactly one dialog must have been added.
  // That makes back() below the newly opened one.
  ASSERT_EQ(ui()->get_modal_containers().size(), modal + 1);
  auto* browse = dynamic_cast<oxel::oglui::file_dialog*>(ui()->get_modal_containers().back());
  ASSERT_NE(browse, nullptr);
  EXPECT_EQ(browse->get_mode(), oxel::oglui::file_dialog::choose_folder);
  // The true flag stands for a confirmed dialog; a cancelled one sends false.
  send(342, 0, "/srv/shows/tour", 0, true);
  EXPECT_EQ(model->get_project_name(), "/srv/shows/tour");
  // Looked up again instead of using field, because the choices made in between may have rebuilt
  // the dialog's items.
  EXPECT_EQ(dialog_item<oxel::oglui::label>(334)->get_label(), "/srv/shows/tour");
  // Another server's name edit is ignored unless the change applies to all.
  oxel::oglui::event remote(0, varelo_model::remote_offset + 334, 0);
  remote.event_type = oxel::oglui::event_type::rename;
  remote.s_value = "elsewhere";
  // Adding remote_offset to an item's id marks the event as coming from another server. The check
  // box is not ticked here, so the name must stay.
  model->oglui_callback(remote);
  EXPECT_EQ(model->get_project_name(), "/srv/shows/tour");
  // Cancel restores the registry's project and closes the dialog.
  send(336);
  EXPECT_EQ(model->get_project_name(), "beta");
  EXPECT_FALSE(dialog()->is_visible());
}

TEST_F(change_project_test, without_registry_values) {
  // No projects folder (or an empty one): only the notice, nothing to apply.
  for (const char* values : {"CurrentProject=string:beta\n", "ProjectsDir=string:\nCurrentProject=string:beta\n"}) {
    SCOPED_TRACE(values);
    write_registry(values);
    model->open_change_project_dialog();
    // A size of exactly one proves that the combo and the buttons are missing too, not just that
    // the notice is present.
    ASSERT_EQ(dialog()->get_items().size(), 1u);
    auto* notice = dynamic_cast<oxel::oglui::label*>(dialog()->get_items()[0]);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->get_label(), "Project are not available.");
    std::vector<std::string> launchers;
    // The lambda refers to a vector that lives for one round. That holds because write_registry
    // replaces the model before anything else is applied.
    model->set_restart_action([&](const std::string& launcher) { launchers.push_back(launcher); });
    model->set_project_name("gamma");
    // Called directly, since this dialog has no Apply button to press. The model's name is "gamma"
    // by now, so an unchanged "beta" in the registry shows that nothing was written.
    model->apply_project_change();
    EXPECT_TRUE(launchers.empty());
    EXPECT_EQ(current_project_value(), "beta");
  }
  // Cancel without "CurrentProject" gives "default".
  write_registry("ProjectsDir=string:" + projects() + "\n");
  // Set to something else first, so that the "default" below can only come from Cancel.
  model->set_project_name("edited");
  send(336);
  EXPECT_EQ(model->get_project_name(), "default");
}

TEST_F(change_project_test, apply_writes_the_registry_creates_the_folder_saves_and_restarts) {
  std::vector<std::string> launchers;
  // Recording the launcher path takes the place of a real restart, so the test process keeps
  // running and can check what the change left behind.
  model->set_restart_action([&](const std::string& launcher) { launchers.push_back(launcher); });
  model->open_change_project_dialog();
  send(333, oxel::oglui::event_type::selection_changed, "New...", -1);
  send(334, oxel::oglui::event_type::rename, "gamma");
  // Sent with an empty s_value and returned with the project name in it: Apply puts the name into
  // the event, and this is how other servers can receive it.
  const oxel::oglui::event applied = send(335);
  EXPECT_EQ(applied.s_value, "gamma");
  EXPECT_EQ(current_project_value(), "gamma");
  EXPECT_TRUE(fs::is_directory(projects() + "/gamma"));
  // The old project was saved in its own folder before the restart.
  EXPECT_TRUE(fs::exists(project() + "/config/default_save.vrx"));
  EXPECT_FALSE(dialog()->is_visible());
  // The path is the registered bin32 folder followed by start_process, and a list of one entry
  // also proves that the restart was asked for once.
  EXPECT_EQ(launchers, (std::vector<std::string>{folder.file("install/bin32/start_process")}));
}

TEST_F(change_project_test, failed_change_keeps_the_current_project) {
  // One way for the change to fail. The name is printed by the trace, and config_is_a_file blocks
  // saving the old project.
  struct failure_case {
    const char* name;
    std::string project_name;
    bool config_is_a_file;
    std::string registry_after;
  };
  // The rows fail at different steps: writing the registry, checking the name, making the folder
  // and saving. ".." would lead out of the projects folder, and missing/deeper has a parent that
  // does not exist.
  const failure_case cases[] = {
      // The registry refuses a value of two lines: nothing else happens.
      {"registry_write", "gam\nma", false, "beta"},
      {"empty_name", "", false, "beta"},
      {"outside_projects", "..", false, "beta"},
      // The folder cannot be made: the registry is set back.
      {"folder", folder.file("missing/deeper"), false, "beta"},
      // The old project cannot be saved: no restart, registry set back.
      {"save", "delta", true, "beta"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> launchers;
    model->set_restart_action([&](const std::string& launcher) { launchers.push_back(launcher); });
    // Clears what a former round left, so that a save file found below must come from this round.
    fs::remove_all(project() + "/config");
    // A plain file in the place of the config folder makes it impossible to write
    // config/default_save.vrx.
    if (c.config_is_a_file) std::ofstream(project() + "/config") << "not a folder";
    model->set_project_name(c.project_name);
    model->apply_project_change();
    EXPECT_TRUE(launchers.empty());
    EXPECT_EQ(current_project_value(), c.registry_after);
    EXPECT_FALSE(fs::is_directory(projects() + "/gam\nma"));
    // Nothing can exist below a plain file, so in the "save" case this check would prove nothing.
    if (!c.config_is_a_file) {
      EXPECT_FALSE(fs::exists(project() + "/config/default_save.vrx"));
    }
    fs::remove_all(project() + "/config");
  }
}

// ---------------------------------------------------------------- support archive

TEST(support_archive, paths_are_made_relative_only_inside_the_project) {
  // One selection may hold several paths joined by "|". The result is one flat list in the same
  // order.
  const std::vector<std::string> selections = {"/p/proj/a.txt|/p/proj/sub/b.txt|/other/c.txt",
                                               "/p/project2/d.txt", "/p/proj", "C:\\p\\proj\\e.txt"};
  // The match needs the separator after the folder: /p/project2/d.txt begins with /p/proj but not
  // with /p/proj/, so it stays absolute. The project folder itself stays whole as well.
  EXPECT_EQ(oxel::support_archive::archive_paths(selections, "/p/proj/"),
            (std::vector<std::string>{"a.txt", "sub/b.txt", "/other/c.txt", "/p/project2/d.txt", "/p/proj",
                                      "C:\\p\\proj\\e.txt"}));
  // The project folder may come without its final separator, and backslash paths are cut in the
  // same way.
  EXPECT_EQ(oxel::support_archive::archive_paths({"C:\\p\\proj\\e.txt"}, "C:\\p\\proj"),
            (std::vector<std::string>{"e.txt"}));
  // With no project folder nothing counts as inside it, so the path is left alone.
  EXPECT_EQ(oxel::support_archive::archive_paths({"/x/a.txt"}, ""), (std::vector<std::string>{"/x/a.txt"}));
  EXPECT_EQ(oxel::support_archive::archive_file_name("report"), "report.zip");
  EXPECT_EQ(oxel::support_archive::archive_file_name("a.zip"), "a.zip");
  // What counts is the end of the name: ".zip" in the middle does not stop the extension from
  // being added.
  EXPECT_EQ(oxel::support_archive::archive_file_name("notes.zip.txt"), "notes.zip.txt.zip");
}

namespace {

class support_archive_test : public project_model_test {
 protected:
  void SetUp() override {
    project_model_test::SetUp();
    // Neither project value is needed for the archive, but this call is still what creates the
    // model.
    write_registry("");
    fs::create_directories(project() + "/default");
    std::ofstream(project() + "/default/a.txt") << "first";
    std::ofstream(project() + "/default/b.log") << "second";
    std::ofstream(project() + "/c.cfg") << "third";
    // Lies in a second temporary folder, so its path does not begin with the project folder and
    // stays absolute.
    outside = outside_folder.file("x.dat");
    std::ofstream(outside) << "outside the project";
  }
  // The last modal container is the one opened most recently. Null when there is none or when the
  // top one is of another type, such as a message box.
  oxel::oglui::file_dialog* top_file_dialog() {
    if (ui()->get_modal_containers().empty()) return nullptr;
    return dynamic_cast<oxel::oglui::file_dialog*>(ui()->get_modal_containers().back());
  }
  oxel::test::process_result unzip(const std::string& option, const std::string& archive) {
    // The argument list includes the program's own name as its first entry, as a Unix process
    // expects.
    return oxel::test::run_process("/usr/bin/unzip", {"unzip", option, archive});
  }
  oxel::test::temp_folder outside_folder;
  std::string outside;
};

}  // namespace

TEST_F(support_archive_test, collected_files_become_one_archive) {
  send(varelo_model::collect_files_item);
  auto* collect = top_file_dialog();
  ASSERT_NE(collect, nullptr);
  EXPECT_EQ(collect->get_id(), varelo_model::collect_dialog);
  EXPECT_EQ(collect->get_title(), "Collect files for support");
  EXPECT_EQ(collect->get_mode(), oxel::oglui::file_dialog::open_files);
  EXPECT_EQ(collect->get_current_folder()->get_path(), project() + "/default");
  EXPECT_NE(collect->find_item(39505, 0), nullptr);

  send(39504, 0, project() + "/default/a.txt|" + project() + "/default/b.log|" + project() + "/c.cfg");
  send(39504, 0, outside);
  send(39504, 0, "");
  // Counts selections, not files: the three joined paths are one entry, the outside file is the
  // second, and the empty selection adds none.
  EXPECT_EQ(model->get_support_files().size(), 2u);

  send(39505);
  auto* archive_dialog = top_file_dialog();
  ASSERT_NE(archive_dialog, nullptr);
  EXPECT_EQ(archive_dialog->get_id(), varelo_model::archive_dialog);
  EXPECT_EQ(archive_dialog->get_mode(), oxel::oglui::file_dialog::save_file);
  // Accepts the collect dialog being either gone from the list or still there but hidden.
  for (oxel::oglui::container* c : ui()->get_modal_containers())
    if (c->get_id() == varelo_model::collect_dialog) {
      EXPECT_FALSE(c->is_visible());
    }

  // A name of three letters is refused and the list is kept.
  send(39507, 0, "abc", 0, true);
  auto* refusal = dynamic_cast<oxel::oglui::message_box*>(ui()->get_modal_containers().back());
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->get_message(), "Incorrect zip file name");
  EXPECT_EQ(refusal->get_buttons()[0].label, "Ok");
  EXPECT_FALSE(fs::exists(project() + "/abc.zip"));
  // Keeping the list lets the user enter another name without choosing the files again, which the
  // next save relies on.
  EXPECT_EQ(model->get_support_files().size(), 2u);

  send(39507, 0, project() + "/report", 0, true);
  // A name that already ends in .zip is used as it is.
  send(39507, 0, project() + "/a.zip", 0, true);
  EXPECT_TRUE(fs::exists(project() + "/a.zip"));
  const std::string archive = project() + "/report.zip";
  ASSERT_TRUE(fs::exists(archive));
  const auto tested = unzip("-t", archive);
  EXPECT_EQ(tested.exit_code, 0) << tested.output << tested.errors;
  const auto listed = unzip("-l", archive);
  // Three files from the joined selection and one from outside make four.
  EXPECT_NE(listed.output.find("4 files"), std::string::npos) << listed.output;
  // The archive stores an absolute path without its leading slash, so /tmp/t/x.dat is listed as
  // tmp/t/x.dat.
  const std::string outside_name = outside.substr(1);
  // Searching with a space before and a line end after matches the whole name; a bare "c.cfg"
  // would also be found at the end of a longer path.
  for (const std::string& name : {std::string("default/a.txt"), std::string("default/b.log"),
                                  std::string("c.cfg"), outside_name})
    EXPECT_NE(listed.output.find(" " + name + "\n"), std::string::npos) << name << "\n" << listed.output;

  // Cancel in either dialog forgets the files.
  for (int cancel : {39506, 39508}) {
    send(39504, 0, outside);
    // Makes sure there is something to forget, otherwise the check after Cancel would pass for no
    // reason.
    ASSERT_FALSE(model->get_support_files().empty());
    send(cancel);
    EXPECT_TRUE(model->get_support_files().empty());
  }
  // Menu 276 starts a new list.
  send(39504, 0, outside);
  send(varelo_model::collect_files_item);
  EXPECT_TRUE(model->get_support_files().empty());
}

TEST_F(support_archive_test, files_without_extension_are_kept_and_read_from_the_project_folder) {
  std::ofstream(project() + "/default/README") << "no extension";
  std::ofstream(outside_folder.file("LICENSE")) << "outside, no extension";
  // The working folder holds other files of the same relative names.
  oxel::test::temp_folder elsewhere;
  fs::create_directories(elsewhere.file("default"));
  std::ofstream(elsewhere.file("default/a.txt")) << "wrong a";
  std::ofstream(elsewhere.file("c.cfg")) << "wrong c";
  const fs::path previous = fs::current_path();
  // From here a file opened by its relative name would be one of the "wrong" ones, so the contents
  // checked below reveal a read that depends on the working folder.
  fs::current_path(elsewhere.path());
  send(varelo_model::collect_files_item);
  send(39504, 0, project() + "/default/a.txt|" + project() + "/default/README|" + project() + "/c.cfg");
  send(39504, 0, outside_folder.file("LICENSE"));
  send(39505);
  send(39507, 0, project() + "/support", 0, true);
  // Set back before the first ASSERT, which would leave the test early and destroy elsewhere while
  // it was still the working folder.
  fs::current_path(previous);
  const std::string archive = project() + "/support.zip";
  ASSERT_TRUE(fs::exists(archive));
  const auto listed = unzip("-l", archive);
  EXPECT_NE(listed.output.find("4 files"), std::string::npos) << listed.output;
  const std::string outside_name = outside_folder.file("LICENSE").substr(1);
  const std::pair<std::string, std::string> stored[] = {
      {"default/a.txt", "first"}, {"default/README", "no extension"}, {"c.cfg", "third"},
      {outside_name, "outside, no extension"}};
  for (const auto& [name, bytes] : stored) {
    // The -p option writes just the file's contents to the output, so it can be compared directly
    // with the expected bytes.
    const auto extracted = oxel::test::run_process("/usr/bin/unzip", {"unzip", "-p", archive, name});
    EXPECT_EQ(extracted.output, bytes) << name;
  }
  // Relative selections are project files too.
  const auto files = oxel::support_archive::archive_files({"default/a.txt|/x/b"}, project() + "/");
  // path is where the file is read, name is what it is stored under. A relative selection gets the
  // project folder in front of its path, while an absolute one outside keeps the same text for
  // both.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, project() + "/default/a.txt");
  EXPECT_EQ(files[0].name, "default/a.txt");
  EXPECT_EQ(files[1].path, "/x/b");
  EXPECT_EQ(files[1].name, "/x/b");
}

TEST_F(support_archive_test, auto_import_folder_dialog) {
  fs::create_directories(project() + "/auto_import/incoming");
  auto* panel = new oxel::oglui::widget("Auto import", 41200, true, true, false);
  // The label has to exist beforehand, because the chosen folder is shown in it.
  panel->add_item(new oxel::oglui::label("", varelo_model::auto_import_folder_label));
  ui()->add_container(panel);
  send(varelo_model::auto_import_browse_item);
  auto* chooser = top_file_dialog();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->get_mode(), oxel::oglui::file_dialog::choose_folder);
  EXPECT_EQ(chooser->get_title(), "File dialog");
  EXPECT_EQ(chooser->get_current_folder()->get_path(), project() + "/auto_import");
  EXPECT_EQ(chooser->get_buttons()[0].label, "Select folder");
  // The button carries the id that the next send uses, so that call does the same as pressing it.
  EXPECT_EQ(chooser->get_buttons()[0].event.id, varelo_model::auto_import_folder_item);
  send(varelo_model::auto_import_folder_item, 0, project() + "/auto_import/incoming", 0, true);
  auto* shown = dynamic_cast<oxel::oglui::label*>(ui()->get_item(varelo_model::auto_import_folder_label, 0));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->get_label(), project() + "/auto_import/incoming");
}

// ---------------------------------------------------------------- show-only import

namespace {

// The cue system holds one cue of that name.
void only_cue(const std::string& name) {
  oxel::cue_interface& cues = *oxel::singleton<oxel::cue_interface>::get_instance();
  // The cue system is one object shared by the whole process and TearDown does not reset it, so
  // cues from before must be removed first.
  cues.remove_all_cues();
  oxel::cue made;
  cues.new_cue(made);
  cues.cues[0].name = name;
}

// Each name is followed by a space, so a single cue A gives "A " with the space at the end.
std::string cue_names() {
  std::string names;
  for (const oxel::cue& c : oxel::singleton<oxel::cue_interface>::get_instance()->cues) names += c.name + " ";
  return names;
}

}  // namespace

TEST_F(support_archive_test, show_only_import_through_the_file_dialog) {
  Varelo::data b;
  b.set_local_station("B-SRV");
  b.get_section("show_interface").set_text("\n<show_interface>\nB show\n</show_interface>\n");
  // Saving writes the cues of the shared cue system, not cues held by b, so they must be set
  // before b.save.
  only_cue("B");
  b.get_scene_graph().add_primitive("B.obj", nullptr);
  {
    // The inner block closes the stream, so the file is complete before the import reads it.
    std::ofstream out(folder.file("b.vrx"));
    b.save(out);
  }
  // Kept as a reference so that the test can later check that the import changed this same object
  // and did not put another in its place.
  Varelo::data& a = model->get_data();
  a.get_scene_graph().add_primitive("A.obj", nullptr);
  a.add_station("OTHER");
  a.set_selected_varelo("OTHER");

  // The menu command asks for the file in the project's config folder.
  send(130001009);
  auto* chooser = top_file_dialog();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->get_mode(), oxel::oglui::file_dialog::open_file);
  EXPECT_EQ(chooser->get_buttons()[0].event.id, varelo_model::import_show_dialog_item);
  // A cancelled dialog changes nothing.
  only_cue("A");
  send(varelo_model::import_show_dialog_item, 0, "", 0, false);
  // The cue was set to A just before, so anything imported from the file would show up as "B ".
  EXPECT_EQ(cue_names(), "A ");
  send(varelo_model::import_show_dialog_item, 0, folder.file("b.vrx"), 0, true);
  EXPECT_EQ(a.get_section("show_interface").get_text(), "\n<show_interface>\nB show\n</show_interface>\n");
  EXPECT_EQ(cue_names(), "B ");
  ASSERT_EQ(a.get_scene_graph().get_primitive_list().size(), 1u) << "the scene is not imported";
  EXPECT_EQ(a.get_scene_graph().get_primitive_list()[0]->get_model_name(), "A.obj");
  EXPECT_EQ(a.get_selected_varelo(), "OTHER");
  // The station of the imported file must not be added, just as the selected station stays as it
  // was.
  EXPECT_EQ(a.find_varelo_data("B-SRV"), nullptr);

  // Load Project with "Import Show Data Only" ticked imports instead of loading.
  only_cue("B2");
  {
    std::ofstream out(folder.file("b2.vrx"));
    // Saved again under another cue name, so that the second import can be told from the first.
    b.save(out);
  }
  only_cue("A");
  // Ticks the box first; the load event that follows is then treated as an import.
  send(130001006, 0, "", 0, true);
  send(130001005, 0, folder.file("b2.vrx"), 1);
  EXPECT_EQ(&model->get_data(), &a);
  EXPECT_EQ(cue_names(), "B2 ");
  EXPECT_EQ(a.get_selected_varelo(), "OTHER");
}

// ---------------------------------------------------------------- restart into the new project

TEST(change_project_program, restarts_in_the_new_project_folder) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  oxel::test::temp_folder folder;
  const std::string projects = folder.file("projects");
  fs::create_directories(projects + "/show");
  std::ofstream(folder.file("registry.txt")) << "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
                                             << "ProjectsDir=string:" << projects << "\nCurrentProject=string:show\n";
  // An install tree of its own: the program (linked) and a launcher that
  // writes down its arguments and starts the program again at once.
  const std::string bin = folder.file("install/bin");
  fs::create_directories(bin + "/bin32");
  const std::string program_copy = bin + "/varelo_drevan_x64";
  // The error_code forms report failure without throwing. A hard link cannot cross file systems,
  // so a copy is the fallback, and error then holds the result of whichever was tried last.
  std::error_code error;
  fs::create_hard_link(VARELO_EXECUTABLE, program_copy, error);
  if (error) fs::copy_file(VARELO_EXECUTABLE, program_copy, error);
  ASSERT_FALSE(error) << error.message();
  const std::string arguments_file = folder.file("launcher_arguments.txt");
  const std::string restarted_code = folder.file("restarted_exit_code.txt");
  {
    std::ofstream launcher(bin + "/bin32/start_process");
    // The script lists its arguments one per line, runs them as a command and stores the exit
    // code. The code goes to a .part file that is then renamed, so the waiting loop never sees a
    // file that is half written.
    launcher << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << arguments_file << "'\n"
             << "\"$@\" > /dev/null 2>&1\necho $? > '" << restarted_code
             << ".part'\nmv '" << restarted_code << ".part' '" << restarted_code << "'\n";
  }
  // Without execute permission the program could not start the script. The block above has closed
  // it, as Linux refuses to run a file that is still open for writing.
  fs::permissions(bin + "/bin32/start_process", fs::perms::owner_all);

  // The registry and the lock folder are both inside the test's folder, which keeps the run apart
  // from an installed program. The last variable names the project to change to, as nobody is
  // there to use the dialog.
  const std::vector<std::string> environment = {"OXEL_REGISTRY_FILE=" + folder.file("registry.txt"),
                                                "OXEL_INSTANCE_LOCK_DIR=" + folder.path(),
                                                "VARELO_TEST_CHANGE_PROJECT=gamma"};
  const std::vector<std::string> arguments = {program_copy, "-no_splash"};
  const auto result = oxel::test::run_process(program_copy, arguments, environment, projects + "/show");
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
  // The old project was saved in its folder; the registry names the new one.
  EXPECT_TRUE(fs::exists(projects + "/show/config/default_save.vrx"));
  EXPECT_NE(read_file(folder.file("registry.txt")).find("CurrentProject=string:gamma\n"), std::string::npos);

  // The restarted program runs in the new project's folder and ends there,
  // saving its default project on the way out.
  for (int look = 0; look < 600 && !fs::exists(restarted_code); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The wait is at most 600 times 100 milliseconds, one minute. If it runs out, the exit code file
  // is missing, reads as empty and fails the comparison below.
  EXPECT_EQ(read_file(arguments_file), program_copy + "\n-no_splash\n");
  EXPECT_EQ(read_file(restarted_code), "0\n");
  EXPECT_TRUE(fs::exists(projects + "/gamma/config/default_save.vrx"));
  EXPECT_TRUE(fs::is_directory(projects + "/gamma/logs"));
}

TEST_F(support_archive_test, show_only_import_reaches_the_live_show) {
  // Project B's show runs at 25 frames per second, the open one at 30.
  oxel::show::show_interface shown_b;
  // Rates are stored as frames per second times 1000, so 25000 is 25.
  shown_b.get_show_data().master_clock.set_frame_rate(25000);
  {
    // A second model beside the fixture's, alive just long enough to write project B's file.
    varelo_model b;
    b.attach_show(&shown_b);
    ASSERT_TRUE(b.save(folder.file("b.vrx")));
    b.attach_show(nullptr);
  }
  oxel::show::show_interface shown_a;
  shown_a.get_show_data().master_clock.set_frame_rate(30000);
  model->attach_show(&shown_a);
  const std::string local = model->get_local_station_key();
  model->import_show_only(folder.file("b.vrx"));
  // The attached show itself has gone from 30000 to 25000, so the import reaches the running show
  // and not just the stored text.
  EXPECT_EQ(shown_a.get_show_data().master_clock.get_frame_rate(), 25000);
  EXPECT_EQ(model->get_local_station_key(), local);
  // A file without a show section leaves the live show as it was.
  std::ofstream(folder.file("empty.vrx")) << "<data_cue_interface>\n</data_cue_interface>\n";
  // Differs from both earlier rates, so a leftover from the first import or a return to the old
  // value would be noticed.
  shown_a.get_show_data().master_clock.set_frame_rate(24000);
  model->import_show_only(folder.file("empty.vrx"));
  EXPECT_EQ(shown_a.get_show_data().master_clock.get_frame_rate(), 24000);
  // shown_a ends with this test, but the model lives until TearDown and would otherwise be left
  // with a pointer to a destroyed show.
  model->attach_show(nullptr);
}

TEST_F(change_project_test, apply_on_connected_systems) {
  std::vector<std::string> launchers;
  std::vector<std::string> forwarded;
  model->set_restart_action([&](const std::string& launcher) { launchers.push_back(launcher); });
  // Collects the text meant for the other servers, so no connection is needed.
  model->set_cluster_hook([&](const std::string& text) { forwarded.push_back(text); });
  // Without the check box another server's Apply does nothing here.
  oxel::oglui::event remote(0, varelo_model::remote_offset + 335, 0);
  remote.s_value = "remote_show";
  model->oglui_callback(remote);
  EXPECT_TRUE(launchers.empty());
  EXPECT_EQ(current_project_value(), "beta");

  send(343, 0, "", 0, true);
  EXPECT_TRUE(model->get_apply_on_connected_systems());
  // Ticking the box may itself have been forwarded; emptied so that the count below covers just
  // the Apply.
  forwarded.clear();
  model->set_project_name("gamma");
  send(335);
  // Sent once, before the restart, with the name for the other servers.
  ASSERT_EQ(forwarded.size(), 1u);
  // The id is the Apply button's 335 raised by 1000000000, so a receiving server handles it as a
  // remote event and not as its own button.
  EXPECT_NE(forwarded[0].find("1000000335"), std::string::npos) << forwarded[0];
  EXPECT_NE(forwarded[0].find("gamma"), std::string::npos) << forwarded[0];
  EXPECT_EQ(launchers.size(), 1u);

  // With it, another server's Apply brings its project name.
  remote = oxel::oglui::event(0, varelo_model::remote_offset + 335, 0);
  remote.s_value = "remote_show";
  model->oglui_callback(remote);
  EXPECT_EQ(model->get_project_name(), "remote_show");
  EXPECT_EQ(current_project_value(), "remote_show");
  // A second restart can be counted because the recorder does not end the process.
  EXPECT_EQ(launchers.size(), 2u);
}
