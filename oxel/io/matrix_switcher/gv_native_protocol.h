#pragma once

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The native router protocol the SDI routers of type 405 speak: messages as
// framed bytes (SOH, 'N', a sequence digit, a two-letter code, TAB, the
// parameters separated by TABs, a two-digit hexadecimal checksum, EOT) and
// received frames as responses with typed bodies. No state, no I/O.
namespace oxel::io::matrix_switcher::gv_native_protocol {

using token_queue = std::deque<std::string>;

class message {
 public:
  message() = default;
  // Reports a code that is not two characters; the message is built all the same.
  explicit message(std::string code, std::string parameters = std::string());
  std::string command_code_;
  std::string parameters_;
};

class response_body {
 public:
  virtual ~response_body() = default;
  virtual void parse(token_queue tokens);
};

// "NQ": the names and numbers of sources, destinations or levels.
class names_body : public response_body {
 public:
  void parse(token_queue tokens) override;
  std::vector<std::string> source_names, destination_names, level_names;
  int num_sources = -1, num_destinations = -1, num_levels = -1;
  std::vector<int> source_numbers, destination_numbers;
};

// "DQ": the sources routed to one destination.
class destination_status_body : public response_body {
 public:
  void parse(token_queue tokens) override;
  std::string destination_name;
  int num_sources = -1;
  std::vector<std::string> source_names;
};

// "KB": with sub-command "N", the router's name.
class background_body : public response_body {
 public:
  void parse(token_queue tokens) override;
  std::string device_name;
};

class response : public message {
 public:
  // (name, number) of each destination of an "NQ" "D" reply; empty otherwise.
  std::vector<std::pair<std::string, int>> get_destination_numbers() const;
  // The same for the sources of an "NQ" "S" reply.
  std::vector<std::pair<std::string, int>> get_source_numbers() const;
  // (destination, its sources) of a "DQ" reply; empty otherwise.
  std::pair<std::string, std::vector<std::string>> get_destination_status() const;
  std::string get_device_name() const;

  int sequence_digit = 0;
  bool parsed = false;
  std::unique_ptr<response_body> body;
};

// The frame of a message, sequence digit '0', lower-case checksum.
std::string encode(const message& m);
// The parameter text grows by one TAB-separated value.
void add_parameter(message& m, const std::string& value);
// Fills `out` from a received frame; a frame that fails its check sets at
// most the sequence digit (a wrong checksum is reported).
void decode(const std::string& received, response& out);
// The body kind of a code: "NQ", "DQ", "KB"; none for any other.
std::unique_ptr<response_body> make_body(const std::string& code);
// A hexadecimal number as the replies write them: leading spaces skipped,
// reading stops at the first other character, 0 when none.
int read_hex(const std::string& text);

}  // namespace oxel::io::matrix_switcher::gv_native_protocol
