// Runs the program itself, with its registry and single-instance lock kept in
// a temporary folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "header/command_line.h"
#include "header/item_tree_seam.h"
#include "header/program_folders.h"
#include "header/single_instance_check.h"
#include "header/varelo_model.h"
#include "oxel/config_singleton.h"
#include "oxel/picture/picture.h"
#include "oxel/gl/gl_window.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/lighting_multicam_fx.h"
#include "oxel/media/fx/lighting_silhouette_fx.h"
#include "oxel/media/fx/quad_transfer_fx.h"
#include "oxel/media/fx/rt_slac_fx.h"
#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/media_playlist.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"
#include "oxel/physics/particle/particle_emitter.h"
#include "oxel/physics/particle/particle_forces.h"
#include "oxel/physics/particle/particle_locators.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "oxel/physics/particle/particle_renderers.h"
#include "oxel/graph/plugin/graph_plugin_module_impl.h"
#include "oxel/media/fx/graph_light_fx_module.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/media/fx/vci_recorder_v2_fx.h"
#include "oxel/media/media.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/calibration/projection_model.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/math/affine.h"
#include "oxel/math/rotation.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/device/optitrack_settings.h"
#include "oxel/input_device/input_device.h"
#include "oxel/io/artnet.h"
#include "oxel/io/dmx/artnet_fixture.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/vision/lt_id_manager.h"
#include "oxel/singleton.h"
#include "oxel/file_utils.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_session.h"
#include "oxel/show/clock/free_run_sync_datagram.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/show_player.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/system/win32/machine_stats.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "oxel/video/vci_media_file_decoder.h"
#include "platform/window/window.h"
#include "platform/os/instance_lock.h"
#include "platform/os/machine.h"
#include "oxel/graph/ui/graph_interface.h"
#include "oxel/media/fx/graph_composer_module.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/panels/log_panel.h"
#include "oxel/show/clip_parameters.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"
#include "tests/source/file_dialog_pixels.h"
#include "tests/source/item_tree.h"
#include "tests/support/file_text.h"
#include "tests/source/paused_project.h"
#include "tests/source/program_run.h"
#include "tests/source/wait_until.h"
#include "tests/source/x_window_client.h"
#include "tests/support/child_process.h"
#include "tests/support/disk_audio.h"
#include "tests/support/free_ports.h"
#include "tests/support/media_clips.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/silent_display.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string refusal = std::string(second_instance_caption) + ": " + second_instance_text;
// Where a start without a display ends; a test that stops earlier never shows it.
constexpr const char* no_gui_end = "No display is available for the main window";
constexpr const char* quit_done = "Varelo Drevan - quit - done\n";

// Another process that holds the program's single-instance lock while it lives.
class other_instance {
 public:
  other_instance() {
    const std::string path = platform::os::instance_lock_path(single_instance_name);
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
      const char locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = write(ready[1], &locked, 1);
      char byte;
      n = read(release_[0], &byte, 1);
      _exit(0);
    }
    char locked = 'n';
    // Bounded: the child answers at once, or not at all.
    pollfd answer{ready[0], POLLIN, 0};
    holding_ = ::poll(&answer, 1, 20000) == 1 && read(ready[0], &locked, 1) == 1 && locked == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~other_instance() {
    if (pid_ <= 0) return;
    [[maybe_unused]] ssize_t n = write(release_[1], "x", 1);
    waitpid(pid_, nullptr, 0);
    close(release_[0]);
    close(release_[1]);
  }
  other_instance(const other_instance&) = delete;
  other_instance& operator=(const other_instance&) = delete;
  bool holding() const { return holding_; }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool holding_ = false;
};

class program : public oxel::test::program_fixture {
 protected:
  // Starts the program with `arguments`, waits past its windows' fade-in
  // (up to 120 looks of at most 250 ms: effects that settle over frames need
  // many of them on a starved machine) until the centre and two corners of
  // its output show `colour`, closes its main window and returns how it
  // ended: in time and with exit code 0, or the test has failed.
  // The screen points looked at: by default the centre and two corners.
  using screen_points = std::vector<std::pair<int, int>>;
  oxel::test::process_result run_until_output_shows(
      oxel::test::x_window_client& x, const std::array<int, 3>& colour,
      std::vector<std::string> arguments = {"-no_splash", "-no_gui"},
      const screen_points& points = {{960, 540}, {5, 5}, {1914, 1074}}) const;
};

}  // namespace

// The show clock listens for other servers' sync on the port the test gave
// this copy (the fixture's VARELO_TEST_SYNC_PORT) from its start: sync from
// two masters sent there is heard, and warned of.
TEST_F(program, the_show_clock_hears_sync_on_the_port_the_test_gave_it_from_the_start) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  int port = 0;
  for (const std::string& entry : environment_)
    if (entry.rfind("VARELO_TEST_SYNC_PORT=", 0) == 0) port = std::atoi(entry.c_str() + entry.find('=') + 1);
  ASSERT_GT(port, 0) << "the fixture gives each copy a sync port";
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(sender, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string warning = "free-run sync received from two masters";
  bool heard = false;
  for (std::uint32_t sequence = 1; sequence <= 80 && !heard; ++sequence) {
    for (const std::uint32_t master : {11u, 22u}) {
      oxel::show::free_run_sync_datagram datagram;
      datagram.sender_id = master;
      datagram.sequence = sequence;
      datagram.entries = {{0, 1000}};
      const std::string bytes = datagram.encode();
      ::sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    process->collect(250);
    heard = process->output().find(warning) != std::string::npos;
  }
  ::close(sender);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find(warning), std::string::npos) << "the clock heard no sync on port " << port;
}

TEST_F(program, starts_in_the_registry_project_and_ends_cleanly) {
  environment_.push_back("DISPLAY=");
  const auto result = run({"-no_splash", "-no_gui"});
  ASSERT_TRUE(result.started);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  // Each argument's line whole and in order; the log's writer thread may
  // print a line of its own between them.
  const std::size_t first = result.output.find("Arg 1 =  -no_splash\n");
  const std::size_t second = result.output.find("Arg 2 =  -no_gui\n");
  EXPECT_NE(first, std::string::npos) << result.output;
  EXPECT_NE(second, std::string::npos) << result.output;
  EXPECT_LT(first, second) << result.output;
  EXPECT_NE(result.output.find("Aero state was : 0\n"), std::string::npos);
  EXPECT_NE(result.output.find(no_gui_end), std::string::npos);
  EXPECT_EQ(result.output.substr(result.output.size() - std::string(quit_done).size()), quit_done);
  for (const char* name : {"config", "content", "logs", "models", "plugins", "slac"})
    EXPECT_TRUE(fs::is_directory(project() + "/" + name)) << name;
  // The temporary folder goes with the application.
  EXPECT_FALSE(fs::exists(project() + "/tmp"));

  // The log went to the project's logs folder, start message included.
  std::string log_text;
  for (const auto& entry : fs::directory_iterator(project() + "/logs")) {
    if (entry.path().filename().string().rfind("log_", 0) != 0) continue;
    std::ifstream file(entry.path());
    log_text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(log_text.find(" is starting"), std::string::npos) << log_text;
  EXPECT_NE(log_text.find(no_gui_end), std::string::npos);
}

TEST_F(program, help_prints_usage_and_ends_before_the_instance_check) {
  const auto result = run({"-help", "-no_splash"});
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  const auto echo_at = result.output.find("Arg 1 =  -help\n");
  const auto usage_at = result.output.find(usage_text() + "\n");
  ASSERT_NE(echo_at, std::string::npos) << result.output;
  ASSERT_NE(usage_at, std::string::npos) << result.output;
  EXPECT_LT(echo_at, usage_at);
  EXPECT_EQ(result.output.find("Arg 2"), std::string::npos);
  EXPECT_EQ(result.output.find(no_gui_end), std::string::npos);
  EXPECT_EQ(result.output.find(quit_done), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_.file(std::string(single_instance_name) + ".lock")));
}

TEST_F(program, second_instance_is_refused_with_the_message) {
  const other_instance running;
  ASSERT_TRUE(running.holding());
  const auto result = run({});
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.errors, refusal + "\n");
  EXPECT_EQ(result.output.find(no_gui_end), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("Aero state"), std::string::npos);
}

TEST_F(program, second_instance_with_si_silent_ends_without_message) {
  const other_instance running;
  ASSERT_TRUE(running.holding());
  const auto result = run({"-si_silent"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.errors.find(refusal), std::string::npos) << result.errors;
  EXPECT_EQ(result.output.find(no_gui_end), std::string::npos);
}

TEST_F(program, second_instance_with_si_no_check_runs) {
  const other_instance running;
  ASSERT_TRUE(running.holding());
  environment_.push_back("DISPLAY=");
  const auto result = run({"-si_no_check", "-no_gui"});
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.errors.find(refusal), std::string::npos);
  EXPECT_NE(result.output.find(quit_done), std::string::npos);
}

TEST_F(program, opens_its_main_window_with_a_gl_context_and_ends_when_it_is_closed) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const auto process = start({"-no_splash"});
  ASSERT_TRUE(process->started());

  // The window takes its final form with its GL context, whose creation the
  // log reports. Bounded wait: up to 600 looks, each after at most 100 ms of output.
  unsigned long window = 0;
  for (int look = 0; look < 600 && window == 0; ++look) {
    if (!process->collect(100)) break;  // the program ended before opening its window
    if (process->output().find("GLEW initialized successfully") != std::string::npos)
      window = x.find_window(process->pid(), "Varelo Drevan");
  }
  ASSERT_NE(window, 0u) << process->output();
  x.request_close(window);
  const auto result = process->finish(60000);

  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("successfully created gl_window"), std::string::npos);
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("~application() duration : "), std::string::npos);
  EXPECT_EQ(result.output.substr(result.output.size() - std::string(quit_done).size()), quit_done);
}

TEST_F(program, without_a_display_logs_it_and_ends_cleanly) {
  environment_.push_back("DISPLAY=");
  const auto result = run({"-no_splash"});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("No display is available for the main window"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.substr(result.output.size() - std::string(quit_done).size()), quit_done);
}

// A display server that takes the program's connection and never answers
// (one that stalled): the program gives it 20 s, says so and ends cleanly,
// instead of waiting for ever in its first read.
TEST_F(program, a_display_that_never_answers_is_given_up_after_20_s_and_the_program_ends_saying_why) {
  const oxel::test::silent_display silent(true);
  ASSERT_TRUE(silent.found());
  environment_.push_back("DISPLAY=" + silent.name());
  const auto result = run({"-no_splash"});
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("No display is available for the main window (cannot open display " + silent.name() +
                               ": no answer in 20 s): the program ends here"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.substr(result.output.size() - std::string(quit_done).size()), quit_done);
}

namespace {

using oxel::test::wait_for_window;

// Positions of `lines` in `text`, each looked for after the previous one;
// npos for a line missing in that order.
std::vector<std::size_t> positions_in_order(const std::string& text,
                                            const std::vector<std::string>& lines) {
  std::vector<std::size_t> found;
  std::size_t from = 0;
  for (const std::string& line : lines) {
    const std::size_t at = from == std::string::npos ? std::string::npos : text.find(line, from);
    found.push_back(at);
    from = at == std::string::npos ? std::string::npos : at + line.size();
  }
  return found;
}

void expect_in_order(const std::string& text, const std::vector<std::string>& lines) {
  const auto found = positions_in_order(text, lines);
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_NE(found[i], std::string::npos) << "missing or out of order: " << lines[i] << "\n"
                                           << text;
}

const std::vector<std::string> teardown_lines = {
    "Singleton - color_correction_interface - release cuda resources\n",
    "~application() duration : ",
    "Singleton - color_correction_interface - destruction\n",
    "Singleton - SLAC - destruction\n",
    "Singleton - optitrack manager - unregister listener\n",
    "Singleton - input_device_manager - destruction\n",
    "Singleton - audio_analysis_interface - destruction\n",
    "Singleton - audio_device_manager - destruction\n",
    "Singleton - asio_driver_manager - destruction\n",
    "Singleton - artnet - destruction\n",
    "Singleton - midi_interface - destruction\n",
    "Singleton - matrix_switcher_device_manager - destruction\n",
    "Singleton - projector_device_manager - destruction\n",
    "Singleton - light_sensor_config - destruction\n",
    "Singleton - mappable_io_module_manager - destruction\n",
    "Releasing Automation Plugins\n",
    quit_done};

}  // namespace

namespace {

using vector3 = oxel::math::vector<3, double>;

// A tracking camera moved and turned since its scene camera was calibrated
// (4 cm right, 2 cm up, 3 cm forward, 3 degrees about y), and four beacons
// in front of it, blinking their ids 21 to 24.
constexpr double tracked_shift[3] = {0.04, -0.02, 0.03};
constexpr double tracked_turn_degrees = 3.0;
const std::vector<vector3> beacon_places{{0.0, 0.0, 2.0}, {0.3, 0.05, 2.2}, {-0.05, 0.25, 1.8}, {-0.25, -0.15, 2.1}};

std::string tracked_camera_script() {
  oxel::vision::lt_id_manager ids;
  ids.set_code_length(14);
  std::ostringstream script;
  script << "camera serial=1234 revision=21 width=160 height=120 f=160 px=" << tracked_shift[0]
         << " py=" << tracked_shift[1] << " pz=" << tracked_shift[2] << " ry=" << tracked_turn_degrees << "\n";
  for (std::size_t i = 0; i < beacon_places.size(); ++i) {
    const vector3& p = beacon_places[i];
    script << "marker x=" << p[0] << " y=" << p[1] << " z=" << p[2]
           << " code=" << ids.id_to_code(21 + static_cast<int>(i)) << "\n";
  }
  return script.str();
}

// Where the tracked pose puts a world point: in the frame of the camera's
// calibrated view, the point as the moved camera sees it.
vector3 seen_by_the_moved_camera(const vector3& p) {
  const double b = tracked_turn_degrees * std::numbers::pi / 180.0;
  const vector3 d(p[0] - tracked_shift[0], p[1] - tracked_shift[1], p[2] - tracked_shift[2]);
  return vector3(std::cos(b) * d[0] - std::sin(b) * d[2], d[1], std::sin(b) * d[0] + std::cos(b) * d[2]);
}

// A layer of `part` and its FX Stack clip, which holds one effect with
// parameter values (parameter id, value); no clip when the effect is missing.
struct effect_layer {
  oxel::show::layer* row = nullptr;
  std::shared_ptr<oxel::show::layer_container> clip;
};
effect_layer add_effect_layer(oxel::show::sub_sequence& part, const std::string& effect,
                              const std::vector<std::pair<int, double>>& values) {
  effect_layer made{part.add_layer(false), nullptr};
  auto clip = made.row->create_container(made.row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
  clip->duration = oxel::timing::time(0);
  auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
  oxel::media::fx::stack_fx::entry* entry = stack != nullptr ? stack->add_fx(effect) : nullptr;
  if (entry == nullptr || entry->fx == nullptr) return made;
  clip->add_stack_fx_keyframes();
  for (const auto& [parameter, value] : values) {
    const std::int64_t id = static_cast<std::int64_t>(entry->id) + parameter;
    if (clip->default_keyframes.count(id) != 1u) return made;
    clip->default_keyframes[id].default_keyframe.d_value = value;
  }
  made.clip = clip;
  return made;
}

// The camera grid in its camera-picture mode (root "MJPEG", -1): every
// capturing tracking camera's live picture in a cell of its own.
effect_layer add_camera_grid_layer(oxel::show::sub_sequence& part) {
  return add_effect_layer(part, "lighting_multicam", {{oxel::media::fx::lighting_multicam_fx::root_primitive_id, -1.0}});
}

// The surface the tracking camera's picture is mapped onto: a unit plane
// facing the camera 2.2 m away, the second beacon on it.
constexpr double surface_depth = 2.2;
// The root composition's camera grid keeps the output's left part; right of
// it the output shows the surface's screen.
constexpr double grid_kept = 0.6;

// The project of a scene camera linked to the machine's first input (the
// tracking camera), calibrated where the camera stood before it moved,
// with a projector below it and its beacons' object as its view's
// reference; its state key keeps its pose from the beacons ("RT Calib").
// Its output shows the camera grid of the capturing tracking cameras on its
// left part, and right of it the screen of a surface in front of the camera,
// which shows the grid's silhouette on the surface. The ids of the camera
// and the projector.
std::pair<std::int32_t, std::int32_t> write_tracked_camera_project(const std::string& project) {
  std::pair<std::int32_t, std::int32_t> ids{-1, -1};
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  // The beacons' object is a screen: the project renders its root
  // composition all the same (the static menu entry, saved with it).
  constexpr int force_root_rendering = 23;
  oxel::config_singleton::set_static_menu_state(force_root_rendering, true);
  oxel::test::write_paused_project(project, [&](oxel::varelo_model& model, oxel::show::sequence& shown) {
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    auto* camera = dynamic_cast<oxel::sg::virtual_camera*>(scene.add_primitive("Camera", nullptr));
    oxel::sg::primitive* projector = scene.add_primitive("Projector", camera);
    oxel::sg::primitive* beacons = scene.add_primitive("Object", nullptr);
    auto* surface = dynamic_cast<oxel::sg::object*>(scene.add_primitive("Plane", nullptr));
    ASSERT_TRUE(camera != nullptr && projector != nullptr && beacons != nullptr && surface != nullptr);
    surface->set_translation({0.0, 0.0, surface_depth}, true);
    surface->display_mode = oxel::sg::display_led_surface;  // a screen that shows its own layers
    for (std::size_t i = 0; i < beacon_places.size(); ++i)
      beacons->add_ps_item({21 + static_cast<int>(i), beacon_places[i]});
    camera->set_linked_camera_data_id(0);
    oxel::sg::projector_animation_key* key = camera->get_current_projector_key();
    key->fix_rt_calib = true;
    key->get_current_view()->set_prim_ref_id(beacons->get_id());
    // The tracking camera's lens (normalised pixels, y downwards).
    const oxel::calibration::projection_model lens(4.0 / 3.0, 1.0, 0.0, {0.0, 0.0}, {0.0, 0.0},
                                                   oxel::math::matrix<3, 3, double>(), {0.0, 0.0, 0.0});
    key->get_current_view()->get_calib_interface().set_affine_matrix(lens.get_projection_matrix().to_matrix4());
    // Its view (what the scene renders through it) stands where the tracking
    // camera stands, with its lens: a GL view looks along its frame's -z with
    // +y up, so the frame's axes are the camera's x, -y and -z.
    oxel::sg::view_control& view = camera->get_current_view_control();
    const double turn = tracked_turn_degrees * std::numbers::pi / 180.0;
    oxel::math::matrix<3, 4, double> frame;
    const double axes[3][3] = {{std::cos(turn), 0.0, -std::sin(turn)}, {0.0, -1.0, 0.0},
                               {-std::sin(turn), 0.0, -std::cos(turn)}};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) frame(r, c) = axes[c][r];
      frame(r, 3) = tracked_shift[r];
    }
    view.set_frame(frame);
    view.set_view_fovy(2.0 * std::atan(60.0 / 160.0) * 180.0 / std::numbers::pi);
    view.view_aspect_ratio_ref() = 4.0 / 3.0;
    // The editor looks through the same view.
    scene.sg_ui_.view_control = view;
    oxel::sg::scene_state_key* state = scene.get_scene_presets().get_current_scene_preset();
    ASSERT_NE(state, nullptr);
    for (oxel::sg::primitive* p : {static_cast<oxel::sg::primitive*>(camera), projector, beacons,
                                   static_cast<oxel::sg::primitive*>(surface)})
      if (state->find_entry(p->get_id()) == nullptr)
        state->add_entry({p->get_id(), p->get_animation_keys().current_id, -1});
    // While it tracks the beacons the camera also gives its picture (video
    // mode 2: the markers, with the picture on; the state's default, 7, has none).
    state->find_entry(camera->get_id())->spd.input_settings.video_mode = 2;
    shown.sg_ = &scene;
    shown.update_screens();
    oxel::show::sub_sequence* root = shown.find_sub_sequence_by_screen(-1);
    oxel::show::sub_sequence* screen = shown.find_sub_sequence_by_screen(surface->get_id());
    ASSERT_TRUE(root != nullptr && screen != nullptr);
    // The root composition: the camera grid, cropped (not resized) to the
    // output's left part, over the surface's screen (its link).
    const effect_layer grid = add_camera_grid_layer(*root);
    ASSERT_NE(grid.clip, nullptr);
    grid.clip->set_default_value(135, grid_kept);
    grid.clip->set_default_value(141, 0.0);
    root->linked_id = screen->id;
    // The surface's screen: the silhouette of the capturing cameras' grid
    // (drawn invisibly, its source) on the surface.
    const effect_layer cameras = add_camera_grid_layer(*screen);
    ASSERT_NE(cameras.clip, nullptr);
    cameras.row->alpha = 0.0;
    const effect_layer silhouette =
        add_effect_layer(*screen, "lighting silhouette", {{oxel::media::fx::lighting_silhouette_fx::preview_mode_id, 0.0}});
    ASSERT_NE(silhouette.clip, nullptr);
    silhouette.clip->state.fs1 = cameras.row->id;
    // Small compositions (an eighth of the output both ways), drawn over the whole output.
    shown.set_screen_resolution(-1, 240, 135);
    shown.set_screen_resolution(surface->get_id(), 240, 135);
    ids = {camera->get_id(), projector->get_id()};
  });
  oxel::config_singleton::set_static_menu_state(force_root_rendering, false);
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  if (::testing::Test::HasFatalFailure()) return {-1, -1};
  return ids;
}

// Reads the saved project's scene with its receiver in mode 0, so that this
// process binds nothing of the program's; false without a scene.
bool read_saved_scene_unbound(const std::string& path, oxel::sg::scene_graph& scene) {
  std::string text = oxel::test::read_file(path);
  const auto from = text.find("<sg>");
  if (from == std::string::npos) return false;
  text = text.substr(from);
  const auto mode = text.find("<mode> 1 </mode>");
  if (mode != std::string::npos) text.replace(mode, 16, "<mode> 0 </mode>");
  std::istringstream in(text);
  scene.read_xml(in);
  return true;
}

// The pose the saved project's view of primitive `id` holds.
std::optional<oxel::math::matrix<4, 4, double>> saved_view_pose(const std::string& path, std::int32_t id) {
  oxel::sg::scene_graph scene;
  if (!read_saved_scene_unbound(path, scene)) return std::nullopt;
  oxel::sg::primitive* device = scene.get_primitive(id);
  oxel::sg::projector_animation_key* key = device != nullptr ? device->get_current_projector_key() : nullptr;
  if (key == nullptr || key->get_current_view() == nullptr) return std::nullopt;
  return key->get_current_view()->get_calib_interface().pose_transform;
}

// How far (m) the pose puts the farthest beacon from where the moved camera sees it.
double beacon_miss(const oxel::math::matrix<4, 4, double>& pose) {
  double worst = 0.0;
  for (const vector3& p : beacon_places)
    worst = std::max(worst, oxel::math::length(pose.transform_point(p) - seen_by_the_moved_camera(p)));
  return worst;
}

// "Compute optimal Pose", switched on in the "Advanced Options" window
// (Ctrl+Alt+Shift+F7), has the tracking camera's beacons correct the scene
// camera's pose on this server, which sends it to 127.0.0.1, receives it and
// puts it into the camera's view and its projector's: Ctrl+S saves both
// within 1 mm of the moved camera's pose (they were saved 16 cm off).
void the_beacon_tracked_pose_reaches_the_saved_views(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                                     unsigned long window, const std::string& project,
                                                     const std::string& tree_file,
                                                     std::pair<std::int32_t, std::int32_t> ids) {
  const auto boxed = [&] {
    return oxel::test::item_tree::read(tree_file).find_label("Information Box") != nullptr;
  };
  const auto option_shown = [&] {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* option = tree.find_label("Compute optimal Pose");
    return option != nullptr ? std::optional<oxel::test::rectangle>(option->area) : std::nullopt;
  };
  // A chord counts once the frames come faster than its modifiers are held
  // (the program prints its frame rate each second); until then, and while
  // the window does not show, it is sent again.
  const auto frame_rate = [&] {
    const std::string out = process.output();
    const std::size_t at = out.rfind("\nfps: ");
    return at == std::string::npos ? 0.0 : std::atof(out.c_str() + at + 6);
  };
  for (int look = 0; look < 40 && frame_rate() < 3.0; ++look) process.collect(250);
  std::optional<oxel::test::rectangle> option;
  for (int attempt = 0; attempt < 6 && !option; ++attempt) {
    // The report of the cameras found at the start takes the keys until
    // Enter answers it.
    if (boxed()) {
      x.send_chord(window, {}, "Return");
      for (int look = 0; look < 8 && boxed(); ++look) process.collect(250);
    }
    x.send_chord(window, {"Control_L", "Alt_L", "Shift_L"}, "F7");
    for (int look = 0; look < 5 && !(option = option_shown()); ++look) process.collect(250);
  }
  ASSERT_TRUE(option) << "the \"Advanced Options\" window does not show";
  // The toggle's box looks otherwise once the click is taken.
  const auto box_look = [&] { return x.capture(option->x + 2, option->y + 2, 4, 4); };
  const std::vector<std::uint8_t> off = box_look();
  for (int attempt = 0; attempt < 3 && box_look() == off; ++attempt) {
    x.send_pointer(window, option->x + 6, option->centre_y(), 1, 0);
    x.send_pointer(window, option->x + 6, option->centre_y(), 1, 2);
    for (int look = 0; look < 8 && box_look() == off; ++look) process.collect(250);
  }
  ASSERT_NE(box_look(), off) << "\"Compute optimal Pose\" does not switch on";
  const std::string saved = project + "/config/default_save.vrx";
  double camera_miss = 1.0, projector_miss = 1.0;
  for (int attempt = 0; attempt < 12 && (camera_miss > 0.001 || projector_miss > 0.001); ++attempt) {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process.collect(250);
    if (const auto pose = saved_view_pose(saved, ids.first)) camera_miss = beacon_miss(*pose);
    if (const auto pose = saved_view_pose(saved, ids.second)) projector_miss = beacon_miss(*pose);
    if (camera_miss > 0.001) process.collect(250);
  }
  EXPECT_LT(camera_miss, 0.001) << "the saved camera view holds the tracked pose";
  EXPECT_LT(projector_miss, 0.001) << "and so does its projector's view";
}

struct screen_spot {
  int x = 0;
  int y = 0;
};

// What the screen showed at discs that blink (beacons lit by their codes):
// which of them were seen white once, and the brightest channel seen at the
// spots that stay dark.
struct disc_looks {
  std::vector<bool> lit;
  int background = 0;
};

// Looks (bounded, about 12 s) until every disc was seen white.
disc_looks look_at_blinking_discs(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                  unsigned long window, const std::vector<screen_spot>& discs,
                                  const std::vector<screen_spot>& dark) {
  const auto pixel = [&](const screen_spot& s) {
    std::vector<std::uint8_t> p = x.capture(s.x, s.y, 1, 1);
    if (p.size() != 3u) p.assign(3, 0);
    return p;
  };
  disc_looks seen{std::vector<bool>(discs.size(), false), 0};
  for (int look = 0; look < 60 && std::count(seen.lit.begin(), seen.lit.end(), false) > 0; ++look) {
    x.raise(window);
    for (std::size_t i = 0; i < discs.size(); ++i) {
      const std::vector<std::uint8_t> p = pixel(discs[i]);
      seen.lit[i] = seen.lit[i] || *std::min_element(p.begin(), p.end()) > 200;
    }
    for (const screen_spot& s : dark) {
      const std::vector<std::uint8_t> p = pixel(s);
      seen.background = std::max(seen.background, static_cast<int>(*std::max_element(p.begin(), p.end())));
    }
    process.collect(200);
  }
  return seen;
}

// The output shows the camera grid's only cell: the tracking camera's
// 160 x 120 picture over the whole 1920 x 1080 output, 12 x 9 output pixels
// for each of the camera's. Each beacon's white disc stands where the
// camera's pinhole (focal 160, centre (80, 60), y downwards) puts it, upright,
// and beside each disc the picture is black.
void the_camera_grid_shows_the_beacons_where_the_camera_sees_them(oxel::test::x_window_client& x,
                                                                   oxel::test::child_process& process,
                                                                   unsigned long window) {
  std::vector<screen_spot> discs, beside;
  for (const vector3& p : beacon_places) {
    const vector3 seen = seen_by_the_moved_camera(p);
    const double u = 80.0 + 160.0 * seen[0] / seen[2];
    const double v = 60.0 + 160.0 * seen[1] / seen[2];
    discs.push_back({static_cast<int>(u * 12.0), static_cast<int>(v * 9.0)});
    // Twice the disc's radius to its left.
    beside.push_back({static_cast<int>((u - 6.0) * 12.0), static_cast<int>(v * 9.0)});
  }
  const disc_looks seen = look_at_blinking_discs(x, process, window, discs, beside);
  for (std::size_t i = 0; i < discs.size(); ++i)
    EXPECT_TRUE(seen.lit[i]) << "beacon " << 21 + i << "'s disc at (" << discs[i].x << ", " << discs[i].y << ")";
  EXPECT_LT(seen.background, 60) << "the camera's picture is black beside its discs";
}

// Right of the camera grid the output shows the surface's screen: the
// surface's texture space (u right, v up) over the whole output, each point
// of the surface coloured by the camera's picture where the camera sees it.
// A beacon's disc lands where the camera's ray through the beacon meets the
// surface (the second beacon lies on it); around it the surface is black.
void the_silhouette_puts_the_camera_picture_on_the_surface(oxel::test::x_window_client& x,
                                                           oxel::test::child_process& process, unsigned long window) {
  std::vector<screen_spot> discs, beside;
  const vector3 eye(tracked_shift[0], tracked_shift[1], tracked_shift[2]);
  for (const vector3& p : beacon_places) {
    const vector3 met = eye + (p - eye) * ((surface_depth - eye[2]) / (p[2] - eye[2]));
    const double u = met[0] + 0.5;
    const double v = met[1] + 0.5;
    if (u < grid_kept + 0.03) continue;  // under the grid
    discs.push_back({static_cast<int>(u * 1920.0), static_cast<int>((1.0 - v) * 1080.0)});
    // Four disc radii (0.04 m) away on the surface, both sides.
    for (const double side : {-0.16, 0.16})
      beside.push_back({static_cast<int>((u + side) * 1920.0), static_cast<int>((1.0 - v) * 1080.0)});
  }
  ASSERT_FALSE(discs.empty());
  const disc_looks seen = look_at_blinking_discs(x, process, window, discs, beside);
  for (std::size_t i = 0; i < discs.size(); ++i)
    EXPECT_TRUE(seen.lit[i]) << "the surface's disc at (" << discs[i].x << ", " << discs[i].y << ")";
  EXPECT_LT(seen.background, 60) << "the surface is black beside the disc";
}

}  // namespace

TEST_F(program, shows_the_splash_steps_then_the_main_window_and_tears_down_in_order) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // A machine with one tracking camera: the program starts it as an input.
  // It sees the beacons of the project's scene camera, whose poses go to
  // this machine.
  const std::string cameras = folder_.file("cameras.txt");
  std::ofstream(cameras) << tracked_camera_script();
  environment_.push_back("OXEL_SIMULATED_CAMERAS=" + cameras);
  const std::pair<std::int32_t, std::int32_t> tracked = write_tracked_camera_project(project());
  ASSERT_GE(tracked.second, 0);
  std::set<int> taken;
  const int pose_port = oxel::test::free_port_run(1, taken);
  ASSERT_GT(pose_port, 0);
  std::ofstream(project() + "/config/network_config.dat", std::ios::app)
      << "\n<rt_calibration_address> 127.0.0.1 </rt_calibration_address>\n<rt_calibration_port> " << pose_port
      << " </rt_calibration_port>\n";
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({});
  ASSERT_TRUE(process->started());
  // The splash is up while the start-up runs, until the project is loaded:
  // about a second in an optimised build on two cores. So it is looked for
  // at once, not after the console's "Initializing..." line, which the log's
  // writer may print a second later (the steps' order is checked at the end).
  int left = 0, top = 0, width = 0, height = 0;
  unsigned long splash = 0;
  for (int look = 0; look < 1200 && process->collect(50); ++look) {
    splash = x.find_window(process->pid(), "Splash");
    if (splash != 0 && x.get_geometry(splash, left, top, width, height)) break;
    splash = 0;
  }
  EXPECT_NE(splash, 0u) << process->output();
  // Centred on the only display (the whole test screen) both ways.
  if (width > 0) {
    int screen_width = 0, screen_height = 0;
    ASSERT_TRUE(x.get_screen_size(screen_width, screen_height));
    EXPECT_GT(width, 0);
    EXPECT_EQ(left, (screen_width - width) >> 1);
    EXPECT_EQ(top, (screen_height - height) >> 1);
  }
  const unsigned long window =
      wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  // By then the splash is gone.
  EXPECT_EQ(x.find_window(process->pid(), "Splash"), 0u);
  the_beacon_tracked_pose_reaches_the_saved_views(x, *process, window, project(), tree_file, tracked);
  the_camera_grid_shows_the_beacons_where_the_camera_sees_them(x, *process, window);
  the_silhouette_puts_the_camera_picture_on_the_surface(x, *process, window);
  x.request_close(window);
  const auto result = process->finish(60000);

  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  expect_in_order(result.output,
                  {"Start-up: Initializing...", "Start-up: Network Initialization...",
                   "Start-up: OpenGL Initialization...", "Start-up: FXs Initialization...",
                   "Start-up: Fonts & Skins Initialization...",
                   "Start-up: Plugins Initialization...", "Start-up: Loading Project..."});
  // The log's writer prints its lines a little later than the console lines:
  // the two are in order each on its own.
  expect_in_order(result.output, {"Aero state was : ",
                                  "Singleton - light_sensor_config - initialization\n"});
  expect_in_order(result.output, {"Optitrack Camera : OptiTrack - 1234 - started"});
  expect_in_order(result.output, teardown_lines);
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  EXPECT_EQ(result.output.substr(result.output.size() - std::string(quit_done).size()), quit_done);
}

TEST_F(program, no_gui_runs_with_the_interface_hidden_until_the_window_closes) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window =
      wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  EXPECT_EQ(x.find_window(process->pid(), "Splash"), 0u);
  x.request_close(window);
  const auto result = process->finish(60000);
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("User interface hidden"), std::string::npos);
  EXPECT_EQ(result.output.find("Start-up: Initializing..."), std::string::npos);
  expect_in_order(result.output, teardown_lines);
}

TEST_F(program, fault_in_the_step_is_counted_then_ends_with_the_crash_code) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  environment_.push_back("VARELO_TEST_STEP_FAULT=seam fault");
  const std::string fault_line =
      "Main::Unhandled Exception during timer_update() - Exception: seam fault\n";
  struct fault_case {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
  };
  const fault_case cases[] = {
      {{"-no_splash"}, {fault_line, "unhandled exception during timer_update() ", "Now Exiting"}},
      {{"-no_splash", "-max_exception", "3"},
       {fault_line, "Exception left before quit : 2", fault_line,
        "Exception left before quit : 1", fault_line, "Now Exiting"}},
  };
  for (const fault_case& c : cases) {
    const auto result = run(c.arguments);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 70) << result.output << result.errors;
    expect_in_order(result.output, c.lines);
    // No teardown: the crash path ends the process at once.
    EXPECT_EQ(result.output.find(quit_done), std::string::npos);
  }
}

TEST_F(program, fault_with_restart_on_runs_the_bin32_launcher_once) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // An install tree of its own: the program (linked) and a launcher that
  // writes down what it was given.
  const std::string bin = folder_.file("install/bin");
  fs::create_directories(bin + "/bin32");
  const std::string program_copy = bin + "/varelo_drevan_x64";
  std::error_code error;
  fs::create_hard_link(VARELO_EXECUTABLE, program_copy, error);
  if (error) fs::copy_file(VARELO_EXECUTABLE, program_copy, error);
  ASSERT_FALSE(error) << error.message();
  const std::string arguments_file = folder_.file("launcher_arguments.txt");
  {
    std::ofstream launcher(bin + "/bin32/start_process");
    launcher << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> '" << arguments_file
             << "'\n";
  }
  fs::permissions(bin + "/bin32/start_process", fs::perms::owner_all);

  environment_.push_back("VARELO_TEST_STEP_FAULT=seam fault");
  environment_.push_back("VARELO_TEST_RESTART_ON_CRASH=1");
  const std::vector<std::string> arguments = {program_copy, "-no_splash", "-max_exception", "0"};
  const auto result =
      oxel::test::run_process(program_copy, arguments, environment_, folder_.path());
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
  expect_in_order(result.output, {"Main::Unhandled Exception during timer_update()"});
  EXPECT_EQ(result.output.find(quit_done), std::string::npos);

  // The launcher runs after its pause of about four seconds, with the
  // program's own command line.
  for (int look = 0; look < 300 && !fs::exists(arguments_file); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::ifstream written(arguments_file);
  const std::string lines((std::istreambuf_iterator<char>(written)),
                          std::istreambuf_iterator<char>());
  EXPECT_EQ(lines, program_copy + "\n-no_splash\n-max_exception\n0\n");
}

namespace {

// The colour of frame n of the end-to-end clip.
std::array<int, 3> clip_colour(int n) { return {200 - 40 * n, 30 + 50 * n, 90 + 20 * n}; }

// A 64 x 36 clip of four flat-coloured frames at 25 frames per second.
bool write_clip(const std::string& path) {
  oxel::video::uncompressed_vci_encoder encoder;
  if (!encoder.open(path, 1)) return false;
  encoder.set_frame_rate(25.0);
  encoder.set_expected_frame_count(4);
  encoder.set_source_size(64, 36);
  std::vector<std::uint8_t> bgr(64 * 36 * 3);
  for (int n = 0; n < 4; ++n) {
    const auto c = clip_colour(n);
    for (std::size_t i = 0; i < bgr.size(); i += 3) {
      bgr[i] = static_cast<std::uint8_t>(c[2]);
      bgr[i + 1] = static_cast<std::uint8_t>(c[1]);
      bgr[i + 2] = static_cast<std::uint8_t>(c[0]);
    }
    if (!encoder.write_frame(64, 36, bgr.data(), 0, false)) return false;
  }
  encoder.close();
  return true;
}

// Writes the project "project/config/default_save": one local station with
// one output, automatic windows, no canvas view; its show holds the clip
// `clip_name` (already in the project's content folder) on one layer from
// time 0 at the clip volume `volume` (0 to 100, the media page's scale), and its timeline plays at
// `play_speed`.
void write_project(const std::string& project, const std::string& clip_name, double play_speed,
                   double volume = 0.0, int top_blend_mode = 0, double top_crop_right = 1.0) {
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::media::media item = oxel::media::media::make_named(clip_name);
    item.create_property(oxel::media::media_property_directory);
    item.set_property_value(oxel::media::media_property_directory, static_cast<std::uint32_t>(folder_content));
    model.get_data().get_media_system().get_media_library().add_media(item);
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    oxel::show::layer* row = root->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_media);
    clip->state.mn2 = clip_name;
    clip->duration = oxel::timing::time(0);
    // The clip's volume parameter, a default without keyframes.
    if (const auto entry = clip->default_keyframes.find(14); entry != clip->default_keyframes.end())
      entry->second.default_keyframe.d_value = volume;
    // With a blend mode, a second layer above plays the same clip in that mode.
    if (top_blend_mode > 0) {
      oxel::show::layer* top = root->add_layer(false);
      auto above = top->create_container(top->id, oxel::timing::time(0), oxel::show::clip_kind_media);
      above->state.mn2 = clip_name;
      above->duration = oxel::timing::time(0);
      above->set_default_value(4, top_blend_mode);
      // A plain crop (no resize) keeps the left part of the upper clip.
      if (top_crop_right < 1.0) {
        above->set_default_value(135, top_crop_right);
        above->set_default_value(141, 0.0);
      }
    }
    // The speed as the show's play and pause commands set it.
    oxel::show::type::show_update_event speed;
    speed.kind = oxel::show::type::show_update_event::set_play_speed;
    speed.data = &play_speed;
    show.on_update_event(speed);
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::show::set_player_factory(nullptr);
}

void write_clip_project(const std::string& project) {
  fs::create_directories(project + "/config");
  fs::create_directories(project + "/content");
  ASSERT_TRUE(write_clip(project + "/content/clip.vci"));
  write_project(project, "clip.vci", 0.0);
}

// True when the screen's centre and two corners show `colour` within 2 levels;
// the picture is written to VARELO_TEST_SCREENSHOT (a PPM file) when set.
bool screen_shows(oxel::test::x_window_client& x, unsigned long window, const std::array<int, 3>& colour,
                  std::string& seen,
                  const std::vector<std::pair<int, int>>& points = {{960, 540}, {5, 5}, {1914, 1074}}) {
  x.raise(window);
  if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
    oxel::test::x_window_client::write_ppm(path, x.capture(0, 0, 1920, 1080), 1920, 1080);
  bool all = true;
  seen.clear();
  for (const auto& [px, py] : points) {
    const auto picture = x.capture(px, py, 1, 1);
    if (picture.size() != 3u) return false;
    for (int c = 0; c < 3; ++c) all = all && std::abs(picture[c] - colour[c]) <= 2;
    seen += std::to_string(picture[0]) + "," + std::to_string(picture[1]) + "," + std::to_string(picture[2]) + " ";
  }
  return all;
}

}  // namespace

oxel::test::process_result program::run_until_output_shows(oxel::test::x_window_client& x,
                                                           const std::array<int, 3>& colour,
                                                           std::vector<std::string> arguments,
                                                           const screen_points& points) const {
  const auto process = start(std::move(arguments));
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  if (window == 0) {
    [&] { FAIL() << "no main window: " << process->output(); }();
    return {};
  }
  std::string seen;
  bool shown = false;
  for (int look = 0; look < 120 && !shown; ++look) {
    process->collect(250);
    shown = screen_shows(x, window, colour, seen, points);
  }
  EXPECT_TRUE(shown) << "the screen shows " << seen;
  x.request_close(window);
  oxel::test::process_result result = process->finish(60000);
  if (result.timed_out) {
    [&] { FAIL() << "the program did not end: " << result.output; }();
    return result;
  }
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  return result;
}

TEST_F(program, shows_the_project_clip_in_its_output_window_and_saves_it_on_close) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_clip_project(project());
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save";
  fs::remove(saved + ".uuc");
  fs::remove(saved + ".io");
  // The show stands still at time 0: frame 0.
  const auto expected = clip_colour(0);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "second start, on the saved project");
    const auto result = run_until_output_shows(x, expected);
    if (HasFatalFailure()) return;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Loading project from version"), std::string::npos);
    for (const char* extension : {".vrx", ".uuc", ".io"})
      EXPECT_TRUE(fs::exists(saved + extension)) << extension;
  }
  // The saved project still holds the clip.
  std::ifstream in(saved + ".vrx");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("clip.vci"), std::string::npos);
}

// Two layers of the same clip, the upper one in "Add": the output shows the
// clip's colour added to itself.
TEST_F(program, a_layer_composites_over_the_one_below_by_its_blend_mode) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  fs::create_directories(project() + "/config");
  fs::create_directories(project() + "/content");
  ASSERT_TRUE(write_clip(project() + "/content/clip.vci"));
  write_project(project(), "clip.vci", 0.0, 0.0, 2);
  if (HasFatalFailure()) return;
  const auto c = clip_colour(0);
  const std::array<int, 3> expected{std::min(2 * c[0], 255), std::min(2 * c[1], 255), std::min(2 * c[2], 255)};
  const auto result = run_until_output_shows(x, expected);
  if (HasFatalFailure()) return;
}

// The upper layer in "Overlay", cropped to its left half: the left of the
// output shows the clip overlaid on itself by the layer program, the right
// the clip below alone.
TEST_F(program, a_cropped_layer_in_a_shader_blend_mode_is_drawn_through_the_transform_effect) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  fs::create_directories(project() + "/config");
  fs::create_directories(project() + "/content");
  ASSERT_TRUE(write_clip(project() + "/content/clip.vci"));
  write_project(project(), "clip.vci", 0.0, 0.0, 10, 0.5);
  if (HasFatalFailure()) return;
  const auto c = clip_colour(0);
  std::array<int, 3> overlaid{};
  for (int k = 0; k < 3; ++k) {
    const double a = c[k] / 255.0;
    overlaid[k] = static_cast<int>(std::lround(255.0 * (a < 0.5 ? 2 * a * a : 1 - 2 * (1 - a) * (1 - a))));
  }
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  const auto near = [](const std::vector<std::uint8_t>& got, const std::array<int, 3>& want) {
    if (got.size() != 3u) return false;
    for (int k = 0; k < 3; ++k)
      if (std::abs(got[k] - want[k]) > 2) return false;
    return true;
  };
  bool shown = false;
  std::string seen;
  for (int look = 0; look < 40 && !shown; ++look) {
    process->collect(250);
    x.raise(window);
    seen.clear();
    shown = true;
    for (const auto& [px, py, left] : {std::tuple{5, 5, true}, std::tuple{480, 540, true},
                                        std::tuple{1440, 540, false}, std::tuple{1914, 1074, false}}) {
      const auto picture = x.capture(px, py, 1, 1);
      for (const int v : picture) seen += std::to_string(v) + ",";
      seen += " ";
      shown = shown && near(picture, left ? overlaid : c);
    }
  }
  EXPECT_TRUE(shown) << "the screen shows " << seen << "; overlay " << overlaid[0] << "," << overlaid[1] << ","
                     << overlaid[2];
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

namespace {

// The centre of the screen shows the blue tint of the lock overlay.
bool centre_blue_tinted(oxel::test::x_window_client& x) {
  const auto picture = x.capture(960, 540, 1, 1);
  return picture.size() == 3u && picture[2] > 80 && picture[0] < 60 && picture[1] < 60;
}

}  // namespace

// Driven by keys: the lock chord holds every other key and tints the screen
// ("SYSTEM LOCKED"); unlocked, Ctrl+Q asks and Enter quits after saving.
TEST_F(program, lock_holds_the_keys_then_ctrl_q_and_enter_quit_and_save) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  const std::string saved = project() + "/config/default_save.vrx";
  fs::remove(saved);
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  const std::vector<std::string> lock_keys = {"Control_L", "Alt_L", "Shift_L"};

  x.send_chord(window, lock_keys, "F11");
  // Bounded wait: a frame takes long on a loaded machine under the sanitizers.
  bool tinted = false;
  for (int look = 0; look < 300 && !tinted; ++look) {
    process->collect(100);
    tinted = centre_blue_tinted(x);
  }
  if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
    oxel::test::x_window_client::write_ppm(path, x.capture(0, 0, 1920, 1080), 1920, 1080);
  EXPECT_TRUE(tinted);
  x.send_chord(window, {"Control_L"}, "q");
  x.send_chord(window, {}, "Return");
  // A negative check: ten frames after the keys (a quit would have saved
  // within the frame that took them), the program still runs and saved nothing.
  EXPECT_TRUE(oxel::test::wait_for_frames(*process, oxel::test::frame_count_file_of(*process), 10, 30000))
      << "the program runs on";
  EXPECT_FALSE(fs::exists(saved)) << "no quit while locked";

  x.send_chord(window, lock_keys, "F11");
  bool clear = false;
  for (int look = 0; look < 300 && !clear; ++look) {
    process->collect(100);
    clear = !centre_blue_tinted(x);
  }
  EXPECT_TRUE(clear);
  // The quit question dims the screen above the status bar (whose local
  // time, written by the main window every frame, changes every second).
  const std::vector<std::uint8_t> unasked = x.capture(0, 0, 1920, 1056);
  x.send_chord(window, {"Control_L"}, "q");
  oxel::test::wait_for_screen_change(*process, x, 0, 0, 1920, 1056, unasked);
  x.send_chord(window, {}, "Return");
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_NE(result.output.find(quit_done), std::string::npos);
}

namespace {

// The end-to-end playing clip: 20 s at 25 frames per second, 64 x 36, whose
// colour changes every 5 frames through ten colours far apart.
constexpr int playing_frames = 500;
const std::array<std::array<int, 3>, 10> playing_palette = {{{230, 40, 40},
                                                              {40, 200, 60},
                                                              {50, 70, 230},
                                                              {230, 210, 40},
                                                              {200, 60, 210},
                                                              {40, 210, 220},
                                                              {250, 140, 30},
                                                              {120, 120, 120},
                                                              {140, 40, 90},
                                                              {20, 100, 60}}};
std::array<int, 3> playing_colour(int frame) { return playing_palette[static_cast<std::size_t>(frame / 5 % 10)]; }

// The clip's frames as B, G, R bytes (flat colours: row order does not matter).
std::vector<std::uint8_t> playing_frame_bgr(int frame) {
  const auto c = playing_colour(frame);
  std::vector<std::uint8_t> bgr(64 * 36 * 3);
  for (std::size_t i = 0; i < bgr.size(); i += 3) {
    bgr[i] = static_cast<std::uint8_t>(c[2]);
    bgr[i + 1] = static_cast<std::uint8_t>(c[1]);
    bgr[i + 2] = static_cast<std::uint8_t>(c[0]);
  }
  return bgr;
}

bool write_playing_vci(const std::string& path) {
  oxel::video::uncompressed_vci_encoder encoder;
  if (!encoder.open(path, 1)) return false;
  encoder.set_frame_rate(25.0);
  encoder.set_expected_frame_count(playing_frames);
  encoder.set_source_size(64, 36);
  for (int n = 0; n < playing_frames; ++n) {
    auto bgr = playing_frame_bgr(n);
    if (!encoder.write_frame(64, 36, bgr.data(), 0, false)) return false;
  }
  encoder.close();
  return true;
}

// The same frames encoded to H.264 in MP4 by the ffmpeg program.
bool write_playing_mp4(const std::string& path) {
  const std::string raw = path + ".bgr";
  {
    std::ofstream out(raw, std::ios::binary);
    for (int n = 0; n < playing_frames; ++n) {
      const auto bgr = playing_frame_bgr(n);
      out.write(reinterpret_cast<const char*>(bgr.data()), static_cast<std::streamsize>(bgr.size()));
    }
  }
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgr24 -s 64x36 "
                              "-r 25 -i '" + raw + "' -c:v libx264 -pix_fmt yuv420p '" + path + "' > /dev/null 2>&1";
  const bool made = std::system(command.c_str()) == 0;
  fs::remove(raw);
  return made && fs::exists(path);
}

// Which colour of the palette the screen's centre shows (within 12 levels), -1 none.
int shown_palette_index(oxel::test::x_window_client& x, unsigned long window) {
  x.raise(window);
  const auto picture = x.capture(960, 540, 1, 1);
  if (picture.size() != 3u) return -1;
  for (std::size_t i = 0; i < playing_palette.size(); ++i) {
    bool near = true;
    for (int c = 0; c < 3; ++c) near = near && std::abs(picture[c] - playing_palette[i][c]) <= 12;
    if (near) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// A project saved while its show plays plays again once loaded: its clip's
// frames change on the screen, for the program's own format and for MP4.
TEST_F(program, a_project_saved_playing_plays_its_clip_once_loaded) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  for (const std::string name : {"clip.vci", "clip.mp4"}) {
    SCOPED_TRACE(name);
    fs::remove_all(project());
    ASSERT_NE(oxel::test::give_private_network_ports(project()), 0);
    fs::create_directories(project() + "/content");
    const std::string file = project() + "/content/" + name;
    ASSERT_TRUE(name == "clip.vci" ? write_playing_vci(file) : write_playing_mp4(file));
    write_project(project(), name, 1.0);
    if (HasFatalFailure()) return;
    {
      std::ifstream in(project() + "/config/default_save.vrx");
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const auto at = text.find("<play_speed>");
      ASSERT_NE(at, std::string::npos);
      double saved_speed = 0.0;
      std::istringstream(text.substr(at + 12)) >> saved_speed;
      ASSERT_EQ(saved_speed, 1.0);
    }

    const auto process = start({"-no_splash", "-no_gui"});
    const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
    ASSERT_NE(window, 0u) << process->output();
    // Bounded wait: up to 120 looks of at most 250 ms, until two different
    // frames of the clip were on the screen.
    std::set<int> seen;
    for (int look = 0; look < 120 && seen.size() < 2; ++look) {
      process->collect(250);
      if (const int index = shown_palette_index(x, window); index >= 0) seen.insert(index);
    }
    if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
      oxel::test::x_window_client::write_ppm(path, x.capture(0, 0, 1920, 1080), 1920, 1080);
    EXPECT_GE(seen.size(), 2u) << "frames seen: " << seen.size();
    x.request_close(window);
    const auto result = process->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

namespace {

// The frame of the reference, below `limit`, from which `frames` frames of
// `heard`, starting at one of its first `heard_limit` frames (in steps of
// 10 ms), follow it scaled by `gain` within `tolerance`; -1 when none does.
// The start may lie past the first heard frames: the show moves a clip that
// it finds off its time while it starts, and the sound moves with it.
long matching_frame(const std::vector<float>& heard, const std::vector<float>& reference, std::size_t frames,
                    double gain, double tolerance, std::size_t limit, std::size_t heard_limit) {
  constexpr std::size_t step = 480;
  for (std::size_t h = 0; h <= heard_limit && (h + frames) * 2 <= heard.size(); h += step) {
    for (std::size_t k = 0; k < limit && (k + frames) * 2 <= reference.size(); ++k) {
      std::size_t i = 0;
      while (i < frames * 2 && std::abs(heard[h * 2 + i] - gain * reference[k * 2 + i]) <= tolerance) ++i;
      if (i == frames * 2) return static_cast<long>(k);
    }
  }
  return -1;
}

}  // namespace

// A clip with sound on a playing show sounds through the audio output at the
// clip's volume (94 of 100 is -6 dB, a gain of 0.501): the output, SDL's
// file-writing driver here, holds ffmpeg's decode of the clip from near its
// start, scaled by that gain, for MP4 and MKV files.
TEST_F(program, a_clip_with_sound_on_a_playing_show_sounds_at_its_volume) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::string sound_file = folder_.file("sound.raw");
  environment_.push_back("SDL_AUDIODRIVER=disk");
  environment_.push_back("SDL_DISKAUDIOFILE=" + sound_file);
  for (const auto& [name, codec] : {std::pair{"clip.mp4", "aac"}, {"clip.mkv", "flac"}}) {
    SCOPED_TRACE(name);
    fs::remove_all(project());
    fs::remove(sound_file);
    ASSERT_NE(oxel::test::give_private_network_ports(project()), 0);
    fs::create_directories(project() + "/content");
    const std::string file = project() + "/content/" + name;
    const std::string command =
        std::string("ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=64x36:rate=25 ") +
        "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*(200*t+20*t*t)+0.3)|0.3*sin(2*PI*330*t+0.5):s=48000:d=20' -t 20 " +
        "-c:v libx264 -pix_fmt yuv420p -c:a " + codec + " '" + file + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<float> reference = oxel::test::ffmpeg_samples(file);
    ASSERT_FALSE(reference.empty());
    write_project(project(), name, 1.0, 94.0);
    if (HasFatalFailure()) return;

    const auto process = start({"-no_splash", "-no_gui"});
    const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
    ASSERT_NE(window, 0u) << process->output();
    // Bounded wait: up to 120 looks of at most 250 ms, until a second of sound was written.
    constexpr std::size_t one_second = 48000;
    std::size_t heard = 0;
    for (int look = 0; look < 120 && heard < one_second; ++look) {
      process->collect(250);
      std::ifstream in(sound_file, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::vector<float> samples(bytes.size() / sizeof(float) / 2 * 2);
      std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
      heard = oxel::test::sounding_frames(samples).size() / 2;
    }
    EXPECT_GE(heard, one_second);
    x.request_close(window);
    const auto result = process->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;

    std::ifstream in(sound_file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float) / 2 * 2);
    std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
    const std::vector<float> sound = oxel::test::sounding_frames(samples);
    // A quarter of a second from within the first three of the clip.
    const double gain = std::pow(10.0, -600.0 / 2000.0);
    EXPECT_GE(matching_frame(sound, reference, one_second / 4, gain, 2e-3 * gain, 3 * one_second, one_second), 0)
        << "heard " << sound.size() / 2 << " frames";
  }
}

namespace {

// The Shadow window's base id (its items are oxel::shadow::shadow_interface's
// panel_item offsets) and the Timeline's window and layer-row toggles.
constexpr int shadow_window_id = 120500000;
constexpr int timeline_window_id = 20000050;
constexpr int row_lock_toggle_id = 20000000 + 1098;
constexpr int row_hide_toggle_id = 20000000 + 1099;

// The lock and visible flags of the first layer of the project saved by
// Ctrl+S (the default project); false when no save came. A chord a starved
// program missed (no file after 5 s) is sent again, three times at most.
bool saved_first_layer(oxel::test::x_window_client& x, oxel::test::child_process& process, unsigned long window,
                       const std::string& project, bool& locked, bool& visible) {
  const std::string saved = project + "/config/default_save.vrx";
  fs::remove(saved);
  for (int attempt = 0; attempt < 3 && !fs::exists(saved); ++attempt) {
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 20 && !fs::exists(saved); ++look) process.collect(250);
  }
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t row = text.find("<layer>\n");
  const std::size_t lock = text.find("<lock>\n", row);
  const std::size_t shown = text.find("<visible>\n", row);
  if (row == std::string::npos || lock == std::string::npos || shown == std::string::npos) return false;
  locked = text.compare(lock, 9, "<lock>\n1\n") == 0;
  visible = text.compare(shown, 12, "<visible>\n1\n") == 0;
  return true;
}

// Alt+T and Alt+Z show the Timeline and the Shadow window. A session added
// in the Shadow window records a click on the first layer's "Hide Layer"
// toggle, a pointer move to (600, 600) and the key B between "Record" on and
// off. Then the toggle is clicked back and the layer locked, neither
// recorded; its "play" loads the project saved when recording began (the
// layer unlocked) and replays the click: the layer is hidden again.
void a_recorded_layer_hide_replays_after_the_project_loads(oxel::test::x_window_client& x,
                                                            oxel::test::child_process& process, unsigned long window,
                                                            const std::string& project, const std::string& tree_file) {
  const std::string shadows = project + "/config/Shadow";
  const auto recording = [&] {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(shadows, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      if (it->path().extension() == ".sdw") return it->path().string();
    return std::string();
  };
  // The tree once `done` holds for it (up to 40 looks 250 ms apart).
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 40 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  const auto shows = [](int id) { return [id](const oxel::test::item_tree& t) { return t.find(id) != nullptr; }; };
  const auto click = [&](const oxel::test::rectangle& r) {
    x.send_pointer(window, r.centre_x(), r.centre_y(), 1, 0);
    x.send_pointer(window, r.centre_x(), r.centre_y(), 1, 2);
  };
  EXPECT_EQ(tree_when(shows(120312001)).find(timeline_window_id), nullptr) << "the Timeline starts hidden";
  x.send_chord(window, {"Alt_L"}, "t");
  const oxel::test::item_tree timeline = tree_when(shows(row_hide_toggle_id));
  const oxel::test::shown_item* hide = timeline.find(row_hide_toggle_id);
  const oxel::test::shown_item* lock = timeline.find(row_lock_toggle_id);
  ASSERT_TRUE(hide != nullptr && lock != nullptr) << "Alt+T shows the layer rows' toggles";
  const oxel::test::rectangle hide_toggle = hide->area;
  const oxel::test::rectangle lock_toggle = lock->area;
  x.send_chord(window, {"Alt_L"}, "z");
  const oxel::test::item_tree panel = tree_when(shows(shadow_window_id + 22));
  const oxel::test::shown_item* shadow_window = panel.find(shadow_window_id, "Shadow");
  ASSERT_NE(shadow_window, nullptr) << "Alt+Z shows \"Shadow\"";
  ASSERT_FALSE(shadow_window->area.holds(hide_toggle)) << "the Shadow window leaves the toggle free";
  const oxel::test::rectangle add = panel.find(shadow_window_id + 11)->area;
  const oxel::test::rectangle record = panel.find(shadow_window_id + 6)->area;
  click(add);
  const std::string catalogue = shadows + "/save.shadow";
  const auto catalogue_has = [&](const std::string& what) {
    std::ifstream in(catalogue);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()).find(what) !=
           std::string::npos;
  };
  for (int look = 0; look < 40 && !catalogue_has("<lbl>\nSession 1\n</lbl>"); ++look) process.collect(250);
  click(record);
  for (int wait = 0; wait < 100 && recording().empty(); ++wait) process.collect(100);
  ASSERT_FALSE(recording().empty()) << "\"Record\" on starts a recording";
  click(hide_toggle);
  process.collect(300);
  x.send_pointer(window, 600, 600, 1, 1);
  x.send_key(window, "b", true);
  x.send_key(window, "b", false);
  process.collect(300);
  click(record);
  const auto indexed = [&] {
    std::ifstream in(recording());
    std::string head(12, ' ');
    in.read(head.data(), 12);
    return head == "<index_pos>\n";
  };
  for (int look = 0; look < 40 && !indexed(); ++look) process.collect(250);
  ASSERT_TRUE(indexed()) << "\"Record\" off writes the index";

  bool locked = false;
  bool visible = true;
  ASSERT_TRUE(saved_first_layer(x, process, window, project, locked, visible));
  EXPECT_FALSE(visible) << "the recorded click hid the layer";
  click(hide_toggle);
  oxel::test::wait_for_input_taken(process);
  click(lock_toggle);
  oxel::test::wait_for_input_taken(process);
  ASSERT_TRUE(saved_first_layer(x, process, window, project, locked, visible));
  EXPECT_TRUE(visible) << "the toggle clicked back";
  EXPECT_TRUE(locked) << "the layer locked";

  // The session's "play" row: the project saved at "Record" on comes back
  // (unlocked, shown) and the recorded click hides the layer again.
  const oxel::test::item_tree sessions = tree_when([](const oxel::test::item_tree& t) {
    return t.find_label("play", t.index_of(t.find(shadow_window_id + 22))) != nullptr;
  });
  const oxel::test::shown_item* play = sessions.find_label("play", sessions.index_of(sessions.find(shadow_window_id + 22)));
  ASSERT_NE(play, nullptr) << "the session's \"play\" row";
  click(play->area);
  bool replayed = false;
  for (int look = 0; look < 20 && !replayed; ++look)
    replayed = saved_first_layer(x, process, window, project, locked, visible) && !visible;
  EXPECT_TRUE(replayed) << "the replayed click hides the layer";
  EXPECT_FALSE(locked) << "the project saved when recording began was loaded";
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1280, 800), 1280, 800);
}

}  // namespace

// The start-up builds the show's timeline, colour correction, the cue editor
// and the list of shortcuts, all hidden; Alt+G, Alt+Q and Alt+T show colour
// correction, the cue editor and the timeline, and the layout saved at the
// end says so. In between a session recorded in the Shadow window replays.
TEST_F(program, start_up_builds_the_tool_windows_hidden_and_their_keys_show_them) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + project() + "/items.txt");
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  const std::string layout_file = project() + "/config/default_save.uuc";
  fs::remove(layout_file);
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.send_chord(window, {"Alt_L"}, "g");
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {"Alt_L"}, "q");
  oxel::test::wait_for_input_taken(*process);
  const std::string shadows = project() + "/config/Shadow";
  const auto find_recording = [&] {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(shadows, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      if (it->path().extension() == ".sdw") return it->path().string();
    return std::string();
  };
  a_recorded_layer_hide_replays_after_the_project_loads(x, *process, window, project(), project() + "/items.txt");
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  // The shown Color Correction window counts its histogram without a device error.
  EXPECT_EQ(result.output.find("ERROR CUDA"), std::string::npos) << result.output;

  std::ifstream in(layout_file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Workspace 0 holds the layout at the end.
  const std::size_t from = text.find("<oglui_workspace>");
  ASSERT_NE(from, std::string::npos) << text;
  const std::string layout = text.substr(from, text.find("</oglui_workspace>", from) - from);
  struct shown_case {
    const char* window;
    int id;
    int visible;
  };
  const shown_case windows[] = {
      {"Color Correction", 120312001, 1},
      {"Cue Editor", 70001, 1},
      {"Timeline", 20000050, 1},
      {"shortcut keys", 120310001, 0},
  };
  for (const shown_case& w : windows)
    EXPECT_NE(layout.find("<widget_visibility> " + std::to_string(w.id) + " " + std::to_string(w.visible) +
                          " </widget_visibility>"),
              std::string::npos)
        << w.window << " in\n" << layout;

  // The recording: its index written at the stop, the key and the pointer
  // move in its blocks, the project saved beside it, the session in the catalogue.
  const std::string recording = find_recording();
  ASSERT_FALSE(recording.empty()) << "no recording below " << shadows;
  std::ifstream recorded(recording);
  const std::string blocks((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
  EXPECT_EQ(blocks.rfind("<index_pos>\n", 0), 0u) << blocks.substr(0, 64);
  EXPECT_NE(blocks.find("<t> 4 </t>"), std::string::npos) << "a key block";
  EXPECT_NE(blocks.find("<mouse_x>\n600 </mouse_x>"), std::string::npos) << "the pointer move";
  EXPECT_NE(blocks.find("<tsim>"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(recording + ".vrx")) << "the project saved when recording began";
  std::ifstream catalogue(shadows + "/save.shadow");
  const std::string saved((std::istreambuf_iterator<char>(catalogue)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find("<lbl>\nSession 1\n</lbl>"), std::string::npos) << saved;
}

namespace {

// The recording file of one left click at (x, y) on a surface of `width` x
// `height`, as the recording engine writes it: the index position over the
// header's blanks, a press 200 ms and a release 250 ms after the start, then
// the index.
std::string one_click_recording(int x, int y, int width, int height) {
  constexpr std::size_t header_size = 4096;
  std::string blocks;
  std::ostringstream index;
  const std::pair<int, int> presses[] = {{200, oxel::oglui::mouse_action::press},
                                         {250, oxel::oglui::mouse_action::release}};
  for (const auto& [stamp, state] : presses) {
    index << "<tsim>\n<f> " << stamp << " </f>\n<s> " << header_size + blocks.size() << " </s>\n</tsim>\n";
    std::ostringstream block;
    block << "<ebb>\n<t> 2 </t>\n<ts> " << stamp << " </ts>\n<d>\n";
    oxel::oglui::write_mouse_data(block, oxel::oglui::mouse_event(x, y, width, height, oxel::oglui::mouse_button::left,
                                                                  state, 0, "", false, false, false));
    block << "\n</d>\n</ebb>\n";
    blocks += block.str();
  }
  std::string header = "<index_pos>\n" + std::to_string(header_size + blocks.size()) + "\n</index_pos>";
  header.resize(header_size - 1, ' ');
  return header + "\n" + blocks + index.str();
}

}  // namespace

// A project's recorded input lists the session "Take" in the Shadow window
// (Alt+Z) when the program starts. Its recording (written once the Timeline
// shows where the first layer's "Hide Layer" toggle is) clicks that toggle;
// the project beside it has the layer shown. The session's "play" loads that
// project and replays the click: the layer is hidden.
TEST_F(program, the_shadow_window_lists_a_recorded_session_of_the_project_and_plays_it) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::string shadows = project() + "/config/Shadow";
  oxel::shadow::shadow_manager catalogue;
  catalogue.set_label(oxel::shadow::shadow_manager::custom_key, shadows);
  oxel::shadow::shadow& custom = catalogue.get_sessions(oxel::shadow::shadow_manager::custom_key).front();
  custom.sessions.push_back(oxel::shadow::shadow_session("Take", "", oxel::shadow::shadow_manager::custom_key, 4));
  custom.select_session(0);
  const std::string recording =
      oxel::file_utils::convert_path_separators(catalogue.get_current_session_path(), false);
  ASSERT_FALSE(recording.empty());
  fs::create_directories(fs::path(recording).parent_path());
  {
    std::ofstream out(shadows + "/save.shadow");
    out << "<shadow_interface>\n<sm>\n";
    oxel::shadow::shadow_manager::write(out, catalogue);
    out << "</sm>\n</shadow_interface>\n";
  }
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 40 && !done(tree); ++look) {
      process->collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  const auto row_of = [](const oxel::test::item_tree& t, int list, const std::string& label) {
    return t.find_label(label, t.index_of(t.find(shadow_window_id + list)));
  };
  x.send_chord(window, {"Alt_L"}, "t");
  const oxel::test::item_tree timeline =
      tree_when([](const oxel::test::item_tree& t) { return t.find(row_hide_toggle_id) != nullptr; });
  ASSERT_NE(timeline.find(row_hide_toggle_id), nullptr) << "Alt+T shows the layer rows' toggles";
  const oxel::test::rectangle hide_toggle = timeline.find(row_hide_toggle_id)->area;
  x.send_chord(window, {"Alt_L"}, "z");
  const oxel::test::item_tree panel = tree_when([&](const oxel::test::item_tree& t) {
    return row_of(t, 14, "Take") != nullptr && row_of(t, 22, "play") != nullptr;
  });
  ASSERT_NE(row_of(panel, 14, "Take"), nullptr) << "the Shadow window's Sessions list holds the project's session";
  const oxel::test::shown_item* play = row_of(panel, 22, "play");
  ASSERT_NE(play, nullptr) << "the session's \"play\" row";
  ASSERT_FALSE(panel.find(shadow_window_id)->area.holds(hide_toggle)) << "the Shadow window leaves the toggle free";

  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(x.get_geometry(window, left, top, width, height));
  {
    std::ofstream out(recording, std::ios::binary);
    out << one_click_recording(hide_toggle.centre_x(), hide_toggle.centre_y(), width, height);
  }
  bool locked = false;
  bool visible = false;
  ASSERT_TRUE(saved_first_layer(x, *process, window, project(), locked, visible));
  ASSERT_TRUE(visible) << "the layer starts shown";
  // The project as it was when the take was recorded, with its side files.
  for (const char* side : oxel::shadow::shadow_session::companion_extensions)
    if (fs::exists(project() + "/config/default_save" + side))
      fs::copy_file(project() + "/config/default_save" + side, recording + side, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(fs::exists(recording + ".vrx"));

  x.send_pointer(window, play->area.centre_x(), play->area.centre_y(), 1, 0);
  x.send_pointer(window, play->area.centre_x(), play->area.centre_y(), 1, 2);
  bool replayed = false;
  for (int look = 0; look < 20 && !replayed; ++look)
    replayed = saved_first_layer(x, *process, window, project(), locked, visible) && !visible;
  EXPECT_TRUE(replayed) << "the replayed click hides the layer";

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// Alt+6 loads workspace 2; its slot holds no saved layout yet, so the
// factory layout applies and shows the Cue Editor, which starts hidden.
TEST_F(program, loading_workspace_two_shows_the_windows_of_its_factory_layout) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  const std::string layout_file = project() + "/config/default_save.uuc";
  fs::remove(layout_file);
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  // The screen above the status bar (whose local time, written by the main
  // window every frame, changes every second) until the layout's windows show.
  const std::vector<std::uint8_t> before = x.capture(0, 0, 1920, 1056);
  x.send_chord(window, {"Alt_L"}, "6");
  oxel::test::wait_for_screen_change(*process, x, 0, 0, 1920, 1056, before);
  // A window shown outside the screen is moved inside it a frame or more
  // later: the screen is let settle (bounded: 3 s, the stage's outputs may
  // never hold still) before the layout is saved.
  oxel::test::wait_for_screen_settled(*process, x, 0, 0, 1920, 1056, 12);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;

  std::ifstream in(layout_file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t from = text.find("<oglui_workspace>");
  ASSERT_NE(from, std::string::npos) << text;
  const std::string layout = text.substr(from, text.find("</oglui_workspace>", from) - from);
  struct shown_case {
    const char* window;
    int id;
    int visible;
  };
  const shown_case windows[] = {{"Cue Editor", 70001, 1}, {"Timeline", 20000050, 0}, {"File Manager", 20003000, 0}};
  for (const shown_case& w : windows)
    EXPECT_NE(layout.find("<widget_visibility> " + std::to_string(w.id) + " " + std::to_string(w.visible) +
                          " </widget_visibility>"),
              std::string::npos)
        << w.window << " in\n" << layout;
  // Its factory place (267, 767) would put its bottom 187 pixels below the
  // screen: it is moved up to end above the status bar (1080 - 16 - 500).
  EXPECT_NE(layout.find("<widget_pos> 70001 267 564 </widget_pos>"), std::string::npos)
      << "the Cue Editor at its place in the layout, inside the screen\n" << layout;
}

// Ctrl+Alt+6 saves the start-up layout, in which the Cue Editor is hidden, as
// workspace 2; View > Workspaces > Reset workspaces puts the factory layouts
// back in every slot, so Alt+6 then shows the Cue Editor at its factory place.
TEST_F(program, reset_workspaces_in_the_view_menu_replaces_a_saved_layout_by_the_factory_one) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  const std::string layout_file = project() + "/config/default_save.uuc";
  fs::remove(layout_file);
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.send_chord(window, {"Control_L", "Alt_L"}, "6");
  oxel::test::wait_for_input_taken(*process);
  // The menu bar's View button, the Workspaces entry of its menu, then the
  // last entry of that one (the bar's buttons are 120 pixels wide).
  x.send_pointer(window, 420, 8, 1, 0);
  x.send_pointer(window, 420, 8, 1, 2);
  oxel::test::wait_for_input_taken(*process);
  x.send_pointer(window, 400, 98, 1, 1);
  oxel::test::wait_for_input_taken(*process);
  x.send_pointer(window, 640, 204, 1, 0);
  x.send_pointer(window, 640, 204, 1, 2);
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {"Alt_L"}, "6");
  oxel::test::wait_for_input_taken(*process);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;

  std::ifstream in(layout_file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t from = text.find("<oglui_workspace>");
  ASSERT_NE(from, std::string::npos) << text;
  const std::string layout = text.substr(from, text.find("</oglui_workspace>", from) - from);
  // At its factory place moved up inside the screen (as above).
  for (const char* element : {"<widget_visibility> 70001 1 </widget_visibility>",
                              "<widget_pos> 70001 267 564 </widget_pos>"})
    EXPECT_NE(layout.find(element), std::string::npos) << element << " in\n" << layout;
}

namespace {

// The Show menu's keys show the show's Timeline and File Manager windows and
// the Tools menu's keys its Time Code and Rendering windows, built once at start-up from the
// show's id base. With VARELO_TEST_SHOT set the screen is written there (PPM)
// while they are shown.
// Alt+D shows the Time Code window; its "Preview" view shows the time-code
// display: the code in light digits on black.
TEST_F(program, the_time_code_window_shows_the_code_in_its_preview) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  const std::vector<std::uint8_t> before = x.capture(0, 0, 1920, 1080);
  // The box of what changed on screen is the window; in it the preview's
  // black with light digits (the window's own background is not black).
  int black = 0;
  int light = 0;
  const auto look = [&] {
    const std::vector<std::uint8_t> now = x.capture(0, 0, 1920, 1080);
    black = light = 0;
    if (now.size() != before.size()) return false;
    int left = 1920, top = 1080, right = -1, bottom = -1;
    for (int py = 0; py < 1080; ++py)
      for (int px = 0; px < 1920; ++px) {
        const std::size_t i = (static_cast<std::size_t>(py) * 1920 + px) * 3;
        if (now[i] == before[i] && now[i + 1] == before[i + 1] && now[i + 2] == before[i + 2]) continue;
        left = std::min(left, px), right = std::max(right, px), top = std::min(top, py), bottom = std::max(bottom, py);
      }
    for (int py = top; py <= bottom; ++py)
      for (int px = left; px <= right; ++px) {
        const std::size_t i = (static_cast<std::size_t>(py) * 1920 + px) * 3;
        if (now[i] == 0 && now[i + 1] == 0 && now[i + 2] == 0) ++black;
        if (now[i] > 200 && now[i + 1] > 200 && now[i + 2] > 200) ++light;
      }
    return black > 330 * 64 / 2 && light > 50;
  };
  bool shown = false;
  for (int attempt = 0; attempt < 2 && !shown; ++attempt) {
    x.send_chord(window, {"Alt_L"}, "d");
    for (int wait = 0; wait < 20 && !shown; ++wait) {
      process->collect(250);
      shown = look();
    }
  }
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  EXPECT_TRUE(shown) << black << " black and " << light << " light pixels came";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

TEST_F(program, the_show_menu_keys_show_the_timeline_and_the_file_manager) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  const std::string layout_file = project() + "/config/default_save.uuc";
  fs::remove(layout_file);
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  const std::vector<std::uint8_t> before = x.capture(0, 0, 1280, 800);
  x.send_chord(window, {"Alt_L"}, "t");
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {"Alt_L"}, "f");
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {"Alt_L"}, "d");
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {"Alt_L"}, "r");
  const std::vector<std::uint8_t> shown = oxel::test::wait_for_screen_change(*process, x, 0, 0, 1280, 800, before);
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, shown, 1280, 800);
  EXPECT_NE(before, shown) << "the windows were drawn";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;

  std::ifstream in(layout_file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t from = text.find("<oglui_workspace>");
  ASSERT_NE(from, std::string::npos) << text;
  const std::string layout = text.substr(from, text.find("</oglui_workspace>", from) - from);
  for (const int id : {20000050, 20003000, 20000070, 20001800})
    EXPECT_NE(layout.find("<widget_visibility> " + std::to_string(id) + " 1 </widget_visibility>"),
              std::string::npos)
        << id << " in\n" << layout;
}

// The row (screen y) of the middle of the Rendering dialog's "VCI" toggle:
// in the dialog's column `column`, the chosen "MP4" toggle (grey 102) right
// above the unchosen "VCI" one (grey 41), each at least 12 rows high; -1 when
// the screen shows no such pair.
int unchosen_format_row(oxel::test::x_window_client& x, int column) {
  const int height = 800;
  const std::vector<std::uint8_t> picture = x.capture(column, 0, 1, height);
  if (picture.size() != static_cast<std::size_t>(height) * 3) return -1;
  const auto grey = [&](int y, int level) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(picture[static_cast<std::size_t>(y) * 3 + c] - level) > 3) return false;
    return true;
  };
  const auto run = [&](int y, int level) {
    int n = 0;
    while (y + n < height && grey(y + n, level)) ++n;
    return n;
  };
  for (int y = 0; y < height; ++y) {
    const int chosen = run(y, 102);
    if (chosen < 12) continue;
    for (int gap = 0; gap <= 6 && y + chosen + gap < height; ++gap) {
      const int top = y + chosen + gap;
      const int unchosen = run(top, 41);
      if (unchosen >= 12) return top + unchosen / 2;
    }
    y += chosen;
  }
  return -1;
}

// The Rendering dialog that Alt+R shows takes a click on its "VCI" toggle,
// found on the screen below the chosen "MP4": the saved show then renders to
// the program's own format, into a file with its extension.
TEST_F(program, a_click_on_the_rendering_dialogs_format_is_saved_with_the_show) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const std::string saved = project() + "/config/default_save.vrx";
  const auto saved_show = [&] {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    std::ifstream in(saved);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string mp4 = "<output_video_format>\n2\n</output_video_format>";
  const std::string vci = "<output_video_format>\n1\n</output_video_format>";
  EXPECT_NE(saved_show().find(mp4), std::string::npos) << "MP4 at first";
  x.send_chord(window, {"Alt_L"}, "r");
  // The dialog opens at the left edge, under the menu bar.
  const int column = 60;
  int row = -1;
  for (int look = 0; look < 40 && row < 0; ++look) {
    process->collect(250);
    row = unchosen_format_row(x, column);
  }
  if (const char* shot = std::getenv("VARELO_TEST_SHOT"))
    x.write_ppm(shot, x.capture(0, 0, 1280, 800), 1280, 800);
  if (row < 0) {
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "the Rendering dialog shows no MP4 / VCI toggles; the program said:\n" << result.output;
  }
  std::string text;
  // A frame may pass before the dialog takes a click.
  for (int attempt = 0; attempt < 6 && text.find(vci) == std::string::npos; ++attempt) {
    x.send_pointer(window, column, row, 1, 0);
    x.send_pointer(window, column, row, 1, 2);
    x.send_pointer(window, 700, 700, 1, 1);
    oxel::test::wait_for_input_taken(*process);
    text = saved_show();
  }
  EXPECT_NE(text.find(vci), std::string::npos) << "clicked at " << column << "," << row;
  EXPECT_NE(text.find("default_render.vci"), std::string::npos);
  EXPECT_EQ(text.find("default_render.mp4"), std::string::npos);
  EXPECT_EQ(unchosen_format_row(x, column), -1) << "MP4 is no longer the chosen one";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

}  // namespace

namespace {

// The project of write_project with a second layer whose effect stack holds a
// quad transfer effect taking the clip's layer as its input. The effect is
// then stored in its second saved form ("<quad>", without name or id), which
// only a live effect turns into the current form when the project is saved.
void write_mapping_project(const std::string& project) {
  fs::create_directories(project + "/config");
  fs::create_directories(project + "/content");
  ASSERT_TRUE(write_clip(project + "/content/clip.vci"));
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::media::media item = oxel::media::media::make_named("clip.vci");
    item.create_property(oxel::media::media_property_directory);
    item.set_property_value(oxel::media::media_property_directory, static_cast<std::uint32_t>(folder_content));
    model.get_data().get_media_system().get_media_library().add_media(item);
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    oxel::show::layer* source = root->add_layer(false);
    auto clip = source->create_container(source->id, oxel::timing::time(0), oxel::show::clip_kind_media);
    clip->state.mn2 = "clip.vci";
    clip->duration = oxel::timing::time(0);
    oxel::show::layer* mapped = root->add_layer(false);
    auto effect = mapped->create_container(mapped->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    effect->duration = oxel::timing::time(0);
    effect->state.fs1 = source->id;
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(effect->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->add_fx("quad_transfer"), nullptr);
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  oxel::show::set_player_factory(nullptr);
  const std::string path = project + "/config/default_save.vrx";
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t from = text.find("<quads> 1");
  const std::size_t to = text.find(" </quads>", from);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  text.replace(from, to - from, "<quads> 1\n <quad> 0 0 1 1 0 0 0.5 1 2 </quad>\n");
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// A quad transfer effect in a layer's effect stack is made by the program
// from the saved show (in an older form) and saved back from the live effect
// when the program closes.
TEST_F(program, a_quad_transfer_effect_in_a_stack_loads_and_saves_with_the_show) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_mapping_project(project());
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save";
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  process->collect(1000);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  std::ifstream in(saved + ".vrx");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("<quad> 0 0"), std::string::npos) << "the older form is not kept as text";
  const std::size_t quad = text.find("<quad_v2>");
  ASSERT_NE(quad, std::string::npos) << text;
  const std::string record = text.substr(quad, text.find("</quad_v2>", quad) - quad);
  EXPECT_NE(record.find("<d_size> 0.5 1 </d_size>"), std::string::npos) << record;
  EXPECT_NE(record.find("<rot> 2 </rot>"), std::string::npos) << record;
  EXPECT_NE(record.find("<name>\nQ 2\n</name>"), std::string::npos) << "named by the live effect: " << record;
}

namespace {

// The box of the pixels of colour `want` (within 2 levels) in an RGB screen
// picture of `width` columns: {left, top, right, bottom}; left -1 when none.
std::array<int, 4> colour_box(const std::vector<std::uint8_t>& rgb, int width, const std::array<int, 3>& want) {
  std::array<int, 4> box{-1, -1, -1, -1};
  const int height = static_cast<int>(rgb.size() / 3) / width;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && std::abs(rgb[i + c] - want[c]) <= 2;
      if (!same) continue;
      if (box[0] < 0) box = {x, y, x, y};
      box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
  return box;
}

// A project whose show holds one selected clip, half the screen wide and
// high, in the middle; the show stands still.
void write_selected_clip_project(const std::string& project) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    oxel::show::layer* row = root->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    clip->selected = true;
    for (const auto& [id, value] : {std::pair{0, 0.5}, {1, 0.5}, {2, 0.5}, {3, 0.5}, {142, 0.0}, {143, 0.0}})
      clip->set_default_value(id, value);
    // The show's preview window, as a show saved by the program holds it.
    show.get_preview_window_manager().add_window();
    double speed = 0.0;
    oxel::show::type::show_update_event still;
    still.kind = oxel::show::type::show_update_event::set_play_speed;
    still.data = &speed;
    show.on_update_event(still);
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::show::set_player_factory(nullptr);
}

}  // namespace

// The preview window shows the output with the selected clip's gizmo; a drag
// of the gizmo's right-edge handle widens the clip, and Ctrl+Z undoes it.
// With VARELO_TEST_SHOT set the screen after the drag is written there (PPM).
TEST_F(program, the_preview_window_shows_the_gizmo_and_a_drag_resizes_the_clip_with_undo) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_selected_clip_project(project());
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  // The Show menu's key shows the preview window.
  x.send_chord(window, {"Alt_L"}, "v");
  const std::array<int, 3> orange{255, 178, 0};
  // Past the windows' fade-in: bounded wait for the gizmo.
  std::array<int, 4> before{-1, -1, -1, -1};
  for (int look = 0; look < 40 && before[0] < 0; ++look) {
    process->collect(250);
    before = colour_box(x.capture(0, 0, 1920, 1080), 1920, orange);
  }
  if (const char* shot = std::getenv("VARELO_TEST_SHOT"); shot != nullptr && before[0] < 0)
    x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  if (before[0] < 0) {
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "no gizmo on the screen; the program said:\n" << result.output;
  }
  const int width_before = before[2] - before[0];
  EXPECT_GT(width_before, 100);

  // The right-edge handle, dragged 40 pixels to the right in four steps.
  const int hx = before[2] - 3;
  const int hy = (before[1] + before[3]) / 2;
  x.send_pointer(window, hx, hy, 1, 0);
  for (int step = 1; step <= 4; ++step) x.send_pointer(window, hx + 10 * step, hy, 1, 1);
  x.send_pointer(window, hx + 40, hy, 1, 2);
  std::array<int, 4> after = before;
  for (int look = 0; look < 20 && after[2] - after[0] == width_before; ++look) {
    process->collect(250);
    after = colour_box(x.capture(0, 0, 1920, 1080), 1920, orange);
  }
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  // Both edges move: the clip grows (by twice the way of the right edge,
  // however many of the steps the program saw) and stays centred.
  EXPECT_GE(after[2] - after[0], width_before + 16);
  EXPECT_LE(after[2] - after[0], width_before + 86);
  EXPECT_NEAR((after[0] + after[2]) / 2, (before[0] + before[2]) / 2, 3);
  EXPECT_NEAR(after[3] - after[1], before[3] - before[1], 2);

  // Undo brings the clip back.
  x.send_chord(window, {"Control_L"}, "z");
  std::array<int, 4> undone = after;
  for (int look = 0; look < 20 && undone[2] - undone[0] != width_before; ++look) {
    process->collect(250);
    undone = colour_box(x.capture(0, 0, 1920, 1080), 1920, orange);
  }
  EXPECT_NEAR(undone[2] - undone[0], width_before, 2);

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {

// An effect of an FX Stack clip by name, with parameter values (parameter
// id, value).
struct stack_step {
  std::string name;
  std::vector<std::pair<int, double>> values;
  std::vector<std::pair<int, std::string>> texts = {};  // text parameters, set on the effect
};

// Adds a layer whose FX Stack clip holds a solid colour effect of the given
// colour (opaque), the effect's sliders following the clip's parameters;
// null when the effect or its parameters are missing.
oxel::show::layer* add_solid_colour_layer(oxel::show::sub_sequence& root, const std::array<double, 3>& colour) {
  oxel::show::layer* row = root.add_layer(false);
  auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
  clip->duration = oxel::timing::time(0);
  auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
  auto* entry = stack == nullptr ? nullptr : stack->add_fx("solid color");
  if (entry == nullptr || entry->fx == nullptr) return nullptr;
  clip->add_stack_fx_keyframes();
  for (int k = 0; k < 4; ++k) {
    const std::int64_t id = static_cast<std::int64_t>(entry->id) + 2 + k;
    if (clip->default_keyframes.count(id) != 1u) return nullptr;
    clip->default_keyframes[id].default_keyframe.d_value = k < 3 ? colour[static_cast<std::size_t>(k)] : 1.0;
  }
  return row;
}

// A project whose only layer holds an FX Stack clip with a solid colour
// effect of the given colour (opaque). When `then` names effects, a second
// layer's FX Stack clip runs them in order, with their parameter values, on
// the first layer's picture (both its inputs); with a `backdrop`, a layer of
// that solid colour lies below both. `fill_scene`, when given, puts the
// project's scene together before the effects are made, and `fill_screens`
// the sub-sequences of its screens. With `free_run` the effects' clip plays
// on its layer's free-running clock, so their time runs on while the show
// stands.
void write_solid_colour_project(const std::string& project, const std::array<double, 3>& colour,
                                const std::vector<stack_step>& then = {},
                                const std::optional<std::array<double, 3>>& backdrop = std::nullopt,
                                const std::function<void(oxel::sg::scene_graph&)>& fill_scene = {},
                                bool free_run = false,
                                const std::function<void(oxel::show::sequence&)>& fill_screens = {}) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    if (fill_scene) fill_scene(model.get_data().get_scene_graph());
    if (::testing::Test::HasFatalFailure()) return;
    oxel::show::sequence* shown = show.get_sequence_interface().get_current_sequence();
    if (fill_screens) {
      shown->update_screens();
      fill_screens(*shown);
      if (::testing::Test::HasFatalFailure()) return;
    }
    oxel::show::sub_sequence* root = shown->sub_sequences.front();
    if (backdrop) {
      ASSERT_NE(add_solid_colour_layer(*root, *backdrop), nullptr);
    }
    oxel::show::layer* generated = add_solid_colour_layer(*root, colour);
    ASSERT_NE(generated, nullptr);
    if (!then.empty()) {
      // The effects run in an FX Stack clip of a layer of its own, which takes
      // the generated layer as its sources; the source layer itself is
      // composited invisibly (alpha 0).
      generated->alpha = 0.0;
      oxel::show::layer* effect_row = root->add_layer(false);
      auto effect_clip =
          effect_row->create_container(effect_row->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
      effect_clip->duration = oxel::timing::time(0);
      effect_clip->state.fs1 = generated->id;
      effect_clip->state.fs2 = generated->id;
      auto* effect_stack = dynamic_cast<oxel::media::fx::stack_fx*>(effect_clip->state.fxs.get());
      ASSERT_NE(effect_stack, nullptr);
      std::vector<int> base_ids;
      for (const stack_step& step : then) {
        auto* added = effect_stack->add_fx(step.name);
        ASSERT_NE(added, nullptr);
        ASSERT_NE(added->fx, nullptr) << step.name;
        for (const auto& [parameter, text] : step.texts) added->fx->set_parameter_string(parameter, text, false);
        base_ids.push_back(added->id);
      }
      effect_clip->add_stack_fx_keyframes();
      for (std::size_t k = 0; k < then.size(); ++k)
        for (const auto& [parameter, value] : then[k].values) {
          const std::int64_t id = static_cast<std::int64_t>(base_ids[k]) + parameter;
          ASSERT_EQ(effect_clip->default_keyframes.count(id), 1u) << then[k].name << " parameter " << parameter;
          effect_clip->default_keyframes[id].default_keyframe.d_value = value;
        }
      if (free_run) effect_clip->set_default_value(9, 1.0);
    }
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  oxel::show::set_player_factory(nullptr);
}

}  // namespace

// An FX Stack clip draws its chain of effects on the output: a solid colour
// generator fills the screen with its colour.
TEST_F(program, an_fx_stack_clip_shows_its_generated_picture_on_the_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::array<double, 3> colour{0.2, 0.6, 0.4};
  write_solid_colour_project(project(), colour);
  if (HasFatalFailure()) return;
  const std::array<int, 3> expected{51, 153, 102};
  const auto result = run_until_output_shows(x, expected);
  if (HasFatalFailure()) return;
}

namespace {

// The graph manager's element in a saved project, from its opening tag to
// its closing one; empty when the project holds none.
std::string saved_graph_manager(const std::string& path) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string open = "<graph_manager>\n<graph_collection>\n";
  const std::size_t from = text.find(open);
  if (from == std::string::npos) return {};
  const std::size_t to = text.find("</next_graph_id>\n</graph_manager>\n", from);
  return to == std::string::npos ? std::string() : text.substr(from, to - from);
}

// A project of two layers: a solid colour, composited invisibly, and above it
// an FX Graph clip whose graph passes that layer's picture from a "Texture
// Source" to a "Texture Output".
void write_graph_clip_project(const std::string& project, const std::array<double, 3>& colour) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::graph::register_graph_module_types();
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    oxel::show::layer* generated = add_solid_colour_layer(*root, colour);
    ASSERT_NE(generated, nullptr);
    generated->alpha = 0.0;
    auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
    graphs.clear();
    oxel::graph::graph* g = graphs.create_graph();
    g->set_name("Pass the picture");
    oxel::graph::graph_module* source =
        oxel::graph::graph_manager::create_graph_module(*g, oxel::graph::graph_module::texture_source_type, "");
    oxel::graph::graph_module* out =
        oxel::graph::graph_manager::create_graph_module(*g, oxel::graph::graph_module::texture_output_type, "");
    // Where the FX Graph editor centres a graph read with the show, so that the
    // text reads back unchanged: the project keeps the editor at 320 x 320,
    // whose view is 320 x 214 under the editor's rows (top module at (160, 97)).
    source->set_position(160, 97);
    out->set_position(160, 157);
    ASSERT_NE(g->connect(source->get_module_id(), 0, out->get_module_id(), 0), nullptr);
    oxel::show::layer* played = root->add_layer(false);
    auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
    clip->duration = oxel::timing::time(0);
    clip->state.fxts.fxtid = g->get_id();
    clip->state.fxts.fxtsrcs = {{source->get_module_id(), generated->id}};
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
    graphs.clear();
  }
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  oxel::show::set_player_factory(nullptr);
}

}  // namespace

// An FX Graph clip shows its graph's picture on its layer, and the project
// keeps the graph in the graph manager's element through a load and a save.
TEST_F(program, a_graph_clip_shows_the_picture_its_texture_source_passes_to_its_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_graph_clip_project(project(), {0.2, 0.6, 0.4});
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save.vrx";
  const std::string written = saved_graph_manager(saved);
  ASSERT_NE(written.find("<name>\nPass the picture\n</name>"), std::string::npos) << written;
  // Saved again on close: the text read back is the program's own.
  fs::last_write_time(saved, fs::last_write_time(saved) - std::chrono::hours(1));
  const auto before = fs::last_write_time(saved);
  run_until_output_shows(x, {51, 153, 102});
  if (HasFatalFailure()) return;
  EXPECT_NE(fs::last_write_time(saved), before) << "the project is saved on close";
  EXPECT_EQ(saved_graph_manager(saved), written) << "the graphs read back to the same text";
}

namespace {

// A project whose FX Graph clip plays "content/clip.vci" (the four flat
// frames of write_clip) in a "Video" module, looping at speed 1, into a
// "Texture Output".
void write_video_graph_project(const std::string& project) {
  fs::create_directories(project + "/config");
  fs::create_directories(project + "/content");
  ASSERT_TRUE(write_clip(project + "/content/clip.vci"));
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::graph::register_graph_module_types();
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
    graphs.clear();
    oxel::graph::graph* g = graphs.create_graph();
    g->set_name("Play a clip");
    oxel::graph::graph_module* video = oxel::graph::graph_manager::create_graph_module(*g, 53, "");
    oxel::graph::graph_module* out =
        oxel::graph::graph_manager::create_graph_module(*g, oxel::graph::graph_module::texture_output_type, "");
    ASSERT_TRUE(video != nullptr && out != nullptr);
    video->set_position(160, 97);
    out->set_position(160, 157);
    video->get_auto_parameter_text(0)->text = "clip.vci";
    video->get_auto_parameter_float(2)->value = 1.0f;
    ASSERT_NE(g->connect(video->get_module_id(), 0, out->get_module_id(), 0), nullptr);
    oxel::show::layer* played = root->add_layer(false);
    auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
    clip->duration = oxel::timing::time(0);
    clip->state.fxts.fxtid = g->get_id();
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
    graphs.clear();
  }
  oxel::show::set_player_factory(nullptr);
}

}  // namespace

// A "Video" module in an FX Graph clip plays its file on the output: the
// screen shows the clip's frames, one after the other.
TEST_F(program, a_graph_clip_plays_a_video_module_s_clip_on_the_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_video_graph_project(project());
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << "no main window: " << process->output();
  // The frame the screen shows, -1 while it shows none of them.
  const auto frame_shown = [&](std::string& seen) {
    for (int n = 0; n < 4; ++n)
      if (screen_shows(x, window, clip_colour(n), seen)) return n;
    return -1;
  };
  std::string seen;
  int first = -1;
  for (int look = 0; look < 120 && first < 0; ++look) {
    process->collect(250);
    first = frame_shown(seen);
  }
  EXPECT_GE(first, 0) << "the screen shows " << seen;
  int later = first;
  for (int look = 0; look < 120 && first >= 0 && later == first; ++look) {
    process->collect(100);
    const int now = frame_shown(seen);
    if (now >= 0) later = now;
  }
  EXPECT_NE(later, first) << "the clip plays on: the screen shows " << seen;
  x.request_close(window);
  const oxel::test::process_result result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("graph_video file open :content/clip.vci - success"), std::string::npos)
      << result.output;
}

namespace {

// A project whose FX Graph clip plays a particle graph: a "Particle Class" of
// white opaque particles feeds an "Emitter", whose births a "Sphere Locator"
// places in a small sphere at the origin, drawn by a "Point Renderer"
// through the scene's camera (named by a "Virtual Camera (Ref)") into a
// "Texture Output".
void write_particle_graph_project(const std::string& project) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::graph::register_graph_module_types();
  oxel::physics::particle::register_particle_modules();
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::sg::primitive* camera = model.get_data().get_scene_graph().add_primitive("Virtual Camera", nullptr);
    ASSERT_NE(camera, nullptr);
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
    graphs.clear();
    oxel::graph::graph* g = graphs.create_graph();
    g->set_name("Particles");
    namespace pp = oxel::physics::particle;
    const auto add = [&](int type, int y) {
      oxel::graph::graph_module* m = oxel::graph::graph_manager::create_graph_module(*g, type, "");
      // Where the FX Graph editor's view centres a graph read with the show:
      // the project keeps the editor at 320 x 320, its view 320 x 214.
      m->set_position(160, y);
      return m;
    };
    auto* rules = dynamic_cast<pp::particle_emit_rules_module*>(add(pp::particle_module_type::emit_rules, 97));
    auto* emitter = dynamic_cast<pp::particle_emitter*>(add(pp::particle_module_type::emitter, 157));
    auto* sphere = dynamic_cast<pp::particle_sphere_locator*>(add(pp::particle_module_type::sphere_locator, 217));
    auto* gravity = dynamic_cast<pp::particle_gravity_force*>(add(pp::particle_module_type::gravity_force, 247));
    auto* points = dynamic_cast<pp::particle_point_renderer*>(add(pp::particle_module_type::point_renderer, 277));
    oxel::graph::graph_module* lens = add(93, 337);
    oxel::graph::graph_module* out = add(oxel::graph::graph_module::texture_output_type, 397);
    ASSERT_TRUE(rules && emitter && sphere && gravity && points && lens && out);
    rules->rules.color = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, cuda_kernels::interpolation_none, 1};
    rules->rules.alpha = {1, 1, 1, cuda_kernels::interpolation_none, 1};
    // Born at rest in the sphere, then falling slowly.
    rules->rules.velocity[0] = rules->rules.velocity[1] = 0.0f;
    gravity->gravity_force = {0.0f, -0.1f, 0.0f};
    emitter->pool_size = 2000;
    emitter->rate = 2000;
    sphere->radius = 0.25f;
    points->point_size = 3;
    for (oxel::graph::graph_module* m : std::initializer_list<oxel::graph::graph_module*>{rules, emitter, sphere, gravity,
                                                                                      points})
      m->update_all_parameters();
    lens->get_auto_parameter_selection(0)->value = camera->get_id();
    struct link_ends {
      oxel::graph::graph_module* from;
      int out_slot;
      oxel::graph::graph_module* to;
      int in_slot;
    };
    for (const link_ends& l : {link_ends{rules, 0, emitter, 0}, link_ends{emitter, 1000001, sphere, 1000000},
                               link_ends{sphere, 1000001, gravity, 1000000},
                               link_ends{gravity, 1000001, points, 1000000}, link_ends{lens, 0, points, 2},
                               link_ends{points, 1, out, 0}})
      ASSERT_NE(g->connect(l.from->get_module_id(), l.out_slot, l.to->get_module_id(), l.in_slot), nullptr);
    oxel::show::layer* played = root->add_layer(false);
    auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
    clip->duration = oxel::timing::time(0);
    clip->state.fxts.fxtid = g->get_id();
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
    graphs.clear();
  }
  oxel::show::set_player_factory(nullptr);
}

}  // namespace

// A particle graph played by an FX Graph clip draws its particles on the
// output, where the camera sees the locator's sphere and below it, and a
// gravity force makes them fall; the project saved on close holds the
// modules and reads back to the same text.
TEST_F(program, a_graph_clip_draws_its_particle_graph_through_the_scene_camera) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_particle_graph_project(project());
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save.vrx";
  const std::string written = saved_graph_manager(saved);
  for (const char* element : {"<particle_emit_rules_module>", "<particle_emitter>", "<particle_sphere_locator>",
                              "<particle_gravity_force>", "<particle_point_renderer>",
                              "<graph_virtual_camera_ref_module_type>"})
    EXPECT_NE(written.find(element), std::string::npos) << element;
  fs::last_write_time(saved, fs::last_write_time(saved) - std::chrono::hours(1));
  const auto before = fs::last_write_time(saved);
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  // Lit pixels in the middle of the output, none near its edges.
  constexpr int side = 160;
  const auto lit_in_middle = [&] {
    const std::vector<std::uint8_t> middle = x.capture(960 - side / 2, 540 - side / 2, side, side);
    int lit = 0;
    for (std::size_t k = 0; k + 2 < middle.size(); k += 3) lit += middle[k] + middle[k + 1] + middle[k + 2] > 150;
    return std::pair{lit, middle};
  };
  const auto dark_edges = [&] {
    for (const auto& [px, py] : {std::pair{60, 60}, std::pair{1860, 60}, std::pair{60, 1020}, std::pair{1860, 1020},
                                 std::pair{960, 30}, std::pair{960, 1050}, std::pair{30, 540}, std::pair{1890, 540}}) {
      const std::vector<std::uint8_t> p = x.capture(px, py, 1, 1);
      if (p.size() != 3u || p[0] + p[1] + p[2] > 30) return false;
    }
    return true;
  };
  std::vector<std::uint8_t> first;
  bool shown = false;
  for (int look = 0; look < 120 && !shown; ++look) {
    process->collect(250);
    x.raise(window);
    const auto [lit, middle] = lit_in_middle();
    shown = lit > 20 && dark_edges();
    if (shown) first = middle;
  }
  EXPECT_TRUE(shown) << "no particles in the middle of the output";
  bool moved = false;
  for (int look = 0; shown && look < 40 && !moved; ++look) {
    process->collect(250);
    moved = lit_in_middle().second != first;
  }
  EXPECT_TRUE(moved) << "the particles stand still";
  // The centre of the lit pixels in the column under the sphere goes down.
  const auto lit_centre_row = [&] {
    constexpr int top = 300;
    const std::vector<std::uint8_t> column = x.capture(960 - side / 2, top, side, 1080 - top);
    double rows = 0.0;
    int lit = 0;
    for (std::size_t k = 0; k + 2 < column.size(); k += 3)
      if (column[k] + column[k + 1] + column[k + 2] > 150) {
        rows += static_cast<double>(top + static_cast<int>(k / 3 / side));
        ++lit;
      }
    return lit > 20 ? rows / lit : 0.0;
  };
  const double first_row = lit_centre_row();
  bool fell = false;
  for (int look = 0; shown && look < 40 && !fell; ++look) {
    process->collect(250);
    fell = first_row > 0.0 && lit_centre_row() > first_row + 15.0;
  }
  EXPECT_TRUE(fell) << "the lit pixels do not fall from row " << first_row;
  // No lit pixel beside or above the sphere's picture: they only fall.
  const std::vector<std::uint8_t> screen = x.capture(0, 0, 1920, 1080);
  int outside = 0;
  for (std::size_t k = 0; k + 2 < screen.size(); k += 3) {
    const int px = static_cast<int>(k / 3 % 1920);
    const int py = static_cast<int>(k / 3 / 1920);
    if (screen[k] + screen[k + 1] + screen[k + 2] > 150 && (std::abs(px - 960) > 240 || py < 540 - 240)) ++outside;
  }
  EXPECT_EQ(outside, 0) << "lit pixels beside or above the sphere's picture";
  if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
    oxel::test::x_window_client::write_ppm(path, x.capture(0, 0, 1920, 1080), 1920, 1080);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(fs::last_write_time(saved), before) << "the project is saved on close";
  EXPECT_EQ(saved_graph_manager(saved), written) << "the graphs read back to the same text";
}

namespace {

// A project whose FX Graph clip plays a graph that draws one "Blob" at a
// scene point through a "Blob Renderer" looking through the scene's camera
// (named by a "Virtual Camera (Ref)") into its "Texture Output". `expected`
// gets where the camera's own GL view puts the point on a 1920 x 1080 output.
void write_blob_graph_project(const std::string& project, std::array<double, 2>& expected) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::graph::register_graph_module_types();
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    auto* camera = dynamic_cast<oxel::sg::virtual_camera*>(
        model.get_data().get_scene_graph().add_primitive("Virtual Camera", nullptr));
    ASSERT_NE(camera, nullptr);
    const std::array<double, 4> point{0.4, 0.25, 0.0, 1.0};
    {
      const auto [width, height] = camera->get_projector_resolution();
      ASSERT_GT(height, 0);
      camera->push_gl_view(static_cast<double>(width) / height);
      double modelview[16];
      double projection[16];
      glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
      glGetDoublev(GL_PROJECTION_MATRIX, projection);
      camera->pop_gl_view();
      std::array<double, 4> eye{};
      std::array<double, 4> clip{};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) eye[i] += modelview[j * 4 + i] * point[j];
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) clip[i] += projection[j * 4 + i] * eye[j];
      ASSERT_GT(clip[3], 0.0) << "the point is in front of the camera";
      expected = {(clip[0] / clip[3] + 1.0) / 2.0 * 1920.0, (1.0 - (clip[1] / clip[3] + 1.0) / 2.0) * 1080.0};
    }
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
    graphs.clear();
    oxel::graph::graph* g = graphs.create_graph();
    g->set_name("One blob");
    using oxel::graph::graph_manager;
    oxel::graph::graph_module* blob = graph_manager::create_graph_module(*g, 56, "");
    ASSERT_NE(blob, nullptr);
    blob->get_auto_parameter_float3(1)->value = {static_cast<float>(point[0]), static_cast<float>(point[1]),
                                                 static_cast<float>(point[2])};
    oxel::graph::graph_module* renderer = graph_manager::create_graph_module(*g, 60, "");
    oxel::graph::graph_module* lens = graph_manager::create_graph_module(*g, 93, "");
    ASSERT_TRUE(renderer != nullptr && lens != nullptr);
    lens->get_auto_parameter_selection(0)->value = camera->get_id();
    oxel::graph::graph_module* out =
        graph_manager::create_graph_module(*g, oxel::graph::graph_module::texture_output_type, "");
    ASSERT_NE(g->connect(blob->get_module_id(), 0, renderer->get_module_id(), 0), nullptr);
    ASSERT_NE(g->connect(lens->get_module_id(), 0, renderer->get_module_id(), 1), nullptr);
    ASSERT_NE(g->connect(renderer->get_module_id(), 2, out->get_module_id(), 0), nullptr);
    oxel::show::layer* played = root->add_layer(false);
    auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
    clip->duration = oxel::timing::time(0);
    clip->state.fxts.fxtid = g->get_id();
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
    graphs.clear();
  }
  oxel::show::set_player_factory(nullptr);
}

}  // namespace

// A graph's blobs reach its layer through the scene's camera: the
// renderer's white point stands where the camera sees the blob's scene
// point (within two pixels on the output), black far from it.
TEST_F(program, a_graph_clip_shows_the_blob_its_graph_renders_where_the_scene_camera_sees_it) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  std::array<double, 2> expected{};
  write_blob_graph_project(project(), expected);
  if (HasFatalFailure()) return;
  ASSERT_GT(std::hypot(expected[0] - 960.0, expected[1] - 540.0), 60.0) << "the point is off the picture's centre";
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << "no main window: " << process->output();
  // The centre of the white pixels in a square around where the point belongs.
  constexpr int side = 80;
  const int left = static_cast<int>(expected[0]) - side / 2;
  const int top = static_cast<int>(expected[1]) - side / 2;
  double cx = 0.0;
  double cy = 0.0;
  int white = 0;
  std::string around;
  bool shown = false;
  for (int look = 0; look < 120 && !shown; ++look) {
    process->collect(250);
    x.raise(window);
    const std::vector<std::uint8_t> square = x.capture(left, top, side, side);
    cx = cy = 0.0;
    white = 0;
    for (std::size_t k = 0; k + 2 < square.size(); k += 3)
      if (square[k] + square[k + 1] + square[k + 2] > 600) {
        cx += static_cast<double>(left + static_cast<int>(k / 3 % side)) + 0.5;
        cy += static_cast<double>(top + static_cast<int>(k / 3 / side)) + 0.5;
        ++white;
      }
    if (white > 0) {
      cx /= white;
      cy /= white;
    }
    const bool black = screen_shows(x, window, {0, 0, 0}, around, {{5, 5}, {1914, 1074}, {960, 540}});
    shown = black && white > 150 && std::abs(cx - expected[0]) <= 2.0 && std::abs(cy - expected[1]) <= 2.0;
  }
  EXPECT_TRUE(shown) << white << " white pixels centred at (" << cx << ", " << cy << "), expected (" << expected[0]
                     << ", " << expected[1] << "); elsewhere " << around;
  x.request_close(window);
  const oxel::test::process_result result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

namespace {

// A second graph, "Blob Preview": a "Blob" at a point beside a "Blob
// Renderer", not yet linked.
void add_unlinked_blob_graph(oxel::graph::graph_manager& graphs) {
  oxel::graph::graph* g = graphs.create_graph();
  g->set_name("Blob Preview");
  using oxel::graph::graph_manager;
  oxel::graph::graph_module* blob = graph_manager::create_graph_module(*g, 56, "");
  oxel::graph::graph_module* renderer = graph_manager::create_graph_module(*g, 60, "");
  ASSERT_TRUE(blob != nullptr && renderer != nullptr);
  blob->get_auto_parameter_float3(1)->value = {0.2f, 0.45f, 0.0f};
  blob->set_position(100, 40);
  renderer->set_position(100, 140);
}

// The FX Graph window's 3D preview draws what a selected "Blob Renderer"
// takes in: the "Blob Preview" row shows that graph, P shows the preview, a
// drag links the "Blob" to the renderer, "Preview 3D" gives the grey 3D view
// (nothing previewed, nothing white) and a click on the renderer's box
// previews it: its blob is drawn as a white point in the view.
void the_graph_preview_shows_a_renderer_s_blobs_in_3d(oxel::test::x_window_client& x,
                                                       oxel::test::child_process& process, unsigned long window) {
  const auto click = [&](int at_x, int at_y) {
    x.send_pointer(window, at_x, at_y, 1, 0);
    x.send_pointer(window, at_x, at_y, 1, 2);
  };
  // Pixels of the area whose channels are all within 12 of (r, g, b).
  const auto count = [&](int left, int top, int width, int height, int r, int g, int b) {
    const std::vector<std::uint8_t> rgb = x.capture(left, top, width, height);
    int n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
      n += std::abs(rgb[i] - r) <= 12 && std::abs(rgb[i + 1] - g) <= 12 && std::abs(rgb[i + 2] - b) <= 12;
    return n;
  };
  // The step again (at most three times) until `done`, each waited for up to 2.5 s.
  const auto until = [&](const std::function<void()>& step, const std::function<bool()>& done) {
    bool held = done();
    for (int attempt = 0; attempt < 3 && !held; ++attempt) {
      step();
      for (int look = 0; look < 10 && !held; ++look) {
        process.collect(250);
        held = done();
      }
    }
    return held;
  };
  // The view's part that the editor window leaves visible, and the blob's slot colour.
  const auto view_grey = [&] { return count(485, 401, 230, 30, 51, 51, 51); };
  const auto view_white = [&] { return count(485, 401, 230, 30, 255, 255, 255); };
  const auto blob_orange = [&](int top, int height) { return count(600, top, 40, height, 255, 128, 64); };
  ASSERT_TRUE(until([&] { click(180, 156); }, [&] { return blob_orange(205, 100) > 10; }))
      << "the row shows the blob graph";
  const auto mode_choice_shown = [&] { return count(420, 379, 110, 9, 255, 255, 255) > 100; };
  ASSERT_TRUE(until([&] { x.send_chord(window, {}, "p"); }, mode_choice_shown)) << "P shows the preview's mode choice";
  ASSERT_TRUE(until(
      [&] {
        x.send_pointer(window, 619, 221, 1, 0);
        for (int step = 1; step <= 4; ++step) x.send_pointer(window, 619, 221 + 15 * step, 1, 1);
        x.send_pointer(window, 619, 296, 1, 2);
      },
      [&] { return blob_orange(240, 40) > 20; }))
      << "the drag links the blob to the renderer";
  ASSERT_TRUE(until(
      [&] {
        click(475, 383);
        oxel::test::wait_for_input_taken(process);
        click(455, 430);  // "Preview 3D"
      },
      [&] { return view_grey() > 3000; }))
      << "the 3D view shows";
  EXPECT_EQ(view_white(), 0) << "no module previewed, no blob drawn";
  EXPECT_TRUE(until([&] { click(655, 309); }, [&] { return view_white() > 150; }))
      << "the selected renderer's blob: " << view_white() << " white pixels";
}

// A project whose graph `name` holds three modules of the types given, at
// (100, 40), (60, 120) and (140, 200), `links` drawn between them (module
// index, output, module index, input) and `set_up` applied to them, and whose
// graph editor was saved 500 x 400.
struct graph_link {
  int from, output, to, input;
};
void write_three_module_graph_project(const std::string& project, const std::string& name,
                                      const std::array<int, 3>& types, const std::vector<graph_link>& links,
                                      const std::function<void(oxel::graph::graph_module**)>& set_up = {}) {
  fs::create_directories(project + "/config");
  oxel::graph::register_graph_module_types();
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
    graphs.clear();
    oxel::graph::graph* g = graphs.create_graph();
    g->set_name(name);
    using oxel::graph::graph_manager;
    oxel::graph::graph_module* modules[3] = {};
    const std::array<std::array<int, 2>, 3> places = {{{100, 40}, {60, 120}, {140, 200}}};
    for (std::size_t i = 0; i < 3; ++i) {
      modules[i] = graph_manager::create_graph_module(*g, types[i], "");
      ASSERT_NE(modules[i], nullptr) << "module type " << types[i];
      modules[i]->set_position(places[i][0], places[i][1]);
    }
    for (const graph_link& l : links)
      ASSERT_NE(g->connect(modules[l.from]->get_module_id(), l.output, modules[l.to]->get_module_id(), l.input), nullptr);
    if (set_up) set_up(modules);
    add_unlinked_blob_graph(graphs);
    graphs.select_graph_by_id(g->get_id());
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
    graphs.clear();
  }
  const std::string file = project + "/config/default_save.vrx";
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string unsized = "<graph_interface>\n<graph_size>\n320 320\n</graph_size>";
  const std::size_t at = text.find(unsized);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, unsized.size(), "<graph_interface>\n<graph_size>\n500 400\n</graph_size>");
  std::ofstream(file) << text;
}

// The FX Graph view's pixels on the screen: yellow where "Numeric" slots and
// links are drawn, or light where boxes are.
int graph_view_pixels(oxel::test::x_window_client& x, bool yellow) {
  const std::vector<std::uint8_t> rgb = x.capture(362, 57, 500, 340);
  int n = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    n += yellow ? (rgb[i] > 150 && rgb[i + 1] > 150 && rgb[i + 2] < 90)
                : (rgb[i] > 60 && rgb[i + 1] > 60 && rgb[i + 2] > 60);
  return n;
}

// Alt+X (given again once when a busy program missed it) until the view shows
// the loaded graph's slots and boxes; false when it never does.
bool show_graph_editor(oxel::test::x_window_client& x, oxel::test::child_process& process, unsigned long window) {
  const int yellow_before = graph_view_pixels(x, true);
  bool drawn = false;
  for (int attempt = 0; attempt < 2 && !drawn; ++attempt) {
    x.send_chord(window, {"Alt_L"}, "x");
    for (int look = 0; look < 20 && !drawn; ++look) {
      process.collect(250);
      drawn = graph_view_pixels(x, true) > yellow_before + 40 && graph_view_pixels(x, false) > 400;
    }
  }
  return drawn;
}

// How far the editor's view shows the three-module graph from where the
// points below were taken (its "Numeric (float)" box at 612, 194, the view
// at the canvas's corner): opened, the view comes onto the graph when it
// fits there. Waits (bounded: 10 s) for the box in the item tree; 0, 0
// without it.
std::array<int, 2> graph_view_shift(oxel::test::child_process& process, const std::string& tree_file) {
  constexpr int box_type = 1000;
  const auto numeric_box = [](const oxel::test::item_tree& t) -> const oxel::test::shown_item* {
    for (const oxel::test::shown_item& it : t.items())
      if (it.type == box_type && it.label == "Numeric (float)") return &it;
    return nullptr;
  };
  const oxel::test::item_tree tree = oxel::test::wait_for_tree_file(
      process, tree_file, 10000, [&](const oxel::test::item_tree& t) { return numeric_box(t) != nullptr; });
  const oxel::test::shown_item* box = numeric_box(tree);
  if (box == nullptr) return {0, 0};
  return {box->area.x - 612, box->area.y - 194};
}

// A project whose graph chains three modules, a value into two "+".
void write_linked_graph_project(const std::string& project) {
  write_three_module_graph_project(project, "Chain", {5, 30, 30}, {{0, 0, 1, 0}, {1, 2, 2, 1}});
}

}  // namespace

// Alt+X shows the loaded graph in the FX Graph window's editor: its boxes and
// the curves of its links, in the slots' "Numeric" yellow, on the view that
// is otherwise dark; the editor window opens at its saved size and the
// project saved on close keeps it.
TEST_F(program, the_graph_editor_draws_the_loaded_graph_at_the_saved_window_size) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_linked_graph_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = folder_.file("items.txt");
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const auto count = [&](bool yellow) { return graph_view_pixels(x, yellow); };
  const int yellow_before = count(true);
  const bool drawn = show_graph_editor(x, *process, window);
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1280, 1024), 1280, 1024);
  EXPECT_TRUE(drawn) << "yellow " << count(true) << " (before " << yellow_before << "), light " << count(false);
  // The points below follow the view.
  const auto [dx, dy] = graph_view_shift(*process, tree_file);

  // The view's events reach the editor through the show's handlers: the
  // context menu shows a parameter's slot, a click on the box of "+" selects it, an arrow key moves it on the ten grid,
  // D switches its pass-through, a drag links two slots, Ctrl+D duplicates
  // it and Ctrl+Z takes the duplicate back. Each step is read from the project that Ctrl+S saves.
  const std::string saved = project() + "/config/default_save.vrx";
  const auto saved_text = [&] {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    process->collect(100);
    std::ifstream file(saved);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  };
  // Pass-through, x, y and selection of each module of that name, in order.
  const auto records = [](const std::string& text, const std::string& name) {
    std::vector<std::array<int, 4>> found;
    const std::string head = "<module_name>\n" + name + "\n</module_name>\n<pass_through>\n";
    for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
      std::array<int, 4> r{-1, -1, -1, -1};
      std::string tag;
      std::istringstream in(text.substr(at + head.size(), 200));
      in >> r[0] >> tag >> tag >> r[1] >> r[2] >> tag >> tag >> r[3];
      found.push_back(r);
    }
    return found;
  };
  // The node's context menu: "Exposed Parameters" lists the parameter
  // "Float" of "Numeric (float)"; choosing it shows the parameter's slot.
  const auto float_slot_shown = [](const std::string& text) {
    const std::size_t at = text.find("<module_name>\nNumeric (float)\n</module_name>");
    if (at == std::string::npos) return false;
    const std::size_t slot = text.find("<slot_iter>\n<id>\n1000000000\n</id>\n<visibility>\n1\n", at);
    return slot < text.find("</graph_module>", at);
  };
  bool exposed = float_slot_shown(saved_text());
  EXPECT_FALSE(exposed) << "a parameter's slot starts hidden";
  for (int attempt = 0; attempt < 3 && !exposed; ++attempt) {
    x.send_pointer(window, 658 + dx, 209 + dy, 3, 0);
    x.send_pointer(window, 658 + dx, 209 + dy, 3, 2);
    oxel::test::wait_for_input_taken(*process);
    x.send_pointer(window, 720 + dx, 245 + dy, 0, 1);  // "Exposed Parameters"
    oxel::test::wait_for_input_taken(*process);
    x.send_pointer(window, 848 + dx, 245 + dy, 1, 0);  // "Float"
    x.send_pointer(window, 848 + dx, 245 + dy, 1, 2);
    oxel::test::wait_for_input_taken(*process);
    exposed = float_slot_shown(saved_text());
  }
  EXPECT_TRUE(exposed) << "the menu's toggle shows the parameter's slot";
  const auto snapped = [](int v) { return v - v % 10; };
  const std::string moved = "+";
  std::vector<std::array<int, 4>> seen;
  for (int attempt = 0; attempt < 3; ++attempt) {
    x.send_pointer(window, 630 + dx, 289 + dy, 1, 0);
    x.send_pointer(window, 630 + dx, 289 + dy, 1, 2);
    oxel::test::wait_for_input_taken(*process);
    seen = records(saved_text(), moved);
    if (seen.size() == 1 && seen[0][3] == 1) break;
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0][3], 1) << "the click selected it";
  EXPECT_EQ(records(saved_text(), "Numeric (float)").at(0)[3], 0);
  const std::array<int, 4> clicked = seen[0];
  // A key that had no effect on a loaded machine is given again.
  const auto press_until = [&](const std::vector<std::string>& modifiers, const std::string& key,
                               const std::function<bool(const std::vector<std::array<int, 4>>&)>& done) {
    std::vector<std::array<int, 4>> now = records(saved_text(), moved);
    for (int attempt = 0; attempt < 3 && !done(now); ++attempt) {
      x.send_chord(window, modifiers, key);
      oxel::test::wait_for_input_taken(*process);
      now = records(saved_text(), moved);
    }
    return now;
  };
  seen = press_until({}, "Right", [&](const auto& r) { return r.size() == 1 && r[0][1] != clicked[1]; });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0][1], snapped(clicked[1] + 10)) << "Right moves it one step on the ten grid";
  EXPECT_EQ(seen[0][2], snapped(clicked[2]));
  seen = press_until({}, "d", [](const auto& r) { return r.size() == 1 && r[0][0] == 1; });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0][0], 1) << "D switches pass-through on";
  // A drag from the output of "Numeric (float)" to the free second input of
  // "+", where the arrow key moved it, links them; Ctrl+Z takes the link
  // back and Ctrl+Y makes it again.
  const auto link_count = [](const std::string& text) {
    int n = 0;
    for (std::size_t at = text.find("<module_link_iter>"); at != std::string::npos;
         at = text.find("<module_link_iter>", at + 1))
      ++n;
    return n;
  };
  const int to_x = 598 + dx + seen[0][1] - clicked[1];
  const int to_y = 277 + dy + seen[0][2] - clicked[2];
  int links = link_count(saved_text());
  ASSERT_EQ(links, 2);
  for (int attempt = 0; attempt < 3 && links == 2; ++attempt) {
    const int from_x = 618 + dx, from_y = 221 + dy;
    x.send_pointer(window, from_x, from_y, 1, 0);
    for (int step = 1; step <= 4; ++step)
      x.send_pointer(window, from_x + (to_x - from_x) * step / 5, from_y + (to_y - from_y) * step / 5, 1, 1);
    x.send_pointer(window, to_x, to_y, 1, 2);
    oxel::test::wait_for_input_taken(*process);
    links = link_count(saved_text());
  }
  EXPECT_EQ(links, 3) << "the drag linked the two slots";
  const auto chord_until = [&](const std::string& key, int wanted) {
    int now = link_count(saved_text());
    for (int attempt = 0; attempt < 3 && now != wanted; ++attempt) {
      x.send_chord(window, {"Control_L"}, key);
      oxel::test::wait_for_input_taken(*process);
      now = link_count(saved_text());
    }
    return now;
  };
  EXPECT_EQ(chord_until("z", 2), 2) << "Ctrl+Z removes the new link";
  EXPECT_EQ(chord_until("y", 3), 3) << "Ctrl+Y brings it back";
  seen = press_until({"Control_L"}, "d", [](const auto& r) { return r.size() == 2; });
  ASSERT_EQ(seen.size(), 2u) << "Ctrl+D duplicates the selected module";
  EXPECT_EQ(seen[1][1], seen[0][1] + 20);
  EXPECT_EQ(seen[1][0], 1) << "the clone keeps its pass-through";
  seen = press_until({"Control_L"}, "z", [](const auto& r) { return r.size() == 1; });
  EXPECT_EQ(seen.size(), 1u) << "Ctrl+Z removes the duplicate";
  the_graph_preview_shows_a_renderer_s_blobs_in_3d(x, *process, window);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  std::ifstream in(project() + "/config/default_save.vrx");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<graph_interface>\n<graph_size>\n500 400\n</graph_size>\n\n</graph_interface>\n"),
            std::string::npos)
      << "the project saved on close keeps the editor's size";
}

namespace {

// A project whose graph holds a "Numeric (float)" of 0.5 and an "Art-Net
// Output", not linked, laid out as write_linked_graph_project lays out its
// three modules (so the editor shows them at the same places).
void write_unlinked_dmx_graph_project(const std::string& project) {
  write_three_module_graph_project(project, "Dimmer", {5, 1111, 30}, {}, [](oxel::graph::graph_module** modules) {
    modules[0]->get_auto_parameter_float(0)->value = 0.5f;
  });
}

}  // namespace

// In the FX Graph window (Alt+X) a left drag from the output of "Numeric
// (float)" to the "Value" input that the "Art-Net Output" box shows links
// them, and Ctrl+S saves the link with the project.
TEST_F(program, a_drag_links_a_number_to_the_value_input_of_an_art_net_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_unlinked_dmx_graph_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = folder_.file("items.txt");
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const bool drawn = show_graph_editor(x, *process, window);
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1280, 1024), 1280, 1024);
  ASSERT_TRUE(drawn) << "the editor shows the graph's boxes and slots";
  const std::string saved = project() + "/config/default_save.vrx";
  const auto saved_text = [&] {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    process->collect(100);
    std::ifstream file(saved);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  };
  const std::string into_value = "<dst_slot_idx>\n1000000003\n</dst_slot_idx>";
  const std::string shown_value = "<slot_iter>\n<id>\n1000000003\n</id>\n<visibility>\n1\n";
  std::string text = saved_text();
  EXPECT_EQ(text.find(into_value), std::string::npos) << "no link yet";
  EXPECT_NE(text.find(shown_value), std::string::npos) << "the Value input is shown";
  // The output slot of "Numeric (float)" at the middle of its box's bottom
  // edge's first slot; the first (and only shown) input of "Art-Net Output"
  // on its box's top edge.
  const auto [dx, dy] = graph_view_shift(*process, tree_file);
  const int from_x = 618 + dx, from_y = 221 + dy, to_x = 578 + dx, to_y = 275 + dy;
  for (int attempt = 0; attempt < 3 && text.find(into_value) == std::string::npos; ++attempt) {
    x.send_pointer(window, from_x, from_y, 1, 0);
    for (int step = 1; step <= 4; ++step)
      x.send_pointer(window, from_x + (to_x - from_x) * step / 5, from_y + (to_y - from_y) * step / 5, 1, 1);
    x.send_pointer(window, to_x, to_y, 1, 2);
    oxel::test::wait_for_input_taken(*process);
    text = saved_text();
  }
  const std::size_t link = text.find(into_value);
  ASSERT_NE(link, std::string::npos) << "the drag linked the number to the Value input";
  EXPECT_NE(text.rfind("<src_slot_idx>\n0\n</src_slot_idx>", link), std::string::npos);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  std::ifstream in(saved);
  const std::string closed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(closed.find(into_value), std::string::npos) << "the project saved on close keeps the link";
}

namespace {

// The generated colour of write_generated_graph_project on its way to the
// output: "Sin~" times a "Numeric Source (float)" ("*") drives the red of
// the effect, and a "Composer" adds a second "solid color" Light Fx of
// green 0.5 over it ("Add") before "Texture Output". The source's own value
// is 0: its factor 0.75 comes from the clip's keyframe (scale_by_the_clip).
// Returns the numeric source's module id.
int scale_and_compose_the_pulse(oxel::graph::graph& g, oxel::graph::graph_module& sine,
                                oxel::media::fx::graph_light_fx_module& colour, int red_slot,
                                const oxel::graph::graph_module& out) {
  using oxel::graph::graph_manager;
  namespace fx = oxel::media::fx;
  oxel::graph::graph_module* factor = graph_manager::create_graph_module(g, 73, "");
  oxel::graph::graph_module* product = graph_manager::create_graph_module(g, 32, "");
  auto* green = dynamic_cast<fx::graph_light_fx_module*>(
      graph_manager::create_graph_module(g, fx::graph_light_fx_module::module_type, "solid color"));
  auto* composer = dynamic_cast<fx::graph_composer_module*>(
      graph_manager::create_graph_module(g, fx::graph_composer_module::type, ""));
  EXPECT_TRUE(factor != nullptr && product != nullptr && green != nullptr && composer != nullptr);
  if (factor == nullptr || product == nullptr || green == nullptr || composer == nullptr) return -1;
  for (int k = 0; k < 4; ++k) {
    green->get_auto_parameter_float(400 + k)->value = k == 1 ? 0.5f : k == 3 ? 1.0f : 0.0f;
    green->on_editable_parameter_change(400 + k);
  }
  composer->get_auto_parameter_selection(1)->value = 2;  // source 2 "Add"
  struct link_ends {
    const oxel::graph::graph_module* from;
    int out_slot;
    const oxel::graph::graph_module* to;
    int in_slot;
  };
  for (const link_ends& l : {link_ends{&sine, 0, product, 0}, link_ends{factor, 0, product, 1},
                             link_ends{product, 2, &colour, red_slot}, link_ends{&colour, 1000001, composer, 0},
                             link_ends{green, 1000001, composer, 1},
                             link_ends{composer, fx::graph_composer_module::output_slot, &out, 0}})
    EXPECT_NE(g.connect(l.from->get_module_id(), l.out_slot, l.to->get_module_id(), l.in_slot), nullptr)
        << l.from->get_module_name() << " -> " << l.to->get_module_name();
  return factor->get_module_id();
}

// The FX Graph clip keyframes the numeric source's value at 0.75, as its
// page's keyframe toggle does.
void scale_by_the_clip(oxel::show::layer_container& clip, int factor_id) {
  const std::int64_t id = oxel::show::fx_graph_parameter_base + 256 * static_cast<std::int64_t>(factor_id);
  clip.state.fxts.unlinked_sources.insert(id);
  oxel::show::parameter_entry* entry = clip.add_graph_default_keyframe(id);
  ASSERT_NE(entry, nullptr);
  entry->default_keyframe.d_value = 0.75;
}

// The graph's unconnected "Sin~" named "Spare": its period starts at 3 and a
// cue glides it toward 40 over 1000 s.
constexpr float spare_period = 3.0f;
constexpr double spare_target = 40.0;

// A "Cue" module of the generated graph started by the rising "Sin~": its
// cue holds two recorded events, the rename of the cue module itself to
// "Fired" in the FX Graph window's node panel, and a slow glide of the
// spare generator's "Period (s)" slider, which starts from the value the
// graph editor reports for the module (not from the target). The project
// saved on close shows both.
void fire_a_cue_from_the_pulse(oxel::graph::graph& g, oxel::graph::graph_module& sine) {
  oxel::graph::graph_module* starter = oxel::graph::graph_manager::create_graph_module(g, 13, "");
  ASSERT_NE(starter, nullptr);
  auto* cues = oxel::singleton<oxel::cue_interface>::get_instance();
  oxel::cue made;
  cues->new_cue(made);
  oxel::cue* fired = cues->find_cue(made.id);
  ASSERT_NE(fired, nullptr);
  oxel::cue_event_info rename;
  rename.name = "rename";
  rename.event.type = oxel::oglui::type_label;
  // The node panel's name field: the show numbers its items from 20000000,
  // its graph editor's 51000000 further on.
  rename.event.id = 20000000 + 51000000 + oxel::graph::graph_interface::module_name_offset;
  rename.event.s_value = "Fired";
  rename.event.string_id = std::to_string(g.get_id()) + " " + std::to_string(starter->get_module_id());
  fired->event_list.push_back(rename);
  oxel::graph::graph_module* spare = oxel::graph::graph_manager::create_graph_module(g, 20, "");
  ASSERT_NE(spare, nullptr);
  spare->set_module_name("Spare");
  spare->get_auto_parameter_float(0)->value = spare_period;
  oxel::cue_event_info glide;
  glide.name = "glide";
  glide.event.type = oxel::oglui::type_slider;
  glide.event.id = 20000000 + 51000000 + oxel::graph::graph_interface::parameter_editor_offset + 0;
  glide.event.d_value = spare_target;
  glide.event.string_id = std::to_string(g.get_id()) + " " + std::to_string(spare->get_module_id());
  glide.execution_time = oxel::timing::time(1e9);
  fired->event_list.push_back(glide);
  auto* choice = starter->get_auto_parameter_selection(0);
  ASSERT_NE(choice, nullptr);
  choice->value = made.id;
  choice->selected_name = made.name;
  ASSERT_NE(g.connect(sine.get_module_id(), 0, starter->get_module_id(), 0), nullptr);
}

std::array<int, 4> show_timeline_block(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                       unsigned long window, const std::vector<std::array<int, 3>>& colours);

// The FX Graph window's items as the item tree shows them: the show numbers
// its items from 20000000, its graph editor's 51000000 further on.
constexpr int graph_editor_items = 20000000 + 51000000;

// A module the user adds from the "Nodes" panel: the search typed, the row
// double-clicked (also the new module's name) and where the arrow keys take
// its box, in the graph view's coordinates.
struct module_from_the_nodes {
  const char* search;
  const char* row;
  std::array<int, 2> at;
};

// What a user does in the FX Graph window, read back through the item tree
// the program writes: each step waits (bounded) for the tree to show it and
// is given again when a starved program missed it.
class graph_editor_user {
 public:
  graph_editor_user(oxel::test::x_window_client& x, oxel::test::child_process& process, unsigned long window,
                    std::string tree_file)
      : x_(x), process_(process), window_(window), tree_file_(std::move(tree_file)) {}

  oxel::test::item_tree tree_when(const std::function<bool(const oxel::test::item_tree&)>& done, int looks = 40) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file_);
    for (int look = 0; look < looks && !done(tree); ++look) {
      process_.collect(250);
      tree = oxel::test::item_tree::read(tree_file_);
    }
    return tree;
  }
  const oxel::test::shown_item* item(const oxel::test::item_tree& tree, int offset) const {
    return tree.find(graph_editor_items + offset);
  }
  void click(int px, int py, int button = 1) {
    x_.send_pointer(window_, px, py, button, 1);
    x_.send_pointer(window_, px, py, button, 0);
    x_.send_pointer(window_, px, py, button, 2);
    process_.collect(300);
  }
  // A press at `from`, four steps of motion and the release at `to`, each
  // in a turn of the program's loop of its own.
  void drag(std::array<int, 2> from, std::array<int, 2> to) {
    // Kept, part of the input: the press and the drag's steps come a frame or so apart.
    x_.send_pointer(window_, from[0], from[1], 1, 0);
    process_.collect(200);
    for (int step = 1; step <= 4; ++step) {
      x_.send_pointer(window_, from[0] + (to[0] - from[0]) * step / 5, from[1] + (to[1] - from[1]) * step / 5, 1, 1);
      process_.collect(150);
    }
    x_.send_pointer(window_, to[0], to[1], 1, 2);
    oxel::test::wait_for_input_taken(process_);
  }
  // Where the graph view's point (vx, vy) is on the screen; (-1, -1) while
  // the view is not shown.
  std::array<int, 2> on_screen(int vx, int vy) {
    const oxel::test::item_tree tree = tree_when([&](const auto& t) { return item(t, view_offset) != nullptr; });
    const oxel::test::shown_item* view = item(tree, view_offset);
    if (view == nullptr) return {-1, -1};
    return {view->area.x + vx, view->area.y + vy};
  }
  // Alt+X shows the window with its graph view.
  bool show_window() {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file_);
    for (int attempt = 0; attempt < 2 && item(tree, view_offset) == nullptr; ++attempt) {
      x_.send_chord(window_, {"Alt_L"}, "x");
      tree = tree_when([&](const auto& t) { return item(t, view_offset) != nullptr; }, 20);
    }
    return item(tree, view_offset) != nullptr;
  }
  // Ctrl+= adds a graph, whose row starts its rename (Return keeps the
  // name); the new graph is the one the editor shows.
  bool add_graph(const std::string& name) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file_);
    for (int attempt = 0; attempt < 3 && tree.find_label(name) == nullptr; ++attempt) {
      x_.send_chord(window_, {"Control_L"}, "equal");
      oxel::test::wait_for_input_taken(process_);
      x_.send_chord(window_, {}, "Return");
      tree = tree_when([&](const auto& t) { return t.find_label(name) != nullptr; }, 12);
    }
    return tree.find_label(name) != nullptr;
  }
  // "Add Node" opens the "Nodes" panel with its search field in edit mode;
  // the typed search narrows the lists, and a double click on the module's
  // row adds it, selected, which the node panel's name shows, where the
  // program places it: on no box placed before. The arrow keys then take its
  // box from there to `m.at`.
  bool add_and_place(const module_from_the_nodes& m) {
    const auto named = [&](const oxel::test::item_tree& t) {
      const oxel::test::shown_item* name = item(t, oxel::graph::graph_interface::module_name_offset);
      return name != nullptr && name->label == m.row;
    };
    const auto visible_row = [&](const oxel::test::item_tree& t) -> const oxel::test::shown_item* {
      const oxel::test::shown_item* lists = item(t, oxel::graph::graph_interface::add_node_list_area_offset);
      if (lists == nullptr) return nullptr;
      const oxel::test::shown_item* row = t.find_label(m.row, t.index_of(lists));
      return row != nullptr && lists->client.holds(row->area) ? row : nullptr;
    };
    oxel::test::item_tree tree;
    for (int attempt = 0; attempt < 3 && !named(tree); ++attempt) {
      // The button opens the panel, or while it is open puts its search
      // field into edit mode again, the last search selected.
      tree = oxel::test::item_tree::read(tree_file_);
      const oxel::test::shown_item* add = item(tree, oxel::graph::graph_interface::add_node_button_offset);
      if (add == nullptr) continue;
      click(add->area.centre_x(), add->area.centre_y());
      tree = tree_when([&](const auto& t) {
        return item(t, oxel::graph::graph_interface::add_node_search_offset) != nullptr;
      });
      if (item(tree, oxel::graph::graph_interface::add_node_search_offset) == nullptr) continue;
      for (const char* c = m.search; *c != '\0'; ++c) {
        if (*c == '*')
          x_.send_chord(window_, {"Shift_L"}, "8");
        else
          x_.send_chord(window_, {}, *c == ' ' ? std::string("space") : std::string(1, *c));
      }
      x_.send_chord(window_, {}, "Return");
      // The lists are drawn anew some frames after the typing: the row is
      // taken where two trees a while apart agree.
      tree = tree_when([&](const auto& t) { return visible_row(t) != nullptr; });
      process_.collect(500);
      tree = tree_when([&](const auto& t) { return visible_row(t) != nullptr; });
      const oxel::test::shown_item* row = visible_row(tree);
      if (row == nullptr) continue;
      x_.send_double_click(window_, row->area.centre_x(), row->area.centre_y());
      tree = tree_when(named, 20);
    }
    if (!named(tree)) return false;
    // The new box is the newest of its title; the program places it itself.
    const auto new_box = [&](const oxel::test::item_tree& t) { return newest_box(t, m.row); };
    tree = tree_when([&](const auto& t) { return new_box(t) != nullptr; }, 20);
    const oxel::test::shown_item* view = item(tree, view_offset);
    const oxel::test::shown_item* box = new_box(tree);
    if (view == nullptr || box == nullptr) return false;
    for (const auto& [row, other] : placed_)
      if (boxes_meet(tree, row, *box)) ADD_FAILURE() << m.row << " landed on " << row;
    // A click on the new box gives the view the keys; each arrow key moves
    // the selection a step of ten, and onto the ten grid on both axes.
    const std::array<int, 2> landed{box->area.x - view->area.x, box->area.y - view->area.y};
    std::array<int, 2> at = landed;
    const std::array<int, 2> from = on_screen(at[0] + grab[0], at[1] + grab[1]);
    click(from[0], from[1]);
    for (int axis = 0; axis < 2; ++axis)
      while (std::abs(at[axis] - m.at[axis]) >= 10) {
        const int step = at[axis] < m.at[axis] ? 10 : -10;
        x_.send_chord(window_, {}, axis == 0 ? (step > 0 ? "Right" : "Left") : (step > 0 ? "Down" : "Up"));
        at[axis] += step;
        for (int& coordinate : at) coordinate -= coordinate % 10;
      }
    // The box is where the keys took it, as the program shows it.
    const auto moved = [&](const oxel::test::item_tree& t) {
      const oxel::test::shown_item* b = new_box(t);
      const oxel::test::shown_item* v = item(t, view_offset);
      return b != nullptr && v != nullptr && b->area.x - v->area.x == at[0] && b->area.y - v->area.y == at[1];
    };
    tree = tree_when(moved, 20);
    if (!moved(tree)) {
      const oxel::test::shown_item* b = new_box(tree);
      const oxel::test::shown_item* v = item(tree, view_offset);
      ADD_FAILURE() << m.row << " landed at " << landed[0] << "," << landed[1]
                    << " and the keys left it at "
                    << (b == nullptr || v == nullptr ? std::string("none")
                                                   : std::to_string(b->area.x - v->area.x) + "," +
                                                         std::to_string(b->area.y - v->area.y))
                    << ", not " << at[0] << "," << at[1];
      return false;
    }
    placed_[m.row] = at;
    return true;
  }
  // The box of the title with the highest module id (the last one added),
  // as the item tree lists the graph view's boxes; null when none.
  const oxel::test::shown_item* newest_box(const oxel::test::item_tree& tree, const std::string& title) const {
    const oxel::test::shown_item* view = item(tree, view_offset);
    const oxel::test::shown_item* found = nullptr;
    if (view == nullptr) return nullptr;
    for (const oxel::test::shown_item& it : tree.items())
      if (it.type == item_tree_graph_box_type && it.label == title && tree.parent_of(it) == view &&
          (found == nullptr || it.id > found->id))
        found = &it;
    return found;
  }
  // Whether the box of the module added as `row` shares a point with `box`.
  bool boxes_meet(const oxel::test::item_tree& tree, const std::string& row, const oxel::test::shown_item& box) const {
    const oxel::test::shown_item* other = newest_box(tree, row);
    if (other == nullptr || other == &box) return false;
    return box.area.x < other->area.right() && other->area.x < box.area.right() && box.area.y < other->area.bottom() &&
           other->area.y < box.area.bottom();
  }
  // The context menu of the box of `module`: "Exposed Parameters" lists its
  // parameters, and choosing one shows its slot.
  bool expose(const std::string& module, const std::string& parameter) {
    const std::string exposed = "  Exposed Parameters        ";
    const std::array<int, 2> box = placed_[module];
    const std::array<int, 2> at = on_screen(box[0] + grab[0], box[1] + grab[1]);
    for (int attempt = 0; attempt < 3; ++attempt) {
      click(at[0], at[1], 3);
      oxel::test::item_tree tree = tree_when([&](const auto& t) { return t.find_label(exposed) != nullptr; }, 12);
      const oxel::test::shown_item* menu = tree.find_label(exposed);
      if (menu == nullptr) continue;
      x_.send_pointer(window_, menu->area.centre_x(), menu->area.centre_y(), 0, 1);
      // The entry of the menu's own (the node panel shows the parameter too).
      const auto entry_of = [&](const oxel::test::item_tree& t) -> const oxel::test::shown_item* {
        for (const oxel::test::shown_item& it : t.items()) {
          if (it.label != parameter) continue;
          const oxel::test::shown_item* top = &it;
          while (t.parent_of(*top) != nullptr) top = t.parent_of(*top);
          if (top->type == oxel::oglui::type_contextual_menu) return &it;
        }
        return nullptr;
      };
      tree = tree_when([&](const auto& t) { return entry_of(t) != nullptr; }, 12);
      const oxel::test::shown_item* entry = entry_of(tree);
      if (entry == nullptr) continue;
      click(entry->area.centre_x(), entry->area.centre_y());
      return true;
    }
    return false;
  }
  // A drag from the first shown output slot of the box of `from_module`
  // onto the middle of the box of `to_module`, which takes the link on its
  // first free input of the slot's type.
  void link(const std::string& from_module, const std::string& to_module) {
    const std::array<int, 2> from = placed_[from_module], to = placed_[to_module];
    drag(on_screen(from[0] + 7, from[1] + 25), on_screen(to[0] + grab[0], to[1] + grab[1]));
  }

 private:
  static constexpr int view_offset = oxel::graph::graph_interface::graph_view_offset;
  std::map<std::string, std::array<int, 2>> placed_;
  // A point of a box away from its slots (the rows 3 and 25 pixels below its top).
  static constexpr std::array<int, 2> grab{40, 14};
  oxel::test::x_window_client& x_;
  oxel::test::child_process& process_;
  unsigned long window_;
  std::string tree_file_;
};

// The user's own pulse: in the FX Graph window Ctrl+= makes "Graph 1", the
// "Nodes" panel adds "Numeric Source (float)", "Sin~", "*", the effect
// "solid color" and "Texture Output", the effect's context menu shows its
// "Red" slot, drags link the source and the generator into "*", "*" into
// "Red" and the effect into the output, and Ctrl+S saves the graph with
// those links. The clip above the generated graph's plays it with the
// source keyframed at 1: the output's red then swings over most of its range
// within the generator's period, beyond the 0.75 (191) the generated graph
// below reaches; with the clip's parameter set to 0 on its page the colour
// holds still.
void make_and_play_the_pulse_in_the_editor(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                           unsigned long window, const std::string& tree_file,
                                           const std::string& project) {
  graph_editor_user user(x, process, window, tree_file);
  x.raise(window);
  ASSERT_TRUE(user.show_window()) << "Alt+X shows the FX Graph window";
  ASSERT_TRUE(user.add_graph("Graph 1")) << "Ctrl+= adds a graph";
  const module_from_the_nodes source{"numeric source", "Numeric Source (float)", {10, 10}};
  const module_from_the_nodes sine{"sin", "Sin~", {200, 10}};
  const module_from_the_nodes product{"*", "*", {110, 62}};
  const module_from_the_nodes colour{"solid", "solid color", {10, 130}};
  const module_from_the_nodes out{"texture o", "Texture Output", {200, 170}};
  for (const module_from_the_nodes* m : {&source, &sine, &product, &colour, &out})
    ASSERT_TRUE(user.add_and_place(*m)) << m->row << " from the Nodes panel";
  EXPECT_TRUE(user.expose(colour.row, "Red")) << "the effect's context menu lists \"Red\"";
  user.link(source.row, product.row);
  user.link(sine.row, product.row);
  user.link(product.row, colour.row);
  user.link(colour.row, out.row);
  const std::string saved = project + "/config/default_save.vrx";
  fs::remove(saved);
  x.send_chord(window, {"Control_L"}, "s");
  for (int look = 0; look < 40 && !fs::exists(saved); ++look) process.collect(250);
  process.collect(100);
  const std::string text = oxel::test::read_file(saved);
  const std::size_t from = text.find("<graph>\n<name>\nGraph 1\n</name>\n<id> 1 </id>\n");
  ASSERT_NE(from, std::string::npos) << "Ctrl+S saves the new graph";
  const std::string graph = text.substr(from, text.find("\n</graph>\n", from) - from);
  // Module ids follow the order of adding: the source 0, "Sin~" 1, "*" 2,
  // the effect 3 and the output 4.
  const auto linked = [&](int from_module, std::int64_t from_slot, int to_module, std::int64_t to_slot) {
    return graph.find("<src_module_id>\n" + std::to_string(from_module) + "\n</src_module_id>\n<src_slot_idx>\n" +
                      std::to_string(from_slot) + "\n</src_slot_idx>\n<dst_module_id>\n" +
                      std::to_string(to_module) + "\n</dst_module_id>\n<dst_slot_idx>\n" +
                      std::to_string(to_slot) + "\n</dst_slot_idx>\n") != std::string::npos;
  };
  constexpr std::int64_t red = oxel::graph::graph_module::parameter_slot_base + 400;
  EXPECT_TRUE(linked(0, 0, 2, 0)) << graph;
  EXPECT_TRUE(linked(1, 0, 2, 1)) << "the generator takes the free second input of \"*\"";
  EXPECT_TRUE(linked(2, 2, 3, red)) << "\"*\" drives the effect's red";
  EXPECT_TRUE(linked(3, 1000001, 4, 0)) << "the effect's picture goes to the output";
  int lowest = 256, highest = -1;
  std::string seen;
  for (int look = 0; look < 40 && highest - lowest < 200; ++look) {
    process.collect(250);
    const auto picture = x.capture(1440, 900, 1, 1);
    if (picture.size() != 3u) continue;
    lowest = std::min(lowest, static_cast<int>(picture[0]));
    highest = std::max(highest, static_cast<int>(picture[0]));
    seen += std::to_string(picture[0]) + " ";
  }
  EXPECT_GE(highest - lowest, 200) << "red levels of the user's graph: " << seen;
  // The parameter at 0: Alt+X hides the window, Alt+T shows the timeline,
  // where a click on the upper clip's block shows its FX Graph page; a
  // double click on the source's slider opens its value editor, which takes
  // the typed 0. The red then holds still, capture after capture, over more
  // than the generator's period of 1 s.
  x.send_chord(window, {"Alt_L"}, "x");
  const std::array<int, 4> block = show_timeline_block(x, process, window, {{229, 51, 51}, {255, 102, 102}});
  ASSERT_GE(block[0], 0) << "the timeline shows the upper clip's block";
  // The clip page's items are numbered from 20000000.
  constexpr int value_slider = 20000000 + 40006;
  std::vector<std::vector<std::uint8_t>> still;
  for (int attempt = 0; attempt < 2 && still.size() < 8; ++attempt) {
    user.click(block[2] - 20, block[1] + 3);
    const oxel::test::item_tree page =
        user.tree_when([&](const auto& t) { return t.find(value_slider) != nullptr; });
    const oxel::test::shown_item* slider = page.find(value_slider);
    if (slider == nullptr) continue;
    x.send_double_click(window, slider->area.centre_x(), slider->area.centre_y());
    oxel::test::wait_for_input_taken(process);
    x.send_chord(window, {}, "0");
    x.send_chord(window, {}, "Return");
    seen.clear();
    for (int look = 0; look < 40 && still.size() < 8; ++look) {
      process.collect(250);
      const auto picture = x.capture(1440, 900, 1, 1);
      if (picture.size() != 3u) continue;
      seen += std::to_string(picture[0]) + "," + std::to_string(picture[1]) + "," + std::to_string(picture[2]) + " ";
      if (!still.empty() && picture != still.front()) still.clear();
      still.push_back(picture);
    }
  }
  ASSERT_GE(still.size(), 8u) << "colours with the parameter at 0: " << seen;
  EXPECT_LE(still.front()[0], 2) << "\"*\" gives the effect's red 0: " << seen;

}

// A project whose FX Graph clip plays a graph in which a "Sin~" of period 2 s
// drives the red of a "solid color" effect run by a Light Fx module, shown
// through "Texture Output"; the graph also holds a module of the test
// plug-in, which the project's plugins folder holds.
void write_generated_graph_project(const std::string& project) {
  fs::create_directories(project + "/config");
  fs::create_directories(project + "/plugins");
  fs::copy_file(std::string(OXEL_TEST_GRAPH_PLUGIN_FOLDER) + "/noise.pgr", project + "/plugins/noise.pgr",
                fs::copy_options::overwrite_existing);
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::graph::register_graph_module_types();
  oxel::graph::scan_graph_plugins(project + "/plugins");
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    // Graph ids count from 1 again, whatever graphs a test before made in
    // this process: the user's graph is the next one, "Graph 1".
    oxel::singleton<oxel::graph::graph_manager>::destroy_instance();
    auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
    graphs.clear();
    oxel::graph::graph* g = graphs.create_graph();
    g->set_name("Pulse");
    using oxel::graph::graph_manager;
    oxel::graph::graph_module* sine = graph_manager::create_graph_module(*g, 20, "");
    ASSERT_NE(sine, nullptr);
    sine->get_auto_parameter_float(0)->value = 2.0f;  // "Period (s)"
    auto* colour = dynamic_cast<oxel::media::fx::graph_light_fx_module*>(
        graph_manager::create_graph_module(*g, oxel::media::fx::graph_light_fx_module::module_type, "solid color"));
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(colour->get_fx(), nullptr);
    // Green and blue 0, alpha 1; red (parameter 400) comes from the generator.
    for (int k = 1; k < 4; ++k) {
      colour->get_auto_parameter_float(400 + k)->value = k == 3 ? 1.0f : 0.0f;
      colour->on_editable_parameter_change(400 + k);
    }
    oxel::graph::graph_slot* red = colour->find_slot(oxel::graph::graph_module::parameter_slot_base + 400);
    ASSERT_NE(red, nullptr);
    red->visibility = true;
    const oxel::graph::graph_module* out =
        graph_manager::create_graph_module(*g, oxel::graph::graph_module::texture_output_type, "");
    ASSERT_NE(out, nullptr);
    const int factor_id = scale_and_compose_the_pulse(*g, *sine, *colour, red->slot_id, *out);
    fire_a_cue_from_the_pulse(*g, *sine);
    if (::testing::Test::HasFatalFailure()) return;
    auto* plugin = dynamic_cast<oxel::graph::graph_plugin_module*>(graph_manager::create_graph_module(*g, 1119, "noise"));
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->is_bound());
    oxel::show::layer* played = root->add_layer(false);
    auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
    clip->duration = oxel::timing::time(0);
    clip->state.fxts.fxtid = g->get_id();
    scale_by_the_clip(*clip, factor_id);
    if (::testing::Test::HasFatalFailure()) return;
    // The layer above plays the graph the user makes in the program (the
    // next graph id), keyframing its first module, the numeric source, at 1.
    oxel::show::layer* built = root->add_layer(false);
    auto upper = built->create_container(built->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
    upper->duration = oxel::timing::time(0);
    upper->state.fxts.fxtid = g->get_id() + 1;
    upper->name = "Built";
    upper->state.cc_v2 = {0.9, 0.2, 0.2, 1.0};
    upper->state.fxts.unlinked_sources.insert(oxel::show::fx_graph_parameter_base);
    upper->default_keyframes.emplace(oxel::show::fx_graph_parameter_base,
                                     oxel::show::parameter_entry::without_row(oxel::show::fx_graph_parameter_base, 1.0));
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
    graphs.clear();
  }
  oxel::singleton<oxel::cue_interface>::get_instance()->remove_all_cues();
  oxel::graph::scan_graph_plugins("");
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  oxel::show::set_player_factory(nullptr);
}

}  // namespace

// In the FX Graph window a drag from the text output of a "String" module
// onto the "Value" number input of an "Art-Net Output" makes no link, and
// the status line at the bottom of the main window says why: the types
// differ. The project saved afterwards holds no link into the input.
TEST_F(program, a_drag_between_slots_of_different_types_links_nothing_and_the_status_line_says_why) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  constexpr int string_module = 12;
  write_three_module_graph_project(project(), "Words", {string_module, 1111, 5}, {});
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  graph_editor_user user(x, *process, window, tree_file);
  ASSERT_TRUE(user.show_window()) << "Alt+X shows the FX Graph window";
  // Module ids follow the order of making: the text 0, the output 1, the number 2.
  const auto box = [&](const oxel::test::item_tree& t, int id) -> const oxel::test::shown_item* {
    for (const oxel::test::shown_item& it : t.items())
      if (it.type == item_tree_graph_box_type && it.id == id) return &it;
    return nullptr;
  };
  oxel::test::item_tree tree = user.tree_when([&](const auto& t) { return box(t, 0) && box(t, 1); });
  ASSERT_TRUE(box(tree, 0) && box(tree, 1)) << "the editor shows the graph's boxes";
  EXPECT_EQ(box(tree, 0)->label, "String");
  // The first output slot sits 25 pixels below a box's top, the first input 3.
  const std::array<int, 2> from{box(tree, 0)->area.x + 7, box(tree, 0)->area.y + 25};
  const std::array<int, 2> to{box(tree, 1)->area.x + 7, box(tree, 1)->area.y + 3};
  const std::string reason =
      "The types differ (String, Numeric): \"String\" output \"(string)\" to \"Art-Net Output\" input \"Value\".";
  const auto told = [&](const oxel::test::item_tree& t) { return t.find_label(reason) != nullptr; };
  for (int attempt = 0; attempt < 3 && !told(tree); ++attempt) {
    user.drag(from, to);
    tree = user.tree_when(told, 12);
  }
  EXPECT_TRUE(told(tree)) << "the status line gives the reason";
  const std::string saved = project() + "/config/default_save.vrx";
  fs::remove(saved);
  x.send_chord(window, {"Control_L"}, "s");
  for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
  process->collect(100);
  const std::string text = oxel::test::read_file(saved);
  ASSERT_NE(text.find("<name>\nWords\n</name>"), std::string::npos) << "Ctrl+S saves the graph";
  EXPECT_EQ(text.find("<dst_slot_idx>\n1000000003\n</dst_slot_idx>"), std::string::npos) << "no link was made";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

namespace {

// A project whose show plays an FX Graph clip: a number of 1 of type
// `number_type` ("Numeric (float)" by default), selected, drives the red of
// a "solid color" effect (green and blue 0) that goes to "Texture Output".
// `key_clip`, when given, sets up the clip's input of a numeric source
// number (the clip parameter's id is given), and the show is saved playing.
void write_numeric_red_graph_project(
    const std::string& project, int number_type = 5,
    const std::function<void(oxel::show::layer_container&, std::int64_t)>& key_clip = {}) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  oxel::graph::register_graph_module_types();
  oxel::varelo_model model;
  oxel::show::show_interface show;
  model.attach_show(&show);
  varelo_data& station = model.get_local_station();
  station.add_output();
  station.auto_window_creation = true;
  station.ui.draw_canvas_view = false;
  auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
  graphs.clear();
  oxel::graph::graph* g = graphs.create_graph();
  g->set_name("Level");
  using oxel::graph::graph_manager;
  oxel::graph::graph_module* level = graph_manager::create_graph_module(*g, number_type, "");
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->get_auto_parameter_float(0), nullptr);
  level->get_auto_parameter_float(0)->value = 1.0f;
  level->set_position(100, 40);
  level->is_selected = true;
  auto* colour = dynamic_cast<oxel::media::fx::graph_light_fx_module*>(
      graph_manager::create_graph_module(*g, oxel::media::fx::graph_light_fx_module::module_type, "solid color"));
  ASSERT_NE(colour, nullptr);
  colour->set_position(60, 120);
  for (int k = 1; k < 4; ++k) {
    colour->get_auto_parameter_float(400 + k)->value = k == 3 ? 1.0f : 0.0f;
    colour->on_editable_parameter_change(400 + k);
  }
  oxel::graph::graph_slot* red = colour->find_slot(oxel::graph::graph_module::parameter_slot_base + 400);
  ASSERT_NE(red, nullptr);
  red->visibility = true;
  oxel::graph::graph_module* out = graph_manager::create_graph_module(*g, oxel::graph::graph_module::texture_output_type, "");
  ASSERT_NE(out, nullptr);
  out->set_position(140, 200);
  ASSERT_NE(g->connect(level->get_module_id(), 0, colour->get_module_id(), red->slot_id), nullptr);
  ASSERT_NE(g->connect(colour->get_module_id(), 1000001, out->get_module_id(), 0), nullptr);
  graphs.select_graph_by_id(g->get_id());
  oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
  oxel::show::layer* played = root->add_layer(false);
  auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
  clip->duration = oxel::timing::time(0);
  clip->state.fxts.fxtid = g->get_id();
  if (key_clip) {
    key_clip(*clip, oxel::show::fx_graph_parameter_base + 256 * static_cast<std::int64_t>(level->get_module_id()));
    if (::testing::Test::HasFatalFailure()) return;
    // Keyframes follow the show time: the show is saved playing.
    double play_speed = 1.0;
    oxel::show::type::show_update_event speed;
    speed.kind = oxel::show::type::show_update_event::set_play_speed;
    speed.data = &play_speed;
    show.on_update_event(speed);
  }
  ASSERT_TRUE(model.save(project + "/config/default_save"));
  model.attach_show(nullptr);
  graphs.clear();
}

// The show time (from the clip's start) until which the keyframed number
// holds its first value, and the second after which it holds the next.
constexpr int keyed_hold_seconds = 20;

// The clip's input of the number: 0.2 from the start on, held until
// keyed_hold_seconds, then a linear rise to 0.8 one second later.
void key_the_number_low_then_high(oxel::show::layer_container& clip, std::int64_t id) {
  clip.state.fxts.unlinked_sources.insert(id);
  oxel::show::parameter_entry* entry = clip.add_graph_default_keyframe(id);
  ASSERT_NE(entry, nullptr);
  entry->default_keyframe.d_value = 0.2;
  entry->default_keyframe.interpolation_type = 0;
  clip.set_keyframes_enabled(id, true);
  for (const auto& [seconds, value] : {std::pair{keyed_hold_seconds, 0.2}, std::pair{keyed_hold_seconds + 1, 0.8}}) {
    oxel::show::container_keyframe* key = clip.add_keyframe_at(clip.start + oxel::timing::time(seconds * 1e6), id);
    ASSERT_NE(key, nullptr);
    key->d_value = value;
    key->interpolation_type = 0;
  }
}

}  // namespace

// An FX Graph clip's keyframed input of its graph's "Numeric Source (float)"
// gives the red of the effect the number drives: the output shows 0.2 of
// full red (not the module's own 1) while the keyframes hold 0.2, then 0.8
// once the show time passes the rise to 0.8.
TEST_F(program, a_keyframed_clip_input_of_a_played_graph_drives_its_effect_on_the_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_numeric_red_graph_project(project(), oxel::graph::graph_numeric_source_module::float_type,
                                  key_the_number_low_then_high);
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  x.focus(window);
  // The red at the output's middle; -1 when the sample is not the effect's colour.
  const auto red_at_the_middle = [&] {
    x.raise(window);
    const auto picture = x.capture(960, 540, 1, 1);
    return picture.size() == 3u && picture[1] < 10 && picture[2] < 10 ? static_cast<int>(picture[0]) : -1;
  };
  const auto wait_for_red = [&](int low, int high, int looks) {
    int red = red_at_the_middle();
    for (int look = 0; look < looks && !(red >= low && red <= high); ++look) {
      process->collect(250);
      red = red_at_the_middle();
    }
    return red;
  };
  // 0.2 of 255 is 51; before the hold ends (the program's start takes part of it).
  int red = wait_for_red(41, 61, keyed_hold_seconds * 4 - 8);
  EXPECT_TRUE(red >= 41 && red <= 61) << "the clip's input 0.2 gives a fifth of full red: " << red;
  // 0.8 of 255 is 204, a second after the hold.
  red = wait_for_red(194, 214, keyed_hold_seconds * 4 + 40);
  EXPECT_TRUE(red >= 194 && red <= 214) << "the keyframed rise to 0.8 reaches the output: " << red;
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

// The output shows the red that a "Numeric (float)" of 1 gives a "solid
// color" effect in a played graph; Alt+X shows the graph, whose selected
// number the Node Properties panel shows, and its value typed there as 0
// takes the red off the output while the graph plays.
TEST_F(program, a_value_typed_in_node_properties_reaches_the_effect_of_the_played_graph) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_numeric_red_graph_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  const auto red_at_the_middle = [&] {
    x.raise(window);
    const auto picture = x.capture(960, 540, 1, 1);
    return picture.size() == 3u && picture[1] < 10 && picture[2] < 10 ? static_cast<int>(picture[0]) : -1;
  };
  int red = red_at_the_middle();
  for (int look = 0; look < 80 && red < 250; ++look) {
    process->collect(250);
    red = red_at_the_middle();
  }
  ASSERT_GE(red, 250) << "the number 1 gives the effect full red";
  graph_editor_user user(x, *process, window, tree_file);
  ASSERT_TRUE(user.show_window()) << "Alt+X shows the FX Graph window";
  // The first slider of the panel: the number's "Value".
  const auto value_slider = [&](const oxel::test::item_tree& t) -> const oxel::test::shown_item* {
    const oxel::test::shown_item* panel = t.find(graph_editor_items + oxel::graph::graph_interface::module_panel_offset);
    if (panel == nullptr) return nullptr;
    for (const oxel::test::shown_item& it : t.items())
      if (it.type == oxel::oglui::type_slider && panel->area.holds(it.area)) return &it;
    return nullptr;
  };
  oxel::test::item_tree tree = user.tree_when([&](const auto& t) { return value_slider(t) != nullptr; });
  ASSERT_NE(value_slider(tree), nullptr) << "Node Properties shows the number's value";
  const oxel::test::shown_item slider = *value_slider(tree);
  red = red_at_the_middle();
  ASSERT_GE(red, 250) << "the editor leaves the output's middle in view, still full red";
  // A sample that is not the effect's colour (-1) is looked at again.
  const auto red_gone = [&] { return red >= 0 && red <= 20; };
  for (int attempt = 0; attempt < 3 && !red_gone(); ++attempt) {
    x.send_double_click(window, slider.area.centre_x(), slider.area.centre_y());
    oxel::test::wait_for_input_taken(*process);
    x.send_chord(window, {"Control_L"}, "a");
    x.send_chord(window, {}, "0");
    x.send_chord(window, {}, "Return");
    for (int look = 0; look < 20 && !red_gone(); ++look) {
      process->collect(250);
      red = red_at_the_middle();
    }
  }
  EXPECT_TRUE(red_gone()) << "the value 0 typed in Node Properties takes the red off the output: " << red;
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

// Inside a played graph a generator, scaled by an operator with the clip's
// keyframed value, drives an effect's parameter, and a composer adds a
// second effect over it: the output pulses in red up to the factor while
// its green stays, and each rise of the generator starts a cue from a "Cue"
// module; the same pulse made by the user in the FX Graph window plays on
// the layer above (make_and_play_the_pulse_in_the_editor); a plug-in module
// of the graph loads from the plugins folder and the project saved on close
// keeps it with the plug-in's slots.
TEST_F(program, a_generator_drives_an_effect_in_a_played_graph_and_a_plugin_module_loads_and_saves) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_generated_graph_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  x.focus(window);
  int lowest = 256, highest = -1;
  std::string seen;
  for (int look = 0; look < 160 && highest - lowest < 120; ++look) {
    process->collect(250);
    x.raise(window);
    const auto picture = x.capture(960, 540, 1, 1);
    // The graph's colour: the composer's green 0.5 added to the red.
    if (picture.size() != 3u || std::abs(picture[1] - 128) > 4 || picture[2] > 10) continue;
    lowest = std::min(lowest, static_cast<int>(picture[0]));
    highest = std::max(highest, static_cast<int>(picture[0]));
    seen += std::to_string(picture[0]) + " ";
  }
  EXPECT_GE(highest - lowest, 120) << "red levels seen: " << seen;
  EXPECT_LE(highest, 195) << "the clip's factor 0.75 scales the generator: " << seen;
  make_and_play_the_pulse_in_the_editor(x, *process, window, tree_file, project());
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  std::ifstream in(project() + "/config/default_save.vrx");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("<graph_plugin_module>\n<plugin_file_name>\nnoise.pgr\n</plugin_file_name>");
  ASSERT_NE(at, std::string::npos) << text.substr(0, 4000);
  const std::string record = text.substr(at, text.find("</graph_plugin_module>", at) - at);
  for (const char* slot : {"<slot_iter>\n<id>\n0\n", "<slot_iter>\n<id>\n1\n", "<slot_iter>\n<id>\n2\n"})
    EXPECT_NE(record.find(slot), std::string::npos) << "the plug-in's slots are saved: " << record;
  EXPECT_NE(text.find("<module_name>\nFired\n</module_name>"), std::string::npos)
      << "the rising generator started the cue, whose event renamed its module";
  // The glide began at the period the editor read from the module: still
  // near 3 (a glide from the target would have saved 40, one from nothing 0).
  const std::size_t spare = text.find("<module_name>\nSpare\n</module_name>");
  ASSERT_NE(spare, std::string::npos);
  const std::size_t period = text.find("<auto_parameter_float>", spare);
  const std::size_t value = period == std::string::npos ? period : text.find("<value>\n", period);
  ASSERT_NE(value, std::string::npos);
  const double saved_period = std::atof(text.c_str() + value + 8);
  EXPECT_GE(saved_period, spare_period);
  // The glide moves 0.037 a second: below 20 for the several minutes a
  // loaded machine may take over the case.
  EXPECT_LT(saved_period, 20.0) << "the glide did not start from the module's value";
}

namespace {

// A project of two layers: the first holds an FX Stack clip of an opaque
// solid colour; the second an FX Stack clip whose blur, with a glow of power
// 1 and threshold 0, takes the first layer as its source and adds the
// blurred colour onto it.
void write_glowing_colour_project(const std::string& project, const std::array<double, 3>& colour) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    // Sets every parameter keyframe of the stack's entry to its value, or to the forced one.
    const auto key = [](oxel::show::layer_container& clip, const oxel::media::fx::stack_fx::entry& entry,
                        std::initializer_list<std::pair<int, double>> forced) {
      for (const oxel::media::fx::fx_parameter& p : *entry.fx->get_parameters()) {
        const std::int64_t id = static_cast<std::int64_t>(entry.id) + p.id;
        ASSERT_EQ(clip.default_keyframes.count(id), 1u);
        double value = p.value;
        for (const auto& [forced_id, forced_value] : forced)
          if (forced_id == p.id) value = forced_value;
        clip.default_keyframes[id].default_keyframe.d_value = value;
      }
    };
    oxel::show::layer* generated = root->add_layer(false);
    auto source = generated->create_container(generated->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    source->duration = oxel::timing::time(0);
    auto* colours = dynamic_cast<oxel::media::fx::stack_fx*>(source->state.fxs.get());
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(colours->add_fx("solid color"), nullptr);
    source->add_stack_fx_keyframes();
    key(*source, colours->entries[0], {{2, colour[0]}, {3, colour[1]}, {4, colour[2]}, {5, 1.0}});
    if (::testing::Test::HasFatalFailure()) return;

    oxel::show::layer* filtered = root->add_layer(false);
    auto clip = filtered->create_container(filtered->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    clip->state.fs1 = generated->id;
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->add_fx("blur_gauss"), nullptr);
    clip->add_stack_fx_keyframes();
    key(*clip, stack->entries[0], {{6, 1.0}});
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  oxel::show::set_player_factory(nullptr);
}

}  // namespace

// A filter in an FX Stack clip draws on the output: the glow of the layer
// below, a solid colour, doubles it.
TEST_F(program, a_filter_in_an_fx_stack_clip_changes_the_picture_on_the_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_glowing_colour_project(project(), {0.2, 0.6, 0.4});
  if (HasFatalFailure()) return;
  // (51, 153, 102) twice, the green saturated.
  const std::array<int, 3> expected{102, 255, 204};
  const auto result = run_until_output_shows(x, expected);
  if (HasFatalFailure()) return;
}

// The time effects are made by name in an FX Stack: an echo in black and
// white whose clip takes a solid colour layer as its source shows its grey
// frames (the red level) on the output.
TEST_F(program, an_echo_in_an_fx_stack_shows_its_grey_frames_on_the_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // "black_n_white" (13) on, "blend_function" (5) "Last" (4).
  write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{"echo", {{13, 1.0}, {5, 4.0}}}});
  if (HasFatalFailure()) return;
  const std::array<int, 3> expected{51, 51, 51};
  const auto result = run_until_output_shows(x, expected);
  if (HasFatalFailure()) return;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// The feedback effects and the freeze frame in an FX Stack clip whose source
// is a solid colour layer (0.2, 0.6, 0.4) show their pictures on the output.
TEST_F(program, the_feedback_effects_and_the_freeze_frame_show_their_pictures_on_the_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  struct row {
    const char* fx;
    std::vector<std::pair<int, double>> values;  // parameter id, value
    std::array<int, 3> expected;
  };
  const row rows[] = {
      // "display_gamma" (32) 2 squares each channel of the accumulation.
      {"feedback_float", {{32, 2.0}}, {10, 92, 41}},
      // "Add" (blend_func 20 = 1) at blend (22) 1 adds the trail to the
      // input every frame: white after a few frames.
      {"feedback", {{20, 1.0}, {22, 1.0}}, {255, 255, 255}},
      // Without frozen frames the source shows as it is (the source layer
      // itself is composited invisibly).
      {"freeze_frame", {}, {51, 153, 102}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.fx);
    write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{r.fx, r.values}});
    if (HasFatalFailure()) return;
    const auto result = run_until_output_shows(x, r.expected);
    if (HasFatalFailure()) return;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

// A simulation effect in an FX Stack clip whose source is a solid colour
// layer (0.2, 0.6, 0.4), the source itself composited invisibly, with
// settings from the clip's keyframes: its picture fills the output white (the
// red of the source, a density source of 1, adds 0.35 smoke a step at the
// clip's speed; the wave field without a pass adds the source up every
// frame), and the program saves the effect's settings block with the clip's
// values on close.
TEST_F(program, a_simulation_effect_in_an_fx_stack_draws_and_saves_its_settings_block) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const struct {
    const char* effect;
    std::vector<std::pair<int, double>> values;
    std::string made, kept;
  } rows[] = {
      {"Smoke FX",
       {{3, 0.35}, {6, 0.25}},
       "<Smoke_fx>\n<buy_1> -0.000625 </buy_1> <buy_2> -0.025 </buy_2> <viscosity> 0 </viscosity> "
       "<speed> 0.2 </speed> \n</Smoke_fx>\n",
       "<Smoke_fx>\n<buy_1> -0.000625 </buy_1> <buy_2> -0.025 </buy_2> <viscosity> 0.25 </viscosity> "
       "<speed> 0.35 </speed> \n</Smoke_fx>\n"},
      {"wave ripple",
       {{3, 0.5}, {5, 0}},
       "<wave_ripple_fx>\n<damping> 0.9 </damping> <distance> 1 </distance> <iteration> 1 </iteration> "
       "<ripple_mode> 0 </ripple_mode> \n</wave_ripple_fx>\n",
       "<wave_ripple_fx>\n<damping> 0.5 </damping> <distance> 1 </distance> <iteration> 0 </iteration> "
       "<ripple_mode> 0 </ripple_mode> \n</wave_ripple_fx>\n"},
  };
  const auto saved = [this] {
    std::ifstream in(project() + "/config/default_save.vrx");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.effect);
    write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{row.effect, row.values}});
    if (HasFatalFailure()) return;
    ASSERT_NE(saved().find(row.made), std::string::npos) << "the maker saved the defaults";
    const auto result = run_until_output_shows(x, {255, 255, 255});
    if (HasFatalFailure()) return;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
    EXPECT_NE(saved().find(row.kept), std::string::npos) << saved();
  }
}

// The vision effects in an FX Stack clip whose source is a solid colour layer
// (0.2, 0.6, 0.4): a light point tracker of threshold 0 finds every pixel
// bright and draws its red dot at the centre of the output; a movement
// analyser in optical-flow mode sees no movement in the still picture: red
// and green at one half, no blue, everywhere. On close each saves its
// settings block with the clip's value.
TEST_F(program, the_light_point_tracker_and_the_movement_analyser_show_what_they_find_on_the_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  struct row {
    const char* effect;
    std::vector<std::pair<int, double>> values;
    std::array<int, 3> colour;
    screen_points points;
    std::string kept;
  };
  const row rows[] = {
      {"light point tracker", {{3, 0.0}}, {255, 0, 0}, {{960, 540}, {959, 539}},
       "<light_point_tracker_fx>\n<blend_value> 0.9 </blend_value> <threshold> 0 </threshold> <analyze> 1 "
       "</analyze> <track_mouse> 0 </track_mouse> <udp_broadcast> 0 </udp_broadcast> <udp_listen> 0 </udp_listen> "
       "\n</light_point_tracker_fx>\n"},
      {"movement analyser 2", {{8, 4.0}}, {128, 128, 0}, {{960, 540}, {5, 5}, {1914, 1074}},
       "<movement_analyzer_fx>\n<scale> 3 </scale> <offset> 0.05 </offset> <analysis_mode> 4 </analysis_mode> "
       "<difference_mode> 0 </difference_mode> <time_duration> 3 </time_duration> <time_offset> 1 </time_offset> "
       "<oflow_distance> 1 </oflow_distance> <selected_reference> -1 </selected_reference> "
       "\n</movement_analyzer_fx>\n"},
  };
  const auto saved = [this] {
    std::ifstream in(project() + "/config/default_save.vrx");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.effect);
    write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{r.effect, r.values}});
    if (HasFatalFailure()) return;
    const auto result = run_until_output_shows(x, r.colour, {"-no_splash", "-no_gui"}, r.points);
    if (HasFatalFailure()) return;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
    EXPECT_NE(saved().find(r.kept), std::string::npos) << saved();
  }
}

// The vision effects in an FX Stack clip over a solid colour layer (the
// layer itself composited invisibly), each showing its picture in one place
// and black elsewhere: the spot tracker, with no light point tracker running,
// draws its white spot at the origin (the lower left corner); the pattern
// detector marks the blue of a blue layer with a blue box around the middle;
// the kynetic screen, with no kinetic model loaded, keeps only its 200 x 100
// copy of the input in the lower left corner; the Rutt-Etra-izer with a
// point of view that is no camera (the root) draws its relief of quads,
// centred on the origin of the unit view, over the lower left quarter.
TEST_F(program, the_vision_effects_in_an_fx_stack_show_their_spot_box_or_analysed_copy) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const struct {
    const char* effect;
    std::array<double, 3> source;
    std::vector<std::pair<int, double>> values;  // parameter id, value
    std::array<int, 3> shown;
    screen_points shown_at;
    screen_points black_at;
  } rows[] = {
      {"Spot tracker FX", {0.2, 0.6, 0.4}, {}, {255, 255, 255}, {{100, 1000}, {300, 950}}, {{960, 540}, {1914, 5}}},
      {"Pattern Detector", {0.0, 0.0, 1.0}, {}, {0, 0, 255}, {{960, 540}, {800, 500}}, {{5, 5}, {1914, 1074}}},
      {"kynetic_screen", {0.2, 0.6, 0.4}, {}, {51, 153, 102}, {{50, 1060}, {150, 1000}}, {{960, 540}, {1914, 5}}},
      {"Rutt-Etra-izer",
       {0.2, 0.6, 0.4},
       {{14, 0.0}, {4, 2.0}},
       {51, 153, 102},
       {{300, 800}, {700, 1000}},
       {{300, 300}, {1400, 800}, {1914, 5}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.effect);
    write_solid_colour_project(project(), row.source, {{row.effect, row.values}});
    if (HasFatalFailure()) return;
    const auto process = start({"-no_splash", "-no_gui"});
    const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
    ASSERT_NE(window, 0u) << "no main window: " << process->output();
    std::string seen;
    std::string seen_black;
    bool shown = false;
    for (int look = 0; look < 120 && !shown; ++look) {
      process->collect(250);
      const bool picture = screen_shows(x, window, row.shown, seen, row.shown_at);
      const bool black = screen_shows(x, window, {0, 0, 0}, seen_black, row.black_at);
      shown = picture && black;
    }
    EXPECT_TRUE(shown) << "the screen shows " << seen << " and " << seen_black;
    x.request_close(window);
    const oxel::test::process_result result = process->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

namespace {

// Sets the keyframes of a stack entry's parameters (parameter id, value).
void key_entry(oxel::show::layer_container& clip, const oxel::media::fx::stack_fx::entry& entry,
               const std::vector<std::pair<int, double>>& values) {
  for (const auto& [parameter, value] : values) {
    const std::int64_t id = static_cast<std::int64_t>(entry.id) + parameter;
    ASSERT_EQ(clip.default_keyframes.count(id), 1u) << entry.fx->get_name() << " parameter " << parameter;
    clip.default_keyframes[id].default_keyframe.d_value = value;
  }
}

// A curtain fed by blob tracking: an invisible layer of a bright solid colour
// is the blob tracking effect's picture, an invisible layer of two colours
// (the lower half `lower`, the upper `upper`) the curtain's texture; the third
// layer's FX Stack clip runs blob tracking, then the curtain, unlit, under a
// strong gravity, so that its cloth steps only while the tracking runs.
void write_curtain_project(const std::string& project, const std::array<double, 3>& lower,
                           const std::array<double, 3>& upper) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    oxel::show::layer* bright = add_solid_colour_layer(*root, {0.8, 0.8, 0.8});
    ASSERT_NE(bright, nullptr);
    bright->alpha = 0.0;

    oxel::show::layer* texture = root->add_layer(false);
    texture->alpha = 0.0;
    auto split = texture->create_container(texture->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    split->duration = oxel::timing::time(0);
    auto* gradient = dynamic_cast<oxel::media::fx::stack_fx*>(split->state.fxs.get());
    ASSERT_NE(gradient, nullptr);
    ASSERT_NE(gradient->add_fx("linear_gradient"), nullptr);
    split->add_stack_fx_keyframes();
    // A sharp split at half height between the start (bottom) and final (top) colours.
    key_entry(*split, gradient->entries[0],
              {{1, 0.5}, {2, 0.0}, {3, 0.5}, {4, 1.0}, {13, 0.0}, {5, lower[0]}, {6, lower[1]}, {7, lower[2]},
               {8, 1.0}, {9, upper[0]}, {10, upper[1]}, {11, upper[2]}, {12, 1.0}});
    if (::testing::Test::HasFatalFailure()) return;

    oxel::show::layer* shown = root->add_layer(false);
    auto clip = shown->create_container(shown->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    clip->state.fs1 = bright->id;
    clip->state.fs2 = texture->id;
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->add_fx("blob_tracking"), nullptr);
    ASSERT_NE(stack->add_fx("curtain_fx"), nullptr);
    clip->add_stack_fx_keyframes();
    // "gravity" (8) -100; "use_lighting" (32) and "fragment_lighting" (37) off.
    key_entry(*clip, stack->entries[1], {{8, -100.0}, {32, 0.0}, {37, 0.0}});
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  oxel::show::set_player_factory(nullptr);
}

}  // namespace

// A curtain whose blob source is a blob tracking effect moves on the output:
// flat, its cloth shows the texture's two halves; pulled down by gravity in
// the steps the tracking allows, it stretches until its upper rows fill the
// middle of the screen in the upper colour from top to bottom.
TEST_F(program, a_curtain_driven_by_a_blob_tracking_effect_moves_on_the_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // The split is sharp: each half shows its colour pushed to the ends of the
  // range, the upper (255, 153, 0), the lower (0, 153, 255).
  write_curtain_project(project(), {0.0, 0.6, 1.0}, {1.0, 0.6, 0.0});
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << "no main window: " << process->output();
  const std::array<int, 3> upper{255, 153, 0};
  const auto shows = [&](int px, int py, const std::array<int, 3>& colour, std::string& seen) {
    const auto picture = x.capture(px, py, 1, 1);
    if (picture.size() != 3u) return false;
    seen += std::to_string(picture[0]) + "," + std::to_string(picture[1]) + "," + std::to_string(picture[2]) + " ";
    for (int c = 0; c < 3; ++c)
      if (std::abs(picture[static_cast<std::size_t>(c)] - colour[static_cast<std::size_t>(c)]) > 2) return false;
    return true;
  };
  std::string seen;
  bool moved = false;
  for (int look = 0; look < 120 && !moved; ++look) {
    process->collect(250);
    x.raise(window);
    seen.clear();
    // Down the middle, where the stretched cloth stays (its sides draw in).
    // Evaluated in full, so that `seen` names every point.
    const bool top = shows(960, 5, upper, seen);
    const bool centre = shows(960, 540, upper, seen);
    const bool bottom = shows(960, 1074, upper, seen);
    moved = top && centre && bottom;
  }
  EXPECT_TRUE(moved) << "the screen shows " << seen;
  x.request_close(window);
  const oxel::test::process_result result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {

// An effect fed by two invisible solid layers of the colours `first` and
// `second` in the third layer's FX Stack clip, its parameters keyed to `keys`.
void write_two_input_effect_project(const std::string& project, const std::string& effect,
                                    const std::array<double, 3>& first, const std::array<double, 3>& second,
                                    const std::vector<std::pair<int, double>>& keys) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    oxel::show::layer* one = add_solid_colour_layer(*root, first);
    ASSERT_NE(one, nullptr);
    one->alpha = 0.0;
    oxel::show::layer* two = add_solid_colour_layer(*root, second);
    ASSERT_NE(two, nullptr);
    two->alpha = 0.0;

    oxel::show::layer* shown = root->add_layer(false);
    auto clip = shown->create_container(shown->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    clip->state.fs1 = one->id;
    clip->state.fs2 = two->id;
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->add_fx(effect), nullptr);
    clip->add_stack_fx_keyframes();
    key_entry(*clip, stack->entries[0], keys);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  oxel::show::set_player_factory(nullptr);
}


}  // namespace


// The GPU fluid effect in an FX Stack clip: the white of its first input,
// poured in as ink of the effect's colour, covers the output in that colour.
TEST_F(program, a_gpu_fluid_effect_shows_its_ink_on_the_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // White ink and a still (grey) force; "longevity" (9) 0, the colour (10-12), a 64 x 64 grid (17, 18),
  // 4 iterations (14).
  write_two_input_effect_project(project(), "Gpgpu_Fluid FX", {1.0, 1.0, 1.0}, {0.5, 0.5, 0.5},
                                 {{9, 0.0}, {10, 1.0}, {11, 0.6}, {12, 0.0}, {17, 64.0}, {18, 64.0}, {14, 4.0}});
  if (HasFatalFailure()) return;
  // Points inside the output, away from its edges.
  const auto result = run_until_output_shows(x, {255, 153, 0}, {"-no_splash", "-no_gui"},
                                             {{960, 540}, {480, 270}, {1440, 810}});
  if (HasFatalFailure()) return;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// The particle generator in an FX Stack clip fills the output with large
// particles that never age out, opaque in the colour halfway between its
// two colours once they are half a time unit old.
TEST_F(program, a_particle_generator_covers_the_output_with_its_particles) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // Lives of 0 (21, 22), time step 1 (24), points of 80 pixels (28), colours (4-9) (1, 0.6, 0) and (1, 0.6, 0).
  write_two_input_effect_project(project(), "particle_generative", {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0},
                                 {{21, 0.0}, {22, 0.0}, {24, 1.0}, {28, 80.0}, {4, 1.0}, {5, 0.6}, {6, 0.0},
                                  {7, 1.0}, {8, 0.6}, {9, 0.0}});
  if (HasFatalFailure()) return;
  // Points inside the output, away from its edges.
  const auto result = run_until_output_shows(x, {255, 153, 0}, {"-no_splash", "-no_gui"},
                                             {{960, 540}, {480, 270}, {1440, 810}});
  if (HasFatalFailure()) return;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// The 3D effect in an FX Stack clip draws its box textured with the source
// layer's picture where its parameters put it: moved out of view only the
// transparent black around it shows; seen from 0.6 in front of the origin
// its front face fills the output.
TEST_F(program, the_3d_effect_in_an_fx_stack_draws_its_box_where_its_parameters_put_it) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  struct row {
    std::vector<std::pair<int, double>> values;  // parameter id, value
    std::array<int, 3> expected;
  };
  const row rows[] = {
      {{{7, 50.0}}, {0, 0, 0}},      // "translation_x" 50
      {{{9, 0.6}}, {51, 153, 102}},  // "translation_z" 0.6
  };
  for (const row& r : rows) {
    write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{"3D", r.values}});
    if (HasFatalFailure()) return;
    const auto result = run_until_output_shows(x, r.expected);
    if (HasFatalFailure()) return;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

// A keystone in an FX Stack clip with its corners keyed into a small square
// at the upper right: the picture shrinks into it, so the middle and the
// corners of the output show the transparent black around it; with "Invert
// Calibration" the inside of that square fills the output again.
TEST_F(program, a_keystone_in_an_fx_stack_draws_the_picture_into_its_corners_or_inverted_out_of_them) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::vector<std::pair<int, double>> corners = {{9, 60.0}, {10, 60.0}, {3, 60.0}, {4, 80.0},
                                                       {5, 80.0}, {6, 80.0}, {7, 80.0}, {8, 60.0}};
  struct row {
    double invert;
    std::array<int, 3> expected;
  };
  const row rows[] = {{0.0, {0, 0, 0}}, {1.0, {51, 153, 102}}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.invert);
    std::vector<std::pair<int, double>> values = corners;
    values.push_back({15, r.invert});
    write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{"keystone", values}});
    if (HasFatalFailure()) return;
    const auto result = run_until_output_shows(x, r.expected);
    if (HasFatalFailure()) return;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

// The camera effect in an FX Stack clip draws the project's scene through the
// camera it names: a virtual camera at (0, 0, 2) looking at a unit box at the
// origin sees the box white in the middle of the output, on its opaque black
// background; named by the box, which has no view, it draws nothing, and the
// red layer below shows everywhere. The box is a screen of the scene, which
// would show the root's layers through it alone: the project saves "Force
// Root Rendering", so that the output shows them.
TEST_F(program, the_camera_effect_in_an_fx_stack_shows_the_scene_box_through_the_camera_it_names) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // A fresh scene numbers its primitives from 1: the camera, then the box.
  static constexpr int camera_id = 1;
  static constexpr int box_id = 2;
  constexpr int force_root_rendering = 23;  // the static menu entry
  const auto camera_and_box = [](oxel::sg::scene_graph& scene) {
    oxel::sg::primitive* camera = scene.add_primitive("Virtual Camera", nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->get_id(), camera_id);
    oxel::sg::primitive* box = scene.add_primitive("Cube Full", nullptr);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->get_id(), box_id);
    // The effect's shaded mode lights it by its ambient colour alone.
    box->ambiant_c = {1.0, 1.0, 1.0};
  };
  const std::array<int, 3> red{204, 26, 26};
  struct row {
    int seen_through;
    std::array<int, 3> centre;
    std::array<int, 3> corners;
  };
  const row rows[] = {{camera_id, {255, 255, 255}, {0, 0, 0}}, {box_id, red, red}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.seen_through);
    // "virtual camera" (2).
    oxel::config_singleton::set_static_menu_state(force_root_rendering, true);
    write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{"camera", {{2, r.seen_through}}}},
                               std::array<double, 3>{0.8, 0.1, 0.1}, camera_and_box);
    oxel::config_singleton::set_static_menu_state(force_root_rendering, false);
    if (HasFatalFailure()) return;
    const auto process = start({"-no_splash", "-no_gui"});
    const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
    ASSERT_NE(window, 0u) << process->output();
    bool shown = false;
    std::string seen;
    for (int look = 0; look < 120 && !shown; ++look) {
      process->collect(250);
      x.raise(window);
      seen.clear();
      shown = true;
      for (const auto& [px, py, inside] : {std::tuple{960, 540, true}, std::tuple{5, 5, false},
                                           std::tuple{1914, 1074, false}}) {
        const auto picture = x.capture(px, py, 1, 1);
        const std::array<int, 3>& want = inside ? r.centre : r.corners;
        for (const int v : picture) seen += std::to_string(v) + ",";
        seen += " ";
        shown = shown && picture.size() == 3u;
        for (std::size_t k = 0; shown && k < 3; ++k) shown = std::abs(picture[k] - want[k]) <= 2;
      }
    }
    if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
      oxel::test::x_window_client::write_ppm(path, x.capture(0, 0, 1920, 1080), 1920, 1080);
    EXPECT_TRUE(shown) << "the screen shows " << seen;
    x.request_close(window);
    const auto result = process->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

// The camera effect in the texture mode draws the scene through the
// renderer's primitive pass: a camera at (0, 0, 2) sees a unit plane at the
// origin textured with what its screen's own layer shows (orange), and, to
// the right of it, a projector's pyramid (0.5 long, looking along -z from
// (0.6, 0, 1)), whose translucent faces add their dark grey to what lies
// behind them (the black background, the plane's left part) and whose
// edges are in its green projection colour.
TEST_F(program, the_camera_effect_in_the_texture_mode_shows_a_textured_plane_and_a_projectors_frustum) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  static constexpr int camera_id = 1;
  static constexpr int plane_id = 2;
  constexpr int force_root_rendering = 23;  // the static menu entry
  const auto scene = [](oxel::sg::scene_graph& sg) {
    ASSERT_EQ(sg.add_primitive("Virtual Camera", nullptr)->get_id(), camera_id);
    auto* plane = dynamic_cast<oxel::sg::object*>(sg.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->get_id(), plane_id);
    plane->display_mode = oxel::sg::display_led_surface;  // a screen that shows its own layers
    auto* device = dynamic_cast<oxel::sg::projector*>(sg.add_primitive("Projector", nullptr));
    ASSERT_NE(device, nullptr);
    device->set_translation({0.6, 0.0, 1.0}, true);
    device->look_at({0.6, 0.0, 0.5});
    device->set_silhouette_opacity(1.0);
  };
  const auto plane_content = [](oxel::show::sequence& shown) {
    oxel::show::sub_sequence* screen = shown.find_sub_sequence_by_screen(plane_id);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(add_solid_colour_layer(*screen, {0.8, 0.4, 0.1}), nullptr);
  };
  // "virtual camera" (2), "render mode" (5) texture, "render camera/projectors" (8).
  oxel::config_singleton::set_static_menu_state(force_root_rendering, true);
  write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{"camera", {{2, camera_id}, {5, 3.0}, {8, 1.0}}}},
                             std::array<double, 3>{0.8, 0.1, 0.1}, scene, false, plane_content);
  oxel::config_singleton::set_static_menu_state(force_root_rendering, false);
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  // The pyramid's apex lies at x = 1610 on the middle row, its far
  // rectangle spans x = 1072..1712 and y = 360..720, the plane x = 690..1230:
  // below the middle row, one face covers both the plane's right part and
  // the black beside it.
  struct probe {
    int x, y;
    std::function<bool(const std::vector<std::uint8_t>&)> wanted;
    const char* what;
  };
  const auto near_colour = [](const std::array<int, 3>& c, int tolerance) {
    return [c, tolerance](const std::vector<std::uint8_t>& p) {
      for (std::size_t k = 0; k < 3; ++k)
        if (std::abs(p[k] - c[k]) > tolerance) return false;
      return true;
    };
  };
  const probe probes[] = {
      {960, 540, near_colour({204, 102, 26}, 3), "the plane's texture"},
      {1150, 600, near_colour({230, 128, 52}, 4), "a face of the pyramid added to the plane"},
      {1300, 600, near_colour({26, 26, 26}, 4), "a face of the pyramid added to the background"},
      {5, 5, near_colour({0, 0, 0}, 2), "the background"},
  };
  bool shown = false;
  std::string seen;
  for (int look = 0; look < 120 && !shown; ++look) {
    process->collect(250);
    x.raise(window);
    seen.clear();
    shown = true;
    for (const probe& p : probes) {
      const std::vector<std::uint8_t> picture = x.capture(p.x, p.y, 1, 1);
      seen += std::string(p.what) + ": ";
      for (const int v : picture) seen += std::to_string(v) + ",";
      seen += " ";
      shown = shown && picture.size() == 3u && p.wanted(picture);
    }
  }
  // The green edge from the apex to the far rectangle's top left corner
  // crosses the column x = 1440 about row 483.
  bool edge = false;
  if (shown) {
    const std::vector<std::uint8_t> column = x.capture(1440, 400, 1, 140);
    for (std::size_t i = 0; i + 2 < column.size(); i += 3)
      edge = edge || (column[i + 1] > 150 && column[i] < column[i + 1] - 60 && column[i + 2] < column[i + 1] - 60);
  }
  if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
    oxel::test::x_window_client::write_ppm(path, x.capture(0, 0, 1920, 1080), 1920, 1080);
  EXPECT_TRUE(shown) << "the screen shows " << seen;
  EXPECT_TRUE(edge) << "no green edge";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {
bool open_3d_scene_window(oxel::test::x_window_client& x, oxel::test::child_process& process, unsigned long window);
}  // namespace

// The camera effect in the shaded mode lights the scene with its projectors:
// two calibrated projectors 3 units in front of a 2 x 2 plane, each looking
// straight at it through a square 20 degree lens, light squares of 1.06 units, the one
// at x = 0 in orange, the one at x = 0.6 in blue; the camera at (0, 0, 2)
// sees them on the output (the 3D Scene window still closed) and the unlit
// plane (no ambient light) black beyond them. Then, in the 3D Scene window,
// the blending type "p-space v3.4 (GPU)", "Blending Debug" and "Compute Mask"
// write both projectors' masks, which share the overlap x 0.07 .. 0.53.
TEST_F(program, the_camera_effect_in_the_shaded_mode_shows_the_projectors_light_and_their_masks_share_it) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  static constexpr int camera_id = 1;
  constexpr int force_root_rendering = 23;  // the static menu entry
  const auto scene = [](oxel::sg::scene_graph& sg) {
    ASSERT_EQ(sg.add_primitive("Virtual Camera", nullptr)->get_id(), camera_id);
    auto* plane = dynamic_cast<oxel::sg::object*>(sg.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    plane->set_scale({2.0, 2.0, 1.0}, true);
    plane->ambiant_c = {0.0, 0.0, 0.0};
    for (const auto& [at, colour] : {std::pair{0.0, std::array<double, 4>{1.0, 0.5, 0.0, 1.0}},
                                     std::pair{0.6, std::array<double, 4>{0.0, 0.0, 1.0, 1.0}}}) {
      auto* device = dynamic_cast<oxel::sg::projector*>(sg.add_primitive("Projector", nullptr));
      ASSERT_NE(device, nullptr);
      device->set_translation({at, 0.0, 3.0}, true);
      device->look_at({at, 0.0, 0.0});
      oxel::sg::view_control& view = device->get_current_view_control();
      view.view_fovy = 20.0;
      view.view_aspect_ratio = 1.0;
      view.add_visibility_id(plane->get_id());
      // Solved from twelve correspondences of the same lens and place, the
      // view then updated from its solution, as calibrating it leaves it.
      const double focal = 0.5 / std::tan(10.0 * std::numbers::pi / 180.0);
      const oxel::calibration::projection_model lens(1.0, focal, 0.0, {0.0, 0.0}, {0.0, 0.0},
                                                     oxel::math::rotation_x(std::numbers::pi), {-at, 0.0, 3.0});
      const oxel::math::matrix<4, 4, double> truth = (-lens.get_projection_matrix()).to_matrix4();
      std::vector<oxel::math::vector<3, double>> points, pixels;
      for (int i = 0; i < 12; ++i) {
        const oxel::math::vector<3, double> p{(i % 3 - 1) * 0.4, (i / 3 % 2 - 0.5) * 0.6, (i / 6 - 0.5) * 0.8};
        const oxel::math::vector<3, double> q = truth.transform_point(p);
        points.push_back(p);
        pixels.push_back({q[0] / q[2], q[1] / q[2], 1.0});
      }
      ASSERT_TRUE(view.get_calib_interface().set_correspondences(points, pixels, std::vector<bool>(12, true), false,
                                                                 true, false));
      ASSERT_TRUE(view.get_calib_interface().has_computed_calibration());
      view.update_from_calibration(device->get_parent_world_matrix());
      device->projection_color = colour;
      device->texture_projection_mix = 0.0;
    }
    // The editor opens on the Calibration options' blending page.
    sg.sg_ui_.task_mode = 1;
    sg.sg_ui_.vcom = 2;
  };
  // "virtual camera" (2), "render mode" (5) shaded.
  oxel::config_singleton::set_static_menu_state(force_root_rendering, true);
  write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{"camera", {{2, camera_id}, {5, 1.0}}}},
                             std::array<double, 3>{0.8, 0.1, 0.1}, scene);
  oxel::config_singleton::set_static_menu_state(force_root_rendering, false);
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  // The lit plane: each colour times the plane's diffuse 0.9, facing the
  // projectors; one unit spans 541 pixels.
  struct probe {
    int x, y;
    std::array<int, 3> colour;
    const char* what;
  };
  const probe probes[] = {
      {960, 540, {230, 115, 0}, "orange alone"},
      {960 - 200, 540 - 200, {230, 115, 0}, "inside the orange square"},
      {960 + 200, 540, {230, 115, 230}, "where both light the plane"},
      {960 + 433, 540, {0, 0, 230}, "blue alone"},
      {960, 540 + 420, {0, 0, 0}, "the plane beyond the light"},
      {1900, 540, {0, 0, 0}, "the background"},
  };
  bool shown = false;
  std::string seen;
  for (int look = 0; look < 120 && !shown; ++look) {
    process->collect(250);
    x.raise(window);
    seen.clear();
    shown = true;
    for (const probe& p : probes) {
      const std::vector<std::uint8_t> picture = x.capture(p.x, p.y, 1, 1);
      seen += std::string(p.what) + ": ";
      for (const int v : picture) seen += std::to_string(v) + ",";
      seen += " ";
      shown = shown && picture.size() == 3u;
      for (std::size_t k = 0; shown && k < 3; ++k) shown = std::abs(picture[k] - p.colour[k]) <= 4;
    }
  }
  if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
    oxel::test::x_window_client::write_ppm(path, x.capture(0, 0, 1920, 1080), 1920, 1080);
  EXPECT_TRUE(shown) << "the screen shows " << seen;

  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  const auto click = [&](int px, int py) {
    x.send_pointer(window, px, py, 1, 0);
    x.send_pointer(window, px, py, 1, 2);
    process->collect(750);
  };
  const std::string saved = project() + "/config/default_save.vrx";
  // Saves the project with Ctrl+S; true when its blending options hold the text.
  const auto saved_options_hold = [&](const std::string& text) {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    std::ifstream in(saved);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.find(text) != std::string::npos;
  };
  // The blending options shown in the Calibration options panel: an item
  // by id (relative to the scene presets' base) once the tree shows it. The
  // options have a copy in each task mode's panel, and more than one can be
  // displayed: `copy` picks one of them (in tree order), and once the copy
  // that takes the clicks is known, items are looked for in its window only.
  constexpr int presets_base = 120000000 + 500;
  int chosen_window = -1;
  const auto window_of = [](const oxel::test::item_tree& tree, const oxel::test::shown_item& it) {
    const oxel::test::shown_item* top = &it;
    while (top->parent >= 0) top = &tree.items()[static_cast<std::size_t>(top->parent)];
    return top->id;
  };
  const auto item_of = [&](int offset, int copy = 0) {
    std::optional<oxel::test::shown_item> found;
    for (int look = 0; look < 40 && !found; ++look) {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      std::vector<const oxel::test::shown_item*> copies;
      for (const oxel::test::shown_item& it : tree.items())
        if (it.id == presets_base + offset && (chosen_window < 0 || window_of(tree, it) == chosen_window))
          copies.push_back(&it);
      if (!copies.empty()) found = *copies[static_cast<std::size_t>(copy) % copies.size()];
      else process->collect(250);
    }
    return found;
  };
  const auto window_of_item = [&](const oxel::test::shown_item& wanted) {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (const oxel::test::shown_item& it : tree.items())
      if (it.id == wanted.id && it.area.x == wanted.area.x && it.area.y == wanted.area.y) return window_of(tree, it);
    return -1;
  };
  std::optional<oxel::test::shown_item> types = item_of(46);
  ASSERT_TRUE(types.has_value()) << "the blending type combo shows";
  // The blending type combo (types 6, 7 and 8), its drop-down's row
  // "p-space v3.4 (GPU)" where the tree shows it (the drop-down opens
  // above or below the combo); a click the window did not take yet is given again.
  const auto row_of = [&](const std::string& label, int looks = 20) {
    std::optional<oxel::test::shown_item> found;
    for (int look = 0; look < looks && !found; ++look) {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      if (const oxel::test::shown_item* it = tree.find_label(label); it != nullptr && it->id != presets_base + 46)
        found = *it;
      else
        process->collect(250);
    }
    return found;
  };
  bool chosen = false;
  for (int attempt = 0; attempt < 6 && !chosen; ++attempt) {
    types = item_of(46, attempt / 2);
    if (!types) continue;
    // A drop-down still open from a click taken late is used as it is: a
    // second click on its combo would close it.
    std::optional<oxel::test::shown_item> row = row_of("p-space v3.4 (GPU)", 1);
    if (!row) {
      click(types->area.centre_x(), types->area.centre_y());
      row = row_of("p-space v3.4 (GPU)");
    }
    if (row) {
      click(row->area.centre_x(), row->area.centre_y());
      // The drop-down closes once the window took the row's click.
      for (int look = 0; look < 20 && row_of("p-space v3.4 (GPU)", 1); ++look) process->collect(250);
    }
    chosen = saved_options_hold("<blending_type> 6 </blending_type>");
  }
  ASSERT_TRUE(chosen) << "p-space v3.4 (GPU) chosen";
  chosen_window = window_of_item(*types);
  // The type shows "Compute Mask" and the minimised "Options" below it: its
  // button, at the right end of its bar, opens it, with the "Blending
  // Debug" toggle in it.
  const std::optional<oxel::test::shown_item> options = item_of(94);
  ASSERT_TRUE(options.has_value()) << "the blending Options box shows";
  const int fold_x = options->area.right() - 6;
  const int fold_y = options->area.y + 9;
  click(fold_x, fold_y);
  bool debug = false;
  for (int attempt = 0; attempt < 6 && !debug; ++attempt) {
    if (attempt == 3) click(fold_x, fold_y);  // the window had not taken the first click
    const std::optional<oxel::test::shown_item> toggle = item_of(56);
    if (!toggle) continue;
    click(toggle->area.centre_x(), toggle->area.centre_y());
    // A toggle clicked twice is off again: the click is given again only
    // once three saves did not show it on.
    for (int look = 0; look < 3 && !debug; ++look)
      debug = saved_options_hold("<show_blending_debug> 1 </show_blending_debug>");
  }
  ASSERT_TRUE(debug) << "Blending Debug on";
  const std::optional<oxel::test::shown_item> compute = item_of(47);
  ASSERT_TRUE(compute.has_value()) << "Compute Mask shows";
  const std::array<std::string, 2> masks{project() + "/config/mask_0.ppm", project() + "/config/mask_1.ppm"};
  bool written = false;
  for (int attempt = 0; attempt < 6 && !written; ++attempt) {
    click(compute->area.centre_x(), compute->area.centre_y());
    for (int look = 0; look < 20 && !written; ++look) {
      process->collect(250);
      written = fs::exists(masks[0]) && fs::exists(masks[1]);
    }
  }
  ASSERT_TRUE(written) << "Compute Mask wrote both masks";
  process->collect(500);  // the second file complete
  // The plane point (0.3, 0) lies at 0.567 of each lens's half width: to the
  // right in the first projector's mask, to the left in the second's; the
  // point (-0.3, 0) only in the first.
  oxel::picture<3> first, second;
  ASSERT_TRUE(oxel::picture<3>::load_ppm(masks[0], first));
  ASSERT_TRUE(oxel::picture<3>::load_ppm(masks[1], second));
  ASSERT_EQ(first.width(), 512);
  ASSERT_EQ(second.height(), 512);
  const int shared = first.get_value(401, 256) + second.get_value(111, 256);
  EXPECT_NEAR(shared, 255, 20) << first.get_value(401, 256) << " + " << second.get_value(111, 256);
  EXPECT_GT(first.get_value(401, 256), 20);
  EXPECT_GT(second.get_value(111, 256), 20);
  EXPECT_NEAR(first.get_value(111, 256), 255, 13) << "the first projector alone";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// The project's own models folder is read at start-up, each file by its own
// reader: an OBJ square left of the middle and an IDX survey of points right
// of it, placed in the scene as objects, show through the camera effect's
// virtual camera at (0, 0, 2) (one unit of the plane z = 0 spans 480 pixels).
// The square's screen holds a Virtual Projector clip: a virtual projector at
// the camera's place throws an orange layer of that screen onto the square,
// which the clip bakes into the square's texture, so the square shows orange
// where it lies (black without the clip); the points are lit among the black
// around them, and the background stays black in the middle and the corner.
TEST_F(program, the_models_of_the_project_folder_show_through_the_scene_camera) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  fs::create_directories(project() + "/models");
  std::ofstream(project() + "/models/square.obj") << "v -1.5 -0.5 0\nv -0.5 -0.5 0\nv -0.5 0.5 0\nv -1.5 0.5 0\n"
                                                     "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                                     "f 1/1 2/2 3/3 4/4 # the square\n";
  {
    // Survey lines: number, name, "X" a, "Y" b, "Z" c; stored as (a, c, -b).
    std::ofstream survey(project() + "/models/survey.idx");
    survey << "SURVEY\nDATABASE\nno name x y z\n";
    int n = 0;
    for (int i = 0; i <= 40; ++i)
      for (int j = 0; j <= 40; ++j) {
        ++n;
        survey << n << " P" << n << " X " << 0.5 + i * 0.025 << " Y 0 Z " << -0.5 + j * 0.025 << "\n";
      }
    survey << "\n";
  }
  constexpr int force_root_rendering = 23;  // the static menu entry
  static constexpr int square_id = 2;
  static constexpr int survey_id = 3;
  static constexpr int projector_id = 4;
  const auto camera_and_models = [](oxel::sg::scene_graph& scene) {
    ASSERT_EQ(scene.add_primitive("Virtual Camera", nullptr)->get_id(), 1);
    for (const auto& [name, id] : {std::pair{"square.obj", square_id}, std::pair{"survey.idx", survey_id}}) {
      auto* screen = dynamic_cast<oxel::sg::object*>(scene.add_primitive(name, nullptr));
      ASSERT_NE(screen, nullptr) << name;
      ASSERT_EQ(screen->get_id(), id);
      screen->display_mode = oxel::sg::display_led_surface;  // shows its own layers
    }
    ASSERT_EQ(scene.add_primitive("Virtual Projector", nullptr)->get_id(), projector_id);
  };
  const auto projected_square = [](oxel::show::sequence& shown) {
    // The points have no texture space: their screen shows a white layer.
    oxel::show::sub_sequence* points = shown.find_sub_sequence_by_screen(survey_id);
    ASSERT_NE(points, nullptr);
    ASSERT_NE(add_solid_colour_layer(*points, {1.0, 1.0, 1.0}), nullptr);
    oxel::show::sub_sequence* screen = shown.find_sub_sequence_by_screen(square_id);
    ASSERT_NE(screen, nullptr);
    oxel::show::layer* source = add_solid_colour_layer(*screen, {0.8, 0.4, 0.1});
    ASSERT_NE(source, nullptr);
    source->alpha = 0.0;  // shown only through the projection
    oxel::show::layer* row = screen->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_virtual_projector);
    clip->duration = oxel::timing::time(0);
    clip->state.fs1 = source->id;
    clip->state.vri = projector_id;
  };
  oxel::config_singleton::set_static_menu_state(force_root_rendering, true);
  // The camera effect's "virtual camera" (2) and "render mode" (5) texture.
  write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{"camera", {{2, 1}, {5, 3.0}}}},
                             std::array<double, 3>{0.8, 0.1, 0.1}, camera_and_models, false, projected_square);
  oxel::config_singleton::set_static_menu_state(force_root_rendering, false);
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  const auto is = [](const std::vector<std::uint8_t>& picture, std::size_t at, int value) {
    return std::abs(picture[at] - value) <= 2 && std::abs(picture[at + 1] - value) <= 2 &&
           std::abs(picture[at + 2] - value) <= 2;
  };
  const auto orange = [](const std::vector<std::uint8_t>& p) {
    return p.size() == 3u && std::abs(p[0] - 204) <= 3 && std::abs(p[1] - 102) <= 3 && std::abs(p[2] - 26) <= 3;
  };
  bool shown = false;
  std::string seen;
  for (int look = 0; look < 120 && !shown; ++look) {
    process->collect(250);
    x.raise(window);
    const auto square = x.capture(480, 540, 1, 1);
    const auto middle = x.capture(960, 540, 1, 1);
    const auto corner = x.capture(5, 5, 1, 1);
    // The points lie 12 pixels apart: a 48 x 48 patch holds several.
    const auto points = x.capture(1416, 516, 48, 48);
    int lit = 0;
    int black = 0;
    for (std::size_t k = 0; k + 2 < points.size(); k += 3) {
      if (points[k] > 100 || points[k + 1] > 100 || points[k + 2] > 100) ++lit;
      if (is(points, k, 0)) ++black;
    }
    seen = "square " + (square.size() == 3u ? std::to_string(square[0]) + "," + std::to_string(square[1]) + "," +
                                                  std::to_string(square[2])
                                            : std::string("none")) +
           ", middle " +
           std::to_string(middle.empty() ? -1 : middle[0]) + ", corner " +
           std::to_string(corner.empty() ? -1 : corner[0]) + ", lit points " + std::to_string(lit) + ", black " +
           std::to_string(black);
    shown = orange(square) && middle.size() == 3u && corner.size() == 3u &&
            is(middle, 0, 0) && is(corner, 0, 0) && lit >= 4 && black >= 48 * 48 / 2;
  }
  if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
    oxel::test::x_window_client::write_ppm(path, x.capture(0, 0, 1920, 1080), 1920, 1080);
  EXPECT_TRUE(shown) << "the screen shows " << seen;
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// A tracking effect ahead of the camera effect in an FX Stack drives the
// camera that effect looks through: while datagrams put the camera at (0, 0,
// 2) the box is white in the middle of the output; datagrams that move it 3
// units aside leave the middle black. The tracked camera zoomed in (its
// field of view 45 degrees across instead of 90) shows the box larger: from
// a third of the output's half width to four fifths of it, so a point half
// way to the right edge turns white. The datagrams go to the port the
// effect's port text names, from the test, until the screen answers.
TEST_F(program, a_tracking_effect_moves_the_scene_camera_that_the_camera_effect_looks_through) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  static constexpr int camera_id = 1;
  constexpr int force_root_rendering = 23;  // the static menu entry
  const auto camera_and_box = [](oxel::sg::scene_graph& scene) {
    ASSERT_EQ(scene.add_primitive("Virtual Camera", nullptr)->get_id(), camera_id);
    oxel::sg::primitive* box = scene.add_primitive("Cube Full", nullptr);
    ASSERT_NE(box, nullptr);
    box->ambiant_c = {1.0, 1.0, 1.0};  // the shaded mode lights it by its ambient colour alone
  };
  std::set<int> taken;
  const int port = oxel::test::free_port_run(1, taken);
  ASSERT_GT(port, 0);
  // "virtual camera" (2) of both effects; the tracking effect's port text (3).
  oxel::config_singleton::set_static_menu_state(force_root_rendering, true);
  write_solid_colour_project(project(), {0.2, 0.6, 0.4},
                             {{"stype", {{2, camera_id}}, {{3, std::to_string(port)}}}, {"camera", {{2, camera_id}}}},
                             std::array<double, 3>{0.8, 0.1, 0.1}, camera_and_box);
  oxel::config_singleton::set_static_menu_state(force_root_rendering, false);
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  // A datagram: header 0x0F, 5 bytes, then X, Y, Z, pan, tilt, roll, FovX,
  // aspect, focus, zoom, k1, k2, centre x and y, PA_width, one more byte.
  const auto datagram = [](float x_position, float fov_x) {
    std::string bytes("\x0F\x01\0\0\0\0", 6);
    for (const float v : {x_position, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, fov_x, 16.0f / 9.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                          0.0f, 0.0f, 1.0f})
      bytes.append(reinterpret_cast<const char*>(&v), sizeof v);  // little-endian on this machine
    bytes.push_back('\0');
    return bytes;
  };
  oxel::test::raw_fd sender(::socket(AF_INET, SOCK_DGRAM, 0));
  const sockaddr_in to = oxel::test::loopback_address(port);
  constexpr std::array<int, 3> black{0, 0, 0};
  constexpr std::array<int, 3> white{255, 255, 255};
  struct step {
    float x_position, fov_x;
    // Screen points and what each shows.
    std::vector<std::pair<std::array<int, 2>, std::array<int, 3>>> probes;
  };
  const step steps[] = {
      {3.0f, 90.0f, {{{960, 540}, black}}},
      {0.0f, 90.0f, {{{960, 540}, white}, {{1440, 540}, black}}},
      {0.0f, 45.0f, {{{960, 540}, white}, {{1440, 540}, white}}},
  };
  for (const step& st : steps) {
    SCOPED_TRACE(::testing::Message() << st.x_position << " across " << st.fov_x);
    const std::string bytes = datagram(st.x_position, st.fov_x);
    bool shown = false;
    std::string seen;
    for (int look = 0; look < 120 && !shown; ++look) {
      ::sendto(sender.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      process->collect(250);
      x.raise(window);
      seen.clear();
      shown = true;
      for (const auto& [at, want] : st.probes) {
        const auto picture = x.capture(at[0], at[1], 1, 1);
        for (const int v : picture) seen += std::to_string(v) + ",";
        seen += " ";
        shown = shown && picture.size() == 3u;
        for (std::size_t k = 0; shown && k < 3; ++k) shown = std::abs(picture[k] - want[k]) <= 2;
      }
    }
    EXPECT_TRUE(shown) << "the screen shows " << seen;
  }
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// A block effect in an FX Stack clip over a solid colour layer, on a machine
// without a block device: once it first renders it says so once, as a
// warning, draws nothing (the stack shows black) and the show goes on.
TEST_F(program, a_block_effect_without_a_device_says_so_once_draws_black_and_the_show_goes_on) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{"notch", {}}});
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << "no main window: " << process->output();
  const std::string warning = "Notch : no rendering device could be created";
  for (int look = 0; look < 40 && process->output().find(warning) == std::string::npos; ++look) process->collect(250);
  std::string seen;
  bool black = false;
  for (int look = 0; look < 20 && !black; ++look) {
    process->collect(250);
    black = screen_shows(x, window, {0, 0, 0}, seen);
  }
  EXPECT_TRUE(black) << "the screen shows " << seen;
  process->collect(500);  // more frames: the warning stays single
  x.request_close(window);
  const oxel::test::process_result result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  const std::size_t first = result.output.find(warning);
  ASSERT_NE(first, std::string::npos) << result.output;
  EXPECT_EQ(result.output.find(warning, first + 1), std::string::npos) << "once";
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// The filters of their own size and of two inputs on a layer: a rescale to
// 64 x 36 (the mean of 30 x 30 boxes) then a tile of threshold 1, whose
// second input is the full-size picture, on a solid colour layer. The layer
// draws the stack's small picture over the whole screen, each texel the
// colour times itself.
TEST_F(program, a_rescale_then_a_tile_in_an_fx_stack_fill_the_output_with_the_tiled_colour) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_solid_colour_project(project(), {0.2, 0.6, 0.4},
                             {{"rescale", {{3, 64.0}, {4, 36.0}}}, {"tile", {{3, 1.0}}}});
  if (HasFatalFailure()) return;
  // (0.2, 0.6, 0.4) squared: (0.04, 0.36, 0.16).
  const std::array<int, 3> expected{10, 92, 41};
  const auto result = run_until_output_shows(x, expected);
  if (HasFatalFailure()) return;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// A stylising and a measuring filter on a layer, each in an FX Stack clip
// whose source is a solid colour layer (0.2, 0.6, 0.4). The toon shader
// shades it flat: hue 150, saturation 2/3 boosted to 0.8, value 0.6 kept on
// its step, no outline. The equalize stretch, whose levels close in on the
// colour's intensity 102 (to 101 and 102) over the first frames, drives red
// to 0 and green and blue to full.
TEST_F(program, a_toon_shader_or_an_equalize_in_an_fx_stack_changes_the_colour_of_the_layer_below) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const struct {
    const char* effect;
    std::array<int, 3> expected;
  } rows[] = {{"toon shader", {31, 153, 92}}, {"equalize", {0, 255, 255}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.effect);
    write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{row.effect, {}}});
    if (HasFatalFailure()) return;
    const auto result = run_until_output_shows(x, row.expected);
    if (HasFatalFailure()) return;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

namespace {

// A project of two layers: the first holds an FX Stack clip with a solid
// colour effect, the second one with the effect `name`, fed from the first.
void write_stack_project(const std::string& project, const std::string& name,
                         const std::vector<std::pair<int, double>>& values = {}) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, project + "/plugins");
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    oxel::show::layer* source = root->add_layer(false);
    auto source_clip = source->create_container(source->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    source_clip->duration = oxel::timing::time(0);
    auto* source_stack = dynamic_cast<oxel::media::fx::stack_fx*>(source_clip->state.fxs.get());
    ASSERT_NE(source_stack, nullptr);
    ASSERT_NE(source_stack->add_fx("solid color"), nullptr);
    oxel::show::layer* effect = root->add_layer(false);
    auto clip = effect->create_container(effect->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    // The plug-in effect takes two inputs: both come from the first layer.
    clip->state.fs1 = source->id;
    clip->state.fs2 = source->id;
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    auto* entry = stack->add_fx(name);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->fx, nullptr);
    ASSERT_EQ(entry->fx->get_name(), name);
    // The clip's keyframes carry the values into the effect as the show plays.
    if (!values.empty()) clip->add_stack_fx_keyframes();
    for (const auto& [id, value] : values) {
      entry->fx->set_parameter_value(id, value, true);
      const std::int64_t key = static_cast<std::int64_t>(entry->id) + id;
      ASSERT_EQ(clip->default_keyframes.count(key), 1u);
      clip->default_keyframes[key].default_keyframe.d_value = value;
    }
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  oxel::show::set_player_factory(nullptr);
}

}  // namespace

// A plug-in library dropped into the project's plug-ins folder (here in a
// sub-folder) is an effect of its file's name: an FX Stack clip that holds
// it, over a layer of another colour, shows what the plug-in draws (the test
// plug-in fills with its grey).
TEST_F(program, a_plug_in_effect_from_the_plugins_folder_draws_in_an_fx_stack_clip) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  fs::create_directories(project() + "/plugins/looks");
  fs::copy_file(std::string(OXEL_TEST_PLUGIN_FOLDER) + "/complete.pfx", project() + "/plugins/looks/grey_wash.pfx");
  write_stack_project(project(), "grey_wash");
  if (HasFatalFailure()) return;
  const std::array<int, 3> expected{128, 128, 128};
  const auto result = run_until_output_shows(x, expected);
  if (HasFatalFailure()) return;
  EXPECT_EQ(result.output.find("cannot be loaded"), std::string::npos) << result.output;
}

// A Zephrin effect whose model is no object bakes nothing: it covers its
// layer in opaque black, or with "background_as_alpha" in transparent black
// through which the backdrop shows.
TEST_F(program, a_zephrin_effect_without_a_model_clears_its_layer_by_its_background_choice) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  struct row {
    double background_as_alpha;
    std::array<int, 3> shown;
  };
  // The input is the solid colour (0.2, 0.6, 0.4); the backdrop (0.8, 0.1, 0.1).
  for (const row& r : {row{0, {0, 0, 0}}, row{1, {204, 26, 26}}}) {
    SCOPED_TRACE(r.background_as_alpha);
    // zephrin_rendering (14) on; the model (23) stays 0, the scene's root.
    write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{"Zephrin", {{14, 1}, {27, r.background_as_alpha}}}},
                               std::array<double, 3>{0.8, 0.1, 0.1});
    if (HasFatalFailure()) return;
    const auto result = run_until_output_shows(x, r.shown);
    if (HasFatalFailure()) return;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

// The network video output draws (and streams) its input only on the server
// chosen in its clip: the entry of this machine's name, which the program
// lists in lower case ("Stage-One" goes by "stage-one"). On another server's
// entry it draws nothing and the layer below shows through.
TEST_F(program, ndi_out_draws_its_input_only_when_this_machine_is_the_chosen_server) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // The project's station is the one of the name the program goes by.
  platform::os::set_host_name("Stage-One");
  struct host_name_back {
    ~host_name_back() { platform::os::set_host_name(""); }
  } name_back;
  struct row {
    std::string chosen;
    std::array<int, 3> shown;
  };
  // The input is the solid colour (0.2, 0.6, 0.4); the backdrop (0.8, 0.1, 0.1).
  for (const row& r : {row{"stage-one", {51, 153, 102}}, row{"stage-two", {204, 26, 26}}}) {
    SCOPED_TRACE(r.chosen);
    const double key = static_cast<int>(oxel::media::one_at_a_time_hash(r.chosen));
    write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {{"ndi_out", {{2, key}}}}, std::array<double, 3>{0.8, 0.1, 0.1});
    if (HasFatalFailure()) return;
    const auto result = run_until_output_shows(x, r.shown, {"-no_splash", "-no_gui", "-computer_name", "Stage-One"});
    if (HasFatalFailure()) return;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

namespace {

// The value the delay analyser's eight bars spell on rows y of a 1920 x 1080
// screen picture (bar i, the i-th eighth from the left, is bit i), or -1
// when a bar centre is neither black nor white or differs between the rows.
int bar_code_value(const std::vector<std::uint8_t>& screen, std::initializer_list<int> rows) {
  if (screen.size() != 1920u * 1080u * 3u) return -1;
  int value = -1;
  for (const int y : rows) {
    int here = 0;
    for (int i = 0; i < 8; ++i) {
      const std::size_t at = (static_cast<std::size_t>(y) * 1920 + 120 + 240 * i) * 3;
      bool white = true;
      bool black = true;
      for (int c = 0; c < 3; ++c) {
        white = white && screen[at + c] >= 253;
        black = black && screen[at + c] <= 2;
      }
      if (!white && !black) return -1;
      if (white) here |= 1 << i;
    }
    if (value >= 0 && here != value) return -1;
    value = here;
  }
  return value;
}

}  // namespace

// The delay analyser in an FX Stack clip shows its frame counter on the
// output as eight full-height black and white bars, counting on from frame
// to frame.
TEST_F(program, the_delay_analyzer_shows_its_counting_bar_code_on_the_output) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_stack_project(project(), "delay analyzer");
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  x.raise(window);
  // Past the fade-in the bars read as a value; a later look reads another one.
  std::vector<int> values;
  for (int look = 0; look < 60 && (values.size() < 2 || values.front() == values.back()); ++look) {
    process->collect(values.empty() ? 250 : 50);
    const int value = bar_code_value(x.capture(0, 0, 1920, 1080), {5, 540, 1074});
    if (value >= 0) values.push_back(value);
  }
  ASSERT_FALSE(values.empty()) << "no bar code on the screen";
  EXPECT_NE(values.front(), values.back()) << "the code stays at " << values.front();
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// A free-running stroboscope in an FX Stack clip flashes the whole output:
// at 1 Hz with a period of 2 ticks and a duration of 1 it is white for a
// second and black for the next.
TEST_F(program, the_free_running_stroboscope_flashes_the_output_white_and_black) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // Timeline_sync off, frequency 1, duration 1, frame-period 2.
  write_stack_project(project(), "Stroboscope FX", {{6, 0}, {3, 1}, {4, 1}, {5, 2}});
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  x.raise(window);
  // The centre and a corner agree: the flash covers the whole output.
  const auto level = [&x] {
    const std::vector<std::uint8_t> centre = x.capture(960, 540, 1, 1);
    const std::vector<std::uint8_t> corner = x.capture(8, 8, 1, 1);
    if (centre.size() != 3u || corner != centre) return -1;
    if (centre[0] >= 253 && centre[1] >= 253 && centre[2] >= 253) return 1;
    if (centre[0] <= 2 && centre[1] <= 2 && centre[2] <= 2) return 0;
    return -1;
  };
  // White, then black after it, then white again.
  std::vector<int> flashes;
  for (int look = 0; look < 200 && flashes.size() < 3; ++look) {
    process->collect(50);
    const int now = level();
    if (now < 0) continue;
    if (flashes.empty() ? now == 1 : now != flashes.back()) flashes.push_back(now);
  }
  EXPECT_EQ(flashes, (std::vector<int>{1, 0, 1}));
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {

// The pattern frame (0 to 15) of the structured-light effect that row y of a
// 1920 x 1080 screen picture shows: 256 stripes, frame k lighting bit k / 2
// of each stripe's Gray code (inverted on odd frames); -1 for none.
int stripe_pattern_shown(const std::vector<std::uint8_t>& screen, int y) {
  if (screen.size() != 1920u * 1080u * 3u) return -1;
  std::string lit;
  for (int p = 0; p < 256; ++p) {
    const std::size_t at = (static_cast<std::size_t>(y) * 1920 + static_cast<std::size_t>(7.5 * p + 3.75)) * 3;
    const int level = screen[at] + screen[at + 1] + screen[at + 2];
    if (level > 3 && level < 3 * 252) return -1;
    lit += level >= 3 * 252 ? '#' : '.';
  }
  for (int k = 0; k < 16; ++k) {
    std::string expected;
    for (int p = 0; p < 256; ++p)
      expected += ((((p ^ (p >> 1)) >> (k / 2)) & 1) != 0) != (k % 2 == 1) ? '#' : '.';
    if (lit == expected) return k;
  }
  return -1;
}

}  // namespace

// The structured-light effect in an FX Stack clip shows its stripe patterns
// over the whole output, one after the other.
TEST_F(program, the_structured_light_effect_shows_its_stripe_patterns_one_after_the_other) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_stack_project(project(), "rt_slac");
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash", "-no_gui"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  x.raise(window);
  // Two looks at different pattern frames, the top and the bottom agreeing.
  std::vector<int> shown;
  for (int look = 0; look < 80 && (shown.size() < 2 || shown.front() == shown.back()); ++look) {
    process->collect(shown.empty() ? 250 : 50);
    const std::vector<std::uint8_t> screen = x.capture(0, 0, 1920, 1080);
    const int top = stripe_pattern_shown(screen, 5);
    if (top >= 0 && top == stripe_pattern_shown(screen, 1074)) shown.push_back(top);
  }
  ASSERT_FALSE(shown.empty()) << "no stripe pattern on the screen";
  EXPECT_NE(shown.front(), shown.back()) << "the pattern stays at " << shown.front();
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {

// The grid of 16 x 9 points, 120 pixels apart, of a 1920 x 1080 screen
// picture: '#' where a pixel of the 3 x 3 around the point is lit (a channel
// above 40), '.' where none is; row after row, from the top.
std::string lit_grid(const std::vector<std::uint8_t>& screen) {
  std::string grid;
  if (screen.size() != 1920u * 1080u * 3u) return grid;
  for (int gy = 60; gy < 1080; gy += 120)
    for (int gx = 60; gx < 1920; gx += 120) {
      bool lit = false;
      for (int y = gy - 1; y <= gy + 1; ++y)
        for (int x = gx - 1; x <= gx + 1; ++x)
          for (int c = 0; c < 3; ++c)
            lit = lit || screen[(static_cast<std::size_t>(y) * 1920 + static_cast<std::size_t>(x)) * 3 + c] > 40;
      grid += lit ? '#' : '.';
    }
  return grid;
}

}  // namespace

// The drawn simulation effects in an FX Stack clip over a solid colour layer
// (0.2, 0.6, 0.4), the layer itself composited invisibly, the clip on its
// layer's free-running clock. What they draw is random or moves with time,
// so each row asks for a number of lit points of a coarse grid over the
// output, and for moving effects a changed grid in a later look. With
// VARELO_TEST_SCREENSHOT set the last screen of each row is written to that
// path followed by the row's label and ".ppm".
TEST_F(program, the_drawn_simulation_effects_light_the_output_and_move_on_it) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const struct {
    const char* label;
    std::vector<stack_step> steps;
    int fewest_lit, most_lit;  // of the 144 grid points
    bool moves;                // a later look shows another grid
    bool pointer;              // the pointer stands at (1700, 540)
  } rows[] = {
      // 10 balls (2) of power 1 (1): glowing spots on black that drift.
      {"metaballs", {{"metaballs", {{2, 10.0}, {1, 1.0}}}}, 1, 143, true, false},
      // 1000 streaks (2) at full power (1), no fading (feedback 9).
      {"vector_flow", {{"vector_flow", {{2, 1000.0}, {1, 1.0}, {9, 1.0}}}}, 10, 144, true, false},
      // "Melt_Factor" (2) 1: the source's colour where the noise is dark.
      {"liquid_paint", {{"liquid_paint", {{2, 1.0}}}}, 10, 144, false, false},
      // One straight segment (tesselation 1, power 1, chaos 0, no forks),
      // renewed every frame, from the centre towards the pointer, 0.5 to 1.5
      // times as long: lit points on the middle row, right of the centre.
      {"lightning", {{"lightning", {{9, 1.0}, {18, 1.0}, {10, 0.0}, {11, 0.0}, {12, 0.0}}}}, 3, 8, false, true},
      // The disc of a circular gradient of radius 0.1 (3) with no soft zone
      // (13), colours 5-8 over 9-12, tracked as a blob with its angles (5)
      // and a point of its outline wherever it turns at all (window 3, least
      // angle 0); outlines 10 pixels wide (5) at 0.5 a second (4) ripple away
      // from it on black.
      {"shape_ripple",
       {{"circular_gradient",
         {{5, 1.0}, {6, 1.0}, {7, 1.0}, {8, 1.0}, {9, 0.0}, {10, 0.0}, {11, 0.0}, {12, 1.0}, {3, 0.1}, {13, 0.0}}},
        {"blob_tracking", {{5, 1.0}, {10, 3.0}, {11, 0.0}}},
        {"shape_ripple", {{5, 10.0}, {4, 0.5}}}},
       1, 143, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    write_solid_colour_project(project(), {0.2, 0.6, 0.4}, row.steps, std::nullopt, {}, true);
    if (HasFatalFailure()) return;
    const auto process = start({"-no_splash", "-no_gui"});
    const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
    ASSERT_NE(window, 0u) << "no main window: " << process->output();
    x.raise(window);
    std::string first;
    std::string last;
    bool shown = false;
    for (int look = 0; look < 120 && !shown; ++look) {
      if (row.pointer) x.send_pointer(window, 1700, 540, 0, 1);
      process->collect(250);
      const std::string grid = lit_grid(x.capture(0, 0, 1920, 1080));
      const auto lit = std::count(grid.begin(), grid.end(), '#');
      if (lit < row.fewest_lit || lit > row.most_lit) continue;
      // The bolt lights the middle row (the fifth) right of the centre only.
      if (row.pointer && (grid.find('#') < 4 * 16 + 8 || grid.rfind('#') >= 5 * 16)) continue;
      if (first.empty()) first = grid;
      last = grid;
      shown = !row.moves || last != first;
    }
    EXPECT_TRUE(shown) << "first lit grid " << first << ", last " << last;
    if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
      oxel::test::x_window_client::write_ppm(path + std::string(row.label) + ".ppm", x.capture(0, 0, 1920, 1080),
                                             1920, 1080);
    x.request_close(window);
    const oxel::test::process_result result = process->finish(60000);
    ASSERT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

namespace {

// The default value of clip parameter `parameter` of the clip named `name`
// in a saved show text; -1 when it is not there.
double saved_clip_value(const std::string& text, const std::string& name, int parameter) {
  const std::size_t clip = text.find("<na>\n" + name + "\n</na>");
  if (clip == std::string::npos) return -1.0;
  const std::size_t row = text.find("<pn>\n" + std::to_string(parameter) + "\n</pn>", clip);
  const std::size_t value = row == std::string::npos ? row : text.rfind("<dv>", row);
  if (value == std::string::npos || value < clip) return -1.0;
  double v = -1.0;
  std::istringstream(text.substr(value + 4)) >> v;
  return v;
}

// A project of two layers: the first an FX Stack clip of an opaque solid
// colour; over it the selected FX Stack clip "Keyed" with a Keyer fed from
// the first layer. The show's preview window has its effect tool chosen; the
// show stands still.
void write_keyer_project(const std::string& project, const std::array<double, 3>& colour) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    oxel::show::layer* generated = root->add_layer(false);
    auto source = generated->create_container(generated->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    source->duration = oxel::timing::time(0);
    auto* colours = dynamic_cast<oxel::media::fx::stack_fx*>(source->state.fxs.get());
    ASSERT_NE(colours, nullptr);
    const auto* solid = colours->add_fx("solid color");
    ASSERT_NE(solid, nullptr);
    source->add_stack_fx_keyframes();
    for (int k = 0; k < 4; ++k) {
      const std::int64_t id = static_cast<std::int64_t>(solid->id) + 2 + k;
      ASSERT_EQ(source->default_keyframes.count(id), 1u);
      source->default_keyframes[id].default_keyframe.d_value = k < 3 ? colour[static_cast<std::size_t>(k)] : 1.0;
    }
    oxel::show::layer* keyed = root->add_layer(false);
    auto clip = keyed->create_container(keyed->id, oxel::timing::time(0), oxel::show::clip_kind_fx_stack);
    clip->duration = oxel::timing::time(0);
    clip->name = "Keyed";
    clip->selected = true;
    clip->state.fs1 = generated->id;
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    const auto* keyer = stack->add_fx("Keyer");
    ASSERT_NE(keyer, nullptr);
    ASSERT_EQ(keyer->id, 520);
    clip->add_stack_fx_keyframes();
    oxel::show::preview_window_manager& previews = show.get_preview_window_manager();
    previews.add_window();
    previews.preview_windows[0].canvas_manipulation_tool = 3;
    double speed = 0.0;
    oxel::show::type::show_update_event still;
    still.kind = oxel::show::type::show_update_event::set_play_speed;
    still.data = &speed;
    show.on_update_event(still);
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  oxel::show::set_player_factory(nullptr);
}

// The box of the long red lines (rows of 200, columns of 100 red pixels at
// least) in an RGB screen picture of `width` columns; -1s when none.
std::array<int, 4> red_frame(const std::vector<std::uint8_t>& rgb, int width) {
  const int height = static_cast<int>(rgb.size() / 3) / width;
  std::vector<int> rows(static_cast<std::size_t>(height));
  std::vector<int> columns(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
      if (rgb[i] < 253 || rgb[i + 1] > 2 || rgb[i + 2] > 2) continue;
      ++rows[static_cast<std::size_t>(y)];
      ++columns[static_cast<std::size_t>(x)];
    }
  std::array<int, 4> box{-1, -1, -1, -1};
  for (int y = 0; y < height; ++y)
    if (rows[static_cast<std::size_t>(y)] >= 200) {
      if (box[1] < 0) box[1] = y;
      box[3] = y;
    }
  for (int x = 0; x < width; ++x)
    if (columns[static_cast<std::size_t>(x)] >= 100) {
      if (box[0] < 0) box[0] = x;
      box[2] = x;
    }
  if (box[0] < 0 || box[1] < 0) return {-1, -1, -1, -1};
  return box;
}

}  // namespace

// The keyer's picker: with the preview window's effect tool chosen, a Ctrl
// drag over the output picture in the preview picks the key colour of the
// selected FX Stack clip's Keyer. The pick becomes the clip's key values,
// which the project saved on close holds. With VARELO_TEST_SHOT set the
// screen at the drag is written there (PPM).
TEST_F(program, a_ctrl_drag_over_the_preview_picks_the_key_of_the_clips_keyer) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_keyer_project(project(), {0.2, 0.6, 0.4});
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save.vrx";
  {
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(saved_clip_value(text, "Keyed", 522), 0.0) << "the keyer's default key: hue 0";
    ASSERT_EQ(saved_clip_value(text, "Keyed", 525), 0.1);
  }
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const std::vector<std::uint8_t> before = x.capture(0, 0, 1920, 1080);
  x.send_chord(window, {"Alt_L"}, "v");
  // The preview canvas frames the screen's picture with a red line.
  std::array<int, 4> frame{-1, -1, -1, -1};
  std::vector<std::uint8_t> shown;
  for (int look = 0; look < 40; ++look) {
    process->collect(250);
    shown = x.capture(0, 0, 1920, 1080);
    const std::array<int, 4> box = red_frame(shown, 1920);
    // Past the fade-in, the frame stands still.
    if (box[0] >= 0 && box == frame) break;
    frame = box;
  }
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, shown, 1920, 1080);
  if (frame[0] < 0) {
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "no preview canvas on the screen; the program said:\n" << result.output;
  }
  // A drag of 40 x 30 pixels around the middle of the picture, Ctrl held
  // throughout: the program reads the keys when it hands the pointer on,
  // possibly a frame later.
  const int cx = (frame[0] + frame[2]) / 2;
  const int cy = (frame[1] + frame[3]) / 2;
  x.send_pointer(window, cx - 20, cy - 15, 1, 1);
  // Kept, part of the input: the pointer rests, then Ctrl is held down across the drag.
  process->collect(300);
  x.send_key(window, "Control_L", true);
  x.send_pointer(window, cx - 20, cy - 15, 1, 0);
  for (int step = 1; step <= 4; ++step) x.send_pointer(window, cx - 20 + 10 * step, cy - 15 + 7 * step, 1, 1);
  x.send_pointer(window, cx + 20, cy + 15, 1, 2);
  // Kept, part of the input: Ctrl stays down a while past the release.
  process->collect(1000);
  x.send_key(window, "Control_L", false);
  process->collect(500);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Keyer Mouse Up "), std::string::npos) << result.output;
  // (51, 153, 102) in HSV: hue 150 degrees, saturation 2/3, value 0.6; a
  // uniform picture has no spread.
  EXPECT_NE(result.output.find("Key Color : 0.416667 0.666667 0.6\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Key Width : 0 0 0\n"), std::string::npos) << result.output;
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::array<double, 6> picked{150.0 / 360.0, 2.0 / 3.0, 0.6, 0, 0, 0};
  for (int k = 0; k < 6; ++k)
    EXPECT_NEAR(saved_clip_value(text, "Keyed", 522 + k), picked[static_cast<std::size_t>(k)], 1e-5)
        << "key slider " << k;
}

// The preview's "UV Preview" draws the current screen's mesh in its texture
// space over the picture: the screen is a unit plane of 10 x 10 squares, so
// its white lines cross the previewed picture (a uniform orange) at every
// tenth of it, and switched off ("U" over the preview) none are left.
TEST_F(program, the_uv_preview_draws_the_screens_texture_space_lines_over_the_preview) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  static constexpr int plane_id = 1;
  const auto scene = [](oxel::sg::scene_graph& sg) {
    auto* plane = dynamic_cast<oxel::sg::object*>(sg.add_primitive("Plane", nullptr));
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->get_id(), plane_id);
    plane->display_mode = oxel::sg::display_led_surface;
  };
  const auto plane_screen = [](oxel::show::sequence& shown) {
    oxel::show::sub_sequence* screen = shown.find_sub_sequence_by_screen(plane_id);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(add_solid_colour_layer(*screen, {0.8, 0.4, 0.1}), nullptr);
    shown.current_screen_id = plane_id;
  };
  write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {}, std::nullopt, scene, false, plane_screen);
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  x.send_chord(window, {"Alt_L"}, "v");
  // The previewed picture, once it stands still past the fade-in.
  const std::array<int, 3> orange{204, 102, 26};
  std::array<int, 4> frame{-1, -1, -1, -1};
  std::vector<std::uint8_t> shown;
  for (int look = 0; look < 40; ++look) {
    process->collect(250);
    shown = x.capture(0, 0, 1920, 1080);
    const std::array<int, 4> box = colour_box(shown, 1920, orange);
    if (box[0] >= 0 && box == frame) break;
    frame = box;
  }
  if (frame[0] < 0) {
    if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, shown, 1920, 1080);
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "no preview canvas on the screen; the program said:\n" << result.output;
  }
  // White pixels inside the frame (its edges left out).
  const auto white_inside = [&frame](const std::vector<std::uint8_t>& rgb) {
    int n = 0;
    for (int y = frame[1] + 3; y <= frame[3] - 3; ++y)
      for (int x = frame[0] + 3; x <= frame[2] - 3; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * 1920 + x) * 3;
        n += rgb[i] > 230 && rgb[i + 1] > 230 && rgb[i + 2] > 230 ? 1 : 0;
      }
    return n;
  };
  const int width = frame[2] - frame[0];
  const int lines_before = white_inside(shown);
  // "U" over the canvas switches the overlay on, and again off.
  const int cx = (frame[0] + frame[2]) / 2;
  const int cy = (frame[1] + frame[3]) / 2;
  x.send_pointer(window, cx, cy, 1, 1);
  x.send_chord(window, {}, "u");
  int lines_on = lines_before;
  for (int look = 0; look < 40 && lines_on < 9 * width; ++look) {
    process->collect(250);
    lines_on = white_inside(x.capture(0, 0, 1920, 1080));
  }
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  x.send_chord(window, {}, "u");
  int lines_off = lines_on;
  for (int look = 0; look < 40 && lines_off > width; ++look) {
    process->collect(250);
    lines_off = white_inside(x.capture(0, 0, 1920, 1080));
  }
  x.request_close(window);
  const auto result = process->finish(60000);
  EXPECT_LT(lines_before, width) << "no overlay before it is switched on";
  // Nine grid lines each way and the diagonals, each about the frame's width.
  EXPECT_GE(lines_on, 9 * width) << "the overlay is switched on";
  EXPECT_LT(lines_off, width) << "the overlay is switched off again";
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {

// The clips of a project's timeline, in frames.
struct timeline_clip {
  std::int64_t start = 0;
  std::int64_t duration = 0;
};

// A project whose show's one layer holds two FX Stack clips in colours of
// their own: "first" over the show's first quarter, "second" over its third
// quarter. Returns the show's duration in frames (0 when it failed).
// `shape`, when given, changes each clip before the save; `arrange` the
// scene and the sequence once the clips stand.
std::int64_t write_two_clip_project(
    const std::string& project, bool with_clips = true,
    const std::function<void(oxel::show::layer_container&)>& shape = nullptr,
    const std::function<void(oxel::sg::scene_graph&, oxel::show::sequence&)>& arrange = nullptr) {
  fs::create_directories(project + "/config");
  if (!platform::window::init_video()) return 0;
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  std::int64_t duration = 0;
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sequence* s = show.get_sequence_interface().get_current_sequence();
    duration = s->duration.to_frames();
    oxel::show::sub_sequence* root = s->sub_sequences.front();
    oxel::show::layer* row = root->add_layer(false);
    const struct {
      const char* name;
      std::int64_t start;
      oxel::show::clip_color colour;
    } clips[] = {{"first", 0, {0.9, 0.2, 0.2, 1.0}}, {"second", duration / 2, {0.2, 0.2, 0.9, 1.0}}};
    for (const auto& c : clips) {
      if (!with_clips) break;
      oxel::timing::time start;
      start.from_frames(c.start);
      auto clip = row->create_container(row->id, start, oxel::show::clip_kind_fx_stack);
      clip->duration.from_frames(duration / 4);
      clip->name = c.name;
      clip->state.cc_v2 = c.colour;
      if (shape) shape(*clip);
    }
    if (arrange) arrange(model.get_data().get_scene_graph(), *s);
    double speed = 0.0;
    oxel::show::type::show_update_event still;
    still.kind = oxel::show::type::show_update_event::set_play_speed;
    still.data = &speed;
    show.on_update_event(still);
    if (!model.save(project + "/config/default_save")) duration = 0;
    model.attach_show(nullptr);
  }
  oxel::show::set_player_factory(nullptr);
  return duration;
}

// Ctrl+S in `window`, then how often `tag` stands in the file saved to
// `saved` (removed first, so only the new save counts). A chord a starved
// program missed (no file after 5 s) is sent again, three times at most.
int count_in_saved_show(oxel::test::x_window_client& x, unsigned long window, oxel::test::child_process& process,
                        const std::string& saved, const std::string& tag) {
  fs::remove(saved);
  for (int attempt = 0; attempt < 3 && !fs::exists(saved); ++attempt) {
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 20 && !fs::exists(saved); ++look) process.collect(250);
  }
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int count = 0;
  for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) ++count;
  return count;
}

// The clips of a saved show by name.
std::map<std::string, timeline_clip> saved_clips(const std::string& text) {
  std::map<std::string, timeline_clip> clips;
  const auto value_after = [&](const std::string& tag, std::size_t from) {
    const std::size_t at = text.find(tag, from);
    return at == std::string::npos ? std::string() : text.substr(at + tag.size(), text.find("</", at) - at - tag.size());
  };
  for (std::size_t at = text.find("<lc_v4>"); at != std::string::npos; at = text.find("<lc_v4>", at + 1)) {
    timeline_clip clip;
    clip.start = std::stoll(value_after("<ti>", at));
    clip.duration = std::stoll(value_after("<du>", at));
    std::string name = value_after("<na>", at);
    name.erase(0, name.find_first_not_of(" \n"));
    name.erase(name.find_last_not_of(" \n") + 1);
    clips[name] = clip;
  }
  return clips;
}

// The box of the pixels within 2 levels of any of `colours`; -1s when none.
std::array<int, 4> colours_box(const std::vector<std::uint8_t>& rgb, int width,
                               const std::vector<std::array<int, 3>>& colours) {
  std::array<int, 4> box{-1, -1, -1, -1};
  for (const auto& colour : colours) {
    const auto one = colour_box(rgb, width, colour);
    if (one[0] < 0) continue;
    box = box[0] < 0 ? one
                     : std::array<int, 4>{std::min(box[0], one[0]), std::min(box[1], one[1]),
                                          std::max(box[2], one[2]), std::max(box[3], one[3])};
  }
  return box;
}

// Looks at the screen's top left corner, where the Timeline window opens,
// for clip blocks drawn in any of a list of colours (a block's own and its
// selected look), while the program runs on.
class timeline_screen {
 public:
  using colours = std::vector<std::array<int, 3>>;
  using box = std::array<int, 4>;

  timeline_screen(oxel::test::x_window_client& x, oxel::test::child_process& process) : x_(x), process_(process) {}

  // The blocks' box at the first of up to 40 looks, 250 ms apart, for which
  // `done` holds, else at the last.
  template <class Done>
  box look_for(const colours& wanted, const Done& done) const {
    box found{-1, -1, -1, -1};
    for (int look = 0; look < 40; ++look) {
      process_.collect(250);
      found = colours_box(x_.capture(0, 0, seen_width, seen_height), seen_width, wanted);
      if (done(found)) break;
    }
    return found;
  }

  // As look_for, but `done` has to hold on two looks in a row: a frame
  // caught in the middle of a redraw can lack a block for one look.
  template <class Done>
  box look_for_steady(const colours& wanted, const Done& done) const {
    bool held = false;
    return look_for(wanted, [&](const box& found) {
      const bool now = done(found);
      const bool twice = held && now;
      held = now;
      return twice;
    });
  }

  // Alt+T shows the timeline of the two-clip project (Alt+L again while no
  // clip shows): the red first clip's box once it is steady, box[0] < 0 when
  // it never showed.
  box show_first_clip(unsigned long window) const {
    const colours red{{229, 51, 51}, {255, 102, 102}};
    x_.send_chord(window, {"Alt_L"}, "t");
    box found{-1, -1, -1, -1};
    for (int attempt = 0; attempt < 3 && found[0] < 0; ++attempt) {
      if (attempt > 0) x_.send_chord(window, {"Alt_L"}, "l");
      found = look_for_steady(red, [](const box& seen) { return seen[0] >= 0; });
    }
    return found;
  }

 private:
  static constexpr int seen_width = 1280;
  static constexpr int seen_height = 720;
  oxel::test::x_window_client& x_;
  oxel::test::child_process& process_;
};

}  // namespace

// The timeline's clip area answers the pointer, and Ctrl+Z takes back each
// edit: a press on a clip selects it and a drag moves it along its layer; a
// drag of a selected clip's last pixels trims its out point; with Shift held
// a moved clip that comes within reach of the other one snaps onto it; a
// double click opens its name editor, where a typed name and Enter rename
// it; Delete (confirmed with Enter) removes the selected clip, and Ctrl+Y
// does it again. The screen shows each edit and its undo; Ctrl+S saves the
// show between the steps, and the saved file holds the trimmed, snapped and
// renamed clips and their undoing. With VARELO_TEST_SHOT set the last screen
// is written there (PPM).
TEST_F(program, the_timeline_clip_area_moves_trims_snaps_renames_and_deletes_clips_with_the_pointer_and_undoes_each) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::int64_t duration = write_two_clip_project(project());
  ASSERT_GT(duration, 0);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  x.send_chord(window, {"Alt_L"}, "t");
  // Each block in its colour, and lighter while selected.
  const std::vector<std::array<int, 3>> first{{229, 51, 51}, {255, 102, 102}};
  const std::vector<std::array<int, 3>> second{{51, 51, 229}, {102, 102, 255}};
  const timeline_screen screen(x, *process);
  const auto look_for = [&](const auto& colours, const auto& done) { return screen.look_for(colours, done); };
  const auto look_for_steady = [&](const auto& colours, const auto& done) {
    return screen.look_for_steady(colours, done);
  };
  const auto shown = [](const std::array<int, 4>& box) { return box[0] >= 0; };
  // A Logs window a warning brought up may cover part of the timeline:
  // Alt+L puts it to the front, then hides it. Both clips are
  // as long, so both show whole when their blocks are as wide.
  std::array<int, 4> at_rest{-1, -1, -1, -1};
  std::array<int, 4> second_at_rest = at_rest;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) x.send_chord(window, {"Alt_L"}, "l");
    at_rest = look_for(first, shown);
    second_at_rest = look_for(second, shown);
    if (at_rest[0] >= 0 && second_at_rest[0] >= 0 &&
        std::abs((at_rest[2] - at_rest[0]) - (second_at_rest[2] - second_at_rest[0])) <= 3)
      break;
  }
  if (at_rest[0] < 0 || second_at_rest[0] < 0) {
    if (const char* shot = std::getenv("VARELO_TEST_SHOT"))
      x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "the timeline shows no clips; the program said:\n" << result.output;
  }
  const int width = at_rest[2] - at_rest[0];
  EXPECT_GT(width, 40);
  EXPECT_NEAR(second_at_rest[2] - second_at_rest[0], width, 3);
  EXPECT_NEAR(second_at_rest[1], at_rest[1], 1) << "both clips on one row";
  // Near the blocks' top: the row's lower part may be covered by the panel below.
  const int cy = at_rest[1] + 3;
  // Out of the way of the blocks (their highlight under the pointer).
  const auto rest_pointer = [&] { x.send_pointer(window, at_rest[0] + 5, at_rest[3] + 200, 1, 1); };

  // A press at (from, y), `steps` equal moves to (to, y) and the release there.
  const auto drag_along = [&](int from, int to, int y, int steps) {
    x.send_pointer(window, from, y, 1, 0);
    for (int step = 1; step <= steps; ++step) x.send_pointer(window, from + (to - from) * step / steps, y, 1, 1);
    x.send_pointer(window, to, y, 1, 2);
    rest_pointer();
  };
  const auto click = [&](int at_x, int at_y) {
    x.send_pointer(window, at_x, at_y, 1, 0);
    x.send_pointer(window, at_x, at_y, 1, 2);
    rest_pointer();
    // Past the program's double-click time (200 ms), so the next press is a press.
    process->collect(300);
  };
  const auto undo = [&] { x.send_chord(window, {"Control_L"}, "z"); };
  const auto back_at_rest = [&](const std::array<int, 4>& box) { return box[0] == at_rest[0] && box[2] == at_rest[2]; };
  // Ctrl+S saves the show; the clips the saved file then holds.
  const std::string saved = project() + "/config/default_save.vrx";
  const auto save_now = [&] {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    std::ifstream in(saved);
    return saved_clips(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  };
  const std::int64_t quarter = duration / 4;
  // Frames per pixel of the blocks.
  const double frames_per_pixel = static_cast<double>(quarter) / width;

  // A press in the middle of the first clip and a drag of 80 pixels to the
  // right in four steps: the clip moves by as much.
  const int drag = 80;
  const int cx = (at_rest[0] + at_rest[2]) / 2;
  drag_along(cx, cx + drag, cy, 4);
  const auto moved = look_for(first, [&](const std::array<int, 4>& box) { return box[0] > at_rest[0] + drag / 2; });
  EXPECT_NEAR(moved[0], at_rest[0] + drag, 3);
  EXPECT_NEAR(moved[2] - moved[0], width, 2);
  // The moved clip is drawn selected: its lighter colour, not its own.
  const int moved_width = std::max(moved[2] - moved[0] + 1, 1);
  const int moved_height = std::max(moved[3] - moved[1] + 1, 1);
  const auto moved_block = x.capture(moved[0], moved[1], moved_width, moved_height);
  EXPECT_GE(colour_box(moved_block, moved_width, first[1])[0], 0) << "the moved clip is selected";
  EXPECT_LT(colour_box(moved_block, moved_width, first[0])[0], 0) << "the moved clip is selected";

  // Undo puts it back.
  undo();
  const auto undone = look_for(first, back_at_rest);
  EXPECT_EQ(undone[0], at_rest[0]);
  EXPECT_EQ(undone[2], at_rest[2]);

  // Trim: the first clip, selected by a click, is dragged by its last pixel
  // 40 pixels to the left: it ends that much earlier, its start stays.
  click(cx, cy);
  const int trim = 40;
  drag_along(at_rest[2] - 1, at_rest[2] - 1 - trim, cy, 4);
  const auto trimmed =
      look_for(first, [&](const std::array<int, 4>& box) { return shown(box) && box[2] < at_rest[2] - trim / 2; });
  EXPECT_NEAR(trimmed[2], at_rest[2] - trim, 2);
  EXPECT_EQ(trimmed[0], at_rest[0]);
  {
    const auto clips = save_now();
    ASSERT_EQ(clips.count("first"), 1u) << "the trimmed show was saved";
    EXPECT_EQ(clips.at("first").start, 0);
    EXPECT_NEAR(static_cast<double>(clips.at("first").duration), quarter - trim * frames_per_pixel,
                2 * frames_per_pixel + 1);
  }
  undo();
  const auto untrimmed = look_for(first, back_at_rest);
  EXPECT_EQ(untrimmed[2], at_rest[2]) << "the trim is undone";

  // Snap: the first clip is moved with Shift held to 6 pixels short of the
  // second (the reach is 10 pixels): it lands right against it, at frame
  // `quarter`, ending where the second starts.
  const int quarter_pixels = (second_at_rest[0] - at_rest[0]) / 2;
  const int short_of = quarter_pixels - 6;
  x.send_pointer(window, cx, cy, 1, 0);
  x.send_pointer(window, cx + 20, cy, 1, 1);
  // Shift is held from before the moves until the program has taken the
  // release: a slow frame reads the keys of all the events it got at once.
  // Kept, part of the input: Shift is held down before and a while past the drag.
  x.send_key(window, "Shift_L", true);
  process->collect(300);
  x.send_pointer(window, cx + short_of / 2, cy, 1, 1);
  x.send_pointer(window, cx + short_of, cy, 1, 1);
  x.send_pointer(window, cx + short_of, cy, 1, 2);
  process->collect(1000);
  x.send_key(window, "Shift_L", false);
  rest_pointer();
  const auto snapped =
      look_for(first, [&](const std::array<int, 4>& box) { return box[0] > at_rest[0] + short_of / 2; });
  EXPECT_NEAR(snapped[0], at_rest[0] + quarter_pixels, 1) << "snapped, not " << short_of << " pixels along";
  {
    const auto clips = save_now();
    ASSERT_EQ(clips.count("first"), 1u) << "the snapped show was saved";
    ASSERT_EQ(clips.count("second"), 1u);
    EXPECT_EQ(clips.at("first").start, quarter);
    EXPECT_EQ(clips.at("first").start + clips.at("first").duration, clips.at("second").start);
  }
  undo();
  const auto unsnapped = look_for(first, back_at_rest);
  EXPECT_EQ(unsnapped[0], at_rest[0]) << "the snapped move is undone";

  // Rename: a double click on the first clip opens its name editor with the
  // name selected (dark text on a light field, where the block shows light
  // text); the typed name replaces it on Enter. Should a starved machine
  // still take the two clicks apart, the user double-clicks again.
  const auto name_editor_open = [&] {
    const int left_width = std::min(70, width);
    const int height = at_rest[3] - at_rest[1] + 1;
    const auto pixels = x.capture(at_rest[0], at_rest[1], left_width, height);
    int dark = 0;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) dark += pixels[i] < 40 && pixels[i + 1] < 40 && pixels[i + 2] < 40;
    return dark >= 4;
  };
  bool editing = false;
  for (int attempt = 0; attempt < 3 && !editing; ++attempt) {
    x.send_double_click(window, cx, cy);
    for (int look = 0; look < 20 && !(editing = name_editor_open()); ++look) process->collect(250);
  }
  ASSERT_TRUE(editing) << "a double click opens the clip's name editor";
  for (const char* key : {"r", "e", "n", "a", "m", "e", "d"}) x.send_chord(window, {}, key);
  x.send_chord(window, {}, "Return");
  rest_pointer();
  oxel::test::wait_for_input_taken(*process);
  {
    const auto clips = save_now();
    EXPECT_EQ(clips.count("first"), 0u) << "renamed";
    ASSERT_EQ(clips.count("renamed"), 1u) << "renamed";
    EXPECT_EQ(clips.at("renamed").start, 0);
    EXPECT_EQ(clips.at("renamed").duration, quarter);
  }
  undo();
  oxel::test::wait_for_input_taken(*process);
  {
    const auto clips = save_now();
    EXPECT_EQ(clips.count("renamed"), 0u) << "the renaming is undone";
    EXPECT_EQ(clips.count("first"), 1u) << "the renaming is undone";
  }

  // A click selects the second clip; Delete asks, Enter deletes it.
  const int sx = (second_at_rest[0] + second_at_rest[2]) / 2;
  x.send_pointer(window, sx, cy, 1, 0);
  x.send_pointer(window, sx, cy, 1, 2);
  rest_pointer();
  const auto picked = look_for(second, [&](const std::array<int, 4>& box) {
    const auto pixel = x.capture(sx, cy, 1, 1);
    return shown(box) && colour_box(pixel, 1, second[1])[0] == 0;
  });
  const auto seen = x.capture(sx, cy, 1, 1);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(colour_box(seen, 1, second[1])[0], 0)
      << "the clicked clip is selected; seen " << int(seen[0]) << "," << int(seen[1]) << "," << int(seen[2]);
  EXPECT_EQ(picked[0], second_at_rest[0]) << "a click does not move the clip";
  // The confirmation box dims the rest of the window: neither block keeps
  // its colour while it is up.
  x.send_chord(window, {}, "Delete");
  const auto dimmed = look_for_steady(first, [](const std::array<int, 4>& box) { return box[0] < 0; });
  ASSERT_LT(dimmed[0], 0) << "Delete asks before deleting";
  x.send_chord(window, {}, "Return");
  look_for_steady(first, shown);
  const auto gone = look_for_steady(second, [](const std::array<int, 4>& box) { return box[0] < 0; });
  EXPECT_LT(gone[0], 0) << "the second clip is still drawn";
  // Undo brings it back, redo deletes it again.
  undo();
  const auto restored = look_for(second, [&](const std::array<int, 4>& box) { return box[0] >= 0; });
  EXPECT_EQ(restored[0], second_at_rest[0]) << "the deletion is undone";
  EXPECT_EQ(restored[2], second_at_rest[2]);
  x.send_chord(window, {"Control_L"}, "y");
  const auto gone_again = look_for_steady(second, [](const std::array<int, 4>& box) { return box[0] < 0; });
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  EXPECT_LT(gone_again[0], 0) << "the deletion is done again";

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;

  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto clips = saved_clips(text);
  EXPECT_EQ(clips.count("second"), 0u) << text;
  EXPECT_EQ(clips.count("renamed"), 0u) << text;
  ASSERT_EQ(clips.count("first"), 1u) << text;
  EXPECT_EQ(clips.at("first").start, 0);
  EXPECT_EQ(clips.at("first").duration, duration / 4);
}

namespace {

// A project with a "mover" clip on layer 1, an effect "user" on layer 2 at
// the same time that takes layer 1 as its source, and an empty layer 3.
// Returns the show's duration in frames (0 when it failed).
std::int64_t write_source_user_project(const std::string& project) {
  fs::create_directories(project + "/config");
  if (!platform::window::init_video()) return 0;
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  std::int64_t duration = 0;
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::show::sequence* s = show.get_sequence_interface().get_current_sequence();
    duration = s->duration.to_frames();
    oxel::show::sub_sequence* root = s->sub_sequences.front();
    oxel::show::layer* source_row = root->add_layer(false);
    oxel::show::layer* user_row = root->add_layer(false);
    root->add_layer(false);
    const struct {
      oxel::show::layer* row;
      const char* name;
      oxel::show::clip_color colour;
    } clips[] = {{source_row, "mover", {0.9, 0.2, 0.2, 1.0}}, {user_row, "user", {0.2, 0.2, 0.9, 1.0}}};
    for (const auto& c : clips) {
      auto clip = c.row->create_container(c.row->id, oxel::timing::time(), oxel::show::clip_kind_fx_stack);
      clip->duration.from_frames(duration / 4);
      clip->name = c.name;
      clip->state.cc_v2 = c.colour;
      if (c.row == user_row) {
        clip->state.fs1 = source_row->id;
        clip->state.fs2 = source_row->id;
      }
    }
    double speed = 0.0;
    oxel::show::type::show_update_event still;
    still.kind = oxel::show::type::show_update_event::set_play_speed;
    still.data = &speed;
    show.on_update_event(still);
    if (!model.save(project + "/config/default_save")) duration = 0;
    model.attach_show(nullptr);
  }
  oxel::show::set_player_factory(nullptr);
  return duration;
}

// The first source layer of the saved clip of that name; -2 when none.
int saved_first_source(const std::string& text, const std::string& name) {
  for (std::size_t at = text.find("<lc_v4>"); at != std::string::npos; at = text.find("<lc_v4>", at + 1)) {
    const std::size_t end = text.find("</lc_v4>", at);
    const std::size_t named = text.find("<na>", at);
    if (named == std::string::npos || named > end) continue;
    std::string found = text.substr(named + 4, text.find("</na>", named) - named - 4);
    found.erase(0, found.find_first_not_of(" \n"));
    found.erase(found.find_last_not_of(" \n") + 1);
    if (found != name) continue;
    const std::size_t source = text.find("<fs1>", at);
    if (source == std::string::npos || source > end) return -2;
    return std::stoi(text.substr(source + 5));
  }
  return -2;
}

}  // namespace

// A drag of a clip to another layer while an effect takes the clip's layer
// as its source: the program asks "Automatic Source Adjustment" first (the
// box dims the timeline), and Enter ("Yes, adjust sources for me") moves the
// clip and points the effect at its new layer; Ctrl+Z takes both back. The
// saved file holds the effect's source after each step.
TEST_F(program, a_clip_drag_that_breaks_a_source_asks_first_and_yes_moves_it_and_adjusts_the_source_with_undo) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  ASSERT_GT(write_source_user_project(project()), 0);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  x.send_chord(window, {"Alt_L"}, "t");
  const std::vector<std::array<int, 3>> mover{{229, 51, 51}, {255, 102, 102}};
  const std::vector<std::array<int, 3>> user{{51, 51, 229}, {102, 102, 255}};
  const timeline_screen screen(x, *process);
  const auto look_for = [&](const auto& colours, const auto& done) { return screen.look_for(colours, done); };
  const auto shown = [](const std::array<int, 4>& box) { return box[0] >= 0; };
  std::array<int, 4> at_rest{-1, -1, -1, -1};
  std::array<int, 4> user_at_rest = at_rest;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) x.send_chord(window, {"Alt_L"}, "l");
    at_rest = look_for(mover, shown);
    user_at_rest = look_for(user, shown);
    if (at_rest[0] >= 0 && user_at_rest[0] >= 0 && user_at_rest[1] > at_rest[1]) break;
  }
  if (at_rest[0] < 0 || user_at_rest[0] < 0) {
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "the timeline shows no clips; the program said:\n" << result.output;
  }
  const int pitch = user_at_rest[1] - at_rest[1];
  ASSERT_GT(pitch, 5) << "the effect's row lies below the mover's";
  const std::string saved = project() + "/config/default_save.vrx";
  const auto source_now = [&] {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    std::ifstream in(saved);
    return saved_first_source(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                              "user");
  };
  const int first_source = source_now();
  ASSERT_GE(first_source, 0);

  // The mover, grabbed near its top, is dragged two rows down.
  const int cx = (at_rest[0] + at_rest[2]) / 2;
  const int cy = at_rest[1] + 3;
  x.send_pointer(window, cx, cy, 1, 0);
  for (int step = 1; step <= 4; ++step) x.send_pointer(window, cx, cy + 2 * pitch * step / 4, 1, 1);
  x.send_pointer(window, cx, cy + 2 * pitch, 1, 2);
  x.send_pointer(window, cx, at_rest[3] + 300, 1, 1);
  const auto dimmed = screen.look_for_steady(user, [](const std::array<int, 4>& box) { return box[0] < 0; });
  ASSERT_LT(dimmed[0], 0) << "the move asks before it changes anything";
  // On a loaded machine the box can take the keys a moment after it dims
  // the timeline: an Enter that left everything dimmed is given again.
  std::array<int, 4> moved{-1, -1, -1, -1};
  for (int attempt = 0; attempt < 3 && moved[0] < 0; ++attempt) {
    x.send_chord(window, {}, "Return");
    moved = look_for(mover, [&](const std::array<int, 4>& box) { return box[1] > at_rest[1] + pitch * 3 / 2; });
  }
  EXPECT_NEAR(moved[1], at_rest[1] + 2 * pitch, 2) << "Yes moves the clip two rows down";
  const int adjusted = source_now();
  EXPECT_GE(adjusted, 0);
  EXPECT_NE(adjusted, first_source) << "the effect follows the moved clip's layer";

  x.send_chord(window, {"Control_L"}, "z");
  const auto back = look_for(mover, [&](const std::array<int, 4>& box) { return box[1] == at_rest[1]; });
  EXPECT_EQ(back[1], at_rest[1]) << "the move is undone";
  EXPECT_EQ(source_now(), first_source) << "and so is the source";

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// The timeline editor's layer names and its "Append Layer" button, beside
// the clip rows: the button appends a layer; a click on its name makes it
// the current layer, and Delete asks first ("Confirmation Box", which dims
// the timeline): Escape keeps the layer, Enter deletes it, and Ctrl+Z brings
// it back. The saved file holds the layers after each step.
TEST_F(program, the_timeline_editor_appends_a_layer_with_its_button_and_deletes_it_from_the_layer_names_with_undo) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  ASSERT_GT(write_two_clip_project(project()), 0);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const timeline_screen screen(x, *process);
  const std::array<int, 4> at_rest = screen.show_first_clip(window);
  const std::vector<std::array<int, 3>> first{{229, 51, 51}, {255, 102, 102}};
  const auto shown = [](const std::array<int, 4>& box) { return box[0] >= 0; };
  if (at_rest[0] < 0) {
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "the timeline shows no clips; the program said:\n" << result.output;
  }
  const std::string saved = project() + "/config/default_save.vrx";
  const auto layers_saved = [&] { return count_in_saved_show(x, window, *process, saved, "<layer>"); };
  // The save's count, looked at until it is `wanted` (a frame may pass
  // before a click is taken).
  const auto layers_become = [&](int wanted) {
    int count = layers_saved();
    for (int look = 0; look < 20 && count != wanted; ++look) {
      process->collect(250);
      count = layers_saved();
    }
    return count;
  };
  const auto click = [&](int at_x, int at_y) {
    x.send_pointer(window, at_x, at_y, 1, 0);
    x.send_pointer(window, at_x, at_y, 1, 2);
    x.send_pointer(window, at_rest[0] + 5, at_rest[3] + 200, 1, 1);
  };
  ASSERT_EQ(layers_saved(), 2) << "the screen's row and the clips' row";
  // The clip area starts where the first clip's block does (frame 0); the
  // names (140 pixels) and their lock, hide and alpha columns (120) lie left
  // of it, the clips' row under the screen's row, and the header with the
  // button at the names' right end above the screen's row, beside the
  // region row.
  const int row_height = 16;
  const int names_right = at_rest[0] - 120;
  const int clip_row_y = (at_rest[1] + at_rest[3]) / 2;
  const int rows_top = clip_row_y - row_height - row_height / 2;
  click(names_right - 8, rows_top - 20 + 2 + 8);
  EXPECT_EQ(layers_become(3), 3) << "Append Layer adds one";

  // The new layer's name, one row under the clips' row, then Delete. A
  // loaded program may take the key before the click chose the layer: then
  // nothing asks, and both are given again.
  const auto ask_to_delete = [&] {
    std::array<int, 4> box{0, 0, 0, 0};
    for (int attempt = 0; attempt < 3 && box[0] >= 0; ++attempt) {
      click(names_right - 70, clip_row_y + row_height);
      oxel::test::wait_for_input_taken(*process);
      x.send_chord(window, {}, "Delete");
      box = screen.look_for_steady(first, [](const std::array<int, 4>& b) { return b[0] < 0; });
    }
    return box;
  };
  const auto dimmed = ask_to_delete();
  ASSERT_LT(dimmed[0], 0) << "Delete asks before it removes the layer";
  x.send_chord(window, {}, "Escape");
  screen.look_for_steady(first, shown);
  EXPECT_EQ(layers_saved(), 3) << "Cancel keeps the layer";
  const auto asked_again = ask_to_delete();
  ASSERT_LT(asked_again[0], 0);
  x.send_chord(window, {}, "Return");
  screen.look_for_steady(first, shown);
  EXPECT_EQ(layers_become(2), 2) << "Delete removes it";
  x.send_chord(window, {"Control_L"}, "z");
  EXPECT_EQ(layers_become(3), 3) << "and the undo brings it back";
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1280, 1024), 1280, 1024);

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

TEST_F(program, the_timeline_editor_keys_insert_and_append_layers_and_the_undo_takes_one_back) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  ASSERT_GT(write_two_clip_project(project()), 0);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const timeline_screen screen(x, *process);
  const std::array<int, 4> at_rest = screen.show_first_clip(window);
  if (at_rest[0] < 0) {
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "the timeline shows no clips; the program said:\n" << result.output;
  }
  const std::string saved = project() + "/config/default_save.vrx";
  const auto layers_saved = [&] { return count_in_saved_show(x, window, *process, saved, "<layer>"); };
  const auto layers_become = [&](int wanted) {
    int count = layers_saved();
    for (int look = 0; look < 20 && count != wanted; ++look) {
      process->collect(250);
      count = layers_saved();
    }
    return count;
  };
  ASSERT_EQ(layers_saved(), 2) << "the screen's row and the clips' row";
  // The clips' row name (left of the lock, hide and alpha columns) takes the
  // keys; the timeline's bindings are then those of its window.
  const int names_right = at_rest[0] - 120;
  const int clip_row_y = (at_rest[1] + at_rest[3]) / 2;
  x.send_pointer(window, names_right - 70, clip_row_y, 1, 0);
  x.send_pointer(window, names_right - 70, clip_row_y, 1, 2);
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {"Control_L"}, "equal");
  EXPECT_EQ(layers_become(3), 3) << "Ctrl+= inserts a layer";
  x.send_chord(window, {"Control_L", "Shift_L"}, "equal");
  EXPECT_EQ(layers_become(4), 4) << "Ctrl+Shift+= appends one";
  x.send_chord(window, {"Control_L"}, "z");
  EXPECT_EQ(layers_become(3), 3) << "and the undo takes the appended one back";
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1280, 1024), 1280, 1024);

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// Right clicks in the running timeline open the menu of what is under the
// pointer; the entry picked edits the show, as the saved project shows.
TEST_F(program, the_timeline_right_click_menus_add_a_clip_on_the_row_and_merge_a_clip_into_a_composition) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  ASSERT_GT(write_two_clip_project(project()), 0);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const timeline_screen screen(x, *process);
  const std::array<int, 4> block = screen.show_first_clip(window);
  if (block[0] < 0) {
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "the timeline shows no clips; the program said:\n" << result.output;
  }
  const std::string saved = project() + "/config/default_save.vrx";
  const auto count_in_saved = [&](const std::string& tag) {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    if (!fs::exists(saved)) return -1;
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) ++count;
    return count;
  };
  // The first clip spans the first quarter of the row, the second starts at
  // its half: between them the row is empty. A menu opens at the pointer;
  // its entries are 18 pixels apart from 2 below its top, a separator takes 8.
  const int block_width = block[2] - block[0];
  const int row_y = (block[1] + block[3]) / 2;
  const struct {
    const char* what;
    int x;
    int entry_y;  // below the pointer
    const char* tag;  // one more of these in the saved project
  } picks[] = {
      {"\"Add Cue\" (the seventh entry) on the empty part of the row", block[2] + block_width / 2, 2 + 6 * 18 + 8,
       "<mm> 5 </mm>"},
      // The clip goes into a new composition; a Composition clip takes its place.
      {"\"Merge into Composition\" on the first clip", block[0] + block_width / 2, 2 + 6 * 18 + 5 * 8 + 8,
       "<mm> 20 </mm>"},
  };
  for (const auto& pick : picks) {
    SCOPED_TRACE(pick.what);
    const int before = count_in_saved(pick.tag);
    ASSERT_GE(before, 0) << "the project was not saved";
    int after = before;
    // A right click that came before the editor took the pointer opens nothing: then again.
    for (int attempt = 0; attempt < 3 && after == before; ++attempt) {
      x.send_pointer(window, pick.x, row_y, 3, 0);
      x.send_pointer(window, pick.x, row_y, 3, 2);
      oxel::test::wait_for_input_taken(*process);
      x.send_pointer(window, pick.x + 30, row_y + pick.entry_y, 1, 0);
      x.send_pointer(window, pick.x + 30, row_y + pick.entry_y, 1, 2);
      for (int look = 0; look < 20 && after == before; ++look) {
        process->collect(250);
        after = count_in_saved(pick.tag);
      }
    }
    EXPECT_EQ(after, before + 1);
  }
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1280, 1024), 1280, 1024);

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// The Timeline Editor's info panel follows the clip picked on the clip rows,
// its Regions Editing box adds regions, a drag on the region bar moves one,
// and the "Timeline Search" window steps to the next clip: each row acts on
// the running program, and the screen or the saved project shows the result.
TEST_F(program, the_timeline_info_panel_follows_the_picked_clip_the_region_bar_moves_a_region_and_search_steps) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  // The first clip plays a sound: picked, the info panel shows its wave.
  ASSERT_GT(write_two_clip_project(project(), true,
                                   [](oxel::show::layer_container& clip) {
                                     if (clip.name == "first") clip.state.mm = oxel::show::clip_kind_media;
                                   }),
            0);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const timeline_screen screen(x, *process);
  const std::array<int, 4> at_rest = screen.show_first_clip(window);
  if (at_rest[0] < 0) {
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "the timeline shows no clips; the program said:\n" << result.output;
  }
  const auto click = [&](int at_x, int at_y) {
    x.send_pointer(window, at_x, at_y, 1, 0);
    x.send_pointer(window, at_x, at_y, 1, 2);
    x.send_pointer(window, at_rest[0] + 5, at_rest[3] + 300, 1, 1);
    process->collect(300);
  };
  // The pixels of the info panel under the rows that `is` picks.
  const auto in_info_panel = [&](const std::function<bool(const std::uint8_t*)>& is) {
    const std::vector<std::uint8_t> rgb = x.capture(0, 0, 1280, 720);
    int count = 0;
    for (int y = at_rest[3] + 40; y < std::min(at_rest[3] + 120, 720); ++y)
      for (int px = std::max(at_rest[0] - 260, 0); px < std::min(at_rest[0] + 500, 1280); ++px)
        count += is(&rgb[(static_cast<std::size_t>(y) * 1280 + px) * 3]) ? 1 : 0;
    return count;
  };
  // The wave's grid is dark green, the no-info line is drawn on the panel's
  // grey, the keyframe editor's view has black rulers (the wave's grid lies
  // on black too, but is green).
  const auto green_in_info_panel = [&] {
    return in_info_panel([](const std::uint8_t* p) { return p[0] < 10 && p[1] > 40 && p[2] < 10; });
  };
  const auto black_in_info_panel = [&] {
    return in_info_panel([](const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; });
  };
  const std::string saved = project() + "/config/default_save.vrx";
  const auto regions_saved = [&] { return count_in_saved_show(x, window, *process, saved, "<time_region>"); };
  // The current region's head on the region bar, and brighter under the pointer.
  const std::array<int, 3> region_green{89, 178, 102};
  const std::array<int, 3> region_green_lit{108, 216, 123};
  const auto region_box = [&] {
    const std::vector<std::uint8_t> screen = x.capture(0, 0, 1280, 720);
    const std::array<int, 4> box = colour_box(screen, 1280, region_green);
    return box[0] >= 0 ? box : colour_box(screen, 1280, region_green_lit);
  };
  // The saved project's text, a field of its (one) region, and the names of its selected clips.
  const auto saved_text = [&] {
    count_in_saved_show(x, window, *process, saved, "<time_region>");
    std::ifstream in(saved);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto region_field = [](const std::string& text, const std::string& tag) {
    const std::size_t region = text.find("<time_region>");
    const std::size_t at = region == std::string::npos ? region : text.find("<" + tag + ">", region);
    return at == std::string::npos ? std::string() : text.substr(at, text.find("</" + tag + ">", at) - at);
  };
  const auto selected_clip = [&] {
    const std::string text = saved_text();
    std::string names;
    for (std::size_t at = text.find("<lc_v4>"); at != std::string::npos; at = text.find("<lc_v4>", at + 1)) {
      const std::size_t se = text.find("<se>", at);
      const std::size_t na = text.find("<na>", at);
      if (se == std::string::npos || na == std::string::npos || std::atoi(text.c_str() + se + 4) != 1) continue;
      std::string name = text.substr(na + 4, text.find("</na>", na) - na - 4);
      name.erase(0, name.find_first_not_of(" \n"));
      name.erase(name.find_last_not_of(" \n") + 1);
      names += name;
    }
    return names;
  };
  std::string start_before;
  std::string duration_before;
  std::string lengthened;
  // A drag on the region's block on the region bar 80 pixels to the right,
  // from its last pixel (a trim of its end) or from its middle (a move).
  const auto drag_region = [&](bool from_end) {
    return [&, from_end] {
      const std::array<int, 4> box = region_box();
      if (box[0] < 0) return;
      const int from_x = from_end ? box[2] - 1 : (box[0] + box[2]) / 2;
      const int from_y = box[1] + 4;
      x.send_pointer(window, from_x, from_y, 1, 0);
      for (const int dx : {20, 40, 80}) x.send_pointer(window, from_x + dx, from_y, 1, 1);
      x.send_pointer(window, from_x + 80, from_y, 1, 2);
      oxel::test::wait_for_input_taken(*process);
    };
  };
  // Ctrl+F opens the search window with its top left corner at the middle
  // of the display (1920 x 1080 for the program tests); "Go to Next" is its
  // second button.
  const auto search_next = [&] {
    x.send_chord(window, {"Control_L"}, "f");
    oxel::test::wait_for_input_taken(*process);
    click(960 + 560, 540 + 66);
  };
  EXPECT_LT(green_in_info_panel(), 20) << "nothing picked: no additional information";
  EXPECT_LT(black_in_info_panel(), 500) << "nor keyframes";
  ASSERT_EQ(regions_saved(), 0);
  // The Regions Editing box lies in the transport column, left of and below the clip rows.
  struct step {
    const char* what;
    std::function<void()> act;
    std::function<bool()> done;
  };
  // The second clip (an FX Stack) lies over the show's third quarter, the
  // first over its first.
  const int second_x = at_rest[0] + (at_rest[2] - at_rest[0]) * 5 / 2;
  const auto click_at = [&](int at_x, int at_y) { return [&click, at_x, at_y] { click(at_x, at_y); }; };
  const step steps[] = {
      {"picking the second clip shows its keyframes in the info panel", click_at(second_x, at_rest[1] + 3),
       [&] { return black_in_info_panel() > 2000 && green_in_info_panel() < 20; }},
      {"picking the first clip shows its sound's wave in the info panel",
       click_at((at_rest[0] + at_rest[2]) / 2, at_rest[1] + 3), [&] { return green_in_info_panel() > 300; }},
      {"\"+\" (new) adds a region at the play head to the saved project", click_at(at_rest[0] - 424, at_rest[1] + 220),
       [&] { return regions_saved() == 1; }},
      {"\"display\" shows it on the region bar", click_at(at_rest[0] - 430, at_rest[1] + 162),
       [&] {
         if (colour_box(x.capture(0, 0, 1280, 720), 1280, region_green)[0] < 0) return false;
         duration_before = region_field(saved_text(), "duration");
         return true;
       }},
      {"a drag from the region's end on the region bar lengthens it in the saved project", drag_region(true),
       [&] {
         const std::string text = saved_text();
         lengthened = region_field(text, "duration");
         start_before = region_field(text, "start");
         return !lengthened.empty() && lengthened != duration_before;
       }},
      {"a drag from its middle moves it later and keeps its length", drag_region(false),
       [&] {
         const std::string text = saved_text();
         return region_field(text, "start") != start_before && region_field(text, "duration") == lengthened;
       }},
      {"\"Go to Next\" of the search window selects the clip after the picked one", search_next,
       [&] { return selected_clip() == "second"; }},
  };
  for (const step& s : steps) {
    bool done = false;
    // An action a starved program missed is given again, after a few looks.
    for (int attempt = 0; attempt < 3 && !done; ++attempt) {
      s.act();
      for (int look = 0; look < 20 && !(done = s.done()); ++look) process->collect(250);
    }
    EXPECT_TRUE(done) << s.what;
  }
  EXPECT_EQ(regions_saved(), 1) << "one region, however often a click was given";
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1280, 1024), 1280, 1024);

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// The Timeline Editor's windows and files in the running program: the Show
// menu's Shift+Alt+T shows the Screen Mixer, in which a click on the name of
// a screen on its own clock starts that clock and the cell of the region it
// runs in shows a growing bar of how far it is; with the focus in the mixer,
// L, J, L and K pressed through xdotool (the X server's own key input) strobe
// the show forward, backward, forward and pause it; Edit > Push/Agglutinate opens its window, whose Push moves the clips
// later; the sequence tab's Export writes a ".seq" file and File > Import
// Sequence reads it back as a second sequence, as the saved project shows.
TEST_F(program, the_timeline_opens_the_screen_mixer_and_push_windows_and_exports_and_imports_a_sequence) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is not installed (scripts/packages.txt)";
  // A region of the show's first 8 seconds (the bar grows 10 pixels a
  // second) and the screen of a cube on its own clock.
  const auto arrange = [](oxel::sg::scene_graph& scene, oxel::show::sequence& s) {
    oxel::show::time_region intro;
    intro.name = "Intro";
    intro.duration.from_milliseconds(8000.0);
    s.sub_sequences.front()->add_time_region(intro, true);
    oxel::sg::primitive* cube = scene.add_primitive("Cube Full", nullptr);
    ASSERT_NE(cube, nullptr);
    s.add_sub_sequence(cube->get_id())->ite = true;
  };
  const std::int64_t duration = write_two_clip_project(project(), true, nullptr, arrange);
  ASSERT_GT(duration, 0);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const timeline_screen screen(x, *process);
  if (screen.show_first_clip(window)[0] < 0) {
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "the timeline shows no clips; the program said:\n" << result.output;
  }
  const auto click = [&](int at_x, int at_y) {
    x.send_pointer(window, at_x, at_y, 1, 0);
    x.send_pointer(window, at_x, at_y, 1, 2);
    process->collect(300);
  };
  const auto type = [&](const std::string& text) {
    for (const char c : text) x.send_chord(window, {}, c == '.' ? std::string("period") : std::string(1, c));
  };
  const auto wait_until = [&](const std::function<bool()>& done) {
    bool held = done();
    for (int look = 0; look < 20 && !held; ++look) {
      process->collect(250);
      held = done();
    }
    return held;
  };
  const std::string saved = project() + "/config/default_save.vrx";
  const auto saved_text = [&] {
    count_in_saved_show(x, window, *process, saved, "<ssd>");
    std::ifstream in(saved);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto saved_speed = [&] {
    const std::string text = saved_text();
    const auto at = text.find("<play_speed>");
    double speed = -99.0;
    if (at != std::string::npos) std::istringstream(text.substr(at + 12)) >> speed;
    return speed;
  };
  // The mixer's window opens at (100, 100); its title bar is the lightest
  // thing there.
  const auto mixer_shown = [&] { return x.capture(110, 108, 1, 1)[0] > 200; };
  EXPECT_FALSE(mixer_shown());
  bool shown = false;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    x.send_chord(window, {"Shift_L", "Alt_L"}, "t");
    shown = wait_until(mixer_shown);
  }
  ASSERT_TRUE(shown) << "Shift+Alt+T shows the Screen Mixer";
  // The progress bar: the longest run of its green along a line of the
  // mixer's table. The screen's name cell is the table's second row, left.
  const auto bar_length = [&] {
    constexpr int left = 100, top = 100, width = 600, height = 200;
    const std::vector<std::uint8_t> pixels = x.capture(left, top, width, height);
    int longest = 0;
    for (int row = 0; row < height; ++row) {
      int run = 0;
      for (int column = 0; column < width; ++column) {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(row) * width + column) * 3];
        const bool green = p[1] > 170 && p[0] < 120 && p[2] < 120;
        run = green ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    return longest;
  };
  EXPECT_EQ(bar_length(), 0) << "the screen's clock stands at the region's start";
  // A click is given again only when no bar came within 5 s (a click
  // that came late would stop the clock again).
  int bar = 0;
  for (int attempt = 0; attempt < 2 && bar == 0; ++attempt) {
    click(160, 155);
    for (int look = 0; look < 20 && (bar = bar_length()) == 0; ++look) process->collect(250);
  }
  EXPECT_GT(bar, 0) << "a click on the screen's name starts its clock and the lit cell shows its bar";
  EXPECT_TRUE(wait_until([&] { return bar_length() > bar; })) << "the bar grows with the clock";
  click(160, 155);  // the screen's clock stops again
  // The mixer window has the focus; the keys come through the X server. A
  // key a starved program missed (the speed saved unchanged) is pressed again.
  click(400, 108);
  struct key_step {
    const char* key;
    double from, to;
    const char* what;
  };
  const key_step keys[] = {{"l", 0.0, 1.0, "L strobes forward"},
                           {"j", 1.0, 0.0, "J strobes backward"},
                           {"l", 0.0, 1.0, "L again"},
                           {"k", 1.0, 0.0, "K pauses"}};
  for (const key_step& k : keys) {
    double speed = k.from;
    for (int attempt = 0; attempt < 3 && speed == k.from; ++attempt) {
      EXPECT_EQ(std::system((std::string("xdotool key ") + k.key).c_str()), 0);
      for (int look = 0; look < 20 && (speed = saved_speed()) == k.from; ++look) process->collect(250);
    }
    EXPECT_EQ(speed, k.to) << k.what << (speed == -99.0 ? "; no show saved; the program said:\n" + process->output() : "");
  }
  x.send_chord(window, {"Shift_L", "Alt_L"}, "t");
  EXPECT_TRUE(wait_until([&] { return !mixer_shown(); })) << "Shift+Alt+T again hides the mixer in front";

  // Edit > Push/Agglutinate: the window at the middle of the surface. A drag
  // along its offset slider gives an offset, "Apply To Current Screen"
  // pushes every clip from the play head on by it.
  const std::int64_t second_start = saved_clips(saved_text())["second"].start;
  ASSERT_EQ(second_start, duration / 2);
  bool pushed = false;
  for (int attempt = 0; attempt < 3 && !pushed; ++attempt) {
    click(180, 481);
    click(176, 543);
    x.send_pointer(window, 1040, 692, 1, 0);
    x.send_pointer(window, 1060, 692, 1, 1);
    x.send_pointer(window, 1080, 692, 1, 1);
    x.send_pointer(window, 1080, 692, 1, 2);
    oxel::test::wait_for_input_taken(*process);
    click(1060, 780);
    pushed = wait_until([&] { return saved_clips(saved_text())["second"].start > second_start; });
  }
  EXPECT_TRUE(pushed) << "Push moved the second clip later";
  x.send_chord(window, {}, "Escape");

  // The tab's Export writes the sequence file; File > Import Sequence reads
  // it back as a second sequence.
  const std::string exported = project() + "/config/exported.seq";
  // The file dialog's "File name" field, white while the dialog is open,
  // with the typed name dark on it. A starved program draws the dialog late:
  // the name is typed only once the field is there and the button clicked
  // only once the name shows, and a dialog an attempt left open is
  // cancelled before the next attempt.
  const auto name_field_count = [&](bool white) { return file_dialog_name_pixels(x, white); };
  const auto dialog_open = [&] { return name_field_count(true) > 600; };
  const auto wait_long = [&](const std::function<bool()>& done) {
    bool held = done();
    for (int look = 0; look < 40 && !held; ++look) {
      process->collect(250);
      held = done();
    }
    return held;
  };
  const auto dialog = [&](int menu_x, int menu_y, bool right, int entry_x, int entry_y, const std::string& name) {
    x.send_pointer(window, menu_x, menu_y, right ? 3 : 1, 0);
    x.send_pointer(window, menu_x, menu_y, right ? 3 : 1, 2);
    oxel::test::wait_for_input_taken(*process);
    click(entry_x, entry_y);
    if (!wait_long(dialog_open)) return;
    type(name);
    wait_long([&] { return name_field_count(false) > 60; });
    click(1125, 719);  // "Export" / "Import"
    if (!wait_long([&] { return !dialog_open(); })) click(1246, 719);  // "Cancel"
  };
  bool written = false;
  for (int attempt = 0; attempt < 3 && !written; ++attempt) {
    dialog(267, 499, true, 292, 527, "exported");
    written = wait_until([&] { return fs::exists(exported); });
  }
  ASSERT_TRUE(written) << "Export wrote " << exported;
  std::ifstream in(exported);
  const std::string file_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file_text.rfind("<ssd>", 0), 0u) << "one sequence record";
  const auto sequences_saved = [&] { return count_in_saved_show(x, window, *process, saved, "<ssd_id>"); };
  ASSERT_EQ(sequences_saved(), 1);
  bool imported = false;
  for (int attempt = 0; attempt < 3 && !imported; ++attempt) {
    dialog(58, 481, false, 55, 517, "exported.seq");
    imported = wait_until([&] { return sequences_saved() == 2; });
  }
  EXPECT_TRUE(imported) << "Import Sequence added the file's sequence";
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1280, 1024), 1280, 1024);

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {

// A second copy of the program on this machine, "bravo", with the project
// "show" of `folder`, beside the first copy whose project is `first_project`:
// both get cluster, transfer and assistant ports of their own, and each the
// other's address, so that neither links to another program of this machine
// on the default cluster port (a link that drops warns, and a warning brings
// the Logs window to the front); the second copy gets its registry. False
// when no ports are free.
bool set_up_second_copy(const oxel::test::temp_folder& folder, const std::string& first_project) {
  std::set<int> taken;
  const int cluster = oxel::test::free_port_run(1, taken);
  const int transfer = oxel::test::free_port_run(3, taken);
  const int assistant = oxel::test::free_port_run(2, taken);
  const int first_cluster = oxel::test::free_port_run(1, taken);
  const int first_transfer = oxel::test::free_port_run(3, taken);
  const int first_assistant = oxel::test::free_port_run(2, taken);
  if (cluster == 0 || transfer == 0 || assistant == 0 || first_cluster == 0 || first_transfer == 0 ||
      first_assistant == 0)
    return false;
  const std::string first_host = oxel::string_utils::to_lower(oxel::win32::get_computer_name());
  const std::string addresses = "<host_addresses>\nbravo 127.0.0.1 " + std::to_string(cluster) + " " +
                                std::to_string(transfer) + "\n" + first_host + " 127.0.0.1 " +
                                std::to_string(first_cluster) + " " + std::to_string(first_transfer) +
                                "\n</host_addresses>\n\n";
  std::ofstream(first_project + "/config/network_config.dat")
      << "<hosts_list>\n" << first_host << "\n</hosts_list>\n\n" << addresses << "<network_assistant_port>\n"
      << first_assistant << "\n</network_assistant_port>\n";
  std::ofstream(folder.file("show") + "/config/network_config.dat")
      << "<hosts_list>\nbravo\n</hosts_list>\n\n" << addresses << "<network_assistant_port>\n" << assistant
      << "\n</network_assistant_port>\n";
  std::ofstream(folder.file("registry.txt"))
      << "[machine\\Software\\Tavix\\software\\varelo_drevan]\n"
      << "ProjectsDir=string:" << folder.path() << "\nCurrentProject=string:show\n";
  return true;
}

// Two copies at once on a loaded machine may each draw only a frame every
// few seconds: their waits for input taken are bounded more loosely.
constexpr int two_copies_input_bound_ms = 30000;

// Ctrl+C once more in the first copy's `window` (what it had selected is
// still selected), then back to the second copy's.
void copy_again(oxel::test::x_window_client& x, oxel::test::child_process& first, unsigned long window,
                oxel::test::child_process& other, unsigned long other_window) {
  EXPECT_TRUE(oxel::test::focus_and_wait(x, first, window, two_copies_input_bound_ms)) << "the first copy's focus";
  x.raise(window);
  x.send_chord(window, {"Control_L"}, "c");
  EXPECT_TRUE(oxel::test::wait_for_input_taken(first, two_copies_input_bound_ms))
      << "the first copy takes Ctrl+C again";
  EXPECT_TRUE(oxel::test::focus_and_wait(x, other, other_window, two_copies_input_bound_ms))
      << "the second copy's focus";
  x.raise(other_window);
}

// Starts the second copy with its own registry, lock folder, frame count
// and keyboard focus files (both copies run at once, each counting its own
// frames).
std::unique_ptr<oxel::test::child_process> start_second_copy(const oxel::test::temp_folder& folder,
                                                             const std::vector<std::string>& arguments) {
  return std::make_unique<oxel::test::child_process>(
      VARELO_EXECUTABLE, arguments,
      std::vector<std::string>{"OXEL_REGISTRY_FILE=" + folder.file("registry.txt"),
                               "OXEL_INSTANCE_LOCK_DIR=" + folder.path(),
                               "VARELO_TEST_FRAME_COUNT=" + folder.file("frames.txt"),
                               "VARELO_TEST_KEYBOARD_FOCUS=" + folder.file("focus.txt")},
      folder.path());
}

}  // namespace

// Copy and paste between two copies of the program on one display: in the
// first, a click selects a clip and Ctrl+C puts it on the display's
// clipboard; the second copy (its own project, lock and ports) shows an
// empty timeline, and Ctrl+V in its timeline editor pastes the clip, which
// it then draws and saves.
TEST_F(program, a_clip_copied_in_one_copy_of_the_program_is_pasted_in_another) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  ASSERT_GT(write_two_clip_project(project()), 0);
  // The second copy: its folder, registry, lock folder, cluster and assistant ports.
  const oxel::test::temp_folder other_folder;
  const std::string other_project = other_folder.file("show");
  ASSERT_GT(write_two_clip_project(other_project, false), 0);
  ASSERT_TRUE(set_up_second_copy(other_folder, project())) << "no free ports for the second copy";

  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window, two_copies_input_bound_ms)) << process->output();
  x.raise(window);
  const timeline_screen screen(x, *process);
  const std::array<int, 4> at_rest = screen.show_first_clip(window);
  const std::vector<std::array<int, 3>> first{{229, 51, 51}, {255, 102, 102}};
  const auto shown = [](const std::array<int, 4>& box) { return box[0] >= 0; };
  if (at_rest[0] < 0) {
    x.request_close(window);
    const auto result = process->finish(60000);
    FAIL() << "the timeline shows no clips; the program said:\n" << result.output;
  }
  const int cx = (at_rest[0] + at_rest[2]) / 2;
  const int cy = at_rest[1] + 3;
  x.send_pointer(window, cx, cy, 1, 0);
  x.send_pointer(window, cx, cy, 1, 2);
  EXPECT_TRUE(oxel::test::wait_for_input_taken(*process, two_copies_input_bound_ms))
      << "the first copy takes the click";
  x.send_chord(window, {"Control_L"}, "c");
  EXPECT_TRUE(oxel::test::wait_for_input_taken(*process, two_copies_input_bound_ms)) << "the first copy takes Ctrl+C";

  const auto other = start_second_copy(other_folder, with_private_ports({"-no_splash", "-computer_name", "bravo"}));
  const unsigned long other_window = wait_for_window(*other, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(other_window, 0u) << other->output();
  ASSERT_NE(oxel::test::frame_count_file_of(*other), oxel::test::frame_count_file_of(*process))
      << "each copy counts its own frames";
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *other, other_window, two_copies_input_bound_ms)) << other->output();
  x.raise(other_window);
  x.send_chord(other_window, {"Alt_L"}, "t");
  const timeline_screen other_screen(x, *other);
  const auto empty = other_screen.look_for_steady(first, [](const std::array<int, 4>& box) { return box[0] < 0; });
  EXPECT_LT(empty[0], 0) << "the second copy's timeline shows no clip yet";
  // A click on the name of its clips' row makes that the current layer
  // (the names and their columns lie left of the clip area), then the paste.
  // On a loaded machine the timeline can still be coming up when the first
  // clicks arrive (an empty timeline looks the same before it is drawn), so
  // a paste that shows nothing is taken again. A reader whose owner answers
  // late (over a second) takes the clipboard itself, empty, so the first copy
  // copies again before the paste is repeated.
  const int name_x = at_rest[0] - 120 - 70;
  std::array<int, 4> pasted{-1, -1, -1, -1};
  for (int attempt = 0; attempt < 3 && pasted[0] < 0; ++attempt) {
    if (attempt > 0) copy_again(x, *process, window, *other, other_window);
    x.send_pointer(other_window, name_x, cy, 1, 0);
    x.send_pointer(other_window, name_x, cy, 1, 2);
    EXPECT_TRUE(oxel::test::wait_for_input_taken(*other, two_copies_input_bound_ms))
        << "the second copy takes the click on the row's name";
    x.send_pointer(other_window, cx, cy, 1, 0);
    x.send_pointer(other_window, cx, cy, 1, 2);
    EXPECT_TRUE(oxel::test::wait_for_input_taken(*other, two_copies_input_bound_ms))
        << "the second copy takes the click on its timeline";
    x.send_chord(other_window, {"Control_L"}, "v");
    pasted = other_screen.look_for_steady(first, shown);
  }
  EXPECT_GE(pasted[0], 0) << "the pasted clip is drawn";
  const std::string saved = other_project + "/config/default_save.vrx";
  fs::remove(saved);
  x.send_chord(other_window, {"Control_L"}, "s");
  for (int look = 0; look < 40 && !fs::exists(saved); ++look) other->collect(250);
  std::ifstream in(saved);
  const auto clips = saved_clips(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  EXPECT_EQ(clips.count("first"), 1u) << "the second copy saves the pasted clip";

  for (const auto& [copy, copy_window] : {std::pair{other.get(), other_window}, std::pair{process.get(), window}}) {
    x.request_close(copy_window);
    const auto result = copy->finish(60000);
    EXPECT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

namespace {

// The listed keyframes (frame, value) of `parameter` of the saved clip named
// `name` and whether the parameter is animated there.
std::pair<std::vector<std::pair<std::int64_t, double>>, bool> saved_keyframes(const std::string& text,
                                                                              const std::string& name, int parameter) {
  std::pair<std::vector<std::pair<std::int64_t, double>>, bool> out{{}, false};
  for (std::size_t at = text.find("<lc_v4>"); at != std::string::npos; at = text.find("<lc_v4>", at + 1)) {
    const std::string clip = text.substr(at, text.find("</lc_v4>", at) - at);
    if (clip.find("<na>\n" + name + "\n</na>") == std::string::npos &&
        clip.find("<na> " + name + " </na>") == std::string::npos)
      continue;
    const std::string pn = std::to_string(parameter);
    for (std::size_t k = clip.find("<ki>"); k != std::string::npos; k = clip.find("<ki>", k + 1)) {
      const std::string key = clip.substr(k, clip.find("</ki>", k) - k);
      const std::size_t p = key.find("<pn>");
      if (p == std::string::npos || std::stoll(key.substr(p + 4)) != parameter) continue;
      out.first.emplace_back(std::stoll(key.substr(key.find("<ti>") + 4)), std::stod(key.substr(key.find("<dv>") + 4)));
    }
    const std::size_t epn = clip.find("<epn>");
    out.second = epn != std::string::npos &&
                 clip.substr(epn, clip.find("</epn>", epn) - epn).find("<pn> " + pn + " </pn>") != std::string::npos;
  }
  return out;
}

}  // namespace

// The keyframe editor between two copies of the program on one display: in
// the first, whose selected clip "first" has an animated alpha, Alt+K shows
// the keyframe editor window, Ctrl+Shift+A selects every keyframe and
// Ctrl+C copies them; in the second (its own project, lock and ports), whose
// clip "first" is selected but still, Alt+K and Ctrl+V paste them and Up
// raises the pasted (selected) keyframes by a two-hundredth of alpha's range;
// the show it saves holds the clip's alpha animated with both keyframes.
// With VARELO_TEST_SHOT set the second copy's screen is written there (PPM).
TEST_F(program, keyframes_copied_in_one_copy_of_the_program_are_pasted_and_raised_in_another) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const auto animate = [](oxel::show::layer_container& clip) {
    if (clip.name != "first") return;
    clip.selected = true;
    clip.set_keyframes_enabled(5, true);
    for (const auto& [frame, value] : {std::pair{10, 0.2}, std::pair{30, 0.6}}) {
      oxel::timing::time at;
      at.from_frames(frame);
      if (oxel::show::container_keyframe* key = clip.add_keyframe_at(clip.start + at, 5)) key->d_value = value;
    }
  };
  ASSERT_GT(write_two_clip_project(project(), true, animate), 0);
  const oxel::test::temp_folder other_folder;
  const std::string other_project = other_folder.file("show");
  ASSERT_GT(write_two_clip_project(other_project, true,
                                   [](oxel::show::layer_container& clip) { clip.selected = clip.name == "first"; }),
            0);
  ASSERT_TRUE(set_up_second_copy(other_folder, project())) << "no free ports for the second copy";

  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window, two_copies_input_bound_ms)) << process->output();
  x.raise(window);
  // The project is loaded once the timeline (Alt+T) shows its clips.
  const std::vector<std::array<int, 3>> first{{229, 51, 51}, {255, 102, 102}};
  const auto shown = [](const std::array<int, 4>& box) { return box[0] >= 0; };
  const auto wait_for_clips = [&](unsigned long w, oxel::test::child_process& copy) {
    const timeline_screen screen(x, copy);
    std::array<int, 4> at_rest{-1, -1, -1, -1};
    for (int attempt = 0; attempt < 3 && at_rest[0] < 0; ++attempt) {
      x.send_chord(w, {"Alt_L"}, attempt == 0 ? "t" : "l");
      at_rest = screen.look_for_steady(first, shown);
    }
    return at_rest[0] >= 0;
  };
  // A chord is typed once the screen shows the one before it done: a busy
  // program would otherwise read the keys of two chords in one go, each
  // with the modifiers held last.
  const auto screen_now = [&] { return x.capture(0, 0, 1280, 720); };
  const auto wait_for_change = [&](oxel::test::child_process& copy, const std::vector<std::uint8_t>& before,
                                   int pixels = 200) {
    for (int look = 0; look < 40; ++look) {
      copy.collect(250);
      const std::vector<std::uint8_t> now = screen_now();
      if (now.size() != before.size()) continue;
      int differing = 0;
      for (std::size_t i = 0; i + 2 < now.size(); i += 3)
        if (now[i] != before[i] || now[i + 1] != before[i + 1] || now[i + 2] != before[i + 2]) ++differing;
      if (differing > pixels) return true;
    }
    return false;
  };
  ASSERT_TRUE(wait_for_clips(window, *process)) << process->output();
  auto before = screen_now();
  x.send_chord(window, {"Alt_L"}, "k");
  ASSERT_TRUE(wait_for_change(*process, before)) << "the keyframe editor window shows";
  before = screen_now();
  x.send_chord(window, {"Control_L", "Shift_L"}, "a");
  ASSERT_TRUE(wait_for_change(*process, before, 10)) << "every keyframe is drawn selected";
  x.send_chord(window, {"Control_L"}, "c");
  EXPECT_TRUE(oxel::test::wait_for_input_taken(*process, two_copies_input_bound_ms)) << "the first copy takes Ctrl+C";

  const auto other = start_second_copy(other_folder, with_private_ports({"-no_splash", "-computer_name", "bravo"}));
  const unsigned long other_window = wait_for_window(*other, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(other_window, 0u) << other->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *other, other_window, two_copies_input_bound_ms)) << other->output();
  x.raise(other_window);
  ASSERT_TRUE(wait_for_clips(other_window, *other)) << other->output();
  before = screen_now();
  x.send_chord(other_window, {"Alt_L"}, "k");
  ASSERT_TRUE(wait_for_change(*other, before)) << "the second copy's keyframe editor window shows";
  const std::string saved = other_project + "/config/default_save.vrx";
  const auto save_and_read = [&] {
    fs::remove(saved);
    x.send_chord(other_window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) other->collect(250);
    std::ifstream in(saved);
    return saved_keyframes(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                           "first", 5);
  };
  // The paste reads the first copy's clipboard through the display, which a
  // starved first copy may answer too late for the reader: then nothing is
  // pasted, the reader has taken the clipboard itself (empty), and the first
  // copy copies again before the paste is tried again. Likewise a key that a
  // starved program reads together with the next chord's modifiers is typed
  // again.
  std::pair<std::vector<std::pair<std::int64_t, double>>, bool> keys;
  for (int attempt = 0; attempt < 3 && keys.first.empty(); ++attempt) {
    if (attempt > 0) {
      // A starved first copy may also have missed the select-all chord.
      EXPECT_TRUE(oxel::test::focus_and_wait(x, *process, window, two_copies_input_bound_ms))
          << "the first copy's focus";
      x.raise(window);
      x.send_chord(window, {"Control_L", "Shift_L"}, "a");
      copy_again(x, *process, window, *other, other_window);
    }
    before = screen_now();
    x.send_chord(other_window, {"Control_L"}, "v");
    wait_for_change(*other, before);
    keys = save_and_read();
  }
  for (int attempt = 0; attempt < 3 && !keys.first.empty() && std::abs(keys.first[0].second - 0.2) < 1e-9;
       ++attempt) {
    // The raise acts on the selected keyframes: after a slow save the
    // pasted ones may have lost it, so every key is selected first. Both
    // keys are the keyframe editor's own: a click on its title bar, right of
    // where the Logs window would lie, gives it the keys again when a busy
    // program left them elsewhere.
    if (attempt > 0) {
      x.send_pointer(other_window, 1000, 23, 1, 0);
      x.send_pointer(other_window, 1000, 23, 1, 2);
      EXPECT_TRUE(oxel::test::wait_for_input_taken(*other, two_copies_input_bound_ms))
          << "the second copy takes the click on the title bar";
    }
    before = screen_now();
    x.send_chord(other_window, {"Control_L", "Shift_L"}, "a");
    wait_for_change(*other, before, 10);
    before = screen_now();
    x.send_chord(other_window, {}, "Up");
    wait_for_change(*other, before, 10);
    if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
    keys = save_and_read();
  }
  const auto& [frames, animated] = keys;
  EXPECT_TRUE(animated) << "the pasted keyframes animate the clip's alpha";
  ASSERT_EQ(frames.size(), 2u) << "both listed keyframes are pasted";
  EXPECT_EQ(frames[1].first - frames[0].first, 20) << "keeping their distance";
  EXPECT_NEAR(frames[0].second, 0.205, 1e-9) << "and raised by the Up key";
  EXPECT_NEAR(frames[1].second, 0.605, 1e-9);

  for (const auto& [copy, copy_window] : {std::pair{other.get(), other_window}, std::pair{process.get(), window}}) {
    x.request_close(copy_window);
    const auto result = copy->finish(60000);
    EXPECT_FALSE(result.timed_out) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  }
}

namespace {

// A project whose scene holds a projector with keys 1 and "wide", the
// preset "Scene Preset 0" on key 1 (current) and the preset "finale" on
// "wide", recalled without fades. Returns the id of "wide".
std::int32_t write_preset_project(const std::string& project) {
  fs::create_directories(project + "/config");
  oxel::varelo_model model;
  oxel::show::show_interface show;
  model.attach_show(&show);
  oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
  oxel::sg::primitive* device = scene.add_primitive("Projector", nullptr);
  const std::int32_t wide = device->get_animation_keys().add_key("wide");
  device->get_animation_keys().current_id = 1;
  oxel::sg::sg_animation_key_interface& presets = scene.get_scene_presets();
  presets.add_scene_preset("finale");
  presets.get_current_scene_preset()->find_entry(device->get_id())->primitive_animation_key_id = wide;
  presets.cur = 0;
  // The editor opens in the Calibration task mode on the projector, whose
  // keys the Projector View's presets window lists.
  scene.sg_ui_.task_mode = 1;
  scene.sg_ui_.selected_calibration_display_id = device->get_id();
  EXPECT_TRUE(model.save(project + "/config/default_save"));
  model.attach_show(nullptr);
  return wide;
}

// The scene a saved project holds, read back.
void read_saved_scene(const std::string& text, oxel::sg::scene_graph& scene) {
  const auto from = text.find("<sg>");
  ASSERT_NE(from, std::string::npos);
  std::istringstream in(text.substr(from));
  scene.read_xml(in);
}

}  // namespace

namespace {

// Opens the 3D Scene window (Alt+C) of the running program and waits until
// it is drawn and holds still; false when the screen never changed (or,
// with an item tree, the tree never listed the window).
bool open_3d_scene_window(oxel::test::x_window_client& x, oxel::test::child_process& process, unsigned long window) {
  if (!oxel::test::focus_and_wait(x, process, window)) return false;
  x.raise(window);
  // The screen above the status bar, whose local time (written by the main
  // window every frame) changes every second.
  const auto capture = [&] { return x.capture(0, 0, 1920, 1056); };
  // A starved program may draw no frame for a quarter of a second: what
  // `look` gives (the screen, the listed windows) holds still when it stays
  // the same for three quarters.
  const auto settled = [&](const auto& look, auto seen) {
    for (int n = 0; n < 40; ++n) {
      process.collect(750);
      auto now = look();
      const bool still = now == seen;
      seen = std::move(now);
      if (still) break;
    }
    return seen;
  };
  const auto wait_until_still = [&](std::vector<std::uint8_t> shown) { return settled(capture, std::move(shown)); };
  // The chord goes to a settled program: one still drawing what came before
  // would count as the window's first picture. A program that writes its
  // item tree has settled once its windows stay (a moving picture on its
  // output would keep the screen from ever holding still), and the tree
  // tells when the new window is on the screen.
  const std::string tree_file = oxel::test::environment_of(process, "VARELO_TEST_ITEM_TREE");
  constexpr int scene_window_id = 120000000 + 1;
  const auto windows = [&] {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    std::string listed;
    for (const oxel::test::shown_item& it : tree.items())
      if (it.depth == 0)
        listed += std::to_string(it.id) + ' ' + std::to_string(it.area.x) + ' ' + std::to_string(it.area.y) + ' ' +
                  std::to_string(it.area.width) + ' ' + std::to_string(it.area.height) + '\n';
    return listed;
  };
  const auto scene_window_listed = [&] {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* it = tree.find(scene_window_id);
    return it != nullptr && it->depth == 0;
  };
  // The window builds its panels on the first open: a starved program may
  // take many seconds before it draws it.
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> shown;
  if (!tree_file.empty()) {
    settled(windows, windows());
    x.send_chord(window, {"Alt_L"}, "c");
    oxel::test::wait_until(process, 30000, scene_window_listed);
    shown = wait_until_still(capture());
  } else {
    before = wait_until_still(capture());
    x.send_chord(window, {"Alt_L"}, "c");
    shown = capture();
    for (int look = 0; look < 120 && shown == before; ++look) {
      process.collect(250);
      shown = capture();
    }
    shown = wait_until_still(std::move(shown));
  }
  // The editor's window stays behind the other windows: the Logs window that
  // the start-up shows above it is closed, when its close button shows.
  // It is closed once the button is gone: a starved program may draw a few
  // still frames before it takes the click.
  // With an item tree the button counts only while the tree lists the Logs
  // window: a light output there (a solid 0.6 green, say) never goes.
  const auto close_button_shown = [&] {
    if (!tree_file.empty() && oxel::test::item_tree::read(tree_file).find(oxel::log_panel::widget_id) == nullptr)
      return false;
    const std::vector<std::uint8_t> close_button = x.capture(754, 17, 12, 12);
    return std::any_of(close_button.begin(), close_button.end(), [](std::uint8_t v) { return v > 150; });
  };
  if (close_button_shown()) {
    x.send_pointer(window, 760, 23, 1, 0);
    x.send_pointer(window, 760, 23, 1, 2);
    for (int look = 0; look < 80 && close_button_shown(); ++look) process.collect(250);
    shown = wait_until_still(capture());
  }
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  return tree_file.empty() ? before != shown : scene_window_listed();
}

}  // namespace

// The 3D Scene window (Alt+C) lists the scene presets; choosing "finale"
// recalls it: the projector fades through black to its "wide" key, and the
// project saved on close holds that key and that preset as current.
TEST_F(program, choosing_a_scene_preset_in_the_3d_scene_window_recalls_it) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::int32_t wide = write_preset_project(project());
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  // The list's second row, "finale", below "Scene Preset 0" in the window's
  // left column.
  x.send_pointer(window, 120, 604, 1, 0);
  x.send_pointer(window, 120, 604, 1, 2);
  // The key switches once the projector has faded out: Ctrl+S saves the
  // project until the saved scene holds the recalled preset and key.
  const std::string saved = project() + "/config/default_save.vrx";
  const auto recalled_in_saved_project = [&] {
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("<sg>") == std::string::npos) return false;
    oxel::sg::scene_graph scene;
    read_saved_scene(text, scene);
    return scene.get_scene_presets().cur == 1 && scene.get_primitive(1) != nullptr &&
           scene.get_primitive(1)->get_animation_keys().current_id == wide;
  };
  const auto preset_chosen = [&] {
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    oxel::sg::scene_graph scene;
    if (text.find("<sg>") != std::string::npos) read_saved_scene(text, scene);
    return scene.get_scene_presets().cur == 1;
  };
  for (int attempt = 0; attempt < 15; ++attempt) {
    process->collect(1000);
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    if (recalled_in_saved_project()) break;
    // A loaded machine can draw the window before its list takes the
    // pointer: a click that chose nothing is given again.
    if ((attempt == 4 || attempt == 9) && !preset_chosen()) {
      x.send_pointer(window, 120, 604, 1, 0);
      x.send_pointer(window, 120, 604, 1, 2);
    }
  }
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  std::ifstream in(project() + "/config/default_save.vrx");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  oxel::sg::scene_graph scene;
  read_saved_scene(text, scene);
  EXPECT_EQ(scene.get_scene_presets().cur, 1);
  ASSERT_NE(scene.get_primitive(1), nullptr);
  EXPECT_EQ(scene.get_primitive(1)->get_animation_keys().current_id, wide);
}

// The 3D Scene window's Primitive Preset widget shows the selected projector's
// keys; choosing "wide" there makes it the projector's key and stores it in
// the current scene preset, as the project saved on close holds.
namespace {

// Saves the project with Ctrl+S until the scene it saved passes the check
// (at most 15 tries, a second apart); true once it does.
bool saves_a_scene_that(oxel::test::x_window_client& x, oxel::test::child_process& process, unsigned long window,
                        const std::string& saved, const std::function<bool(oxel::sg::scene_graph&)>& check) {
  for (int attempt = 0; attempt < 15; ++attempt) {
    // The first save comes soon after the input it checks; should the
    // program not have acted on all of it yet, the next ones wait longer.
    process.collect(attempt == 0 ? 250 : 1000);
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process.collect(250);
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("<sg>") == std::string::npos) continue;
    oxel::sg::scene_graph scene;
    read_saved_scene(text, scene);
    if (check(scene)) return true;
  }
  return false;
}

}  // namespace

namespace {

// The place of the key row of that name in the item tree the program writes,
// once it shows (at most 20 s).
std::optional<oxel::test::rectangle> wait_for_key_row(oxel::test::child_process& process, const std::string& tree_file,
                                                      const std::string& name) {
  for (int look = 0; look < 80; ++look) {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    if (const oxel::test::shown_item* row = tree.find_label(name)) return row->area;
    process.collect(250);
  }
  return std::nullopt;
}

}  // namespace

TEST_F(program, choosing_a_key_in_the_primitive_preset_widget_stores_it_in_the_current_preset) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::int32_t wide = write_preset_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  // The key list's second row, "wide", in the Projector View's presets.
  const std::optional<oxel::test::rectangle> row = wait_for_key_row(*process, tree_file, "wide");
  ASSERT_TRUE(row.has_value()) << "the Projector View lists the key \"wide\"";
  x.send_pointer(window, row->x + 20, row->centre_y(), 1, 0);
  x.send_pointer(window, row->x + 20, row->centre_y(), 1, 2);
  const bool stored = saves_a_scene_that(x, *process, window, project() + "/config/default_save.vrx",
                                         [wide](oxel::sg::scene_graph& scene) {
    oxel::sg::scene_state_key* first = scene.get_scene_presets().find_scene_preset(0);
    const oxel::sg::scene_animation_key_data* entry = first != nullptr ? first->find_entry(1) : nullptr;
    return entry != nullptr && entry->primitive_animation_key_id == wide && scene.get_primitive(1) != nullptr &&
           scene.get_primitive(1)->get_animation_keys().current_id == wide;
  });
  EXPECT_TRUE(stored) << "the saved project holds \"wide\" as the projector's key and in the current preset";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {

// The receiver project's show plays an FX Graph clip whose graph passes the
// desk's channel (universe 1, channel 5) from an "Art-Net Input" into the
// "Value" of the "Art-Net Output" "Relay" (universe 0, channel 100), beside
// the output "Half", selected, that writes "Value" 50 of 0..100 on channel
// 101, whose "Depth" the desk's channel sets through a "Rescale" (0 gives
// 8 bits, 10 and more 16 bits).
constexpr int relayed_channel = 100, constant_channel = 101;

void add_the_art_net_relay_graph_clip(oxel::show::show_interface& show) {
  oxel::graph::register_graph_module_types();
  auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
  graphs.clear();
  oxel::graph::graph* g = graphs.create_graph();
  g->set_name("Relay the desk");
  using oxel::graph::graph_manager;
  oxel::graph::graph_module* in = graph_manager::create_graph_module(*g, 1110, "");
  oxel::graph::graph_module* relayed = graph_manager::create_graph_module(*g, 1111, "");
  oxel::graph::graph_module* constant = graph_manager::create_graph_module(*g, 1111, "");
  ASSERT_TRUE(in != nullptr && relayed != nullptr && constant != nullptr);
  in->get_auto_parameter_int(0)->value = 1;
  in->get_auto_parameter_int(1)->value = 5;
  relayed->set_module_name("Relay");
  relayed->get_auto_parameter_int(1)->value = relayed_channel;
  constant->set_module_name("Half");
  constant->get_auto_parameter_int(1)->value = constant_channel;
  constant->get_auto_parameter_float(3)->value = 50.0f;
  // The "Value" parameter's slot takes the link once it is shown.
  constexpr int value_slot = oxel::graph::graph_module::parameter_slot_base + 3;
  oxel::graph::graph_slot* value = relayed->find_slot(value_slot);
  ASSERT_NE(value, nullptr);
  value->visibility = true;
  ASSERT_NE(g->connect(in->get_module_id(), 0, relayed->get_module_id(), value_slot), nullptr);
  oxel::graph::graph_module* depth = graph_manager::create_graph_module(*g, 42, "");
  ASSERT_NE(depth, nullptr);
  depth->get_auto_parameter_float(1)->value = 10.0f;  // "Max In"
  depth->get_auto_parameter_float(2)->value = 1.0f;   // "Min Out"
  depth->get_auto_parameter_float(3)->value = 2.0f;   // "Max Out"
  constexpr int depth_slot = oxel::graph::graph_module::parameter_slot_base + 2;
  oxel::graph::graph_slot* depth_input = constant->find_slot(depth_slot);
  ASSERT_NE(depth_input, nullptr);
  depth_input->visibility = true;
  ASSERT_NE(g->connect(in->get_module_id(), 0, depth->get_module_id(), 0), nullptr);
  ASSERT_NE(g->connect(depth->get_module_id(), 1, constant->get_module_id(), depth_slot), nullptr);
  constant->is_selected = true;
  oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
  oxel::show::layer* played = root->add_layer(false);
  auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
  clip->duration = oxel::timing::time(0);
  clip->state.fxts.fxtid = g->get_id();
}

}  // namespace

namespace {

// A project whose scene holds the stage-automation primitive, selected, with
// the editor's Properties window open (v3vwm 1) on it: the window shows the
// receiver's page, and the receiver uses no protocol yet. Beside it a moving
// light at (0, 0, 2) tracks a target at (0, 0, -3) whose x follows axis 0 of
// the receiver, through a head of the node's fixtures (universe 0, a 16-bit
// pan on channels 1 and 2; the Blizzard goes out over USB, not as ArtDmx),
// and the project's I/O file binds the node to the loopback record with its
// server on.
void write_automation_project(const std::string& project, int camera_port) {
  fs::create_directories(project + "/config");
  oxel::varelo_model model;
  oxel::show::show_interface show;
  model.attach_show(&show);
  oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
  oxel::sg::primitive* receiver = scene.add_primitive("Automation", nullptr);
  ASSERT_NE(receiver, nullptr);

  oxel::io::dmx::artnet_fixture_manager fixtures;
  const std::int32_t spot = fixtures.create_fixture("barco_dml_1200", "Spot");
  ASSERT_GE(spot, 0);
  // A camera on the test's own HTTP peer, in absolute mode, aimed 30 degrees
  // to the side: driven by the node, it sends that position. It takes id
  // 100, so that the fixtures added in the program count on from the head.
  const std::int32_t next_id = fixtures.next_generate_fixture_id;
  fixtures.next_generate_fixture_id = 100;
  auto* camera = dynamic_cast<oxel::io::dmx::panasonic_camera*>(
      fixtures.find_fixture(fixtures.create_fixture("panasonic_camera", "Cam")));
  fixtures.next_generate_fixture_id = next_id;
  ASSERT_NE(camera, nullptr);
  camera->set_address("127.0.0.1");
  camera->set_port(camera_port);
  camera->set_position_mode(1);
  camera->set_pan(30.0);
  // A second camera, inactive, on a loopback address where nothing listens:
  // its own panel gives it the peer (see the fixture windows' steps).
  fixtures.next_generate_fixture_id = 101;
  auto* unaimed = dynamic_cast<oxel::io::dmx::panasonic_camera*>(
      fixtures.find_fixture(fixtures.create_fixture("panasonic_camera", "Cam 2")));
  fixtures.next_generate_fixture_id = next_id;
  ASSERT_NE(unaimed, nullptr);
  unaimed->set_address("127.0.0.2");
  unaimed->set_position_mode(0);
  oxel::sg::primitive* target = scene.add_primitive("Null", nullptr);
  ASSERT_NE(target, nullptr);
  target->set_translation({0.0, 0.0, -3.0}, true);
  target->add_default_automation_data();
  oxel::sg::automation_data* follows = target->get_automation_data(0);
  ASSERT_NE(follows, nullptr);
  follows->id = 0;
  follows->axis = 0;
  auto* light = dynamic_cast<oxel::sg::projector*>(scene.add_primitive("Moving Light", nullptr));
  ASSERT_NE(light, nullptr);
  oxel::sg::projector_animation_key* key = light->get_current_projector_key();
  ASSERT_NE(key, nullptr);
  oxel::math::matrix<3, 4, double> frame;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) frame(i, j) = i == j ? 1.0 : 0.0;
  frame(2, 3) = 2.0;
  key->get_current_view()->set_frame(frame);
  key->fix_id = spot;
  key->fix_st_enable = true;
  key->fix_track_mode = 0;
  key->fix_screen_id = target->get_id();
  key->fix_direction = {0.0, 0.0, -1.0};
  key->fix_up_vector = {0.0, 1.0, 0.0};
  key->fix_pt = {30.0, 40.0};
  key->fix_flip_quick_tilt = false;

  // (The desk's mapping raises it, map_the_desk_onto_the_opacity.)
  receiver->set_opacity(0.25, true);
  scene.deselect_all();
  receiver->sel = true;
  scene.sg_ui_.selected_sg_model = receiver->get_id();
  scene.sg_ui_.v3vwm = 1;
  add_the_art_net_relay_graph_clip(show);
  EXPECT_TRUE(model.save(project + "/config/default_save"));
  model.attach_show(nullptr);
  oxel::singleton<oxel::graph::graph_manager>::get_instance()->clear();

  std::ofstream io(project + "/config/default_save.io", std::ios::binary);
  io << "\n<io_module_interface>\n\n<Art-Net>\n<artnet>\n<server> 1 </server>\n<adapter_id> 2130706433 "
        "</adapter_id>\n<artnet_fixtures> ";
  fixtures.write_xml(io);
  io << " </artnet_fixtures>\n</artnet>\n\n</Art-Net>\n\n</io_module_interface>\n";
  ASSERT_TRUE(io.good());
}

// The desk's universe and channel that the project maps: the node's own DMX
// (the head's) goes out on universe 0.
constexpr int desk_universe = 1, desk_channel = 5;

// The saved project's mappings become one: the desk's channel onto the 3D
// editor's opacity slider, which sets the selected primitive's opacity.
void map_the_desk_onto_the_opacity(const std::string& project) {
  oxel::mapping::mapping_data m;
  m.external_device_type = "Art-Net";
  m.external_event = oxel::io::artnet::describe_external_event();
  for (const auto& [key, parameter] : m.external_event.parameters)
    if (auto* number = dynamic_cast<oxel::auto_parameter_int*>(parameter.get()))
      number->value = number->s_value == "Universe" ? desk_universe : desk_channel;
  m.local_event.name = "opacity";
  m.local_event.id = 120000000 + 10046;
  m.local_event.item_type = oxel::oglui::type_slider;
  m.local_event.event_type = oxel::oglui::event_type::value_changed;
  m.local_event.max_value = m.local_event.rescale_max = 1.0;
  oxel::mapping::mapping_manager mappings;
  mappings.add_mapping(m);
  std::ostringstream form;
  mappings.write(form);
  const std::string path = project + "/config/default_save.vrx";
  std::string text;
  {
    std::ifstream in(path);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t from = text.find("<mappings>\n"), to = text.find("\n</mappings>", from);
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << "the saved project holds no <mappings>";
  text.replace(from + 11, to - from - 11, form.str());
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good());
}

// Takes the node's DMX on 127.0.0.1:6454 before the program starts, so that
// the program's own receive bind there fails while its sends reach this peer.
class art_net_peer {
 public:
  art_net_peer() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(6454);
    at.sin_addr.s_addr = inet_addr("127.0.0.1");
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
  }
  ~art_net_peer() {
    if (fd_ >= 0) ::close(fd_);
  }
  art_net_peer(const art_net_peer&) = delete;
  art_net_peer& operator=(const art_net_peer&) = delete;
  bool bound() const { return bound_; }
  // Lets the port go, for the node to take it.
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    bound_ = false;
  }
  // The channels of the next ArtDmx of the universe within the time, or
  // none; other datagrams (polls, other universes) are passed over.
  std::optional<std::string> next_dmx(int universe, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto left = std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char buffer[1024];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      const std::string d(buffer, n > 0 ? static_cast<std::size_t>(n) : 0u);
      if (d.size() >= 18 && d.compare(0, 8, std::string("Art-Net\0", 8)) == 0 && d[8] == 0 && d[9] == 0x50 &&
          (static_cast<unsigned char>(d[14]) | static_cast<unsigned char>(d[15]) << 8) == universe)
        return d.substr(18);
    }
  }

 private:
  int fd_;
  bool bound_ = false;
};

// An HTTP server of the test's own on 127.0.0.1 (a free port): it keeps the
// request line of each connection and closes it.
class camera_peer {
 public:
  camera_peer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = inet_addr("127.0.0.1");
    socklen_t size = sizeof at;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 && ::listen(fd_, 64) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) == 0)
      port_ = ntohs(at.sin_port);
  }
  ~camera_peer() {
    if (fd_ >= 0) ::close(fd_);
  }
  camera_peer(const camera_peer&) = delete;
  camera_peer& operator=(const camera_peer&) = delete;
  int port() const { return port_; }
  // The first request line holding `part` within the time, or none.
  std::optional<std::string> next_request(const std::string& part, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto left = std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string in;
      pollfd q{c, POLLIN, 0};
      char buffer[512];
      while (in.find("\r\n") == std::string::npos && ::poll(&q, 1, 2000) > 0) {
        const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        in.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(c);
      const std::string line = in.substr(0, in.find("\r\n"));
      if (line.find(part) != std::string::npos) return line;
    }
  }

 private:
  int fd_;
  int port_ = 0;
};

}  // namespace

// Choosing a mode binds the receiver to that mode's fixed port (25100 for
// "Stage-Tech COD"), and the peer of the node's DMX holds 6454: these cases
// take both ports' locks, apart from the other program cases.
class receiver_program : public program {
 protected:
  void SetUp() override {
    program::SetUp();
    use_the_protocol_s_art_net_port();
  }
};

namespace {

constexpr int art_net_page = 10147000 + 3000;
constexpr int interfaces_combo_id = art_net_page + 2;
constexpr int art_net_status_id = art_net_page + 3;
constexpr int art_net_viewer_toggle_id = art_net_page + 6;
// The fixture manager's panel starts at the page's item 10.
constexpr int fixture_type_combo_id = art_net_page + 10 + 9;
constexpr int add_fixture_button_id = art_net_page + 10 + 10;
constexpr int fixture_window_id = art_net_page + 10 + 11;
constexpr int edit_fixtures_button_id = art_net_page + 10 + 575;
constexpr int custom_fixtures_window_id = art_net_page + 10 + 576;
constexpr int new_template_button_id = art_net_page + 10 + 577;
constexpr int export_button_id = art_net_page + 10 + 579;
constexpr int new_control_button_id = art_net_page + 10 + 582;
constexpr int control_channel_id = art_net_page + 10 + 584;
constexpr const char* loopback_entry = "localhost : 127.0.0.1";

// The output's " - ERROR - " lines but those of the node's receive bind on
// the address the peer holds.
std::vector<std::string> errors_but_the_held_port(const std::string& output) {
  const std::string held = "Art-Net socket: bind() Failed.\nIP : 0.0.0.0:6454";
  std::vector<std::string> other;
  for (std::size_t at = output.find(" - ERROR - "); at != std::string::npos; at = output.find(" - ERROR - ", at + 1)) {
    const std::size_t text = output.find(" : ", at);
    if (text == std::string::npos || output.compare(text + 3, held.size(), held) != 0)
      other.push_back(output.substr(at, 160));
  }
  return other;
}

// With "Custom Fixtures" open (the helper below leaves it so), a lighting
// desk's fixture type file in the project's "config" is imported through
// "Import" (the dialog's filter "grandMA2 fixture (*.xml)" chosen): its
// template "WashQ" is listed, and "Fixture Type" then offers it. A fixture
// made from it follows the range typed in the editor: its value 8 of 0..40
// is saved as 20 of 0..100.
void an_imported_fixture_type_makes_fixtures_that_follow_its_edits(oxel::test::x_window_client& x,
                                                                   oxel::test::child_process& process,
                                                                   unsigned long window, const std::string& tree_file,
                                                                   const std::string& project) {
  constexpr int import_button_id = art_net_page + 10 + 578;
  constexpr int max_value_id = art_net_page + 10 + 588;
  {
    std::ofstream out(project + "/config/wash.xml");
    out << "<?xml version=\"1.0\"?>\n<MA>\n<FixtureType name=\"Wash\" mode=\"Basic\">\n"
           "<short_name>WashQ</short_name>\n<ChannelType attribute=\"DIM\" coarse=\"3\" default=\"51\">\n"
           "<ChannelFunction from=\"0\" to=\"40\" />\n"
           "</ChannelType>\n</FixtureType>\n</MA>\n";
  }
  using tree_test = std::function<bool(const oxel::test::item_tree&)>;
  using tree_pick = std::function<const oxel::test::shown_item*(const oxel::test::item_tree&)>;
  const auto tree_when = [&](const tree_test& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 40 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  // Clicks what `pick` finds until the tree passes `done` (three clicks at most).
  const auto click_until = [&](const tree_pick& pick, const tree_test& done) {
    oxel::test::item_tree tree;
    for (int attempt = 0; attempt < 3; ++attempt) {
      tree = tree_when([&](const oxel::test::item_tree& t) { return pick(t) != nullptr || done(t); });
      if (done(tree)) return tree;
      if (const oxel::test::shown_item* it = pick(tree)) {
        x.send_pointer(window, it->area.centre_x(), it->area.centre_y(), 1, 0);
        x.send_pointer(window, it->area.centre_x(), it->area.centre_y(), 1, 2);
      }
      tree = tree_when(done);
      if (done(tree)) return tree;
    }
    return tree;
  };
  const auto dialog = [](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* it = t.find_label("Import fixture");
    while (it != nullptr && it->parent >= 0) it = t.parent_of(*it);
    return it;
  };
  const auto in_dialog = [&](const std::string& label) {
    return [&, label](const oxel::test::item_tree& t) {
      return dialog(t) == nullptr ? nullptr : t.find_label(label, t.index_of(dialog(t)));
    };
  };
  oxel::test::item_tree tree =
      click_until([](const oxel::test::item_tree& t) { return t.find(import_button_id, "Import"); },
                  [&](const oxel::test::item_tree& t) { return dialog(t) != nullptr; });
  ASSERT_NE(dialog(tree), nullptr) << "\"Import\" opens no \"Import fixture\" dialog";
  const std::string xml_filter = "grandMA2 fixture (*.xml)";
  // The "File type" combo's entries open in a list of their own, outside the dialog.
  const auto xml_entry = [&](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* it = t.find_label(xml_filter);
    return it != nullptr && !t.inside(t.index_of(it), t.index_of(dialog(t))) ? it : nullptr;
  };
  tree = click_until(in_dialog("Varelo fixture (*.fix)"),
                     [&](const auto& t) { return xml_entry(t) != nullptr; });
  tree = click_until(xml_entry, [&](const auto& t) { return in_dialog("wash.xml")(t) != nullptr; });
  ASSERT_NE(in_dialog("wash.xml")(tree), nullptr) << "the dialog lists no wash.xml under " << xml_filter;
  // The file's row clicked, then Return confirms.
  const auto listed = [](const oxel::test::item_tree& t) { return t.find_label("WashQ") != nullptr; };
  for (int attempt = 0; attempt < 3 && !listed(tree); ++attempt) {
    if (const oxel::test::shown_item* row = in_dialog("wash.xml")(tree)) {
      x.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 1, 0);
      x.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 1, 2);
      x.send_chord(window, {}, "Return");
    }
    tree = tree_when(listed);
  }
  ASSERT_TRUE(listed(tree)) << "the import adds no \"WashQ\"";

  // "Fixture Type" offers it (its entry lies outside the editor's list).
  const auto offered = [](const oxel::test::item_tree& t) {
    const int editor = t.index_of(t.find(custom_fixtures_window_id));
    for (const oxel::test::shown_item& it : t.items())
      if (it.label == "WashQ" && it.id != fixture_type_combo_id && !t.inside(t.index_of(&it), editor)) return &it;
    return static_cast<const oxel::test::shown_item*>(nullptr);
  };
  const auto chosen = [](const oxel::test::item_tree& t) {
    return t.find(fixture_type_combo_id, "WashQ") != nullptr;
  };
  tree = click_until([](const oxel::test::item_tree& t) { return t.find(fixture_type_combo_id); },
                     [&](const oxel::test::item_tree& t) { return offered(t) != nullptr; });
  tree = click_until(offered, chosen);
  ASSERT_TRUE(chosen(tree)) << "\"Fixture Type\" offers no \"WashQ\"";
  const auto made = [](const oxel::test::item_tree& t) {
    for (const oxel::test::shown_item& it : t.items())
      if (it.id == fixture_window_id && it.label.rfind("WashQ ", 0) == 0) return &it;
    return static_cast<const oxel::test::shown_item*>(nullptr);
  };
  tree = click_until([](const oxel::test::item_tree& t) { return t.find(add_fixture_button_id); },
                     [&](const oxel::test::item_tree& t) { return made(t) != nullptr; });
  ASSERT_NE(made(tree), nullptr) << "no window of a fixture made from \"WashQ\"";
  const std::string fixture_name = made(tree)->label;

  // "Max" typed as 100 on the template's row reaches the fixture.
  const oxel::test::shown_item* max = tree.find(max_value_id, "40");
  ASSERT_NE(max, nullptr) << "the editor shows no \"Max\" of 40";
  x.send_pointer(window, max->area.centre_x(), max->area.centre_y(), 1, 0);
  x.send_pointer(window, max->area.centre_x(), max->area.centre_y(), 1, 2);
  for (const char* key : {"1", "0", "0", "Return"}) x.send_chord(window, {}, key);
  const std::string io_file = project + "/config/default_save.io";
  std::string fixture_form;
  const auto followed = [&] {
    return fixture_form.find(" <max_value>\n100\n</max_value>") != std::string::npos &&
           fixture_form.find(" <value>\n20\n</value>") != std::string::npos;
  };
  for (int attempt = 0; attempt < 3 && !followed(); ++attempt) {
    fs::remove(io_file);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(io_file); ++look) process.collect(250);
    std::ifstream in(io_file);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The live fixture's element, the last of the list.
    const std::size_t from = saved.find(" <name>\n" + fixture_name + "\n</name>");
    fixture_form = from == std::string::npos ? saved : saved.substr(from, saved.find("</fixtures>", from) - from);
  }
  EXPECT_TRUE(followed()) << fixture_form;
}

// The moving light follows its target into the node's DMX: the peer gets
// ArtDmx for its head's universe, and stage-automation datagrams that move
// the target change its pan bytes. Then the node's page of the I/O
// Manager (Alt+I, "Art-Net") shows its settings and binds the node again:
// "Art-Net disabled", then the loopback entry chosen, the DMX comes back and
// Ctrl+S writes the loopback record's id 2130706433; the viewer shows its
// grid of 32 rows; the fixtures tab adds a Blizzard, saved with the project.
void the_moving_light_drives_the_node_and_its_page_binds_it(oxel::test::x_window_client& x,
                                                           oxel::test::child_process& process, unsigned long window,
                                                           const std::string& tree_file, const std::string& project,
                                                           art_net_peer& peer, camera_peer& camera) {
  // The next ArtDmx of universe 0 sent after the call, within the time:
  // what waits is dropped first (a full receive queue keeps the oldest).
  const auto newest = [&](int timeout_ms) {
    while (peer.next_dmx(0, 0)) {
    }
    return peer.next_dmx(0, timeout_ms);
  };
  const std::optional<std::string> first = newest(20000);
  ASSERT_TRUE(first.has_value()) << "no ArtDmx of the head's universe reached 127.0.0.1:6454\n" << process.output();
  // The node drives the camera: its pan of 30 degrees goes out as an
  // absolute position (65535 / 540 steps a degree from 32767.5; tilt 0).
  char position[16];
  std::snprintf(position, sizeof position, "APC%04X5555", static_cast<unsigned>(32767.5 - 30.0 * 65535.0 / 540.0));
  // (A position sent while the project was still loading may come first.)
  const std::optional<std::string> aimed = camera.next_request(position, 10000);
  ASSERT_TRUE(aimed.has_value()) << "the camera did not send " << position << " to its peer";
  EXPECT_EQ(*aimed, "GET /cgi-bin/aw_ptz?cmd=%23" + std::string(position) + "&res=1 HTTP/1.1");
  const auto pan_of = [](const std::string& channels) { return channels.substr(0, 2); };
  oxel::socket::SOCKET_UDP_V3 desk(0);
  std::optional<std::string> moved;
  for (std::uint32_t counter = 1; counter <= 40; ++counter) {
    std::string cod;
    for (const std::uint32_t v : {41135u, counter, 3000u})  // axis 0 at 3.0
      for (int shift = 24; shift >= 0; shift -= 8) cod.push_back(static_cast<char>(v >> shift & 255));
    desk.send(cod.data(), static_cast<int>(cod.size()), 25100, "127.0.0.1");
    moved = newest(500);
    if (moved && pan_of(*moved) != pan_of(*first)) break;
  }
  ASSERT_TRUE(moved.has_value()) << "the ArtDmx stopped";
  EXPECT_NE(pan_of(*moved), pan_of(*first)) << "the pan bytes do not follow the target";

  // Waits (bounded) for the tree to pass `done`.
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 40 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  // Clicks what `pick` finds until the tree passes `done` (three clicks at most).
  const auto click_until = [&](const std::function<const oxel::test::shown_item*(const oxel::test::item_tree&)>& pick,
                               const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree;
    for (int attempt = 0; attempt < 3; ++attempt) {
      tree = tree_when([&](const oxel::test::item_tree& t) { return pick(t) != nullptr || done(t); });
      if (done(tree)) return tree;
      const oxel::test::shown_item* it = pick(tree);
      if (it == nullptr) continue;
      x.send_pointer(window, it->area.centre_x(), it->area.centre_y(), 1, 0);
      x.send_pointer(window, it->area.centre_x(), it->area.centre_y(), 1, 2);
      tree = tree_when(done);
      if (done(tree)) return tree;
    }
    return tree;
  };
  const auto combo_shown = [](const oxel::test::item_tree& t) { return t.find(interfaces_combo_id) != nullptr; };
  x.send_chord(window, {"Alt_L"}, "i");
  oxel::test::item_tree tree = click_until(
      [](const oxel::test::item_tree& t) {
        const oxel::test::shown_item* tab = t.find_label("Art-Net");
        return tab != nullptr && tab->id != art_net_page ? tab : nullptr;
      },
      combo_shown);
  ASSERT_TRUE(combo_shown(tree)) << "the I/O Manager shows no Art-Net page";
  for (const char* text : {"Settings", "Enable Art-Net Server", "Always Receive", "freq", "default val", "Refresh",
                           "Status : "})
    EXPECT_NE(tree.find_label(text), nullptr) << text;
  EXPECT_NE(tree.find(interfaces_combo_id, loopback_entry), nullptr) << "the interface the project binds";
  const oxel::test::shown_item* status = tree.find(art_net_status_id);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->label.rfind("Send : ", 0), 0u) << status->label;

  // The combo shows the node's binding at every refresh: an entry it keeps
  // showing is the one the node took.
  const auto choose = [&](const std::string& entry) {
    const auto entry_of = [&](const oxel::test::item_tree& t) {
      const oxel::test::shown_item* it = t.find_label(entry);
      return it != nullptr && it->id != interfaces_combo_id ? it : nullptr;
    };
    const auto chosen = [&](const oxel::test::item_tree& t) { return t.find(interfaces_combo_id, entry) != nullptr; };
    tree = click_until([](const oxel::test::item_tree& t) { return t.find(interfaces_combo_id); },
                       [&](const oxel::test::item_tree& t) { return entry_of(t) != nullptr; });
    tree = click_until(entry_of, chosen);
    ASSERT_TRUE(chosen(tree)) << "\"" << entry << "\" is not chosen";
  };
  choose("Art-Net disabled");
  if (::testing::Test::HasFatalFailure()) return;
  choose(loopback_entry);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_TRUE(newest(10000).has_value()) << "the DMX does not come back on the loopback entry";
  const std::string io_file = project + "/config/default_save.io";
  std::string saved;
  for (int attempt = 0; attempt < 3 && saved.find("<adapter_id> 2130706433 </adapter_id>") == std::string::npos;
       ++attempt) {
    fs::remove(io_file);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(io_file); ++look) process.collect(250);
    std::ifstream in(io_file);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(saved.find("<adapter_id> 2130706433 </adapter_id>"), std::string::npos) << saved;

  tree = click_until(
      [](const oxel::test::item_tree& t) {
        const oxel::test::shown_item* tab = t.find_label("Art-Net Viewer");
        return tab != nullptr && tab->id != art_net_viewer_toggle_id ? tab : nullptr;
      },
      [](const oxel::test::item_tree& t) { return t.find(art_net_viewer_toggle_id) != nullptr; });
  const auto grid_shown = [](const oxel::test::item_tree& t) {
    return t.find_label("0+") != nullptr && t.find_label("496+") != nullptr;
  };
  tree = click_until([](const oxel::test::item_tree& t) { return t.find(art_net_viewer_toggle_id); }, grid_shown);
  EXPECT_TRUE(grid_shown(tree)) << "the viewer shows no grid";

  // The fixtures tab: "BLIZZARD" chosen and "Add New Fixture" give the
  // window of "BLZ 2" (the project's head is fixture 1), saved with Ctrl+S.
  const auto fixtures_shown = [](const oxel::test::item_tree& t) { return t.find(fixture_type_combo_id) != nullptr; };
  tree = click_until(
      [](const oxel::test::item_tree& t) {
        const oxel::test::shown_item* tab = t.find_label("Art-Net Fixtures");
        return tab != nullptr && tab->id != art_net_page + 10 ? tab : nullptr;
      },
      fixtures_shown);
  ASSERT_TRUE(fixtures_shown(tree)) << "the fixtures tab shows no \"Fixture Type\"";
  const auto blizzard_entry = [](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* it = t.find_label("BLIZZARD");
    return it != nullptr && it->id != fixture_type_combo_id ? it : nullptr;
  };
  const auto blizzard_chosen = [](const oxel::test::item_tree& t) {
    return t.find(fixture_type_combo_id, "BLIZZARD") != nullptr;
  };
  tree = click_until([](const oxel::test::item_tree& t) { return t.find(fixture_type_combo_id); },
                     [&](const oxel::test::item_tree& t) { return blizzard_entry(t) != nullptr; });
  tree = click_until(blizzard_entry, blizzard_chosen);
  ASSERT_TRUE(blizzard_chosen(tree)) << "\"BLIZZARD\" is not chosen";
  const auto window_shown = [](const oxel::test::item_tree& t) { return t.find(fixture_window_id, "BLZ 2") != nullptr; };
  tree = click_until([](const oxel::test::item_tree& t) { return t.find(add_fixture_button_id); }, window_shown);
  ASSERT_TRUE(window_shown(tree)) << "no window of the added Blizzard";
  EXPECT_EQ(tree.find(fixture_window_id, "BLZ 3"), nullptr) << "one click added one fixture";
  saved.clear();
  for (int attempt = 0; attempt < 3 && saved.find("BLZ 2") == std::string::npos; ++attempt) {
    fs::remove(io_file);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(io_file); ++look) process.collect(250);
    std::ifstream in(io_file);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(saved.find("BLZ 2"), std::string::npos) << saved;

  // "Edit Fixtures..." opens "Custom Fixtures"; its "New" adds the template
  // "Custom 1", and the panel's "New" gives it a control on DMX channel 1.
  const auto editor_shown = [](const oxel::test::item_tree& t) {
    return t.find(custom_fixtures_window_id, "Custom Fixtures") != nullptr;
  };
  tree = click_until([](const oxel::test::item_tree& t) { return t.find(edit_fixtures_button_id); }, editor_shown);
  ASSERT_TRUE(editor_shown(tree)) << "\"Edit Fixtures...\" opens no \"Custom Fixtures\"";
  const auto template_shown = [](const oxel::test::item_tree& t) { return t.find_label("Custom 1") != nullptr; };
  tree = click_until([](const oxel::test::item_tree& t) { return t.find(new_template_button_id, "New"); },
                     template_shown);
  ASSERT_TRUE(template_shown(tree)) << "\"New\" adds no \"Custom 1\"";
  const auto control_shown = [](const oxel::test::item_tree& t) { return t.find(control_channel_id, "1") != nullptr; };
  tree = click_until([](const oxel::test::item_tree& t) { return t.find(new_control_button_id, "New"); },
                     control_shown);
  EXPECT_TRUE(control_shown(tree)) << "the panel's \"New\" shows no control on channel 1";

  // "Export" asks for the file in the toolkit's dialog, which starts in the
  // project's "config" (the program's working folder): the typed name gets
  // ".fix", and its lines end CR LF.
  const auto export_dialog = [](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* it = t.find_label("Export fixture");
    while (it != nullptr && it->parent >= 0) it = t.parent_of(*it);
    return it;
  };
  tree = click_until([](const oxel::test::item_tree& t) { return t.find(export_button_id, "Export"); },
                     [&](const oxel::test::item_tree& t) { return export_dialog(t) != nullptr; });
  ASSERT_NE(export_dialog(tree), nullptr) << "\"Export\" opens no \"Export fixture\" dialog";
  const auto name_typed = [&](const oxel::test::item_tree& t) {
    return t.find_label("spot", t.index_of(export_dialog(t))) != nullptr;
  };
  for (const char* key : {"s", "p", "o", "t"}) x.send_chord(window, {}, key);
  tree = tree_when(name_typed);
  std::string dialog_items;
  for (const oxel::test::shown_item& it : tree.items())
    if (tree.inside(tree.index_of(&it), tree.index_of(export_dialog(tree)))) dialog_items += it.label + "|";
  ASSERT_TRUE(name_typed(tree)) << dialog_items;
  std::string fix_text;
  const auto read_fix = [&] {
    std::ifstream in(project + "/config/spot.fix", std::ios::binary);
    fix_text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !fix_text.empty();
  };
  click_until(
      [&](const oxel::test::item_tree& t) { return t.find_label("Export", t.index_of(export_dialog(t))); },
      [&](const oxel::test::item_tree&) { return read_fix(); });
  EXPECT_EQ(fix_text.rfind(" <fixture_template>\r\n", 0), 0u) << fix_text;
  EXPECT_NE(fix_text.find(" <name>\r\nCustom 1\r\n</name>\r\n"), std::string::npos) << fix_text;
}

}  // namespace

namespace {

// The fixture windows of the Art-Net page's fixtures tab (open, with "BLZ 2"
// added) driven with the pointer and the keys. The project's "Cam 2" is
// given 127.0.0.1 and the peer's port in its panel, "Absolute Mode" and a
// "Pan/Tilt" dragged to its right end: the peer receives pan 175, tilt 0.
// BLZ 2's "Pan/Tilt" dragged likewise is saved as pan 65535. (A Blizzard
// goes out over USB: its universe is sent as no ArtDmx.)
void the_fixture_panels_move_the_blizzard_and_aim_the_camera(oxel::test::x_window_client& x,
                                                             oxel::test::child_process& process, unsigned long window,
                                                             const std::string& tree_file, const std::string& project,
                                                             camera_peer& camera) {
  constexpr int manager_window_id = 10147000;
  constexpr int fixture_box_id = art_net_page + 10 + 8;
  // A window's control at `offset` (ids count from the windows' shared
  // base), once it lies where the fixture box and the I/O Manager show it:
  // the wheel over the box's empty right side scrolls it there, one step at
  // a time (the next once the tree shows the last).
  const auto in_view = [&](const std::string& title, int offset) -> std::optional<oxel::test::shown_item> {
    std::optional<int> scrolled_from;
    for (int look = 0, waits = 0; look < 60; ++look) {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      const oxel::test::shown_item* box = tree.find(fixture_box_id);
      const oxel::test::shown_item* manager = tree.find(manager_window_id);
      const oxel::test::shown_item* panel = tree.find(fixture_window_id, title);
      const oxel::test::shown_item* it =
          panel == nullptr ? nullptr : tree.find(fixture_window_id + offset, {}, tree.index_of(panel));
      if (box == nullptr || manager == nullptr || it == nullptr ||
          (scrolled_from == it->area.y && ++waits < 10)) {
        process.collect(150);
        continue;
      }
      const int top = std::max(box->client.y, manager->client.y);
      const int bottom = std::min(box->client.bottom(), manager->client.bottom());
      if (it->area.y >= top && it->area.bottom() <= bottom) return *it;
      const int button = it->area.y < top ? 4 : 5;
      x.send_pointer(window, box->client.right() - 40, (top + bottom) / 2, button, 0);
      x.send_pointer(window, box->client.right() - 40, (top + bottom) / 2, button, 2);
      scrolled_from = it->area.y;
      waits = 0;
    }
    return std::nullopt;
  };
  const auto click = [&](const oxel::test::shown_item& it) {
    x.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 0);
    x.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 2);
  };
  const auto type = [&](const std::string& text) {
    for (const char c : text) x.send_chord(window, {}, c == '.' ? std::string("period") : std::string(1, c));
    x.send_chord(window, {}, "Return");
  };
  // Three drags of a 2D slider to the right, each at least a third of its
  // width (the slider counts from the press), so that it ends at its right
  // end. The presses lie 45 pixels apart, so that no two make a double
  // click, which opens the value editor.
  const auto drag_right = [&](const oxel::test::shown_item& it) {
    const int cy = it.area.centre_y();
    for (const int from : {it.area.centre_x() - 45, it.area.centre_x(), it.area.centre_x() - 45}) {
      x.send_pointer(window, from, cy, 1, 0);
      for (const int dx : {it.area.width / 6, it.area.width / 4, it.area.width / 3})
        x.send_pointer(window, from + dx, cy, 1, 1);
      x.send_pointer(window, from + it.area.width / 3, cy, 1, 2);
    }
  };

  // A field being edited is drawn white with its text selected in light
  // grey: once the rows through its middle turn brighter, the keys go in.
  const auto edits = [&](const std::function<void(const oxel::test::shown_item&)>& open, int offset) {
    const std::optional<oxel::test::shown_item> field = in_view("Cam 2", offset);
    if (!field) return false;
    const auto bright = [&] {
      const std::vector<std::uint8_t> seen = x.capture(field->area.x, field->area.centre_y() - 2, field->area.width, 5);
      return std::count_if(seen.begin(), seen.end(), [](std::uint8_t v) { return v > 150; });
    };
    const auto at_rest = bright();
    const auto open_shown = [&] { return bright() > at_rest + field->area.width * 5 * 3 / 10; };
    for (int attempt = 0; attempt < 3; ++attempt) {
      open(*field);
      for (int look = 0; look < 12 && !open_shown(); ++look) process.collect(250);
      if (open_shown()) return true;
    }
    return false;
  };
  ASSERT_TRUE(edits(click, 2)) << "the address field of \"Cam 2\" takes no text";
  type("127.0.0.1");
  const auto double_click = [&](const oxel::test::shown_item& it) {
    x.send_double_click(window, it.area.centre_x(), it.area.centre_y());
  };
  ASSERT_TRUE(edits(double_click, 3)) << "the \"Port\" of \"Cam 2\" opens no value editor";
  type(std::to_string(camera.port()));
  // The mode combo shows the camera's mode at each refresh.
  const auto absolute_shown = [&] {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* panel = tree.find(fixture_window_id, "Cam 2");
    return panel != nullptr && tree.find(fixture_window_id + 8, "Absolute Mode", tree.index_of(panel)) != nullptr;
  };
  for (int attempt = 0; attempt < 3 && !absolute_shown(); ++attempt) {
    const std::optional<oxel::test::shown_item> mode = in_view("Cam 2", 8);
    if (!mode) continue;
    click(*mode);
    std::optional<oxel::test::shown_item> entry;
    for (int look = 0; look < 20 && !entry; ++look) {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      for (const oxel::test::shown_item& it : tree.items())
        if (it.label == "Absolute Mode" && it.id != fixture_window_id + 8) entry = it;
      if (!entry) process.collect(250);
    }
    if (entry) click(*entry);
    for (int look = 0; look < 20 && !absolute_shown(); ++look) process.collect(250);
  }
  ASSERT_TRUE(absolute_shown()) << "\"Cam 2\" shows no \"Absolute Mode\"";
  // A drag the window did not take yet is made again.
  std::optional<std::string> aimed;
  for (int attempt = 0; attempt < 3 && !aimed; ++attempt) {
    const std::optional<oxel::test::shown_item> aim = in_view("Cam 2", 4);
    ASSERT_TRUE(aim.has_value()) << "no \"Pan/Tilt\" in the window of \"Cam 2\"";
    drag_right(*aim);
    aimed = camera.next_request("APC2D095555", 4000);
  }
  ASSERT_TRUE(aimed.has_value()) << "\"Cam 2\" did not send pan 175, tilt 0 to its peer";
  EXPECT_EQ(*aimed, "GET /cgi-bin/aw_ptz?cmd=%23APC2D095555&res=1 HTTP/1.1");

  // The saved live fixture's element from its name on (the live list comes
  // before the presets).
  const std::string io_file = project + "/config/default_save.io";
  const auto element_of = [](const std::string& saved, const std::string& name) {
    const std::size_t at = saved.find("<na_v2>\n" + name + "\n");
    if (at == std::string::npos) return std::string();
    return saved.substr(at, std::min(saved.find("</blizzard>", at), saved.find("</panasonic_camera>", at)) - at);
  };
  std::string saved;
  for (int attempt = 0; attempt < 3 && element_of(saved, "BLZ 2").find("<pa> 65535 </pa>") == std::string::npos;
       ++attempt) {
    const std::optional<oxel::test::shown_item> moves = in_view("BLZ 2", 4);
    ASSERT_TRUE(moves.has_value()) << "no \"Pan/Tilt\" in the window of \"BLZ 2\"";
    drag_right(*moves);
    fs::remove(io_file);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(io_file); ++look) process.collect(250);
    std::ifstream in(io_file);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // With no file saved, whether the program still runs and the end of what
  // it wrote to its error stream (a crash report goes there).
  const auto program_state = [&] {
    const bool running = process.collect(0);
    const std::string& errors = process.errors();
    return std::string(running ? "the program still runs" : "the program has ended") + "; the end of its errors:\n" +
           errors.substr(errors.size() > 4000 ? errors.size() - 4000 : 0);
  };
  EXPECT_NE(element_of(saved, "BLZ 2").find("<pa> 65535 </pa>"), std::string::npos)
      << (saved.empty() ? "no " + io_file + " was saved; " + program_state() : saved);
  const std::string aimed_camera = element_of(saved, "Cam 2");
  for (const std::string& part : {std::string("<ip>\n127.0.0.1\n</ip>"),
                                  "<po> " + std::to_string(camera.port()) + " </po>", std::string("<pa> 175 </pa>"),
                                  std::string("<pm> 1 </pm>")})
    EXPECT_NE(aimed_camera.find(part), std::string::npos) << part << "\n" << aimed_camera;
}

// Whether a port of this machine is held: a bind there without address
// sharing fails.
bool udp_port_held(int port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  at.sin_addr.s_addr = inet_addr("127.0.0.1");
  const bool held = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0;
  if (fd >= 0) ::close(fd);
  return held;
}

// The desk drives the mapped opacity (map_the_desk_onto_the_opacity): the
// peer lets 6454 go, the node's page binds the node again ("Art-Net
// disabled", then the loopback entry), and an ArtDmx with the desk's channel
// at 255 sent to 127.0.0.1:6454 raises the selected receiver's opacity from
// 0.25 to its maximum in the saved project. The page shows from the steps
// before.
void the_desk_drives_the_mapped_opacity(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                        unsigned long window, const std::string& tree_file,
                                        const std::string& project, art_net_peer& peer) {
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 40 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  // The combo's entry clicked until the combo shows it (three rounds at most).
  const auto choose = [&](const std::string& entry) {
    const auto entry_of = [&](const oxel::test::item_tree& t) {
      const oxel::test::shown_item* it = t.find_label(entry);
      return it != nullptr && it->id != interfaces_combo_id ? it : nullptr;
    };
    const auto chosen = [&](const oxel::test::item_tree& t) { return t.find(interfaces_combo_id, entry) != nullptr; };
    const auto click = [&](const oxel::test::shown_item& it) {
      x.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 0);
      x.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 2);
    };
    oxel::test::item_tree tree;
    for (int round = 0; round < 3 && !chosen(tree); ++round) {
      tree = tree_when([](const oxel::test::item_tree& t) { return t.find(interfaces_combo_id) != nullptr; });
      if (const oxel::test::shown_item* combo = tree.find(interfaces_combo_id)) click(*combo);
      tree = tree_when([&](const oxel::test::item_tree& t) { return entry_of(t) != nullptr; });
      if (const oxel::test::shown_item* it = entry_of(tree)) click(*it);
      tree = tree_when(chosen);
    }
    return chosen(tree);
  };
  peer.release();
  ASSERT_TRUE(choose("Art-Net disabled")) << "\"Art-Net disabled\" is not chosen";
  ASSERT_TRUE(choose(loopback_entry)) << "the loopback entry is not chosen again";
  bool bound = udp_port_held(6454);
  for (int look = 0; look < 40 && !bound; ++look) {
    process.collect(250);
    bound = udp_port_held(6454);
  }
  ASSERT_TRUE(bound) << "the node does not bind 127.0.0.1:6454 again";

  std::string dmx("Art-Net\0\0\x50\0\x0e\0\0", 14);
  dmx += {static_cast<char>(desk_universe), 0, 2, 0};  // universe (low byte first), 512 channels
  dmx.append(512, '\0');
  dmx[18 + desk_channel - 1] = static_cast<char>(255);
  oxel::socket::SOCKET_UDP_V3 desk(0);
  const std::string saved = project + "/config/default_save.vrx";
  double opacity = -1.0;
  // A datagram lost on a starved machine is sent again (the same value
  // changes nothing once taken).
  for (int attempt = 0; attempt < 3 && opacity != 1.0; ++attempt) {
    desk.send(dmx.data(), static_cast<int>(dmx.size()), 6454, "127.0.0.1");
    for (int look = 0; look < 4 && opacity != 1.0; ++look) {
      process.collect(250);
      fs::remove(saved);
      x.send_chord(window, {"Control_L"}, "s");
      for (int wait = 0; wait < 40 && !fs::exists(saved); ++wait) process.collect(250);
      std::ifstream in(saved);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find("<sg>") == std::string::npos) continue;
      oxel::sg::scene_graph scene;
      read_saved_scene(text, scene);
      if (const oxel::sg::primitive* receiver = scene.get_primitive(scene.sg_ui_.selected_sg_model))
        opacity = receiver->get_opacity();
    }
  }
  EXPECT_EQ(opacity, 1.0) << "the desk's channel at 255 gives the mapped opacity its maximum";
}

}  // namespace

namespace {

// The Art-Net page's "Art-Net Viewer" tab: the universe expression, double
// clicked, typed as "1,3,25-45" and taken with Return, is saved with Ctrl+S in
// the node's section of the I/O file. A click or typing the starved program
// missed is given again.
void the_viewer_s_universe_filter_is_saved(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                           unsigned long window, const std::string& tree_file,
                                           const std::string& project) {
  constexpr int expression_id = art_net_page + 812;
  const std::string io_file = project + "/config/default_save.io";
  const std::string wanted = "<universes_monitored>\n1,3,25-45\n</universes_monitored>";
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 40 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  const auto viewer_tab = [](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* tab = t.find_label("Art-Net Viewer");
    return tab != nullptr && tab->id != art_net_viewer_toggle_id ? tab : nullptr;
  };
  std::string saved;
  for (int attempt = 0; attempt < 3 && saved.find(wanted) == std::string::npos; ++attempt) {
    oxel::test::item_tree tree = tree_when([&](const auto& t) { return t.find(expression_id) || viewer_tab(t); });
    if (tree.find(expression_id) == nullptr) {
      const oxel::test::shown_item* tab = viewer_tab(tree);
      if (tab == nullptr) continue;
      x.send_pointer(window, tab->area.centre_x(), tab->area.centre_y(), 1, 0);
      x.send_pointer(window, tab->area.centre_x(), tab->area.centre_y(), 1, 2);
      tree = tree_when([&](const auto& t) { return t.find(expression_id) != nullptr; });
    }
    const oxel::test::shown_item* expression = tree.find(expression_id);
    if (expression == nullptr) continue;
    x.send_double_click(window, expression->area.centre_x(), expression->area.centre_y());
    oxel::test::wait_for_input_taken(process);
    x.send_chord(window, {"Control_L"}, "a");
    for (const char* key : {"1", "comma", "3", "comma", "2", "5", "minus", "4", "5"}) x.send_chord(window, {}, key);
    x.send_chord(window, {}, "Return");
    tree_when([&](const auto& t) { return t.find(expression_id, "1,3,25-45") != nullptr; });
    fs::remove(io_file);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(io_file); ++look) process.collect(250);
    std::ifstream in(io_file);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t section = std::min(saved.find("<artnet>"), saved.size());
  EXPECT_NE(saved.find(wanted), std::string::npos) << "the node's saved section: " << saved.substr(section, 400);
}

// The graph of add_the_art_net_relay_graph_clip runs in the show. Before
// any desk datagram, the node's universe 0, which the peer holding 6454
// receives, carries "Half"'s record on channel 101 (127) and the relayed 0 on
// channel 100.
void the_node_s_universe_carries_the_graph_s_records(oxel::test::child_process& process, art_net_peer& peer) {
  std::optional<std::string> channels;
  for (int n = 0; n < 20 && !(channels && channels->size() > constant_channel - 1 &&
                              static_cast<unsigned char>((*channels)[constant_channel - 1]) == 127);
       ++n)
    channels = peer.next_dmx(0, 1000);
  ASSERT_TRUE(channels.has_value()) << "no ArtDmx of universe 0 reached the peer\n" << process.output();
  ASSERT_GT(channels->size(), static_cast<std::size_t>(constant_channel - 1));
  EXPECT_EQ(static_cast<unsigned char>((*channels)[constant_channel - 1]), 127)
      << "\"Half\" writes \"Value\" 50 of 0..100 on channel " << constant_channel;
  EXPECT_EQ(static_cast<unsigned char>((*channels)[relayed_channel - 1]), 0) << "nothing was received yet";
}

// With the node bound (the desk's steps), the "Art-Net Input" reads the
// desk's 255 and hands it to the "Value" of "Relay", which Ctrl+S saves.
void the_graph_s_input_reads_the_desk_channel(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                              unsigned long window, const std::string& project) {
  const std::string saved = project + "/config/default_save.vrx";
  const auto relay_value = [&] {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int wait = 0; wait < 40 && !fs::exists(saved); ++wait) process.collect(250);
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find("<module_name>\nRelay\n</module_name>");
    const std::size_t value = text.find("<s_value>\nValue\n", at);
    const std::size_t from = text.find("<value>\n", value);
    return at == std::string::npos || value == std::string::npos || from == std::string::npos
               ? std::string()
               : text.substr(from + 8, text.find('\n', from + 8) - from - 8);
  };
  std::string relayed = relay_value();
  for (int look = 0; look < 3 && relayed.rfind("255 ", 0) != 0; ++look) relayed = relay_value();
  EXPECT_EQ(relayed.substr(0, relayed.find(' ')), "255") << "the saved \"Value\" of \"Relay\": " << relayed;
}

// Alt+X shows the graph's editor with the selected "Half": its "Depth" row,
// which the desk's 255 set to "16 bits" through its slot, turns to "8 bits"
// once the desk's channel goes to 0, while the row is shown.
void the_graph_editor_follows_a_depth_set_through_its_slot(oxel::test::x_window_client& x,
                                                           oxel::test::child_process& process, unsigned long window,
                                                           const std::string& tree_file) {
  constexpr int combo_type = 12;
  const auto combos_of = [](const oxel::test::item_tree& t, const std::string& label) {
    std::vector<int> ids;
    for (const oxel::test::shown_item& it : t.items())
      if (it.type == combo_type && it.label == label) ids.push_back(it.id);
    return ids;
  };
  const std::vector<int> before = combos_of(oxel::test::item_tree::read(tree_file), "16 bits");
  // The row the editor shows: a "16 bits" combo that was not there before.
  const auto depth_row = [&](const oxel::test::item_tree& t) {
    for (const int id : combos_of(t, "16 bits"))
      if (std::find(before.begin(), before.end(), id) == before.end()) return id;
    return 0;
  };
  oxel::test::item_tree tree;
  int row = 0;
  for (int attempt = 0; attempt < 2 && row == 0; ++attempt) {
    x.send_chord(window, {"Alt_L"}, "x");
    for (int look = 0; look < 20 && row == 0; ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
      row = depth_row(tree);
    }
  }
  ASSERT_NE(row, 0) << "the graph's editor shows no \"Depth\" of \"16 bits\"";
  std::string dmx("Art-Net\0\0\x50\0\x0e\0\0", 14);
  dmx += {static_cast<char>(desk_universe), 0, 2, 0};
  dmx.append(512, '\0');
  oxel::socket::SOCKET_UDP_V3 desk(0);
  bool eight = false;
  // A datagram lost on a starved machine is sent again.
  for (int attempt = 0; attempt < 3 && !eight; ++attempt) {
    desk.send(dmx.data(), static_cast<int>(dmx.size()), 6454, "127.0.0.1");
    for (int look = 0; look < 12 && !eight; ++look) {
      process.collect(250);
      eight = oxel::test::item_tree::read(tree_file).find(row, "8 bits") != nullptr;
    }
  }
  EXPECT_TRUE(eight) << "the \"Depth\" row does not follow the desk's 0";
}

}  // namespace

// "Stage-Tech COD" chosen in the receiver page's "Automation Mode" combo is
// saved in the project's <automation> as mode 1 on port 25100; its datagrams
// then move the moving light's target (see the helper above).
TEST_F(receiver_program, choosing_a_mode_in_the_receiver_page_saves_the_mode_and_its_port) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  camera_peer camera;
  ASSERT_NE(camera.port(), 0);
  write_automation_project(project(), camera.port());
  if (HasFatalFailure()) return;
  map_the_desk_onto_the_opacity(project());
  if (HasFatalFailure()) return;
  art_net_peer peer;
  ASSERT_TRUE(peer.bound()) << "127.0.0.1:6454 is taken";
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  constexpr int editor_base = 120000000;
  const auto shown = [&](const std::function<const oxel::test::shown_item*(const oxel::test::item_tree&)>& find) {
    std::optional<oxel::test::shown_item> found;
    for (int look = 0; look < 40 && !found; ++look) {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      if (const oxel::test::shown_item* it = find(tree)) found = *it;
      else process->collect(250);
    }
    return found;
  };
  const auto click_on = [&](const oxel::test::shown_item& it) {
    x.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 0);
    x.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 2);
  };
  const auto cod_saved = [](oxel::sg::scene_graph& scene) {
    return scene.get_automation().get_protocol().mode == 1 && scene.get_automation().get_port() == 25100;
  };
  // A click the window did not take yet is given again.
  bool chosen = false;
  for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
    const auto modes = shown([&](const oxel::test::item_tree& tree) { return tree.find(editor_base + 72); });
    if (!modes) continue;
    click_on(*modes);
    const auto entry = shown([&](const oxel::test::item_tree& tree) {
      const oxel::test::shown_item* it = tree.find_label("Stage-Tech COD");
      return it != nullptr && it->id != editor_base + 72 ? it : nullptr;
    });
    if (entry) click_on(*entry);
    chosen = saves_a_scene_that(x, *process, window, project() + "/config/default_save.vrx", cod_saved);
  }
  EXPECT_TRUE(chosen) << "the saved <automation> holds mode 1 and port 25100";
  if (chosen) the_node_s_universe_carries_the_graph_s_records(*process, peer);
  if (chosen) the_moving_light_drives_the_node_and_its_page_binds_it(x, *process, window, tree_file, project(), peer, camera);
  if (chosen && !HasFatalFailure()) the_desk_drives_the_mapped_opacity(x, *process, window, tree_file, project(), peer);
  if (chosen && !HasFatalFailure()) the_graph_s_input_reads_the_desk_channel(x, *process, window, project());
  if (chosen && !HasFatalFailure())
    an_imported_fixture_type_makes_fixtures_that_follow_its_edits(x, *process, window, tree_file, project());
  if (chosen && !HasFatalFailure())
    the_fixture_panels_move_the_blizzard_and_aim_the_camera(x, *process, window, tree_file, project(), camera);
  if (chosen && !HasFatalFailure()) the_viewer_s_universe_filter_is_saved(x, *process, window, tree_file, project());
  if (chosen && !HasFatalFailure()) the_graph_editor_follows_a_depth_set_through_its_slot(x, *process, window, tree_file);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(errors_but_the_held_port(result.output), std::vector<std::string>{}) << result.output;
  EXPECT_NE(result.output.find("bind() Failed.\nIP : 0.0.0.0:6454"), std::string::npos)
      << "the node's receive bind on the held port";
}

namespace {

// The DMX channel the edited number goes out on (universe 0).
constexpr int edited_channel = 7;

// A project whose show plays an FX Graph clip: a "Numeric (float)" of 0.5,
// selected, linked to the "Value" of an "Art-Net Output" (universe 0,
// channel edited_channel, 8 bits, range 0 to 1); the I/O file binds the
// node to the loopback record with its server on.
void write_numeric_dmx_graph_project(const std::string& project) {
  fs::create_directories(project + "/config");
  oxel::graph::register_graph_module_types();
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
    graphs.clear();
    oxel::graph::graph* g = graphs.create_graph();
    g->set_name("Channel");
    using oxel::graph::graph_manager;
    oxel::graph::graph_module* number = graph_manager::create_graph_module(*g, 5, "");
    oxel::graph::graph_module* output = graph_manager::create_graph_module(*g, 1111, "");
    ASSERT_TRUE(number != nullptr && output != nullptr);
    number->get_auto_parameter_float(0)->value = 0.5f;
    number->set_position(100, 40);
    number->is_selected = true;
    output->set_position(100, 140);
    output->get_auto_parameter_int(1)->value = edited_channel;
    output->get_auto_parameter_float(5)->value = 1.0f;  // "Max value"
    output->on_editable_parameter_change(5);
    constexpr int value_slot = oxel::graph::graph_module::parameter_slot_base + 3;
    ASSERT_NE(output->find_slot(value_slot), nullptr);
    ASSERT_NE(g->connect(number->get_module_id(), 0, output->get_module_id(), value_slot), nullptr);
    graphs.select_graph_by_id(g->get_id());
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    oxel::show::layer* played = root->add_layer(false);
    auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
    clip->duration = oxel::timing::time(0);
    clip->state.fxts.fxtid = g->get_id();
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
    graphs.clear();
  }
  oxel::io::dmx::artnet_fixture_manager fixtures;
  std::ofstream io(project + "/config/default_save.io", std::ios::binary);
  io << "\n<io_module_interface>\n\n<Art-Net>\n<artnet>\n<server> 1 </server>\n<adapter_id> 2130706433 "
        "</adapter_id>\n<artnet_fixtures> ";
  fixtures.write_xml(io);
  io << " </artnet_fixtures>\n</artnet>\n\n</Art-Net>\n\n</io_module_interface>\n";
  ASSERT_TRUE(io.good());
}

}  // namespace

// The peer of the node's DMX holds 6454: these cases take that port's lock.
class art_net_graph_program : public program {
 protected:
  void SetUp() override {
    program::SetUp();
    use_the_protocol_s_art_net_port();
  }
};

// A played graph sends its number as DMX: the peer on 127.0.0.1:6454 reads
// 0.5 at 8 bits (127 or 128) on the Art-Net Output's channel; Alt+X shows
// the graph, whose selected number Node Properties shows, and the value 1
// typed there reaches the running graph: the channel goes to 255.
TEST_F(art_net_graph_program, a_number_edited_in_node_properties_changes_the_dmx_channel_the_graph_sends) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  art_net_peer peer;
  ASSERT_TRUE(peer.bound()) << "127.0.0.1:6454 is taken";
  write_numeric_dmx_graph_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  // The channel's value in the next ArtDmx of universe 0; -1 without one.
  const auto channel_value = [&] {
    const std::optional<std::string> channels = peer.next_dmx(0, 1000);
    return channels && channels->size() >= static_cast<std::size_t>(edited_channel)
               ? static_cast<int>(static_cast<unsigned char>((*channels)[edited_channel - 1]))
               : -1;
  };
  int level = channel_value();
  for (int n = 0; n < 30 && level != 127 && level != 128; ++n) {
    process->collect(100);
    level = channel_value();
  }
  EXPECT_TRUE(level == 127 || level == 128) << "0.5 at 8 bits on channel " << edited_channel << ": " << level << "\n"
                                            << process->output();
  graph_editor_user user(x, *process, window, tree_file);
  ASSERT_TRUE(user.show_window()) << "Alt+X shows the FX Graph window";
  // The first slider of the panel: the number's "Value".
  const auto value_slider = [&](const oxel::test::item_tree& t) -> const oxel::test::shown_item* {
    const oxel::test::shown_item* panel = t.find(graph_editor_items + oxel::graph::graph_interface::module_panel_offset);
    if (panel == nullptr) return nullptr;
    for (const oxel::test::shown_item& it : t.items())
      if (it.type == oxel::oglui::type_slider && panel->area.holds(it.area)) return &it;
    return nullptr;
  };
  oxel::test::item_tree tree = user.tree_when([&](const auto& t) { return value_slider(t) != nullptr; });
  ASSERT_NE(value_slider(tree), nullptr) << "Node Properties shows the number's value";
  const oxel::test::shown_item slider = *value_slider(tree);
  for (int attempt = 0; attempt < 3 && level != 255; ++attempt) {
    x.send_double_click(window, slider.area.centre_x(), slider.area.centre_y());
    oxel::test::wait_for_input_taken(*process);
    x.send_chord(window, {"Control_L"}, "a");
    x.send_chord(window, {}, "1");
    x.send_chord(window, {}, "Return");
    for (int n = 0; n < 20 && level != 255; ++n) {
      process->collect(100);
      level = channel_value();
    }
  }
  EXPECT_EQ(level, 255) << "the value 1 typed in Node Properties goes out on channel " << edited_channel;
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

// The delete icon at the right end of the projector's current key row (the
// first, selected, so its icon shows) removes that key; Ctrl+Z brings the
// projector back with both keys and the first current.
TEST_F(program, the_delete_icon_of_a_key_row_removes_the_key_and_ctrl_z_brings_it_back) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::int32_t wide = write_preset_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  // The first row lies just above "wide"; its icon lies 4 to 20 pixels from
  // the right end.
  const std::optional<oxel::test::rectangle> wide_row = wait_for_key_row(*process, tree_file, "wide");
  ASSERT_TRUE(wide_row.has_value()) << "the Projector View lists the key \"wide\"";
  const int first_y = wide_row->y - wide_row->height / 2;
  x.send_pointer(window, wide_row->right() - 12, first_y, 1, 0);
  x.send_pointer(window, wide_row->right() - 12, first_y, 1, 2);
  const std::string saved = project() + "/config/default_save.vrx";
  const auto keys_are = [](std::vector<std::int32_t> ids, std::int32_t current) {
    return [ids, current](oxel::sg::scene_graph& scene) {
      oxel::sg::primitive* device = scene.get_primitive(1);
      if (device == nullptr) return false;
      oxel::sg::primitive_animation_key_set& keys = device->get_animation_keys();
      std::vector<std::int32_t> found;
      for (int i = 0; i < keys.get_key_count(); ++i) found.push_back(keys.get_key(i)->id);
      return found == ids && keys.current_id == current;
    };
  };
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, keys_are({wide}, wide)))
      << "the saved project holds only \"wide\"";
  x.send_chord(window, {"Control_L"}, "z");
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, keys_are({1, wide}, 1)))
      << "after the undo the saved project holds both keys, the first current";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {

// A project whose scene holds a selected cube at the origin (id 1) and a
// projector 6 units in front of it, aimed at it, whose frustum is drawn in
// green.
// Where the editor of that project looks from (along -z).
const oxel::math::vector<3, double> editor_eye{-3.25, 1.25, 8.0};

void write_cube_and_projector_project(const std::string& project) {
  fs::create_directories(project + "/config");
  oxel::varelo_model model;
  oxel::show::show_interface show;
  model.attach_show(&show);
  oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
  oxel::sg::primitive* cube = scene.add_primitive("Cube", nullptr);
  ASSERT_NE(cube, nullptr);
  ASSERT_EQ(cube->get_id(), 1);
  auto* device = dynamic_cast<oxel::sg::projector*>(scene.add_primitive("Projector", nullptr));
  ASSERT_NE(device, nullptr);
  device->set_translation({2.0, 1.0, 6.0}, true);
  device->look_at({0.0, 0.0, 0.0});
  device->projection_color = {0.0, 1.0, 0.0, 1.0};
  scene.deselect_all();
  cube->sel = true;
  scene.sg_ui_.view_control.set_position(editor_eye);
  scene.sg_ui_.view_control.aim_at({editor_eye.x(), editor_eye.y(), 0.0});
  // The editor's saved data select the half-transparent cube.
  cube->set_opacity(0.5, true);
  scene.sg_ui_.selected_sg_model = cube->get_id();
  EXPECT_TRUE(model.save(project + "/config/default_save"));
  // A cube of side 1.2 about the origin in the project's models folder,
  // around the Cube (side 1).
  fs::create_directories(project + "/models");
  std::ofstream obj(project + "/models/cube.obj");
  for (const char* corner : {"-.6 -.6 -.6", ".6 -.6 -.6", ".6 .6 -.6", "-.6 .6 -.6", "-.6 -.6 .6", ".6 -.6 .6",
                             ".6 .6 .6", "-.6 .6 .6"})
    obj << "v " << corner << "\n";
  obj << "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\nf 1 5 8 4\n";
  model.attach_show(nullptr);
}

}  // namespace

namespace {

// The editor's planning and modelling tools on the cube and projector
// project, each from its own key, menu entry or button. Shift+E extends the
// projector's throw onto the objects and its "Export CSV" writes the study
// with the throw's end; a point cloud of a box's faces (a model file the
// editor reloads, shifted from the project's cube.obj) becomes a mesh with
// "Compute Triangulation", "Align to Nearest Geometry" fits it onto cube.obj
// set as reference, "Warp to Nearest Geometry" pulls its vertices onto
// cube.obj's faces and "Export Model" writes the result; "Export Scan
// Points" writes cube.obj's corners. The projector's row is the second of
// the list (y 174); the others are found by their labels.
void the_editor_extends_meshes_aligns_warps_and_exports(oxel::test::x_window_client& x,
                                                        oxel::test::child_process& process, unsigned long window,
                                                        const std::string& project, const std::string& tree_file) {
  const auto click = [&](int px, int py, int button = 1) {
    x.send_pointer(window, px, py, button, 0);
    x.send_pointer(window, px, py, button, 2);
  };
  const auto wait_for = [&](const std::function<bool()>& done) {
    bool held = done();
    for (int look = 0; look < 40 && !held; ++look) {
      process.collect(250);
      held = done();
    }
    return held;
  };
  // A shown item of that label (a row of the primitive list, left of
  // x 300, when `row`), now or once it shows.
  const auto shown = [&](const std::string& label, bool row) {
    std::optional<oxel::test::rectangle> found;
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (const oxel::test::shown_item& it : tree.items())
      if (it.label == label && (!row || (it.area.x < 100 && it.area.right() <= 300))) found = it.area;
    return found;
  };
  const auto item_at = [&](const std::string& label, bool row = false) {
    std::optional<oxel::test::rectangle> found;
    wait_for([&] { return (found = shown(label, row)).has_value(); });
    return found;
  };
  const auto press = [&](const std::string& label) {
    const std::optional<oxel::test::rectangle> at = item_at(label);
    if (at) click(at->centre_x(), at->centre_y());
    return at.has_value();
  };
  // The toolkit's file dialog, centred: its "File name" field is white while
  // it is open; the typed name shows dark on it before "Export" is pressed.
  const auto name_field_count = [&](bool white) { return file_dialog_name_pixels(x, white); };
  const auto dialog_open = [&] { return name_field_count(true) > 600; };
  const auto in_project = [&](const std::string& name) {
    for (const std::string& folder : {project, project + "/config"})
      if (fs::exists(folder + "/" + name)) return folder + "/" + name;
    return std::string();
  };
  // A row's contextual menu > "Export" > the entry, the dialog given the
  // file's name: the file's text, empty when none was written.
  const auto export_from_row = [&](int row_y, const std::string& entry, const std::string& file) {
    for (int attempt = 0; attempt < 3 && in_project(file).empty(); ++attempt) {
      click(40, row_y);
      oxel::test::wait_for_input_taken(process);
      click(40, row_y, 3);
      const std::optional<oxel::test::rectangle> sub = item_at("Export");
      if (!sub) continue;
      x.send_pointer(window, sub->centre_x(), sub->centre_y(), 1, 1);
      if (!press(entry) || !wait_for(dialog_open)) {
        x.send_chord(window, {}, "Escape");
        continue;
      }
      for (const char c : file.substr(0, file.find('.'))) x.send_chord(window, {}, std::string(1, c));
      wait_for([&] { return name_field_count(false) > 60; });
      click(1125, 719);  // "Export"
      if (!wait_for([&] { return !dialog_open(); })) click(1246, 719);  // "Cancel"
      wait_for([&] { return !in_project(file).empty(); });
    }
    std::ifstream in(in_project(file));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto numbers_after = [](const std::string& text, const std::string& tag) {
    std::vector<std::array<double, 3>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string first;
      std::array<double, 3> v{};
      if (fields >> first && first == tag && fields >> v[0] >> v[1] >> v[2]) out.push_back(v);
    }
    return out;
  };
  // The mean distance of points to the faces of the box of side 1.2 about
  // (centre_x, 0, 0).
  const auto off_the_box = [](const std::vector<std::array<double, 3>>& points, double centre_x) {
    double sum = 0.0;
    for (const auto& v : points) {
      double outside = 0.0, inside = -1.0;
      for (int k = 0; k < 3; ++k) {
        const double q = std::abs(v[k] - (k == 0 ? centre_x : 0.0)) - 0.6;
        outside += std::max(q, 0.0) * std::max(q, 0.0);
        inside = std::max(inside, q);
      }
      sum += outside > 0.0 ? std::sqrt(outside) : -inside;
    }
    return points.empty() ? 1e9 : sum / static_cast<double>(points.size());
  };

  // The editor handles its input in order: once it saved the project it
  // has finished what it was given before.
  const std::string saved = project + "/config/default_save.vrx";
  const auto finished = [&] {
    return saves_a_scene_that(x, process, window, saved, [](oxel::sg::scene_graph&) { return true; });
  };

  // Shift+E on the projector at (2, 1, 6), then its study: the projector's
  // row, whose first throw end (the last five triples are the ends) lies on
  // the objects about the origin.
  click(40, 174);
  oxel::test::wait_for_input_taken(process);
  x.send_chord(window, {"Shift_L"}, "e");
  // Kept: past the double-click time (200 ms), so the press on the same row next is a press.
  process.collect(500);
  const std::string study = export_from_row(174, "Export CSV", "study.csv");
  EXPECT_EQ(study.rfind("Projector\n,Name,,Position X,", 0), 0u) << study.substr(0, 80);
  const std::size_t row_at = study.find("\n,Projector,,2.000,1.000,6.000,,");
  ASSERT_NE(row_at, std::string::npos) << "the projector's row";
  std::vector<std::string> cells;
  {
    std::istringstream row(study.substr(row_at + 1, study.find('\n', row_at + 1) - row_at - 1));
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
  }
  ASSERT_GE(cells.size(), 25u);
  const std::size_t end_at = cells.size() - 23;
  const double end_x = std::atof(cells[end_at].c_str()), end_y = std::atof(cells[end_at + 1].c_str()),
               end_z = std::atof(cells[end_at + 2].c_str());
  EXPECT_TRUE(std::abs(end_x) < 1.0 && std::abs(end_y) < 0.61 && std::abs(end_z) < 0.61)
      << "the throw ends on the objects: " << end_x << ", " << end_y << ", " << end_z;

  // The cloud: a grid on the faces of a box of side 1.2 about (0.3, 0, 0).
  std::ofstream(project + "/models/cloud.obj") << [] {
    std::ostringstream points;
    std::set<std::array<int, 3>> seen;
    constexpr int n = 6;
    for (int axis = 0; axis < 3; ++axis)
      for (const int side : {0, n})
        for (int i = 0; i <= n; ++i)
          for (int j = 0; j <= n; ++j) {
            std::array<int, 3> p{};
            p[axis] = side;
            p[(axis + 1) % 3] = i;
            p[(axis + 2) % 3] = j;
            if (!seen.insert(p).second) continue;
            points << "v " << 0.3 + 1.2 * p[0] / n - 0.6 << " " << 1.2 * p[1] / n - 0.6 << " " << 1.2 * p[2] / n - 0.6
                   << "\n";
          }
    return points.str();
  }();
  // "Reload Models" reads the models folder again; the menu bar is built
  // anew once the editor has the new model.
  click(60, 87);
  EXPECT_TRUE(press("Reload Models"));
  EXPECT_TRUE(finished());
  for (int attempt = 0; attempt < 3 && !shown("cloud.obj", false); ++attempt) {
    process.collect(500);
    click(60, 87);
    if (const std::optional<oxel::test::rectangle> group = item_at("OBJ"))
      x.send_pointer(window, group->centre_x(), group->centre_y(), 1, 1);
    if (!item_at("cloud.obj")) x.send_chord(window, {}, "Escape");
  }
  ASSERT_TRUE(press("cloud.obj")) << "the reloaded models list the cloud";
  const std::optional<oxel::test::rectangle> cloud_row = item_at("cloud.obj", true);
  const std::optional<oxel::test::rectangle> box_row = item_at("cube.obj", true);
  ASSERT_TRUE(cloud_row && box_row) << "the rows of the cloud and of cube.obj";
  // The modelling tools open from the toolbar's "Operations" icon. A row's
  // click reaches the editor's selection a frame later: the saved project
  // shows when it did.
  if (!shown("Compute Triangulation", false)) press("Operations");
  const auto model_named = [](const std::string& name) {
    return [name](oxel::sg::scene_graph& scene) -> oxel::sg::primitive* {
      for (oxel::sg::primitive* p : scene.get_primitive_list())
        if (p->get_model_name() == name) return p;
      return nullptr;
    };
  };
  const auto choose = [&](const oxel::test::rectangle& row, const std::string& model) {
    click(40, row.centre_y());
    return saves_a_scene_that(x, process, window, saved, [&](oxel::sg::scene_graph& scene) {
      const oxel::sg::primitive* p = model_named(model)(scene);
      return p != nullptr && scene.sg_ui_.selected_sg_model == p->get_id();
    });
  };
  // The added cloud is the selection.
  EXPECT_TRUE(press("Compute Triangulation"));
  // cube.obj's corners, where the scan points put them; its row's click
  // makes it the selection, which "Set as Reference Model" takes.
  const std::string scan = export_from_row(box_row->centre_y(), "Export Scan Points", "scan.xsi");
  std::vector<std::array<double, 3>> corners;
  {
    std::istringstream in(scan);
    std::vector<double> values;
    for (std::string line; std::getline(in, line);)
      if (line.find("SI_Model MDL-station_") == 0) values.clear();
      else if (line.rfind("       ", 0) == 0) values.push_back(std::atof(line.c_str()));
      else if (line == "}" && values.size() == 9) corners.push_back({values[6], values[7], values[8]});
  }
  ASSERT_EQ(corners.size(), 8u) << scan.substr(0, 300);
  const double box_x = corners[0][0] + 0.6;
  for (const auto& c : corners)
    EXPECT_TRUE(std::abs(std::abs(c[0] - box_x) - 0.6) < 1e-3 && std::abs(std::abs(c[1]) - 0.6) < 1e-3 &&
                std::abs(std::abs(c[2]) - 0.6) < 1e-3)
        << c[0] << ", " << c[1] << ", " << c[2];
  EXPECT_TRUE(press("Set as Reference Model"));
  // The cloud's mesh comes 0.3 back onto cube.obj.
  ASSERT_TRUE(choose(*cloud_row, "cloud.obj"));
  EXPECT_TRUE(press("Align to Nearest Geometry"));
  double shift = 0.0;
  EXPECT_TRUE(saves_a_scene_that(x, process, window, saved, [&](oxel::sg::scene_graph& scene) {
    const oxel::sg::primitive* cloud = model_named("cloud.obj")(scene);
    shift = cloud != nullptr ? cloud->get_pose_matrix()(0, 3) : 0.0;
    return std::abs(shift - (box_x - 0.3)) < 0.05;
  })) << "the fit moves the cloud's mesh by " << shift << " onto cube.obj at x " << box_x;
  // The warp pulls the vertices onto cube.obj's faces: the fit alone leaves
  // the mesh's rounded edges about 0.03 off them.
  EXPECT_TRUE(press("Warp to Nearest Geometry"));
  EXPECT_TRUE(finished());
  const std::string mesh = export_from_row(cloud_row->centre_y(), "Export Model", "mesh.obj");
  const std::vector<std::array<double, 3>> meshed = numbers_after(mesh, "v");
  EXPECT_GT(meshed.size(), 100u) << "the triangulation's vertices";
  EXPECT_NE(mesh.find("\nf "), std::string::npos) << "the triangulation made faces";
  EXPECT_LT(off_the_box(meshed, box_x), 0.012) << "the warped vertices lie on cube.obj";
}

}  // namespace

// Alt+C shows the editor's own 3D Scene window: its menu bar, the scene's
// primitives in the left column and the 3D view, which draws the grid and
// the projector's green frustum over the Modeling background. View > "Frame
// All" moves the editor's view onto the cube and Ctrl+Z brings the view
// back; the Delete key on the primitive list asks, "OK" (Enter) deletes the
// selected cube, and Ctrl+Z brings it back; Ctrl+D on the list duplicates it
// and Ctrl+Z takes the copy away. The main road: "Primitive" > "OBJ" adds
// the project's cube.obj, Ctrl+click in the 3D view selects it, V and a drag
// of the gizmo's x handle move it along x, Delete on its row and "OK" delete
// it, Ctrl+Z brings it back where it was moved. "P" shows the Properties
// panel of the cube, then of the projector, and hides it again. The files
// of the scene, then the planning and modelling tools (their own steps
// above) follow. "2" shows
// the heat chart; on the 3D
// canvas (F11) the wheel moves the editor's view. The saved projects show
// each step.
TEST_F(program, the_3d_scene_window_shows_the_scene_and_undoes_its_view_its_deletion_and_its_duplication) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_cube_and_projector_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  // The model fits run on one thread: more would only spin here.
  environment_.push_back("OMP_NUM_THREADS=1");
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  // The view between the left column (x < 305) and the Projector View: the
  // Modeling background (0.2 grey), darker grid lines and green frustum edges.
  const std::vector<std::uint8_t> view = x.capture(310, 130, 80, 560);
  int background = 0, grid = 0, frustum = 0;
  for (std::size_t i = 0; i + 2 < view.size(); i += 3) {
    const int r = view[i], g = view[i + 1], b = view[i + 2];
    if (std::abs(r - 51) <= 3 && std::abs(g - 51) <= 3 && std::abs(b - 51) <= 3) ++background;
    else if (r == g && g == b && r < 45) ++grid;
    else if (g > r + 15 && g > b + 15) ++frustum;
  }
  EXPECT_GT(background, 80 * 560 / 4) << "the Modeling background";
  EXPECT_GT(grid, 50) << "the grid's lines";
  EXPECT_GT(frustum, 10) << "the projector's frustum";
  // The rows of the left column: "Cube" and "Projector" write light text on
  // the panel's grey.
  const std::vector<std::uint8_t> rows = x.capture(10, 148, 60, 30);
  int text = 0;
  for (std::size_t i = 0; i < rows.size(); i += 3) text += rows[i] > 150 ? 1 : 0;
  EXPECT_GT(text, 20) << "the primitive rows";
  const std::string saved = project() + "/config/default_save.vrx";
  const oxel::math::vector<3, double> first_view = editor_eye;
  const auto editor_looks_from = [](const oxel::math::vector<3, double>& eye) {
    return [eye](oxel::sg::scene_graph& scene) {
      return oxel::math::length(scene.sg_ui_.view_control.get_position() - eye) < 1e-6;
    };
  };
  // The window's menu bar: "View", then its "Frame All", which looks at the
  // scene's centre from 5 in front of it.
  const std::vector<std::uint8_t> menu_closed = x.capture(0, 0, 820, 800);
  x.send_pointer(window, 178, 87, 1, 0);
  x.send_pointer(window, 178, 87, 1, 2);
  for (int look = 0; look < 40 && x.capture(0, 0, 820, 800) == menu_closed; ++look) process->collect(250);
  process->collect(250);
  x.send_pointer(window, 160, 194, 1, 0);
  x.send_pointer(window, 160, 194, 1, 2);
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, editor_looks_from({0.0, 0.0, 5.0})))
      << "the saved editor view is the framed one";
  x.send_chord(window, {"Control_L"}, "z");
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, editor_looks_from(first_view)))
      << "after the undo the saved editor view is the first one again";
  const auto holds_the_primitive = [](bool held) {
    return [held](oxel::sg::scene_graph& scene) { return (scene.get_primitive(1) != nullptr) == held; };
  };
  // The cube's row takes the keyboard; the box dims the screen: Enter
  // answers once it shows.
  x.send_pointer(window, 40, 156, 1, 0);
  x.send_pointer(window, 40, 156, 1, 2);
  oxel::test::wait_for_input_taken(*process);
  const std::vector<std::uint8_t> before_delete = x.capture(0, 0, 1920, 1080);
  x.send_chord(window, {}, "Delete");
  for (int look = 0; look < 40 && x.capture(0, 0, 1920, 1080) == before_delete; ++look) process->collect(250);
  x.send_chord(window, {}, "Return");
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, holds_the_primitive(false)))
      << "\"OK\" deletes the selected primitive";
  x.send_chord(window, {"Control_L"}, "z");
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, holds_the_primitive(true)))
      << "after the undo the saved scene holds it again";
  // Ctrl+D on the cube's row duplicates it under the next label of its
  // series; Ctrl+Z takes the copy away again.
  const auto holds_labels = [](std::vector<std::string> labels) {
    return [labels](oxel::sg::scene_graph& scene) { return scene.get_primitive_labels() == labels; };
  };
  x.send_pointer(window, 40, 156, 1, 0);
  x.send_pointer(window, 40, 156, 1, 2);
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {"Control_L"}, "d");
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, holds_labels({"Cube", "Cube 1", "Projector"})))
      << "the saved scene holds the copy right after its source";
  x.send_chord(window, {"Control_L"}, "z");
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, holds_labels({"Cube", "Projector"})))
      << "after the undo the copy is gone";
  // The main road. The editor looks at the origin from its right and below,
  // so the model added there shows right of the Projector View. From the
  // window's "Primitive" > "OBJ" menu the project's cube.obj is added.
  const auto shot = [&](const char* name) {
    if (std::getenv("VARELO_TEST_SHOT") != nullptr)
      x.write_ppm(std::string(std::getenv("VARELO_TEST_SHOT")) + "." + name + ".ppm", x.capture(0, 0, 1920, 1080),
                  1920, 1080);
  };
  constexpr int strip_x = 640, strip_y = 280, strip_w = 150, strip_h = 440;
  const auto click = [&](int px, int py) {
    x.send_pointer(window, px, py, 1, 0);
    x.send_pointer(window, px, py, 1, 2);
  };
  const auto wait_for_change = [&](int px, int py, int w, int h, const std::vector<std::uint8_t>& before) {
    std::vector<std::uint8_t> now = x.capture(px, py, w, h);
    for (int look = 0; look < 40 && now == before; ++look) {
      process->collect(250);
      now = x.capture(px, py, w, h);
    }
    process->collect(500);
    return x.capture(px, py, w, h);
  };
  // The pixels of the strip that differ between two pictures of it.
  const auto changed_pixels = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i + 2 < static_cast<int>(std::min(a.size(), b.size())); i += 3)
      if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 30)
        out.emplace_back(strip_x + (i / 3) % strip_w, strip_y + (i / 3) / strip_w);
    return out;
  };
  const std::vector<std::uint8_t> strip_before_add = x.capture(strip_x, strip_y, strip_w, strip_h);
  const std::vector<std::uint8_t> menu_bar_closed = x.capture(0, 80, 400, 200);
  click(60, 87);
  wait_for_change(0, 80, 400, 200, menu_bar_closed);
  const std::vector<std::uint8_t> groups_shown = x.capture(0, 80, 400, 200);
  x.send_pointer(window, 30, 213, 1, 1);
  wait_for_change(0, 80, 400, 200, groups_shown);
  shot("menu");
  click(150, 213);
  const auto the_model = [](oxel::sg::scene_graph& scene) -> oxel::sg::primitive* {
    for (oxel::sg::primitive* p : scene.get_primitive_list())
      if (p->get_model_name() == "cube.obj") return p;
    return nullptr;
  };
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, [&](oxel::sg::scene_graph& scene) {
    return the_model(scene) != nullptr;
  })) << "the menu added the model";
  // A click on the Cube's row takes the selection away from the model, and
  // Ctrl+click on the model in the 3D view gives it back.
  const std::vector<std::uint8_t> with_model = wait_for_change(strip_x, strip_y, strip_w, strip_h, strip_before_add);
  shot("added");
  std::vector<std::pair<int, int>> model_pixels = changed_pixels(strip_before_add, with_model);
  ASSERT_GT(model_pixels.size(), 50u) << "the model shows right of the Projector View";
  int cx = 0, cy = 0;
  for (const auto& [px, py] : model_pixels) cx += px, cy += py;
  cx /= static_cast<int>(model_pixels.size());
  cy /= static_cast<int>(model_pixels.size());
  click(40, 156);
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, [&](oxel::sg::scene_graph& scene) {
    return the_model(scene) != nullptr && !the_model(scene)->sel;
  })) << "the Cube's row took the selection";
  // The view reads Ctrl from the keyboard when it handles the click, which
  // a loaded machine may do late: Ctrl stays down a while, and a click that
  // picked nothing is given again.
  const auto model_selected = [&](oxel::sg::scene_graph& scene) {
    return the_model(scene) != nullptr && the_model(scene)->sel && !scene.get_primitive(1)->sel;
  };
  bool picked = false;
  for (int attempt = 0; attempt < 3 && !picked; ++attempt) {
    if (attempt > 0) {
      // The model's place again, from what the view shows now.
      model_pixels = changed_pixels(strip_before_add, x.capture(strip_x, strip_y, strip_w, strip_h));
      if (model_pixels.size() > 50u) {
        cx = cy = 0;
        for (const auto& [px, py] : model_pixels) cx += px, cy += py;
        cx /= static_cast<int>(model_pixels.size());
        cy /= static_cast<int>(model_pixels.size());
      }
    }
    // Kept, part of the input: Ctrl is held down before and a while past the click.
    x.send_key(window, "Control_L", true);
    process->collect(300);
    click(cx, cy);
    process->collect(1500);
    x.send_key(window, "Control_L", false);
    picked = saves_a_scene_that(x, *process, window, saved, model_selected);
  }
  EXPECT_TRUE(picked) << "Ctrl+click in the 3D view selects the model";
  // V (the toolbar's "T") shows the translate gizmo; its red x handle's tip
  // is dragged 40 pixels to the right.
  const std::vector<std::uint8_t> before_gizmo = x.capture(strip_x, strip_y, strip_w, strip_h);
  x.send_chord(window, {}, "v");
  const std::vector<std::uint8_t> with_gizmo = wait_for_change(strip_x, strip_y, strip_w, strip_h, before_gizmo);
  shot("gizmo");
  int tip_x = -1, tip_y = -1, farthest = -1;
  for (const auto& [px, py] : changed_pixels(before_gizmo, with_gizmo)) {
    const std::size_t i = 3 * static_cast<std::size_t>((py - strip_y) * strip_w + (px - strip_x));
    const bool red = with_gizmo[i] > 150 && with_gizmo[i + 1] < 90 && with_gizmo[i + 2] < 90;
    const int d = (px - cx) * (px - cx) + (py - cy) * (py - cy);
    if (red && d > farthest) farthest = d, tip_x = px, tip_y = py;
  }
  ASSERT_GE(tip_x, 0) << "the gizmo's red x handle";
  x.send_pointer(window, tip_x - 2, tip_y, 1, 0);
  for (int step = 1; step <= 4; ++step) x.send_pointer(window, tip_x - 2 + 10 * step, tip_y, 1, 1);
  x.send_pointer(window, tip_x + 38, tip_y, 1, 2);
  double moved_x = 0.0;
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, [&](oxel::sg::scene_graph& scene) {
    if (the_model(scene) == nullptr) return false;
    moved_x = the_model(scene)->get_translation().x();
    return moved_x > 0.05;
  })) << "the drag moved the model along x: " << moved_x;
  // Delete on its list row, "OK", then Ctrl+Z brings it back where it was moved.
  click(40, 188);
  oxel::test::wait_for_input_taken(*process);
  const std::vector<std::uint8_t> before_question = x.capture(0, 0, 1920, 1080);
  x.send_chord(window, {}, "Delete");
  for (int look = 0; look < 40 && x.capture(0, 0, 1920, 1080) == before_question; ++look) process->collect(250);
  x.send_chord(window, {}, "Return");
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, [&](oxel::sg::scene_graph& scene) {
    return the_model(scene) == nullptr;
  })) << "\"OK\" deleted the model";
  x.send_chord(window, {"Control_L"}, "z");
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, [&](oxel::sg::scene_graph& scene) {
    return the_model(scene) != nullptr && std::abs(the_model(scene)->get_translation().x() - moved_x) < 1e-6;
  })) << "after the undo the model is back at the moved place";
  // S gives the mouse back to the view.
  x.send_chord(window, {}, "s");
  // "P" opens the Properties panel at (303, 2) with the sub-panel of the
  // selected primitive: the cube's opacity slider (0.5) is filled to half
  // its width; the projector's row shows the camera sub-panel, whose
  // opacity slider (1) is full. "P" again closes it.
  // The share of the bar's middle row in the dark of its empty part.
  const auto empty_share_of_slider = [&](int y) {
    const std::vector<std::uint8_t> bar = x.capture(314, y, 174, 1);
    int empty = 0;
    for (std::size_t i = 0; i + 2 < bar.size(); i += 3) empty += std::max({bar[i], bar[i + 1], bar[i + 2]}) <= 0x13 ? 1 : 0;
    return empty / 174.0;
  };
  const auto wait_for_share = [&](int y, double low, double high) {
    double share = empty_share_of_slider(y);
    for (int look = 0; look < 40 && (share < low || share > high); ++look) {
      process->collect(250);
      share = empty_share_of_slider(y);
    }
    return share;
  };
  click(40, 156);
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {}, "p");
  const double cube_share = wait_for_share(344, 0.35, 0.6);
  EXPECT_TRUE(cube_share >= 0.35 && cube_share <= 0.6) << "the cube's opacity slider half filled: " << cube_share;
  x.send_pointer(window, 40, 174, 1, 0);
  x.send_pointer(window, 40, 174, 1, 2);
  const double projector_share = wait_for_share(494, 0.0, 0.05);
  EXPECT_LE(projector_share, 0.05) << "the camera sub-panel's full opacity slider";
  x.send_chord(window, {}, "p");
  // "T" opens the Transformations window on the cube: "T.x" typed as 1.5 is
  // saved as its translation, and Ctrl+Z saves the old one again.
  click(40, 156);
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {}, "t");
  const std::optional<oxel::test::rectangle> translate_x = wait_for_key_row(*process, tree_file, "T.x");
  ASSERT_TRUE(translate_x.has_value()) << "the Transformations window shows \"T.x\"";
  const auto cube_at = [](double x_wanted) {
    return [x_wanted](oxel::sg::scene_graph& scene) {
      return scene.get_primitive(1) != nullptr && std::abs(scene.get_primitive(1)->get_translation().x() - x_wanted) < 1e-9;
    };
  };
  x.send_double_click(window, translate_x->centre_x(), translate_x->centre_y());
  oxel::test::wait_for_input_taken(*process);
  for (const char* key : {"1", "period", "5", "Return"}) x.send_chord(window, {}, key);
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, cube_at(1.5))) << "the typed T.x is saved";
  x.send_chord(window, {"Control_L"}, "z");
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, cube_at(0.0))) << "Ctrl+Z saves the old T.x";
  x.send_chord(window, {}, "t");
  // The files of the scene. The cube's contextual menu, "Export" >
  // "Export Primitive", writes it through the toolkit's dialog as a primitive
  // file; "Primitive" > "Import Primitives" brings it back as a selected
  // copy, and "Import Fixtures" reads the desk's show export beside it. Each
  // step waits for what it acts on: a menu entry in the program's item tree,
  // the dialog's field on the screen.
  // The place of a displayed item of that label (a menu entry), once it shows.
  const auto item_at = [&](const std::string& label) {
    std::optional<oxel::test::rectangle> found;
    for (int look = 0; look < 80 && !found; ++look) {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      if (const oxel::test::shown_item* it = tree.find_label(label)) found = it->area;
      if (!found) process->collect(250);
    }
    return found;
  };
  const auto in_project = [&](const std::string& name) {
    for (const std::string& folder : {project(), project() + "/config"})
      if (fs::exists(folder + "/" + name)) return folder + "/" + name;
    return std::string();
  };
  // The toolkit's file dialog, centred on the screen: its "File name" field
  // is white while it is open, the typed name dark on it. The name is typed
  // once the field shows, the confirm button pressed once the name shows,
  // and a dialog left open is cancelled.
  const auto name_field_count = [&](bool white) { return file_dialog_name_pixels(x, white); };
  const auto wait_long = [&](const std::function<bool()>& done) {
    bool held = done();
    for (int look = 0; look < 40 && !held; ++look) {
      process->collect(250);
      held = done();
    }
    return held;
  };
  const auto dialog_open = [&] { return name_field_count(true) > 600; };
  const auto answer_dialog = [&](const std::string& name) {
    if (!wait_long(dialog_open)) return false;
    for (const char c : name) x.send_chord(window, {}, c == '.' ? std::string("period") : std::string(1, c));
    wait_long([&] { return name_field_count(false) > 60; });
    click(1125, 719);  // "Export" / "Import"
    if (wait_long([&] { return !dialog_open(); })) return true;
    click(1246, 719);  // "Cancel"
    wait_long([&] { return !dialog_open(); });
    return false;
  };
  const auto write_desk_file = [&](const std::string& folder) {
    std::ofstream(folder + "/desk.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MA major_vers=\"3\">\n"
         "\t<Info showfile=\"tour\" />\n\t<Layer index=\"0\" name=\"Truss\">\n"
         "\t\t<Fixture index=\"0\" name=\"Spot\" fixture_id=\"101\">\n"
         "\t\t\t<FixtureType name=\"Moving Head\" />\n"
         "\t\t\t<SubFixture index=\"1\">\n\t\t\t\t<Patch>\n\t\t\t\t\t<Address>1</Address>\n\t\t\t\t</Patch>\n"
         "\t\t\t</SubFixture>\n\t\t\t<SubFixture index=\"2\" />\n\t\t</Fixture>\n\t</Layer>\n</MA>\n";
  };
  const auto labelled = [](const std::string& label) {
    return [label](oxel::sg::scene_graph& scene) {
      int n = 0;
      for (oxel::sg::primitive* p : scene.get_primitive_list()) n += p->get_label() == label ? 1 : 0;
      return n;
    };
  };
  click(40, 156);
  oxel::test::wait_for_input_taken(*process);
  bool exported = false;
  for (int attempt = 0; attempt < 3 && !exported; ++attempt) {
    x.send_pointer(window, 40, 156, 3, 0);
    x.send_pointer(window, 40, 156, 3, 2);
    const std::optional<oxel::test::rectangle> sub = item_at("Export");
    if (!sub) continue;
    x.send_pointer(window, sub->centre_x(), sub->centre_y(), 1, 1);
    const std::optional<oxel::test::rectangle> entry = item_at("Export Primitive");
    if (!entry) continue;
    click(entry->centre_x(), entry->centre_y());
    if (answer_dialog("copies"))
      for (int look = 0; look < 40 && in_project("copies.trd").empty(); ++look) process->collect(250);
    exported = !in_project("copies.trd").empty();
    if (!exported) x.send_chord(window, {}, "Escape");
  }
  ASSERT_TRUE(exported) << "\"Export Primitive\" wrote copies.trd";
  // The open dialog starts in the same folder as the save dialog.
  write_desk_file(fs::path(in_project("copies.trd")).parent_path().string());
  {
    std::ifstream in(in_project("copies.trd"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("<primitive_save>\n<primitive_save_iter>\n<key> 1 </key>\n", 0), 0u) << text.substr(0, 200);
  }
  const auto from_primitive_menu = [&](const std::string& entry_label, const std::string& name,
                                       const std::function<bool(oxel::sg::scene_graph&)>& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      click(60, 87);
      const std::optional<oxel::test::rectangle> entry = item_at(entry_label);
      if (!entry) {
        x.send_chord(window, {}, "Escape");
        continue;
      }
      click(entry->centre_x(), entry->centre_y());
      const bool answered = answer_dialog(name);
      if (answered && saves_a_scene_that(x, *process, window, saved, done)) return true;
      x.send_chord(window, {}, "Escape");
    }
    return false;
  };
  EXPECT_TRUE(from_primitive_menu("Import Primitives", "copies.trd", [&](oxel::sg::scene_graph& scene) {
    const std::vector<oxel::sg::primitive*> selected = scene.get_selected_primitives();
    return labelled("Cube")(scene) == 2 && selected.size() == 1 && selected[0]->get_label() == "Cube" &&
           selected[0]->get_id() != 1;
  })) << "the saved scene holds the cube and its imported copy, the copy selected";
  EXPECT_TRUE(from_primitive_menu("Import Fixtures", "desk.xml", [&](oxel::sg::scene_graph& scene) {
    return labelled("Spot 1")(scene) == 1 && labelled("Spot 2")(scene) == 1 && labelled("tour")(scene) == 1;
  })) << "the saved scene holds the desk's moving lights";
  the_editor_extends_meshes_aligns_warps_and_exports(x, *process, window, project(), tree_file);
  // "2" chooses Projection Study, which shows the heat chart at x 320: red
  // at its top, blue at its bottom. The cube is selected again first: a
  // selected projector would show its Projector View there.
  click(40, 156);
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {}, "2");
  const auto chart_shows = [&] {
    const std::vector<std::uint8_t> chart = x.capture(320, 100, 34, 620);
    bool red = false, blue = false;
    for (std::size_t i = 0; i + 2 < chart.size(); i += 3) {
      red = red || (chart[i] > 200 && chart[i + 1] < 60 && chart[i + 2] < 60);
      blue = blue || (chart[i + 2] > 200 && chart[i] < 60 && chart[i + 1] < 60);
    }
    return red && blue;
  };
  bool chart = chart_shows();
  for (int look = 0; look < 20 && !chart; ++look) {
    process->collect(250);
    chart = chart_shows();
  }
  EXPECT_TRUE(chart) << "the heat chart in Projection Study";
  // F11 shows the 3D scene on the whole canvas; the wheel over it moves the
  // editor's view nearer its look-at point.
  const auto editor_moved_from = [](const oxel::math::vector<3, double>& eye) {
    return [eye](oxel::sg::scene_graph& scene) {
      return oxel::math::length(scene.sg_ui_.view_control.get_position() - eye) > 1e-3;
    };
  };
  x.send_chord(window, {}, "F11");
  for (int step = 0; step < 3; ++step) {
    x.send_pointer(window, 1600, 900, 4, 0);
    x.send_pointer(window, 1600, 900, 4, 2);
  }
  EXPECT_TRUE(saves_a_scene_that(x, *process, window, saved, editor_moved_from(first_view)))
      << "the saved editor view moved with the wheel";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}


namespace {

using oxel::test::write_paused_project;

// A project whose show's one layer holds two Media clips in colours of their
// own, none selected: "Intro" (position x 0.25) over the show's first
// quarter and "Outro" (position x 0.75) over its third quarter; the show
// stands still.
void write_two_media_clip_project(const std::string& project) {
  write_paused_project(project, [](oxel::varelo_model&, oxel::show::sequence& s) {
    const std::int64_t duration = s.duration.to_frames();
    oxel::show::layer* row = s.sub_sequences.front()->add_layer(false);
    const struct {
      const char* name;
      std::int64_t start;
      double x;
      oxel::show::clip_color colour;
    } clips[] = {{"Intro", 0, 0.25, {0.9, 0.2, 0.2, 1.0}}, {"Outro", duration / 2, 0.75, {0.2, 0.2, 0.9, 1.0}}};
    for (const auto& c : clips) {
      oxel::timing::time start;
      start.from_frames(c.start);
      auto clip = row->create_container(row->id, start, oxel::show::clip_kind_media);
      clip->duration.from_frames(duration / 4);
      clip->name = c.name;
      clip->state.cc_v2 = c.colour;
      clip->selected = false;
      clip->set_default_value(0, c.x);
    }
  });
}

// A project whose show's one layer holds a selected Media clip "Intro" (red,
// opacity 0) over its first quarter and a Cue clip "Trigger" (green) over its
// third quarter; the show stands still.
void write_cue_project(const std::string& project) {
  write_paused_project(project, [](oxel::varelo_model&, oxel::show::sequence& s) {
    const std::int64_t duration = s.duration.to_frames();
    oxel::show::layer* row = s.sub_sequences.front()->add_layer(false);
    auto intro = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_media);
    intro->duration.from_frames(duration / 4);
    intro->name = "Intro";
    intro->state.cc_v2 = {0.9, 0.2, 0.2, 1.0};
    intro->selected = true;
    intro->set_default_value(5, 0.0);
    oxel::timing::time later;
    later.from_frames(duration / 2);
    auto trigger = row->create_container(row->id, later, oxel::show::clip_kind_cue);
    trigger->duration.from_frames(duration / 4);
    trigger->name = "Trigger";
    trigger->state.cc_v2 = {0.2, 0.9, 0.2, 1.0};
    trigger->selected = false;
  });
}

}  // namespace

// Where the item of that id (or, for an id of none, that label) is shown,
// once the program's item tree holds it where `there` accepts (bounded: 40
// looks 250 ms apart); nullopt when it never does.
std::optional<oxel::test::rectangle> shown_area(
    oxel::test::child_process& process, const std::string& tree_file, int id, const std::string& label = {},
    const std::function<bool(const oxel::test::rectangle&)>& there = {}) {
  for (int look = 0; look < 40; ++look) {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* it = id == oxel::oglui::invalid_id ? tree.find_label(label) : tree.find(id, label);
    if (it != nullptr && (!there || there(it->area))) return it->area;
    process.collect(250);
  }
  return std::nullopt;
}

// How far left of its first place (x 700) the File Manager's window stands
// once shown: the toolkit keeps its side column (the preview above the tasks
// overview) on the screen.
int file_manager_shift(oxel::test::child_process& process, const std::string& tree_file) {
  constexpr int file_manager_window_id = 20003000;
  const std::optional<oxel::test::rectangle> window = shown_area(process, tree_file, file_manager_window_id);
  return window ? window->x - 700 : 0;
}

namespace {

// The Cue Editor cases' steps on the running program: clicks after which the
// pointer rests in the Timeline's empty lower part, bounded waits on screen
// areas, typed keys, and the editor opened aside in its full view.
struct cue_editor_screen {
  oxel::test::x_window_client& x;
  oxel::test::child_process& process;
  unsigned long window;

  void rest() const { x.send_pointer(window, 300, 840, 1, 1); }
  void click(int px, int py) const {
    x.send_pointer(window, px, py, 1, 0);
    x.send_pointer(window, px, py, 1, 2);
    rest();
  }
  std::vector<std::uint8_t> capture(const std::array<int, 4>& area) const {
    return x.capture(area[0], area[1], area[2], area[3]);
  }
  // What the area shows once `done` holds for it, or after 40 looks 250 ms apart.
  template <class condition>
  std::vector<std::uint8_t> wait_area(const std::array<int, 4>& area, const condition& done) const {
    std::vector<std::uint8_t> seen = capture(area);
    for (int look = 0; look < 40 && !done(seen); ++look) {
      process.collect(250);
      seen = capture(area);
    }
    return seen;
  }
  std::vector<std::uint8_t> steady_area(const std::array<int, 4>& area) const {
    std::vector<std::uint8_t> seen = capture(area);
    for (int look = 0; look < 20; ++look) {
      process.collect(250);
      std::vector<std::uint8_t> again = capture(area);
      if (again == seen) break;
      seen = std::move(again);
    }
    return seen;
  }
  // What the area shows once it changed from `before` and settled (an
  // editor open over it while keys are typed is a change too).
  std::vector<std::uint8_t> changed_area(const std::array<int, 4>& area, const std::vector<std::uint8_t>& before) const {
    wait_area(area, [&](const auto& seen) { return seen != before; });
    return steady_area(area);
  }
  // Ctrl+= adds a cue: waits (bounded) until the editor's rows in the item
  // tree hold one more "new cue", its name open for editing.
  void add_cue(const std::string& tree_file) const {
    constexpr int cue_editor_id = 70001;
    const auto new_cues = [&] {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      const int editor = tree.index_of(tree.find(cue_editor_id));
      int n = 0;
      for (std::size_t i = 0; editor >= 0 && i < tree.items().size(); ++i)
        n += tree.inside(static_cast<int>(i), editor) && tree.items()[i].label.find("new cue") != std::string::npos;
      return n;
    };
    const int before = new_cues();
    x.send_chord(window, {"Control_L"}, "equal");
    oxel::test::wait_until(process, 10000, [&] { return new_cues() > before; });
  }
  void type(const std::vector<std::string>& keys) const {
    for (const std::string& key : keys) x.send_chord(window, {}, key);
    process.collect(300);
  }
  // Alt+Q opens the editor at the top left (false when nothing showed
  // there); its title bar drags it aside, and V shows its full view, which
  // the toolkit moves left to keep it on the screen: `at` is where it then
  // stands (nullopt when it never stood whole on the screen).
  bool open_aside(const std::string& tree_file, std::optional<oxel::test::rectangle>& at) const {
    const std::array<int, 4> editor_corner{0, 16, 180, 300};
    const std::vector<std::uint8_t> without_editor = capture(editor_corner);
    x.send_chord(window, {"Alt_L"}, "q");
    const bool shown = changed_area(editor_corner, without_editor) != without_editor;
    x.send_pointer(window, 40, 22, 1, 0);
    for (int step = 1; step <= 4; ++step) x.send_pointer(window, 40 + 265 * step, 22 + 134 * step, 1, 1);
    x.send_pointer(window, 1101, 559, 1, 2);
    oxel::test::wait_for_input_taken(process);
    x.send_chord(window, {}, "v");
    // shown_area below waits for the full view.
    constexpr int cue_editor_id = 70001;
    at = shown_area(process, tree_file, cue_editor_id, {},
                    [](const oxel::test::rectangle& area) { return area.width > 900 && area.right() <= 1920; });
    return shown;
  }
  // A starved program takes a click late, or misses it: the "Record" toggle
  // of the editor at (ex, ey) is clicked until its button changed, each again
  // only after a bounded wait (a late click given twice would toggle back).
  bool toggle_record(int ex, int ey) const {
    const std::array<int, 4> button{ex + 360, ey + 56, 40, 16};
    const std::vector<std::uint8_t> before = steady_area(button);
    bool changed = false;
    for (int attempt = 0; attempt < 3 && !changed; ++attempt) {
      click(ex + 380, ey + 64);
      changed = wait_area(button, [&](const auto& seen) { return seen != before; }) != before;
    }
    steady_area(button);
    return changed;
  }
};

}  // namespace

// The Cue Editor (Alt+Q), moved aside by its title bar: V shows its full
// view; Ctrl+= adds "new cue" (Escape keeps the name); with "Record" on, the
// Clip Editor's opacity typed as 0.8 is recorded; "Record" off, the row's
// timing typed as 0 and the opacity typed back to 0, the cue's "Execute Cue"
// button sets it to 0.8 again. A second Ctrl+= adds "new cue (2)" and Ctrl+Z
// takes it back. Ctrl+S saves, Ctrl+L and Enter load the project again, and
// the Cue clip's page then lists the cue it had not listed at the start. The
// project saved on close holds the cue with its recorded value and the clip at
// 0.8. With VARELO_TEST_SHOT set the screen after the reload is written there (PPM).
TEST_F(program, the_cue_editor_records_a_clip_editor_change_fires_it_and_keeps_it_in_the_project) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_cue_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = folder_.file("items.txt");
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const timeline_screen screen(x, *process);
  const timeline_screen::colours red{{229, 51, 51}, {255, 102, 102}};
  const timeline_screen::colours green{{51, 229, 51}, {102, 255, 102}};
  const auto found = [](const std::array<int, 4>& box) { return box[0] >= 0; };
  std::array<int, 4> intro{-1, -1, -1, -1};
  for (int attempt = 0; attempt < 3 && intro[0] < 0; ++attempt) {
    x.send_chord(window, {"Alt_L"}, attempt == 0 ? "t" : "l");
    intro = screen.look_for_steady(red, found);
  }
  ASSERT_GE(intro[0], 0) << "the timeline shows no Intro block";
  const std::array<int, 4> trigger = screen.look_for(green, found);
  ASSERT_GE(trigger[0], 0) << "the timeline shows no Trigger block";
  const cue_editor_screen on_screen{x, *process, window};
  // The Cue clip's page before any cue exists: its list's first row.
  const std::array<int, 4> cue_row{860, 122, 200, 20};
  on_screen.click((trigger[0] + trigger[2]) / 2, trigger[1] + 3);
  const std::vector<std::uint8_t> no_cue_row = on_screen.steady_area(cue_row);
  on_screen.click((intro[0] + intro[2]) / 2, intro[1] + 3);
  const std::array<int, 4> opacity_text{20, 450, 100, 12};
  on_screen.steady_area(opacity_text);

  // Alt+Q: the editor opens at the top left; its title bar drags it aside.
  std::optional<oxel::test::rectangle> editor;
  EXPECT_TRUE(on_screen.open_aside(tree_file, editor)) << "Alt+Q shows the Cue Editor";
  ASSERT_TRUE(editor.has_value()) << "the Cue Editor's full view is not whole on the screen";
  const int ex = editor->x, ey = editor->y;
  on_screen.add_cue(tree_file);
  x.send_chord(window, {}, "Escape");
  oxel::test::wait_for_input_taken(*process);
  const std::array<int, 4> cue_rows{ex + 10, ey + 320, 160, 40};
  const auto one_cue = on_screen.steady_area(cue_rows);

  // A starved program takes the keys late, or misses them: an opacity is
  // typed again until the field shows it, each again only after a bounded wait.
  const auto type_opacity = [&](const std::vector<std::string>& keys, const auto& shown) {
    std::vector<std::uint8_t> seen;
    for (int attempt = 0; attempt < 3; ++attempt) {
      x.send_double_click(window, 90, 456);
      oxel::test::wait_for_input_taken(*process);
      on_screen.type(keys);
      seen = on_screen.wait_area(opacity_text, shown);
      if (shown(seen)) break;
    }
    return on_screen.steady_area(opacity_text);
  };

  // Recorded: the opacity typed into the Clip Editor while "Record" is on.
  EXPECT_TRUE(on_screen.toggle_record(ex, ey)) << "\"Record\" turns on";
  const std::vector<std::uint8_t> opacity_zero = on_screen.steady_area(opacity_text);
  const auto opacity_high =
      type_opacity({"0", "period", "8", "Return"}, [&](const auto& seen) { return seen != opacity_zero; });
  EXPECT_TRUE(opacity_high != opacity_zero) << "the Clip Editor takes 0.8";
  EXPECT_TRUE(on_screen.toggle_record(ex, ey)) << "\"Record\" turns off";
  // The recorded row's timing to 0; the opacity back to 0; "Execute Cue".
  x.send_double_click(window, ex + 549, ey + 123);
  oxel::test::wait_for_input_taken(*process);
  on_screen.type({"0", "Return"});
  const auto opacity_back = type_opacity({"0", "Return"}, [&](const auto& seen) { return seen == opacity_zero; });
  EXPECT_TRUE(opacity_back == opacity_zero) << "the opacity typed back to 0";
  // Firing the cue again sets the same value, so a click the starved
  // program missed is given again. The field is compared with its look at 0,
  // not with the 0.8 seen while typing: a starved program can still have
  // been editing the text when that was taken. The saved project checks the
  // fired value itself.
  std::vector<std::uint8_t> fired = opacity_zero;
  for (int attempt = 0; attempt < 3 && fired == opacity_zero; ++attempt) {
    on_screen.click(ex + 151, ey + 331);
    on_screen.wait_area(opacity_text, [&](const auto& seen) { return seen != opacity_zero; });
    fired = on_screen.steady_area(opacity_text);
  }
  EXPECT_TRUE(fired != opacity_zero) << "Execute Cue sets the recorded opacity";

  // Ctrl+Z takes back the editor's last command.
  on_screen.add_cue(tree_file);
  x.send_chord(window, {}, "Escape");
  const auto two_cues = on_screen.changed_area(cue_rows, one_cue);
  EXPECT_TRUE(two_cues != one_cue) << "Ctrl+= adds a second cue";
  x.send_chord(window, {"Control_L"}, "z");
  const auto undone = on_screen.changed_area(cue_rows, two_cues);
  EXPECT_TRUE(undone != two_cues) << "Ctrl+Z takes the second cue back";

  // Saved and loaded again: the Cue clip's page lists the cue.
  const std::string saved = project() + "/config/default_save.vrx";
  const auto before_save = oxel::test::file_stamp(saved);
  x.send_chord(window, {"Control_L"}, "s");
  oxel::test::wait_for_write(*process, saved, before_save);
  // The question before the load is a box of its own at the top of the tree.
  const auto boxes = [&] { return oxel::test::item_tree::read(tree_file).top_level_count(); };
  const int without_question = boxes();
  x.send_chord(window, {"Control_L"}, "l");
  oxel::test::wait_until(*process, 10000, [&] { return boxes() > without_question; });
  const int with_question = boxes();
  x.send_chord(window, {}, "Return");
  // The box gone, the load runs: a click the loading program misses is given again below.
  oxel::test::wait_until(*process, 30000, [&] { return boxes() != with_question; });
  // A program still loading takes no click: the block is clicked again
  // (selecting it twice selects it) until the page changed, at most three times.
  std::vector<std::uint8_t> listed = no_cue_row;
  for (int attempt = 0; attempt < 3 && listed == no_cue_row; ++attempt) {
    on_screen.click((trigger[0] + trigger[2]) / 2, trigger[1] + 3);
    listed = on_screen.changed_area(cue_row, no_cue_row);
  }
  EXPECT_TRUE(listed != no_cue_row) << "after the reload the Cue page lists the cue";
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  std::ifstream in(project() + "/config/default_save.vrx");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t cue = text.find("<cue_name>\nnew cue\n</cue_name>");
  ASSERT_NE(cue, std::string::npos) << "the project holds the cue";
  EXPECT_EQ(text.find("new cue (2)"), std::string::npos) << "undone before the save";
  EXPECT_NE(text.find("0.8 </oglui_d_value>", cue), std::string::npos) << "with the recorded opacity";
  EXPECT_DOUBLE_EQ(saved_clip_value(text, "Intro", 5), 0.8) << "the fired cue's value";
}

// The Cue Editor's rows whose text holds `part`, as the item tree shows them.
std::vector<std::string> rows_holding(const oxel::test::item_tree& tree, int editor_id, const std::string& part) {
  std::vector<std::string> rows;
  const int editor = tree.index_of(tree.find(editor_id));
  if (editor < 0) return rows;
  for (std::size_t i = 0; i < tree.items().size(); ++i)
    if (tree.inside(static_cast<int>(i), editor) && tree.items()[i].label.find(part) != std::string::npos)
      rows.push_back(tree.items()[i].label);
  return rows;
}

// While a cue's name is typed in the Cue Editor (Ctrl+= adds a cue and opens
// its name for editing), the editor's key "V" (its full view) does not act:
// the letters go into the name and the editor keeps its lists-only view. Once
// the name is entered, "V" shows the full view; a double click on the row
// opens the name again, and the letters typed there leave that view as well.
TEST_F(program, keys_typed_into_a_cue_name_go_into_the_name_not_to_the_editors_shortcuts) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_cue_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = folder_.file("items.txt");
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  constexpr int cue_editor_id = 70001;
  const auto narrow = [](const oxel::test::rectangle& area) { return area.width < 900; };
  const auto wide = [](const oxel::test::rectangle& area) { return area.width >= 900; };
  std::optional<oxel::test::rectangle> editor;
  for (int attempt = 0; attempt < 3 && !editor; ++attempt) {
    x.send_chord(window, {"Alt_L"}, "q");
    editor = shown_area(*process, tree_file, cue_editor_id, {}, narrow);
  }
  ASSERT_TRUE(editor.has_value()) << "Alt+Q shows the Cue Editor in its lists-only view";

  x.send_chord(window, {"Control_L"}, "equal");
  oxel::test::wait_for_input_taken(*process);
  for (const char* key : {"v", "i", "v", "a", "Return"}) x.send_chord(window, {}, key);
  std::vector<std::string> named;
  for (int look = 0; look < 40 && named.empty(); ++look) {
    process->collect(250);
    named = rows_holding(oxel::test::item_tree::read(tree_file), cue_editor_id, "viva");
  }
  EXPECT_FALSE(named.empty()) << "the typed letters went into the cue's name";
  const oxel::test::item_tree after_typing = oxel::test::item_tree::read(tree_file);
  const oxel::test::shown_item* typed_in = after_typing.find(cue_editor_id);
  ASSERT_NE(typed_in, nullptr);
  EXPECT_LT(typed_in->area.width, 900) << "\"v\" typed into the name did not switch the editor's view";

  // With no field being edited, "V" is the editor's key.
  x.send_chord(window, {}, "v");
  EXPECT_TRUE(shown_area(*process, tree_file, cue_editor_id, {}, wide).has_value()) << "\"V\" shows the full view";

  // A double click on the cue's row opens its name again: the typed name
  // replaces it, and the full view stays.
  const std::optional<oxel::test::rectangle> row = shown_area(*process, tree_file, oxel::oglui::invalid_id, "viva");
  ASSERT_TRUE(row.has_value()) << "the cue's row is shown";
  x.send_double_click(window, row->centre_x(), row->centre_y());
  oxel::test::wait_for_input_taken(*process);
  for (const char* key : {"v", "e", "r", "v", "e", "Return"}) x.send_chord(window, {}, key);
  EXPECT_TRUE(shown_area(*process, tree_file, oxel::oglui::invalid_id, "verve").has_value())
      << "the name typed over the row's text";
  const oxel::test::item_tree after_renaming = oxel::test::item_tree::read(tree_file);
  const oxel::test::shown_item* renamed_in = after_renaming.find(cue_editor_id);
  ASSERT_NE(renamed_in, nullptr);
  EXPECT_GE(renamed_in->area.width, 900) << "\"v\" typed into the name did not switch the editor's view";

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  std::ifstream in(project() + "/config/default_save.vrx");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<cue_name>\nverve\n</cue_name>"), std::string::npos) << "the project holds the cue under its typed name";
}

namespace {

// A show of 1.5 seconds that plays and loops, its one clip "Intro" selected.
void write_looping_cue_project(const std::string& project) {
  write_paused_project(
      project,
      [](oxel::varelo_model&, oxel::show::sequence& s) {
        s.duration = oxel::timing::time(1.5e6);
        s.auto_loop = true;
        oxel::show::layer* row = s.sub_sequences.front()->add_layer(false);
        auto intro = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_media);
        intro->duration = s.duration;
        intro->name = "Intro";
        intro->state.cc_v2 = {0.9, 0.2, 0.2, 1.0};
        intro->selected = true;
        intro->set_default_value(5, 0.0);
      },
      1.0);
}

}  // namespace

// While the show plays and loops at its end several times, "Record" takes
// only the opacity typed into the Clip Editor: the program's own return of
// the time code to 0 at each loop is not the operator's, and the cue saved
// with the project holds the one recorded change.
TEST_F(program, recording_a_cue_while_the_show_loops_keeps_only_the_operators_change) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_looping_cue_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = folder_.file("items.txt");
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const timeline_screen screen(x, *process);
  const timeline_screen::colours red{{229, 51, 51}, {255, 102, 102}};
  const auto found = [](const std::array<int, 4>& box) { return box[0] >= 0; };
  std::array<int, 4> intro{-1, -1, -1, -1};
  for (int attempt = 0; attempt < 3 && intro[0] < 0; ++attempt) {
    x.send_chord(window, {"Alt_L"}, attempt == 0 ? "t" : "l");
    intro = screen.look_for_steady(red, found);
  }
  ASSERT_GE(intro[0], 0) << "the timeline shows no Intro block";
  const cue_editor_screen on_screen{x, *process, window};
  on_screen.click((intro[0] + intro[2]) / 2, intro[1] + 3);
  const std::array<int, 4> opacity_text{20, 450, 100, 12};
  on_screen.steady_area(opacity_text);

  // The Cue Editor moved aside as in the recording test above, with a new cue.
  std::optional<oxel::test::rectangle> editor;
  EXPECT_TRUE(on_screen.open_aside(tree_file, editor)) << "Alt+Q shows the Cue Editor";
  ASSERT_TRUE(editor.has_value()) << "the Cue Editor's full view is not whole on the screen";
  const int ex = editor->x, ey = editor->y;
  on_screen.add_cue(tree_file);
  x.send_chord(window, {}, "Escape");
  oxel::test::wait_for_input_taken(*process);

  // The time code of the playing show changes while "Record" is on; the
  // recording lasts several of the show's 1.5-second loops.
  const std::array<int, 4> time_code{20, 497, 180, 26};
  EXPECT_TRUE(on_screen.toggle_record(ex, ey)) << "\"Record\" turns on";
  const std::vector<std::uint8_t> time_before = x.capture(time_code[0], time_code[1], time_code[2], time_code[3]);
  EXPECT_TRUE(on_screen.wait_area(time_code, [&](const auto& seen) { return seen != time_before; }) != time_before)
      << "the show plays";
  const std::vector<std::uint8_t> opacity_zero = on_screen.steady_area(opacity_text);
  std::vector<std::uint8_t> typed = opacity_zero;
  for (int attempt = 0; attempt < 3 && typed == opacity_zero; ++attempt) {
    x.send_double_click(window, 90, 456);
    oxel::test::wait_for_input_taken(*process);
    on_screen.type({"0", "period", "8", "Return"});
    typed = on_screen.wait_area(opacity_text, [&](const auto& seen) { return seen != opacity_zero; });
  }
  EXPECT_TRUE(typed != opacity_zero) << "the Clip Editor takes 0.8";
  // Kept, part of the input: the recording lasts long enough for the show to have looped at least twice more.
  process->collect(3500);
  EXPECT_TRUE(on_screen.toggle_record(ex, ey)) << "\"Record\" turns off";

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  std::ifstream in(project() + "/config/default_save.vrx");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t cue = text.find("<cue_name>\nnew cue\n</cue_name>");
  ASSERT_NE(cue, std::string::npos) << "the project holds the cue";
  const std::size_t end = text.find("</cue_list_iter>", cue);
  ASSERT_NE(end, std::string::npos);
  const std::string recorded = text.substr(cue, end - cue);
  // Each recorded step is the opacity field's (typing its value may record
  // the field twice); none is the time code slider's, none unnamed.
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = recorded.find(what); at != std::string::npos; at = recorded.find(what, at + 1)) ++n;
    return n;
  };
  const std::size_t steps = count("<cue_event_info_item>");
  EXPECT_GE(steps, 1u) << recorded;
  EXPECT_EQ(count("<oglui_event_name>\nopacity\n</oglui_event_name>"), steps) << recorded;
  EXPECT_EQ(count("<oglui_type>\n5 </oglui_type>"), 0u) << "no time code step: " << recorded;
  EXPECT_EQ(count("<oglui_event_name>\n\n</oglui_event_name>"), 0u) << "no unnamed step: " << recorded;
  EXPECT_NE(recorded.find("0.8 </oglui_d_value>"), std::string::npos) << "the operator's opacity: " << recorded;
}

namespace {

// Control Learning, with the Mapping Manager open: its "Control Learning"
// toggle on, a click on the Timeline's "Universal Cross Fade" toggle shows the
// learned row (its "Map" button) and F9 pairs the key with it, a "Keyboard"
// row keyed "F9". Learning off again, a click turns the toggle off and F9 turns
// it on. The pointer rests where the case keeps it, in the Timeline window's
// empty lower part; a click the starved program missed is given again.
void a_key_learned_onto_a_toggle_drives_it(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                           unsigned long window, const std::string& tree_file) {
  constexpr int learning_toggle = 10500001 + 12;
  constexpr int type_combo = 10500001 + 19;
  constexpr int cross_fade_toggle = 20000000 + 1249;
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 40 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  const auto click = [&](const oxel::test::shown_item& it) {
    x.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 1);
    x.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 0);
    x.send_pointer(window, it.area.centre_x(), it.area.centre_y(), 1, 2);
    x.send_pointer(window, 300, 840, 1, 1);
  };
  const auto learned_row = [](const oxel::test::item_tree& t) { return t.find_label("Map") != nullptr; };
  const auto key_row = [](const oxel::test::item_tree& t) { return t.find(type_combo, "Keyboard") != nullptr; };
  oxel::test::item_tree tree = tree_when([](const oxel::test::item_tree& t) {
    return t.find(learning_toggle) != nullptr && t.find(cross_fade_toggle) != nullptr;
  });
  const oxel::test::shown_item* learning = tree.find(learning_toggle, "Control Learning");
  const oxel::test::shown_item* fade = tree.find(cross_fade_toggle, "Enable");
  ASSERT_NE(learning, nullptr) << "the Mapping Manager shows no \"Control Learning\"";
  ASSERT_NE(fade, nullptr) << "the Timeline shows no \"Universal Cross Fade\" toggle";
  const oxel::test::shown_item learning_at = *learning, fade_at = *fade;
  ASSERT_FALSE(key_row(tree)) << "no Keyboard mapping before learning";
  // The toggle's look while off and learning off (learning tints the window).
  const auto look = [&] { return x.capture(fade_at.area.x, fade_at.area.y, fade_at.area.width, fade_at.area.height); };
  const std::vector<std::uint8_t> off = look();
  click(learning_at);
  for (int attempt = 0; attempt < 3 && !learned_row(tree); ++attempt) {
    click(fade_at);
    tree = tree_when(learned_row);
  }
  ASSERT_TRUE(learned_row(tree)) << "the touched toggle shows as the learned row";
  x.send_chord(window, {}, "F9");
  tree = tree_when(key_row);
  ASSERT_TRUE(key_row(tree)) << "F9 while learning makes a Keyboard mapping";
  EXPECT_NE(tree.find_label("F9"), nullptr) << "the mapping's key, as the combination is written";
  // F9 while learning turned the toggle on, whichever clicks it took: with
  // learning off a click shows it off again, and F9 turns it on.
  const auto look_until = [&](const std::function<bool(const std::vector<std::uint8_t>&)>& done) {
    std::vector<std::uint8_t> seen = look();
    for (int wait = 0; wait < 40 && !done(seen); ++wait) {
      process.collect(250);
      seen = look();
    }
    return seen;
  };
  click(learning_at);
  click(fade_at);
  ASSERT_TRUE(look_until([&](const auto& seen) { return seen == off; }) == off) << "learning off, the toggle off";
  x.send_chord(window, {}, "F9");
  EXPECT_TRUE(look_until([&](const auto& seen) { return seen != off; }) != off) << "F9 turns the learned toggle on";
  EXPECT_FALSE(learned_row(tree_when([&](const oxel::test::item_tree& t) { return !learned_row(t); })))
      << "no learned row once learning is off";
}

}  // namespace

namespace {

// The `<mapping_manager>` section of the project's saved file ("" when none).
std::string saved_mappings_section(const std::string& saved) {
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("<mappings>\n<mapping_manager>\n");
  if (at == std::string::npos) return {};
  return text.substr(at, text.find("</mapping_manager>", at) - at);
}

// The text after the first "<value>" and `what` that follow the parameter
// named `name` in a mappings section; "" when either is missing.
std::string parameter_text_after(const std::string& section, const std::string& name, const std::string& what) {
  const std::size_t named = section.find("\n" + name + "\n");
  if (named == std::string::npos) return {};
  const std::size_t at = section.find(what, named);
  return at == std::string::npos ? std::string() : section.substr(at + what.size(), 12);
}

// The opacity slider's mapping made from its menu, saved with Ctrl+S: an
// Art-Net event of Universe 0 and Depth "8 bits" with the channel the table
// set (5). The slider's "I/O Mapping" > "Create in Global Mappings" lists
// the four sources, and its "Clear Mappings" removes the mapping:
// saved again, the project keeps the learned F9 mapping and no mapping of the
// opacity. Each save is waited for (bounded); a menu click the starved program
// missed is given again.
void clear_mappings_removes_the_menu_mapping_of_the_opacity(oxel::test::x_window_client& x,
                                                             oxel::test::child_process& process, unsigned long window,
                                                             const std::string& saved, const std::string& tree_file) {
  const auto save_until = [&](const std::function<bool(const std::string&)>& done) {
    std::string section;
    for (int attempt = 0; attempt < 2 && !done(section); ++attempt) {
      x.send_chord(window, {"Control_L"}, "s");
      section = saved_mappings_section(saved);
      for (int look = 0; look < 20 && !done(section); ++look) {
        process.collect(250);
        section = saved_mappings_section(saved);
      }
    }
    return section;
  };
  const auto maps_opacity = [](const std::string& section) { return section.find("\nopacity\n") != std::string::npos; };
  const std::string made = save_until(maps_opacity);
  ASSERT_TRUE(maps_opacity(made)) << "the project saved with Ctrl+S keeps the menu's mapping: " << made;
  EXPECT_NE(made.find("\nArt-Net\n"), std::string::npos) << made;
  EXPECT_EQ(parameter_text_after(made, "Universe", "<value>\n").substr(0, 2), "0 ") << made;
  EXPECT_EQ(parameter_text_after(made, "Channel", "<value>\n").substr(0, 2), "5 ") << "the channel set in the table";
  EXPECT_EQ(parameter_text_after(made, "Depth", "<selected_name>\n").substr(0, 7), "8 bits\n") << made;
  // The slider's menu: "I/O Mapping", whose "Create in Global Mappings"
  // lists the registered sources, then its sub-menu's first entry.
  const std::vector<std::string> sources{"Art-Net", "MIDI", "Keyboard", "DirectInput"};
  const auto listed = [&](const oxel::test::item_tree& t) {
    std::vector<std::string> found;
    for (const std::string& name : sources)
      if (std::any_of(t.items().begin(), t.items().end(), [&](const oxel::test::shown_item& it) {
            return it.type == oxel::oglui::type_menu_button && it.label == name;
          }))
        found.push_back(name);
    return found;
  };
  std::vector<std::string> offered;
  std::string cleared = made;
  for (int attempt = 0; attempt < 3 && maps_opacity(cleared); ++attempt) {
    x.send_pointer(window, 60, 457, 3, 0);
    x.send_pointer(window, 60, 457, 3, 2);
    oxel::test::wait_for_input_taken(process);
    x.send_pointer(window, 90, 457 + 2 + 18 + 8 + 9, 1, 1);
    oxel::test::wait_for_input_taken(process);
    if (offered != sources) {
      x.send_pointer(window, 260, 457 + 2 + 18 + 8 + 18 + 8 + 8, 1, 1);
      oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      for (int look = 0; look < 20 && listed(tree) != sources; ++look) {
        process.collect(250);
        tree = oxel::test::item_tree::read(tree_file);
      }
      offered = listed(tree);
    }
    x.send_pointer(window, 260, 457 + 2 + 18 + 8 + 9, 1, 1);
    oxel::test::wait_for_input_taken(process);
    x.send_pointer(window, 260, 457 + 2 + 18 + 8 + 9, 1, 0);
    x.send_pointer(window, 260, 457 + 2 + 18 + 8 + 9, 1, 2);
    oxel::test::wait_for_input_taken(process);
    x.send_pointer(window, 300, 840, 1, 1);
    cleared = save_until([&](const std::string& section) { return !section.empty() && !maps_opacity(section); });
  }
  EXPECT_EQ(offered, sources) << "\"Create in Global Mappings\" lists the sources";
  EXPECT_FALSE(maps_opacity(cleared)) << "\"Clear Mappings\" leaves no mapping of the opacity: " << cleared;
  EXPECT_EQ(cleared.find("\nArt-Net\n"), std::string::npos) << cleared;
  EXPECT_NE(cleared.find("\nKeyboard\n"), std::string::npos) << "another item's mapping stays: " << cleared;
}

}  // namespace

// The Timeline window (Alt+T) holds the Clip Editor, built at start-up; its
// shared page follows the clip selected with the pointer on the timeline:
// what it shows changes from nothing selected to "Intro", to "Outro", and is
// the same again when "Intro" is selected again. Its "Show / Hide Clip" key
// (H) then hides the selected clip (opacity 1 becomes 0), its "Reset Canevas
// View" key (P) centres "Outro" once that is selected, and the project saved
// on close keeps both. A drag on its position slider then moves "Intro",
// selected again, to the right. Its opacity slider's "I/O Mapping" menu then
// maps the slider to Art-Net: the Mapping Manager comes up with the row, whose
// channel is set in the table, and the project keeps the mapping; F9 is then
// learned onto a toggle, and "Clear Mappings" removes the slider's mapping
// (see the helpers above). With VARELO_TEST_SHOT set the
// screen with "Outro" selected is written there (PPM).
TEST_F(program, the_clip_editor_in_the_timeline_follows_the_selected_media_clip) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_two_media_clip_project(project());
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save.vrx";
  {
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(saved_clip_value(text, "Intro", 5), 1.0) << "a new clip is opaque";
    ASSERT_EQ(saved_clip_value(text, "Intro", 0), 0.25);
  }
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  x.send_chord(window, {"Alt_L"}, "t");
  const std::vector<std::array<int, 3>> intro{{229, 51, 51}, {255, 102, 102}};
  const std::vector<std::array<int, 3>> outro{{51, 51, 229}, {102, 102, 255}};
  const timeline_screen screen(x, *process);
  const auto look_for = [&](const std::vector<std::array<int, 3>>& colours) {
    return screen.look_for(colours, [](const std::array<int, 4>& box) { return box[0] >= 0; });
  };
  std::array<int, 4> intro_at{-1, -1, -1, -1};
  std::array<int, 4> outro_at = intro_at;
  for (int attempt = 0; attempt < 3 && (intro_at[0] < 0 || outro_at[0] < 0); ++attempt) {
    if (attempt > 0) x.send_chord(window, {"Alt_L"}, "l");
    intro_at = look_for(intro);
    outro_at = look_for(outro);
  }
  ASSERT_GE(intro_at[0], 0) << "the timeline shows no Intro block";
  ASSERT_GE(outro_at[0], 0) << "the timeline shows no Outro block";
  // The Clip Editor's Geometry values and Blending, below where the Logs
  // window may stand; the pointer rests in the Timeline window's empty lower
  // part, away from anything it would highlight.
  const auto editor_values = [&] { return x.capture(0, 320, 230, 150); };
  const auto rest_pointer = [&] { x.send_pointer(window, 300, 840, 1, 1); };
  const auto look_until = [&](const auto& done) {
    std::vector<std::uint8_t> seen = editor_values();
    for (int look = 0; look < 40 && !done(seen); ++look) {
      process->collect(250);
      seen = editor_values();
    }
    return seen;
  };
  const auto select = [&](const std::array<int, 4>& block) {
    const int cx = (block[0] + block[2]) / 2;
    const int cy = block[1] + 3;
    x.send_pointer(window, cx, cy, 1, 0);
    x.send_pointer(window, cx, cy, 1, 2);
    rest_pointer();
  };
  // Nothing selected yet: the page as it stays once the windows' fade-in is over.
  rest_pointer();
  std::vector<std::uint8_t> nothing = editor_values();
  for (int look = 0; look < 20; ++look) {
    process->collect(250);
    std::vector<std::uint8_t> again = editor_values();
    if (again == nothing) break;
    nothing = std::move(again);
  }
  ASSERT_FALSE(nothing.empty());
  // A loaded machine can take the first click before the timeline answers
  // the pointer: a click that changed nothing is given again.
  select(intro_at);
  auto intro_shown = look_until([&](const auto& seen) { return seen != nothing; });
  if (intro_shown == nothing) {
    select(intro_at);
    intro_shown = look_until([&](const auto& seen) { return seen != nothing; });
  }
  EXPECT_TRUE(intro_shown != nothing) << "the Clip Editor shows the clip selected on the timeline";
  select(outro_at);
  const auto outro_shown = look_until([&](const auto& seen) { return seen != intro_shown; });
  EXPECT_TRUE(outro_shown != intro_shown) << "another clip selected, other values shown";
  EXPECT_TRUE(outro_shown != nothing);
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  select(intro_at);
  const auto intro_again = look_until([&](const auto& seen) { return seen == intro_shown; });
  EXPECT_TRUE(intro_again == intro_shown) << "the first clip's values again";
  // A click in the Timeline window's empty lower part gives it the keys: H
  // hides the selected clip; P resets the geometry of "Outro", selected next.
  const auto press = [&](const std::string& key) {
    x.send_pointer(window, 300, 840, 1, 0);
    x.send_pointer(window, 300, 840, 1, 2);
    oxel::test::wait_for_input_taken(*process);
    x.send_chord(window, {}, key);
    oxel::test::wait_for_input_taken(*process);
  };
  press("h");
  select(outro_at);
  look_until([&](const auto& seen) { return seen == outro_shown; });
  press("p");
  // "Intro" again: a drag to the right on the Geometry box's position slider
  // moves it through the Clip Editor.
  const auto before_intro = editor_values();
  select(intro_at);
  const auto intro_hidden = look_until([&](const auto& seen) { return seen != before_intro; });
  x.send_pointer(window, 67, 364, 1, 0);
  for (int step = 1; step <= 3; ++step) x.send_pointer(window, 67 + 5 * step, 364, 1, 1);
  x.send_pointer(window, 82, 364, 1, 2);
  rest_pointer();
  look_until([&](const auto& seen) { return seen != intro_hidden; });
  // The opacity slider's menu: "I/O Mapping" > "Create in Global Mappings" >
  // "Art-Net" (the second source). A menu opens at the pointer and each
  // sub-menu beside its entry, entries 18 pixels apart, a separator 8. The
  // Mapping Manager comes to the front with the new row, whose type combo
  // shows in the Art-Net colour.
  const oxel::oglui::color4 desk = oxel::mapping::mapping_manager::get_device_colour("Art-Net");
  const auto in_desk_colour = [&](const std::vector<std::uint8_t>& rgb) {
    int count = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
      const double k = rgb[i + 2] / (255.0 * desk.z());
      count += k > 0.3 && std::abs(rgb[i] - k * 255.0 * desk.x()) < 6 && std::abs(rgb[i + 1] - k * 255.0 * desk.y()) < 6;
    }
    return count;
  };
  const auto manager_rows = [&] { return x.capture(0, 150, 1220, 60); };
  ASSERT_LT(in_desk_colour(manager_rows()), 200) << "no Art-Net row before the mapping is made";
  int desk_pixels = 0;
  for (int attempt = 0; attempt < 2 && desk_pixels < 200; ++attempt) {
    x.send_pointer(window, 60, 457, 3, 0);
    x.send_pointer(window, 60, 457, 3, 2);
    oxel::test::wait_for_input_taken(*process);
    x.send_pointer(window, 90, 457 + 2 + 18 + 8 + 9, 1, 1);
    oxel::test::wait_for_input_taken(*process);
    x.send_pointer(window, 260, 457 + 2 + 18 + 8 + 18 + 8 + 8, 1, 1);
    oxel::test::wait_for_input_taken(*process);
    x.send_pointer(window, 390, 519 + 18, 1, 1);
    x.send_pointer(window, 390, 519 + 18, 1, 0);
    x.send_pointer(window, 390, 519 + 18, 1, 2);
    for (int look = 0; look < 20 && desk_pixels < 200; ++look) {
      process->collect(250);
      desk_pixels = in_desk_colour(manager_rows());
    }
  }
  EXPECT_GE(desk_pixels, 200) << "the Mapping Manager shows the new Art-Net row";
  // The row's second parameter editor, the channel, takes 5 (a double
  // click edits it).
  x.send_double_click(window, 927, 181);
  oxel::test::wait_for_input_taken(*process);
  x.send_chord(window, {"Control_L"}, "a");
  x.send_chord(window, {}, "5");
  x.send_chord(window, {}, "Return");
  oxel::test::wait_for_input_taken(*process);
  a_key_learned_onto_a_toggle_drives_it(x, *process, window, tree_file);
  clear_mappings_removes_the_menu_mapping_of_the_opacity(x, *process, window, saved, tree_file);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved_clip_value(text, "Intro", 5), 0.0) << "hidden through the Clip Editor";
  EXPECT_EQ(saved_clip_value(text, "Outro", 5), 1.0) << "only the selected clip";
  EXPECT_GT(saved_clip_value(text, "Intro", 0), 0.25) << "dragged right on the position slider";
  EXPECT_EQ(saved_clip_value(text, "Intro", 1), 0.5) << "a horizontal drag";
  EXPECT_EQ(saved_clip_value(text, "Outro", 0), 0.5) << "the Geometry reset centres the selected clip";
  // The mapping made from the menu was saved, then cleared (see the helper).
  EXPECT_EQ(saved_mappings_section(saved).find("\nopacity\n"), std::string::npos);
}

namespace {

// One Media clip "Song" (red) on its own layer, a quarter of the sequence
// long, playing "song.mp4": a 10 s stereo file made by ffmpeg in the content
// folder and known to the library with those facts.
void write_media_page_project(const std::string& project) {
  fs::create_directories(project + "/content");
  const std::string made =
      oxel::test::media_clip("song.mp4",
                             "-f lavfi -i testsrc2=size=64x36:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 "
                             "-ac 2 -t 10 -c:v libx264 -pix_fmt yuv420p -c:a aac");
  ASSERT_FALSE(made.empty()) << "ffmpeg made no file";
  fs::copy_file(made, project + "/content/song.mp4", fs::copy_options::overwrite_existing);
  write_paused_project(project, [](oxel::varelo_model& model, oxel::show::sequence& s) {
    oxel::media::media item = oxel::media::media::make_named("song.mp4");
    item.create_property(oxel::media::media_property_directory);
    item.set_property_value(oxel::media::media_property_directory, static_cast<std::uint32_t>(folder_content));
    oxel::timing::time ten;
    ten.from_milliseconds(10000);
    item.create_property(oxel::media::media_property_duration);
    item.set_property_value(oxel::media::media_property_duration, ten);
    item.create_property(oxel::media::media_property_audio);
    item.set_property_value(oxel::media::media_property_audio, std::uint32_t{2});
    model.get_data().get_media_system().get_media_library().add_media(item);
    oxel::show::layer* row = s.sub_sequences.front()->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0), oxel::show::clip_kind_media);
    clip->duration.from_frames(s.duration.to_frames() / 4);
    clip->name = "Song";
    clip->state.mn2 = "song.mp4";
    clip->state.cc_v2 = {0.9, 0.2, 0.2, 1.0};
    clip->selected = false;
  });
}

// The main window focused and the Timeline window shown (Alt+T; Alt+L when a
// loaded machine let the key pass unseen): the box of the timeline's blocks
// in `colours`, x -1 when none shows.
std::array<int, 4> show_timeline_block(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                       unsigned long window, const std::vector<std::array<int, 3>>& colours) {
  if (!oxel::test::focus_and_wait(x, process, window)) return {-1, -1, -1, -1};
  x.raise(window);
  x.send_chord(window, {"Alt_L"}, "t");
  const timeline_screen screen(x, process);
  std::array<int, 4> found{-1, -1, -1, -1};
  for (int attempt = 0; attempt < 3 && found[0] < 0; ++attempt) {
    if (attempt > 0) x.send_chord(window, {"Alt_L"}, "l");
    found = screen.look_for(colours, [](const std::array<int, 4>& box) { return box[0] >= 0; });
  }
  return found;
}

// What `capture` shows once two captures at least two shown frames apart
// agree (at most 40 looks), the first of them `seen`: a page the program has
// begun to draw is not taken for its finished look. A quarter second stands
// for the frames of a program that counts none.
template <typename Capture>
std::vector<std::uint8_t> settled_capture(oxel::test::child_process& process, const Capture& capture,
                                          std::vector<std::uint8_t> seen) {
  const std::string counter_file = oxel::test::frame_count_file_of(process);
  for (int look = 0; look < 40; ++look) {
    if (counter_file.empty() || !oxel::test::wait_for_frames(process, counter_file, 2)) process.collect(250);
    std::vector<std::uint8_t> again = capture();
    if (again == seen) break;
    seen = std::move(again);
  }
  return seen;
}

// A click at (px, py), the pointer then resting in the Timeline window's
// empty lower part, repeated once when the area `capture` shows did not
// change from `before` on a loaded machine: what the area shows at the end,
// once it has settled after the change.
template <typename Capture>
std::vector<std::uint8_t> click_until_changed(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                              unsigned long window, int px, int py, const Capture& capture,
                                              const std::vector<std::uint8_t>& before) {
  std::vector<std::uint8_t> seen = before;
  for (int click = 0; click < 2 && seen == before; ++click) {
    x.send_pointer(window, px, py, 1, 1);
    x.send_pointer(window, px, py, 1, 0);
    x.send_pointer(window, px, py, 1, 2);
    x.send_pointer(window, 300, 840, 1, 1);
    for (int look = 0; look < 40 && seen == before; ++look) {
      process.collect(250);
      seen = capture();
    }
  }
  return seen == before ? seen : settled_capture(process, capture, std::move(seen));
}

// The saved record of the clip named `name`: from its "<lc_v4>" to its name.
std::string saved_clip_record(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("<na>\n" + name + "\n</na>");
  if (at == std::string::npos) return {};
  const std::size_t from = text.rfind("<lc_v4>", at);
  return from == std::string::npos ? std::string() : text.substr(from, at - from);
}

// A kind page's item clicked in the started program: the timeline block in
// `colours` clicked until the page area shows its page, then the item at
// `item` clicked until the `watch` area (x, y, width, height) changes; the
// program closed. The saved record of the clip `name`, empty when any
// step failed (each failure reported).
std::string click_page_item_and_close(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                      const std::string& project, const std::vector<std::array<int, 3>>& colours,
                                      std::array<int, 2> item, std::array<int, 4> watch, const std::string& name) {
  const unsigned long window = wait_for_window(process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  if (window == 0u) {
    ADD_FAILURE() << process.output();
    return {};
  }
  const std::array<int, 4> block = show_timeline_block(x, process, window, colours);
  EXPECT_GE(block[0], 0) << "the timeline shows no block of " << name;
  const auto page = [&] { return x.capture(880, 60, 460, 120); };
  const std::vector<std::uint8_t> empty_page = page();
  const std::vector<std::uint8_t> shown =
      click_until_changed(x, process, window, (block[0] + block[2]) / 2, block[1] + 3, page, empty_page);
  EXPECT_NE(shown, empty_page) << "the page shows the selected clip " << name;
  const auto item_area = [&] { return x.capture(watch[0], watch[1], watch[2], watch[3]); };
  const std::vector<std::uint8_t> before = item_area();
  const std::vector<std::uint8_t> seen = click_until_changed(x, process, window, item[0], item[1], item_area, before);
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  EXPECT_NE(seen, before) << "the item shows the click";
  x.request_close(window);
  const auto result = process.finish(60000);
  if (result.timed_out) {
    ADD_FAILURE() << result.output;
    return {};
  }
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  std::ifstream in(project + "/config/default_save.vrx");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string clip = saved_clip_record(text, name);
  EXPECT_FALSE(clip.empty()) << text.substr(0, 2000);
  return clip;
}

}  // namespace

// The Media page of the selected clip in the running program shows the file's
// thumbnail; "Set Original Length" gives the clip the file's 10 s, and on the simulated 8-channel
// device the "Audio Config" button opens the routing window at the pointer,
// where switching "Auto Assign Channels" off maps the file's two channels
// one to one; the project saved on close keeps both.
TEST_F(program, the_media_page_sets_the_files_length_and_its_audio_config_routes_the_stereo_file) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_media_page_project(project());
  if (HasFatalFailure()) return;
  environment_.push_back("OXEL_SIMULATED_AUDIO_CHANNELS=8");
  const std::string saved = project() + "/config/default_save.vrx";
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  const std::array<int, 4> song_at = show_timeline_block(x, *process, window, {{229, 51, 51}, {255, 102, 102}});
  ASSERT_GE(song_at[0], 0) << "the timeline shows no Song block";
  // The Media page's facts, right of the preview.
  const auto page = [&] { return x.capture(900, 100, 400, 60); };
  const std::vector<std::uint8_t> empty_page = page();
  const int cx = (song_at[0] + song_at[2]) / 2;
  x.send_pointer(window, cx, song_at[1] + 3, 1, 0);
  x.send_pointer(window, cx, song_at[1] + 3, 1, 2);
  x.send_pointer(window, 300, 840, 1, 1);
  std::vector<std::uint8_t> shown = page();
  for (int look = 0; look < 40 && shown == empty_page; ++look) {
    process->collect(250);
    shown = page();
  }
  ASSERT_NE(shown, empty_page) << "the Media page shows the selected clip";
  // Left of the facts the icon shows the file's thumbnail, the test picture's
  // coloured bars, once the library has measured the file.
  const auto thumbnail = [&] { return x.capture(897, 90, 56, 56); };
  const auto coloured_pixels = [](const std::vector<std::uint8_t>& rgb) {
    int n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
      if (std::max({rgb[i], rgb[i + 1], rgb[i + 2]}) - std::min({rgb[i], rgb[i + 1], rgb[i + 2]}) > 100) ++n;
    return n;
  };
  std::vector<std::uint8_t> icon = thumbnail();
  for (int look = 0; look < 60 && coloured_pixels(icon) < 300; ++look) {
    process->collect(250);
    icon = thumbnail();
  }
  EXPECT_GE(coloured_pixels(icon), 300) << "the icon shows the file's thumbnail, not the grey placeholder";
  const auto click = [&](int px, int py) {
    x.send_pointer(window, px, py, 1, 1);
    x.send_pointer(window, px, py, 1, 0);
    x.send_pointer(window, px, py, 1, 2);
    process->collect(500);
  };
  // "Set Original Length", right below "Set Original Size": "RT-Splitting"
  // is not offered, the clip's screen being no splitting object.
  click(1254, 262);
  // "Out" while the paused show shows the file's first picture: the out point
  // becomes one frame after it. Clicked again while its slider shows no
  // change (the layer may not hold the file open yet).
  const auto out_slider = [&] { return x.capture(941, 184, 85, 14); };
  const std::vector<std::uint8_t> before_out = out_slider();
  for (int attempt = 0; attempt < 3 && out_slider() == before_out; ++attempt) {
    click(921, 191);
    for (int look = 0; look < 20 && out_slider() == before_out; ++look) process->collect(250);
  }
  const auto config_area = [&] { return x.capture(1110, 212, 300, 200); };
  const std::vector<std::uint8_t> before_config = config_area();
  click(1110, 212);  // "Audio Config": the window opens at the pointer
  std::vector<std::uint8_t> config = config_area();
  for (int look = 0; look < 40 && config == before_config; ++look) {
    process->collect(250);
    config = config_area();
  }
  EXPECT_NE(config, before_config) << "the Audio Config window opens at the pointer";
  // "Auto Assign Channels", below the window's title and device line.
  click(1110 + 128, 212 + 65);
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string song = saved_clip_record(text, "Song");
  ASSERT_FALSE(song.empty()) << text.substr(0, 2000);
  oxel::timing::time ten;
  ten.from_milliseconds(10000);
  EXPECT_NE(song.find("<du> " + std::to_string(ten.to_frames()) + " </du>"), std::string::npos) << song.substr(0, 200);
  // One frame at the show's 30 per second.
  EXPECT_NE(song.find("<oe> <time>\n<usec> 33333."), std::string::npos) << song.substr(0, 2000);
  EXPECT_NE(song.find("<map_it>\n0 0\n</map_it>\n<map_it>\n1 1\n</map_it>"), std::string::npos)
      << "auto assign off maps the file's two channels one to one";
}

namespace {

// A project whose show stands still with one clip of `kind` named `name`,
// a quarter of the sequence long, in `colour` (green by default) on the
// root's second row, the first row below it.
void write_clip_page_project(const std::string& project, int kind, const std::string& name,
                             const std::array<double, 4>& colour = {0.2, 0.9, 0.2, 1.0}) {
  write_paused_project(project, [kind, name, colour](oxel::varelo_model&, oxel::show::sequence& s) {
    s.sub_sequences.front()->add_layer(false);
    oxel::show::layer* row = s.sub_sequences.front()->add_layer(false);
    auto clip = row->create_container(row->id, oxel::timing::time(0), kind);
    clip->duration.from_frames(s.duration.to_frames() / 4);
    clip->name = name;
    clip->state.cc_v2 = {colour[0], colour[1], colour[2], colour[3]};
    clip->selected = false;
  });
}

// One empty FX Stack clip "Stack" (green) on the second of two layers, with
// the show paused.
void write_fx_stack_page_project(const std::string& project) {
  write_clip_page_project(project, oxel::show::clip_kind_fx_stack, "Stack");
}

// The green "Stack" block clicked on the timeline until the Clip Editor's
// FX Stack page, right of the preview, shows its clip (two tries) and has
// settled; false, with the failure added, when either does not show.
bool show_stack_clip_page(oxel::test::x_window_client& x, oxel::test::child_process& process, unsigned long window) {
  const std::array<int, 4> stack_at = show_timeline_block(x, process, window, {{51, 229, 51}, {102, 255, 102}});
  if (stack_at[0] < 0) {
    ADD_FAILURE() << "the timeline shows no Stack block";
    return false;
  }
  const auto page = [&] { return x.capture(880, 60, 460, 300); };
  const std::vector<std::uint8_t> empty_page = page();
  const std::vector<std::uint8_t> shown =
      click_until_changed(x, process, window, (stack_at[0] + stack_at[2]) / 2, stack_at[1] + 3, page, empty_page);
  if (shown == empty_page) ADD_FAILURE() << "the FX Stack page shows the selected clip";
  return shown != empty_page;
}

// What `area` captures, captured again every 0.25 s (at most 15 s) until
// `done` holds for it.
template <typename Area, typename Done>
std::vector<std::uint8_t> capture_until(oxel::test::child_process& process, const Area& area, const Done& done) {
  std::vector<std::uint8_t> seen = area();
  for (int look = 0; look < 60 && !done(seen); ++look) {
    process.collect(250);
    seen = area();
  }
  return seen;
}

// What `area` captures once two captures 0.25 s apart agree (at most 5 s): a
// page still being drawn is not taken for its settled look.
template <typename Area>
std::vector<std::uint8_t> capture_steady(oxel::test::child_process& process, const Area& area) {
  std::vector<std::uint8_t> seen = area();
  for (int look = 0; look < 20; ++look) {
    process.collect(250);
    std::vector<std::uint8_t> again = area();
    if (again == seen) break;
    seen = std::move(again);
  }
  return seen;
}

// A left click at (px, py), then the program's output of 0.3 s.
void click_and_wait(oxel::test::x_window_client& x, oxel::test::child_process& process, unsigned long window, int px,
                    int py) {
  x.send_pointer(window, px, py, 1, 1);
  x.send_pointer(window, px, py, 1, 0);
  x.send_pointer(window, px, py, 1, 2);
  process.collect(300);
}

// The names of the graphs a saved project holds, in order.
std::vector<std::string> saved_graph_names(const std::string& text) {
  std::vector<std::string> names;
  for (std::size_t at = text.find("<graph>\n<name>\n"); at != std::string::npos;
       at = text.find("<graph>\n<name>\n", at + 1)) {
    const std::size_t from = at + std::string("<graph>\n<name>\n").size();
    names.push_back(text.substr(from, text.find('\n', from) - from));
  }
  return names;
}

}  // namespace

// The FX Stack page of the clip selected on the timeline: a click on the
// first row of its effect list puts that effect into the clip's stack, the
// page lists it and shows its parameter widgets, and the project saved on
// close holds the effect in the clip's stack with a keyframed parameter in
// its block (fx base id 520).
TEST_F(program, an_effect_clicked_in_the_fx_stack_page_joins_the_clips_stack_and_shows_its_parameters) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_fx_stack_page_project(project());
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save.vrx";
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(show_stack_clip_page(x, *process, window));
  const auto click = [&](int px, int py) { click_and_wait(x, *process, window, px, py); };
  const auto look_until_changed = [&](const auto& area, const std::vector<std::uint8_t>& before) {
    std::vector<std::uint8_t> seen = area();
    for (int look = 0; look < 40 && seen == before; ++look) {
      process->collect(250);
      seen = area();
    }
    return seen;
  };
  // The search field narrows the effect list to the names holding "gauss".
  const auto effect_list = [&] { return x.capture(901, 126, 150, 330); };
  const std::vector<std::uint8_t> full_list = effect_list();
  std::vector<std::uint8_t> narrowed = full_list;
  for (int attempt = 0; attempt < 2 && narrowed == full_list; ++attempt) {
    click(973, 96);
    for (const char* key : {"g", "a", "u", "s", "s"}) x.send_chord(window, {}, key);
    narrowed = look_until_changed(effect_list, full_list);
  }
  ASSERT_NE(narrowed, full_list) << "typing in the search field narrows the effect list";
  // Its first row clicked: the stacked list names it and the parameter box fills.
  const auto stacked = [&] { return x.capture(1075, 190, 290, 200); };
  const std::vector<std::uint8_t> before_stacked = stacked();
  std::vector<std::uint8_t> after = before_stacked;
  for (int attempt = 0; attempt < 2 && after == before_stacked; ++attempt) {
    click(941, 135);
    after = look_until_changed(stacked, before_stacked);
  }
  EXPECT_NE(after, before_stacked) << "the stacked effect and its parameters show";
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string clip = saved_clip_record(text, "Stack");
  ASSERT_FALSE(clip.empty()) << text.substr(0, 2000);
  EXPECT_NE(clip.find("blur_gauss"), std::string::npos) << "the clicked effect is in the stack";
  EXPECT_NE(clip.find("fx_"), std::string::npos) << "its parameters have default keyframes";
}

namespace {

// Two layers of the paused show: the first an FX Stack clip "Colour" (blue on
// the timeline) of an opaque solid `colour`, the second an FX Stack clip
// "Stack" (green) holding the effect `effect`, which takes the first layer as
// its input and whose parameters get the values `keys` (their default
// keyframes); `prepare` may set the effect further. The effect is the
// stack's selected entry, so the FX Stack page shows its panel.
void write_effect_over_colour_project(const std::string& project, const std::array<double, 3>& colour,
                                      const std::string& effect,
                                      std::initializer_list<std::pair<int, double>> keys,
                                      const std::function<void(oxel::media::fx::light_fx&)>& prepare = {}) {
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  write_paused_project(project, [&](oxel::varelo_model&, oxel::show::sequence& s) {
    // Sets the keyframe of each listed parameter of the stack's first entry.
    const auto key = [](oxel::show::layer_container& clip, std::initializer_list<std::pair<int, double>> values) {
      auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip.state.fxs.get());
      clip.add_stack_fx_keyframes();
      for (const auto& [id, value] : values) {
        const std::int64_t key_id = static_cast<std::int64_t>(stack->entries[0].id) + id;
        ASSERT_EQ(clip.default_keyframes.count(key_id), 1u) << id;
        clip.default_keyframes[key_id].default_keyframe.d_value = value;
      }
    };
    const oxel::timing::time start(0);
    oxel::show::layer* generated = s.sub_sequences.front()->add_layer(false);
    auto source = generated->create_container(generated->id, start, oxel::show::clip_kind_fx_stack);
    source->duration.from_frames(s.duration.to_frames() / 4);
    source->name = "Colour";
    source->state.cc_v2 = {0.2, 0.2, 0.9, 1.0};
    source->selected = false;
    auto* colours = dynamic_cast<oxel::media::fx::stack_fx*>(source->state.fxs.get());
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(colours->add_fx("solid color"), nullptr);
    key(*source, {{2, colour[0]}, {3, colour[1]}, {4, colour[2]}, {5, 1.0}});
    oxel::show::layer* row = s.sub_sequences.front()->add_layer(false);
    auto clip = row->create_container(row->id, start, oxel::show::clip_kind_fx_stack);
    clip->duration.from_frames(s.duration.to_frames() / 4);
    clip->name = "Stack";
    clip->state.cc_v2 = {0.2, 0.9, 0.2, 1.0};
    clip->state.fs1 = generated->id;
    clip->selected = false;
    auto* stack = dynamic_cast<oxel::media::fx::stack_fx*>(clip->state.fxs.get());
    ASSERT_NE(stack, nullptr);
    auto* entry = stack->add_fx(effect);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->fx, nullptr);
    if (prepare) prepare(*entry->fx);
    key(*clip, keys);
  });
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
}

// The "Colour" layer and the "Stack" whose clip recorder records `length`
// frames of it into its first slot, the recorder's buttons on the page.
void write_recorder_project(const std::string& project, const std::array<double, 3>& colour, int length) {
  write_effect_over_colour_project(project, colour, "VCI Recorder V2",
                                   {{oxel::media::fx::vci_recorder_v2_fx::length_id, static_cast<double>(length)}});
}

// Every frame of a recorded clip, as stored (blue-green-red).
std::vector<std::vector<std::uint8_t>> recorded_frames(const std::string& path) {
  std::vector<std::vector<std::uint8_t>> frames;
  oxel::video::vci_media_file_decoder decoder;
  if (!decoder.open_read_file(path, false)) return frames;
  for (int k = 0; k < decoder.get_duration_in_frame(); ++k) {
    oxel::picture<3> frame;
    if (!decoder.get_picture_rgb(frame, k, false)) break;
    frames.emplace_back(frame.data(), frame.data() + static_cast<std::size_t>(frame.width()) * frame.height() * 3);
  }
  return frames;
}

}  // namespace

// The clip recorder of an FX Stack clip, driven from the FX Stack page: its
// Record button records the layer below, the recording ends by itself after
// its length and holds that many frames of the layer's colour, and Play shows
// the recording on the output.
TEST_F(program, the_fx_stack_pages_recorder_buttons_record_a_layer_and_play_it_back) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::array<double, 3> colour{0.2, 0.6, 0.4};
  constexpr int length = 4;
  write_recorder_project(project(), colour, length);
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(show_stack_clip_page(x, *process, window));
  using recorder = oxel::media::fx::vci_recorder_v2_fx;
  // The recorder's widgets as the program last drew them: its Record button
  // gives the effect's id base, which the state line and Play share.
  const auto widget = [](const oxel::test::item_tree& tree, int id) -> const oxel::test::shown_item* {
    for (const oxel::test::shown_item& it : tree.items()) {
      if (it.label != "Record" || it.type != oxel::oglui::type_button) continue;
      const oxel::test::shown_item* line = tree.find(it.id - recorder::record_id + recorder::state_label_id);
      if (line != nullptr && line->type == oxel::oglui::type_label) return tree.find(it.id - recorder::record_id + id);
    }
    return nullptr;
  };
  const auto state_text = [&](const oxel::test::item_tree& tree) {
    const oxel::test::shown_item* line = widget(tree, recorder::state_label_id);
    return line != nullptr ? line->label : std::string("(no state line)");
  };
  // Waits (bounded, 15 s) until the state line reads `text` on the window; the text it read last.
  const auto wait_for_state = [&](const std::string& text) {
    return state_text(oxel::test::wait_for_tree_file(*process, tree_file, 15000, [&](const oxel::test::item_tree& tree) {
      return state_text(tree) == text;
    }));
  };
  // The page is drawn once the tree lists the recorder's idle state line;
  // its look is taken once two looks agree, so a frame still being drawn is
  // not taken for it.
  ASSERT_EQ(wait_for_state("No action in progress"), "No action in progress");
  const oxel::test::item_tree shown = oxel::test::item_tree::read(tree_file);
  const oxel::test::shown_item* line_item = widget(shown, recorder::state_label_id);
  const oxel::test::shown_item* record_button = widget(shown, recorder::record_id);
  const oxel::test::shown_item* play_button = widget(shown, recorder::play_id);
  ASSERT_TRUE(line_item != nullptr && record_button != nullptr && play_button != nullptr);
  const oxel::test::rectangle line = line_item->area;
  const oxel::test::rectangle record = record_button->area;
  const oxel::test::rectangle play = play_button->area;
  const auto click = [&](const oxel::test::rectangle& r) { click_and_wait(x, *process, window, r.centre_x(), r.centre_y()); };
  const auto state_line = [&] { return x.capture(line.x, line.y, line.width, line.height); };
  const auto look_until = [&](const auto& done) { return capture_until(*process, state_line, done); };
  const std::vector<std::uint8_t> idle = capture_steady(*process, state_line);
  // Record: the state line leaves "No action in progress" while it records.
  std::vector<std::uint8_t> recording = idle;
  for (int attempt = 0; attempt < 2 && recording == idle; ++attempt) {
    click(record);
    recording = look_until([&](const std::vector<std::uint8_t>& seen) { return seen != idle; });
  }
  ASSERT_NE(recording, idle) << "Record starts a recording";
  // After its length the recording ends by itself and the line reads idle again.
  EXPECT_EQ(wait_for_state("No action in progress"), "No action in progress") << "the recording ends after its length";
  const oxel::test::item_tree after = oxel::test::item_tree::read(tree_file);
  const oxel::test::shown_item* line_after = widget(after, recorder::state_label_id);
  ASSERT_NE(line_after, nullptr);
  EXPECT_TRUE(line_after->area.x == line.x && line_after->area.y == line.y) << "the state line stays in its place";
  EXPECT_EQ(look_until([&](const std::vector<std::uint8_t>& seen) { return seen == idle; }), idle)
      << "the idle state line shows as before the recording";
  const std::vector<std::vector<std::uint8_t>> frames = recorded_frames(project() + "/content/recording_1.vci");
  // Play: the slot's clip plays on the output, and the line leaves idle.
  std::vector<std::uint8_t> playing = idle;
  for (int attempt = 0; attempt < 2 && playing == idle; ++attempt) {
    click(play);
    playing = look_until([&](const std::vector<std::uint8_t>& seen) { return seen != idle; });
  }
  EXPECT_NE(playing, idle) << "Play starts the playback";
  EXPECT_EQ(wait_for_state("Playing"), "Playing");
  EXPECT_NE(playing, recording) << "the state line reads another state while playing";
  // The output, right of the main window, shows the played clip in the layer's colour, channels in order.
  const std::vector<std::uint8_t> output = x.capture(1800, 900, 1, 1);
  ASSERT_EQ(output.size(), 3u);
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(output[static_cast<std::size_t>(c)], std::lround(colour[static_cast<std::size_t>(c)] * 255), 2) << c;
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  // The clip holds the recorder's length of frames, each all in the layer's colour (stored blue-green-red).
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(length)) << result.output;
  const std::array<int, 3> expected{102, 153, 51};
  for (std::size_t k = 0; k < frames.size(); ++k) {
    ASSERT_FALSE(frames[k].empty()) << "frame " << k;
    int off = 0;
    for (std::size_t b = 0; b < frames[k].size(); ++b)
      if (std::abs(frames[k][b] - expected[b % 3]) > 1) ++off;
    EXPECT_EQ(off, 0) << "frame " << k << " of " << frames[k].size() / 3 << " pixels";
  }
}

// The freeze frame of an FX Stack clip, driven from the FX Stack page: its
// "Freeze Frame" button grabs the layer below and exports the grab as a PNG
// file, the grab's delete button appears and, pressed, goes again; the
// "Export Quality" slider's menu animates the parameter (the slider is then
// disabled) and stops the animation again.
TEST_F(program, the_fx_stack_page_grabs_deletes_and_exports_freeze_frames_and_animates_a_parameter) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::string exported = project() + "/content/frozen.png";
  fs::create_directories(project() + "/content");
  constexpr int enable_export_id = 28;
  constexpr int export_path_id = 29;
  write_effect_over_colour_project(project(), {0.2, 0.6, 0.4}, "freeze_frame", {{enable_export_id, 1.0}},
                                   [&](oxel::media::fx::light_fx& fx) {
                                     fx.set_parameter_string(export_path_id, exported, true);
                                   });
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(show_stack_clip_page(x, *process, window));
  const auto click = [&](int px, int py) { click_and_wait(x, *process, window, px, py); };
  const auto look_until = [&](const auto& area, const auto& done) { return capture_until(*process, area, done); };
  // The second column of the effect's box, below "Clear": the grabs' delete buttons.
  const auto delete_column = [&] { return x.capture(1170, 302, 110, 20); };
  const std::vector<std::uint8_t> no_grab = capture_steady(*process, delete_column);
  // "Freeze Frame": a grab, exported, and its delete button.
  std::vector<std::uint8_t> one_grab = no_grab;
  for (int attempt = 0; attempt < 2 && one_grab == no_grab; ++attempt) {
    click(1098, 276);
    one_grab = look_until(delete_column, [&](const std::vector<std::uint8_t>& seen) { return seen != no_grab; });
  }
  EXPECT_NE(one_grab, no_grab) << "the grab's delete button shows";
  for (int look = 0; look < 40 && !fs::exists(exported); ++look) process->collect(250);
  EXPECT_TRUE(fs::exists(exported)) << "the grab is exported";

  // "Export Quality": its menu's first entry (the pointer's place + (28, 10))
  // animates it, which disables the slider; then it stops the animation.
  const auto slider = [&] { return x.capture(1170, 270, 110, 12); };
  const auto menu_entry = [&](const std::vector<std::uint8_t>& before) {
    std::vector<std::uint8_t> seen = before;
    for (int attempt = 0; attempt < 2 && seen == before; ++attempt) {
      x.send_pointer(window, 1220, 276, 3, 0);
      x.send_pointer(window, 1220, 276, 3, 2);
      oxel::test::wait_for_input_taken(*process);
      click(1248, 286);
      seen = look_until(slider, [&](const std::vector<std::uint8_t>& now) { return now != before; });
    }
    return seen;
  };
  const std::vector<std::uint8_t> enabled = slider();
  const std::vector<std::uint8_t> animated = menu_entry(enabled);
  EXPECT_NE(animated, enabled) << "Animate disables the slider";
  EXPECT_NE(menu_entry(animated), animated) << "Disable animation enables it again";

  // The grab's delete button takes the grab away, and the button goes.
  std::vector<std::uint8_t> deleted = one_grab;
  for (int attempt = 0; attempt < 2 && deleted == one_grab; ++attempt) {
    click(1225, 312);
    deleted = look_until(delete_column, [&](const std::vector<std::uint8_t>& seen) { return seen != one_grab; });
  }
  EXPECT_NE(deleted, one_grab) << "the delete button goes with its grab";
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1920, 1080), 1920, 1080);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {

// The graph editor's preview, through the items the program shows: "Enable
// Preview" opens it, its module choice takes "Time", and the page of the time
// module's first output shows one row: the caption "Time" and the module's
// time as "hh:mm:ss:ff". A click the starved program missed is given again.
void the_preview_shows_the_time_module_s_time_row(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                                  unsigned long window, const std::string& tree_file) {
  constexpr int enable_offset = 11005, module_choice_offset = 11001, time_view_offset = 11012;
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 40 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  const auto click = [&](const oxel::test::rectangle& at) {
    x.send_pointer(window, at.centre_x(), at.centre_y(), 1, 1);
    x.send_pointer(window, at.centre_x(), at.centre_y(), 1, 0);
    x.send_pointer(window, at.centre_x(), at.centre_y(), 1, 2);
    process.collect(300);
  };
  oxel::test::item_tree tree = tree_when([](const auto& t) { return t.find_label("Enable Preview") != nullptr; });
  const oxel::test::shown_item* enable = tree.find_label("Enable Preview");
  ASSERT_NE(enable, nullptr) << "the graph editor shows no \"Enable Preview\"";
  const int base = enable->id - enable_offset;
  const oxel::test::rectangle enable_at = enable->area;
  const auto time_row = [&](const oxel::test::item_tree& t) -> std::vector<std::string> {
    const oxel::test::shown_item* view = t.find(base + time_view_offset);
    if (view == nullptr) return {};
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < t.items().size(); ++i)
      if (static_cast<int>(i) != t.index_of(view) && t.inside(static_cast<int>(i), t.index_of(view)) &&
          !t.items()[i].label.empty())
        labels.push_back(t.items()[i].label);
    return labels;
  };
  const auto shows_time = [&](const oxel::test::item_tree& t) {
    const std::vector<std::string> labels = time_row(t);
    return labels.size() == 2 && labels[0] == "Time" && labels[1].size() == 11 && labels[1][2] == ':' &&
           labels[1][5] == ':' && labels[1][8] == ':';
  };
  for (int attempt = 0; attempt < 3 && !shows_time(tree); ++attempt) {
    if (tree.find(base + module_choice_offset) == nullptr) {
      click(enable_at);
      tree = tree_when([&](const auto& t) { return t.find(base + module_choice_offset) != nullptr; });
    }
    const oxel::test::shown_item* choice = tree.find(base + module_choice_offset);
    if (choice == nullptr) continue;
    click(choice->area);
    // The open list is written after the windows: its "Time" is the last one.
    tree = tree_when([&](const auto& t) {
      return std::count_if(t.items().begin(), t.items().end(), [](const auto& it) { return it.label == "Time"; }) > 0;
    });
    const oxel::test::shown_item* entry = nullptr;
    for (const oxel::test::shown_item& it : tree.items())
      if (it.label == "Time") entry = &it;
    if (entry != nullptr) click(entry->area);
    x.send_pointer(window, 300, 840, 1, 1);
    tree = tree_when(shows_time);
  }
  const std::vector<std::string> row = time_row(tree);
  EXPECT_TRUE(shows_time(tree)) << "the preview's time page: " << ::testing::PrintToString(row);
}

}  // namespace

// The FX Graph window: its keys create and delete graphs, its "Nodes" panel
// adds modules to the shown graph by a search and a double click, Ctrl+S
// saves the graphs with the modules' elements, which read back to the same
// text, and its Export and Import buttons write and read a graph file through
// the file dialog.
TEST_F(program, the_fx_graph_window_keys_create_and_delete_graphs_its_nodes_add_modules_and_the_project_saves_them) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const std::string saved = project() + "/config/default_save.vrx";
  const auto graphs_saved = [&] {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    std::ifstream in(saved);
    return saved_graph_names(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  };
  // A key that had no effect on a loaded machine is given again.
  const auto press_until = [&](const std::vector<std::string>& modifiers, const std::string& key,
                               std::size_t wanted) {
    std::vector<std::string> names = graphs_saved();
    for (int attempt = 0; attempt < 3 && names.size() != wanted; ++attempt) {
      x.send_chord(window, modifiers, key);
      oxel::test::wait_for_input_taken(*process);
      // A new graph's row starts its rename; Return keeps the name.
      x.send_chord(window, {}, "Return");
      oxel::test::wait_for_input_taken(*process);
      names = graphs_saved();
    }
    return names;
  };
  ASSERT_TRUE(graphs_saved().empty());
  // The window shows once the screen changes; a busy program that missed
  // the chord is given it again.
  const std::vector<std::uint8_t> before_window = x.capture(0, 0, 1280, 720);
  bool window_shown = false;
  for (int attempt = 0; attempt < 2 && !window_shown; ++attempt) {
    x.send_chord(window, {"Alt_L"}, "x");
    for (int look = 0; look < 20 && !window_shown; ++look) {
      process->collect(250);
      window_shown = x.capture(0, 0, 1280, 720) != before_window;
    }
  }
  ASSERT_TRUE(window_shown) << "Alt+X shows the FX Graph window";
  EXPECT_EQ(press_until({"Control_L"}, "equal", 1), (std::vector<std::string>{"Graph 0"})) << "Ctrl+= adds a graph";
  EXPECT_EQ(press_until({"Control_L"}, "equal", 2), (std::vector<std::string>{"Graph 0", "Graph 1"}));
  // Delete asks; Return answers "Yes" and the selected (new) graph goes.
  EXPECT_EQ(press_until({}, "Delete", 1), (std::vector<std::string>{"Graph 0"})) << "Delete removes the selected graph";

  // The editor's "Add Node" button opens the "Nodes" panel over the view, which
  // adds modules to the shown graph: a search narrows its lists, and a double
  // click on a row adds that module. The rows are 18 pixels apart; the next
  // category's list starts 28 below the last row of one.
  struct added_module {
    const char* search;
    int below;  // the row double-clicked, in pixels below the first row the search leaves
    const char* saved;
  };
  const std::vector<added_module> modules = {
      // "Source": the five numeric sources, then the texture and time sources.
      {"sour", 3 * 18, "numeric_vec2_source\n</module_type_name>\n<graph_source_module>\n<base>\n<graph_module>"},
      // The effect "solid color" of "FX".
      {"solid", 0, "Light Fx\n</module_type_name>\n<graph_light_fx_module>\n<fx_root>\n<fx_name>\nsolid color\n"},
      // "Math" lists "Sin" before the generator "Sin~".
      {"sin", 28, "sin_generator\n</module_type_name>\n"},
      {"texture o", 0, "Texture Output\n</module_type_name>\n"},
      {"subs", 0, "substring\n</module_type_name>\n<graph_module>"},
      {"curv", 0, "curve_generator\n</module_type_name>\n<graph_curve_generator_module>\n<base>"},
      // "Basic" comes before the effect "time_displacement" and "Source".
      {"time", 0, "time\n</module_type_name>\n<graph_time_module>\n<base>"},
      // Only the particle class matches: "Particle" is the one category left.
      {"class", 0, "Particle Class\n</module_type_name>\n<particle_emit_rules_module>\n<base_v2>\n"
                   "<particle_state_module>"}};
  const auto saved_text = [&] {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    std::ifstream in(saved);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The panel opens over the view's top left corner. Its search field is
  // found in the item tree (id 71000002, the editor's base plus its offset)
  // and known as drawn by its white left end on the screen, clear of the
  // centred search text (-1 while closed or not yet drawn).
  constexpr int search_field_id = 71000002;
  const auto search_field_top = [&] {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* field = tree.find(search_field_id);
    if (field == nullptr || field->area.width < 8) return -1;
    const std::vector<std::uint8_t> left = x.capture(field->area.x + 3, field->area.centre_y(), 1, 1);
    const bool white = left.size() >= 3 && left[0] > 230 && left[1] > 230 && left[2] > 230;
    return white ? field->area.y : -1;
  };
  // The lists under the search field, where the rows are double-clicked.
  const auto node_rows = [&](int top) { return x.capture(500, top + 40, 60, 300); };
  // A busy program draws the filtered lists some frames after the typing: a
  // double click waits (bounded) until they changed and held still, or it
  // could land on a row of the lists as they were.
  const auto rows_redrawn = [&](int top, const std::vector<std::uint8_t>& before) {
    std::vector<std::uint8_t> seen = node_rows(top);
    for (int look = 0; look < 20 && seen == before; ++look) {
      process->collect(250);
      seen = node_rows(top);
    }
    for (int still = 0, look = 0; still < 2 && look < 20; ++look) {
      process->collect(250);
      std::vector<std::uint8_t> again = node_rows(top);
      still = again == seen ? still + 1 : 0;
      seen = std::move(again);
    }
  };
  std::string text;
  // A busy program that missed the typing or a double click gets them again;
  // the project saved after each double click shows whether it was taken.
  for (int attempt = 0; attempt < 4; ++attempt) {
    bool added = false;
    for (const added_module& m : modules) {
      if (text.find(m.saved) != std::string::npos) continue;
      int top = search_field_top();
      // A panel still open from a miss ended its editing with Return: a click
      // in its field edits it again, all selected. A panel opened here edits
      // its field already, the last search selected; a click there would put
      // the caret after that search, and the typing would add to it.
      const bool click_field = top >= 0;
      for (int press = 0; press < 3 && top < 0; ++press) {
        // The first module's panel opens by the window's keypad plus key,
        // the others' by the "Add Node" button.
        if (&m == &modules.front()) {
          x.send_chord(window, {}, "KP_Add");
        } else {
          x.send_pointer(window, 561, 393, 1, 0);  // "Add Node"
          x.send_pointer(window, 561, 393, 1, 2);
        }
        for (int look = 0; look < 20 && top < 0; ++look) {
          process->collect(250);
          top = search_field_top();
        }
      }
      if (top < 0) continue;
      const std::vector<std::uint8_t> rows_before = node_rows(top);
      if (click_field) {
        x.send_pointer(window, 554, top + 7, 1, 0);
        x.send_pointer(window, 554, top + 7, 1, 2);
        oxel::test::wait_for_input_taken(*process);
      }
      for (const char* c = m.search; *c != '\0'; ++c)
        x.send_chord(window, {}, *c == ' ' ? std::string("space") : std::string(1, *c));
      x.send_chord(window, {}, "Return");
      rows_redrawn(top, rows_before);
      x.send_double_click(window, 523, top + 62 + m.below);
      // An add closes the panel: the next look at it waits until the program
      // has drawn that, or it could find the panel of the frame before.
      oxel::test::wait_for_input_taken(*process);
      text = saved_text();
      added = true;
    }
    if (!added) break;
  }
  for (const added_module& m : modules) EXPECT_NE(text.find(m.saved), std::string::npos) << m.search;
  for (const char* name : {"Numeric Source (vec2)", "solid color", "Sin~", "Texture Output", "Substring", "Curve~", "Time",
                           "Particle Class"})
    EXPECT_NE(text.find(std::string("<module_name>\n") + name + "\n</module_name>"), std::string::npos) << name;
  EXPECT_NE(text.find("<curve>\n<ccc>\n<ctrl_pts>\n2 0 0.5 1 0.5 "), std::string::npos) << "the curve starts flat";
  // The graphs read back from the saved project write the same text.
  const std::size_t from = text.find("<graph_manager>\n<graph_collection>\n");
  const std::size_t to = text.find("</graph_manager>\n", from);
  ASSERT_NE(to, std::string::npos);
  const std::string graphs_text = text.substr(from, to + std::string("</graph_manager>\n").size() - from);
  oxel::graph::register_graph_module_types();
  oxel::physics::particle::register_particle_modules();
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  {
    oxel::graph::graph_manager reloaded;
    std::istringstream graphs_in(graphs_text);
    reloaded.read(graphs_in);
    std::ostringstream graphs_out;
    reloaded.write(graphs_out);
    EXPECT_EQ(graphs_out.str(), graphs_text);
  }
  oxel::singleton<oxel::media::fx::light_fx_factory>::destroy_instance();
  the_preview_shows_the_time_module_s_time_row(x, *process, window, tree_file);

  // Export and import through the window's buttons and the toolkit's file
  // dialog. Both rows selected (a click on the first row, then Ctrl+A in the
  // list), Export writes "graphs.fxt" in the project's config folder with
  // each graph under the file's name; Import reads it back as two new graphs.
  ASSERT_EQ(press_until({"Control_L"}, "equal", 2), (std::vector<std::string>{"Graph 0", "Graph 2"}));
  const auto click = [&](int at_x, int at_y) {
    x.send_pointer(window, at_x, at_y, 1, 0);
    x.send_pointer(window, at_x, at_y, 1, 2);
    process->collect(300);
  };
  const auto wait_long = [&](const std::function<bool()>& done) {
    bool held = done();
    for (int look = 0; look < 40 && !held; ++look) {
      process->collect(250);
      held = done();
    }
    return held;
  };
  // The dialog's "File name" field: white while the dialog is open, with the
  // typed name dark on it. The name is typed once the field shows and the
  // button clicked once the name shows; a dialog left open is cancelled.
  const auto name_field_count = [&](bool white) { return file_dialog_name_pixels(x, white); };
  const auto dialog_open = [&] { return name_field_count(true) > 600; };
  const auto file_dialog = [&](int button_x, const std::string& name) {
    click(button_x, 80);
    if (!wait_long(dialog_open)) return;
    for (const char c : name) x.send_chord(window, {}, c == '.' ? std::string("period") : std::string(1, c));
    wait_long([&] { return name_field_count(false) > 60; });
    click(1125, 719);  // "Export" / "Import"
    if (!wait_long([&] { return !dialog_open(); })) click(1246, 719);  // "Cancel"
  };
  const std::string exported = project() + "/config/graphs.fxt";
  const auto exported_text = [&] {
    std::ifstream in(exported);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::vector<std::string> both{"graphs : Graph 0", "graphs : Graph 2"};
  for (int attempt = 0; attempt < 3 && saved_graph_names(exported_text()) != both; ++attempt) {
    click(180, 138);  // the first row
    x.send_chord(window, {"Control_L"}, "a");
    oxel::test::wait_for_input_taken(*process);
    file_dialog(263, "graphs");
    wait_long([&] { return fs::exists(exported); });
  }
  const std::string file_text = exported_text();
  EXPECT_EQ(file_text.rfind("<graph_save>\n<graph_iter>\n<graph>\n", 0), 0u) << file_text.substr(0, 200);
  EXPECT_EQ(saved_graph_names(file_text), both) << "the file names each graph after it";
  EXPECT_EQ(graphs_saved(), (std::vector<std::string>{"Graph 0", "Graph 2"})) << "the graphs keep their own names";
  std::vector<std::string> names;
  for (int attempt = 0; attempt < 3 && names.size() != 4; ++attempt) {
    file_dialog(238, "graphs.fxt");
    names = graphs_saved();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Graph 0", "Graph 2", "graphs : Graph 0", "graphs : Graph 2"}))
      << "Import adds the file's graphs";
  if (const char* shot = std::getenv("VARELO_TEST_SHOT")) x.write_ppm(shot, x.capture(0, 0, 1280, 1024), 1280, 1024);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// A project of the older form keeps its graphs in an effect graph list that
// the reader adds to the open graphs: loaded over a project with a graph
// (Ctrl+L, Return answering "Yes"), the FX Graph window lists the older
// project's graph alone, and the project saved on close holds it alone.
TEST_F(program, loading_an_older_project_replaces_the_graphs_the_fx_graph_window_lists) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_graph_clip_project(project(), {0.2, 0.6, 0.4});
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save.vrx";
  const std::string open_form = oxel::test::read_file(saved);
  const std::string block_open = "<fx_graph_interface>\n<graph_manager>\n";
  const std::string block_close = "</graph_manager>\n\n</graph_manager>\n";
  const std::size_t from = open_form.find(block_open);
  const std::size_t to = open_form.find(block_close, from);
  ASSERT_NE(to, std::string::npos);
  const std::string older_form =
      open_form.substr(0, from + std::string("<fx_graph_interface>\n").size()) +
      "<fx_graphs_manager>\n<fx_graphs_manager>\n<fx_graphs>\n<fx_graph_iter>\n<root>\n<graph_manager>\n<name>\n"
      "Older graph\n</name>\n</graph_manager>\n</root>\n</fx_graph_iter>\n</fx_graphs>\n</fx_graphs_manager>\n"
      "</fx_graphs_manager>\n" +
      open_form.substr(to + block_close.size());

  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 40 && !done(tree); ++look) {
      process->collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  const auto lists = [](const std::string& name) {
    return [name](const oxel::test::item_tree& t) { return t.find_label(name) != nullptr; };
  };
  oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
  for (int attempt = 0; attempt < 3 && !lists("Pass the picture")(tree); ++attempt) {
    x.send_chord(window, {"Alt_L"}, "x");
    tree = tree_when(lists("Pass the picture"));
  }
  ASSERT_TRUE(lists("Pass the picture")(tree)) << "Alt+X shows the FX Graph window with the open graph";

  std::ofstream(saved, std::ios::binary) << older_form;
  // A load the busy program missed is asked again; a window the load's
  // workspace closed is shown again.
  for (int attempt = 0; attempt < 4 && !lists("Older graph")(tree); ++attempt) {
    if (lists("Pass the picture")(tree)) {
      // The question before the load shows as a box of its own.
      const int without_question = oxel::test::item_tree::read(tree_file).top_level_count();
      x.send_chord(window, {"Control_L"}, "l");
      oxel::test::wait_until(*process, 10000, [&] {
        return oxel::test::item_tree::read(tree_file).top_level_count() > without_question;
      });
      x.send_chord(window, {}, "Return");
    } else {
      x.send_chord(window, {"Alt_L"}, "x");
    }
    tree = tree_when([](const oxel::test::item_tree& t) {
      return t.find_label("Older graph") != nullptr || t.find_label("Pass the picture") == nullptr;
    });
    if (!lists("Older graph")(tree)) tree = tree_when(lists("Older graph"));
  }
  ASSERT_TRUE(lists("Older graph")(tree)) << "Ctrl+L loads the older project";
  // A negative check: looked at again five frames later, the open graph is
  // not in the list.
  EXPECT_TRUE(oxel::test::wait_for_frames(*process, oxel::test::frame_count_file_of(*process), 5, 30000));
  tree = oxel::test::item_tree::read(tree_file);
  EXPECT_EQ(tree.find_label("Pass the picture"), nullptr) << "the load replaced the open graph";
  EXPECT_NE(tree.find_label("Older graph"), nullptr);

  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(saved_graph_names(oxel::test::read_file(saved)), std::vector<std::string>{"Older graph"});
}


// The page of the clip selected on the timeline edits it: a click on the
// Proxy page's "draw only in composer" sets the clip's flag, one on the
// Composer page's "Add Source" gives the composer a source (a new row on the
// page), one on the Composition page's "Custom Resolution" gives the
// composition its own size, and one on the Screen page's "Internal Time
// Enabled" gives the root its own clock; the project saved on close keeps
// the edit.
TEST_F(program, a_clicked_proxy_or_composer_clip_is_edited_on_its_page) {
  struct page_case {
    const char* name;
    int kind;
    std::array<int, 2> item;   // clicked
    std::array<int, 4> watch;  // the area that shows the click: x, y, width, height
    const char* saved;         // in the clip's saved record, from its start to its end
    bool in_sub_sequence;      // `saved` is in the saved show instead: the Screen page edits the sub-sequence
  };
  const std::vector<page_case> cases = {
      {"Proxy", oxel::show::clip_kind_proxy, {1070, 104}, {980, 97, 180, 14}, "<pd> 1 </pd>", false},
      {"Composer", oxel::show::clip_kind_composer, {1070, 92}, {880, 60, 460, 200}, "<composer_source_iter_v2>",
       false},
      {"Composition", oxel::show::clip_kind_composition, {1135, 118}, {1000, 108, 240, 20}, "<custom>\n1\n</custom>",
       false},
      {"Screen", oxel::show::clip_kind_master, {1070, 162}, {880, 150, 460, 100}, "<ite> 1 </ite>", true},
  };
  for (const page_case& c : cases) {
    SCOPED_TRACE(c.name);
    oxel::test::x_window_client x;
    ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
    write_clip_page_project(project(), c.kind, c.name);
    if (HasFatalFailure()) return;
    const auto process = start({"-no_splash"});
    const std::string head =
        click_page_item_and_close(x, *process, project(), {{51, 229, 51}, {102, 255, 102}}, c.item, c.watch, c.name);
    ASSERT_FALSE(head.empty());
    std::ifstream in(project() + "/config/default_save.vrx");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (c.in_sub_sequence) {
      EXPECT_NE(text.find(c.saved), std::string::npos) << text.substr(0, 2000);
      continue;
    }
    const std::size_t from = text.find(head);
    const std::string clip = text.substr(from, text.find("</lc_v4>", from) - from);
    EXPECT_NE(clip.find(c.saved), std::string::npos) << clip;
  }
}

namespace {

// A project whose show stands still with a Shadow Session clip "Session" in
// blue on the root's second row, and whose recorded input lists the sessions
// "Morning" (id 10) and "Evening" (id 11).
void write_shadow_page_project(const std::string& project) {
  write_clip_page_project(project, oxel::show::clip_kind_shadow_session, "Session", {0.2, 0.2, 0.9, 1.0});
  oxel::shadow::shadow_manager sessions;
  for (const auto& [label, id] : std::vector<std::pair<std::string, int>>{{"Morning", 10}, {"Evening", 11}}) {
    oxel::shadow::shadow_session session("", "", 0, id);
    session.lbl = label;
    sessions.get_sessions(0).front().sessions.push_back(session);
  }
  fs::create_directories(project + "/config/Shadow");
  std::ofstream out(project + "/config/Shadow/save.shadow");
  out << "<shadow_interface>\n<sm>\n";
  oxel::shadow::shadow_manager::write(out, sessions);
  out << "</sm>\n</shadow_interface>\n";
}

}  // namespace

// The Shadow page of a Shadow Session clip selected on the timeline lists
// the project's recorded sessions; a click on one makes it the clip's
// session, which the project saved on close keeps.
TEST_F(program, the_shadow_page_of_a_clicked_shadow_session_clip_picks_a_recorded_session) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_shadow_page_project(project());
  if (HasFatalFailure()) return;
  const auto process = start({"-no_splash"});
  // The second session's row at (960, 150) clicked until it shows as chosen.
  const std::string clip =
      click_page_item_and_close(x, *process, project(), {{51, 51, 229}, {102, 102, 255}}, {960, 150}, {900, 144, 120, 12}, "Session");
  EXPECT_NE(clip.find("<s_id>\n11\n</s_id>"), std::string::npos) << "the clip plays the second session";
  EXPECT_NE(clip.find("<mn2>\nEvening\n</mn2>"), std::string::npos) << "its media name is the session's label";
}

namespace {

// The clip the File Manager imports: 64 x 48, ten frames of one colour.
std::string write_import_clip(const std::string& project) {
  const std::string clip = oxel::test::media_clip(
      "file_manager_64x48.mp4", "-f lavfi -i color=c=0xC81E5A:size=64x48:rate=10 -frames:v 10 -c:v libx264 -pix_fmt yuv420p");
  if (clip.empty()) return {};
  fs::create_directories(project);
  fs::copy_file(clip, project + "/shot.mp4", fs::copy_options::overwrite_existing);
  return project + "/shot.mp4";
}

// The box of the pixels within `tolerance` of `want`; -1s when none.
std::array<int, 4> near_colour_box(const std::vector<std::uint8_t>& rgb, int width, const std::array<int, 3>& want,
                                   int tolerance) {
  std::array<int, 4> box{-1, -1, -1, -1};
  const int height = width > 0 ? static_cast<int>(rgb.size() / 3) / width : 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(rgb[i + c] - want[c]) <= tolerance;
      if (!near) continue;
      box = box[0] < 0 ? std::array<int, 4>{x, y, x, y}
                       : std::array<int, 4>{std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                                            std::max(box[3], y)};
    }
  return box;
}

// The text of the first `open` ... `close` block of `text` that holds `part`.
std::string block_holding(const std::string& text, const std::string& open, const std::string& close,
                          const std::string& part) {
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t end = text.find(close, at);
    const std::string block = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (block.find(part) != std::string::npos) return block;
  }
  return {};
}

}  // namespace

// Started without a project, the File Manager (Alt+F) imports a clip through
// the toolkit's file dialog, chosen with the pointer: its row shows the clip's
// picture as its thumbnail (not a kind's icon), the table's header menu hides
// and shows the Resolution column, and the row dragged onto a layer of the
// timeline makes a Media clip of that name there. The saved project holds
// the clip on that layer and the library's record of the media, ".mp4" of
// 64 x 48 pixels.
TEST_F(program, the_file_manager_imports_a_clip_and_its_row_dragged_onto_a_layer_makes_a_media_clip) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  ASSERT_FALSE(write_import_clip(project()).empty()) << "ffmpeg made no clip";
  const std::string tree_file = folder_.file("items.txt");
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const auto finish = [&] {
    x.request_close(window);
    return process->finish(60000);
  };
  // Looks at the screen up to 40 times, 250 ms apart, until `done` holds for
  // the rectangle's pixels.
  const auto wait_for = [&](const std::array<int, 4>& area, const auto& done) {
    for (int look = 0; look < 40; ++look) {
      process->collect(250);
      if (done(x.capture(area[0], area[1], area[2], area[3]))) return true;
    }
    return false;
  };
  const auto click = [&](int at_x, int at_y, int button = 1) {
    x.send_pointer(window, at_x, at_y, button, 0);
    x.send_pointer(window, at_x, at_y, button, 2);
  };
  // The File Manager's window (at 700, 0) with its toolbar, which Alt+F shows.
  const std::array<int, 4> toolbar{700, 20, 600, 60};
  const std::vector<std::uint8_t> hidden = x.capture(toolbar[0], toolbar[1], toolbar[2], toolbar[3]);
  bool shown = false;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    x.send_chord(window, {"Alt_L"}, "f");
    shown = wait_for(toolbar, [&](const std::vector<std::uint8_t>& now) { return now != hidden; });
  }
  if (!shown) {
    const auto result = finish();
    FAIL() << "Alt+F shows no File Manager\n" << result.output;
  }
  // The toolkit opened the window whole on the screen, left of its first
  // place; its title bar dragged back there, so that the timeline's layer
  // rows stay uncovered on its left, where the clip's row is dropped below.
  if (const int shift = file_manager_shift(*process, tree_file); shift != 0) {
    x.send_pointer(window, 800 + shift, 24, 1, 0);
    for (int step = 1; step <= 6; ++step) x.send_pointer(window, 800 + shift - shift * step / 6, 24, 1, 1);
    x.send_pointer(window, 800, 24, 1, 2);
    // Until the tree shows the window back at its first place (a slow frame
    // may show it on its way there first).
    oxel::test::wait_until(*process, 10000, [&] { return file_manager_shift(*process, tree_file) == 0; });
  }
  const int dx = file_manager_shift(*process, tree_file);

  // "Import" (the toolbar's first button) opens the toolkit's dialog, centred,
  // in the project folder with its file name field white.
  const std::array<int, 4> name_field{900, 668, 200, 10};
  const auto all_white = [](const std::vector<std::uint8_t>& rgb) {
    return !rgb.empty() && std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t v) { return v > 240; });
  };
  bool dialog = false;
  for (int attempt = 0; attempt < 3 && !dialog; ++attempt) {
    click(718 + dx, 52);
    dialog = wait_for(name_field, all_white);
  }
  ASSERT_TRUE(dialog) << "no import dialog";
  // The clip is the first file, under the project's seven folders; a click
  // writes its name into the field, then "Open".
  bool chosen = false;
  for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
    click(870, 552);
    chosen = wait_for(name_field, [&](const std::vector<std::uint8_t>& rgb) { return !all_white(rgb); });
  }
  ASSERT_TRUE(chosen) << "the dialog's list did not take the click";
  click(1002, 718);

  // The detail table (right of the playlists) lists the media of "All
  // Playback Media": the clip's row and, once converted, its own-format copy,
  // each with the clip's picture as thumbnail. The rows are steady once no
  // task changes the library any more.
  const std::array<int, 4> rows{900 + dx, 110, 400, 300};
  const std::array<int, 3> picture{200, 30, 90};
  std::array<int, 4> thumbnails{-1, -1, -1, -1};
  wait_for(rows, [&](const std::vector<std::uint8_t>& rgb) {
    thumbnails = near_colour_box(rgb, rows[2], picture, 8);
    return thumbnails[0] >= 0 && thumbnails[3] - thumbnails[1] > 40;
  });
  if (thumbnails[0] < 0) {
    const auto result = finish();
    FAIL() << "no row with the clip's thumbnail\n" << result.output;
  }
  std::vector<std::uint8_t> before;
  wait_for(rows, [&](const std::vector<std::uint8_t>& rgb) {
    const bool steady = rgb == before;
    before = rgb;
    return steady;
  });
  const int row_y = rows[1] + thumbnails[1] + 16;  // the clip's row, first by its extension

  // The header menu's Resolution entry hides the column, and again shows it.
  const std::array<int, 4> row_strip{1150 + dx, row_y - 10, 300, 20};
  const std::vector<std::uint8_t> with_resolution = x.capture(row_strip[0], row_strip[1], row_strip[2], row_strip[3]);
  const auto toggle_resolution = [&] {
    click(1212 + dx, 100, 3);
    oxel::test::wait_for_input_taken(*process);
    click(1260 + dx, 166);
  };
  toggle_resolution();
  EXPECT_TRUE(wait_for(row_strip, [&](const std::vector<std::uint8_t>& rgb) { return rgb != with_resolution; }))
      << "the Resolution column stays";
  toggle_resolution();
  EXPECT_TRUE(wait_for(row_strip, [&](const std::vector<std::uint8_t>& rgb) { return rgb == with_resolution; }))
      << "the Resolution column does not come back";

  // Alt+T shows the timeline, whose show holds the screen's row alone; its
  // "Append Layer" button adds a layer under it.
  const std::string saved = project() + "/config/default_save.vrx";
  x.send_chord(window, {"Alt_L"}, "t");
  int layers = 0;
  // The button beside the layer header's title, once the timeline shows it.
  constexpr int append_layer_id = 20001058;
  const std::optional<oxel::test::rectangle> append = shown_area(*process, tree_file, append_layer_id);
  ASSERT_TRUE(append.has_value()) << "the timeline shows no Append Layer button";
  for (int attempt = 0; attempt < 3 && layers != 2; ++attempt) {
    click(append->centre_x(), append->centre_y());
    oxel::test::wait_for_input_taken(*process);
    layers = count_in_saved_show(x, window, *process, saved, "<layer>");
  }
  ASSERT_EQ(layers, 2) << "Append Layer adds a layer under the screen's row";

  // The clip's row dragged in steps onto the new layer's row, left of the
  // File Manager.
  const std::string clip_mark = "<mn2>\nshot.mp4\n</mn2>";
  int clips = 0;
  for (int attempt = 0; attempt < 3 && clips == 0; ++attempt) {
    x.send_pointer(window, 1000 + dx, row_y, 1, 0);
    for (const auto& [to_x, to_y] : std::vector<std::pair<int, int>>{
             {990 + dx, row_y + 10}, {950 + dx, 250}, {850, 400}, {750, 500}, {640, 570}, {600, 587}})
      x.send_pointer(window, to_x, to_y, 1, 1);
    // Kept, part of the input: the drag rests on its target a moment before the release.
    process->collect(300);
    x.send_pointer(window, 600, 587, 1, 2);
    oxel::test::wait_for_input_taken(*process);
    clips = count_in_saved_show(x, window, *process, saved, clip_mark);
  }
  const auto result = finish();
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The second layer (the one added) holds a Media clip of the clip's name.
  const std::size_t second_layer = text.find("<layer>", text.find("<layer>") + 1);
  ASSERT_NE(second_layer, std::string::npos) << text;
  const std::size_t clip_at = text.find(clip_mark, second_layer);
  ASSERT_NE(clip_at, std::string::npos) << "no clip of the media on the added layer";
  EXPECT_EQ(text.find("<layer>", second_layer + 1), std::string::npos) << "the clip's layer is the last one";
  const std::size_t state = text.rfind("<cs2>", clip_at);
  ASSERT_NE(state, std::string::npos);
  EXPECT_NE(text.substr(state, clip_at - state).find("<mm> 1 </mm>"), std::string::npos) << "a Media clip";
  // The library's record of the media: its extension and its resolution.
  const std::string record = block_holding(text, "<media>\n<media>", "</media>\n</media>", "<value>\nshot.mp4\n</value>");
  ASSERT_FALSE(record.empty()) << text.substr(0, 4000);
  EXPECT_NE(record.find("<type>\n2\n</type>\n<value>\n.mp4\n</value>"), std::string::npos) << record;
  EXPECT_NE(record.find("<type>\n6\n</type>\n<value>\n64 48\n</value>"), std::string::npos) << record;
}

namespace {

// A project that imports without converting ("Auto Convert After Import"
// off), and in its folder two clips: "flat.mp4" of one colour and
// "turn.mp4", whose picture changes colour after its fifth frame.
void write_playlist_project(const std::string& project) {
  fs::create_directories(project + "/config");
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    oxel::media::media_system& media = model.get_data().get_media_system();
    oxel::media::media_system_preferences preferences = media.get_system_preferences();
    preferences.auto_convert = false;
    media.set_system_preferences(preferences);
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
  }
  oxel::show::set_player_factory(nullptr);
  const std::string flat = oxel::test::media_clip(
      "playlist_flat_64x48.mp4", "-f lavfi -i color=c=0xC81E5A:size=64x48:rate=10 -frames:v 10 -c:v libx264 -pix_fmt yuv420p");
  const std::string turn = oxel::test::media_clip(
      "playlist_turn_64x48.mp4",
      "-f lavfi -i color=c=0x28C850:size=64x48:rate=10:d=0.5 -f lavfi -i color=c=0x3C28DC:size=64x48:rate=10:d=2 "
      "-filter_complex concat=n=2:v=1:a=0 -c:v libx264 -pix_fmt yuv420p -g 5");
  ASSERT_FALSE(flat.empty() || turn.empty()) << "ffmpeg made no clip";
  fs::copy_file(flat, project + "/flat.mp4", fs::copy_options::overwrite_existing);
  fs::copy_file(turn, project + "/turn.mp4", fs::copy_options::overwrite_existing);
}

}  // namespace

// A project that imports without converting: the File Manager imports two
// clips; the tasks overview shows its idle lanes, and with "Show Completed"
// the two finished imports; "Create Playlist" adds "New Playlist", a media
// row dragged onto it joins it, and the playlist selected lists that media
// alone; the saved library holds the playlist with it. The clip selected
// shows its first frame in the preview, which "Play" changes. "Settings"
// opens the settings panel: unticking "Enable Image Sequence" and choosing
// "VCI Compressed" show in the panel and in the saved preferences.
TEST_F(program, the_file_manager_makes_a_playlist_previews_a_clip_and_lists_the_finished_imports) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_playlist_project(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = folder_.file("items.txt");
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(oxel::test::focus_and_wait(x, *process, window)) << process->output();
  x.raise(window);
  const auto finish = [&] {
    x.request_close(window);
    return process->finish(60000);
  };
  const char* shots = std::getenv("VARELO_TEST_SHOTS");
  const auto shot = [&](const std::string& name) {
    if (shots) x.write_ppm(std::string(shots) + "/" + name + ".ppm", x.capture(0, 0, 1920, 1080), 1920, 1080);
  };
  const auto wait_for = [&](const std::array<int, 4>& area, const auto& done) {
    for (int look = 0; look < 40; ++look) {
      process->collect(250);
      if (done(x.capture(area[0], area[1], area[2], area[3]))) return true;
    }
    return false;
  };
  const auto click = [&](int at_x, int at_y, int button = 1) {
    x.send_pointer(window, at_x, at_y, button, 0);
    x.send_pointer(window, at_x, at_y, button, 2);
  };
  const std::array<int, 4> toolbar{700, 20, 600, 60};
  const std::vector<std::uint8_t> hidden = x.capture(toolbar[0], toolbar[1], toolbar[2], toolbar[3]);
  bool shown = false;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    x.send_chord(window, {"Alt_L"}, "f");
    shown = wait_for(toolbar, [&](const std::vector<std::uint8_t>& now) { return now != hidden; });
  }
  shot("1_file_manager");
  if (!shown) {
    const auto result = finish();
    FAIL() << "Alt+F shows no File Manager\n" << result.output;
  }
  // The window's title bar dragged left until the window starts at x 100,
  // where the places below are measured from.
  const int from = 800 + file_manager_shift(*process, tree_file);
  x.send_pointer(window, from, 24, 1, 0);
  for (int step = 1; step <= 6; ++step) x.send_pointer(window, from - (from - 200) * step / 6, 24, 1, 1);
  x.send_pointer(window, 200, 24, 1, 2);
  // Until the tree shows the window at x 100 (a slow frame may show it on its way there first).
  oxel::test::wait_until(*process, 10000, [&] { return file_manager_shift(*process, tree_file) == -600; });
  shot("2_moved");

  // Each clip imported in turn: "Import", the file's row in the toolkit's
  // dialog (under the project's seven folders), "Open".
  const std::array<int, 4> name_field{900, 668, 200, 10};
  const auto all_white = [](const std::vector<std::uint8_t>& rgb) {
    return !rgb.empty() && std::all_of(rgb.begin(), rgb.end(), [](std::uint8_t v) { return v > 240; });
  };
  for (const int file_y : {552, 572}) {
    bool dialog = false;
    for (int attempt = 0; attempt < 3 && !dialog; ++attempt) {
      click(118, 52);
      dialog = wait_for(name_field, all_white);
    }
    ASSERT_TRUE(dialog) << "no import dialog";
    bool chosen = false;
    for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
      click(870, file_y);
      chosen = wait_for(name_field, [&](const std::vector<std::uint8_t>& rgb) { return !all_white(rgb); });
    }
    ASSERT_TRUE(chosen) << "the dialog's list did not take the click";
    // "Open": the dialog closes, and its field with the chosen name goes.
    const std::vector<std::uint8_t> named = x.capture(name_field[0], name_field[1], name_field[2], name_field[3]);
    click(1002, 718);
    oxel::test::wait_for_screen_change(*process, x, name_field[0], name_field[1], name_field[2], name_field[3], named);
  }
  // Both rows listed, "flat.mp4" above "turn.mp4", each with its picture.
  const std::array<int, 4> rows{290, 125, 400, 60};
  const auto has_colour = [&](const std::array<int, 3>& colour) {
    return [&, colour](const std::vector<std::uint8_t>& rgb) { return near_colour_box(rgb, rows[2], colour, 12)[0] >= 0; };
  };
  const bool listed = wait_for(rows, [&](const std::vector<std::uint8_t>& rgb) {
    return has_colour({200, 30, 90})(rgb) && has_colour({60, 40, 220})(rgb);
  });
  shot("3_imported");
  if (!listed) {
    const auto result = finish();
    FAIL() << "the two imported clips are not listed\n" << result.output;
  }

  // The tasks overview: its six idle lanes with their texts, nothing below.
  const auto bright = [](const std::vector<std::uint8_t>& rgb) {
    return std::count_if(rgb.begin(), rgb.end(), [](std::uint8_t v) { return v > 150; });
  };
  // A row's status cell as the mask of its text (rows alternate their ground).
  const auto status_cell = [&](int row) {
    std::vector<bool> text;
    for (const std::uint8_t v : x.capture(1440, 500 + 20 * row, 140, 16)) text.push_back(v > 150);
    return text;
  };
  const auto bright_cell = [&](int row) {
    const std::vector<bool> text = status_cell(row);
    return std::count(text.begin(), text.end(), true);
  };
  // A clip's row can list its picture a frame before its import lane goes
  // back to idle: the lanes get up to 10 s to settle.
  for (int look = 0; look < 40 && !(status_cell(0) == status_cell(2) && status_cell(3) == status_cell(5)); ++look)
    process->collect(250);
  for (int row = 0; row < 6; ++row) EXPECT_GT(bright_cell(row), 20) << "lane " << row;
  EXPECT_EQ(status_cell(0), status_cell(2)) << "the import lanes read alike";
  EXPECT_EQ(status_cell(3), status_cell(5)) << "the conversion lanes read alike";
  EXPECT_NE(status_cell(0), status_cell(3));
  EXPECT_EQ(bright_cell(7), 0) << "no queue row while completed tasks are hidden";
  // "Show Completed" lists the two finished imports, both reading "Imported".
  const std::optional<oxel::test::rectangle> show_completed =
      shown_area(*process, tree_file, oxel::oglui::invalid_id, "Show Completed");
  ASSERT_TRUE(show_completed.has_value()) << "the tasks overview shows no Show Completed toggle";
  click(show_completed->centre_x(), show_completed->centre_y());
  const bool completed = wait_for({1440, 640, 140, 36}, [&](const std::vector<std::uint8_t>& rgb) {
    return bright(rgb) > 40;
  });
  shot("4_completed");
  EXPECT_TRUE(completed) << "no finished import listed";
  EXPECT_GT(bright_cell(7), 20);
  // Rows of the other parity lie on the other ground: the edges of the
  // letters may differ.
  const auto differing = [&](int a, int b) {
    const std::vector<bool> first = status_cell(a);
    const std::vector<bool> second = status_cell(b);
    long count = 0;
    for (std::size_t i = 0; i < first.size(); ++i) count += first[i] != second[i] ? 1 : 0;
    return count;
  };
  EXPECT_LT(differing(7, 8), bright_cell(7) / 10) << "both queue rows read the same status";
  EXPECT_NE(status_cell(7), status_cell(0));

  // "Create Playlist" adds the user playlist "New Playlist" under its button.
  const std::array<int, 4> user_rows{110, 446, 170, 40};
  const std::vector<std::uint8_t> no_user_rows = x.capture(user_rows[0], user_rows[1], user_rows[2], user_rows[3]);
  bool created = false;
  for (int attempt = 0; attempt < 3 && !created; ++attempt) {
    click(198, 429);
    created = wait_for(user_rows, [&](const std::vector<std::uint8_t>& rgb) { return rgb != no_user_rows; });
  }
  shot("5_created");
  ASSERT_TRUE(created) << "no user playlist row";

  // The "turn.mp4" row dragged in steps onto the new playlist's row.
  const std::string saved = project() + "/config/default_save.vrx";
  const std::string playlist_open = "<media_playlist>\n<playlist_name>\nNew Playlist\n</playlist_name>\n";
  const auto saved_playlist = [&] {
    count_in_saved_show(x, window, *process, saved, "<media_playlist>");
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return block_holding(text, "<media_playlist>", "</media_playlist>", playlist_open);
  };
  std::string playlist;
  for (int attempt = 0; attempt < 3 && playlist.find("turn.mp4") == std::string::npos; ++attempt) {
    x.send_pointer(window, 400, 167, 1, 0);
    for (const auto& [to_x, to_y] : std::vector<std::pair<int, int>>{{390, 177}, {330, 260}, {260, 380}, {210, 450}, {200, 458}})
      x.send_pointer(window, to_x, to_y, 1, 1);
    // Kept, part of the input: the drag rests on its target a moment before the release.
    process->collect(300);
    x.send_pointer(window, 200, 458, 1, 2);
    oxel::test::wait_for_input_taken(*process);
    playlist = saved_playlist();
  }
  EXPECT_NE(playlist.find("<media_name>\nturn.mp4\n</media_name>"), std::string::npos) << playlist;
  EXPECT_EQ(playlist.find("flat.mp4"), std::string::npos) << playlist;

  // Selected, the playlist lists "turn.mp4" alone.
  click(200, 458);
  const bool alone = wait_for(rows, [&](const std::vector<std::uint8_t>& rgb) {
    return has_colour({60, 40, 220})(rgb) && !has_colour({200, 30, 90})(rgb);
  });
  shot("6_playlist");
  EXPECT_TRUE(alone) << "the playlist's list shows another media";

  // The clip's row selected: the preview shows its first frame, FFmpeg's
  // decode of frame 0 (its centre pixel), over the picture's middle.
  std::array<int, 3> first_frame{-1, -1, -1};
  {
    oxel::test::ffmpeg_frames frames(project() + "/turn.mp4", 64, 48, "rgb24", 3);
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(frames.next(frame)) << "ffmpeg decodes no frame";
    const std::size_t centre = (24 * 64 + 32) * 3;
    first_frame = {frame[centre], frame[centre + 1], frame[centre + 2]};
  }
  // A part of the picture away from the big play icon in its middle.
  const std::array<int, 4> picture{1380, 80, 120, 100};
  const auto shows = [](const std::array<int, 3>& colour) {
    return [colour](const std::vector<std::uint8_t>& rgb) {
      for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        for (std::size_t c = 0; c < 3; ++c)
          if (std::abs(rgb[i + c] - colour[c]) > 10) return false;
      return !rgb.empty();
    };
  };
  bool previewed = false;
  for (int attempt = 0; attempt < 3 && !previewed; ++attempt) {
    click(560, 136);
    previewed = wait_for(picture, shows(first_frame));
  }
  shot("7_preview");
  EXPECT_TRUE(previewed) << "the preview does not show frame 0 of the clip";
  // "Play" (the button over the picture, under the big icon) plays the clip:
  // from its sixth frame on it is blue.
  click(1604, 250);
  const bool played = wait_for(picture, shows({60, 40, 220}));
  shot("8_played");
  EXPECT_TRUE(played) << "the picture stays while the clip plays";

  // "Settings" opens the floating "File Manager Settings" panel.
  const std::array<int, 4> settings_area{600, 20, 280, 580};
  const std::vector<std::uint8_t> no_settings =
      x.capture(settings_area[0], settings_area[1], settings_area[2], settings_area[3]);
  bool settings_shown = false;
  for (int attempt = 0; attempt < 3 && !settings_shown; ++attempt) {
    click(599, 53);
    settings_shown = wait_for(settings_area, [&](const std::vector<std::uint8_t>& rgb) { return rgb != no_settings; });
  }
  shot("9_settings");
  ASSERT_TRUE(settings_shown) << "Settings shows no panel";
  // "Enable Image Sequence" unticked: its box, filled blue while ticked,
  // turns dark once the task ran.
  const std::array<int, 4> sequence_box{624, 72, 12, 12};
  const auto ticked = [](const std::vector<std::uint8_t>& rgb) {
    int blue = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) blue += rgb[i + 2] > 150 && rgb[i] < 100 ? 1 : 0;
    return blue > 20;
  };
  EXPECT_TRUE(wait_for(sequence_box, ticked)) << "image sequences are on in a new project";
  click(630, 78);
  EXPECT_TRUE(wait_for(sequence_box, [&](const std::vector<std::uint8_t>& rgb) { return !ticked(rgb); }))
      << "Enable Image Sequence stays ticked";
  // "VCI Compressed" from the "Conversion codec" list: the compressed
  // size group (with its "Codec" list) takes the place of the VCI one.
  const std::array<int, 4> size_group{620, 370, 190, 130};
  const std::vector<std::uint8_t> vci_group = x.capture(size_group[0], size_group[1], size_group[2], size_group[3]);
  click(708, 293);
  oxel::test::wait_for_input_taken(*process);
  shot("10_codecs");
  click(674, 327);
  EXPECT_TRUE(wait_for(size_group, [&](const std::vector<std::uint8_t>& rgb) { return rgb != vci_group; }))
      << "the VCI size group stays";
  shot("11_compressed");
  const std::string preferences_mark = "<media_system_preferences>";
  count_in_saved_show(x, window, *process, saved, preferences_mark);
  std::string preferences;
  {
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t from = text.find(preferences_mark);
    if (from != std::string::npos) preferences = text.substr(from, text.find("</media_system_preferences>", from) - from);
  }
  EXPECT_NE(preferences.find("<image_sequence_enabled>\n0\n</image_sequence_enabled>"), std::string::npos) << preferences;
  EXPECT_NE(preferences.find("<video_conversion_params>\n<codec>\n2\n</codec>"), std::string::npos) << preferences;
  const auto result = finish();
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

// A project whose object follows axis 0 of a desk speaking COD (source 0..10
// to translation x 0..10, on a port of its own), and whose mappings drive the
// translation y slider of a second object from the same axis's position
// (0..10 to 0..20): two datagrams from the loopback move the first object to
// x = 2.5 and the mapped value to y = 5, which the project saved on close holds.
namespace {

std::string cod_datagram(std::uint32_t counter, std::uint32_t thousandths) {
  std::string out;
  for (const std::uint32_t v : {41135u, counter, thousandths})
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 255));
  return out;
}

// Replaces the first `from` in the file by `to`; false when it is not there.
bool replace_in_file(const std::string& path, const std::string& from, const std::string& to) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const auto at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  std::ofstream(path) << text;
  return true;
}

// The translation of primitive `id` in the saved project's scene.
bool saved_translation(const std::string& path, int id, oxel::math::vector<3, double>& translation) {
  oxel::sg::scene_graph scene;
  if (!read_saved_scene_unbound(path, scene)) return false;
  oxel::sg::primitive* object = scene.get_primitive(id);
  if (object == nullptr) return false;
  translation = object->get_translation();
  return true;
}

// A mapping of the scene editor's translation y slider of primitive `id`
// (0..20) to the position of the named axis (0..10).
oxel::mapping::mapping_data axis_to_translation_y(const std::string& axis, int id) {
  oxel::mapping::mapping_data m;
  m.external_device_type = "Automation";
  m.local_event.name = "Translation Y";
  m.local_event.id = 120000000 + 10006 + 1;
  m.local_event.string_id = std::to_string(id);
  m.local_event.item_type = oxel::oglui::type_slider;
  m.local_event.event_type = oxel::oglui::event_type::value_changed;
  m.local_event.rescale_max = 20.0;
  m.external_event = oxel::sg::automation::describe_external_events();
  auto* name = dynamic_cast<oxel::auto_parameter_text*>(m.external_event.parameters.at(1).get());
  if (name != nullptr) name->text = axis;
  m.external_event.rescale_max = 10.0;
  return m;
}

}  // namespace

TEST_F(program, cod_datagrams_from_the_loopback_move_an_object_that_follows_an_axis) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  std::set<int> taken;
  const int port = oxel::test::free_port_run(1, taken);
  ASSERT_GT(port, 0);
  const std::string saved = project() + "/config/default_save.vrx";
  {
    fs::create_directories(project() + "/config");
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    oxel::sg::scene_graph& scene = model.get_data().get_scene_graph();
    oxel::sg::primitive* object = scene.add_primitive("Null", nullptr);
    ASSERT_EQ(object->get_id(), 1);
    object->add_default_automation_data();
    oxel::sg::automation_data* record = object->get_automation_data(0);
    record->id = 0;
    record->axis = 0;
    record->src_v1 = 0;
    record->src_v2 = 10;
    record->axis_v1 = 0;
    record->axis_v2 = 10;
    ASSERT_EQ(scene.add_primitive("Null", nullptr)->get_id(), 2);
    auto* mappings = oxel::singleton<oxel::mapping::mapping_manager>::get_instance();
    mappings->add_mapping(axis_to_translation_y("1- Mountain 2 Center", 2));
    const bool saved_project = model.save(project() + "/config/default_save");
    mappings->remove_all_mappings();
    ASSERT_TRUE(saved_project);
    model.attach_show(nullptr);
  }
  // Saved in mode 0, so that this process never binds the port; the program reads COD.
  ASSERT_TRUE(replace_in_file(saved, "<port> 55510 </port>", "<port> " + std::to_string(port) + " </port>"));
  ASSERT_TRUE(replace_in_file(saved, "<mode> 0 </mode>\n<protocol_name>", "<mode> 1 </mode>\n<protocol_name>"));

  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  oxel::socket::SOCKET_UDP_V3 desk(0);
  // The first datagram only gives the desk's counter; the next moves the axis.
  std::uint32_t counter = 1;
  double moved_x = -1;
  double mapped_y = -1;
  for (int attempt = 0; attempt < 20 && (moved_x != 2.5 || mapped_y != 5.0); ++attempt) {
    for (int i = 0; i < 2; ++i) {
      const std::string d = cod_datagram(++counter, 2500);
      desk.send(d.data(), static_cast<int>(d.size()), port, "127.0.0.1");
    }
    process->collect(500);
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    oxel::math::vector<3, double> first, second;
    if (saved_translation(saved, 1, first)) moved_x = first[0];
    if (saved_translation(saved, 2, second)) mapped_y = second[1];
  }
  EXPECT_DOUBLE_EQ(moved_x, 2.5) << "the object follows axis 0";
  EXPECT_DOUBLE_EQ(mapped_y, 5.0) << "the mapped slider follows the axis's position";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  oxel::math::vector<3, double> first, second;
  ASSERT_TRUE(saved_translation(saved, 1, first));
  EXPECT_DOUBLE_EQ(first[0], 2.5) << "the project saved on close holds the moved object";
  ASSERT_TRUE(saved_translation(saved, 2, second));
  EXPECT_DOUBLE_EQ(second[1], 5.0) << "the project saved on close holds the mapped value";
  // The mapping itself is saved whole: its axis name survives the program's load and save.
  {
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto mappings = text.find("<mappings>\n<mapping_manager>\n");
    ASSERT_NE(mappings, std::string::npos);
    EXPECT_LT(text.find("1- Mountain 2 Center", mappings), text.find("</mappings>", mappings));
  }
  EXPECT_EQ(result.output.find(" - ERROR - "), std::string::npos) << result.output;
}

namespace {

// The labels of the heat chart's legend in a picture of its rectangle (RGB
// rows) over a white view, from the blue end up: each the box of the pixels
// right of `from_x` that its black text touches, as rows of '#' and '.'. Any
// touched pixel counts, so a label drawn again over itself keeps its shape.
std::vector<std::vector<std::string>> legend_labels(const std::vector<std::uint8_t>& rgb, int width, int from_x) {
  const int height = static_cast<int>(rgb.size()) / 3 / std::max(width, 1);
  const auto ink = [&](int px, int py) {
    const std::uint8_t* c = &rgb[static_cast<std::size_t>((py * width + px) * 3)];
    return std::min({c[0], c[1], c[2]}) < 255;
  };
  std::vector<std::vector<std::string>> labels;
  for (int top = 0; top < height;) {
    const auto row_has_ink = [&](int py) {
      for (int px = from_x; px < width; ++px)
        if (ink(px, py)) return true;
      return false;
    };
    if (!row_has_ink(top)) {
      ++top;
      continue;
    }
    int bottom = top;
    while (bottom + 1 < height && row_has_ink(bottom + 1)) ++bottom;
    int left = width, right = from_x;
    for (int py = top; py <= bottom; ++py)
      for (int px = from_x; px < width; ++px)
        if (ink(px, py)) left = std::min(left, px), right = std::max(right, px);
    std::vector<std::string> label;
    for (int py = top; py <= bottom; ++py) {
      std::string line;
      for (int px = left; px <= right; ++px) line += ink(px, py) ? '#' : '.';
      label.push_back(line);
    }
    labels.insert(labels.begin(), label);
    top = bottom + 1;
  }
  return labels;
}

// Whether `tail` is the right end of `label`, row by row.
bool ends_with_label(const std::vector<std::string>& label, const std::vector<std::string>& tail) {
  if (label.size() != tail.size() || label.empty() || label[0].size() <= tail[0].size()) return false;
  for (std::size_t row = 0; row < label.size(); ++row)
    if (label[row].compare(label[row].size() - tail[row].size(), tail[row].size(), tail[row]) != 0) return false;
  return true;
}

// The row of the primitive list labelled `label` takes the keyboard; Delete
// asks, Enter deletes its primitive. Whether the row is gone, each wait
// bounded (a busy program may miss the click or a key: tried again, three
// times).
bool delete_primitive_of_row(oxel::test::x_window_client& x, oxel::test::child_process& process,
                             unsigned long window, const std::string& tree_file, const std::string& label) {
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    return oxel::test::wait_for_tree_file(process, tree_file, 6000, done);
  };
  const auto row = [&](const oxel::test::item_tree& t) -> const oxel::test::shown_item* {
    for (const oxel::test::shown_item& it : t.items())
      if (it.label == label && it.area.x < 100 && it.area.right() <= 300) return &it;
    return nullptr;
  };
  const auto asks = [](const oxel::test::item_tree& t) {
    for (const oxel::test::shown_item& it : t.items())
      if (it.label.rfind("Deleting this primitive", 0) == 0) return true;
    return false;
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    const oxel::test::item_tree tree = tree_when([&](const oxel::test::item_tree& t) { return row(t) != nullptr; });
    const oxel::test::shown_item* listed = row(tree);
    if (listed == nullptr) return attempt > 0;  // gone by a key taken late
    if (!asks(tree)) {
      x.send_pointer(window, listed->area.centre_x(), listed->area.centre_y(), 1, 0);
      x.send_pointer(window, listed->area.centre_x(), listed->area.centre_y(), 1, 2);
      x.send_chord(window, {}, "Delete");
    }
    if (asks(tree_when(asks))) x.send_chord(window, {}, "Return");
    if (row(tree_when([&](const oxel::test::item_tree& t) { return row(t) == nullptr; })) == nullptr) return true;
  }
  return false;
}

// The "Projection Study" task mode of a project with "PJ Lux Max" 1500 (its
// floor grid and axes off), then Ctrl+L and Enter load the default project
// again, edited on disk first to open in Projection Study with 500. The heat
// chart's legend reads 0 to 1500 Lux in steps of 300, then 0 to 500 in steps
// of 100: its "0 Lux" stays, the second's "300 Lux" is the first's, and its
// "500 Lux" is the end of "1500 Lux". The slider "PJ Lux Max" (its tooltip)
// holds 1500, then 500.
// The legend's labels are drawn over the view, where nothing else may show:
// the "Live Scan" object draws the live scan's points, which (as the scan
// has made them by then or not) show through the labels in the study's grey;
// it is deleted first and the project saved without it.
void a_projection_study_project_shows_its_lux_range(oxel::test::x_window_client& x,
                                                    oxel::test::child_process& process, unsigned long window,
                                                    const std::string& project, const std::string& tree_file) {
  constexpr int editor_base = 120000000;
  const std::string saved = project + "/config/default_save.vrx";
  ASSERT_TRUE(delete_primitive_of_row(x, process, window, tree_file, "Live Scan"))
      << "Delete and Enter remove the \"Live Scan\" object";
  const std::string scan_label = "<label>\nLive Scan\n</label>";
  std::string text;
  for (int attempt = 0; attempt < 3 && (text.empty() || text.find(scan_label) != std::string::npos); ++attempt) {
    std::error_code ignored;
    fs::remove(saved, ignored);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process.collect(250);
    text = oxel::test::read_file(saved);
  }
  ASSERT_FALSE(text.empty()) << "Ctrl+S saves " << saved;
  ASSERT_EQ(text.find(scan_label), std::string::npos) << "the saved scene no longer holds the \"Live Scan\" object";
  const auto replace_value = [&](const std::string& open, const std::string& close, const std::string& value) {
    const std::size_t from = text.find(open);
    const std::size_t to = text.find(close, from);
    if (from == std::string::npos || to == std::string::npos) return false;
    text.replace(from + open.size(), to - from - open.size(), value);
    return true;
  };
  ASSERT_TRUE(replace_value("<task_mode>\n", "\n</task_mode>", "2"));
  ASSERT_TRUE(replace_value("<lmax> ", " </lmax>", "500"));
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 40 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  // The tooltip of "PJ Lux Max" once the pointer rests on it.
  const auto tooltip_of_slider = [](const oxel::test::item_tree& t) {
    for (const oxel::test::shown_item& it : t.items())
      if (it.label.rfind("PJ Lux Max\\n", 0) == 0) return it.label;
    return std::string();
  };
  std::vector<std::vector<std::string>> legends[2];
  for (int step = 0; step < 2; ++step) {
    const std::string lmax = step == 0 ? "1500" : "500";
    if (step == 0) {
      const oxel::test::item_tree modes = oxel::test::item_tree::read(tree_file);
      const oxel::test::shown_item* mode = modes.find(editor_base + 1111);
      ASSERT_NE(mode, nullptr) << "the \"Projection Study\" task mode";
      x.send_pointer(window, mode->area.centre_x(), mode->area.centre_y(), 1, 0);
      x.send_pointer(window, mode->area.centre_x(), mode->area.centre_y(), 1, 2);
    } else {
      std::ofstream(saved) << text;
      // The question before the load shows as a box of its own.
      const int without_question = oxel::test::item_tree::read(tree_file).top_level_count();
      x.send_chord(window, {"Control_L"}, "l");
      oxel::test::wait_until(process, 10000, [&] {
        return oxel::test::item_tree::read(tree_file).top_level_count() > without_question;
      });
      x.send_chord(window, {}, "Return");
    }
    // The chart shows in Projection Study; its labels once they changed
    // from the last load's and two looks agree.
    const oxel::test::item_tree shown =
        tree_when([&](const oxel::test::item_tree& t) { return t.find(editor_base + 2352) != nullptr; });
    const oxel::test::shown_item* chart = shown.find(editor_base + 2352);
    ASSERT_NE(chart, nullptr) << "the heat chart shows in Projection Study";
    const oxel::test::rectangle r = chart->area;
    const int bar_right = static_cast<int>(r.width * 0.33) + 3;
    std::vector<std::vector<std::string>> seen;
    for (int look = 0; look < 40; ++look) {
      process.collect(250);
      auto now = legend_labels(x.capture(r.x, r.y, r.width, r.height + 2), r.width, bar_right);
      if (now.size() == 6u && now == seen && (step == 0 || now != legends[0])) break;
      seen = std::move(now);
    }
    legends[step] = seen;
    // With VARELO_TEST_SHOTS, the screen the legend was last read from.
    if (const char* folder = std::getenv("VARELO_TEST_SHOTS"))
      x.write_ppm(std::string(folder) + "/lux_legend_" + std::to_string(step) + ".ppm", x.capture(0, 0, 1920, 1080),
                  1920, 1080);
    ASSERT_EQ(legends[step].size(), 6u) << "six labels beside the chart";
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);

    // "Options" opens the study's settings (and they stay open over the
    // next load); the pointer resting on "PJ Lux Max" shows its value.
    const oxel::test::shown_item* options = tree.find(editor_base + 2382);
    ASSERT_NE(options, nullptr) << "the Projection Study options";
    const oxel::test::rectangle icon = options->area;
    for (int attempt = 0; attempt < 3 && tree.find(editor_base + 2386) == nullptr; ++attempt) {
      x.send_pointer(window, icon.centre_x(), icon.centre_y(), 1, 0);
      x.send_pointer(window, icon.centre_x(), icon.centre_y(), 1, 2);
      tree = tree_when([&](const oxel::test::item_tree& t) { return t.find(editor_base + 2386) != nullptr; });
    }
    const oxel::test::shown_item* slider = tree.find(editor_base + 2386);
    ASSERT_NE(slider, nullptr) << "\"PJ Lux Max\" shows";
    x.send_pointer(window, r.centre_x(), r.centre_y(), 1, 1);
    x.send_pointer(window, slider->area.centre_x(), slider->area.centre_y(), 1, 1);
    const std::string tip = tooltip_of_slider(tree_when([&](const oxel::test::item_tree& t) {
      return tooltip_of_slider(t).rfind("PJ Lux Max\\nvalue : " + lmax + "\\n", 0) == 0;
    }));
    EXPECT_EQ(tip.rfind("PJ Lux Max\\nvalue : " + lmax + "\\n", 0), 0u) << tip;
  }
  EXPECT_EQ(legends[1][0], legends[0][0]) << "\"0 Lux\" at the blue end";
  EXPECT_EQ(legends[1][3], legends[0][1]) << "\"300 Lux\"";
  EXPECT_TRUE(ends_with_label(legends[0][5], legends[1][5])) << "\"500 Lux\" is the end of \"1500 Lux\"";
}

// The pictures of the auto-calibration state's stored acquisition, where the
// engine reads them: the synthetic camera, at 640 x 480 (a code cell several
// pixels wide), sees the unit box lit by the synthetic projector through the
// sliding pattern of 64 positions on 512 output pixels as the output draws
// it: a lit point shows the Gray bits of its projector cell, and a slide
// frame where a line 2.5 output pixels wide at s / 16 of every cell passes
// over it. The rest of the picture sees black in every frame.
void write_stored_slac_acquisition(const std::string& project, const std::string& state_id, std::int32_t projector_id) {
  namespace synthetic = oxel::test::slac_synthetic;
  oxel::structured_light::binary_code code;
  code.resolution_ = 64;
  code.max_iteration_ = oxel::structured_light::binary_code::bit_count_for(64);
  code.pattern_mode_ = 1;  // the sliding pattern the case picks
  code.total_resolution_ = 512;
  code.both_axes_ = true;
  const int bits = code.max_iteration_;
  const int slides = code.get_slide_count();
  const int per_axis = code.get_frame_count_per_axis();
  const int total = code.get_total_frame_count();
  const double size = code.total_resolution_;
  const double cell = size / code.resolution_;
  const synthetic::scene scene;
  const int w = 4 * synthetic::camera_width;
  const int h = 4 * synthetic::camera_height;
  std::vector<std::vector<std::uint8_t>> frames(static_cast<std::size_t>(total + 2),
                                                std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 3), 10));
  const auto gray_bit = [](int k, int i) { return (((i ^ (i >> 1)) >> k) & 1) != 0; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      synthetic::vector3 hit;
      synthetic::vector3 lit;
      const synthetic::vector3 ray = scene.camera_model.ray((x + 0.5) / w, (y + 0.5) / h);
      if (!scene.box.intersect_ray(scene.camera_model.position, ray, hit, 0.0) ||
          !scene.box.intersect_ray(scene.projector_model.position, hit - scene.projector_model.position, lit, 0.0) ||
          oxel::math::length(lit - hit) > 1e-6)
        continue;
      const synthetic::vector3 p = scene.projector_model.project(hit);
      // Output pixels; the decode's rows count from the projector's bottom.
      const double axis[2] = {p[0] * size, (1.0 - p[1]) * size};
      if (axis[0] < 0.0 || axis[0] >= size || axis[1] < 0.0 || axis[1] >= size) continue;
      const auto set = [&](int frame) {
        std::fill_n(&frames[static_cast<std::size_t>(frame)][static_cast<std::size_t>((y * w + x) * 3)], 3, 200);
      };
      for (int a = 0; a < 2; ++a) {
        const int c = static_cast<int>(axis[a] / cell);
        for (int k = 0; k < bits; ++k)
          if (gray_bit(k, c)) set(a * per_axis + k);
        // The slides whose line lies within 1.25 output pixels, round the cell.
        const double step = cell / slides;
        const double at = (axis[a] - c * cell) / step;
        const int first = static_cast<int>(std::ceil(at - 1.25 / step));
        const int last = static_cast<int>(std::floor(at + 1.25 / step));
        for (int s = first; s <= last; ++s) set(a * per_axis + bits + (s + slides) % slides);
      }
      set(total);
    }
  fs::create_directories(project + "/slac");
  for (int i = 0; i < total + 2; ++i)
    oxel::picture<3>::save_ppm(project + "/slac/slac_" + state_id + "_Cam_" + std::to_string(projector_id) + "_" +
                                   std::to_string(i) + ".ppm",
                               oxel::picture<3>(w, h, std::move(frames[static_cast<std::size_t>(i)])));
}

// The camera of the stored acquisition is calibrated on the cube, which is
// its view's reference object.
void the_camera_is_calibrated_on_the_cube(oxel::sg::primitive& camera, const oxel::sg::primitive& cube) {
  oxel::sg::view_control& seen = *camera.get_current_projector_key()->get_view(0);
  seen.get_calib_interface() = oxel::test::slac_synthetic::scene().camera;
  seen.set_prim_ref_id(cube.get_id());
}

// A projection saved in the project: its matrix, its centre, and the errors
// its view's calibration holds.
struct saved_projection {
  // The model name of the primitive whose block opened last before it:
  // the primitive of a key's view.
  std::string owner;
  oxel::math::matrix<4, 4, double> matrix;
  oxel::test::slac_synthetic::vector3 centre;
  double c_err = -1.0;
  double p_err = -1.0;
};

// The projections saved in the project (Ctrl+S). The save made before (the
// project and the windows beside it) is put back: the later steps load it.
std::vector<saved_projection> saved_projections(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                                unsigned long window, const std::string& project) {
  const std::string base = project + "/config/default_save";
  const std::string saved = base + ".vrx";
  std::vector<std::pair<std::string, std::string>> before;
  for (const char* extension : {".vrx", ".uuc", ".io"})
    if (fs::exists(base + extension)) before.emplace_back(base + extension, oxel::test::read_file(base + extension));
  fs::remove(saved);
  x.send_chord(window, {"Control_L"}, "s");
  // Written once its size holds over one look.
  std::uintmax_t size = 0;
  for (int look = 0; look < 40; ++look) {
    process.collect(250);
    std::error_code missing;
    const std::uintmax_t now = fs::file_size(saved, missing);
    if (!missing && now > 0 && now == size) break;
    size = missing ? 0 : now;
  }
  const std::string content = oxel::test::read_file(saved);
  for (const auto& [path, text] : before) std::ofstream(path) << text;
  std::vector<saved_projection> found;
  for (std::size_t at = content.find("<affine_matrix>"); at != std::string::npos;
       at = content.find("<affine_matrix>", at + 1)) {
    std::istringstream numbers(content.substr(at + 15, 400));
    saved_projection p;
    oxel::math::matrix<4, 4, double>& m = p.matrix;
    for (int k = 0; k < 16; ++k) numbers >> m.data()[k];
    if (!numbers) continue;
    // The centre: where the rows of x, y and w all vanish.
    const auto det = [&](int c0, int c1, int c2) {
      return m(0, c0) * (m(1, c1) * m(2, c2) - m(1, c2) * m(2, c1)) -
             m(0, c1) * (m(1, c0) * m(2, c2) - m(1, c2) * m(2, c0)) +
             m(0, c2) * (m(1, c0) * m(2, c1) - m(1, c1) * m(2, c0));
    };
    const double d = det(0, 1, 2);
    if (std::abs(d) < 1e-12) continue;
    p.centre = {-det(3, 1, 2) / d, -det(0, 3, 2) / d, -det(0, 1, 3) / d};
    const std::size_t primitive = content.rfind("<model_name>", at);
    if (primitive != std::string::npos) std::istringstream(content.substr(primitive + 12, 80)) >> p.owner;
    // The view's errors follow its matrices in its calibration's block.
    const std::size_t next = content.find("<affine_matrix>", at + 1);
    for (const auto& [tag, value] : {std::pair{std::string("<c_err>"), &p.c_err}, std::pair{std::string("<p_err>"), &p.p_err}}) {
      const std::size_t where = content.find(tag, at);
      if (where != std::string::npos && where < next) std::istringstream(content.substr(where + tag.size(), 40)) >> *value;
    }
    found.push_back(p);
  }
  return found;
}

// The distance from `truth` of the nearest centre of a projection saved in
// the project (Ctrl+S), 1e9 when none.
double nearest_saved_projection_centre(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                       unsigned long window, const std::string& project,
                                       const oxel::test::slac_synthetic::vector3& truth) {
  double nearest = 1e9;
  for (const saved_projection& p : saved_projections(x, process, window, project))
    nearest = std::min(nearest, oxel::math::length(p.centre - truth));
  return nearest;
}

// "Compute Calibration" and "Cancel Calibration" clicked back to back: the
// program takes both in one turn of its loop (the first click's problem build
// and decode keep that turn long), so the cancel reaches the job before the
// job's end runs here, and the report reads "Cancelled" where it read
// "Completed" after the last job. A turn that took only the first click lets
// the job end first: the pair is clicked again, a bounded number of times.
// The second press lies more than the double-click radius (32 px) below the
// first: closer, the program would take it as a double click.
void cancel_calibration_reports_cancelled(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                          unsigned long window, const std::string& tree_file, int slac_base) {
  const auto cancelled = [&](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* viewer = t.find(slac_base + 239);
    return viewer != nullptr && t.find_label("Cancelled", static_cast<int>(viewer - &t.items()[0])) != nullptr;
  };
  const oxel::test::item_tree shown = oxel::test::item_tree::read(tree_file);
  const oxel::test::shown_item* compute = shown.find(slac_base + 96, "Compute Calibration");
  const oxel::test::shown_item* cancel = shown.find(slac_base + 112, "Cancel Calibration");
  ASSERT_NE(compute, nullptr);
  ASSERT_NE(cancel, nullptr);
  ASSERT_FALSE(cancelled(shown)) << "the last job completed";
  const std::vector<std::pair<int, int>> clicks{{compute->area.centre_x(), compute->area.y + 2},
                                                {cancel->area.centre_x(), cancel->area.bottom() - 2}};
  bool held = false;
  for (int attempt = 0; attempt < 3 && !held; ++attempt) {
    x.send_clicks(window, clicks);
    for (int look = 0; look < 16 && !held; ++look) {
      process.collect(250);
      held = cancelled(oxel::test::item_tree::read(tree_file));
    }
  }
  EXPECT_TRUE(held) << "the report reads \"Cancelled\"";
}

// "3D Reconstruction" in the "Advanced" section of "SLAC Options" opens the
// "SLAC" window; its "Projector Calib" step's "Reload Slac Maps" decodes the
// stored acquisition; its "Camera Calib" step shows the Calibration section and
// the report's viewer; "Compute Calibration" then solves, on the runner's
// worker, what the past jobs kept (nothing in this project), and the
// viewer's status reads "Completed" once the job's end ran here.
void compute_calibration_reports_its_end(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                         unsigned long window, const std::string& project,
                                         const std::string& tree_file, int slac_base) {
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 24 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  const auto shows = [](int id) { return [id](const oxel::test::item_tree& t) { return t.find(id) != nullptr; }; };
  // A busy program may miss a click: clicked again only while `done` does not hold.
  const auto press = [&](const oxel::test::rectangle& r, bool twice,
                         const std::function<bool(const oxel::test::item_tree&)>& done) {
    bool held = false;
    for (int attempt = 0; attempt < 3 && !held; ++attempt) {
      if (twice) {
        x.send_double_click(window, r.x + 20, r.y + 5);
      } else {
        x.send_pointer(window, r.centre_x(), r.centre_y(), 1, 0);
        x.send_pointer(window, r.centre_x(), r.centre_y(), 1, 2);
      }
      held = done(tree_when(done));
    }
    return held;
  };
  oxel::test::item_tree shown = oxel::test::item_tree::read(tree_file);
  const oxel::test::shown_item* box = shown.find(slac_base, "SLAC Options");
  ASSERT_NE(box, nullptr);
  const oxel::test::shown_item* advanced =
      shown.find(oxel::oglui::invalid_id, "Advanced", static_cast<int>(box - &shown.items()[0]));
  ASSERT_NE(advanced, nullptr) << "the \"Advanced\" section";
  ASSERT_TRUE(press(advanced->area, true, shows(slac_base + 35))) << "\"Advanced\" unfolds";
  // The window and its "Initialize Data", which fills the state from the
  // scene state (the camera's view with the projector below it), then
  // "Projector Calib" and its "Reload Slac Maps", which decodes the state's
  // stored acquisition again (the console names the view and the output),
  // then the settings panel's icon that solves every projector again, then
  // "Camera Calib".
  const std::string decoded = "Decoding - Camera: 0 - Output: 0";
  const std::string solved = "successfully auto-calibrated";
  const auto printed = [&](const std::string& line) {
    return [&process, line](const oxel::test::item_tree&) { return process.output().find(line) != std::string::npos; };
  };
  for (const int id : {slac_base + 35, slac_base + 123, slac_base + 109, slac_base + 101, slac_base + 13,
                       slac_base + 110}) {
    shown = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* item = shown.find(id);
    ASSERT_NE(item, nullptr) << id - slac_base;
    if (id == slac_base + 123) {
      EXPECT_TRUE(press(item->area, false, printed("Initialize_Slac_Preset"))) << "the state is initialised";
      continue;
    }
    if (id == slac_base + 101) {
      EXPECT_TRUE(press(item->area, false, printed(decoded))) << "the stored acquisition is decoded";
      EXPECT_EQ(process.output().find("unable to find file : " + project + "/slac/"), std::string::npos)
          << "every stored picture is read";
      continue;
    }
    if (id == slac_base + 13) {
      EXPECT_TRUE(press(item->area, false, printed(solved))) << "the projector is solved from the decode";
      EXPECT_EQ(process.output().find("was unable to auto-calibrate"), std::string::npos);
      // The saved project holds a view whose projection's centre is the
      // synthetic projector's position (the projector stood 4 m away before).
      namespace synthetic = oxel::test::slac_synthetic;
      const synthetic::vector3 truth = synthetic::scene().projector_model.position;
      double nearest = 1e9;
      for (int attempt = 0; attempt < 3 && nearest > 1e8; ++attempt)
        nearest = nearest_saved_projection_centre(x, process, window, project, truth);
      EXPECT_LT(nearest, 0.02 * synthetic::scene_size) << "the saved projector stands where the decode puts it";
      continue;
    }
    const int next = id == slac_base + 35 ? slac_base + 110 : id == slac_base + 109 ? slac_base + 101 : slac_base + 96;
    ASSERT_TRUE(press(item->area, false, shows(next))) << "step " << id - slac_base << " shows " << next - slac_base;
  }
  const auto completed = [&](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* viewer = t.find(slac_base + 239);
    return viewer != nullptr && t.find_label("Completed", static_cast<int>(viewer - &t.items()[0])) != nullptr;
  };
  shown = oxel::test::item_tree::read(tree_file);
  const oxel::test::shown_item* compute = shown.find(slac_base + 96, "Compute Calibration");
  ASSERT_NE(compute, nullptr);
  EXPECT_TRUE(press(compute->area, false, completed)) << "the report reads \"Completed\"";
  cancel_calibration_reports_cancelled(x, process, window, tree_file, slac_base);
  // Ctrl+F4 closes the window under the pointer, which the next steps need out of the way.
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    x.send_chord(window, {"Control_L"}, "F4");
    closed = !tree_when([&](const oxel::test::item_tree& t) { return t.find(slac_base + 80) == nullptr; })
                  .find(slac_base + 80);
  }
  EXPECT_TRUE(closed) << "the \"SLAC\" window closes";
}

// The camera above the case's projector watches it through the first
// tracking camera's input (the program gives it slot 0 at start-up).
void link_to_the_first_tracking_camera(oxel::sg::primitive& camera) {
  if (auto* linked = dynamic_cast<oxel::sg::virtual_camera*>(&camera)) linked->set_linked_camera_data_id(0);
}

// A short run: each code frame taken once, 500 ms after it is shown. The
// simulated camera's picture follows the output through its own threads and
// the program's next frames; on two loaded cores, drawing two frames a
// second, 100 ms took pictures of the frame before.
void make_the_acquisition_quick(oxel::calibration::slac_preset& state) {
  state.cam_delay = 500;
  state.frame_exposure = 1;
}

// The projector whose output the camera above the case's projector watches:
// it stands at the camera's centre, turned a little and wider, so whatever
// surface it lights, the camera sees its output through one homography, and
// its whole picture lies inside that output.
oxel::test::slac_synthetic::pinhole watched_projector() {
  const oxel::test::slac_synthetic::scene scene;
  return {scene.camera_model.position, {0.05, -0.03, 0.0}, 0.92, 1.3};
}

// The homography from a pixel of the camera (width x height) to a pixel of
// the 1920 x 1080 output of `projector`, two devices sharing one centre; both
// with pixel centres at i + 0.5.
std::array<double, 9> camera_to_output_homography(const oxel::test::slac_synthetic::pinhole& camera, int width,
                                                  int height, const oxel::test::slac_synthetic::pinhole& projector) {
  using vec3 = oxel::test::slac_synthetic::vector3;
  // The ray of pixel (x, y, 1): the columns of `ray`.
  const vec3 ray[3] = {camera.right * (1.0 / (camera.focal * width)),
                       camera.down * (1.0 / (camera.focal * camera.aspect * height)),
                       camera.forward - camera.right * (0.5 / camera.focal) -
                           camera.down * (0.5 / (camera.focal * camera.aspect))};
  // The output pixel of a ray: the rows of `pixel`.
  const vec3 pixel[3] = {(projector.right * projector.focal + projector.forward * 0.5) * 1920.0,
                         (projector.down * (projector.focal * projector.aspect) + projector.forward * 0.5) * 1080.0,
                         projector.forward};
  std::array<double, 9> h{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) h[static_cast<std::size_t>(r * 3 + c)] = oxel::math::dot(pixel[r], ray[c]);
  for (double& v : h) v /= h[8];
  return h;
}

// The simulated camera of the machine, 160 x 120 unless given, is the
// calibrated camera of the scene; it sees the output of the projector of that id as
// `watched_projector` would cast it.
std::string watching_camera_script(const std::string& path, std::int32_t projector_id, int width = 160,
                                   int height = 120) {
  const std::array<double, 9> h = camera_to_output_homography(oxel::test::slac_synthetic::scene().camera_model, width,
                                                              height, watched_projector());
  std::ofstream script(path);
  script << "camera serial=1234 revision=21 width=" << width << " height=" << height << " output=" << projector_id
         << std::setprecision(17);
  for (std::size_t i = 0; i < h.size(); ++i) script << " h" << i << "=" << h[i];
  script << "\n";
  return "OXEL_SIMULATED_CAMERAS=" + path;
}

// The scene's camera is linked to the tracking camera already: the start-up
// scan adds none, and no report box opens over the work to take its keys.
void expect_no_camera_report(oxel::test::child_process& process, const std::string& tree_file) {
  const auto boxed = [&] { return oxel::test::item_tree::read(tree_file).find_label("Information Box") != nullptr; };
  for (int look = 0; look < 40 && !fs::exists(tree_file); ++look) process.collect(250);
  EXPECT_FALSE(boxed()) << "a report box opened though no camera was added";
}

// The number of changes between bright and dark along one line of a
// picture (threshold half of white), rows when `along_x`, else a column.
int level_changes(const oxel::picture<3>& picture, bool along_x) {
  const int n = along_x ? picture.width() : picture.height();
  int changes = 0;
  bool last = false;
  for (int i = 0; i < n; ++i) {
    const int x = along_x ? i : picture.width() / 2;
    const int y = along_x ? picture.height() / 2 : i;
    const bool bright = picture.data()[(static_cast<std::size_t>(y) * picture.width() + x) * 3] > 127;
    if (i > 0 && bright != last) ++changes;
    last = bright;
  }
  return changes;
}

double mean_level(const oxel::picture<3>& picture) {
  double sum = 0.0;
  for (std::size_t i = 0; i < picture.byte_count(); ++i) sum += picture.data()[i];
  return picture.byte_count() > 0 ? sum / static_cast<double>(picture.byte_count()) : 0.0;
}

// "Auto-Calibrate (Full)" in the device list's menu on the projector starts
// a run with the camera above it: while it runs the settings panel's run
// icon turns disabled; the camera, which watches the projector's output,
// gives the slac folder the T + 2 pictures of the Gaussian grid's sequence
// (64 code positions on both axes: T = 13), in the order the output showed
// them (each Gray bit halves the stripes of the one before, then the white
// and the black frame); after the run the icon is as before.
void auto_calibration_run_stores_the_camera_pictures(oxel::test::x_window_client& x,
                                                     oxel::test::child_process& process, unsigned long window,
                                                     const std::string& project, const std::string& tree_file,
                                                     int editor_base, std::int32_t projector_id) {
  const int slac_base = editor_base + 5000;
  const auto icon_patch = [&] {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* icon = tree.find(slac_base + 10);
    return icon != nullptr ? x.capture(icon->area.x, icon->area.y, icon->area.width, icon->area.height)
                           : std::vector<std::uint8_t>{};
  };
  const std::vector<std::uint8_t> idle_icon = icon_patch();
  ASSERT_FALSE(idle_icon.empty()) << "the settings panel's run icon";
  // The Gaussian grid (6 Gray bits per axis and the spot frame: T = 13) in
  // the settings panel's pattern combo, which hides "Total Resolution".
  const auto pick = [&](int px, int py) {
    x.send_pointer(window, px, py, 1, 0);
    x.send_pointer(window, px, py, 1, 2);
  };
  const auto grid_row = [&] {
    std::optional<oxel::test::shown_item> row;
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    if (const oxel::test::shown_item* it = tree.find_label("Gaussian Grid"); it != nullptr && it->id != slac_base + 29)
      row = *it;
    return row;
  };
  const auto grid_chosen = [&] { return oxel::test::item_tree::read(tree_file).find(slac_base + 23) == nullptr; };
  for (int attempt = 0; attempt < 4 && !grid_chosen(); ++attempt) {
    std::optional<oxel::test::shown_item> row = grid_row();
    if (!row) {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      const oxel::test::shown_item* combo = tree.find(slac_base + 29);
      ASSERT_NE(combo, nullptr) << "the pattern combo";
      pick(combo->area.centre_x(), combo->area.centre_y());
      for (int look = 0; look < 12 && !row; ++look) {
        process.collect(250);
        row = grid_row();
      }
    }
    if (row) pick(row->area.centre_x(), row->area.centre_y());
    for (int look = 0; look < 12 && !grid_chosen(); ++look) process.collect(250);
  }
  ASSERT_TRUE(grid_chosen()) << "the Gaussian grid is the pattern";
  std::error_code ignored;
  fs::remove_all(project + "/slac", ignored);
  const auto picture_path = [&](int i) {
    for (const auto& entry : fs::directory_iterator(project + "/slac", ignored)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.find("_Cam_" + std::to_string(projector_id) + "_" + std::to_string(i) + ".ppm") !=
                                 std::string::npos)
        return entry.path().string();
    }
    return std::string();
  };
  // The projector's row of the device list, its menu (right button) and
  // the menu's "Auto-Calibrate (Full)"; a click the window did not take is
  // given again.
  // What the console shows from here on.
  const std::size_t console_from = process.output().size();
  const auto printed = [&](const std::string& line) {
    return process.output().find(line, console_from) != std::string::npos;
  };
  const auto started = [&] { return printed("SLAC Start"); };
  for (int attempt = 0; attempt < 3 && !started(); ++attempt) {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* list = tree.find(editor_base + 1113);
    ASSERT_NE(list, nullptr) << "the device list";
    const oxel::test::shown_item* row = tree.find_label("Projector", tree.index_of(list));
    ASSERT_NE(row, nullptr) << "the projector's row";
    x.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 3, 0);
    x.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 3, 2);
    std::optional<oxel::test::shown_item> full;
    for (int look = 0; look < 12 && !full; ++look) {
      const oxel::test::item_tree menu = oxel::test::item_tree::read(tree_file);
      if (const oxel::test::shown_item* it = menu.find(editor_base + 2344, "Auto-Calibrate (Full)")) full = *it;
      else process.collect(250);
    }
    if (!full) continue;
    x.send_pointer(window, full->area.centre_x(), full->area.centre_y(), 1, 0);
    x.send_pointer(window, full->area.centre_x(), full->area.centre_y(), 1, 2);
    for (int look = 0; look < 12 && !started(); ++look) process.collect(250);
  }
  ASSERT_TRUE(started()) << "the run starts";
  bool disabled = false;
  for (int look = 0; look < 20 && !disabled; ++look) {
    disabled = icon_patch() != idle_icon;
    if (!disabled) process.collect(100);
  }
  EXPECT_TRUE(disabled) << "the run icon turns disabled while the run runs";
  constexpr int total = 13;
  const auto ended = [&] { return printed("Decoding - Camera: 0 - Output: 0"); };
  for (int look = 0; look < 240 && !(ended() && !picture_path(total + 1).empty()); ++look) process.collect(250);
  ASSERT_TRUE(ended()) << "the finished sequence is decoded";
  bool idle = false;
  for (int look = 0; look < 20 && !idle; ++look) {
    idle = icon_patch() == idle_icon;
    if (!idle) process.collect(250);
  }
  EXPECT_TRUE(idle) << "the run icon is enabled again after the run";
  std::vector<oxel::picture<3>> pictures;
  for (int i = 0; i < total + 2; ++i) {
    const std::string path = picture_path(i);
    oxel::picture<3> picture;
    EXPECT_TRUE(!path.empty() && oxel::picture<3>::load_ppm(path, picture)) << "picture " << i;
    pictures.push_back(picture);
  }
  EXPECT_TRUE(picture_path(total + 2).empty()) << "T + 2 pictures, no more";
  if (::testing::Test::HasFailure()) return;
  EXPECT_GT(mean_level(pictures[total]), 200.0) << "the white frame";
  EXPECT_LT(mean_level(pictures[total + 1]), 20.0) << "the black frame";
  // The Gray bits of each axis, 6 frames from the finest: the stripes across
  // the camera's middle line halve from frame to frame down to one change.
  constexpr int bits = 6;
  constexpr int per_axis = 6;
  for (int axis = 0; axis < 2; ++axis) {
    std::vector<int> changes;
    for (int k = 0; k < bits; ++k) changes.push_back(level_changes(pictures[axis * per_axis + k], axis == 0));
    for (int k = 1; k < bits; ++k)
      EXPECT_LT(changes[k], changes[k - 1]) << "axis " << axis << " bit " << k;
    EXPECT_EQ(changes[bits - 1], 1) << "axis " << axis << ": the coarsest bit splits the output once";
  }
}

// The run of the step before solves the projector from what the camera saw:
// the console reports it solved, and the saved project holds the
// projector's new calibration, with the error the console reported (mean
// reprojection error, normalised image units) below 2 / 1024, no pose
// correction, and a projection that casts the cube where `watched_projector`
// does.
void the_run_solves_the_projector_it_watched(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                             unsigned long window, const std::string& project) {
  namespace synthetic = oxel::test::slac_synthetic;
  const std::size_t from = process.output().rfind("SLAC Start");
  ASSERT_NE(from, std::string::npos) << "the run started";
  const auto line_after = [&](const std::string& text) {
    const std::size_t at = process.output().find(text, from);
    return at == std::string::npos ? std::string()
                                   : process.output().substr(at, process.output().find('\n', at) - at);
  };
  for (int look = 0; look < 40 && line_after("auto-calibrate").empty(); ++look) process.collect(250);
  const std::string reported = "successfully auto-calibrated. Projection Error : ";
  const std::string solved = line_after(reported);
  ASSERT_FALSE(solved.empty()) << "the run solves the projector: " << line_after("auto-calibrate");
  double error = -1.0;
  std::istringstream(solved.substr(reported.size())) >> error;
  EXPECT_GT(error, 0.0) << solved;
  EXPECT_LT(error, 2.0) << solved;
  std::vector<saved_projection> saved;
  for (int attempt = 0; attempt < 3 && saved.empty(); ++attempt) saved = saved_projections(x, process, window, project);
  const synthetic::pinhole truth = watched_projector();
  const saved_projection* nearest = nullptr;
  for (const saved_projection& p : saved)
    if (p.owner == "Projector" && (nearest == nullptr || oxel::math::length(p.centre - truth.position) <
                                                             oxel::math::length(nearest->centre - truth.position)))
      nearest = &p;
  ASSERT_NE(nearest, nullptr) << "the saved project holds the projector's views";
  EXPECT_NEAR(nearest->c_err * 1024.0, error, 1e-3) << "the saved view holds the reported error";
  EXPECT_EQ(nearest->p_err, 0.0) << "a solve leaves no pose correction";
  // The spots are found in a 240 x 180 picture, where a camera pixel is
  // 4.3 / 1024 of the width: the saved projection puts every rigid point of
  // the cube's lit faces within 8 / 1024 of where the true projector casts
  // it. The rays fix the centre across the view within 1 % of the scene's
  // size; along the view, depth trades against focal length over a cube
  // seen under 25 degrees, and 4 % of the distance is allowed.
  double worst = 0.0;
  for (const auto& point : synthetic::face_points()) {
    const synthetic::vector3 expected = truth.project(point.position);
    const synthetic::vector3 q = nearest->matrix.transform_point(point.position);
    worst = std::max(worst, std::hypot(q[0] / q[2] - expected[0], q[1] / q[2] - expected[1]));
  }
  EXPECT_LT(worst * 1024.0, 8.0) << "the saved projection casts the cube as the watched projector does";
  const synthetic::vector3 off = nearest->centre - truth.position;
  const double along = oxel::math::dot(off, truth.forward);
  const double across = oxel::math::length(off - truth.forward * along);
  EXPECT_LT(std::abs(along), 0.04 * oxel::math::length(truth.position)) << "centre off along the view";
  EXPECT_LT(across, 0.01 * synthetic::scene_size) << "centre off across the view";
}

// While the run watched the projector the tracking camera had the camera
// entry's pattern settings; the run's end gives it back its camera
// calibration settings, which the saved project's input devices then hold.
void the_run_gives_the_camera_back_its_calibration_settings(oxel::test::x_window_client& x,
                                                            oxel::test::child_process& process, unsigned long window,
                                                            const std::string& project) {
  const oxel::calibration::slac_preset_data entry;
  ASSERT_NE(entry.input_settings.video_mode, entry.output_settings.video_mode) << "the phases tell apart";
  ASSERT_NE(entry.input_settings.frame_rate, entry.output_settings.frame_rate);
  const std::string base = project + "/config/default_save";
  std::vector<std::pair<std::string, std::string>> before;
  for (const char* extension : {".vrx", ".uuc", ".io"})
    if (fs::exists(base + extension)) before.emplace_back(base + extension, oxel::test::read_file(base + extension));
  const std::string saved = base + ".io";
  const auto camera_settings = [&](oxel::device::optitrack_settings& settings) {
    const std::string io = oxel::test::read_file(saved);
    const std::size_t device = io.find("OptiTrack - 1234");
    const std::size_t section = device == std::string::npos ? device : io.find("<camera_settings>", device);
    if (section == std::string::npos) return false;
    std::istringstream in(io.substr(section + 17));
    settings = oxel::device::optitrack_settings();
    oxel::device::read_optitrack_settings(in, settings);
    return static_cast<bool>(in);
  };
  oxel::device::optitrack_settings settings;
  bool read = false;
  for (int attempt = 0; attempt < 3 && !read; ++attempt) {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !read; ++look) {
      process.collect(250);
      read = camera_settings(settings);
    }
  }
  for (const auto& [path, text] : before) std::ofstream(path) << text;
  ASSERT_TRUE(read) << "the saved project holds the tracking camera's settings";
  EXPECT_EQ(settings.mode, entry.input_settings.video_mode);
  EXPECT_EQ(settings.rate, entry.input_settings.frame_rate);
  EXPECT_EQ(settings.threshold, static_cast<float>(entry.input_settings.threshold));
  EXPECT_EQ(settings.exposure, static_cast<float>(entry.input_settings.exposure));
  EXPECT_EQ(settings.analyze, entry.input_settings.track_ostrels);
}

// The run's end opens the "SLAC" window on its report, which lists the
// solved projector; Ctrl+F4 over the window closes it, out of the next
// steps' way.
void the_run_report_lists_the_projector_and_closes(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                                   unsigned long window, const std::string& tree_file, int slac_base) {
  const auto listed = [&] {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (const oxel::test::shown_item& it : tree.items())
      if (it.label.rfind("Projector \"Projector\": ", 0) == 0 && it.label.find(" px, ") != std::string::npos)
        return true;
    return false;
  };
  bool shown = listed();
  for (int look = 0; look < 40 && !shown; ++look) {
    process.collect(250);
    shown = listed();
  }
  EXPECT_TRUE(shown) << "the report lists the solved projector";
  const auto slac_window = [&] {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* it = tree.find(slac_base + 80);
    return it != nullptr ? std::optional<oxel::test::shown_item>(*it) : std::nullopt;
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::optional<oxel::test::shown_item> open = slac_window();
    if (!open) break;
    x.send_pointer(window, open->area.x + 40, open->area.y + 6, 0, 1);
    x.send_chord(window, {"Control_L"}, "F4");
    for (int look = 0; look < 12 && slac_window(); ++look) process.collect(250);
  }
  EXPECT_FALSE(slac_window()) << "the \"SLAC\" window closes";
}

// "Reconstruction" picked as the settings panel's "apply calibration mode"
// makes the state multi-view; "3D Reconstruction" opens the SLAC window
// again, on the multi-view row of steps; the user takes the
// "Reconstruction" step and clicks "Compute Reconstruction". The run's
// stored pictures are decoded again and the camera's and the projector's
// correspondences triangulated: the models folder gets the OBJ file named
// after the scene state, a vertex line of three finite numbers per
// reconstructed point and no faces; the scene gets one primitive of that
// model (the project saved with Ctrl+S names it once); the window's
// reconstruction preview draws the points. Delete and Enter on the model's
// row of the primitive list remove it again, from the next save too.
void compute_reconstruction_exports_the_point_model(oxel::test::x_window_client& x,
                                                    oxel::test::child_process& process, unsigned long window,
                                                    const std::string& project, const std::string& tree_file,
                                                    int slac_base) {
  const auto tree_when = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 24 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  const auto shows = [](int id) { return [id](const oxel::test::item_tree& t) { return t.find(id) != nullptr; }; };
  const auto click = [&](const oxel::test::rectangle& r) {
    x.send_pointer(window, r.centre_x(), r.centre_y(), 1, 0);
    x.send_pointer(window, r.centre_x(), r.centre_y(), 1, 2);
  };
  // A busy program may miss a click: the item is clicked again while `done` does not hold.
  const auto press = [&](int id, const std::function<bool(const oxel::test::item_tree&)>& done) {
    bool held = done(oxel::test::item_tree::read(tree_file));
    for (int attempt = 0; attempt < 3 && !held; ++attempt) {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      const oxel::test::shown_item* item = tree.find(id);
      if (item == nullptr) break;
      click(item->area);
      held = done(tree_when(done));
    }
    return held;
  };
  const std::string saved = project + "/config/default_save.vrx";
  // The scene state's name, which names the model.
  const std::string state_text = oxel::test::read_file(saved);
  const std::size_t name_at = state_text.find("<ssk_name>\n");
  ASSERT_NE(name_at, std::string::npos) << "the saved project's scene state";
  const std::string state_name =
      state_text.substr(name_at + 11, state_text.find("\n</ssk_name>", name_at) - name_at - 11);
  const std::string model_name = state_name + ".obj";

  const auto multi_view = [&](const oxel::test::item_tree& t) {
    return t.find(slac_base + 64, "Reconstruction") != nullptr;
  };
  const auto row_of = [&](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* it = t.find_label("Reconstruction");
    return it != nullptr && it->id != slac_base + 64 ? it : nullptr;
  };
  for (int attempt = 0; attempt < 3 && !multi_view(oxel::test::item_tree::read(tree_file)); ++attempt) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    if (row_of(tree) == nullptr) {
      const oxel::test::shown_item* combo = tree.find(slac_base + 64);
      ASSERT_NE(combo, nullptr) << "the \"apply calibration mode\" combo";
      click(combo->area);
      tree = tree_when([&](const oxel::test::item_tree& t) { return row_of(t) != nullptr; });
    }
    if (const oxel::test::shown_item* row = row_of(tree)) click(row->area);
    tree_when(multi_view);
  }
  ASSERT_TRUE(multi_view(oxel::test::item_tree::read(tree_file))) << "the state reconstructs";
  ASSERT_TRUE(press(slac_base + 35, [&](const oxel::test::item_tree& t) {
    return t.find(slac_base + 80) != nullptr && t.find(slac_base + 131) != nullptr;
  })) << "\"3D Reconstruction\" opens the SLAC window on the multi-view steps";
  ASSERT_TRUE(press(slac_base + 111, shows(slac_base + 97))) << "the \"Reconstruction\" step";

  const oxel::test::item_tree opened = oxel::test::item_tree::read(tree_file);
  const oxel::test::shown_item* preview = opened.find(slac_base + 107, "Reconstruction Preview");
  ASSERT_NE(preview, nullptr) << "the reconstruction preview shows in the \"Reconstruction\" step";
  const oxel::test::rectangle view = preview->area;
  const std::vector<std::uint8_t> before = x.capture(view.x, view.y, view.width, view.height);
  const std::string models = project + "/models";
  const std::string obj = models + "/" + model_name;
  std::error_code ignored;
  fs::remove(obj, ignored);
  EXPECT_TRUE(press(slac_base + 97, [&](const oxel::test::item_tree&) { return fs::exists(obj); }))
      << "\"Compute Reconstruction\" writes " << obj;
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(models, ignored))
    if (entry.path().extension() == ".obj") written.push_back(entry.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{model_name}) << "one model file, named after the scene state";

  // The points: "v x y z" lines of finite numbers, spread out, no faces.
  std::istringstream lines(oxel::test::read_file(obj));
  std::string line;
  int vertices = 0, faces = 0, unreadable = 0;
  double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  while (std::getline(lines, line)) {
    if (line.rfind("f ", 0) == 0) ++faces;
    if (line.rfind("v ", 0) != 0) continue;
    ++vertices;
    std::istringstream numbers(line.substr(2));
    double p[3];
    if (!(numbers >> p[0] >> p[1] >> p[2]) || !std::isfinite(p[0] + p[1] + p[2])) {
      ++unreadable;
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], p[k]);
      high[k] = std::max(high[k], p[k]);
    }
  }
  EXPECT_GT(vertices, 100) << "the reconstructed points";
  EXPECT_LE(vertices, 10000) << "at most the points a reconstruction keeps";
  EXPECT_EQ(unreadable, 0) << "every vertex is three finite numbers";
  EXPECT_EQ(faces, 0) << "a point model";
  EXPECT_GT(std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]}), 0.1)
      << "the points spread over the surface";

  // The preview draws them: pixels change from the empty preview.
  int changed = 0;
  for (int look = 0; look < 12 && changed == 0; ++look) {
    process.collect(250);
    const std::vector<std::uint8_t> after = x.capture(view.x, view.y, view.width, view.height);
    for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) changed += after[i] != before[i] ? 1 : 0;
  }
  EXPECT_GT(changed, 0) << "the preview draws the model";

  // The project saved with Ctrl+S: how many primitives of the model it holds.
  const std::string tag = "<model_name>\n" + model_name + "\n</model_name>";
  const auto saved_primitives = [&](std::size_t wanted) {
    std::size_t primitives = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
      fs::remove(saved, ignored);
      x.send_chord(window, {"Control_L"}, "s");
      for (int look = 0; look < 40 && !fs::exists(saved); ++look) process.collect(250);
      const std::string content = oxel::test::read_file(saved);
      primitives = 0;
      for (std::size_t at = content.find(tag); at != std::string::npos; at = content.find(tag, at + 1)) ++primitives;
      if (primitives == wanted) break;
    }
    return primitives;
  };
  EXPECT_EQ(saved_primitives(1), 1u) << "the scene holds one primitive of " << model_name;
  // Ctrl+F4 closes the window under the pointer, out of the next steps' way.
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    x.send_chord(window, {"Control_L"}, "F4");
    closed = tree_when([&](const oxel::test::item_tree& t) { return t.find(slac_base + 80) == nullptr; })
                 .find(slac_base + 80) == nullptr;
  }
  EXPECT_TRUE(closed) << "the \"SLAC\" window closes";
  // Delete and Enter on the model's row remove it (the next steps study the
  // scene without it).
  EXPECT_TRUE(delete_primitive_of_row(x, process, window, tree_file, model_name))
      << "Delete and Enter remove the model's primitive";
  EXPECT_EQ(saved_primitives(0), 0u) << "the saved scene no longer holds it";
}

// The live structured-light scan of the case's output: the top layer shows
// the stripe patterns over the whole output, each held `frames_per_pattern`
// frames; below it (covered) a layer takes the tracking camera's picture,
// which watches that output, and a second instance of the effect decodes it
// and reconstructs the scene's points into the library model "rt_recon".
// The camera's picture lags the shown pattern by a few frames: the decoder
// takes each pattern's picture `live_scan_latency` frames after it shows.
constexpr int frames_per_pattern = 4;
constexpr int live_scan_latency = 3;
// The frames in which the scan takes a picture of each of its patterns
// anew: its sixteen stripe patterns (eight bits of code, each shown and
// inverted), each held frames_per_pattern frames, and the camera's lag.
constexpr int live_scan_cycle = 16 * frames_per_pattern + live_scan_latency;
std::vector<stack_step> live_scan_pattern_step() {
  using fx = oxel::media::fx::rt_slac_fx;
  return {{"rt_slac", {{fx::frame_skip_id, frames_per_pattern}, {fx::latency_id, live_scan_latency}}}};
}
void add_live_scan_layers(oxel::show::sequence& shown) {
  using fx = oxel::media::fx::rt_slac_fx;
  oxel::show::sub_sequence& root = *shown.sub_sequences.front();
  oxel::show::layer* camera = root.add_layer(false);
  auto picture = camera->create_container(camera->id, oxel::timing::time(0), oxel::show::clip_kind_input_device);
  picture->duration = oxel::timing::time(0);
  picture->state.ii = 0;
  const effect_layer scan = add_effect_layer(root, "rt_slac",
                                             {{fx::frame_skip_id, frames_per_pattern},
                                              {fx::latency_id, live_scan_latency},
                                              {fx::analysis_id, 1.0},
                                              {fx::reconstruction_id, 1.0}});
  ASSERT_NE(scan.clip, nullptr);
  scan.clip->state.fs1 = camera->id;
  // A small composition, drawn over the whole output.
  shown.set_screen_resolution(-1, 240, 135);
}

// The object that shows the live scan's model.
void add_live_scan_object(oxel::sg::scene_graph& scene) {
  oxel::sg::primitive* scan = scene.add_primitive("Object", nullptr);
  ASSERT_NE(scan, nullptr);
  scan->set_model_name(oxel::media::fx::rt_slac_fx::reconstruction_model, false);
  scan->set_label("Live Scan");
}

// The project's input slot 0 is the machine's tracking camera in the
// grayscale video mode: its frames carry the picture it sees (the object
// modes give the markers alone, drawn on black).
void the_tracking_camera_gives_its_picture(const std::string& project) {
  oxel::device::optitrack_settings grayscale;
  grayscale.mode = 1;
  std::ostringstream section;
  section << "<Input_Devices>\n<input_device_manager>\n<input_device>\n\t<index> 0 </index>\n\t<type> "
          << oxel::input_device::tracking_camera_kind << " </type>\n<name>\nOptiTrack - 1234\n</name>\n"
          << "<optitrack_v2>\n<camera_settings>\n";
  oxel::device::write_optitrack_settings(section, grayscale);
  section << "\n</camera_settings>\n</optitrack_v2>\n</input_device>\n"
          << "\t<next_generate_slot_id> 1 </next_generate_slot_id>\n</input_device_manager>\n</Input_Devices>\n";
  const std::string path = project + "/config/default_save.io";
  std::string io = fs::exists(path) ? oxel::test::read_file(path) : "\n<io_module_interface>\n</io_module_interface>\n";
  const std::size_t from = io.find("<Input_Devices>");
  if (from != std::string::npos) {
    const std::size_t to = io.find("</Input_Devices>", from);
    ASSERT_NE(to, std::string::npos) << io;
    io.erase(from, to + 16 - from);
    io.insert(from, section.str());
  } else {
    const std::size_t end = io.rfind("</io_module_interface>");
    ASSERT_NE(end, std::string::npos) << io;
    io.insert(end, section.str());
  }
  std::ofstream(path, std::ios::binary) << io;
}

// The live scan fills its model: "Export Model" from the row of the object
// that shows it writes the model's points, all finite. The camera's picture,
// decoded at the scan's 240 x 135 with every fourth pixel taken, gives
// 60 x 33 rays; those that see a decoded stripe and meet its light plane
// make the points. The scan makes its model again each frame: it is
// exported again (bounded) while it holds too few. The model exists only
// once the scan has taken a picture of each of its patterns, which a
// starved program (two frames a second) may not have done yet at the first
// export: the program then warns that the model is not loaded, and the
// Logs window the warning brings up covers the primitive list (and, left
// up, every click of the steps after this one). The Logs window is put away
// and the export tried again, bounded, until the scan has made its model.
void the_live_scan_fills_its_model(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                   unsigned long window, const std::string& project, const std::string& tree_file) {
  const auto click = [&](int px, int py, int button = 1) {
    x.send_pointer(window, px, py, button, 0);
    x.send_pointer(window, px, py, button, 2);
  };
  const auto wait_for = [&](const std::function<bool()>& done) {
    bool held = done();
    for (int look = 0; look < 60 && !held; ++look) {
      process.collect(100);
      held = done();
    }
    return held;
  };
  // A shown item of that label (a row of the primitive list when `row`).
  const auto item_at = [&](const std::string& label, bool row = false) {
    std::optional<oxel::test::rectangle> found;
    wait_for([&] {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      for (const oxel::test::shown_item& it : tree.items())
        if (it.label == label && (!row || (it.area.x < 100 && it.area.right() <= 300))) found = it.area;
      return found.has_value();
    });
    return found;
  };
  const auto dialog_open = [&] { return file_dialog_name_pixels(x, true) > 600; };
  // Alt+L puts a shown Logs window to the front, then hides it.
  const auto logs_shown = [&] { return oxel::test::item_tree::read(tree_file).find_label("Clear Logs") != nullptr; };
  const auto put_logs_away = [&] {
    for (int press = 0; press < 3 && logs_shown(); ++press) {
      x.send_chord(window, {"Alt_L"}, "l");
      wait_for([&] { return !logs_shown(); });
    }
  };
  const std::string not_made = "Export model: the model \"" +
                               std::string(oxel::media::fx::rt_slac_fx::reconstruction_model) +
                               "\" of Live Scan is not loaded";
  // The file dialog opens on the project's folder.
  const std::string file = project + "/scan.obj";
  std::string stage;
  const std::optional<oxel::test::rectangle> row = item_at("Live Scan", true);
  ASSERT_TRUE(row.has_value()) << "the live scan's object in the primitive list";
  const auto export_model = [&] {
    std::error_code ignored;
    fs::remove(file, ignored);
    // Tries the scan's missing model took, and those any other miss took.
    int too_early = 0;
    for (int attempt = 0; attempt - too_early < 3 && too_early < 12 && !fs::exists(file); ++attempt) {
      put_logs_away();
      const std::size_t console_from = process.output().size();
      // The row is selected (the export takes the selection), and its menu
      // opens at the pointer. The first attempt goes by the menu's layout,
      // seen drawn on the screen; later ones by the shown items.
      const int px = 40;
      const int py = row->centre_y();
      const oxel::test::rectangle laid_sub{px + 2, py + 46, 120, 16};
      const oxel::test::rectangle laid_entry{px + 126, py + 100, 120, 16};
      const auto look = [&](const oxel::test::rectangle& r) { return x.capture(r.x, r.y, r.width, r.height); };
      const auto drawn = [&](const oxel::test::rectangle& r) {
        const std::vector<std::uint8_t> before = look(r);
        return [&, r, before] {
          for (int tries = 0; tries < 30; ++tries) {
            if (look(r) != before) return true;
            process.collect(100);
          }
          return false;
        };
      };
      const auto menu_drawn = drawn(laid_sub);
      const auto entry_drawn = drawn(laid_entry);
      click(px, py);
      click(px, py, 3);
      stage += " attempt";
      std::optional<oxel::test::rectangle> sub;
      std::optional<oxel::test::rectangle> entry;
      if (attempt == 0) {
        if (menu_drawn()) sub = laid_sub;
        if (sub) x.send_pointer(window, sub->centre_x(), sub->centre_y(), 1, 1);
        if (sub && entry_drawn()) entry = laid_entry;
      } else {
        sub = item_at("Export");
        if (sub) x.send_pointer(window, sub->centre_x(), sub->centre_y(), 1, 1);
        if (sub) entry = item_at("Export Model");
      }
      if (sub) stage += " menu";
      if (entry) click(entry->centre_x(), entry->centre_y());
      if (!entry || !wait_for(dialog_open)) {
        x.send_chord(window, {}, "Escape");
        continue;
      }
      stage += " dialog";
      // The name, shown in its field, then "Export". The dialog takes keys
      // from the frame after the one that shows it.
      oxel::test::wait_for_input_taken(process);
      for (const char c : std::string("scan")) x.send_chord(window, {}, std::string(1, c));
      wait_for([&] { return file_dialog_name_pixels(x, false) > 60; });
      click(1125, 719);  // "Export"
      if (!wait_for([&] { return !dialog_open(); })) click(1246, 719);  // "Cancel"
      wait_for([&] { return fs::exists(file) || process.output().find(not_made, console_from) != std::string::npos; });
      if (!fs::exists(file) && process.output().find(not_made, console_from) != std::string::npos) {
        // The scan has not taken all its patterns yet: tried again.
        stage += " early";
        ++too_early;
      }
    }
    put_logs_away();
  };
  int points = 0;
  int finite = 0;
  for (int round = 0; round < 3 && points <= 100; ++round) {
    // A model with too few points came from pictures taken while the
    // camera's lag was off the scan's: the next export waits until the scan
    // has taken every pattern's picture again (bounded; a starved program
    // draws two frames a second).
    if (round > 0) {
      const bool retaken = oxel::test::wait_for_frames(process, oxel::test::frame_count_file_of(process),
                                                       live_scan_cycle, 60000);
      stage += retaken ? " retaken" : " not-retaken";
    }
    export_model();
    points = 0;
    finite = 0;
    std::istringstream lines(oxel::test::read_file(file));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string tag;
      double v[3] = {};
      if (!(fields >> tag) || tag != "v") continue;
      ++points;
      if (fields >> v[0] >> v[1] >> v[2] && std::isfinite(v[0] + v[1] + v[2])) ++finite;
    }
    stage += " points:" + std::to_string(points);
  }
  EXPECT_GT(points, 100) << "the model holds the scan's points (steps done:" << stage << ")";
  EXPECT_EQ(finite, points) << "every point is three finite numbers";
}

}  // namespace

// A projector view saved with twelve active correspondences of a known
// projection (pixels moved by a fixed 1/1024) and without its derived
// matrices is solved when the project loads: the project saved with Ctrl+S
// holds the solved flag and a projection that reprojects the points within
// 2/1024. In the Projector View a left drag then moves the current point's
// pixel under the pointer, Ctrl+Z puts it back and the Up key nudges it by
// 10/2048 of the image.
TEST_F(program, a_projector_view_with_correspondences_and_no_projection_is_solved_when_the_project_loads) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  using vec3 = oxel::math::vector<3, double>;
  const oxel::calibration::projection_model device(1.0, 1.2, 0.0, {0.02, -0.01}, {0.0, 0.0},
                                                   oxel::math::rotation_x(0.15) * oxel::math::rotation_y(-0.2),
                                                   {0.1, -0.05, 4.0});
  const oxel::math::matrix<4, 4, double> truth = (-device.get_projection_matrix()).to_matrix4();
  std::vector<vec3> points;
  for (int i = 0; i < 8; ++i) points.push_back({i & 1 ? 0.5 : -0.5, i & 2 ? 0.5 : -0.5, i & 4 ? 0.5 : -0.5});
  for (const vec3& p : {vec3{0.0, 0.0, 0.7}, vec3{0.3, -0.2, -0.6}, vec3{-0.4, 0.1, 0.2}, vec3{0.6, 0.6, 0.0}})
    points.push_back(p);
  std::vector<vec3> pixels;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const vec3 q = truth.transform_point(points[i]);
    const double shift = (i % 2 == 0 ? 1.0 : -1.0) / 1024.0;
    pixels.push_back({q[0] / q[2] + shift, q[1] / q[2] - shift * 0.5, 1.0});
  }
  std::int32_t slac_projector_id = -1;
  std::string scene_state_id;
  // The scene's screens would keep the root composition, the live scan's, from
  // rendering: the project renders it all the same (the static menu entry,
  // saved with it).
  constexpr int force_root_rendering = 23;
  oxel::config_singleton::set_static_menu_state(force_root_rendering, true);
  write_solid_colour_project(project(), {0.2, 0.6, 0.4}, live_scan_pattern_step(), std::nullopt, [&](oxel::sg::scene_graph& sg) {
    // The camera of the stored acquisition, the projector below it.
    oxel::sg::primitive* camera = sg.add_primitive("Camera", nullptr);
    ASSERT_NE(camera, nullptr);
    camera->set_label("Cam");
    link_to_the_first_tracking_camera(*camera);
    auto* projector = dynamic_cast<oxel::sg::projector*>(sg.add_primitive("Projector", camera));
    ASSERT_NE(projector, nullptr);
    projector->get_current_view_control().get_calib_interface().set_correspondences(
        points, pixels, std::vector<bool>(points.size(), true), false, false, false);
    // The editor opens in the Calibration task mode on this projector,
    // which looks at a cube about its points.
    sg.sg_ui_.task_mode = 1;
    sg.sg_ui_.selected_calibration_display_id = projector->get_id();
    // Its options panel on the calibration settings, the grid on.
    sg.sg_ui_.vcom = 1;
    sg.sg_ui_.cdo.display_grid = true;
    // The Projection Study's lux range, and a plain view behind its legend.
    sg.sg_ui_.pss.lmax = 1500;
    sg.sg_ui_.show_grid = false;
    sg.sg_ui_.show_axis = false;
    oxel::sg::primitive* cube = sg.add_primitive("Cube", nullptr);
    ASSERT_NE(cube, nullptr);
    the_camera_is_calibrated_on_the_cube(*camera, *cube);
    scene_state_id = std::to_string(sg.get_scene_presets().get_current_scene_preset()->id);
    add_live_scan_object(sg);
    // The device list's second row.
    ASSERT_NE(sg.add_primitive("LED Processor", nullptr), nullptr);
    // The view keeps the frame it was made with: once solved at load it is
    // drawn from the solved pose, which puts the cube in the middle of the
    // Projector View.
    // A window wide enough for the Projector View beside the left column.
    sg.sg_ui_.view_size = {1500, 900};
    // The auto-calibration's state, which its settings panel shows.
    oxel::calibration::slac_preset state;
    state.pattern_mode = 0;
    state.input_calib_mode = 3;
    state.calib_points_mode = 3;
    make_the_acquisition_quick(state);
    // The projector the camera watches shares its centre (the camera's
    // script maps its pixels by a homography): their rays meet at well
    // under the default 15 degrees, which would leave every reconstructed
    // point out.
    state.spws.min_ra = 0.0;
    // A stored acquisition of the projector by a camera view.
    state.slac_data_iter.emplace_back();
    state.slac_data_iter.back().name = "Cam";
    state.slac_data_iter.back().output_id_list = {
        oxel::calibration::slac_output("", projector->get_id(), -1, {1920, 1080}, true)};
    slac_projector_id = projector->get_id();
    oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->set_presets({state}, 0);
  }, false, add_live_scan_layers);
  oxel::config_singleton::set_static_menu_state(force_root_rendering, false);
  oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->set_presets({}, 0);
  if (HasFatalFailure()) return;
  write_stored_slac_acquisition(project(), scene_state_id, slac_projector_id);
  the_tracking_camera_gives_its_picture(project());
  if (HasFatalFailure()) return;
  // The view's block loses its projection and the matrices derived from it.
  const std::string saved = project() + "/config/default_save.vrx";
  std::string text;
  {
    std::ifstream in(saved);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t block = text.find("<points_3d_size> 12 </points_3d_size>");
  ASSERT_NE(block, std::string::npos);
  for (const std::string tag : {"affine_matrix", "affine_inverse_matrix", "gl_projection_matrix", "gl_modelview_matrix"}) {
    const std::size_t from = text.find("<" + tag + ">", block);
    const std::size_t to = text.find("</" + tag + ">", from);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << tag;
    text.erase(from, to + tag.size() + 3 - from);
  }
  std::ofstream(saved) << text;

  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  // A camera of 240 x 180: at 160 x 120 its pairs leave the pose uncertain by
  // ± 1.06 cm, past the solve's bound of 1 cm, and the run refuses it.
  environment_.push_back(watching_camera_script(folder_.file("watching_camera.txt"), slac_projector_id, 240, 180));
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  expect_no_camera_report(*process, tree_file);
  // The block of the saved view: solved, and its projection.
  bool solved = false;
  double worst = 1.0;
  double error = -1.0;
  for (int attempt = 0; attempt < 6 && !solved; ++attempt) {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    std::ifstream in(saved);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = content.find("<points_3d_size> 12 </points_3d_size>");
    const std::size_t affine = content.find("<affine_matrix>", at);
    const std::size_t flag = content.find("<is_3D>", at);
    if (at == std::string::npos || affine == std::string::npos || flag == std::string::npos) continue;
    std::istringstream numbers(content.substr(affine + 15));
    oxel::math::matrix<4, 4, double> projection;
    for (int k = 0; k < 16; ++k) numbers >> projection.data()[k];
    solved = content.compare(flag, 11, "<is_3D> 1 <") == 0 && static_cast<bool>(numbers);
    const std::size_t c_err = content.find("<c_err>", at);
    if (c_err != std::string::npos) std::istringstream(content.substr(c_err + 7)) >> error;
    worst = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const vec3 q = projection.transform_point(points[i]);
      worst = std::max(worst, std::hypot(q[0] / q[2] - pixels[i][0], q[1] / q[2] - pixels[i][1]));
    }
  }
  EXPECT_TRUE(solved) << "the saved view is solved";
  EXPECT_LT(worst, 2.0 / 1024.0) << "its projection reprojects the points";
  // By now the scan has found the camera and run the creation.
  expect_no_camera_report(*process, tree_file);
  // The Projector View's legend reads the solved view's error x 1024.
  ASSERT_GT(error, 0.0) << "the saved view holds its calibration error";
  char expected[64];
  std::snprintf(expected, sizeof expected, "Calib error : %.2f", error * 1024.0);
  EXPECT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
  for (int look = 0; look < 80 && tree.find_label(expected) == nullptr; ++look) {
    process->collect(250);
    tree = oxel::test::item_tree::read(tree_file);
  }
  EXPECT_NE(tree.find_label(expected), nullptr) << "the legend shows \"" << expected << "\"";
  // The Calibration options stand open on the calibration settings; of
  // their toggles "Display Grid" looks as "Display Cross" (on by default)
  // does, not as "Display Ident" (off).
  constexpr int editor_base = 120000000;
  const oxel::test::shown_item* calibration_options = tree.find(editor_base + 1116);
  ASSERT_NE(calibration_options, nullptr) << "the Calibration options panel shows";
  EXPECT_NE(tree.find(editor_base + 1120), nullptr) << "with the calibration settings open";
  EXPECT_EQ(tree.find(editor_base + 2703), nullptr) << "the Modeling options hide";
  const auto toggle_patch = [&](int offset) {
    const oxel::test::shown_item* toggle = tree.find(editor_base + offset);
    if (toggle == nullptr) return std::vector<std::uint8_t>{};
    return x.capture(toggle->area.x + 2, toggle->area.y + 2, 4, 4);
  };
  const std::vector<std::uint8_t> grid = toggle_patch(1117);
  ASSERT_FALSE(grid.empty()) << "Display Grid shows";
  EXPECT_EQ(grid, toggle_patch(1152)) << "Display Grid is on";
  EXPECT_NE(grid, toggle_patch(2368)) << "Display Grid is not drawn as an off toggle";
  // The Projector View beside it: the view area (its overlay's place) shows
  // the cube as the projector sees it over the calibration background; "Orientation" and
  // "Twister" stand in the tool column right of it, "Input Tools" (for
  // cameras) is hidden; the legend's swatch takes the colour of the error on
  // its scale.
  const oxel::test::shown_item* overlay = tree.find_label("Overlay");
  ASSERT_NE(overlay, nullptr) << "the Projector View's view area";
  const oxel::test::rectangle view = overlay->area;
  // The picture keeps the projector's 16:9 in the middle of the view's area.
  const oxel::test::shown_item* view_area = tree.find(editor_base + 54);
  ASSERT_NE(view_area, nullptr) << "the Projector View's area";
  EXPECT_GE(view_area->area.width, 440);
  EXPECT_GE(view_area->area.height, 342);
  EXPECT_GE(view.width, 440);
  EXPECT_NEAR(static_cast<double>(view.width) / view.height, 16.0 / 9.0, 0.03);
  EXPECT_NEAR(view.centre_y(), view_area->area.centre_y(), 2);
  for (const char* tool : {"Orientation", "Twister"}) {
    const oxel::test::shown_item* shown = tree.find_label(tool);
    ASSERT_NE(shown, nullptr) << tool;
    EXPECT_GE(shown->area.x, view.right()) << tool << " right of the view";
  }
  EXPECT_EQ(tree.find_label("Input Tools"), nullptr) << "no input tools for a projector";
  const std::vector<std::uint8_t> shot = x.capture(view.x, view.y, view.width, view.height);
  ASSERT_EQ(shot.size(), static_cast<std::size_t>(view.width * view.height * 3));
  int background = 0;
  int cube = 0;
  // Below the legend and the toggles along the top.
  for (int py = 40; py < view.height - 10; ++py)
    for (int px = 10; px < view.width - 10; ++px) {
      const std::uint8_t* c = &shot[static_cast<std::size_t>((py * view.width + px) * 3)];
      if (c[0] > 200 && c[1] < 60 && c[2] < 60) ++background;
      // The lines of the cube, which the projection puts in the middle.
      else if (std::abs(px - view.width / 2) < view.width / 4 && std::abs(py - view.height / 2) < view.height / 4)
        ++cube;
    }
  EXPECT_GT(background, view.width * view.height / 4) << "the calibration background fills the view";
  EXPECT_GT(cube, 200) << "the cube's lines in the middle of the view";
  const oxel::test::shown_item* label = tree.find_label(expected);
  const oxel::test::shown_item* legend_row = label != nullptr ? tree.parent_of(*label) : nullptr;
  const oxel::test::shown_item* swatch = nullptr;
  for (const oxel::test::shown_item& it : tree.items())
    if (legend_row != nullptr && tree.parent_of(it) == legend_row && &it != label) swatch = &it;
  ASSERT_NE(swatch, nullptr) << "the swatch beside the legend's first row";
  const std::vector<std::uint8_t> colour = x.capture(swatch->area.centre_x(), swatch->area.centre_y(), 1, 1);
  ASSERT_EQ(colour.size(), 3u);
  // Green (0, 1, 0) through yellow at 1 to red at 2.
  const double v = std::clamp(error * 1024.0, 0.0, 2.0);
  EXPECT_NEAR(colour[0], std::min(v, 1.0) * 255.0, 12.0) << "error x 1024 = " << v;
  EXPECT_NEAR(colour[1], std::min(2.0 - v, 1.0) * 255.0, 12.0) << "error x 1024 = " << v;
  EXPECT_LT(colour[2], 15);

  // Calibrating with the mouse: a left drag over the view moves the current
  // point's pixel to where the pointer ends, in image units of the view.
  // The saved view's current point and its pixel, after each Ctrl+S.
  const auto saved_pixel = [&](vec3& pixel) {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    std::ifstream in(saved);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = content.find("<points_3d_size> 12 </points_3d_size>");
    const std::size_t current = content.find("<current_point>", at);
    const std::size_t list = content.find("<pixels_list>", at);
    if (at == std::string::npos || current == std::string::npos || list == std::string::npos) return false;
    int index = -1;
    std::istringstream(content.substr(current + 15)) >> index;
    std::istringstream numbers(content.substr(list + 13));
    for (int i = 0; i <= index; ++i) numbers >> pixel[0] >> pixel[1] >> pixel[2];
    return index >= 0 && static_cast<bool>(numbers);
  };
  vec3 original{0.0, 0.0, 0.0};
  ASSERT_TRUE(saved_pixel(original)) << "the saved view names its current point";
  // The view keeps only the pointer's place of a move handled within 16 ms
  // of the event it handled before, and a release moves nothing: a starved
  // program that reads a drag's moves in one turn takes the first alone. So
  // each move goes once the one before was taken, and 20 ms after that.
  const auto drag_to = [&](int px, int py) {
    x.send_pointer(window, px, py, 1, 1);
    const bool taken = oxel::test::wait_for_input_taken(*process);
    const auto since = std::chrono::steady_clock::now();
    oxel::test::wait_until(*process, 1000, [&] {
      return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(20);
    });
    return taken;
  };
  const int from_x = view.centre_x(), from_y = view.centre_y();
  const int to_x = from_x + 40, to_y = from_y + 30;
  x.send_pointer(window, from_x, from_y, 1, 0);
  ASSERT_TRUE(drag_to(from_x + 20, from_y + 15)) << "the program takes the drag's first move";
  ASSERT_TRUE(drag_to(to_x, to_y)) << "the program takes the drag's last move";
  x.send_pointer(window, to_x, to_y, 1, 2);
  const vec3 wanted{static_cast<double>(to_x - view.x) / view.width, static_cast<double>(to_y - view.y) / view.height,
                    1.0};
  vec3 dragged{0.0, 0.0, 0.0};
  for (int attempt = 0; attempt < 8 && (!saved_pixel(dragged) || std::abs(dragged[0] - wanted[0]) > 3.0 / view.width);
       ++attempt)
    process->collect(250);
  EXPECT_NEAR(dragged[0], wanted[0], 3.0 / view.width) << "the pixel follows the pointer";
  EXPECT_NEAR(dragged[1], wanted[1], 3.0 / view.height);
  // Ctrl+Z gives the press's view back: the pixel where it was.
  x.send_chord(window, {"Control_L"}, "z");
  vec3 undone{0.0, 0.0, 0.0};
  for (int attempt = 0; attempt < 8 && (!saved_pixel(undone) || std::abs(undone[0] - original[0]) > 1e-5); ++attempt)
    process->collect(250);
  EXPECT_NEAR(undone[0], original[0], 1e-5) << "undo restores the pixel";
  EXPECT_NEAR(undone[1], original[1], 1e-5);
  // The arrow key up nudges it by 10/2048 of the image.
  x.send_pointer(window, from_x, from_y, 1, 1);
  x.send_chord(window, {}, "Up");
  vec3 nudged{0.0, 0.0, 0.0};
  for (int attempt = 0; attempt < 8 && (!saved_pixel(nudged) || std::abs(nudged[1] - original[1]) < 1e-5); ++attempt)
    process->collect(250);
  EXPECT_NEAR(nudged[1] - original[1], -10.0 / 2048.0, 1e-5) << "the Up key moves the pixel up";
  EXPECT_NEAR(nudged[0], original[0], 1e-5);

  // "Home" takes the previous display of the device list: the camera above
  // the projector (its input tools show), then, wrapping to the last row, the
  // LED processor, whose one quad fills the view. Its right edge dragged 100
  // pixels to the left saves a narrower quad.
  x.send_chord(window, {}, "Home");
  bool camera_shown = false;
  for (int look = 0; look < 40 && !camera_shown; ++look) {
    process->collect(250);
    camera_shown = oxel::test::item_tree::read(tree_file).find_label("Input Tools") != nullptr;
  }
  ASSERT_TRUE(camera_shown) << "the camera is the display";
  x.send_chord(window, {}, "Home");
  bool led_shown = false;
  for (int look = 0; look < 40 && !led_shown; ++look) {
    process->collect(250);
    led_shown = oxel::test::item_tree::read(tree_file).find_label("LED Options") != nullptr;
  }
  ASSERT_TRUE(led_shown) << "the LED processor is the display";
  const int edge_x = view.right() - 2;
  x.send_pointer(window, edge_x, from_y, 1, 0);
  for (const int step : {30, 70, 100}) ASSERT_TRUE(drag_to(edge_x - step, from_y)) << "step " << step;
  x.send_pointer(window, edge_x - 100, from_y, 1, 2);
  const auto saved_quad_width = [&](double& width) {
    fs::remove(saved);
    x.send_chord(window, {"Control_L"}, "s");
    for (int look = 0; look < 40 && !fs::exists(saved); ++look) process->collect(250);
    std::ifstream in(saved);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t quad = content.find("<lpq>");
    const std::size_t size = content.find("<dst_size>", quad);
    if (quad == std::string::npos || size == std::string::npos) return false;
    return static_cast<bool>(std::istringstream(content.substr(size + 10)) >> width);
  };
  const double narrower = 1.0 - 100.0 / view.width;
  double quad_width = 0.0;
  for (int attempt = 0; attempt < 8 && (!saved_quad_width(quad_width) || std::abs(quad_width - narrower) > 3.0 / view.width);
       ++attempt)
    process->collect(250);
  EXPECT_NEAR(quad_width, narrower, 3.0 / view.width) << "the quad's right edge followed the pointer";

  // The SLAC icon of the Calibration options opens "SLAC Options" with the
  // auto-calibration's settings panel, its sections folded, the main panel
  // built but hidden.
  constexpr int slac_base = editor_base + 5000;
  const auto tree_shows = [&](const std::function<bool(const oxel::test::item_tree&)>& done) {
    for (int look = 0; look < 24; ++look) {
      if (done(oxel::test::item_tree::read(tree_file))) return true;
      process->collect(250);
    }
    return false;
  };
  oxel::test::item_tree shown;
  ASSERT_TRUE(tree_shows([&](const oxel::test::item_tree& t) { return t.find(editor_base + 2326) != nullptr; }))
      << "the SLAC icon";
  shown = oxel::test::item_tree::read(tree_file);
  const oxel::test::shown_item slac_icon = *shown.find(editor_base + 2326);
  // A busy program may miss a click: clicked again only while the page is not shown.
  bool page_shown = false;
  for (int attempt = 0; attempt < 3 && !page_shown; ++attempt) {
    x.send_pointer(window, slac_icon.area.centre_x(), slac_icon.area.centre_y(), 1, 0);
    x.send_pointer(window, slac_icon.area.centre_x(), slac_icon.area.centre_y(), 1, 2);
    page_shown = tree_shows([&](const oxel::test::item_tree& t) { return t.find(slac_base + 63) != nullptr; });
  }
  ASSERT_TRUE(page_shown) << "\"Calibrate Cameras\" in SLAC Options";
  shown = oxel::test::item_tree::read(tree_file);
  const oxel::test::shown_item* box = shown.find(slac_base, "SLAC Options");
  ASSERT_NE(box, nullptr);
  for (const int icon : {10, 12, 13}) EXPECT_NE(shown.find(slac_base + icon), nullptr) << "icon " << icon;
  EXPECT_EQ(shown.find(slac_base + 29), nullptr) << "\"Options\" starts folded";
  EXPECT_EQ(shown.find(slac_base + 64), nullptr) << "\"Advanced\" starts folded";
  EXPECT_EQ(shown.find(slac_base + 80), nullptr) << "the SLAC window stays hidden";
  const oxel::test::shown_item* options = shown.find(oxel::oglui::invalid_id, "Options", static_cast<int>(box - &shown.items()[0]));
  ASSERT_NE(options, nullptr) << "the \"Options\" section";
  // Unfolded (a double click on its bar), it shows the state's modes.
  const oxel::test::shown_item options_bar = *options;
  bool unfolded = false;
  for (int attempt = 0; attempt < 3 && !unfolded; ++attempt) {
    x.send_double_click(window, options_bar.area.x + 20, options_bar.area.y + 5);
    unfolded = tree_shows([&](const oxel::test::item_tree& t) { return t.find(slac_base + 29) != nullptr; });
  }
  ASSERT_TRUE(unfolded) << "\"Options\" unfolds";
  shown = oxel::test::item_tree::read(tree_file);
  EXPECT_NE(shown.find(slac_base + 29, "Gaussian Grid"), nullptr) << "pattern mode 0";
  EXPECT_NE(shown.find(slac_base + 68, "Ostrels + Retro-NIR"), nullptr) << "camera calibration mode 3";
  EXPECT_NE(shown.find(slac_base + 26, "Grid Points"), nullptr) << "marker mode 3";
  EXPECT_NE(shown.find(slac_base + 22), nullptr) << "\"Code Resolution\" shows outside Gray Inverted";
  EXPECT_EQ(shown.find(slac_base + 23), nullptr) << "\"Total Resolution\" only for the sliding pattern";
  // "Sliding Pattern" picked in that combo goes through the editor to the
  // engine, whose refresh then shows "Total Resolution".
  const oxel::test::shown_item* mode_combo = shown.find(slac_base + 29);
  ASSERT_NE(mode_combo, nullptr);
  const oxel::test::shown_item pattern_combo = *mode_combo;
  const auto click_at = [&](int px, int py) {
    x.send_pointer(window, px, py, 1, 0);
    x.send_pointer(window, px, py, 1, 2);
  };
  std::optional<oxel::test::shown_item> sliding_row;
  const auto row_shown = [&](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* it = t.find_label("Sliding Pattern");
    if (it == nullptr || it->id == slac_base + 29) return false;
    sliding_row = *it;
    return true;
  };
  bool sliding = false;
  for (int attempt = 0; attempt < 4 && !sliding; ++attempt) {
    // A drop-down still open from a click taken late is used as it is.
    sliding_row.reset();
    if (!row_shown(oxel::test::item_tree::read(tree_file))) {
      click_at(pattern_combo.area.centre_x(), pattern_combo.area.centre_y());
      tree_shows(row_shown);
    }
    if (sliding_row) click_at(sliding_row->area.centre_x(), sliding_row->area.centre_y());
    sliding = tree_shows([&](const oxel::test::item_tree& t) { return t.find(slac_base + 23) != nullptr; });
  }
  EXPECT_TRUE(sliding) << "the sliding pattern shows \"Total Resolution\"";
  the_live_scan_fills_its_model(x, *process, window, project(), tree_file);
  compute_calibration_reports_its_end(x, *process, window, project(), tree_file, slac_base);
  auto_calibration_run_stores_the_camera_pictures(x, *process, window, project(), tree_file, editor_base,
                                                  slac_projector_id);
  the_run_solves_the_projector_it_watched(x, *process, window, project());
  the_run_gives_the_camera_back_its_calibration_settings(x, *process, window, project());
  the_run_report_lists_the_projector_and_closes(x, *process, window, tree_file, slac_base);
  compute_reconstruction_exports_the_point_model(x, *process, window, project(), tree_file, slac_base);
  a_projection_study_project_shows_its_lux_range(x, *process, window, project(), tree_file);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

// Without a camera, "Auto-Calibrate (Full)" in the Projector View's device
// list starts nothing and says why in one box: the projector has no camera
// above it, and the scene none at all.
TEST_F(program, auto_calibrate_without_a_camera_says_why) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  constexpr int editor_base = 120000000;
  write_solid_colour_project(project(), {0.2, 0.6, 0.4}, {}, std::nullopt, [&](oxel::sg::scene_graph& sg) {
    auto* projector = dynamic_cast<oxel::sg::projector*>(sg.add_primitive("Projector", nullptr));
    ASSERT_NE(projector, nullptr);
    sg.sg_ui_.task_mode = 1;
    sg.sg_ui_.selected_calibration_display_id = projector->get_id();
    sg.sg_ui_.view_size = {1500, 900};
  });
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  const std::string why =
      "Auto-Calibrate: nothing was started.\\nCould not auto-calibrate projector \"Projector\", no parent "
      "specified.\\nThe scene has no camera. A projector is calibrated through the camera it is the child of: add "
      "the tracking cameras to the scene (a machine without one can simulate it, see the README), then make each "
      "projector a child of the camera that sees its output.";
  const auto said = [&] { return oxel::test::item_tree::read(tree_file).find_label(why) != nullptr; };
  // The projector's row, its menu (right button) and the menu's entry; a
  // click the window did not take is given again.
  for (int attempt = 0; attempt < 3 && !said(); ++attempt) {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* list = tree.find(editor_base + 1113);
    ASSERT_NE(list, nullptr) << "the device list";
    const oxel::test::shown_item* row = tree.find_label("Projector", tree.index_of(list));
    ASSERT_NE(row, nullptr) << "the projector's row";
    x.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 3, 0);
    x.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 3, 2);
    std::optional<oxel::test::shown_item> full;
    for (int look = 0; look < 12 && !full; ++look) {
      const oxel::test::item_tree menu = oxel::test::item_tree::read(tree_file);
      if (const oxel::test::shown_item* it = menu.find(editor_base + 2344, "Auto-Calibrate (Full)")) full = *it;
      else process->collect(250);
    }
    if (!full) continue;
    x.send_pointer(window, full->area.centre_x(), full->area.centre_y(), 1, 0);
    x.send_pointer(window, full->area.centre_x(), full->area.centre_y(), 1, 2);
    for (int look = 0; look < 12 && !said(); ++look) process->collect(250);
  }
  EXPECT_TRUE(said()) << "the box says why nothing started";
  EXPECT_EQ(process->output().find("SLAC Start"), std::string::npos) << "no run started";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

namespace {

// The angle in degrees between two directions, the sign of either left out
// (an axis of a decomposed projection may come out negated).
double axis_angle_degrees(const oxel::test::slac_synthetic::vector3& a, const oxel::test::slac_synthetic::vector3& b) {
  const double c = std::abs(oxel::math::dot(a, b)) / (oxel::math::length(a) * oxel::math::length(b));
  return std::acos(std::min(c, 1.0)) * 180.0 / 3.14159265358979323846;
}

// A scene of the tracking camera "Cam" with the projector as its child and
// the cube, on which the camera is calibrated; with `referenced` the cube is
// the reference object of the camera's view. The editor opens in the
// Calibration task mode; the auto-calibration's state takes the Gaussian
// grid, each frame once, 500 ms after it shows. Gives the projector's id.
std::int32_t write_watched_projector_project(const std::string& project, bool referenced) {
  std::int32_t projector_id = -1;
  write_solid_colour_project(project, {0.2, 0.6, 0.4}, {}, std::nullopt, [&](oxel::sg::scene_graph& sg) {
    oxel::sg::primitive* camera = sg.add_primitive("Camera", nullptr);
    ASSERT_NE(camera, nullptr);
    camera->set_label("Cam");
    link_to_the_first_tracking_camera(*camera);
    auto* projector = dynamic_cast<oxel::sg::projector*>(sg.add_primitive("Projector", camera));
    ASSERT_NE(projector, nullptr);
    projector_id = projector->get_id();
    oxel::sg::primitive* cube = sg.add_primitive("Cube", nullptr);
    ASSERT_NE(cube, nullptr);
    the_camera_is_calibrated_on_the_cube(*camera, *cube);
    if (!referenced) camera->get_current_projector_key()->get_view(0)->set_prim_ref_id(-1);
    sg.sg_ui_.task_mode = 1;
    sg.sg_ui_.selected_calibration_display_id = projector->get_id();
    // Its options panel on the calibration settings, with their SLAC icon.
    sg.sg_ui_.vcom = 1;
    sg.sg_ui_.view_size = {1500, 900};
    oxel::calibration::slac_preset state;
    state.pattern_mode = 0;
    state.input_calib_mode = 3;
    state.calib_points_mode = 3;
    make_the_acquisition_quick(state);
    // The projector shares the camera's centre: their rays meet at no angle.
    state.spws.min_ra = 0.0;
    oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->set_presets({state}, 0);
  });
  oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->set_presets({}, 0);
  return projector_id;
}

// The projector's row of the device list, its menu (right button) and the
// menu's "Auto-Calibrate (Full)", given again while `done` does not hold.
void click_auto_calibrate_full(oxel::test::x_window_client& x, oxel::test::child_process& process,
                               unsigned long window, const std::string& tree_file,
                               const std::function<bool()>& done) {
  constexpr int editor_base = 120000000;
  for (int attempt = 0; attempt < 3 && !done(); ++attempt) {
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* list = tree.find(editor_base + 1113);
    ASSERT_NE(list, nullptr) << "the device list";
    const oxel::test::shown_item* row = tree.find_label("Projector", tree.index_of(list));
    ASSERT_NE(row, nullptr) << "the projector's row";
    x.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 3, 0);
    x.send_pointer(window, row->area.centre_x(), row->area.centre_y(), 3, 2);
    std::optional<oxel::test::shown_item> full;
    for (int look = 0; look < 12 && !full; ++look) {
      const oxel::test::item_tree menu = oxel::test::item_tree::read(tree_file);
      if (const oxel::test::shown_item* it = menu.find(editor_base + 2344, "Auto-Calibrate (Full)")) full = *it;
      else process.collect(250);
    }
    if (!full) continue;
    x.send_pointer(window, full->area.centre_x(), full->area.centre_y(), 1, 0);
    x.send_pointer(window, full->area.centre_x(), full->area.centre_y(), 1, 2);
    for (int look = 0; look < 12 && !done(); ++look) process.collect(250);
  }
}

// The first shown label that starts with `prefix`; empty when none does.
std::string shown_label_starting(const std::string& tree_file, const std::string& prefix) {
  const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
  for (const oxel::test::shown_item& it : tree.items())
    if (it.label.compare(0, prefix.size(), prefix) == 0) return it.label;
  return {};
}

}  // namespace

// A full auto-calibration run from the 3D Scene window: the projector, a
// child of the scene's camera, is picked in the device list and its menu's
// "Auto-Calibrate (Full)" shows the patterns on its output, which the
// simulated tracking camera (640 x 480) watches; the run decodes what it
// took and solves the projector. The saved project holds the solved pose
// within 1 cm and 0.2 degrees of the one the camera's script casts the
// output from, and the calibration report lists the projector with the
// reprojection error the console gave, in pixels, and the number of points
// used and rejected. The device list's rows show the devices' names. After
// "Initialize Data" the run's pictures decode and solve the projector again.
TEST_F(program, a_full_auto_calibration_run_solves_the_watched_projector_and_reports_it) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  namespace synthetic = oxel::test::slac_synthetic;
  const std::int32_t projector_id = write_watched_projector_project(project(), true);
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  environment_.push_back(watching_camera_script(folder_.file("watching_camera.txt"), projector_id, 640, 480));
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  // The rows of the device list write the names on their face: inside its
  // edges the camera's row holds pixels of the text, far from the face's
  // (its middle level).
  {
    constexpr int editor_base = 120000000;
    const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    const oxel::test::shown_item* list = tree.find(editor_base + 1113);
    ASSERT_NE(list, nullptr) << "the device list";
    const oxel::test::shown_item* row = tree.find_label("Cam", tree.index_of(list));
    ASSERT_NE(row, nullptr) << "the camera's row";
    ASSERT_GT(row->area.width, 8);
    ASSERT_GT(row->area.height, 6);
    const std::vector<std::uint8_t> face =
        x.capture(row->area.x + 3, row->area.y + 2, row->area.width - 6, row->area.height - 4);
    std::vector<int> levels;
    for (std::size_t i = 0; i + 2 < face.size(); i += 3) levels.push_back(face[i] + face[i + 1] + face[i + 2]);
    ASSERT_FALSE(levels.empty());
    std::vector<int> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const int middle = sorted[sorted.size() / 2];
    const auto text = std::count_if(levels.begin(), levels.end(), [&](int l) { return std::abs(l - middle) > 180; });
    EXPECT_GT(text, 15) << "the row's name stands out of its face (middle level " << middle << ")";
  }
  const std::size_t console_from = process->output().size();
  const auto printed = [&](const std::string& text) {
    const std::string& out = process->output();
    const std::size_t at = out.find(text, console_from);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  click_auto_calibrate_full(x, *process, window, tree_file, [&] { return !printed("SLAC Start").empty(); });
  if (HasFatalFailure()) return;
  ASSERT_FALSE(printed("SLAC Start").empty()) << "the run starts";
  for (int look = 0; look < 480 && printed("auto-calibrate").empty(); ++look) process->collect(250);
  const std::string reported = "successfully auto-calibrated. Projection Error : ";
  const std::string solved = printed(reported);
  ASSERT_FALSE(solved.empty()) << "the run solves the projector: " << printed("auto-calibrate");
  double error = -1.0;
  std::istringstream(solved.substr(solved.find(reported) + reported.size())) >> error;
  EXPECT_GT(error, 0.0) << solved;

  // The report: the projector's line and the run's status.
  const std::string prefix = "Projector \"Projector\": ";
  std::string line;
  for (int look = 0; look < 40 && line.empty(); ++look) {
    line = shown_label_starting(tree_file, prefix);
    if (line.empty()) process->collect(250);
  }
  ASSERT_FALSE(line.empty()) << "the report lists the projector";
  double shown_error = -1.0;
  int used = -1, rejected = -1;
  std::string px, points, used_word;
  std::istringstream(line.substr(prefix.size())) >> shown_error >> px >> used >> points >> used_word >> rejected;
  EXPECT_NEAR(shown_error, error, 0.006) << line;
  EXPECT_EQ(px, "px,") << line;
  EXPECT_GE(used, 6) << line;
  EXPECT_GE(rejected, 0) << line;
  EXPECT_FALSE(shown_label_starting(tree_file, "1 of 1 projectors solved").empty()) << "the report's status";

  std::vector<saved_projection> saved;
  for (int attempt = 0; attempt < 3 && saved.empty(); ++attempt) saved = saved_projections(x, *process, window, project());
  const synthetic::pinhole truth = watched_projector();
  const saved_projection* nearest = nullptr;
  for (const saved_projection& p : saved)
    if (p.owner == "Projector" && (nearest == nullptr || oxel::math::length(p.centre - truth.position) <
                                                             oxel::math::length(nearest->centre - truth.position)))
      nearest = &p;
  ASSERT_NE(nearest, nullptr) << "the saved project holds the projector's view";
  EXPECT_NEAR(nearest->c_err * 1024.0, error, 1e-3) << "the saved view holds the reported error";
  // The pose: the centre, and the axes of the rotation the projection
  // decomposes into, against the scripted projector's.
  oxel::calibration::projection_model model;
  model.from_projection_matrix(nearest->matrix);
  const auto& r = model.get_rotation();
  const synthetic::vector3 right{r(0, 0), r(0, 1), r(0, 2)};
  const synthetic::vector3 down{r(1, 0), r(1, 1), r(1, 2)};
  const synthetic::vector3 forward{r(2, 0), r(2, 1), r(2, 2)};
  const double turned = std::max({axis_angle_degrees(forward, truth.forward), axis_angle_degrees(right, truth.right),
                                  axis_angle_degrees(down, truth.down)});
  EXPECT_LT(oxel::math::length(nearest->centre - truth.position), 0.01) << "the solved centre, metres";
  EXPECT_LT(turned, 0.2) << "the solved orientation, degrees";
  std::printf("The run's solve: centre %.4f m and axes %.4f degrees off, reprojection error %.3f px\n",
              oxel::math::length(nearest->centre - truth.position), turned, error);

  // The run's acquisition stays reachable: in the "SLAC" window the run's
  // end opened, "Initialize Data" builds the state from the scene again,
  // "Reload Slac Maps" of "Projector Calib" decodes every stored picture,
  // and the settings panel's icon that solves every projector again (the
  // Calibration options' SLAC icon shows it) solves the projector from them.
  constexpr int editor_base = 120000000;
  constexpr int slac_base = editor_base + 5000;
  const auto shown = [&](int id) { return oxel::test::item_tree::read(tree_file).find(id) != nullptr; };
  // Clicks the item until `done` holds, a bounded number of times.
  const auto press = [&](int id, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 3 && !done(); ++attempt) {
      const oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
      const oxel::test::shown_item* item = tree.find(id);
      if (item == nullptr) {
        process->collect(250);
        continue;
      }
      x.send_pointer(window, item->area.centre_x(), item->area.centre_y(), 1, 0);
      x.send_pointer(window, item->area.centre_x(), item->area.centre_y(), 1, 2);
      for (int look = 0; look < 16 && !done(); ++look) process->collect(250);
    }
    return done();
  };
  const std::size_t again_from = process->output().size();
  const auto printed_again = [&](const std::string& text) {
    return process->output().find(text, again_from) != std::string::npos;
  };
  ASSERT_TRUE(press(slac_base + 108, [&] { return shown(slac_base + 123); })) << "the Initialization step";
  ASSERT_TRUE(press(slac_base + 123, [&] { return printed_again("Initialize_Slac_Preset"); })) << "Initialize Data";
  ASSERT_TRUE(press(slac_base + 109, [&] { return shown(slac_base + 101); })) << "the Projector Calib step";
  EXPECT_TRUE(press(slac_base + 101, [&] { return printed_again("Decoding - Camera: 0 - Output: 0"); }))
      << "Reload Slac Maps decodes the stored acquisition";
  EXPECT_FALSE(printed_again("unable to find file")) << "every stored picture is read";
  ASSERT_TRUE(press(editor_base + 2326, [&] { return shown(slac_base + 13); })) << "the settings panel's icons";
  EXPECT_TRUE(press(slac_base + 13, [&] { return printed_again(reported); })) << "the projector is solved again";
  EXPECT_FALSE(printed_again("was unable to auto-calibrate"));
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

// A run whose camera has no reference object solves nothing: the report
// names the projector and the reason, as the log does.
TEST_F(program, a_full_auto_calibration_run_without_a_reference_object_reports_why) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::int32_t projector_id = write_watched_projector_project(project(), false);
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  environment_.push_back(watching_camera_script(folder_.file("watching_camera.txt"), projector_id));
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  const std::size_t console_from = process->output().size();
  click_auto_calibrate_full(x, *process, window, tree_file,
                            [&] { return process->output().find("SLAC Start", console_from) != std::string::npos; });
  if (HasFatalFailure()) return;
  const std::string why = "Projector \"Projector\": was unable to auto-calibrate: camera \"Cam\" has no reference "
                          "object (set the Object Reference of its view)";
  std::string line;
  for (int look = 0; look < 240 && line.empty(); ++look) {
    line = shown_label_starting(tree_file, why);
    if (line.empty()) process->collect(250);
  }
  EXPECT_EQ(line, why) << "the report says why";
  EXPECT_FALSE(shown_label_starting(tree_file, "0 of 1 projectors solved").empty()) << "the report's status";
  // The console may reach the test after the item tree does.
  const auto logged = [&] {
    return process->output().find("was unable to auto-calibrate : camera \"Cam\" has no reference object",
                                  console_from) != std::string::npos;
  };
  for (int look = 0; look < 40 && !logged(); ++look) process->collect(250);
  EXPECT_TRUE(logged()) << "and the log";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

namespace {

// Drives the 3D Scene window's SLAC panels through the item tree the program
// writes: a look waits (bounded) for the tree to pass a check, and a press is
// given again while what it should show does not (a busy program may miss a
// click).
struct slac_panels_driver {
  using tree_check = std::function<bool(const oxel::test::item_tree&)>;
  static constexpr int editor_base = 120000000;
  static constexpr int slac_base = editor_base + 5000;

  oxel::test::x_window_client& x;
  oxel::test::child_process& process;
  unsigned long window;
  std::string tree_file;

  oxel::test::item_tree tree_when(const tree_check& done) const {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < 24 && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  }
  static tree_check shows(int id) {
    return [id](const oxel::test::item_tree& t) { return t.find(id) != nullptr; };
  }
  // "Advanced" (no id of its own) is the section of that name inside "SLAC Options".
  static const oxel::test::shown_item* item_of(const oxel::test::item_tree& t, int id) {
    if (id != oxel::oglui::invalid_id) return t.find(id);
    const oxel::test::shown_item* box = t.find(slac_base, "SLAC Options");
    return box == nullptr ? nullptr : t.find(id, "Advanced", t.index_of(box));
  }
  bool press(int id, bool twice, const tree_check& done) const {
    bool held = false;
    for (int attempt = 0; attempt < 3 && !held; ++attempt) {
      const oxel::test::item_tree tree =
          tree_when([&](const oxel::test::item_tree& t) { return item_of(t, id) != nullptr; });
      const oxel::test::shown_item* item = item_of(tree, id);
      if (item == nullptr) continue;
      if (twice) {
        x.send_double_click(window, item->area.x + 20, item->area.y + 5);
      } else {
        x.send_pointer(window, item->area.centre_x(), item->area.centre_y(), 1, 0);
        x.send_pointer(window, item->area.centre_x(), item->area.centre_y(), 1, 2);
      }
      held = done(tree_when(done));
    }
    return held;
  }
  // The Calibration options' SLAC icon, "Advanced" and "3D Reconstruction":
  // the SLAC window shows.
  bool open_slac_window() const {
    return press(editor_base + 2326, false, shows(slac_base + 63)) &&
           press(oxel::oglui::invalid_id, true, shows(slac_base + 35)) &&
           press(slac_base + 35, false, shows(slac_base + 110));
  }
};

}  // namespace

// The "SLAC" window's views table in its first step shows, in the cell of a
// camera and a projector it lights, the camera's live picture: after
// "Initialize Data" the pair's cell holds a picture of the camera's shape
// (2:1 here), fitted to the cell's width and centred in its height.
TEST_F(program, the_slac_views_table_shows_the_cameras_live_picture_in_its_pair) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::int32_t projector_id = write_watched_projector_project(project(), true);
  if (HasFatalFailure()) return;
  the_tracking_camera_gives_its_picture(project());
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  constexpr int camera_width = 320;
  constexpr int camera_height = 160;
  environment_.push_back(
      watching_camera_script(folder_.file("watching_camera.txt"), projector_id, camera_width, camera_height));
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  const slac_panels_driver slac{x, *process, window, tree_file};
  constexpr int slac_base = slac_panels_driver::slac_base;
  const auto tree_when = [&](const slac_panels_driver::tree_check& done) { return slac.tree_when(done); };
  const auto shows = slac_panels_driver::shows;
  const auto press = [&](int id, bool twice, const slac_panels_driver::tree_check& done) {
    return slac.press(id, twice, done);
  };
  // "SLAC Options", "Advanced" and the SLAC window, its first step and "Initialize Data".
  ASSERT_TRUE(slac.open_slac_window()) << "the SLAC window";
  ASSERT_TRUE(press(slac_base + 108, false, shows(slac_base + 123))) << "the Initialization step";
  ASSERT_TRUE(press(slac_base + 123, false, [&](const oxel::test::item_tree&) {
    return process->output().find("Initialize_Slac_Preset") != std::string::npos;
  })) << "Initialize Data";

  // The pair's cell: under the camera's column, beside the projector's row.
  std::optional<oxel::test::rectangle> cell;
  const auto find_cell = [&](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* table = t.find(slac_base + 6);
    if (table == nullptr) return false;
    const oxel::test::shown_item* camera = t.find_label("Cam", t.index_of(table));
    const oxel::test::shown_item* projector = t.find_label("Projector", t.index_of(table));
    if (camera == nullptr || projector == nullptr || camera->area.width < 40 || projector->area.height < 40) return false;
    cell = oxel::test::rectangle{camera->area.x, projector->area.y, camera->area.width, projector->area.height};
    return true;
  };
  tree_when(find_cell);
  ASSERT_TRUE(cell.has_value()) << "the views table with the camera's column and the projector's row";
  // The rows of the cell's middle column that differ from its top corner (the
  // cell's face): the picture's height.
  const auto picture_rows = [&] {
    const std::vector<std::uint8_t> face = x.capture(cell->x, cell->y, cell->width, cell->height);
    if (face.size() < static_cast<std::size_t>(cell->width * cell->height * 3)) return 0;
    const auto level = [&](int px, int py) {
      const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(cell->width) + static_cast<std::size_t>(px)) * 3;
      return face[i] + face[i + 1] + face[i + 2];
    };
    const int background = level(2, 2);
    int rows = 0;
    for (int py = 0; py < cell->height; ++py)
      if (std::abs(level(cell->width / 2, py) - background) > 12) ++rows;
    return rows;
  };
  const int expected = cell->width * camera_height / camera_width;
  int rows = picture_rows();
  for (int look = 0; look < 24 && std::abs(rows - expected) > 3; ++look) {
    process->collect(250);
    rows = picture_rows();
  }
  EXPECT_NEAR(rows, expected, 3) << "a picture of the camera's shape in the " << cell->width << " x " << cell->height
                                 << " cell";
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

// "Edit Priors" in the "SLAC" window's Calibration step shows the priors
// editor, whose header titles stand in cells of a black face of their own,
// the title's text light on it.
TEST_F(program, the_slac_priors_editor_shows_its_titles_on_black_cells) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_watched_projector_project(project(), true);
  if (HasFatalFailure()) return;
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  ASSERT_TRUE(open_3d_scene_window(x, *process, window)) << "the 3D Scene window was drawn";
  const slac_panels_driver slac{x, *process, window, tree_file};
  constexpr int slac_base = slac_panels_driver::slac_base;
  const auto tree_when = [&](const slac_panels_driver::tree_check& done) { return slac.tree_when(done); };
  const auto shows = slac_panels_driver::shows;
  const auto press = [&](int id, bool twice, const slac_panels_driver::tree_check& done) {
    return slac.press(id, twice, done);
  };
  constexpr int priors_editor = slac_base + 136;
  const auto titles_shown = [&](const oxel::test::item_tree& t) {
    const oxel::test::shown_item* editor = t.find(priors_editor);
    return editor != nullptr && t.find_label("Focal Length", t.index_of(editor)) != nullptr;
  };
  // "SLAC Options", "Advanced" and the SLAC window, its Calibration step and "Edit Priors".
  ASSERT_TRUE(slac.open_slac_window()) << "the SLAC window";
  ASSERT_TRUE(press(slac_base + 110, false, shows(slac_base + 135))) << "the Calibration step";
  ASSERT_TRUE(press(slac_base + 135, false, titles_shown)) << "\"Edit Priors\" shows the priors editor";

  const oxel::test::item_tree tree = tree_when(titles_shown);
  const oxel::test::shown_item* editor = tree.find(priors_editor);
  ASSERT_NE(editor, nullptr);
  for (const char* title : {"View", "Focal Length", "Lens Shift", "Deviation (m)"}) {
    const oxel::test::shown_item* text = tree.find_label(title, tree.index_of(editor));
    ASSERT_NE(text, nullptr) << title;
    const oxel::test::shown_item* cell = tree.parent_of(*text);
    ASSERT_NE(cell, nullptr) << title;
    EXPECT_EQ(cell->area.height, 24) << title;
    // The face: a column of the cell 3 pixels in from its left edge, between
    // its frame and its text, against the window's face just above the
    // editor, where the same backdrop shows through the translucent window;
    // the text: the cell's brightest pixel.
    const int top = editor->area.y - 4;
    const int offset = cell->area.y - top;
    int face = 0;
    int window_face = 0;
    int brightest = 0;
    for (int look = 0; look < 24; ++look) {
      const int width = cell->area.width;
      const int height = cell->area.bottom() - top;
      const std::vector<std::uint8_t> rgb = x.capture(cell->area.x, top, width, height);
      if (rgb.size() < static_cast<std::size_t>(width * height * 3)) break;
      const auto level = [&](int px, int py) {
        const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)) * 3;
        return rgb[i] + rgb[i + 1] + rgb[i + 2];
      };
      window_face = level(3, 0);
      face = 0;
      for (int py = offset + 4; py < height - 4; ++py) face = std::max(face, level(3, py));
      brightest = 0;
      for (int py = offset; py < height; ++py)
        for (int px = 0; px < width; ++px) brightest = std::max(brightest, level(px, py));
      if (face + 6 <= window_face && brightest >= 3 * 200) break;
      process->collect(250);
    }
    EXPECT_LE(face + 6, window_face) << "\"" << title << "\" stands on a face darker than the window's";
    EXPECT_GE(brightest, 3 * 200) << "\"" << title << "\" is written light on it";
  }
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}

namespace {

// A 16 x 16 clip of one red frame.
bool write_red_clip(const std::string& path) {
  oxel::video::uncompressed_vci_encoder encoder;
  if (!encoder.open(path, 1)) return false;
  encoder.set_frame_rate(25.0);
  encoder.set_expected_frame_count(1);
  encoder.set_source_size(16, 16);
  std::vector<std::uint8_t> bgr(16 * 16 * 3);
  for (std::size_t i = 0; i < bgr.size(); i += 3) bgr[i + 2] = 255;
  if (!encoder.write_frame(16, 16, bgr.data(), 0, false)) return false;
  encoder.close();
  return true;
}

// A project whose FX Graph clip plays Particle Class -> Emitter -> Point
// Locator at the origin -> Sprite Renderer seen by the scene's camera ->
// Texture Output; the renderer's sprite 1 is the clip "red.vci" of the user
// playlist "Sprites" in the project's media library.
void write_sprite_graph_project(const std::string& project, bool sprite_chosen) {
  fs::create_directories(project + "/config");
  fs::create_directories(project + "/content");
  ASSERT_TRUE(write_red_clip(project + "/content/red.vci"));
  ASSERT_TRUE(platform::window::init_video());
  auto window = std::make_unique<oxel::gl::gl_window>("maker", 0, 0, 16, 16, platform::window::style_popup, false);
  window->init_context(false, false, true);
  oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
  oxel::graph::register_graph_module_types();
  oxel::physics::particle::register_particle_modules();
  {
    oxel::varelo_model model;
    oxel::show::show_interface show;
    model.attach_show(&show);
    varelo_data& station = model.get_local_station();
    station.add_output();
    station.auto_window_creation = true;
    station.ui.draw_canvas_view = false;
    oxel::media::media_library& library = model.get_data().get_media_system().get_media_library();
    oxel::media::media item = oxel::media::media::make_named("red.vci");
    item.create_property(oxel::media::media_property_directory);
    item.set_property_value(oxel::media::media_property_directory, static_cast<std::uint32_t>(folder_content));
    library.add_media(item);
    library.set_user_playlist(oxel::media::media_playlist("Sprites", {"red.vci"}));
    oxel::sg::primitive* camera = model.get_data().get_scene_graph().add_primitive("Virtual Camera", nullptr);
    ASSERT_NE(camera, nullptr);
    oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
    auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
    graphs.clear();
    oxel::graph::graph* g = graphs.create_graph();
    g->set_name("Sprites");
    namespace pp = oxel::physics::particle;
    const auto add = [&](int type, int y) {
      oxel::graph::graph_module* m = oxel::graph::graph_manager::create_graph_module(*g, type, "");
      m->set_position(160, y);
      return m;
    };
    auto* rules = dynamic_cast<pp::particle_emit_rules_module*>(add(pp::particle_module_type::emit_rules, 97));
    auto* emitter = dynamic_cast<pp::particle_emitter*>(add(pp::particle_module_type::emitter, 157));
    auto* point = dynamic_cast<pp::particle_point_locator*>(add(pp::particle_module_type::point_locator, 217));
    auto* sprites = dynamic_cast<pp::particle_sprite_renderer*>(add(pp::particle_module_type::sprite_renderer, 157));
    // Beside the emitter, where the FX Graph window's view shows it.
    sprites->set_position(20, 157);
    oxel::graph::graph_module* lens = add(93, 337);
    oxel::graph::graph_module* out = add(oxel::graph::graph_module::texture_output_type, 397);
    ASSERT_TRUE(rules && emitter && point && sprites && lens && out);
    // White, opaque, still quads of 0.2 on the origin: the sprite's own red shows.
    rules->rules.color = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, cuda_kernels::interpolation_none, 1};
    rules->rules.alpha = {1, 1, 1, cuda_kernels::interpolation_none, 1};
    rules->rules.size = {0.2f, 0.2f, 0.2f, cuda_kernels::interpolation_none, 1};
    rules->rules.velocity[0] = rules->rules.velocity[1] = 0.0f;
    emitter->pool_size = 500;
    emitter->rate = 500;
    point->p = {0.0f, 0.0f, 0.0f};
    if (sprite_chosen) {
      sprites->playlist = "Sprites";
      sprites->load_sprite(0, "red.vci");
    }
    for (oxel::graph::graph_module* m : std::initializer_list<oxel::graph::graph_module*>{rules, emitter, point, sprites})
      m->update_all_parameters();
    lens->get_auto_parameter_selection(0)->value = camera->get_id();
    struct link_ends {
      oxel::graph::graph_module* from;
      int out_slot;
      oxel::graph::graph_module* to;
      int in_slot;
    };
    for (const link_ends& l : {link_ends{rules, 0, emitter, 0}, link_ends{emitter, 1000001, point, 1000000},
                               link_ends{point, 1000001, sprites, 1000000}, link_ends{lens, 0, sprites, 2},
                               link_ends{sprites, 1, out, 0}})
      ASSERT_NE(g->connect(l.from->get_module_id(), l.out_slot, l.to->get_module_id(), l.in_slot), nullptr);
    oxel::show::layer* played = root->add_layer(false);
    auto clip = played->create_container(played->id, oxel::timing::time(0), oxel::show::clip_kind_fx_graph);
    clip->duration = oxel::timing::time(0);
    clip->state.fxts.fxtid = g->get_id();
    ASSERT_TRUE(model.save(project + "/config/default_save"));
    model.attach_show(nullptr);
    graphs.clear();
  }
  // The FX Graph window opens tall enough to show every parameter of the
  // renderer in its "Node Properties" panel.
  const std::string file = project + "/config/default_save.vrx";
  std::string text = oxel::test::read_file(file);
  const std::string unsized = "<graph_interface>\n<graph_size>\n320 320\n</graph_size>";
  const std::size_t at = text.find(unsized);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, unsized.size(), "<graph_interface>\n<graph_size>\n320 800\n</graph_size>");
  std::ofstream(file) << text;
  oxel::show::set_player_factory(nullptr);
}

// The FX Graph window's pointer picks for the sprite renderer of
// write_sprite_graph_project: Alt+X shows its graph, a click on the
// renderer's box shows its parameters in "Node Properties", and the
// "Sprite 1" and "Playlist" drop-downs take "red.vci" and "Sprites". Each
// step is read from the program's item tree, and given again when a busy
// program missed it.
void pick_sprite_in_graph_window(oxel::test::x_window_client& x, oxel::test::child_process& process,
                                 unsigned long window, const std::string& tree_file) {
  const auto tree_until = [&](const std::function<bool(const oxel::test::item_tree&)>& done, int looks) {
    oxel::test::item_tree tree = oxel::test::item_tree::read(tree_file);
    for (int look = 0; look < looks && !done(tree); ++look) {
      process.collect(250);
      tree = oxel::test::item_tree::read(tree_file);
    }
    return tree;
  };
  const auto click = [&](int px, int py) {
    x.send_pointer(window, px, py, 1, 0);
    x.send_pointer(window, px, py, 1, 2);
  };
  const auto panel_of = [](const oxel::test::item_tree& t) { return t.find_label("Node Properties"); };
  ASSERT_TRUE(oxel::test::focus_and_wait(x, process, window)) << process.output();
  x.raise(window);
  oxel::test::item_tree tree;
  for (int attempt = 0; attempt < 3 && panel_of(tree) == nullptr; ++attempt) {
    x.send_chord(window, {"Alt_L"}, "x");
    tree = tree_until([&](const oxel::test::item_tree& t) { return panel_of(t) != nullptr; }, 20);
  }
  ASSERT_NE(panel_of(tree), nullptr) << "Alt+X shows the FX Graph window";
  using editor = oxel::graph::graph_interface;
  const int editor_base = panel_of(tree)->id - editor::module_panel_offset;
  const int panel_id = panel_of(tree)->id;
  // The renderer's box is the leftmost one of the view: the first column
  // of the view holding a box's grey title bar (76, 76, 76) has it.
  const oxel::test::shown_item* view = tree.find_label("Graph");
  ASSERT_NE(view, nullptr);
  const oxel::test::rectangle area = view->client;
  const auto leftmost_title = [&]() -> std::optional<std::pair<int, int>> {
    const std::vector<std::uint8_t> rgb = x.capture(area.x, area.y, area.width, area.height);
    if (rgb.size() != static_cast<std::size_t>(area.width * area.height * 3)) return std::nullopt;
    const auto bar = [&](int px, int py) {
      const std::size_t k = static_cast<std::size_t>((py * area.width + px) * 3);
      return std::abs(rgb[k] - 76) <= 3 && std::abs(rgb[k + 1] - 76) <= 3 && std::abs(rgb[k + 2] - 76) <= 3;
    };
    for (int px = 0; px + 40 < area.width; ++px)
      for (int py = 0; py + 4 < area.height; ++py)
        if (bar(px, py) && bar(px + 40, py) && bar(px, py + 4)) return std::pair{area.x + px, area.y + py};
    return std::nullopt;
  };
  const auto renderer_shown = [&](const oxel::test::item_tree& t) {
    return t.find(editor_base + editor::module_type_offset, "Sprite Renderer") != nullptr;
  };
  for (int attempt = 0; attempt < 3 && !renderer_shown(tree); ++attempt) {
    std::optional<std::pair<int, int>> title = leftmost_title();
    for (int look = 0; look < 12 && !title; ++look) {
      process.collect(250);
      title = leftmost_title();
    }
    if (title) click(title->first + 30, title->second + 4);
    tree = tree_until(renderer_shown, 12);
  }
  ASSERT_TRUE(renderer_shown(tree)) << "a click on the renderer's box shows its parameters";
  // A parameter's drop-down, scrolled into the panel with the wheel,
  // opened, and the row of `choice` clicked; done once the drop-down shows
  // the choice.
  const auto pick = [&](int parameter, const std::string& choice) {
    const int combo_id = editor_base + editor::parameter_editor_offset + parameter;
    // The open drop-down comes last in the tree (after the windows, whose
    // graph list may show the same name).
    const auto row_of = [&](const oxel::test::item_tree& t) -> const oxel::test::shown_item* {
      const oxel::test::shown_item* last = nullptr;
      for (const oxel::test::shown_item& it : t.items())
        if (it.label == choice && it.id != combo_id) last = &it;
      const oxel::test::shown_item* combo = t.find(combo_id);
      return last != nullptr && combo != nullptr && t.index_of(last) > t.index_of(combo) ? last : nullptr;
    };
    const auto chosen = [&](const oxel::test::item_tree& t) { return t.find(combo_id, choice) != nullptr; };
    for (int attempt = 0; attempt < 4; ++attempt) {
      tree = tree_until([&](const oxel::test::item_tree& t) { return t.find(combo_id) != nullptr; }, 24);
      if (chosen(tree)) return true;
      // A drop-down that opened late, from the attempt before, is used as it
      // is: another click on its combo would close it.
      if (row_of(tree) == nullptr) {
        std::optional<oxel::test::shown_item> combo;
        for (int step = 0; step < 40 && !combo; ++step) {
          const oxel::test::shown_item* panel = tree.find(panel_id);
          const oxel::test::shown_item* it = tree.find(combo_id);
          if (panel == nullptr || it == nullptr) break;
          if (it->area.y >= panel->client.y && it->area.bottom() <= panel->client.bottom()) {
            combo = *it;
            break;
          }
          // The wheel over the panel's margin, left of the rows (over a
          // drop-down it would change its choice).
          const int button = it->area.y < panel->client.y ? 4 : 5;
          x.send_pointer(window, panel->client.x + 4, panel->client.centre_y(), button, 0);
          x.send_pointer(window, panel->client.x + 4, panel->client.centre_y(), button, 2);
          const int was = it->area.y;
          tree = tree_until([&](const oxel::test::item_tree& t) {
            const oxel::test::shown_item* now = t.find(combo_id);
            return now == nullptr || now->area.y != was;
          }, 8);
        }
        if (!combo) continue;
        click(combo->area.centre_x(), combo->area.centre_y());
        tree = tree_until([&](const oxel::test::item_tree& t) { return row_of(t) != nullptr || chosen(t); }, 24);
      }
      if (const oxel::test::shown_item* row = row_of(tree)) click(row->area.centre_x(), row->area.centre_y());
      tree = tree_until(chosen, 24);
    }
    return chosen(tree);
  };
  // The sprite first: a new playlist rebuilds the panel.
  EXPECT_TRUE(pick(1, "red.vci")) << "\"Sprite 1\" offers and takes the clip";
  EXPECT_TRUE(pick(10, "Sprites")) << "\"Playlist\" takes the user playlist";
}

}  // namespace

// A sprite renderer read with the project makes its sheet from the media
// library's clip: the output shows red quads on the point the camera sees the
// locator at, nothing at its edges, and the project saved on close keeps the
// sprite's name and playlist.
TEST_F(program, a_graph_clip_draws_the_sprites_of_its_sprite_renderer_from_the_media_library) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  write_sprite_graph_project(project(), false);
  if (HasFatalFailure()) return;
  const std::string saved = project() + "/config/default_save.vrx";
  fs::last_write_time(saved, fs::last_write_time(saved) - std::chrono::hours(1));
  const auto before = fs::last_write_time(saved);
  const std::string tree_file = project() + "/items.txt";
  environment_.push_back("VARELO_TEST_ITEM_TREE=" + tree_file);
  const auto process = start({"-no_splash"});
  const unsigned long window = wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  const auto is_red = [](const std::uint8_t* p) { return p[0] > 150 && p[1] < 60 && p[2] < 60; };
  const auto is_white = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
  constexpr int side = 120;
  // Waits (bounded) for sprites of the colour over most of the middle and,
  // where no window covers the output, dark edges.
  const auto sprites_shown = [&](unsigned long shown_window, auto& running, const auto& is_colour, bool edges) {
    int coloured = 0;
    bool dark_edges = !edges;
    for (int look = 0; look < 120 && !(coloured > side * side / 2 && dark_edges); ++look) {
      running.collect(250);
      x.raise(shown_window);
      const std::vector<std::uint8_t> middle = x.capture(960 - side / 2, 540 - side / 2, side, side);
      coloured = 0;
      for (std::size_t k = 0; k + 2 < middle.size(); k += 3) coloured += is_colour(&middle[k]);
      dark_edges = true;
      for (const auto& [px, py] : {std::pair{60, 60}, std::pair{1860, 60}, std::pair{60, 1020}, std::pair{1860, 1020}}) {
        const std::vector<std::uint8_t> p = x.capture(px, py, 1, 1);
        dark_edges = dark_edges && (!edges || (p.size() == 3u && p[0] + p[1] + p[2] <= 30));
      }
    }
    EXPECT_GT(coloured, side * side / 2) << "sprites at the centre of the output";
    EXPECT_TRUE(dark_edges) << "nothing drawn at the output's edges";
  };
  // Without a sprite the quads show the particles' white; the clip picked
  // with the pointer makes them red.
  sprites_shown(window, *process, is_white, false);
  pick_sprite_in_graph_window(x, *process, window, tree_file);
  sprites_shown(window, *process, is_red, false);
  if (const char* path = std::getenv("VARELO_TEST_SCREENSHOT"))
    oxel::test::x_window_client::write_ppm(path, x.capture(0, 0, 1920, 1080), 1920, 1080);
  x.request_close(window);
  const auto result = process->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_EQ(result.output.find("Unable to initialize sprite"), std::string::npos) << result.output;
  EXPECT_NE(fs::last_write_time(saved), before) << "the project is saved on close";
  const std::string written = saved_graph_manager(saved);
  EXPECT_NE(written.find("<name>\nred.vci\n</name>"), std::string::npos) << "the picked sprite is saved";
  EXPECT_NE(written.find("<sprite_playlist_v2>\nSprites\n</sprite_playlist_v2>"), std::string::npos)
      << "the picked playlist is saved";
  // The project it saved shows the same sprites when loaded again, and
  // saves the same graphs on close.
  const auto again = start({"-no_splash", "-no_gui"});
  const unsigned long second = wait_for_window(*again, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(second, 0u) << again->output();
  sprites_shown(second, *again, is_red, true);
  x.request_close(second);
  const auto reloaded = again->finish(60000);
  ASSERT_FALSE(reloaded.timed_out) << reloaded.output;
  EXPECT_EQ(reloaded.exit_code, 0) << reloaded.errors;
  EXPECT_EQ(saved_graph_manager(saved), written) << "the graphs read back to the same text";
}
