#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/date_time.h"
#include "oxel/log_level.h"
#include "oxel/threading/thread.h"

namespace oxel::oglui {
class container;
class widget;
struct event;
}  // namespace oxel::oglui

namespace oxel {

// The process-wide log: stamps every accepted message, keeps a bounded
// history for the "Logs" panel, and lets its own writer thread print the new
// lines to the console and append them to a dated, rotated log file once per
// period, so callers never wait for the disk.
class log_manager : public threading::thread {
 public:
  struct message {
    std::uint64_t id = 0;
    date_time time;
    std::string channel;
    int level = INFO;
    std::string text;
  };

  // When the dated file is replaced and the folder swept. The defaults are
  // the service's; tests shorten them.
  struct file_policy {
    std::uint64_t rotation_size = 1048576;
    std::uint32_t rotation_check_interval_ms = 300000;
    std::uint32_t expiry_scan_interval_ms = 43200000;
  };

  explicit log_manager(std::string file_name = "log.txt", int max_messages_per_level = 500,
                       int writer_period_ms = 1000);
  ~log_manager() override;

  // Accepts one message from any thread. DEBUG messages and messages after
  // stop() are dropped.
  void add_message(const std::string& text, int level, const std::string& channel);
  // Refuses further messages and returns once the writer's last pass is done.
  void stop();
  // Prints and writes, on the caller's thread, every message accepted so far
  // (the writer's next pass then has only newer ones): for a caller that
  // reads the console and must not get lines of earlier messages.
  void flush();

  // Turns the whole log off for the process: every message is then dropped
  // before it is stamped, kept or written, and the log streams no longer create
  // the manager. Off by default; for programs that feed the readers masses of
  // bad input on purpose (the fuzz entry points), never for the application.
  static void set_discard_all(bool discard);
  static bool is_discarding_all();

  // The folder of the log files; set by the application before the first use.
  static void set_log_folder(const std::string& folder);
  static std::string get_log_folder();
  // `folder` joined with `name` by one separator.
  static std::string path_in_folder(const std::string& folder, const std::string& name);

  // History messages with id >= first_id, channel starting with the prefix and
  // level bit set in the mask (bit 5 admits every level), oldest first.
  std::vector<message> get_messages(const std::string& channel_prefix, std::uint32_t level_mask,
                                    std::int64_t first_id) const;
  std::vector<std::string> get_channels() const;
  void clear_messages();
  bool has_error_since(std::int64_t id) const;
  bool has_warning_since(std::int64_t id) const;
  bool is_known_channel(const std::string& name) const;

  // "[channel] - LEVEL - YYYY/MM/DD - HH:MM:SS : text"
  static std::string format_message(const message& m);

  std::string get_dated_file_path() const;
  std::string get_working_file_path() const;
  void set_file_policy(const file_policy& policy);

  // The "Logs" panel (log_panel.cpp); main thread only. Every operation does
  // nothing until a panel is filled or when its widget cannot be found.
  // Builds the panel's items in the widget, whose id becomes the panel id.
  void fill_oglui(oglui::widget* panel);
  // Pops the panel up on new errors or warnings as asked, then, while it is
  // displayed, brings the filters and the message list up to date.
  void update_oglui();
  // The reactions to the events of the panel's items.
  void oglui_callback(const oglui::event& e);
  void show_oglui(bool visible);
  bool is_oglui_visible() const;
  // Shows or hides the "Recent Errors" strip and fits the message list again.
  void show_recent_errors(bool visible);
  // Lists only the channel (and the channels below it) and the levels of the mask.
  void set_filter(const std::string& channel, std::uint32_t level_mask);

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  static std::string rooted_channel(const std::string& channel);
  void register_channel(const std::string& channel);
  bool has_level_since(int level, std::int64_t id) const;
  void open_log_file();
  void write_pass();
  void write_messages(const std::deque<message>& batch);
  void check_rotation();
  void collect_expired_log_files();
  void report_file_error(const std::string& path);
  // Panel helpers (log_panel.cpp).
  oglui::widget* find_panel() const;
  void refresh_filters(oglui::container& panel);
  void refresh_messages(oglui::container& panel);
  void fit_message_list(oglui::container& panel);
  // The history messages the panel has not listed yet; `rebuild` tells that
  // the list must be emptied first.
  std::vector<message> take_unshown_messages(bool& rebuild);

  int max_messages_per_level_;
  int writer_period_ms_;
  std::deque<message> history_;
  std::deque<message> queue_;
  std::vector<std::string> files_to_delete_;
  int level_counts_[log_level_all] = {};
  std::vector<std::string> channels_{"global"};
  std::string working_file_path_;
  std::string file_name_;
  std::string date_suffix_;
  std::string dated_file_path_;
  date_time log_start_time_;
  date_time expiry_threshold_;
  std::uint64_t next_message_id_ = 0;
  file_policy policy_;
  std::uint32_t last_rotation_check_ms_ = 0;
  std::uint32_t last_expiry_scan_ms_ = 0;
  bool file_error_reported_ = false;

  mutable std::recursive_mutex writer_mutex_;
  mutable std::recursive_mutex queue_mutex_;
  std::condition_variable_any wake_writer_;
  bool running_ = true;
  bool writer_finished_ = false;
  bool refusing_ = false;

  // "Logs" panel state: the panel's widget id (the toolkit's anonymous id
  // while there is none), the newest message listed and the newest error and
  // warning seen (-1 for none), the filter, and the two auto-show switches.
  int panel_id_ = -999999999;
  std::int64_t last_shown_id_ = -1;
  std::int64_t last_seen_error_id_ = -1;
  std::int64_t last_seen_warning_id_ = -1;
  std::uint32_t level_mask_ = 7;
  std::string channel_filter_ = "global";
  bool auto_show_on_error_ = true;
  bool auto_show_on_warning_ = true;
  // Channels in "Modules" at the last refresh.
  std::size_t panel_channel_count_ = 0;
  // Lets the panel's item callbacks, which may still be queued, outlive this object safely.
  std::shared_ptr<log_manager*> panel_owner_;
};

}  // namespace oxel
