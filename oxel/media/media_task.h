#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/xml_stream.h"

namespace oxel::media {

// A piece of media work run by the media task manager: a unique id, the servers
// that skip it, its state, progress and error text, the tasks to run after it
// and the task that undoes it. Every task writes itself into an element tree
// ("media_task") and each kind but the 3D-model load is rebuilt from one by
// create_media_task; this is how tasks travel between servers, nest as
// follow-ups and are kept for undo. Every field is guarded by the task's mutex.
class media_task {
 public:
  media_task();
  virtual ~media_task() = default;
  media_task(const media_task&) = delete;
  media_task& operator=(const media_task&) = delete;

  // The executor category that runs the task (-1 for kinds outside the table).
  virtual std::int32_t get_category() const { return -1; }
  // The kind: 0 import, 1 convert, ... 24 system preferences; -1 unknown.
  virtual int get_type() const { return -1; }
  // The label shown to the operator; empty for control and preferences tasks.
  virtual std::string get_name() const { return {}; }
  // True when the server with that address must not run the task.
  virtual bool is_excluded(const std::string& address) const;
  // The kind's own element with its fields; null for kinds without a record.
  virtual xml_stream_ptr write_xml() const { return nullptr; }
  // Fills the kind's fields from the direct child of `record` named after the
  // kind; nothing happens when there is none.
  virtual void read_xml(const xml_stream& record) { (void)record; }

  // The "media_task" element: id, the kind's element, excluded servers and
  // follow-up tasks (recursively).
  xml_stream_ptr to_xml() const;
  // Rebuilds the base fields and the kind's fields from the "media_task" child
  // of `container`; nothing happens when it has none.
  void from_xml(const xml_stream& container);

  std::string get_id() const;
  // A task made for a part of another (a frame of a sequence) takes an id
  // derived from that task's, the same on every server.
  void set_id(const std::string& id);
  // True when the id does not name this machine: another server made the task.
  bool is_remote() const;
  std::int32_t get_state() const;
  void set_state(std::int32_t state);
  double get_progress() const;
  void set_progress(double progress);
  // "Pending", percent_text of the progress while running, "Paused N%",
  // "Done", "Cancelled", "Error"; empty before the task is queued.
  std::string get_status_text() const;
  std::string get_error_message() const;
  void set_error_message(const std::string& text);
  bool is_undoable() const;
  void set_undoable(bool undoable);
  std::shared_ptr<media_task> get_inverse_task() const;
  void set_inverse_task(std::shared_ptr<media_task> task);

  std::vector<std::string> get_excluded_ip_addresses() const;
  void set_excluded_ip_addresses(std::vector<std::string> addresses);
  std::vector<std::string> get_system_excluded_ip_addresses() const;
  void set_system_excluded_ip_addresses(std::vector<std::string> addresses);

  void add_follow_up(std::shared_ptr<media_task> task);
  void add_follow_ups(const std::vector<std::shared_ptr<media_task>>& tasks);
  std::vector<std::shared_ptr<media_task>> get_follow_ups() const;

  bool get_show_refresh_flag() const;
  void set_show_refresh_flag(bool on);

  // True when a text can be stored as one leaf of a task record and read back
  // as it was: no line break and no '<'.
  static bool is_storable_text(const std::string& text);
  // Checks a name given to the task by its creator: a name that cannot be
  // stored sets the task's error text, is logged and yields false.
  bool accept_name(const std::string& name);

 protected:

  mutable std::recursive_mutex mutex_;

 private:
  std::vector<std::string> excluded_ip_addresses_;
  std::vector<std::string> system_excluded_ip_addresses_;
  std::string id_;
  std::int32_t state_ = -1;
  double progress_ = 0.0;
  std::string error_message_;
  bool undoable_ = true;
  std::deque<std::shared_ptr<media_task>> follow_up_tasks_;
  std::shared_ptr<media_task> inverse_task_;
  std::uint8_t show_refresh_ = 0;
};

// Rebuilds the task of a kind from an envelope element (one holding a
// "media_task" child). Null for the 3D-model load (type 3) and for every type
// that names no kind.
std::shared_ptr<media_task> create_media_task(int type, const xml_stream& envelope);

// The "task" message that carries a task to another server: its type and its
// "media_task" element.
xml_stream_ptr make_task_message(const media_task& task);
// The "task_progress" message: the task id and the progress in percent.
xml_stream_ptr make_task_progress_message(const std::string& task_id, double progress);

// The whole part of a percentage followed by "%" ("12%" for 12.5); values
// from other servers are held to 0..100 first.
std::string percent_text(double percent);

}  // namespace oxel::media
