// Fuzz entry point of the TCP client's receive path: bytes arriving in chunks
// of any size must be cut at the terminator into the lines a one-pass split of
// the whole stream gives, none holding the terminator.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/socket/tcp_client.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/socket_receive_support.h"

namespace oxel::socket {

struct receive_seam {
  // Forgets what earlier inputs left, as a fresh client would start.
  static void reset(tcp_client& client) {
    std::lock_guard lock(client.client_mutex_);
    client.receive_buffer_.clear();
    client.discarding_ = false;
    client.received_lines_.clear();
  }
  static void receive(tcp_client& client, const std::string& data) { client.split_received(data); }
  static bool holds_unfinished(tcp_client& client) {
    std::lock_guard lock(client.client_mutex_);
    return !client.receive_buffer_.empty();
  }
};

}  // namespace oxel::socket

namespace {

using oxel::socket::receive_seam;
using oxel::socket::tcp_client;

const char* const terminators[] = {"\r\n", "\n", "", "|", "END\n"};
constexpr std::size_t terminator_count = sizeof terminators / sizeof terminators[0];

using oxel::fuzz::fail;

// One client per terminator for the whole run: starting and stopping a
// client's thread for every input would dominate the time. An empty host
// never connects, so only the calls below feed it.
tcp_client& client_for(std::size_t choice) {
  static const std::vector<tcp_client*> clients = [] {
    std::vector<tcp_client*> made;
    for (std::size_t i = 0; i < terminator_count; ++i)
      made.push_back(oxel::fuzz::keep(std::make_unique<tcp_client>("", 0, terminators[i])));
    return made;
  }();
  return *clients[choice];
}

std::vector<std::string> received(tcp_client& client, const std::vector<std::string_view>& chunks) {
  receive_seam::reset(client);
  std::vector<std::string> lines;
  for (std::string_view chunk : chunks) {
    receive_seam::receive(client, std::string(chunk));
    // Taken after every chunk, as the owner does, so the kept-lines bound never drops any.
    for (std::string& line : client.take_received_lines(true)) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(tcp_client_receive)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  oxel::fuzz::receive_input input;
  if (!oxel::fuzz::read_receive_input(data, size, input)) return 0;
  const std::size_t choice = input.terminator_choice % terminator_count;
  const std::string terminator = terminators[choice];
  tcp_client& client = client_for(choice);

  const std::vector<std::string> lines = received(client, input.chunks);
  if (terminator.empty()) {
    // Without a terminator every arrival is one line.
    if (lines.size() != input.chunks.size()) fail("an arrival is not one line");
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] != input.chunks[i]) fail("a line differs from its arrival");
    return 0;
  }
  for (const std::string& line : lines) {
    if (line.find(terminator) != std::string::npos) fail("a line holds the terminator");
    if (line.size() > tcp_client::receive_buffer_limit) fail("a line exceeds the limit");
  }
  if (oxel::fuzz::without_probes(lines) !=
      oxel::fuzz::reference_split(input.stream, terminator, tcp_client::receive_buffer_limit, false))
    fail("the lines differ from a one-pass split of the stream");
  // The same stream in one arrival gives the same lines.
  if (oxel::fuzz::without_probes(received(client, {input.stream})) != oxel::fuzz::without_probes(lines))
    fail("cutting the arrivals differently changed the lines");
  const bool ends_with_terminator = input.stream.size() >= terminator.size() &&
                                    input.stream.substr(input.stream.size() - terminator.size()) == terminator;
  if (ends_with_terminator && receive_seam::holds_unfinished(client))
    fail("a stream ending with the terminator left an unfinished line");
  return 0;
}
