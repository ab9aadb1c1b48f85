#include "source/tools/demo_maker/demo_devices.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

#include "oxel/input_device/dshow_input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/io/midi_interface.h"
#include "oxel/string_utils.h"
#include "oxel/system/win32/machine_stats.h"
#include "platform/os/atomic_file.h"
#include "source/tools/demo_maker/demo_layout.h"

namespace demo {

namespace {

constexpr const char* midi_controller_name = "Demo Controller";

bool write_file(const std::string& path, const std::string& text, std::string& error) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const platform::os::atomic_write_result written = platform::os::write_file_atomically(path, text);
  if (!written) error = path + ": " + written.message();
  return written.ok();
}

// The corners, in order, of the screen and of the calibration box's six faces.
std::vector<std::array<std::array<double, 3>, 4>> stage_surfaces() {
  const double w = screen_width / 2.0, h = screen_height / 2.0;
  std::vector<std::array<std::array<double, 3>, 4>> faces{{{{-w, -h, 0.0}, {w, -h, 0.0}, {w, h, 0.0}, {-w, h, 0.0}}}};
  for (int axis = 0; axis < 3; ++axis)
    for (const double side : {-1.0, 1.0}) {
      // The face's two other axes, walked round its square.
      const int a = (axis + 1) % 3, b = (axis + 2) % 3;
      std::array<std::array<double, 3>, 4> face{};
      const double steps[4][2] = {{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}};
      for (int k = 0; k < 4; ++k) {
        std::array<double, 3> own{};
        own[static_cast<std::size_t>(axis)] = side;
        own[static_cast<std::size_t>(a)] = steps[k][0];
        own[static_cast<std::size_t>(b)] = steps[k][1];
        face[static_cast<std::size_t>(k)] = box_point(own[0], own[1], own[2]);
      }
      faces.push_back(face);
    }
  return faces;
}

// The tracking camera (grey) stands where the scene's camera
// does and watches projector 1's output: it sees projector 1's light on the
// screen and the box from the pose projector 1 truly stands at, which its
// start in the scene is off (demo_layout.h). Both look along the world's -z
// (turned 180 degrees about x from the script's +z).
std::string camera_script(const made_stage& stage) {
  std::ostringstream script;
  script << std::setprecision(12);
  script << "# The demo's tracking camera: it watches projector 1's output.\n"
         << "camera serial=1234 revision=21 color=0 width=" << camera_width << " height=" << camera_height_pixels
         << " f=" << camera_focal_pixels << " px=" << projector_x[0] << " py=" << camera_height
         << " pz=" << projector_distance << " rx=180 output=" << stage.first_projector_id << "\n";
  const double focal = output_height / 2.0 / std::tan(lens_degrees * std::numbers::pi / 360.0);
  script << "# Where projector 1 truly stands, and its lens.\n"
         << "projector output=" << stage.first_projector_id << " width=" << output_width << " height=" << output_height
         << " f=" << focal << " px=" << projector_x[0] << " py=0 pz=" << projector_distance << " rx=180\n";
  script << "# The surfaces it lights: the screen and the calibration box's faces.\n";
  for (const auto& face : stage_surfaces()) {
    script << "surface";
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) script << ' ' << "xyz"[c] << k << '=' << face[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
    script << "\n";
  }
  return script.str();
}

// The simulated devices, one NAME=VALUE a line (read by scripts/run.sh).
std::string device_settings(const std::string& project) {
  const auto path = [&](const char* file) {
    return std::filesystem::absolute(project + "/" + file).lexically_normal().string();
  };
  return "OXEL_SIMULATED_CAMERAS=" + path(camera_script_file) + "\n" + "VARELO_SIMULATED_MIDI_SCRIPT=" +
         path(midi_script_file) + "\n" +
         "OXEL_CAPTURE_INPUTS=" + capture_input_name + "=lavfi:testsrc2=size=640x360:rate=25\n"
         "OXEL_SIMULATED_CAPTURE_BOARDS=aja:2\n"
         "OXEL_SIMULATED_NDI_SOURCES=Demo Stage Feed:bgra:320x180\n"
         "VARELO_SIMULATED_MIDI=" + midi_controller_name + "\n" +
         "OXEL_SIMULATED_AUDIO_CHANNELS=2\n";
}

// This machine is the cluster's one server, on the loopback address with
// the default cluster (55501) and transfer (5990) ports.
std::string network_settings() {
  const std::string host = oxel::string_utils::to_lower(oxel::win32::get_computer_name());
  return "<hosts_list>\n" + host + "\n</hosts_list>\n\n<host_addresses>\n" + host +
         " 127.0.0.1 55501 5990\n</host_addresses>\n";
}

// The Art-Net node's saved form: its server on, bound to the adapter of
// 127.0.0.1 (the adapter id is its subnet number).
constexpr const char* artnet_form =
    "<artnet>\n<server> 1 </server>\n<adapter_id> 2130706433 </adapter_id>\n</artnet>\n";

// The MIDI module's saved form: the simulated "Demo Controller" in input
// and output slot 1, so its replayed control changes arrive from the start.
std::string midi_form() {
  oxel::io::midi_interface midi;
  const auto port = [](int type) {
    oxel::io::io_device_info info;
    info.type = type;
    info.model_name = std::string(midi_controller_name);
    info.id = std::string(1, '0');
    return info;
  };
  midi.assign_input_device(0, port(oxel::io::midi_interface::input_port_type));
  midi.assign_output_device(0, port(oxel::io::midi_interface::output_port_type));
  std::ostringstream form;
  midi.write_xml(form);
  return form.str();
}

// The input devices' saved form: the tracking camera in its slot and the
// simulated capture input in the next, the capture input the current slot
// (the I/O Manager's page opens on its preview). The devices are not
// started here: the program opens them when it reads the slots.
std::string input_devices_form() {
  using namespace oxel::input_device;
  input_device_manager inputs;
  inputs.add_device(tracking_camera_slot, std::make_shared<optitrack_input_device>(tracking_camera_name));
  inputs.add_device(capture_input_slot, std::make_shared<dshow_input_device>(capture_input_name));
  inputs.select_device(capture_input_slot);
  std::ostringstream form;
  inputs.write_xml(form);
  return form.str();
}

// The saved I/O file with the module's section (tag and form) in place of
// the saved one, or added.
bool set_io_section(const std::string& io_path, const std::string& tag, const std::string& form, std::string& error) {
  std::string text;
  {
    std::ifstream in(io_path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string open = "<" + tag + ">", close = "</" + tag + ">\n", end = "</io_module_interface>";
  const std::string section = open + "\n" + form + "\n" + close;
  const std::size_t from = text.find(open);
  const std::size_t to = from == std::string::npos ? from : text.find(close, from);
  if (from != std::string::npos && to != std::string::npos) {
    text.replace(from, to + close.size() - from, section);
  } else if (const std::size_t at = text.rfind(end); at != std::string::npos) {
    text.insert(at, section + "\n");
  } else {
    text = "\n<io_module_interface>\n\n" + section + "\n" + end + "\n";
  }
  return write_file(io_path, text, error);
}

// Control change 1 on channel 1 (the modulation wheel) up from 0 to 127
// and down again in steps of 8, one every 100 ms: 3.2 s a round.
std::string midi_script() {
  std::ostringstream script;
  script << "# The demo controller's replayed messages: DELAY_MS PORT BYTES (hexadecimal).\n"
         << "# Control change 1 on channel 1 up and down, one step every 100 ms.\n";
  std::vector<int> values;
  for (int v = 0; v < 127; v += 8) values.push_back(v);
  values.push_back(127);
  for (int v = 120; v > 0; v -= 8) values.push_back(v);
  for (const int v : values) script << "100 0 B0 01 " << std::hex << std::uppercase << v << std::dec << "\n";
  return script.str();
}

}  // namespace

bool write_demo_devices(const std::string& project, const made_stage& stage, std::string& error) {
  const std::string io = project + "/config/default_save.io";
  return write_file(project + "/" + camera_script_file, camera_script(stage), error) &&
         write_file(project + "/" + midi_script_file, midi_script(), error) &&
         write_file(project + "/" + environment_file, device_settings(project), error) &&
         write_file(project + "/config/network_config.dat", network_settings(), error) &&
         set_io_section(io, "Art-Net", artnet_form, error) && set_io_section(io, "MIDI", midi_form(), error) &&
         set_io_section(io, "Input_Devices", input_devices_form(), error);
}

}  // namespace demo
