#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "oxel/io/matrix_switcher/matrix_switcher_device.h"

namespace oxel::io::matrix_switcher {

// The router kinds (the type of a router's description).
enum router_kind : int {
  lightware_dvi_kind = 401,
  evertz_sdi_kind = 402,
  blackmagic_sdi_kind = 403,
  aja_sdi_kind = 405,
  extron_fox_kind = 406,
};

// Commands in braces, replies in parentheses; the size comes from the model
// name, and the router keeps 32 presets of its own.
class lightware_dvi_matrix_device : public matrix_switcher_device {
 public:
  lightware_dvi_matrix_device();
  bool update() override;
  void refresh() override;
  void set_route(int input, int output) override;
  int get_internal_preset_count() override { return 32; }
  void load_internal_preset(int index) override;
  void save_internal_preset(int index) override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;
  // One received entry (the model, the connection list, a preset reply).
  void parse_reply(const std::string& entry);
};

// ".SV" sets a route, ".IV" asks for one; replies ".UV" or ".AV".
class evertz_sdi_matrix_device : public matrix_switcher_device {
 public:
  evertz_sdi_matrix_device();
  bool update() override;
  void refresh() override;
  void set_route(int input, int output) override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;
  void parse_reply(const std::string& entry);
};

// Text blocks: a header line ending in a colon, lines, an empty line. Talks in lines.
class blackmagic_sdi_matrix_device : public matrix_switcher_device {
 public:
  blackmagic_sdi_matrix_device();
  bool update() override;
  void refresh() override;
  void set_route(int input, int output) override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;
  void parse_reply(const std::string& entry);
};

// The native router protocol: queries leave one at a time, each after the
// last frame of the previous reply; a route command leaves at once.
class aja_sdi_matrix_device : public matrix_switcher_device {
 public:
  // Longer halves of a frame are dropped: a peer that never ends its frame
  // must not grow the buffer without bound.
  static constexpr std::size_t partial_frame_limit = 64 * 1024;

  aja_sdi_matrix_device();
  bool update() override;
  void refresh() override;
  void set_route(int input, int output) override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;
  void resize_matrix(int inputs, int outputs);
  void send_next_query();
  void queue_query(const std::string& code, const std::string& parameter);
  // The received entries, newest first, as update handles them.
  void handle_entries(const std::vector<std::string>& entries);

  std::deque<std::pair<std::string, std::string>> query_queue;
  bool reply_outstanding = false;
  std::string partial_frame;
  std::map<std::string, int> destination_numbers;
  std::map<std::string, int> source_numbers;

 private:
  void handle_piece(const std::string& piece);
  std::recursive_mutex router_mutex_;
};

// Ties input "*" output "!", tie queries output "!", the information request
// "I", the mute query and a keep-alive "Q" every 240000 ms.
class extron_fox_matrix_device : public matrix_switcher_device {
 public:
  static constexpr std::uint32_t keep_alive_ms = 240000;

  extron_fox_matrix_device();
  bool update() override;
  void refresh() override;
  void set_route(int input, int output) override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;
  // A grid of that size, all clear, unless the grid has that size already.
  void resize_matrix(int inputs, int outputs);
  void request_ties();
  // The joined text of one update's entries; true when a line was used.
  bool parse_replies(const std::string& text);

  std::uint32_t last_keep_alive;

 private:
  std::recursive_mutex router_mutex_;
};

// The router of a kind with its description; an empty slot's router ("No
// Device", empty description) for kind 0 and any kind without a class.
std::unique_ptr<matrix_switcher_device> make_router(int kind);
// The kinds offered, in their order, with their display names.
std::vector<io_device_info> get_router_types();

}  // namespace oxel::io::matrix_switcher
