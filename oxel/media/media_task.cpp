/*
 * Implements the part that media tasks of different kinds have in common: locked fields,
 * conversion to and from a "media_task" element, and the factory that turns a type number back
 * into a task. A task leaves through make_task_message, which puts its type beside its record;
 * create_media_task takes such an envelope and picks the class. Follow-ups use the same envelope,
 * so to_xml and from_xml recurse through a whole chain of tasks. The id begins with the name of
 * the machine that made the task, and is_remote relies on that. State, progress, error text and
 * the inverse task are not part of the record.
 */
#include "oxel/media/media_task.h"

#include <algorithm>
#include <atomic>
#include <sstream>

#include "oxel/log_stream.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/xml_utils.h"
#include "platform/os/machine.h"

namespace oxel::media {
namespace {

// Read once and kept for the life of the process, so that ids made earlier still match in
// is_remote if the machine is renamed meanwhile. The name must not be empty: an empty text is
// found in every id, and every task would then count as made here.
std::string host_name() {
  static const std::string name = [] {
    std::string read = platform::os::get_host_name();
    return read.empty() ? std::string("localhost") : read;
  }();
  return name;
}

// On a host named "studio" the first tasks get "studio0", "studio1" and so on. The atomic counter
// gives two threads that create tasks at once different numbers.
std::string next_task_id() {
  static std::atomic<std::uint64_t> counter{0};
  return host_name() + std::to_string(counter.fetch_add(1));
}

// The count, then one address per line, escaped: an address holding a '<'
// or a line end would otherwise be read as a tag or as two addresses.
std::string address_list_text(const std::vector<std::string>& addresses) {
  // Two addresses "a" and "b" give "2\na\nb". An empty list would give "0", but to_xml writes no
  // element for one.
  std::string text = std::to_string(addresses.size());
  for (const std::string& address : addresses) text += "\n" + xml_utils::escape_text(address);
  return text;
}

// Reads what address_list_text wrote: empty lines are skipped and a count
// larger than the lines present yields the addresses that are there. A line
// of blanks or tabs is an address like any other (a server can be named so).
// An address written before the lists were escaped reads as it was.
std::vector<std::string> read_address_list(const std::string& text) {
  std::vector<std::string> addresses;
  std::istringstream in(text);
  long long count = 0;
  // A missing or unreadable count, zero and a negative number all give an empty list.
  if (!(in >> count) || count <= 0) return addresses;
  std::string line;
  // The extraction stops right behind the digits. Blanks left on that line would otherwise be read
  // as the first address.
  std::getline(in, line);  // rest of the count's line
  for (long long i = 0; i < count; ++i) {
    bool found = false;
    while (std::getline(in, line)) {
      // The carriage return goes before the test for an empty line, so a text with CRLF line ends
      // has the same empty lines skipped.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      // Unescaped only after the split into lines, so a line end inside an address cannot cut it
      // in two.
      addresses.push_back(xml_utils::unescape_text(line));
      found = true;
      break;
    }
    // The text ran out before the count was reached, so further rounds would find nothing.
    if (!found) break;
  }
  return addresses;
}

}  // namespace

// A new task takes a local id at once; from_xml or set_id may replace it later.
media_task::media_task() : id_(next_task_id()) {}

bool media_task::is_storable_text(const std::string& text) {
  // The tree reader takes a '<' anywhere in a value line as the start of a tag.
  return text.find_first_of("\r\n<") == std::string::npos;
}

// A refusal changes nothing but the error text; the task's state stays as it was, so the caller
// has to act on the false result.
bool media_task::accept_name(const std::string& name) {
  if (is_storable_text(name)) return true;
  const std::string message = "the name \"" + name + "\" holds a line break or a '<' and cannot be stored";
  log_error.begin_message("media") << "media_task : " << message << log_end;
  std::lock_guard lock(mutex_);
  error_message_ = message;
  return false;
}

// The comparison is exact, including case. The executors pass a server's name here, so an entry
// takes effect when it equals that name. The system list is stored with the task but is not
// consulted by this base version.
bool media_task::is_excluded(const std::string& address) const {
  std::lock_guard lock(mutex_);
  for (const std::string& excluded : excluded_ip_addresses_)
    if (excluded == address) return true;
  return false;
}

// The lock is held over the kind's write_xml and over all follow-ups. The mutex is recursive, so a
// kind may lock it again on the same thread. The follow-ups must not lead back to this task, or
// the recursion would not end.
xml_stream_ptr media_task::to_xml() const {
  std::lock_guard lock(mutex_);
  xml_stream_ptr record = xml_stream::create("media_task");
  record->add_child(xml_stream::make_shared_element("id_", id_));
  record->add_child(write_xml());
  // An empty list leaves no element, and from_xml clears its list when the element is absent, so
  // both sides agree.
  if (!excluded_ip_addresses_.empty())
    record->add_child(
        xml_stream::make_shared_element("excluded_ip_addresses_", address_list_text(excluded_ip_addresses_)));
  if (!system_excluded_ip_addresses_.empty())
    record->add_child(xml_stream::make_shared_element("system_excluded_ip_addresses_",
                                                      address_list_text(system_excluded_ip_addresses_)));
  if (!follow_up_tasks_.empty()) {
    xml_stream_ptr follow_ups = xml_stream::create("follow_up_tasks");
    for (const std::shared_ptr<media_task>& task : follow_up_tasks_) {
      if (!task) continue;
      xml_stream_ptr entry = xml_stream::create("follow_up_task");
      // The type stands beside the nested record because the record itself does not carry it, and
      // create_media_task needs both.
      entry->add_child(xml_stream::make_shared_element("type", std::to_string(task->get_type())));
      entry->add_child(task->to_xml());
      follow_ups->add_child(entry);
    }
    record->add_child(follow_ups);
  }
  return record;
}

// The two address lists are replaced, while the follow-ups read are added behind those already
// present. State, progress and error text keep their values.
void media_task::from_xml(const xml_stream& container) {
  std::lock_guard lock(mutex_);
  const xml_stream_ptr record = container.find_child("media_task");
  if (!record) return;
  // The record's own id; the ids of its follow-ups are theirs.
  const xml_stream_ptr id = record->find_child("id_");
  // A record without an id leaves the id empty. That passes the check below, and is_remote then
  // answers true, since no host name is found in it.
  id_ = id ? id->get_value_text() : std::string();
  // An id that could not be written back as read (a line break or a '<' in
  // it) would change on every save: the task takes an id of its own.
  if (!is_storable_text(id_)) {
    log_error.begin_message("media") << "media_task : a task id holding a line break or a '<' was replaced"
                                     << log_end;
    id_ = next_task_id();
  }
  read_xml(*record);
  excluded_ip_addresses_.clear();
  if (const xml_stream_ptr list = record->find_child("excluded_ip_addresses_"))
    excluded_ip_addresses_ = read_address_list(list->get_value_text());
  system_excluded_ip_addresses_.clear();
  if (const xml_stream_ptr list = record->find_child("system_excluded_ip_addresses_"))
    system_excluded_ip_addresses_ = read_address_list(list->get_value_text());
  if (const xml_stream_ptr follow_ups = record->find_child("follow_up_tasks")) {
    for (const xml_stream_ptr& entry : follow_ups->get_children()) {
      // An entry without a readable type, or with a type the factory does not know, is left out
      // while the others are still read.
      int type = -1;
      if (!entry->get_value("type", type)) continue;
      if (std::shared_ptr<media_task> task = create_media_task(type, *entry))
        follow_up_tasks_.push_back(std::move(task));
    }
  }
}

// The host name may stand anywhere in the id. An id extended at its end, as import_sequence does
// with "studio7" and a frame's file name, therefore still tells where the task came from.
bool media_task::is_remote() const {
  std::lock_guard lock(mutex_);
  return id_.find(host_name()) == std::string::npos;
}

void media_task::set_id(const std::string& id) {
  std::lock_guard lock(mutex_);
  id_ = id;
}

std::string media_task::get_id() const {
  std::lock_guard lock(mutex_);
  return id_;
}
std::int32_t media_task::get_state() const {
  std::lock_guard lock(mutex_);
  return state_;
}
void media_task::set_state(std::int32_t state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}
double media_task::get_progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}
// State and progress are read under one lock, so the text never mixes the percentage of one moment
// with the state of another. The numbers are those the executors test: 2 paused, 4 cancelled, 5
// failed.
std::string media_task::get_status_text() const {
  std::lock_guard lock(mutex_);
  const std::string percent = percent_text(progress_);
  switch (state_) {
    case 0: return "Pending";
    case 1: return percent;
    case 2: return "Paused " + percent;
    case 3: return "Done";
    case 4: return "Cancelled";
    case 5: return "Error";
    default: return {};
  }
}

// Stored as given; the range is applied only when percent_text makes the display text.
void media_task::set_progress(double progress) {
  std::lock_guard lock(mutex_);
  progress_ = progress;
}
std::string media_task::get_error_message() const {
  std::lock_guard lock(mutex_);
  return error_message_;
}
void media_task::set_error_message(const std::string& text) {
  std::lock_guard lock(mutex_);
  error_message_ = text;
}
bool media_task::is_undoable() const {
  std::lock_guard lock(mutex_);
  return undoable_;
}
void media_task::set_undoable(bool undoable) {
  std::lock_guard lock(mutex_);
  undoable_ = undoable;
}
std::shared_ptr<media_task> media_task::get_inverse_task() const {
  std::lock_guard lock(mutex_);
  return inverse_task_;
}
void media_task::set_inverse_task(std::shared_ptr<media_task> task) {
  std::lock_guard lock(mutex_);
  inverse_task_ = std::move(task);
}
std::vector<std::string> media_task::get_excluded_ip_addresses() const {
  std::lock_guard lock(mutex_);
  return excluded_ip_addresses_;
}
void media_task::set_excluded_ip_addresses(std::vector<std::string> addresses) {
  std::lock_guard lock(mutex_);
  excluded_ip_addresses_ = std::move(addresses);
}
std::vector<std::string> media_task::get_system_excluded_ip_addresses() const {
  std::lock_guard lock(mutex_);
  return system_excluded_ip_addresses_;
}
void media_task::set_system_excluded_ip_addresses(std::vector<std::string> addresses) {
  std::lock_guard lock(mutex_);
  system_excluded_ip_addresses_ = std::move(addresses);
}
void media_task::add_follow_up(std::shared_ptr<media_task> task) {
  if (!task) return;
  std::lock_guard lock(mutex_);
  follow_up_tasks_.push_back(std::move(task));
}
// One lock covers the whole batch, so follow-ups added by another thread cannot land between
// these.
void media_task::add_follow_ups(const std::vector<std::shared_ptr<media_task>>& tasks) {
  std::lock_guard lock(mutex_);
  for (const std::shared_ptr<media_task>& task : tasks)
    if (task) follow_up_tasks_.push_back(task);
}
// The returned list is a snapshot that can be walked without the lock, but the tasks in it are
// shared with this one.
std::vector<std::shared_ptr<media_task>> media_task::get_follow_ups() const {
  std::lock_guard lock(mutex_);
  return {follow_up_tasks_.begin(), follow_up_tasks_.end()};
}
bool media_task::get_show_refresh_flag() const {
  std::lock_guard lock(mutex_);
  return show_refresh_ != 0;
}
void media_task::set_show_refresh_flag(bool on) {
  std::lock_guard lock(mutex_);
  show_refresh_ = on ? 1 : 0;
}

// A new kind needs a case here; without one its tasks come back as null, and from_xml silently
// drops them as follow-ups. Two kinds cannot share a number, because duplicate case labels do not
// compile.
std::shared_ptr<media_task> create_media_task(int type, const xml_stream& envelope) {
  switch (type) {
    case media_task_import::type: return std::make_shared<media_task_import>(envelope);
    case media_task_convert::type: return std::make_shared<media_task_convert>(envelope);
    case media_task_install_apk::type: return std::make_shared<media_task_install_apk>(envelope);
    case media_task_refresh_library::type: return std::make_shared<media_task_refresh_library>(envelope);
    case media_task_refresh_media::type: return std::make_shared<media_task_refresh_media>(envelope);
    case media_task_select_playlist::type: return std::make_shared<media_task_select_playlist>(envelope);
    case media_task_create_playlist::type: return std::make_shared<media_task_create_playlist>(envelope);
    case media_task_delete_playlist::type: return std::make_shared<media_task_delete_playlist>(envelope);
    case media_task_rename_playlist::type: return std::make_shared<media_task_rename_playlist>(envelope);
    case media_task_duplicate_playlist::type: return std::make_shared<media_task_duplicate_playlist>(envelope);
    case media_task_reorder_playlist::type: return std::make_shared<media_task_reorder_playlist>(envelope);
    case media_task_add_medias_to_playlist::type:
      return std::make_shared<media_task_add_medias_to_playlist>(envelope);
    case media_task_remove_medias_from_playlist::type:
      return std::make_shared<media_task_remove_medias_from_playlist>(envelope);
    case media_task_select_medias::type: return std::make_shared<media_task_select_medias>(envelope);
    case media_task_delete_medias::type: return std::make_shared<media_task_delete_medias>(envelope);
    case media_task_move_task_on_top::type: return std::make_shared<media_task_move_task_on_top>(envelope);
    case media_task_cancel_task::type: return std::make_shared<media_task_cancel_task>(envelope);
    case media_task_force_error_on_task::type: return std::make_shared<media_task_force_error_on_task>(envelope);
    case media_task_pause_task::type: return std::make_shared<media_task_pause_task>(envelope);
    case media_task_resume_task::type: return std::make_shared<media_task_resume_task>(envelope);
    case media_task_set_system_preferences::type:
      return std::make_shared<media_task_set_system_preferences>(envelope);
    default: return nullptr;  // 3 (load model) and the unassigned ids
  }
}

// Has the same shape as a "follow_up_task" entry, so the receiver can hand the message itself to
// create_media_task as the envelope.
xml_stream_ptr make_task_message(const media_task& task) {
  xml_stream_ptr message = xml_stream::create("task");
  message->add_child(xml_stream::make_shared_element("type", std::to_string(task.get_type())));
  message->add_child(task.to_xml());
  return message;
}

xml_stream_ptr make_task_progress_message(const std::string& task_id, double progress) {
  xml_stream_ptr message = xml_stream::create("task_progress");
  message->add_child(xml_stream::make_shared_element("task_id", task_id));
  // Default stream formatting keeps six significant digits, so 33.3333333 travels as "33.3333".
  std::ostringstream text;
  text << progress;
  message->add_child(xml_stream::make_shared_element("progress", text.str()));
  return message;
}

std::string percent_text(double percent) {
  // Held to the range before the cast, since converting a double that does not fit an int is
  // undefined. The cast cuts off the fraction: 99.9 shows "99%", and "100%" appears only at the
  // full value.
  const double held = percent >= 0.0 ? std::min(percent, 100.0) : 0.0;  // NaN too
  return std::to_string(static_cast<int>(held)) + "%";
}

}  // namespace oxel::media
