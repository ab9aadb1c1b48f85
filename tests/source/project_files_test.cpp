// Project files on disk: saving never loses the old project, loading takes
// only a whole project, the compressed form, the side files and the File menu.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "header/varelo_model.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/support/child_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using oxel::varelo_model;

// A file that cannot be opened reads as an empty string, so the tests first assert that the save
// succeeded before they trust a comparison. Binary mode keeps the bytes exact, which the
// before-and-after checks depend on.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are written out before a following load opens the path.
void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string compress(const std::string& text) {
  // compressBound gives the worst-case length, so the buffer is large enough for incompressible
  // text too. compress2 then overwrites size with the length really used, and without the resize
  // below the result would end in zero bytes.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), 6);
  out.resize(size);
  return out;
}

// Directory iteration has no fixed order, hence the sort: callers compare the result with a list
// in alphabetical order. It does not descend, so a subfolder appears as one name.
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test starts with a model marked 42.0 and 2. The usual pattern is to save that state, mark
// the open project with other values, load, and see from expect_marked which of the two states is
// there.
class project_files_test : public ::testing::Test {
 protected:
  void SetUp() override {
    model = std::make_unique<varelo_model>();
    mark(model->get_data(), 42.0, 2);
  }
  void TearDown() override {
    // The model goes first, then the state of the singletons, which would otherwise outlive this
    // test and reach the next one in the same process.
    model.reset();
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
  }
  // A project told apart by its vsync rate and the local station's outputs.
  void mark(Varelo::data& data, double fps, int outputs) {
    data.vsync_fps = fps;
    varelo_data* local = data.get_local_varelo_data();
    // Clearing first makes the count absolute: marking 2 and then 0 leaves no outputs, not two.
    local->outputs.clear();
    for (int i = 0; i < outputs; ++i) local->add_output();
  }
  void expect_marked(double fps, int outputs) {
    EXPECT_DOUBLE_EQ(model->get_data().vsync_fps, fps);
    EXPECT_EQ(model->get_local_station().get_output_count(), outputs);
  }
  // The path has no extension; save derives the .vrx, .uuc and .io names from it.
  std::string base() const { return folder.file("proj"); }
  // Where the save of the killed child process goes.
  static constexpr const char* killed_save_variable = "OXEL_TEST_KILLED_SAVE_PATH";

  oxel::test::temp_folder folder;
  std::unique_ptr<varelo_model> model;
};

TEST_F(project_files_test, save_writes_three_files_and_load_reads_them_back) {
  ASSERT_TRUE(model->save(base()));
  EXPECT_EQ(files_in(folder.path()), (std::vector<std::string>{"proj.io", "proj.uuc", "proj.vrx"}));
  const std::string first = read_file(base() + ".vrx");
  // rfind with position 0 can match only at the start, so this checks that the file begins with
  // the token, not merely that it contains it.
  EXPECT_EQ(first.rfind(Varelo::data::magic_token, 0), 0u);
  EXPECT_NE(read_file(base() + ".uuc").find("<oglui_save_v2>"), std::string::npos);
  // Saving "proj.vrx" gives the same files.
  ASSERT_TRUE(model->save(base() + ".vrx"));
  // Still three: the given extension is recognised, so no "proj.vrx.vrx" appears beside the
  // others.
  EXPECT_EQ(files_in(folder.path()).size(), 3u);

  // Without this change the open project would already hold 42.0 and 2, and the check after the
  // load would pass even if nothing had been read.
  mark(model->get_data(), 30.0, 0);
  EXPECT_TRUE(model->load(base() + ".vrx"));
  expect_marked(42.0, 2);

  // A folder whose name holds ".tmp" is no trouble.
  fs::create_directories(folder.file("a.tmp.b"));
  ASSERT_TRUE(model->save(folder.file("a.tmp.b/show")));
  EXPECT_EQ(files_in(folder.file("a.tmp.b")), (std::vector<std::string>{"show.io", "show.uuc", "show.vrx"}));

  // An empty path writes nothing.
  oxel::test::log_capture log;
  EXPECT_FALSE(model->save(""));
  EXPECT_EQ(log.count(oxel::WARNING, "Cannot write to output file : file path is empty"), 1);
}

TEST_F(project_files_test, failed_save_keeps_the_old_files_and_logs_an_error) {
  ASSERT_TRUE(model->save(base()));
  const std::string before = read_file(base() + ".vrx");
  // The project must differ from the saved one, or an overwritten file could not be told from a
  // kept one.
  mark(model->get_data(), 24.0, 5);
  oxel::test::log_capture log;
  {
    // The limit is far smaller than the project text, so writing breaks off partway. It applies
    // only inside this block.
    const oxel::test::file_size_limit full_disk(64);
    EXPECT_FALSE(model->save(base()));
  }
  EXPECT_GE(log.count(oxel::ERROR, base() + ".vrx"), 1);
  EXPECT_EQ(read_file(base() + ".vrx"), before);
  // No temporary file stays behind.
  EXPECT_EQ(files_in(folder.path()), (std::vector<std::string>{"proj.io", "proj.uuc", "proj.vrx"}));
}

// Run only by the next test, in a child process of this test program: saves a
// changed project over the one at the environment's path and is killed while
// writing its .vrx.
TEST_F(project_files_test, DISABLED_killed_while_saving_over_the_project) {
  const char* path = std::getenv(killed_save_variable);
  // Reached when the test is started without its parent, for instance by running disabled tests by
  // hand; there is no project to save over then.
  if (path == nullptr) _exit(2);
  fs::remove_all(folder.path());  // its own, unused: this process ends without removing it
  mark(model->get_data(), 24.0, 5);
  // The hook receives the path of a file being written. The length check keeps the subtraction
  // from wrapping round on short paths. SIGKILL cannot be caught, so no destructor or clean-up
  // code gets to repair the files.
  varelo_model::set_save_hook([](const std::string& written) {
    if (written.size() > 4 && written.substr(written.size() - 4) == ".vrx") raise(SIGKILL);
  });
  model->save(path);
  // Reached only if the hook never fired. The process then ends normally, and the parent's check
  // for SIGKILL fails instead of passing without an interrupted save.
  _exit(0);
}

TEST_F(project_files_test, process_killed_in_the_middle_of_a_save_leaves_the_old_project) {
  ASSERT_TRUE(model->save(base()));
  const std::string before = read_file(base() + ".vrx");
  // The child builds its own fixture and model; the environment variable is what points its save
  // at this test's folder.
  const auto child = oxel::test::run_disabled_test(
      "project_files_test.DISABLED_killed_while_saving_over_the_project",
      {std::string(killed_save_variable) + "=" + base()});
  ASSERT_FALSE(child.timed_out) << child.output << child.errors;
  EXPECT_EQ(child.signal, SIGKILL) << child.output << child.errors;
  EXPECT_EQ(read_file(base() + ".vrx"), before);
  // The kept file must also load, not just match byte for byte, so the open project is moved away
  // from 42.0 and 2 first.
  mark(model->get_data(), 30.0, 0);
  EXPECT_TRUE(model->load(base() + ".vrx"));
  expect_marked(42.0, 2);
}

TEST_F(project_files_test, a_cut_or_damaged_file_leaves_the_open_project_with_one_error) {
  ASSERT_TRUE(model->save(base()));
  const std::string text = read_file(base() + ".vrx");
  // These values differ from the saved 42.0 and 2, so a load that failed after applying part of
  // the file would show.
  mark(model->get_data(), 50.0, 1);
  const std::string cut = folder.file("cut.vrx");
  // The fractions run from an empty file to one that lacks only its end: of 10000 bytes, 0.999
  // keeps 9990.
  for (const double at : {0.0, 0.1, 0.5, 0.9, 0.999}) {
    SCOPED_TRACE(at);
    write_file(cut, text.substr(0, static_cast<std::size_t>(static_cast<double>(text.size()) * at)));
    oxel::test::log_capture log;
    EXPECT_FALSE(model->load(cut));
    expect_marked(50.0, 1);
    EXPECT_EQ(log.count(oxel::ERROR, cut), 1);
  }
  // Compressed: whole, cut short and with damaged bytes.
  const std::string packed = compress(text);
  const std::string vrp = folder.file("packed.vrp");
  std::string damaged = packed;
  // XOR with a nonzero value is certain to change the byte, whatever it was. The length and the
  // start of the stream stay intact, so the damage only shows while unpacking.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
  damaged[damaged.size() / 2 + 1] = static_cast<char>(damaged[damaged.size() / 2 + 1] ^ 0xa5);
  for (const std::string& bytes : {packed.substr(0, packed.size() / 2), damaged}) {
    write_file(vrp, bytes);
    oxel::test::log_capture log;
    EXPECT_FALSE(model->load(vrp));
    expect_marked(50.0, 1);
    EXPECT_EQ(log.count(oxel::ERROR, vrp), 1);
  }
  // The compressed form of the project loads the same data as its text.
  write_file(vrp, packed);
  // Same path as the two refused loads, so their failure came from the bytes and not from the name
  // or the extension.
  EXPECT_TRUE(model->load(vrp));
  expect_marked(42.0, 2);
}

TEST_F(project_files_test, a_missing_file_is_reported_and_its_side_files_still_load) {
  // The ".io" file this program wrote, its module sections as they were.
  ASSERT_TRUE(model->save(folder.file("written")));
  // Only the .io file exists under this base name; the .vrx is left out on purpose.
  write_file(base() + ".io", read_file(folder.file("written.io")));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(model->load(base() + ".vrx"));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("error: \nunable to find file : " + base() + ".vrx\n"), std::string::npos) << errors;
  expect_marked(42.0, 2);
  // Written back unchanged.
  ASSERT_TRUE(model->save(folder.file("again")));
  // load returned false, yet the .io content was taken in: saving again gives the same bytes.
  EXPECT_EQ(read_file(folder.file("again.io")), read_file(base() + ".io"));

  // Skipping the data (a network event) reads the side files only.
  ASSERT_TRUE(model->save(base()));
  mark(model->get_data(), 30.0, 0);
  // With the data skipped the result is false although the .vrx exists, so false does not by
  // itself mean that something went wrong.
  EXPECT_FALSE(model->load(base() + ".vrx", true));
  expect_marked(30.0, 0);
}

class file_menu_test : public project_files_test {
 protected:
  void SetUp() override {
    project_files_test::SetUp();
    previous = fs::current_path();
    // The menu commands use paths relative to the working directory, such as
    // "config/default_save", so it must be the temporary folder.
    fs::current_path(folder.path());
  }
  void TearDown() override {
    // The working directory is restored before the temporary folder is removed.
    fs::current_path(previous);
    auto* ui = oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
    (void)ui;
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
    project_files_test::TearDown();
  }
  // on_file_menu changes the event it is given, so the event is returned for the caller to inspect
  // its id and path. b_value is not set here, which makes a dialog's answer count as unconfirmed.
  oxel::oglui::event menu(int id, const std::string& path = {}, bool network = false) {
    oxel::oglui::event e(0, id);
    e.s_value = path;
    e.network_event = network;
    model->on_file_menu(e);
    return e;
  }
  fs::path previous;
};

TEST_F(file_menu_test, save_commands_write_where_they_say) {
  menu(130001007);
  EXPECT_TRUE(fs::exists("config/default_save.vrx"));
  EXPECT_TRUE(fs::exists("config/default_save.uuc"));
  EXPECT_TRUE(fs::exists("config/default_save.io"));

  // A chosen path inside the project folder becomes relative and gets ".vrx".
  const auto saved = menu(130001008, folder.file("shows/tour"));
  EXPECT_EQ(saved.s_value, "shows/tour.vrx");
  // The test never creates "shows"; the save does.
  EXPECT_TRUE(fs::exists("shows/tour.vrx"));
  // Without a path the toolkit's save dialog asks for one; a dialog left
  // without a choice cancels the event.
  auto* ui = oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  menu(130001008);
  ASSERT_FALSE(ui->get_modal_containers().empty());
  auto* dialog = dynamic_cast<oxel::oglui::file_dialog*>(ui->get_modal_containers().back());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->get_title(), "Save project");
  EXPECT_EQ(dialog->get_mode(), oxel::oglui::file_dialog::save_file);
  EXPECT_EQ(menu(130001012).id, varelo_model::anonymous_id);
  auto chosen = menu(130001012, folder.file("shows/other"));
  EXPECT_EQ(chosen.id, varelo_model::anonymous_id);  // not confirmed
  oxel::oglui::event confirmed(0, 130001012);
  confirmed.s_value = folder.file("shows/other");
  confirmed.b_value = true;
  model->on_file_menu(confirmed);
  EXPECT_EQ(confirmed.s_value, "shows/other.vrx");
  EXPECT_TRUE(fs::exists("shows/other.vrx"));

  // Only the last part of the name is used, and backslashes count as separators: this gives
  // "tour". Date and time fields are padded to two digits, so month 3 becomes "03".
  model->set_project_name("C:\\shows\\tour");
  EXPECT_EQ(model->incremental_save_name(2024, 3, 5, 9, 7, 3), "config/tour_20240305_090703");
  model->set_project_name("default");
  EXPECT_EQ(model->incremental_save_name(2024, 12, 25, 23, 59, 0), "config/default_20241225_235900");
}

TEST_F(file_menu_test, load_default_and_confirmations) {
  menu(130001007);
  mark(model->get_data(), 30.0, 0);
  // From another station only the side files load.
  menu(130001004, {}, true);
  expect_marked(30.0, 0);
  menu(130001004);
  expect_marked(42.0, 2);

  auto* ui = oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  struct row {
    int item;
    std::string title;
    std::string accept;
    int posted;
  };
  for (const row& r : std::vector<row>{{130001010, "Confirm Quit", "Quit", varelo_model::quit_item},
                                       {130001003, "Confirm Load Project", "Yes", 130001004},
                                       {130001002, "Confirm Reset Project", "Yes", varelo_model::reset_project_item}}) {
    // The boxes are not closed between rows, so the count is taken afresh for each one.
    const std::size_t before = ui->get_modal_containers().size();
    menu(r.item);
    ASSERT_EQ(ui->get_modal_containers().size(), before + 1) << r.title;
    auto* box = dynamic_cast<oxel::oglui::message_box*>(ui->get_modal_containers().back());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_title(), r.title);
    EXPECT_EQ(box->get_buttons()[1].label, r.accept);
    EXPECT_EQ(box->get_buttons()[1].key, 13);
    // The menu item only asks. The action has its own id, carried by the accept button's event.
    EXPECT_EQ(box->get_buttons()[1].event.id, r.posted);
    EXPECT_EQ(box->get_buttons()[0].key, 27);
    // Network events ask nothing.
    menu(r.item, {}, true);
    EXPECT_EQ(ui->get_modal_containers().size(), before + 1);
  }

  // Load Project: the open dialog, then the question, then its answer loads
  // unless "show data only".
  menu(130001005);
  auto* dialog = dynamic_cast<oxel::oglui::file_dialog*>(ui->get_modal_containers().back());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->get_title(), "Open project");
  EXPECT_EQ(menu(130001011, folder.file("config/default_save.vrx")).id, varelo_model::anonymous_id);
  oxel::oglui::event chosen(0, 130001011);
  chosen.s_value = folder.file("config/default_save.vrx");
  chosen.b_value = true;
  // Confirming the file does not load it yet; it opens the question checked next.
  model->on_file_menu(chosen);
  auto* box = dynamic_cast<oxel::oglui::message_box*>(ui->get_modal_containers().back());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_title(), "Importing config/default_save.vrx");
  mark(model->get_data(), 30.0, 0);
  // The first button's event carries i_value 1, the answer that loads the project data too.
  // Passing it to on_file_menu stands in for a click.
  oxel::oglui::event answer = box->get_buttons()[0].event;
  ASSERT_EQ(answer.i_value, 1);
  model->on_file_menu(answer);
  expect_marked(42.0, 2);
}

}  // namespace
