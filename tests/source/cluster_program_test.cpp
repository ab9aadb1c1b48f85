// Two copies of the program on 127.0.0.1, "alpha" and "beta", each with its
// project folder, its ports and its helpers' ports, form a cluster with the
// test itself as a third server, "tester" (a media system and a cluster
// service of its own, as the program has). The tester imports; alpha and
// beta receive the task over their cluster links and the file over the
// transfer ring. Alpha shows its window: its File Manager is driven with
// the pointer.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "header/varelo_data.h"
#include "header/varelo_model.h"
#include "header/varelo_output.h"
#include "oxel/media/media.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/picture/picture.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_communication.h"
#include "oxel/system/file_sequence_impl.h"
#include "oxel/system/folder_registry.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/panels/log_panel.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "platform/os/machine.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/source/item_tree.h"
#include "tests/source/paused_project.h"
#include "tests/source/wait_until.h"
#include "tests/source/x_window_client.h"
#include "tests/support/child_process.h"
#include "tests/support/free_ports.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* quit_done = "Varelo Drevan - quit - done\n";
constexpr std::int32_t content_folder = 7;
constexpr std::int32_t tmp_folder = 11;

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A PNG of noise (so it does not shrink below a few transfer chunks).
bool write_noise_png(const std::string& path, int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return oxel::picture<3>::write_png(path, oxel::picture<3>(width, height, std::move(bytes)));
}

struct server_ports {
  int cluster = 0;
  int transfer = 0;   // three lanes from here
  int assistant = 0;  // and the port after it
  int helpers = 0;    // ten helpers from here
};

// One copy of the program: its folder (projects folder, registry, lock) and process.
struct program_copy {
  std::string name;
  std::string root;  // the projects folder, also the working folder it starts in
  server_ports ports;
  std::unique_ptr<oxel::test::child_process> process;
  unsigned long window = 0;
  bool shown = false;  // starts with its window shown, and writes its item tree
  // The show clock's sync port: one per test, shared by its copies so that
  // they hear each other, and kept from every other test's copies.
  int sync_port = 0;
  std::vector<std::string> extra_environment;

  // The server it is, its folder in `parent` (named after it), and the sync port of its test.
  void assign(const std::pair<std::string, server_ports>& server, const oxel::test::temp_folder& parent, int sync) {
    name = server.first;
    ports = server.second;
    root = parent.file(name);
    sync_port = sync;
  }

  std::string tree_file() const { return root + "/items.txt"; }
  // Whether its main window holds the keyboard focus (see focus_and_wait).
  std::string focus_file() const { return root + "/focus.txt"; }

  std::string project() const { return root + "/show"; }
  std::string content(const std::string& file) const { return project() + "/content/" + file; }
  std::string saved_project() const { return file_bytes(project() + "/config/default_save.vrx"); }

  void start() {
    std::ofstream(root + "/registry.txt") << "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
                                          << "ProjectsDir=string:" << root << "\nCurrentProject=string:show\n";
    std::vector<std::string> arguments = {VARELO_EXECUTABLE, "-no_splash", "-computer_name", name, "-helper_port",
                                          std::to_string(ports.helpers)};
    if (!shown) arguments.push_back("-no_gui");
    std::vector<std::string> environment = {"OXEL_REGISTRY_FILE=" + root + "/registry.txt",
                                            "OXEL_INSTANCE_LOCK_DIR=" + root,
                                            "VARELO_TEST_SYNC_PORT=" + std::to_string(sync_port)};
    if (shown) environment.push_back("VARELO_TEST_ITEM_TREE=" + tree_file());
    environment.push_back("VARELO_TEST_KEYBOARD_FOCUS=" + focus_file());
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    process = std::make_unique<oxel::test::child_process>(VARELO_EXECUTABLE, arguments, environment, root);
  }
};

// Free ports of their own for each named server, added to `servers`;
// false when a run of free ports was not found.
bool take_server_ports(std::initializer_list<const char*> names, std::set<int>& taken,
                       std::vector<std::pair<std::string, server_ports>>& servers) {
  for (const char* name : names) {
    server_ports ports;
    ports.cluster = oxel::test::free_port_run(1, taken);
    ports.transfer = oxel::test::free_port_run(3, taken);
    ports.assistant = oxel::test::free_port_run(2, taken);
    ports.helpers = oxel::test::free_port_run(10, taken);
    if (!(ports.cluster && ports.transfer && ports.assistant && ports.helpers)) return false;
    servers.emplace_back(name, ports);
  }
  return true;
}

// The cluster configuration every server reads: the three hosts with their
// address and ports, and this copy's network assistant port.
std::string cluster_config(const std::vector<std::pair<std::string, server_ports>>& servers, int assistant) {
  std::string text = "<hosts_list>\n";
  for (const auto& [name, ports] : servers) text += name + "\n";
  text += "</hosts_list>\n\n<host_addresses>\n";
  for (const auto& [name, ports] : servers)
    text += name + " 127.0.0.1 " + std::to_string(ports.cluster) + " " + std::to_string(ports.transfer) + "\n";
  text += "</host_addresses>\n\n";
  if (assistant > 0) text += "<network_assistant_port>\n" + std::to_string(assistant) + "\n</network_assistant_port>\n";
  return text;
}

// Waits (bounded: 600 looks of at most 100 ms of output) until the process
// maps its main window, once its start-up is done.
unsigned long wait_for_main_window(oxel::test::child_process& process, oxel::test::x_window_client& x) {
  for (int look = 0; look < 600; ++look) {
    if (!process.collect(100)) return 0;
    if (process.output().find("Singleton - light_sensor_config") == std::string::npos) continue;
    if (const unsigned long window = x.find_window(process.pid(), "Varelo Drevan")) return window;
  }
  return 0;
}

// Starts every copy, then waits for each one's main window.
void start_copies(std::vector<program_copy>& copies, oxel::test::x_window_client& x) {
  for (program_copy& copy : copies) {
    copy.start();
    ASSERT_TRUE(copy.process->started()) << copy.name;
  }
  for (program_copy& copy : copies) {
    copy.window = wait_for_main_window(*copy.process, x);
    ASSERT_NE(copy.window, 0u) << copy.name << "\n" << copy.process->output();
  }
}

bool net_of(const oxel::media::media_library& library, const std::string& name) {
  const oxel::media::media item = library.get_media(name);
  return item.has_property(oxel::media::media_property_net) &&
         item.get_property_value<bool>(oxel::media::media_property_net);
}

bool holds(const oxel::media::media_library* library, const std::string& name) {
  return library != nullptr && library->get_media(name).has_property(oxel::media::media_property_size);
}

}  // namespace

TEST(cluster_program, two_programs_see_each_others_library_and_receive_an_imported_file_byte_identical) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // This process is the server "tester": its tasks and its station go by that name.
  platform::os::set_host_name("tester");
  struct host_name_back {
    ~host_name_back() { platform::os::set_host_name(""); }
  } name_back;

  oxel::test::temp_folder root;
  std::vector<std::pair<std::string, server_ports>> servers;
  std::set<int> taken;
  ASSERT_TRUE(take_server_ports({"alpha", "beta", "tester"}, taken, servers));
  const int sync_port = oxel::test::free_port_run(1, taken);
  ASSERT_NE(sync_port, 0);
  std::vector<program_copy> copies(2);
  for (int i = 0; i < 2; ++i) {
    program_copy& copy = copies[static_cast<std::size_t>(i)];
    copy.assign(servers[static_cast<std::size_t>(i)], root, sync_port);
    copy.shown = i == 0;
    fs::create_directories(copy.project() + "/config");
    fs::create_directories(copy.project() + "/content");
    std::ofstream(copy.project() + "/config/network_config.dat") << cluster_config(servers, copy.ports.assistant);
    // Each copy's own media, found by the library refresh of its start.
    ASSERT_TRUE(write_noise_png(copy.content(copy.name + "_only.png"), 64, 48, 11u + static_cast<unsigned>(i)));
  }
  // One project of three stations for both copies.
  {
    oxel::varelo_model model;
    ASSERT_EQ(model.get_local_station_key(), "tester");
    model.get_data().add_station("alpha");
    model.get_data().add_station("beta");
    // Media sent again from a copy stay as they are: no conversion follows.
    oxel::media::media_system& media = model.get_data().get_media_system();
    oxel::media::media_system_preferences preferences = media.get_system_preferences();
    preferences.auto_convert = false;
    media.set_system_preferences(preferences);
    for (const program_copy& copy : copies) ASSERT_TRUE(model.save(copy.project() + "/config/default_save"));
  }

  start_copies(copies, x);
  if (HasFatalFailure()) return;

  // The tester: a media system with its folders and helpers, linked as the program links it.
  const std::string tester_root = root.file("tester");
  fs::create_directories(tester_root + "/content");
  fs::create_directories(tester_root + "/tmp");
  fs::create_directories(root.file("source"));
  const std::string config = tester_root + "/network_config.dat";
  std::ofstream(config) << cluster_config(servers, 0);
  auto* registry = oxel::singleton<oxel::system::folder_registry>::get_instance();
  registry->set_folder(content_folder, tester_root + "/content/");
  registry->set_folder(tmp_folder, tester_root + "/tmp/");
  oxel::media::media_32_bits_task_manager::set_program_folder(MEDIA_TASK_MANAGER_FOLDER);
  oxel::media::media_32_bits_task_manager::set_next_port(servers[2].second.helpers);
  oxel::media::media_import_task_executor::reset_lane_count();
  const std::string source = root.file("source/shared.png");
  ASSERT_TRUE(write_noise_png(source, 700, 500, 7u));
  const std::string source_bytes = file_bytes(source);
  ASSERT_GT(source_bytes.size(), 2u * 500000u);  // more than two transfer chunks
  {
    oxel::socket::network_communication link(55504, config);
    ASSERT_EQ(link.get_local_host(), "tester");
    oxel::media::media_system tester;
    oxel::media::media_system_preferences preferences = tester.get_system_preferences();
    preferences.tmp_directory = tmp_folder;
    preferences.prefered_import_directories = {{1, content_folder}, {2, content_folder}};
    preferences.auto_convert = false;
    tester.set_system_preferences(preferences);
    oxel::media::media_network_manager& network = tester.get_network_manager();
    network.set_remotes({"alpha", "beta"}, {"127.0.0.1:" + std::to_string(servers[0].second.transfer),
                                            "127.0.0.1:" + std::to_string(servers[1].second.transfer)});
    network.set_local_address("127.0.0.1:" + std::to_string(servers[2].second.transfer));
    tester.set_network(&link);
    link.enable_links(true);
    link.start(nullptr);
    tester.start();

    // Each copy announces its library over its link: the tester keeps a copy of both.
    const auto collect_until = [&](const std::function<bool()>& done, int seconds) {
      for (int look = 0; look < seconds * 10; ++look) {
        if (done()) return true;
        for (program_copy& copy : copies) copy.process->collect(50);
      }
      return done();
    };
    EXPECT_TRUE(collect_until(
        [&] {
          return holds(network.find_client_library("alpha"), "alpha_only.png") &&
                 holds(network.find_client_library("beta"), "beta_only.png");
        },
        60))
        << copies[0].process->output() << copies[1].process->output();
    // A media only another server holds shows here as a placeholder, not everywhere.
    EXPECT_TRUE(collect_until([&] { return tester.get_media_library().has_media("alpha_only.png"); }, 10));
    EXPECT_FALSE(net_of(tester.get_media_library(), "alpha_only.png"));

    // The import: the task goes to both copies, the bytes around the ring.
    tester.get_controller().import_files({source}, {}, true);
    const bool landed = collect_until(
        [&] {
          return fs::exists(tester_root + "/content/shared.png") && fs::exists(copies[0].content("shared.png")) &&
                 fs::exists(copies[1].content("shared.png"));
        },
        90);
    EXPECT_TRUE(landed) << copies[0].process->output() << copies[1].process->output();
    EXPECT_TRUE(file_bytes(tester_root + "/content/shared.png") == source_bytes);
    for (const program_copy& copy : copies)
      EXPECT_TRUE(file_bytes(copy.content("shared.png")) == source_bytes) << copy.name;
    // Both copies measured it into their library and said so: it is everywhere.
    EXPECT_TRUE(collect_until(
        [&] {
          return holds(network.find_client_library("alpha"), "shared.png") &&
                 holds(network.find_client_library("beta"), "shared.png") &&
                 net_of(tester.get_media_library(), "shared.png");
        },
        30));
    EXPECT_EQ(network.find_client_library("beta")->get_media("shared.png").get_property_value<std::uint64_t>(
                  oxel::media::media_property_size),
              source_bytes.size());
    // Alpha's File Manager (Alt+F): the Net cell of shared.png's row tells,
    // with the pointer resting on it, who holds the media, alpha first.
    program_copy& alpha = copies[0];
    ASSERT_TRUE(oxel::test::focus_and_wait(x, *alpha.process, alpha.window)) << alpha.process->output();
    x.raise(alpha.window);
    const auto tree_until = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
      oxel::test::item_tree tree = oxel::test::item_tree::read(alpha.tree_file());
      for (int look = 0; look < 300 && !done(tree); ++look) {
        for (program_copy& copy : copies) copy.process->collect(25);
        tree = oxel::test::item_tree::read(alpha.tree_file());
      }
      return tree;
    };
    const auto logs_shown = [](const oxel::test::item_tree& t) { return t.find(oxel::log_panel::widget_id) != nullptr; };
    const auto name_cell = [](const oxel::test::item_tree& t) { return t.find_label("shared.png"); };
    // A warning of the start brings the Logs window up once its panel
    // exists: out of the way when it shows. Alt+L brings a Logs
    // window that is not in front to the front and hides one that is: pressed
    // until it is gone, each time after a bounded wait.
    const auto hide_logs = [&](oxel::test::item_tree& tree) {
      for (int attempt = 0; attempt < 4 && logs_shown(tree); ++attempt) {
        x.send_chord(alpha.window, {"Alt_L"}, "l");
        for (int look = 0; look < 40 && logs_shown(tree); ++look) {
          for (program_copy& copy : copies) copy.process->collect(25);
          tree = oxel::test::item_tree::read(alpha.tree_file());
        }
      }
    };
    oxel::test::item_tree tree = oxel::test::item_tree::read(alpha.tree_file());
    for (int look = 0; look < 60 && !logs_shown(tree); ++look) {
      for (program_copy& copy : copies) copy.process->collect(25);
      tree = oxel::test::item_tree::read(alpha.tree_file());
    }
    hide_logs(tree);
    tree = oxel::test::item_tree();
    for (int attempt = 0; attempt < 3 && name_cell(tree) == nullptr; ++attempt) {
      x.send_chord(alpha.window, {"Alt_L"}, "f");
      tree = tree_until([&](const oxel::test::item_tree& t) { return name_cell(t) != nullptr; });
    }
    hide_logs(tree);
    ASSERT_FALSE(logs_shown(tree)) << "Alt+L did not hide the Logs window";
    tree = tree_until([&](const oxel::test::item_tree& t) { return !logs_shown(t) && name_cell(t) != nullptr; });
    // The toolkit opened the window whole on the screen, left of its first
    // place (x 700), where the Logs window a warning brings up again would
    // cover its Net column: its title bar dragged back there.
    constexpr int file_manager_window_id = 20003000;
    if (const oxel::test::shown_item* manager = tree.find(file_manager_window_id);
        manager != nullptr && manager->area.x != 700) {
      const int grab_x = manager->area.x + 100, grab_y = manager->area.y + 8;
      const int shift = 700 - manager->area.x;
      x.send_pointer(alpha.window, grab_x, grab_y, 1, 0);
      for (int step = 1; step <= 6; ++step) x.send_pointer(alpha.window, grab_x + shift * step / 6, grab_y, 1, 1);
      x.send_pointer(alpha.window, grab_x + shift, grab_y, 1, 2);
      tree = tree_until([&](const oxel::test::item_tree& t) {
        const oxel::test::shown_item* moved = t.find(file_manager_window_id);
        return moved != nullptr && moved->area.x == 700 && name_cell(t) != nullptr;
      });
    }
    const oxel::test::shown_item* name = name_cell(tree);
    ASSERT_NE(name, nullptr) << "alpha's File Manager lists no shared.png\n" << alpha.process->output();
    // The label's cell, its row, and the row's first cell: the Net column.
    const oxel::test::shown_item* cell = tree.parent_of(*name);
    const oxel::test::shown_item* row = cell != nullptr ? tree.parent_of(*cell) : nullptr;
    ASSERT_NE(row, nullptr);
    const oxel::test::shown_item* net_cell = nullptr;
    for (const oxel::test::shown_item& it : tree.items())
      if (tree.parent_of(it) == row && (net_cell == nullptr || it.area.x < net_cell->area.x)) net_cell = &it;
    ASSERT_NE(net_cell, nullptr);
    // The tree is read again below: its places are kept, not its items.
    const int net_x = net_cell->area.centre_x();
    const int row_y = row->area.centre_y();
    const int name_x = name->area.x + 10;
    const auto tooltip = [row_y](const oxel::test::item_tree& t) -> const oxel::test::shown_item* {
      for (const auto& it : t.items())
        if (it.depth == 1 && it.type == oxel::oglui::type_label && t.parent_of(it) != nullptr &&
            t.parent_of(it)->label == " " && t.parent_of(it)->area.y == row_y + 20)
          return &it;
      return nullptr;
    };
    x.send_pointer(alpha.window, net_x - 1, row_y, 1, 1);
    x.send_pointer(alpha.window, net_x, row_y, 1, 1);
    tree = tree_until([&](const oxel::test::item_tree& t) { return tooltip(t) != nullptr; });
    ASSERT_NE(tooltip(tree), nullptr) << "no tooltip on the Net cell";
    EXPECT_EQ(tooltip(tree)->label, "alpha: OK\\nbeta: OK\\ntester: OK");

    // "Sync Selected" from the row's menu (the row selected first) sends the
    // media once more: beta's copy, cut short, is whole again; the others'
    // stay byte-identical. A menu opened before the selection came through
    // sends nothing: then once more.
    fs::resize_file(copies[1].content("shared.png"), 1000);
    const auto beta_whole = [&] { return file_bytes(copies[1].content("shared.png")) == source_bytes; };
    bool whole = false;
    for (int attempt = 0; attempt < 3 && !whole; ++attempt) {
      x.send_pointer(alpha.window, name_x, row_y, 1, 0);
      x.send_pointer(alpha.window, name_x, row_y, 1, 2);
      x.send_pointer(alpha.window, name_x, row_y, 3, 0);
      x.send_pointer(alpha.window, name_x, row_y, 3, 2);
      tree = tree_until([](const oxel::test::item_tree& t) { return t.find_label("Sync Selected") != nullptr; });
      const oxel::test::shown_item* entry = tree.find_label("Sync Selected");
      ASSERT_NE(entry, nullptr) << "the row's menu has no \"Sync Selected\"";
      x.send_pointer(alpha.window, entry->area.centre_x(), entry->area.centre_y(), 1, 0);
      x.send_pointer(alpha.window, entry->area.centre_x(), entry->area.centre_y(), 1, 2);
      whole = collect_until(beta_whole, 20);
    }
    EXPECT_TRUE(whole) << alpha.process->output();
    EXPECT_TRUE(file_bytes(alpha.content("shared.png")) == source_bytes);
    EXPECT_TRUE(file_bytes(tester_root + "/content/shared.png") == source_bytes);
    // The copies close (and save their project) while the tester still runs.
    for (program_copy& copy : copies) x.request_close(copy.window);
    for (program_copy& copy : copies) {
      const auto result = copy.process->finish(60000);
      ASSERT_FALSE(result.timed_out) << copy.name << "\n" << result.output;
      EXPECT_EQ(result.exit_code, 0) << copy.name << "\n" << result.errors << "\n" << result.output.substr(result.output.size() > 6000 ? result.output.size() - 6000 : 0);
      EXPECT_NE(result.output.find(quit_done), std::string::npos) << copy.name;
      EXPECT_NE(result.output.find("This server goes by the computer name " + copy.name), std::string::npos);
      // Two copies on one machine: no port of one stands in the other's way.
      EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << copy.name << "\n" << result.output;
    }
    tester.set_network(nullptr);
  }
  registry->unregister_folder(content_folder);
  registry->unregister_folder(tmp_folder);
  oxel::media::media_32_bits_task_manager::set_program_folder("");

  // Each copy saved what it saw of the other's library, and the imported file.
  const std::string alpha_saved = copies[0].saved_project();
  const std::string beta_saved = copies[1].saved_project();
  EXPECT_NE(beta_saved.find("alpha_only.png"), std::string::npos);
  EXPECT_NE(alpha_saved.find("beta_only.png"), std::string::npos);
  for (const std::string* saved : {&alpha_saved, &beta_saved}) EXPECT_NE(saved->find("shared.png"), std::string::npos);
}

namespace {

// One line of a copy's time read-out: when (steady clock, microseconds) its
// timeline showed which frame.
struct readout {
  std::int64_t stamp_us = 0;
  std::int64_t frame = 0;
};

std::vector<readout> read_readouts(const std::string& path, std::size_t skip_lines = 0) {
  std::ifstream in(path);
  std::vector<readout> lines;
  std::string line;
  for (std::size_t n = 0; std::getline(in, line); ++n) {
    readout r;
    if (n >= skip_lines && std::istringstream(line) >> r.stamp_us >> r.frame) lines.push_back(r);
  }
  return lines;
}

std::size_t line_count(const std::string& path) {
  std::ifstream in(path);
  return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

std::int64_t steady_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The frame a copy shows at `at_us`, from its read-outs of the 0.8 s before:
// each says its time was within [frame, frame + 1) at its stamp, that is a
// phase of the show against the clock; the mean phase of those that agree
// with the newest (a start or a seek before it changes the phase), carried to
// `at_us` at the show's rate, gives the frame then. Empty when too few agree.
std::optional<std::int64_t> frame_at(const std::vector<readout>& lines, std::int64_t at_us, double fps) {
  std::vector<double> phases;
  for (const readout& r : lines)
    if (r.stamp_us <= at_us && r.stamp_us >= at_us - 800000)
      phases.push_back(static_cast<double>(r.frame) + 0.5 - static_cast<double>(r.stamp_us) * fps / 1e6);
  if (phases.empty()) return std::nullopt;
  const double newest = phases.back();
  double sum = 0.0;
  int count = 0;
  for (const double phase : phases)
    if (std::abs(phase - newest) <= 1.5) {
      sum += phase;
      ++count;
    }
  if (count < 2) return std::nullopt;
  return static_cast<std::int64_t>(std::floor(sum / count + static_cast<double>(at_us) * fps / 1e6));
}

}  // namespace

// Two copies, "alpha" (the master: the first of the host list) and "beta":
// Space on beta plays both; over 20 s their timelines show frames at most one
// apart; beta killed and started again joins the playing show in step.
TEST(cluster_program, space_on_one_plays_both_in_step_and_a_restarted_copy_rejoins_playing) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  oxel::test::temp_folder root;
  std::vector<std::pair<std::string, server_ports>> servers;
  std::set<int> taken;
  ASSERT_TRUE(take_server_ports({"alpha", "beta"}, taken, servers));
  const int sync_port = oxel::test::free_port_run(1, taken);
  ASSERT_NE(sync_port, 0);
  std::vector<program_copy> copies(2);
  for (int i = 0; i < 2; ++i) {
    program_copy& copy = copies[static_cast<std::size_t>(i)];
    copy.assign(servers[static_cast<std::size_t>(i)], root, sync_port);
    copy.extra_environment = {"VARELO_TEST_TIME_READOUT=" + copy.root + "/time.txt"};
    fs::create_directories(copy.project() + "/content");
    // A paused show of its own station.
    platform::os::set_host_name(copy.name);
    oxel::test::write_paused_project(copy.project(), [](oxel::varelo_model&, oxel::show::sequence&) {});
    platform::os::set_host_name("");
    if (HasFatalFailure()) return;
    std::ofstream(copy.project() + "/config/network_config.dat") << cluster_config(servers, copy.ports.assistant);
  }
  const auto readouts = [&](const program_copy& copy, std::size_t skip = 0) {
    return read_readouts(copy.root + "/time.txt", skip);
  };
  start_copies(copies, x);
  if (HasFatalFailure()) return;
  const auto collect_until = [&](const std::function<bool()>& done, int seconds) {
    for (int look = 0; look < seconds * 10; ++look) {
      if (done()) return true;
      for (program_copy& copy : copies) copy.process->collect(50);
    }
    return done();
  };
  constexpr double fps = 30.0;
  std::array<std::size_t, 2> skip = {0, 0};
  // Playing: the copy's timeline has moved past `frames` frames.
  const auto playing_past = [&](int i, std::int64_t frames) {
    const auto lines = readouts(copies[static_cast<std::size_t>(i)], skip[static_cast<std::size_t>(i)]);
    return !lines.empty() && lines.back().frame > frames && steady_us() - lines.back().stamp_us < 2000000;
  };
  // Both linked, both standing at frame 0.
  ASSERT_TRUE(collect_until(
      [&] {
        for (program_copy& copy : copies)
          if (copy.process->output().find("the link to") == std::string::npos) return false;
        return true;
      },
      60))
      << copies[0].process->output() << copies[1].process->output();
  ASSERT_TRUE(collect_until([&] { return readouts(copies[0]).size() > 5 && readouts(copies[1]).size() > 5; }, 60));
  EXPECT_FALSE(playing_past(0, 0) || playing_past(1, 0)) << "a copy plays before Space";

  // Space on beta (the follower): both play.
  program_copy& beta = copies[1];
  bool both = false;
  for (int attempt = 0; attempt < 3 && !both; ++attempt) {
    ASSERT_TRUE(oxel::test::focus_and_wait(x, *beta.process, beta.window)) << beta.process->output();
    x.raise(beta.window);
    x.send_chord(beta.window, {}, "space");
    both = collect_until([&] { return playing_past(0, 15) && playing_past(1, 15); }, 20);
  }
  ASSERT_TRUE(both) << copies[0].process->output() << copies[1].process->output();

  // Sampled every 250 ms over 20 s: the frames the two show at each moment.
  const auto sample = [&](int seconds, std::int64_t& largest, int& samples) {
    largest = 0;
    samples = 0;
    const std::int64_t end = steady_us() + seconds * 1000000LL;
    while (steady_us() < end) {
      for (program_copy& copy : copies) copy.process->collect(125);
      const std::int64_t at = steady_us() - 100000;  // both have written the lines before it
      const auto a = frame_at(readouts(copies[0], skip[0]), at, fps);
      const auto b = frame_at(readouts(copies[1], skip[1]), at, fps);
      if (!a || !b) continue;
      ++samples;
      largest = std::max(largest, std::abs(*a - *b));
    }
  };
  std::int64_t largest = 0;
  int samples = 0;
  sample(20, largest, samples);
  std::cout << "cluster_program: " << samples << " samples over 20 s, largest frame difference " << largest << "\n";
  EXPECT_GE(samples, 20);
  EXPECT_LE(largest, 1);

  // Beta killed and started again: it joins the playing show, in step.
  ASSERT_EQ(::kill(beta.process->pid(), SIGKILL), 0);
  const auto killed = beta.process->finish(20000);
  ASSERT_FALSE(killed.timed_out);
  skip[1] = line_count(beta.root + "/time.txt");
  beta.start();
  ASSERT_TRUE(beta.process->started());
  beta.window = wait_for_main_window(*beta.process, x);
  ASSERT_NE(beta.window, 0u) << beta.process->output();
  const std::int64_t alpha_frame = readouts(copies[0]).back().frame;
  // Bounded: it plays from the cluster's time (not from its own frame 0) and in step.
  ASSERT_TRUE(collect_until(
      [&] {
        const std::int64_t at = steady_us() - 100000;
        const auto a = frame_at(readouts(copies[0]), at, fps);
        const auto b = frame_at(readouts(beta, skip[1]), at, fps);
        return playing_past(1, alpha_frame) && a && b && std::abs(*a - *b) <= 1;
      },
      30))
      << beta.process->output();
  std::int64_t largest_after = 0;
  sample(5, largest_after, samples);
  std::cout << "cluster_program: after the restart " << samples << " samples over 5 s, largest frame difference "
            << largest_after << "\n";
  EXPECT_GE(samples, 5);
  EXPECT_LE(largest_after, 1);

  for (program_copy& copy : copies) x.request_close(copy.window);
  for (program_copy& copy : copies) {
    const auto result = copy.process->finish(60000);
    ASSERT_FALSE(result.timed_out) << copy.name << "\n" << result.output;
    EXPECT_EQ(result.exit_code, 0) << copy.name << "\n" << result.errors;
    // The killed copy's connections were reset under alpha's feet: said, and nothing else is wrong.
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
      if (line.find(" - ERROR - ") != std::string::npos && line.find("recv() Failed") == std::string::npos)
        ADD_FAILURE() << copy.name << ": " << line;
  }
}

// A copy whose cluster port, transfer ports and network assistant port other
// programs hold names each in one ERROR and never says it is linked, though
// the other server, "delta", runs and links to it.
TEST(cluster_program, a_copy_whose_ports_are_held_names_each_once_and_reports_no_link) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  oxel::test::temp_folder root;
  std::set<int> taken;
  // The ports another program holds: a TCP listener on the cluster port and
  // on each transfer lane's, a UDP socket on the assistant's.
  oxel::test::raw_fd held_cluster = oxel::test::listen_on_loopback();
  oxel::test::raw_fd held_assistant = oxel::test::bind_udp_on_loopback(0);
  ASSERT_TRUE(held_cluster && held_assistant);
  server_ports gamma_ports;
  gamma_ports.cluster = oxel::test::local_port_of(held_cluster.get());
  gamma_ports.assistant = oxel::test::local_port_of(held_assistant.get());
  gamma_ports.transfer = oxel::test::free_port_run(3, taken);
  gamma_ports.helpers = oxel::test::free_port_run(10, taken);
  ASSERT_TRUE(gamma_ports.transfer && gamma_ports.helpers);
  std::vector<oxel::test::raw_fd> held_transfer;
  for (int lane = 0; lane < 3; ++lane) {
    oxel::test::raw_fd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in at = oxel::test::loopback_address(gamma_ports.transfer + lane);
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
    ASSERT_EQ(::listen(fd.get(), 4), 0);
    held_transfer.push_back(std::move(fd));
  }
  server_ports delta_ports;
  delta_ports.cluster = oxel::test::free_port_run(1, taken);
  delta_ports.transfer = oxel::test::free_port_run(3, taken);
  ASSERT_TRUE(delta_ports.cluster && delta_ports.transfer);
  const std::vector<std::pair<std::string, server_ports>> servers = {{"gamma", gamma_ports}, {"delta", delta_ports}};

  program_copy gamma;
  gamma.name = "gamma";
  gamma.ports = gamma_ports;
  gamma.sync_port = oxel::test::free_port_run(1, taken);
  ASSERT_NE(gamma.sync_port, 0);
  gamma.root = root.file("gamma");
  fs::create_directories(gamma.project() + "/config");
  std::ofstream(gamma.project() + "/config/network_config.dat") << cluster_config(servers, gamma_ports.assistant);
  const std::string delta_config = root.file("delta.dat");
  std::ofstream(delta_config) << cluster_config(servers, 0);
  oxel::socket::network_communication delta(55504, delta_config);
  delta.set_local_host("delta");
  delta.enable_links(true);
  delta.start(nullptr);

  gamma.start();
  ASSERT_TRUE(gamma.process->started());
  gamma.window = wait_for_main_window(*gamma.process, x);
  ASSERT_NE(gamma.window, 0u) << gamma.process->output();
  // Bounded: until delta sees gamma's link come in, and gamma has tried every port.
  const std::string cluster_line = "cannot listen on the cluster port " + std::to_string(gamma_ports.cluster);
  const auto transfer_line = [&](int lane) {
    return "p2p : cannot listen on 127.0.0.1:" + std::to_string(gamma_ports.transfer + lane);
  };
  const std::string assistant_line = "127.0.0.1:" + std::to_string(gamma_ports.assistant);
  const auto tried_all = [&] {
    const std::string& out = gamma.process->output();
    for (int lane = 0; lane < 3; ++lane)
      if (out.find(transfer_line(lane)) == std::string::npos) return false;
    return out.find(cluster_line) != std::string::npos && out.find(assistant_line) != std::string::npos &&
           delta.get_client_hosts() == std::vector<std::string>{"gamma"};
  };
  for (int look = 0; look < 600 && !tried_all(); ++look) gamma.process->collect(100);
  EXPECT_TRUE(tried_all()) << gamma.process->output();
  // A few more seconds of its links' upkeep: still no link, on either side.
  for (int look = 0; look < 30; ++look) gamma.process->collect(100);
  EXPECT_TRUE(delta.get_connected_hosts().empty());

  x.request_close(gamma.window);
  const auto result = gamma.process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find("the link to delta is connected"), std::string::npos) << result.output;
  // One ERROR line for each held port, naming it.
  const auto error_lines_with = [&](const std::string& text) {
    int count = 0;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
      if (line.find(" - ERROR - ") != std::string::npos && line.find(text) != std::string::npos) ++count;
    return count;
  };
  EXPECT_EQ(error_lines_with(cluster_line), 1) << result.output;
  for (int lane = 0; lane < 3; ++lane) EXPECT_EQ(error_lines_with(transfer_line(lane)), 1) << lane;
  // The assistant's: the datagram socket's line, whose next line names the address and port.
  EXPECT_EQ(error_lines_with("SOCKET_UDP_V3::bind() : bind() Failed"), 1) << result.output;
}

namespace {

constexpr double stage_pi = 3.14159265358979323846;
constexpr std::array<int, 3> red{200, 40, 40}, green{40, 190, 60};

// A still of one colour, as the plane's clip.
bool write_solid_png(const std::string& path, int width, int height, const std::array<int, 3>& c) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int i = 0; i < width * height; ++i)
    for (const int v : c) bytes.push_back(static_cast<std::uint8_t>(v));
  return oxel::picture<3>::write_png(path, oxel::picture<3>(width, height, std::move(bytes)));
}

// The share of an area of the screen (rows of `screen_width` RGB pixels)
// whose pixels are within 40 of the colour in every channel.
double share_near(const std::vector<std::uint8_t>& screen, int screen_width, int x0, int y0, int width, int height,
                  const std::array<int, 3>& c) {
  int n = 0;
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * screen_width + x) * 3;
      bool alike = i + 2 < screen.size();
      for (std::size_t k = 0; alike && k < 3; ++k) alike = std::abs(screen[i + k] - c[k]) <= 40;
      n += alike ? 1 : 0;
    }
  return static_cast<double>(n) / (width * height);
}

}  // namespace

// One project for two servers: two planes 4 units apart facing each other,
// one carrying a red still and one a green one, and two projectors half way
// between them, one looking at each (its view spans its plane). Station
// "alpha"'s output shows the projector of the red plane, station "beta"'s
// the one of the green plane. Each copy draws only its own station's
// projector: alpha's output red, with nothing green, and beta's green, with
// nothing red.
TEST(cluster_program, each_server_draws_only_the_projectors_its_own_outputs_serve) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  int screen_width = 0, screen_height = 0;
  ASSERT_TRUE(x.get_screen_size(screen_width, screen_height));
  oxel::test::temp_folder root;
  std::vector<std::pair<std::string, server_ports>> servers;
  std::set<int> taken;
  ASSERT_TRUE(take_server_ports({"alpha", "beta"}, taken, servers));
  const int sync_port = oxel::test::free_port_run(1, taken);
  ASSERT_NE(sync_port, 0);
  const auto stage = [](oxel::varelo_model& model, oxel::show::sequence& s) {
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    std::array<oxel::sg::object*, 2> planes{};
    for (int i = 0; i < 2; ++i) {
      planes[static_cast<std::size_t>(i)] = dynamic_cast<oxel::sg::object*>(scene.add_primitive("Plane", nullptr));
      ASSERT_NE(planes[static_cast<std::size_t>(i)], nullptr);
      planes[static_cast<std::size_t>(i)]->set_scale({2.0 * 16.0 / 9.0, 2.0, 1.0}, true);
    }
    planes[1]->set_translation({0.0, 0.0, 4.0}, true);
    planes[1]->set_rotation({0.0, 180.0, 0.0}, true);
    std::array<int, 2> ids{};
    for (int i = 0; i < 2; ++i) {
      auto* device = dynamic_cast<oxel::sg::projector*>(scene.add_primitive("Projector", nullptr));
      ASSERT_NE(device, nullptr);
      device->set_translation({0.0, 0.0, 2.0}, true);
      device->look_at({0.0, 0.0, i == 0 ? 0.0 : 4.0});
      oxel::sg::view_control& view = device->get_current_view_control();
      view.view_fovy = 2.0 * std::atan(0.5) * 180.0 / stage_pi;
      view.view_aspect_ratio = 16.0 / 9.0;
      ids[static_cast<std::size_t>(i)] = device->get_id();
    }
    // The local station of the maker is alpha; beta is the other server's.
    model.get_local_station().get_output(0)->linked_output = ids[0];
    varelo_data& beta = model.get_data().add_station("beta");
    if (beta.get_output_count() == 0) beta.add_output();
    beta.get_output(0)->linked_output = ids[1];
    beta.auto_window_creation = true;
    beta.ui.draw_canvas_view = false;
    s.update_screens();
    for (int i = 0; i < 2; ++i) {
      const std::string name = i == 0 ? "red.png" : "green.png";
      oxel::media::media item = oxel::media::media::make_named(name);
      item.create_property(oxel::media::media_property_directory);
      item.set_property_value(oxel::media::media_property_directory, static_cast<std::uint32_t>(content_folder));
      model.get_data().get_media_system().get_media_library().add_media(item);
      oxel::show::sub_sequence* screen = s.find_sub_sequence_by_screen(planes[static_cast<std::size_t>(i)]->get_id());
      ASSERT_NE(screen, nullptr);
      oxel::show::layer* row = screen->add_layer(false);
      auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_media);
      clip->state.mn2 = name;
      clip->duration = oxel::timing::time(0);
    }
  };
  std::vector<program_copy> copies(2);
  for (int i = 0; i < 2; ++i) {
    program_copy& copy = copies[static_cast<std::size_t>(i)];
    copy.assign(servers[static_cast<std::size_t>(i)], root, sync_port);
    copy.shown = true;
    fs::create_directories(copy.project() + "/content");
    ASSERT_TRUE(write_solid_png(copy.content("red.png"), 64, 36, red));
    ASSERT_TRUE(write_solid_png(copy.content("green.png"), 64, 36, green));
    platform::os::set_host_name("alpha");
    oxel::test::write_paused_project(copy.project(), stage);
    platform::os::set_host_name("");
    if (HasFatalFailure()) return;
    std::ofstream(copy.project() + "/config/network_config.dat") << cluster_config(servers, copy.ports.assistant);
  }
  start_copies(copies, x);
  if (HasFatalFailure()) return;
  // Each copy's output with its interface hidden (Tab), its window in front:
  // the middle half of the screen.
  const int x0 = screen_width / 4, y0 = screen_height / 4, w = screen_width / 2, h = screen_height / 2;
  // The screen once the copy's output shows its colour over the middle
  // (bounded: three tries of 80 looks of at most 250 ms), or the last look.
  const auto output_of = [&](program_copy& copy, const std::array<int, 3>& colour) {
    std::vector<std::uint8_t> screen;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!oxel::test::focus_and_wait(x, *copy.process, copy.window)) continue;
      x.raise(copy.window);
      x.send_chord(copy.window, {}, "Tab");
      for (int look = 0; look < 80; ++look) {
        screen = x.capture(0, 0, screen_width, screen_height);
        if (share_near(screen, screen_width, x0, y0, w, h, colour) > 0.9) break;
        for (program_copy& c : copies) c.process->collect(125);
      }
      if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
        oxel::test::x_window_client::write_ppm(std::string(folder) + "/" + copy.name + ".ppm", screen, screen_width,
                                               screen_height);
      if (share_near(screen, screen_width, x0, y0, w, h, colour) > 0.9) break;
      x.send_chord(copy.window, {}, "Tab");  // the interface back for the next attempt's Tab
    }
    return screen;
  };
  for (const auto& [copy, own, other] : {std::tuple{&copies[0], red, green}, std::tuple{&copies[1], green, red}}) {
    const std::vector<std::uint8_t> screen = output_of(*copy, own);
    EXPECT_GT(share_near(screen, screen_width, x0, y0, w, h, own), 0.9)
        << copy->name << "'s output shows its own projector's plane\n" << copy->process->output();
    EXPECT_LT(share_near(screen, screen_width, 0, 0, screen_width, screen_height, other), 0.001)
        << copy->name << "'s window shows nothing of the other server's projector";
  }
  for (program_copy& copy : copies) x.request_close(copy.window);
  for (program_copy& copy : copies) {
    const auto result = copy.process->finish(60000);
    ASSERT_FALSE(result.timed_out) << copy.name << "\n" << result.output;
    EXPECT_EQ(result.exit_code, 0) << copy.name << "\n" << result.errors;
  }
}
