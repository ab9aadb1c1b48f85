#pragma once
// What the conversion helper reads from outside: its command line and the
// bytes that arrive on its link.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace media_task_manager {

// A message longer than this without a terminator is dropped.
inline constexpr std::size_t pending_limit = 64u << 20;

// The port "-p <port>" names (0 to 65535; the first valid one counts); -1
// when the arguments name none.
int parse_port(int argc, const char* const* argv);

// The bytes of one connection, cut at the link's terminator.
class message_reader {
 public:
  // Takes bytes as they arrived and gives the messages they complete, in
  // order, without the link probes in front of each. A rest longer than
  // `pending_limit` without a terminator is dropped: `dropped` tells it.
  std::vector<std::string> take(std::string_view arrived, bool& dropped);
  // Forgets the bytes of an earlier connection.
  void clear() { pending_.clear(); }
  std::size_t pending_size() const { return pending_.size(); }

 private:
  std::string pending_;
};

// The client's link probes with "?" followed by the socket layer's marker;
// those bytes stand in front of the next message and are taken off.
std::string without_probes(std::string piece);

}  // namespace media_task_manager
