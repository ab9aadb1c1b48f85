// The client of the conversion helper: its start, the link and the requests.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/media/converter.h"
#include "oxel/media/media.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/media_utils.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/singleton.h"
#include "oxel/socket/tcp_client.h"
#include "oxel/string_utils.h"
#include "oxel/system/folder_registry.h"

extern char** environ;

namespace oxel::media {
namespace {

// Shared by all clients of the process; the atomic step in the constructor gives two clients
// created at once different ports, such as 8902 and 8903.
std::atomic<int> next_helper_port{media_32_bits_task_manager::first_port};

std::mutex& program_folder_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Hold program_folder_mutex while using the returned reference, as the setter and getter below do.
std::string& program_folder_text() {
  static std::string folder;
  return folder;
}

// "/opt/app" and "/opt/app/" both give "/opt/app/media_task_manager"; an empty folder gives an
// empty path, which start_program takes as nothing to start.
std::string helper_path(const std::string& folder) {
  if (folder.empty()) return {};
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + "media_task_manager";
}

// Kinds the helper measures; the file facts (kinds 0 to 5) stay as this side read them.
bool is_measured_kind(std::int32_t kind) { return kind >= media_property_resolution && kind < media_property_count; }

}  // namespace

void set_companion_folder(const std::string& folder) { media_32_bits_task_manager::set_program_folder(folder); }

// Folder and name are joined without a separator, so the registered folder text has to end with
// its own. On false the item is untouched.
bool fill_file_properties(media& item, const std::string& name, std::uint32_t folder_id) {
  const std::string& folder =
      singleton<system::folder_registry>::get_instance()->get_folder(static_cast<std::int32_t>(folder_id));
  struct stat facts {};
  // A file, or the folder of an image sequence.
  if (name.empty() || ::stat((folder + name).c_str(), &facts) != 0 ||
      (!S_ISREG(facts.st_mode) && !S_ISDIR(facts.st_mode)))
    return false;
  std::uint64_t size = static_cast<std::uint64_t>(facts.st_size);
  if (S_ISDIR(facts.st_mode)) {
    // A sequence weighs what its files weigh.
    size = 0;
    // Only regular files directly inside the folder count; subfolders are not entered.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder + name, error))
      if (entry.is_regular_file(error)) size += entry.file_size(error);
  } else if (get_supported_extension_index(string_utils::get_extension(name)) == 1) {
    // A clip of the program's own format weighs what its data and sound files weigh.
    size = 0;
    std::error_code error;
    for (const std::string& file : own_clip_files(folder, name)) {
      const std::uintmax_t bytes = std::filesystem::file_size(file, error);
      // A file whose size cannot be read adds nothing, and the others still count.
      if (!error) size += bytes;
    }
  }
  // Each kind is created before it is set, because set_property_value does nothing for an absent
  // kind. Creating also drops the value of an earlier file.
  item.create_property(media_property_name);
  item.set_property_value(media_property_name, name);
  item.create_property(media_property_directory);
  item.set_property_value(media_property_directory, folder_id);
  item.create_property(media_property_extension);
  item.set_property_value(media_property_extension, string_utils::get_extension(name));
  item.create_property(media_property_size);
  // The argument's type selects the property's value type: size has to stay a 64-bit unsigned
  // value and folder_id a 32-bit one, or the value is reported and not stored.
  item.set_property_value(media_property_size, size);
  // The status-change time is the nearest to a creation date the file system keeps.
  item.create_property(media_property_creation_date);
  item.set_property_value(media_property_creation_date,
                          date_time::from_time_point(facts.st_ctim.tv_sec, facts.st_ctim.tv_nsec));
  item.create_property(media_property_modification_date);
  item.set_property_value(media_property_modification_date,
                          date_time::from_time_point(facts.st_mtim.tv_sec, facts.st_mtim.tv_nsec));
  return true;
}

media_32_bits_task_manager::media_32_bits_task_manager()
    // No host yet: the link's thread starts at once, and a first attempt made
    // before the options below are set would report the helper's refusal.
    : link_(std::make_unique<socket::tcp_client>("", next_helper_port.fetch_add(1),
                                                 helper_message::message_terminator)) {
  port_ = link_->get_port();
  link_->set_socket_mode(1);
  link_->set_line_mode(false);
  link_->set_report_failures(false);
  link_->set_socket_log(false);
  link_->set_max_failed_attempts(-1);
  link_->set_host("127.0.0.1", true);
}

// Whether the link was up is noted before the quit is queued, since that decides if waiting makes
// sense. Without a link the helper goes straight to end_program. The timed waits here and in
// end_program add up to about 3.5 s at most: 0.5 s for the queue, 1 s for a voluntary exit and 2 s
// after SIGTERM.
media_32_bits_task_manager::~media_32_bits_task_manager() {
  const bool linked = link_->is_connected();
  queue(0, helper_message::quit, "", "");
  // The quit leaves before the link ends (half a second at most); the link
  // ends here, within the media system's tear-down.
  for (int waited = 0; linked && waited < 500 && link_->queued_count() > 0; waited += 5)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  link_.reset();
  // A helper that got the quit ends by itself; one that did not is ended.
  if (program_pid_ > 0 && linked) {
    for (int waited = 0; waited < 1000 && reap_program(); waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Does nothing when the loop above has already seen the helper end.
  end_program();
}

void media_32_bits_task_manager::set_program_folder(const std::string& folder) {
  std::lock_guard lock(program_folder_mutex());
  program_folder_text() = folder;
}

// Returns a copy made under the lock, so a later set_program_folder cannot change the text in the
// caller's hands.
std::string media_32_bits_task_manager::get_program_folder() {
  std::lock_guard lock(program_folder_mutex());
  return program_folder_text();
}

int media_32_bits_task_manager::get_next_port() { return next_helper_port.load(); }

void media_32_bits_task_manager::set_next_port(int port) { next_helper_port.store(port); }

// The connection and request loops count the milliseconds they ask for, not clock time, so they
// still reach their limits when a replacement returns at once. The waits of the destructor and
// end_program do not pass through here.
void media_32_bits_task_manager::sleep_ms(int ms) {
  if (sleep_)
    sleep_(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// With WNOHANG waitpid returns 0 at once while the child runs. An ended child keeps its process
// number until it is collected here, and program_pid_ is cleared in the same step, so a later
// signal cannot hit another process that was given the same number.
bool media_32_bits_task_manager::reap_program() {
  if (program_pid_ <= 0) return false;
  int status = 0;
  const pid_t ended = ::waitpid(program_pid_, &status, WNOHANG);
  if (ended == 0) return true;
  // Ended (reaped now), or no longer this process's child: either way it is gone.
  program_pid_ = -1;
  return false;
}

pid_t media_32_bits_task_manager::get_program_pid() {
  reap_program();
  return program_pid_;
}

// Asks with SIGTERM, checks every 10 ms for up to 2 s, then forces the end with SIGKILL.
void media_32_bits_task_manager::end_program() {
  if (!reap_program()) return;
  ::kill(program_pid_, SIGTERM);
  for (int waited = 0; waited < 2000 && reap_program(); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (reap_program()) {
    ::kill(program_pid_, SIGKILL);
    ::waitpid(program_pid_, nullptr, 0);
    // The blocking waitpid has collected the child, so the number must be forgotten here just as
    // reap_program does.
    program_pid_ = -1;
  }
}

void media_32_bits_task_manager::start_program() {
  if (reap_program()) return;  // the helper started before still runs
  const std::string program = helper_path(get_program_folder());
  if (program.empty()) return;
  const std::string port = std::to_string(port_);
  std::vector<std::string> arguments = {program, "-p", port};
  std::vector<char*> argv;
  // argv points into the strings of arguments, so that vector must not change or go away before
  // posix_spawn returns.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // The argument array has to end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, so the log text is made from failure and not from
  // errno. On failure program_pid_ stays -1 and a later call tries again.
  const int failure = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (failure != 0) {
    log_error.begin_message("media") << "media_32_bits_task_manager : cannot start " << program << " : "
                                     << std::strerror(failure) << log_end;
    return;
  }
  program_pid_ = pid;
}

bool media_32_bits_task_manager::is_connected() { return link_ && link_->is_valid(); }

// Each round sleeps 200 ms but takes only 100 off the budget: 5000 means up to 50 rounds, about 10
// s. The wait also runs when start_program started nothing. Even an immediate success takes some
// 400 ms because of the closing pauses.
bool media_32_bits_task_manager::connect(int timeout_ms) {
  start_program();
  int left = timeout_ms;
  while (true) {
    sleep_ms(100);
    left -= 100;
    is_connected();
    sleep_ms(100);
    if (is_connected() || left <= 0) break;
  }
  is_connected();
  sleep_ms(100);
  if (!is_connected())
    log_error.begin_message("media") << "Unable to connect to Tavix Media Task Manager (32 bits) on port " << port_
                                     << log_end;
  is_connected();
  sleep_ms(100);
  // The answer comes from this last check, so a link that came up just after the error was logged
  // still counts as connected.
  return is_connected();
}

// The state is taken before the pause, so each request costs at least 100 ms even on a working
// link. With the link down, connect may start the helper again if it has ended.
bool media_32_bits_task_manager::ensure_connected() {
  const bool up = is_connected();
  sleep_ms(100);
  return up || connect(5000);
}

// Only hands the message to the link, whose own thread sends it; a return says nothing about
// delivery. After the destructor has reset the link this does nothing.
void media_32_bits_task_manager::queue(std::int32_t id, std::int32_t type, const std::string& value,
                                       const std::string& payload) {
  if (link_) link_->queue_line(helper_message::build_message(id, type, value, payload));
}

bool media_32_bits_task_manager::convert(const std::string& source, const std::string& destination,
                                         const converter& params, const progress_sink& progress,
                                         const state_getter& state) {
  if (!ensure_connected()) return false;
  // A fresh id for each request lets the loop below pass over late replies to an earlier one.
  command_id_ = helper_message::next_command_id(command_id_);
  const std::int32_t id = command_id_;
  std::ostringstream payload;
  converter::write(payload, params);
  const std::string value = "<source_path>\n" + source + "\n</source_path>\n<destination_path>\n" + destination +
                            "\n</destination_path>\n";
  queue(id, helper_message::convert_request, value, payload.str());

  // Milliseconds since the last progress message or resume. At 10 ms a round, 1000 quiet rounds
  // reach the 10 s limit, so a long conversion goes on as long as progress keeps arriving.
  int silence = 0;
  bool ended = false;
  while (!ended && silence < silence_limit_ms) {
    for (const std::string& text : link_->take_received_lines(true)) {
      helper_message::message reply;
      if (helper_message::parse_message(text, reply) != 1 || reply.id != id) continue;
      if (reply.type == helper_message::convert_progress) {
        // A value without a number is passed on as 0 and still counts as a sign of life.
        double percent = 0.0;
        std::istringstream(reply.value) >> percent;
        if (progress) progress(percent);
        silence = 0;
      } else if (reply.type == helper_message::convert_end || reply.type == helper_message::convert_end_other) {
        ended = true;
      }
    }
    // Without a state getter the task counts as running, so it can be neither paused nor
    // cancelled.
    const int now = state ? state() : 1;
    if (now == 2) {
      queue(id, helper_message::convert_pause, "", "");
      while (state() == 2) sleep_ms(100);
      // Also sent when the pause ended in a cancel; the next round then reads the new state and
      // asks for the abort. Time spent paused must not count as silence, hence the reset.
      queue(id, helper_message::convert_resume, "", "");
      silence = 0;
    } else if (now == 4 || now == 5) {
      // Asking for the abort does not leave the loop: the helper's end message or the silence
      // limit does. A cancelled conversion therefore returns true once the helper reports its end.
      if (!ended) queue(id, helper_message::convert_abort, "", "");
    }
    if (ended) break;
    sleep_ms(10);
    silence += 10;
  }
  return ended;
}

bool media_32_bits_task_manager::extract_media_info(const std::string& name, std::uint32_t folder_id, media& item,
                                                    picture<3>& thumbnail) {
  // Must come first: get_media_path below needs the Name and Directory set here. The item keeps
  // these file facts even when the helper later gives no answer.
  if (!fill_file_properties(item, name, folder_id)) return false;
  if (!ensure_connected()) return false;
  command_id_ = helper_message::next_command_id(command_id_);
  const std::int32_t id = command_id_;
  queue(id, helper_message::media_info_request, get_media_path(item), "");
  // Unlike the limit in convert, this one is never extended: after 1000 waits of 10 ms the request
  // is given up.
  for (int waited = 0; waited < silence_limit_ms; waited += 10) {
    for (const std::string& text : link_->take_received_lines(true)) {
      helper_message::message reply;
      if (helper_message::parse_message(text, reply) != 1 || reply.id != id ||
          reply.type != helper_message::media_info_reply)
        continue;
      // The helper answers a file it cannot read with an empty reply.
      if (reply.value.find("<media>") == std::string::npos) {
        log_error.begin_message("media") << "media_32_bits_task_manager : the helper could not read "
                                         << get_media_path(item) << log_end;
        return false;
      }
      // Read into a separate item, so that file facts in the reply cannot replace those read on
      // this side.
      media measured;
      std::istringstream in(reply.value);
      measured.read(in);
      for (const auto& [kind, value] : measured.get_properties())
        if (is_measured_kind(kind)) {
          item.create_property(kind);
          // Passing the value as text gives the item a property of its own instead of sharing the
          // one in measured. The kind has to be created first, as get_property returns null for an
          // absent one.
          item.get_property(kind)->from_string(value->to_string());
        }
      // The size must be exactly 256 * 256 * 3 = 196608 bytes; otherwise the caller's picture
      // stays as it was and the call still succeeds.
      if (reply.payload.size() == thumbnail_bytes)
        thumbnail = picture<3>(256, 256, std::vector<std::uint8_t>(reply.payload.begin(), reply.payload.end()));
      return true;
    }
    sleep_ms(10);
  }
  log_error.begin_message("media") << "media_32_bits_task_manager : no media information for " << name
                                   << " from the helper on port " << port_ << log_end;
  return false;
}

}  // namespace oxel::media
