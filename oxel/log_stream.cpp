#include "oxel/log_stream.h"

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/threading/thread_id.h"
#include "platform/os/report.h"

namespace oxel {

// Built in this order before main, destroyed in the reverse order after it.
log_stream log_info(INFO);
log_stream log_debug(DEBUG);
log_stream log_error(ERROR);
log_stream log_warning(WARNING);

namespace {

void report_to_log(platform::os::report_level level, const std::string& channel,
                   const std::string& text) {
  log_stream& stream = level == platform::os::report_level::warning ? log_warning : log_info;
  stream.begin_message(channel) << text << log_end;
}

// The platform layers' reports become log messages from the program's start.
[[maybe_unused]] const bool platform_reports_logged =
    (platform::os::set_report_hook(&report_to_log), true);

}  // namespace

log_stream::log_stream(log_level level) : level_(level) {}

log_stream::pending_line& log_stream::line_of_this_thread() {
  return pending_[threading::get_current_thread_id()];
}

log_stream& log_stream::begin_message(const std::string& channel) {
  std::lock_guard lock(mutex_);
  const auto id = threading::get_current_thread_id();
  flush_line(id);
  pending_[id].channel = channel;
  return *this;
}

log_stream& log_stream::append_text(const char* text) {
  std::lock_guard lock(mutex_);
  if (text) line_of_this_thread().text += text;
  return *this;
}

log_stream& log_stream::append_string(const std::string& text) {
  std::lock_guard lock(mutex_);
  line_of_this_thread().text += text;
  return *this;
}

log_stream& log_stream::end_message() {
  std::lock_guard lock(mutex_);
  flush_line(threading::get_current_thread_id());
  return *this;
}

void log_stream::flush_line(std::uint32_t thread_id) {
  auto it = pending_.find(thread_id);
  if (it == pending_.end()) return;
  pending_line line = std::move(it->second);
  pending_.erase(it);
  // DEBUG lines are composed but never recorded: skip creating the manager for
  // them, and for every line while the log is off.
  if (level_ == DEBUG || log_manager::is_discarding_all()) return;
  singleton<log_manager>::get_instance()->add_message(line.text, level_, line.channel);
}

}  // namespace oxel
