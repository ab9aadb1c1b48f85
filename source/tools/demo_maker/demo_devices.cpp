#include "source/tools/demo_maker/demo_devices.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "oxel/string_utils.h"
#include "oxel/system/win32/machine_stats.h"
#include "platform/os/atomic_file.h"
#include "source/tools/demo_maker/demo_layout.h"

namespace demo {

namespace {

bool write_file(const std::string& path, const std::string& text, std::string& error) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const platform::os::atomic_write_result written = platform::os::write_file_atomically(path, text);
  if (!written) error = path + ": " + written.message();
  return written.ok();
}

// One 640 x 480 grey camera that sees the whole of projector 1's 960 x 540
// output (camera pixel to output pixel: x 1.5, y 1.125).
std::string camera_script(const made_stage& stage) {
  std::ostringstream script;
  script << "# The demo's tracking camera: it watches projector 1's output.\n"
         << "camera serial=1234 revision=21 color=0 width=640 height=480 output=" << stage.first_projector_id
         << " h0=1.5 h4=1.125\n";
  return script.str();
}

// The simulated devices, one NAME=VALUE a line (read by scripts/run.sh).
std::string device_settings(const std::string& project) {
  const std::string cameras = std::filesystem::absolute(project + "/" + camera_script_file).lexically_normal();
  return "OXEL_SIMULATED_CAMERAS=" + cameras + "\n" +
         "OXEL_CAPTURE_INPUTS=Demo Bars=lavfi:testsrc2=size=640x360:rate=25\n"
         "OXEL_SIMULATED_CAPTURE_BOARDS=aja:2\n"
         "OXEL_SIMULATED_NDI_SOURCES=Demo Stage Feed:bgra:320x180\n"
         "VARELO_SIMULATED_MIDI=Demo Controller\n"
         "OXEL_SIMULATED_AUDIO_CHANNELS=2\n";
}

// This machine is the cluster's one server, on the loopback address with
// the default cluster (55501) and transfer (5990) ports.
std::string network_settings() {
  const std::string host = oxel::string_utils::to_lower(oxel::win32::get_computer_name());
  return "<hosts_list>\n" + host + "\n</hosts_list>\n\n<host_addresses>\n" + host +
         " 127.0.0.1 55501 5990\n</host_addresses>\n";
}

// The Art-Net node's section: its server on, bound to the adapter of
// 127.0.0.1 (the adapter id is its subnet number).
constexpr const char* artnet_section =
    "<Art-Net>\n<artnet>\n<server> 1 </server>\n<adapter_id> 2130706433 </adapter_id>\n</artnet>\n\n</Art-Net>\n";

// The saved I/O file with the node's section in place of the saved one.
bool bind_artnet_to_loopback(const std::string& io_path, std::string& error) {
  std::string text;
  {
    std::ifstream in(io_path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string open = "<Art-Net>", close = "</Art-Net>\n", end = "</io_module_interface>";
  const std::size_t from = text.find(open);
  const std::size_t to = from == std::string::npos ? from : text.find(close, from);
  if (from != std::string::npos && to != std::string::npos) {
    text.replace(from, to + close.size() - from, artnet_section);
  } else if (const std::size_t at = text.rfind(end); at != std::string::npos) {
    text.insert(at, std::string(artnet_section) + "\n");
  } else {
    text = "\n<io_module_interface>\n\n" + std::string(artnet_section) + "\n" + end + "\n";
  }
  return write_file(io_path, text, error);
}

}  // namespace

bool write_demo_devices(const std::string& project, const made_stage& stage, std::string& error) {
  return write_file(project + "/" + camera_script_file, camera_script(stage), error) &&
         write_file(project + "/" + environment_file, device_settings(project), error) &&
         write_file(project + "/config/network_config.dat", network_settings(), error) &&
         bind_artnet_to_loopback(project + "/config/default_save.io", error);
}

}  // namespace demo
