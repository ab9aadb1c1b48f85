#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "oxel/picture/picture.h"

namespace oxel::socket {
class tcp_client;
}

namespace oxel::media {

// The message form spoken with the conversion helper program, in both
// directions: a marker, a version line, a "command" element holding the id,
// the type, an optional value text and optional raw payload bytes (written with
// their length, so they may hold anything), and the marker again. On the
// connection each message is followed by `message_terminator`.
namespace helper_message {

inline constexpr const char* marker = "51CFC33C-BD5A-4C2A-9E97-5CF41119A228";
inline constexpr const char* message_terminator = "UUID_3989D57F_17A4_46CD_9851_5E8E0DFF87BF";

// Command types.
inline constexpr int media_info_request = 0;
inline constexpr int media_info_reply = 1;
inline constexpr int convert_request = 2;
inline constexpr int convert_progress = 3;
inline constexpr int convert_end = 4;
inline constexpr int convert_abort = 5;
inline constexpr int convert_end_other = 6;
inline constexpr int convert_pause = 7;
inline constexpr int convert_resume = 8;
inline constexpr int quit = 9;

struct message {
  std::int32_t id = 0;
  std::int32_t type = 0;
  std::string value;
  std::string payload;
};

// The text of a message. An empty value or payload writes no element.
std::string build_message(std::int32_t id, std::int32_t type, const std::string& value, const std::string& payload);

// Reads a message text into `out`. Returns 1 when a command type was read,
// else 0; text without the leading marker gives 0 and leaves `out` alone.
// A misplaced closing tag or a missing final marker is reported and reading
// goes on with what is there; a payload cut short keeps the bytes present.
int parse_message(const std::string& text, message& out);

// The id of the next request after `id`: -1 becomes 1, anything else + 1.
std::int32_t next_command_id(std::int32_t id);

}  // namespace helper_message

class converter;
class media;

// This program's side of the link to the conversion helper program
// (media_task_manager, in the program folder below): starts one helper on a
// port of its own, connects to it on loopback and asks it for a media file's
// properties and thumbnail, or to convert a file. One executor thread uses a
// client; the link's own thread moves the bytes.
// Other names of its operations: start_conversion_program is start_program
// (an argument vector, no command interpreter), request_media_info is
// extract_media_info, set_conversion_program_folder is set_program_folder.
class media_32_bits_task_manager {
 public:
  using progress_sink = std::function<void(double percent)>;
  // The task's state: 2 paused, 4 cancelled, 5 failed on request, others run.
  using state_getter = std::function<int()>;
  using sleep_function = std::function<void(int ms)>;

  static constexpr int first_port = 8902;
  static constexpr int silence_limit_ms = 10000;
  static constexpr std::size_t thumbnail_bytes = 256 * 256 * 3;

  // Takes the next port of the process-wide count and starts the link.
  media_32_bits_task_manager();
  // Asks the helper to quit and lets the link's last message leave; the
  // helper is ended when it does not go by itself.
  ~media_32_bits_task_manager();
  media_32_bits_task_manager(const media_32_bits_task_manager&) = delete;
  media_32_bits_task_manager& operator=(const media_32_bits_task_manager&) = delete;

  // The folder the helper is started from; empty (the start) starts nothing.
  static void set_program_folder(const std::string& folder);
  static std::string get_program_folder();
  // The port the next client takes (8902 at the start of the process).
  static int get_next_port();
  static void set_next_port(int port);

  // Starts the helper with "-p <port>", unless the helper this client
  // started is still running. Nothing starts while the program folder is empty.
  void start_program();
  // Starts the helper and waits up to about twice `timeout_ms` for the link.
  bool connect(int timeout_ms);
  // The link is up and a probe could be sent.
  bool is_connected();

  // Asks the helper to convert `source` into `destination`, passing progress
  // on and obeying the task's pause and cancel. True when the helper reported
  // the end; false without a link or after 10 s without a word from it.
  bool convert(const std::string& source, const std::string& destination, const converter& params,
               const progress_sink& progress, const state_getter& state);
  // Fills `item` with the file facts of `name` in folder `folder_id`, then
  // with the properties the helper measured, and `thumbnail` with its 256 x 256
  // picture (when it sent one of exactly that size). True when the reply was read.
  bool extract_media_info(const std::string& name, std::uint32_t folder_id, media& item, picture<3>& thumbnail);

  int get_port() const { return port_; }
  std::int32_t get_command_id() const { return command_id_; }
  void set_command_id(std::int32_t id) { command_id_ = id; }
  // The helper this client started and has not yet seen end; -1 when none.
  pid_t get_program_pid();
  // Test seam: the waits of the connection and the request loops.
  void set_sleep_function(sleep_function sleep) { sleep_ = std::move(sleep); }

 private:
  void sleep_ms(int ms);
  bool ensure_connected();
  void queue(std::int32_t id, std::int32_t type, const std::string& value, const std::string& payload);
  // Forgets the helper when it has ended; true while it runs.
  bool reap_program();
  void end_program();

  std::unique_ptr<socket::tcp_client> link_;
  int port_ = 0;
  std::int32_t command_id_ = 0;
  pid_t program_pid_ = -1;
  sleep_function sleep_;
};

// The application's choice of the helper's folder: the install's bin32
// folder, or the program's own folder while `own_folder` (option 40) is on.
void set_companion_folder(const std::string& folder);

// Fills the file facts of an item (Name, Directory, Extension, Size, dates)
// from the file `name` in the folder registered under `folder_id`; false when
// there is no such file.
bool fill_file_properties(media& item, const std::string& name, std::uint32_t folder_id);

}  // namespace oxel::media
