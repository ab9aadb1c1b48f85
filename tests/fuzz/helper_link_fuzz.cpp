// Fuzz entry point of the conversion helper's input: the bytes of its link,
// arriving in reads of any size, must give the messages a one-pass split of
// the whole stream gives (probes taken off), and each message must read as a
// request or be refused without a crash. The input's first argument list
// (flag bit 0) goes through the "-p" parser, whose port must be a whole
// argument's number from 0 to 65535.
//
// Input: see socket_receive_support.h; with flag bit 0 the stream is also cut
// at NUL bytes into command-line arguments.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/socket/identity_marker.h"
#include "source/media_task_manager/helper_input.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/socket_receive_support.h"

namespace {

using oxel::fuzz::fail;

void check_port(std::string_view stream) {
  std::vector<std::string> arguments{"media_task_manager"};
  std::size_t start = 0;
  for (std::size_t at; (at = stream.find('\0', start)) != std::string_view::npos; start = at + 1)
    arguments.emplace_back(stream.substr(start, at - start));
  arguments.emplace_back(stream.substr(start));
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const int port = media_task_manager::parse_port(static_cast<int>(argv.size()), argv.data());
  if (port < -1 || port > 65535) fail("a port outside 0 to 65535");
  if (port < 0) return;
  bool named = false;
  for (std::size_t i = 1; i + 1 < arguments.size() && !named; ++i)
    named = arguments[i] == "-p" && !arguments[i + 1].empty() &&
            std::strtol(arguments[i + 1].c_str(), nullptr, 10) == port;
  if (!named) fail("a port that no \"-p\" argument names");
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(helper_link)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  oxel::fuzz::receive_input input;
  if (!oxel::fuzz::read_receive_input(data, size, input)) return 0;
  if (input.flags & 1) check_port(input.stream);

  media_task_manager::message_reader reader;
  std::vector<std::string> messages;
  for (const std::string_view chunk : input.chunks) {
    bool dropped = false;
    for (std::string& message : reader.take(chunk, dropped)) messages.push_back(std::move(message));
    if (dropped) fail("a short stream was dropped as too long");
  }
  std::vector<std::string> expected;
  const std::string_view terminator = oxel::media::helper_message::message_terminator;
  const std::string probe = std::string(1, '?').append(oxel::socket::identity_marker);
  std::size_t start = 0;
  for (std::size_t at; (at = input.stream.find(terminator, start)) != std::string_view::npos;
       start = at + terminator.size()) {
    std::string_view piece = input.stream.substr(start, at - start);
    while (piece.substr(0, probe.size()) == probe) piece.remove_prefix(probe.size());
    expected.emplace_back(piece);
  }
  if (messages != expected) fail("the messages differ from a one-pass split");
  if (reader.pending_size() != input.stream.size() - start) fail("the unfinished rest is not kept whole");
  for (const std::string& message : messages) {
    oxel::media::helper_message::message request;
    (void)oxel::media::helper_message::parse_message(message, request);
  }
  return 0;
}
