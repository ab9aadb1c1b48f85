#include "source/media_task_manager/helper_input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/socket/identity_marker.h"

namespace media_task_manager {

int parse_port(int argc, const char* const* argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-p") != 0) continue;
    const char* text = argv[i + 1];
    char* end = nullptr;
    errno = 0;
    const long port = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && errno == 0 && port >= 0 && port <= 65535) return static_cast<int>(port);
  }
  return -1;
}

std::vector<std::string> message_reader::take(std::string_view arrived, bool& dropped) {
  dropped = false;
  const std::string_view terminator = oxel::media::helper_message::message_terminator;
  // The terminator can only end in the new bytes: the search starts where it
  // could begin, so a long message arriving in small reads is not searched
  // again from its start each time.
  std::size_t from = pending_.size() < terminator.size() ? 0 : pending_.size() - terminator.size() + 1;
  pending_.append(arrived);
  std::vector<std::string> messages;
  std::size_t start = 0;
  for (std::size_t at; (at = pending_.find(terminator, from)) != std::string::npos;) {
    messages.push_back(without_probes(pending_.substr(start, at - start)));
    start = at + terminator.size();
    from = start;
  }
  pending_.erase(0, start);
  if (pending_.size() > pending_limit) {
    pending_.clear();
    dropped = true;
  }
  return messages;
}

std::string without_probes(std::string piece) {
  const std::string probe = "?" + std::string(oxel::socket::identity_marker);
  std::size_t start = 0;
  while (piece.compare(start, probe.size(), probe) == 0) start += probe.size();
  return piece.substr(start);
}

}  // namespace media_task_manager
