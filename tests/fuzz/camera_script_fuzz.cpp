// Fuzz entry point of the simulated cameras' script, a file a user writes:
// any bytes as a script. A refused script says why; an accepted one starts
// its cameras, each of a size within the script's bounds, and the first one
// takes one grey picture, at most 64 x 48, of a uniform grey (its own
// picture, or the output it watches through its homography or its
// projector), the same when drawn twice.
//
// A script's cost grows with its cameras' pixels (a ray and a view of the lit
// output each): the entry reads scripts of at most 1024 bytes whose camera
// lines ask for at most 640 x 480, the size a camera has without one, and
// the unit tests hold the bounds beyond.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/camera_library/camera_library.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace lib = platform::camera_library;

constexpr std::size_t largest_script = 1024;
constexpr double widest = 640.0, tallest = 480.0;
constexpr int script_largest_side = 4096;
constexpr int buffer_width = 64, buffer_height = 48;
constexpr std::uint8_t grey = 200;

// Whether every camera line asks for a size within the entry's; a value
// beyond the script's bounds, or one that does not read, is left to the
// script's reader to refuse.
bool sizes_within_entry(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != "camera") continue;
    while (words >> word) {
      const std::size_t equals = word.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = word.substr(0, equals);
      if (key != "width" && key != "height") continue;
      const double value = std::strtod(word.c_str() + equals + 1, nullptr);
      if (value > (key == "width" ? widest : tallest) && value <= script_largest_side) return false;
    }
  }
  return true;
}

// The picture the camera sees: a uniform grey.
std::vector<std::uint8_t> uniform_bgra(int width, int height) {
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, grey);
  for (std::size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 255;
  return bgra;
}

void take_one_picture(lib::camera& camera) {
  camera.set_video_type(1);
  camera.start();
  if (camera.watched_output() >= 0) {
    // An output of 64 x 48 pixels read back at a quarter.
    if (!camera.show_watched_output(16, 12, 64, 48, uniform_bgra(16, 12)))
      oxel::fuzz::fail("a watched output's picture of the right size is refused");
  } else {
    auto picture = std::make_shared<lib::picture_source>();
    picture->width = camera.width();
    picture->height = camera.height();
    picture->bgra = uniform_bgra(picture->width, picture->height);
    camera.set_picture_source(std::move(picture));
  }
  lib::manager::advance(1);
  camera.set_stalled(false);  // a camera that stalls at its first frame
  const std::shared_ptr<const lib::frame> frame = camera.get_latest_frame();
  if (frame == nullptr) return;  // unplugged at its first frame
  const int width = std::min(frame->width(), buffer_width), height = std::min(frame->height(), buffer_height);
  std::vector<std::uint8_t> first(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 1);
  std::vector<std::uint8_t> again(first.size(), 2);
  frame->rasterize(width, height, width, 8, first.data());
  frame->rasterize(width, height, width, 8, again.data());
  if (first != again) oxel::fuzz::fail("a frame drawn twice differs");
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(camera_script)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  if (size > largest_script) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!sizes_within_entry(text)) return 0;
  lib::clear_script();
  std::string error;
  if (!lib::load_script(text, &error)) {
    if (error.empty()) oxel::fuzz::fail("a refused script gives no reason");
    return 0;
  }
  // The frames' exposure times from a clock of the entry's own, so that a
  // camera's latency finds the same picture in every run.
  lib::set_time_source([] { return std::int64_t{1'000'000}; });
  lib::manager::destroy_instance();
  lib::manager::start();
  const std::vector<lib::camera_entry> cameras = lib::manager::camera_list();
  for (const lib::camera_entry& entry : cameras) {
    const lib::camera* camera = lib::manager::get_camera(entry.uid);
    if (camera == nullptr) oxel::fuzz::fail("a listed camera is missing");
    if (camera->width() < 1 || camera->height() < 1 || camera->width() > script_largest_side ||
        camera->height() > script_largest_side)
      oxel::fuzz::fail("a camera of a size beyond the script's bounds");
  }
  if (!cameras.empty()) take_one_picture(*lib::manager::get_camera(cameras.front().uid));
  lib::manager::destroy_instance();
  lib::clear_script();
  lib::set_time_source({});
  return 0;
}
