#include "oxel/log_manager.h"
#include "oxel/log_manager_internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/product.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel {

namespace {

constexpr const char* root_channel = "global";

// Never destroyed: the writer thread may still read them while the process exits.
std::mutex& log_folder_mutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::string& log_folder_storage() {
  // The current folder until the application names its logs folder.
  static auto* folder = new std::string("./");
  return *folder;
}
bool& log_folder_was_set() {
  static bool set = false;
  return set;
}

std::atomic<bool> discarding_all{false};

std::string two_digits(int value) {
  std::ostringstream out;
  out << std::setw(2) << std::setfill('0') << value;
  return out.str();
}

bool append_text_to_file(const std::string& path, const std::string& text, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (!file) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

namespace detail {

int days_in_month(int month, int year) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0) return 29;
  return days[(month - 1 + 12) % 12];
}

// Moves a date back by whole calendar days, one day at a time.
date_time days_before(date_time t, int days) {
  for (int i = 0; i < days; ++i) {
    if (t.day > 1) {
      --t.day;
      continue;
    }
    if (t.month > 1) {
      --t.month;
    } else {
      t.month = 12;
      --t.year;
    }
    t.day = static_cast<std::uint16_t>(days_in_month(t.month, t.year));
  }
  return t;
}

}  // namespace detail

log_manager::log_manager(std::string file_name, int max_messages_per_level, int writer_period_ms)
    : threading::thread("log_file: " + file_name),
      max_messages_per_level_(max_messages_per_level),
      writer_period_ms_(writer_period_ms),
      file_name_(std::move(file_name)) {
  {
    std::lock_guard lock(writer_mutex_);
    open_log_file();
  }
  start(nullptr);
  if (is_finished()) {
    // No writer could be started: nothing would ever end the wait in stop().
    std::lock_guard lock(writer_mutex_);
    writer_finished_ = true;
  }
}

log_manager::~log_manager() {
  stop();
  wait_until_finished();
}

void log_manager::set_discard_all(bool discard) { discarding_all.store(discard); }

bool log_manager::is_discarding_all() { return discarding_all.load(std::memory_order_relaxed); }

void log_manager::set_log_folder(const std::string& folder) {
  std::lock_guard lock(log_folder_mutex());
  log_folder_storage() = folder;
  log_folder_was_set() = true;
}

std::string log_manager::get_log_folder() {
  std::lock_guard lock(log_folder_mutex());
  return log_folder_storage();
}

std::string log_manager::path_in_folder(const std::string& folder, const std::string& name) {
  std::string trimmed = folder;
  while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
  if (folder.empty()) return name;
  return trimmed + "/" + name;
}

std::string log_manager::rooted_channel(const std::string& channel) {
  if (channel.empty()) return root_channel;
  if (channel.compare(0, 6, root_channel) == 0) return channel;
  return std::string(root_channel) + "." + channel;
}

void log_manager::add_message(const std::string& text, int level, const std::string& channel) {
  if (level == DEBUG || is_discarding_all()) return;
  std::size_t history_size = 0;
  {
    std::lock_guard lock(queue_mutex_);
    if (refusing_ || level < 0 || level > ANDROID) return;
    message m;
    m.id = next_message_id_++;
    m.time = date_time::get_local_time();
    m.channel = rooted_channel(channel);
    m.level = level;
    m.text = text;
    register_channel(m.channel);
    queue_.push_back(m);
    history_.push_back(std::move(m));

    if (++level_counts_[level] > max_messages_per_level_) {
      auto oldest = std::find_if(history_.begin(), history_.end(),
                                 [level](const message& h) { return h.level == level; });
      if (oldest != history_.end()) history_.erase(oldest);
    }
    history_size = history_.size();
  }
  // Checked outside the queue lock: a failed check logs through a stream,
  // whose mutex comes before the queue mutex.
  OXEL_ASSERT(history_size <= static_cast<std::size_t>(log_level_all * max_messages_per_level_));
}

void log_manager::register_channel(const std::string& channel) {
  auto known = [this](const std::string& name) {
    return std::find(channels_.begin(), channels_.end(), name) != channels_.end();
  };
  if (!known(channel)) {
    channels_.push_back(channel);
    std::string name = channel;
    for (auto dot = name.rfind('.'); dot != std::string::npos; dot = name.rfind('.')) {
      name.resize(dot);
      if (known(name)) break;
      channels_.push_back(name);
    }
    std::sort(channels_.begin(), channels_.end());
  }
}

std::vector<log_manager::message> log_manager::get_messages(const std::string& channel_prefix,
                                                            std::uint32_t level_mask,
                                                            std::int64_t first_id) const {
  std::lock_guard lock(queue_mutex_);
  const bool every_level = (level_mask & (1u << log_level_all)) != 0;
  std::vector<message> result;
  for (const message& m : history_) {
    if (static_cast<std::int64_t>(m.id) < first_id) continue;
    if (m.channel.compare(0, channel_prefix.size(), channel_prefix) != 0) continue;
    if (!every_level && (level_mask & (1u << m.level)) == 0) continue;
    result.push_back(m);
  }
  return result;
}

std::vector<std::string> log_manager::get_channels() const {
  std::lock_guard lock(queue_mutex_);
  return channels_;
}

void log_manager::clear_messages() {
  std::lock_guard lock(queue_mutex_);
  history_.clear();
  std::fill(std::begin(level_counts_), std::end(level_counts_), 0);
  last_shown_id_ = -1;
}

bool log_manager::has_level_since(int level, std::int64_t id) const {
  std::lock_guard lock(queue_mutex_);
  for (auto it = history_.rbegin(); it != history_.rend(); ++it) {
    if (static_cast<std::int64_t>(it->id) < id) break;
    if (it->level == level) return true;
  }
  return false;
}

bool log_manager::has_error_since(std::int64_t id) const { return has_level_since(ERROR, id); }
bool log_manager::has_warning_since(std::int64_t id) const { return has_level_since(WARNING, id); }

bool log_manager::is_known_channel(const std::string& name) const {
  std::lock_guard lock(queue_mutex_);
  return std::find(channels_.begin(), channels_.end(), name) != channels_.end();
}

std::string log_manager::format_message(const message& m) {
  return "[" + m.channel + "] - " + log_level_text(m.level) + " - " + std::to_string(m.time.year) +
         "/" + two_digits(m.time.month) + "/" + two_digits(m.time.day) + " - " +
         two_digits(m.time.hour) + ":" + two_digits(m.time.minute) + ":" +
         two_digits(m.time.second) + " : " + m.text;
}

std::string log_manager::get_dated_file_path() const {
  std::lock_guard lock(writer_mutex_);
  return dated_file_path_;
}

std::string log_manager::get_working_file_path() const {
  std::lock_guard lock(writer_mutex_);
  return working_file_path_;
}

void log_manager::set_file_policy(const file_policy& policy) {
  std::lock_guard lock(writer_mutex_);
  policy_ = policy;
  last_rotation_check_ms_ = timing::get_system_time_ms() - policy.rotation_check_interval_ms;
  last_expiry_scan_ms_ = timing::get_system_time_ms() - policy.expiry_scan_interval_ms;
}

void log_manager::stop() {
  {
    std::lock_guard writer_lock(writer_mutex_);
    running_ = false;
    std::lock_guard queue_lock(queue_mutex_);
    refusing_ = true;
  }
  wake_writer_.notify_all();
  for (;;) {
    {
      std::lock_guard lock(writer_mutex_);
      if (writer_finished_) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void log_manager::flush() { write_pass(); }

void log_manager::write_pass() {
  std::deque<message> batch;
  std::vector<std::string> doomed;
  {
    // The batch is taken under the writer's lock: two passes (the writer's
    // and a flush) then write their batches whole and in order.
    std::lock_guard lock(writer_mutex_);
    {
      std::lock_guard queue_lock(queue_mutex_);
      batch.swap(queue_);
      doomed.swap(files_to_delete_);
    }
    if (!batch.empty()) write_messages(batch);
    collect_expired_log_files();
  }
  for (const std::string& path : doomed) std::remove(path.c_str());
}

void log_manager::run(void*) {
  for (;;) {
    write_pass();
    std::unique_lock lock(writer_mutex_);
    if (!running_) break;
    wake_writer_.wait_for(lock, std::chrono::milliseconds(writer_period_ms_),
                          [this] { return !running_; });
  }
  // stop() refuses new messages in the same step that ends the loop, so this
  // pass writes everything accepted during the previous one.
  write_pass();
  std::lock_guard lock(writer_mutex_);
  writer_finished_ = true;
}

void log_manager::open_log_file() {
  const std::string folder = get_log_folder();
  working_file_path_ = path_in_folder(folder, "__tmp_" + file_name_);
  log_start_time_ = date_time::get_local_time();
  int expiration_days = 10;
  {
    config_singleton* config = singleton<config_singleton>::get_instance();
    std::lock_guard lock(config->get_mutex());
    expiration_days = config->log_file_expiration;
  }
  expiry_threshold_ = detail::days_before(log_start_time_, expiration_days);

  const date_time& t = log_start_time_;
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "_%d-%02d-%02d_%02dh%02dm%02ds", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  date_suffix_ = suffix;
  const auto dot = file_name_.rfind('.');
  const std::string stem = dot == std::string::npos ? file_name_ : file_name_.substr(0, dot);
  dated_file_path_ = path_in_folder(folder, stem + date_suffix_ + ".txt");
  std::printf("Initializing Log File : %s\n", dated_file_path_.c_str());
  std::fflush(stdout);

  // Opened for appending: a file of the same second (a fast restart) keeps its lines.
  if (!append_text_to_file(dated_file_path_, "", "ab")) {
    report_file_error(dated_file_path_);
    return;
  }
  add_message(std::string(product_name) + " " + product_version, INFO, root_channel);
  add_message("Beginning of log file.", INFO, root_channel);
}

void log_manager::report_file_error(const std::string& path) {
  // Said once until writing works again, not every second.
  if (file_error_reported_) return;
  file_error_reported_ = true;
  std::printf("Error: \nunable to open log file : %s\n", path.c_str());
  std::fflush(stdout);
}

void log_manager::write_messages(const std::deque<message>& batch) {
  std::string text;
  for (const message& m : batch) text += format_message(m) + "\n";

  // The console gets every line even when the log folder cannot be written.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);

  if (!append_text_to_file(working_file_path_, text, "wb")) {
    report_file_error(working_file_path_);
    return;
  }
  if (!append_text_to_file(dated_file_path_, text, "ab")) {
    report_file_error(dated_file_path_);
    return;
  }
  file_error_reported_ = false;
  check_rotation();
}

void log_manager::check_rotation() {
  const std::uint32_t now = timing::get_system_time_ms();
  if (now - last_rotation_check_ms_ < policy_.rotation_check_interval_ms) return;
  last_rotation_check_ms_ = now;
  struct stat info {};
  if (::stat(dated_file_path_.c_str(), &info) != 0) return;
  if (static_cast<std::uint64_t>(info.st_size) > policy_.rotation_size) open_log_file();
}

void log_manager::collect_expired_log_files() {
  const std::uint32_t now = timing::get_system_time_ms();
  if (now - last_expiry_scan_ms_ < policy_.expiry_scan_interval_ms) return;
  last_expiry_scan_ms_ = now;
  // Until the application names the logs folder the log sits in the working
  // folder, whose other files are not ours to expire.
  {
    std::lock_guard lock(log_folder_mutex());
    if (!log_folder_was_set()) return;
  }
  const std::string folder = get_log_folder();
  std::error_code error;
  std::vector<std::string> expired;
  std::filesystem::directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    const date_time written = date_time::from_time_point(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    if (is_earlier(written, expiry_threshold_)) expired.push_back(path_in_folder(folder, name));
  }
  std::lock_guard lock(queue_mutex_);
  files_to_delete_.insert(files_to_delete_.end(), expired.begin(), expired.end());
}

}  // namespace oxel
