#include "oxel/video/video_device_v2.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::video {

namespace {

void log_text(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "");
}

platform::media::capture_subtype subtype_of(int code) {
  using platform::media::capture_subtype;
  switch (code) {
    case 1: return capture_subtype::rgb24;
    case 2: return capture_subtype::yv12;
    case 4: return capture_subtype::yuyv;
    case 5: return capture_subtype::yvyu;
    case 6: return capture_subtype::yuy2;
    case 7: return capture_subtype::yvu9;
    case 15: return capture_subtype::hdyc;
    default: return capture_subtype::uyvy;
  }
}

// A rate as a whole number when it is within 0.01 above one, else as the stream writes a float.
std::string rate_text(float rate) {
  std::ostringstream out;
  if (rate - std::trunc(rate) <= 0.01f)
    out << static_cast<int>(std::trunc(rate));
  else
    out << rate;
  return out.str();
}

}  // namespace

video_device_v2::~video_device_v2() { close_graph(); }

std::vector<std::string> video_device_v2::make_unique_names(const std::vector<std::string>& names) {
  std::vector<std::string> unique = names;
  for (std::size_t i = unique.size(); i-- > 0;) {
    int before = 0;
    for (std::size_t j = 0; j < i; ++j) before += names[j] == names[i] ? 1 : 0;
    if (before > 0) unique[i] = names[i] + "(" + std::to_string(before + 1) + ")";
  }
  return unique;
}

std::vector<std::string> video_device_v2::get_device_names() {
  std::vector<std::string> names;
  for (const platform::media::capture_input& input : platform::media::list_capture_inputs()) names.push_back(input.name);
  return names;
}

std::string video_device_v2::get_format_name(int width, int height, std::int64_t frame_duration, int bits_per_pixel) {
  std::ostringstream name;
  if (height == 486) {
    name << (frame_duration == 417083 ? "NTSC (3:2 pulldown removal)" : "NTSC");
  } else if (height == 576) {
    name << "PAL";
  } else {
    const float rate = frame_duration > 0 ? 10000000.0f / static_cast<float>(frame_duration) : 0.0f;
    if (height == 720) {
      name << "HD 720p @" << rate_text(rate);
    } else if (height == 1080 && rate >= 25.0f && rate < 50.0f) {
      name << "HD 1080i @";
      if (rate - std::trunc(rate) <= 0.01f)
        name << static_cast<int>(std::trunc(rate)) * 2;
      else
        name << rate * 2.0f;
    } else if (height == 1080) {
      name << "HD 1080p @" << rate_text(rate);
    } else if (height == 1556) {
      name << "2K 1556p @" << rate_text(rate);
    } else {
      name << width << " x " << height << " @" << rate;
    }
  }
  if (bits_per_pixel == 20 || bits_per_pixel == 30) return "";
  if (bits_per_pixel == 24) name << " - 8 bit 4:4:4 RGB";
  if (bits_per_pixel == 16) name << " - 8 bit 4:2:2 YUV";
  return name.str();
}

bool video_device_v2::build_graph(int device_index, bool force) {
  if (!force && device_index == device_index_ && source_.is_open()) return true;
  close_graph();
  const std::vector<platform::media::capture_input> inputs = platform::media::list_capture_inputs();
  if (device_index < 0 || device_index >= static_cast<int>(inputs.size())) return false;
  platform::media::capture_input input = inputs[static_cast<std::size_t>(device_index)];
  offered_sizes_ = platform::media::list_frame_sizes(input);
  if (requested_index_ == device_index) {
    input.requested_width = requested_size_.width;
    input.requested_height = requested_size_.height;
  }
  name_ = input.name;
  device_index_ = device_index;
  // The default layout takes what the source gives: its frames as RGB24 here.
  if (subtype_ == default_code) subtype_ = rgb24_code;
  if (source_.open(input, subtype_of(subtype_))) return true;
  if (subtype_ != rgb24_code) {
    log_text("DirectShow: set_sample_graber failed\nRetrying with RGB24\n" + name_, ERROR);
    subtype_ = rgb24_code;
    return build_graph(device_index, force);
  }
  log_text("DirectShow: set_sample_graber failed\n" + name_, ERROR);
  close_graph();
  return false;
}

void video_device_v2::close_graph() {
  running_ = false;
  callback_set_ = false;
  source_.close();
  device_index_ = -1;
  name_.clear();
  frame_width_ = frame_height_ = 0;
  frame_buffer_size_ = 0;
  grabber_.release();
}

void video_device_v2::run() {
  if (!source_.is_open() || running_) return;
  running_ = true;
  install_callback();
}

void video_device_v2::install_callback() {
  if (callback_set_) return;
  OXEL_ASSERT(source_.run(&grabber_));
  callback_set_ = true;
}

void video_device_v2::stop() {
  if (!running_) return;
  source_.stop();
  running_ = false;
  callback_set_ = false;
}

bool video_device_v2::read_grabber_format() {
  if (!source_.is_open()) return false;
  frame_buffer_size_ = source_.get_sample_size();
  frame_width_ = source_.get_width();
  frame_height_ = source_.get_height();
  return frame_width_ > 0 && frame_height_ > 0;
}

bool video_device_v2::fill_texture(gl::texture& texture) {
  if ((grabber_.get_width() <= 0 || grabber_.get_height() <= 0) && running_) {
    if (read_grabber_format()) grabber_.allocate_buffers(frame_width_, frame_height_);
  }
  if (!running_ || !callback_set_) return false;
  return grabber_.fill_texture(texture, subtype_, deinterlace_);
}

bool video_device_v2::get_picture(picture<3>& out) {
  if (!running_ || !callback_set_) return false;
  return grabber_.get_picture(out, subtype_);
}

std::string video_device_v2::get_current_format_str() const {
  if (!source_.is_open()) return "Unknown";
  const platform::media::capture_format format = source_.get_format();
  return get_format_name(format.width, format.height, format.frame_duration, format.bits_per_pixel);
}

std::vector<std::pair<std::string, platform::media::frame_size>> video_device_v2::name_offered_formats(
    const std::vector<platform::media::frame_size>& sizes, const platform::media::capture_format& current) {
  std::vector<std::pair<std::string, platform::media::frame_size>> out;
  const auto add = [&](platform::media::frame_size size) {
    const std::string name = get_format_name(size.width, size.height, current.frame_duration, current.bits_per_pixel);
    if (name.empty()) return;
    for (const auto& entry : out)
      if (entry.first == name) return;
    out.emplace_back(name, size);
  };
  // Only a camera lists its sizes; other sources offer the format they were opened with.
  if (sizes.empty()) add({current.width, current.height});
  for (const platform::media::frame_size& size : sizes) add(size);
  return out;
}

std::vector<std::pair<std::string, platform::media::frame_size>> video_device_v2::offered_formats() const {
  if (!source_.is_open()) return {};
  return name_offered_formats(offered_sizes_, source_.get_format());
}

void video_device_v2::get_all_resolution(std::vector<std::string>& formats) const {
  formats.clear();
  for (const auto& entry : offered_formats()) formats.push_back(entry.first);
}

int video_device_v2::get_current_format_index() const {
  std::vector<std::string> formats;
  get_all_resolution(formats);
  const std::string current = get_current_format_str();
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (formats[i] == current) return static_cast<int>(i);
  return -1;
}

bool video_device_v2::set_format(const std::string& name) {
  for (const auto& [format, size] : offered_formats()) {
    if (format != name) continue;
    if (size.width != source_.get_width() || size.height != source_.get_height()) {
      // Another size: the camera is bound again at it, then runs.
      const int index = device_index_;
      stop();
      std::cout << "Video Device Stop" << std::endl;
      requested_size_ = size;
      requested_index_ = index;
      if (!build_graph(index, true)) {
        log_text("DirectShow::set_format( " + name + " ) - FAILED", WARNING);
        return false;
      }
      run();
      std::cout << "Video Device Start" << std::endl;
    }
    log_text("DirectShow::set_format( " + name + " ) - success", INFO);
    return true;
  }
  log_text("DirectShow::set_format( " + name + " ) - FAILED", WARNING);
  return false;
}

void video_device_v2::get_input_names(std::vector<std::string>& names) const {
  if (!running_) return;
  names.clear();
  if (name_.find("Decklink") != std::string::npos) names = {"SDI", "Composite", "Y-C", "Component", "HDMI / DVI"};
}

int video_device_v2::get_current_input() const { return current_input_; }

void video_device_v2::set_pixel_format(int code) {
  if (code == get_pixel_format()) return;
  switch (code) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 15: break;
    default: return;
  }
  subtype_ = code;
  if (device_index_ >= 0) build_graph(device_index_, true);
}

int video_device_v2::get_pixel_format() const {
  // The layout asked for before a source took it: "Default" reads as RGB.
  return subtype_ == default_code ? rgb24_code : subtype_;
}

void video_device_v2::restart() {
  stop();
  std::cout << "Video Device Stop" << std::endl;
  run();
  std::cout << "Video Device Start" << std::endl;
}

void video_device_v2::set_input_pin(int index) {
  if (!source_.is_open()) return;
  // The board's own inputs are chosen in its driver: the graph only restarts.
  if (name_.find("Decklink") != std::string::npos) {
    restart();
    return;
  }
  std::vector<std::string> names;
  get_input_names(names);
  stop();
  if (index >= 0 && index < static_cast<int>(names.size())) current_input_ = index;
  run();
}

bool video_device_v2::get_frame_lock() const {
  if (grabber_.get_width() <= 0 || grabber_.get_height() <= 0) return false;
  return grabber_.get_wait();
}

void video_device_v2::set_frame_lock(bool on) {
  if (grabber_.get_width() > 0 && grabber_.get_height() > 0) grabber_.set_wait(on);
}

void video_device_v2::show_filter_properties() {
  if (!source_.is_open()) return;
  const int index = device_index_;
  stop();
  std::cout << "Video Device Stop" << std::endl;
  // The sources here have no settings pages.
  OXEL_ASSERT(false);
  std::cout << "config dialog Failed" << std::endl;
  build_graph(index, true);
  run();
  std::cout << "Video Device Start" << std::endl;
}

void video_device_v2::show_pin_properties() {
  if (!running_ || !source_.is_open()) return;
  const int index = device_index_;
  stop();
  std::cout << "Video Device Stop" << std::endl;
  build_graph(index, true);
  run();
  std::cout << "Video Device Start" << std::endl;
}

}  // namespace oxel::video
