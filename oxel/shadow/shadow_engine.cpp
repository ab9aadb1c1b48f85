#include "oxel/shadow/shadow_engine.h"

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "oxel/file_utils.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_manager.h"
#include "oxel/shadow/shadow_text_internal.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/file_operations.h"
#include "oxel/system/win32/file_stream_win32_impl.h"
#include "oxel/system/win32/input_tools.h"
#include "oxel/system/win32/system_tools.h"
#include "oxel/threading/async_task.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/timing/clock.h"

namespace oxel::shadow {

namespace {

// After the last block the player stays "playing" this long, so that the
// main thread has replayed what was posted before anyone starts anew.
constexpr std::int64_t playback_tail_ms = 500;

using detail::log_warning;

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// Reads "<tag> value </tag>" after the opening tag was read.
template <typename T>
void read_tagged(std::istream& in, const char* close_tag, T& value) {
  in >> value;
  std::string token;
  in >> token;
  detail::check_closing_tag(token, close_tag);
}

// Truncates towards zero, but a position that is a whole pixel up to the
// rounding of the fit (60 computed as 59.99999) stays that pixel.
int to_pixel(double position) {
  constexpr double rounding = 1e-6;
  return static_cast<int>(position + (position >= 0.0 ? rounding : -rounding));
}

}  // namespace

shadow_engine::shadow_engine() : self_(std::make_shared<shadow_engine*>(this)) {}

shadow_engine::shadow_engine(const shadow_engine& other) : shadow_engine() { *this = other; }

shadow_engine& shadow_engine::operator=(const shadow_engine& other) {
  if (this == &other) return *this;
  std::scoped_lock lock(mutex_, other.mutex_);
  play_types_ = other.play_types_;
  record_types_ = other.record_types_;
  tracker_id_offset_ = other.tracker_id_offset_;
  return *this;
}

shadow_engine::~shadow_engine() {
  stop_recording();
  stop_playback();
  worker_.reset();
  *self_ = nullptr;
}

std::int64_t shadow_engine::elapsed() const {
  std::lock_guard lock(mutex_);
  return timing::get_system_time_ms_64() - start_time_;
}

bool shadow_engine::start_recording(const std::string& path) {
  stop_recording();
  stop_playback();
  wait_for_playback();
  std::lock_guard lock(mutex_);
  const std::string directory = file_utils::get_path_directory(path);
  if (!directory.empty()) win32::make_directories(directory, true);
  auto file = std::make_unique<win32::ofile_stream_win32>();
  if (!file->open(path, 0, 0)) {
    log_warning("cannot create the recording " + path);
    return false;
  }
  const std::string header = std::string(header_size - 1, ' ') + "\n";
  file->write(header.data(), header.size());
  file_ = std::move(file);
  time_index_.clear();
  start_time_ = timing::get_system_time_ms_64();
  file_name_ = path;
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return true;
  if (record_types_ & pointer_events)
    subscriptions_[pointer_events] = ui->get_mouse_listeners().add_callback(
        [this](const oglui::mouse_event& e) { write_mouse_block(pointer_events, elapsed(), e); });
  if (record_types_ & key_events)
    subscriptions_[key_events] = ui->get_key_listeners().add_callback([this](int key, int state) {
      write_key_block(key_events, elapsed(), oglui::key_event{key, state});
    });
  return true;
}

void shadow_engine::stop_recording() {
  std::lock_guard lock(mutex_);
  subscriptions_.clear();
  if (!file_) return;
  const std::int64_t index_position = static_cast<std::int64_t>(file_->tell(true));
  std::ostringstream index;
  for (const auto& [stamp, offset] : time_index_)
    index << "<tsim>\n<f> " << stamp << " </f>\n<s> " << static_cast<std::uint64_t>(offset) << " </s>\n</tsim>\n";
  const std::string text = index.str();
  file_->write(text.data(), text.size());
  const std::string position = "<index_pos>\n" + std::to_string(index_position) + "\n</index_pos>";
  file_->seek(0, 0);
  file_->write(position.data(), position.size());
  file_->close();
  file_.reset();
}

bool shadow_engine::is_recording() const {
  std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

void shadow_engine::write_block(std::int32_t type, std::int64_t time_stamp, const std::string& record) {
  std::lock_guard lock(mutex_);
  if (!file_) return;
  time_index_.try_emplace(time_stamp, static_cast<std::int64_t>(file_->tell(true)));
  std::ostringstream block;
  block << "<ebb>\n<t> " << type << " </t>\n<ts> " << time_stamp << " </ts>\n<d>\n" << record << "\n</d>\n</ebb>\n";
  const std::string text = block.str();
  file_->write(text.data(), text.size());
}

void shadow_engine::write_mouse_block(std::int32_t type, std::int64_t time_stamp, oglui::mouse_event e) {
  std::ostringstream record;
  oglui::write_mouse_data(record, e);
  write_block(type, time_stamp, record.str());
}

void shadow_engine::write_key_block(std::int32_t type, std::int64_t time_stamp, const oglui::key_event& e) {
  std::ostringstream record;
  oglui::key_event::write(record, e);
  write_block(type, time_stamp, record.str());
}

std::map<std::int64_t, std::int64_t> shadow_engine::get_time_index() const {
  std::lock_guard lock(mutex_);
  return time_index_;
}

bool shadow_engine::start_playback(const std::string& path, std::int64_t offset_ms) {
  stop_recording();
  stop_playback();
  wait_for_playback();
  if (!std::ifstream(file_utils::convert_path_separators(path, false))) {
    log_warning("cannot open the recording " + path);
    return false;
  }
  std::lock_guard lock(mutex_);
  if (oglui::oglui_interface* ui = toolkit()) {
    recorded_width_ = ui->get_screen_size().x();
    recorded_height_ = ui->get_screen_size().y();
  }
  file_name_ = path;
  start_time_ = timing::get_system_time_ms_64() - std::max<std::int64_t>(offset_ms, 0);
  playing_ = true;
  size_warned_ = false;
  worker_ = std::make_unique<threading::async_task>([this, offset_ms] { play(offset_ms); });
  worker_->start_task();
  return true;
}

void shadow_engine::stop_playback() {
  std::lock_guard lock(mutex_);
  playing_ = false;
}

bool shadow_engine::is_playing() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

void shadow_engine::wait_for_playback() {
  std::unique_ptr<threading::async_task> worker;
  {
    std::lock_guard lock(mutex_);
    worker = std::move(worker_);
  }
  worker.reset();
}

bool shadow_engine::wait_until(std::int64_t time_stamp) {
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (!playing_) return false;
      if (timing::get_system_time_ms_64() - start_time_ >= time_stamp) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(0));
    std::this_thread::yield();
  }
}

void shadow_engine::play(std::int64_t offset_ms) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    path = file_name_;
  }
  std::ifstream in(file_utils::convert_path_separators(path, false), std::ios::binary);
  std::int64_t last_stamp = 0;
  recorded_block block;
  while (is_playing() && read_block(in, block)) {
    const std::int32_t type = block.type;
    const std::int32_t types = get_play_types();
    if ((type != pointer_events && type != key_events) || (types & type) == 0 || block.time_stamp < offset_ms) continue;
    if (!wait_until(block.time_stamp)) break;
    last_stamp = block.time_stamp;
    if (type == pointer_events) replay_mouse_event(block.pointer);
    else replay_key_event(block.key);
  }
  wait_until(last_stamp + playback_tail_ms);
  stop_playback();
}

bool shadow_engine::read_block(std::istream& in, recorded_block& block) {
  std::string token;
  while (in >> token && token != "<ebb>")
    if (token == "<tsim>") return false;
  if (!in) return false;
  block = recorded_block();
  const xml_utils::record_scope record =
      detail::record([&block] { return "the recorded event stamped " + std::to_string(block.time_stamp); });
  while (in >> token && token != "</ebb>") {
    if (token == "<t>") {
      read_tagged(in, "</t>", block.type);
    } else if (token == "<ts>") {
      read_tagged(in, "</ts>", block.time_stamp);
    } else if (token == "<d>") {
      if (block.type == pointer_events) oglui::read_mouse_data(in, block.pointer);
      else if (block.type == key_events) oglui::key_event::read(in, block.key);
      // Tracker lists and unknown records are read past.
      while (in >> token && token != "</d>") {
      }
    }
  }
  return true;
}

void shadow_engine::replay_key_event(const oglui::key_event& e) {
  threading::main_thread_dispatcher::get_instance().post([e] {
    win32::send_key(e.key, e.state == oglui::key_event::state_up ? oglui::key_event::state_up
                                                                  : oglui::key_event::state_down);
  });
}

void shadow_engine::replay_mouse_event(const oglui::mouse_event& e) {
  if (e.width <= 0 || e.height <= 0) {
    // Without the recorded surface the position has no meaning.
    std::lock_guard lock(mutex_);
    if (!size_warned_) log_warning("a pointer event without a surface size is skipped");
    size_warned_ = true;
    return;
  }
  std::shared_ptr<shadow_engine*> self = self_;
  threading::main_thread_dispatcher::get_instance().post([self, e] {
    if (*self != nullptr) (*self)->apply_mouse_event(e);
  });
}

void shadow_engine::apply_mouse_event(const oglui::mouse_event& e) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  const int current_width = ui->get_screen_size().x();
  const int current_height = ui->get_screen_size().y();
  double px = 0.0;
  double py = 0.0;
  {
    std::lock_guard lock(mutex_);
    fit_surface(e.width, e.height, current_width, current_height);
    px = static_cast<double>(e.x) / e.width * current_width * scale_x_ + current_width * offset_x_;
    py = static_cast<double>(e.y) / e.height * current_height * scale_y_ + current_height * offset_y_;
  }
  // The toolkit draws into the application's first window.
  const auto& windows = gl::gl_window_manager::get_windows();
  platform::os::window_handle handle = windows.empty() ? nullptr : windows.front()->get_handle();
  win32::system_tools::get_instance()->set_cursor_position_in_window(to_pixel(px), to_pixel(py), handle);
  if (e.state == oglui::mouse_action::move)
    ui->on_mouse_move(e.x, e.y);
  else
    ui->on_mouse_button(e.x, e.y, e.button, e.state);
  win32::set_modifier_keys(e.ctrl_down, e.shift_down, e.alt_down);
}

std::int64_t shadow_engine::read_recording_length(const std::string& path) {
  std::ifstream in(file_utils::convert_path_separators(path, false), std::ios::binary);
  std::string token;
  if (!(in >> token) || token != "<index_pos>") return 0;
  std::int64_t position = 0;
  if (!(in >> position) || position < header_size) return 0;
  in.seekg(position);
  std::int64_t length = 0;
  while (in >> token) {
    if (token == "<f>") {
      std::int64_t stamp = 0;
      if (in >> stamp) length = std::max(length, stamp);
    }
  }
  return length;
}

void shadow_engine::set_flags(std::int32_t mask, bool on, bool reset) {
  if (reset) record_types_ = 0;
  if (on)
    record_types_ |= mask;
  else
    record_types_ &= ~mask;
}

void shadow_engine::fit_surface(std::int32_t recorded_width, std::int32_t recorded_height,
                                std::int32_t current_width, std::int32_t current_height) {
  recorded_width_ = recorded_width;
  recorded_height_ = recorded_height;
  scale_x_ = scale_y_ = 1.0;
  offset_x_ = offset_y_ = 0.0;
  // A surface without area has no proportions to keep.
  if (recorded_width <= 0 || recorded_height <= 0 || current_width <= 0 || current_height <= 0) return;
  const double recorded_aspect = static_cast<double>(recorded_width) / recorded_height;
  const double current_aspect = static_cast<double>(current_width) / current_height;
  if (recorded_aspect > current_aspect) {
    scale_y_ = current_aspect / recorded_aspect;
    offset_y_ = (1.0 - scale_y_) * 0.5;
  } else if (recorded_aspect < current_aspect) {
    scale_x_ = recorded_aspect / current_aspect;
    offset_x_ = (1.0 - scale_x_) * 0.5;
  }
}

std::ostream& shadow_engine::write(std::ostream& out, const shadow_engine& engine) {
  out << "<shadow_engine>\n"
      << "<pt>\n" << engine.play_types_ << "\n</pt>\n"
      << "<rt>\n" << engine.record_types_ << "\n</rt>\n"
      << "<pio>\n" << engine.tracker_id_offset_ << "\n</pio>\n"
      << "\n</shadow_engine>\n";
  return out;
}

std::istream& shadow_engine::read(std::istream& in, shadow_engine& engine) {
  if (!xml_utils::read_open_tag(in, "shadow_engine")) return in;
  const xml_utils::record_scope record = detail::record([] { return std::string("the recording settings"); });
  std::string token;
  while (in >> token && token != "</shadow_engine>") {
    if (token == "<pt>") {
      std::int32_t play_types = engine.play_types_;
      xml_utils::read_close_tag(in, "pt", play_types);
      engine.set_play_types(play_types);
    } else if (token == "<rt>") {
      xml_utils::read_close_tag(in, "rt", engine.record_types_);
    } else if (token == "<pio>") {
      xml_utils::read_close_tag(in, "pio", engine.tracker_id_offset_);
    }
  }
  detail::check_closing_tag(xml_utils::token_met(in, token), "</shadow_engine>");
  return in;
}

}  // namespace oxel::shadow
