// Fuzz entry point of the reader of peer chunk messages (the import's
// transfer ring): bytes arriving from a peer in reads of any size must give
// only whole messages (header, at most a chunk's bytes, token) without a
// crash, and a stream of messages built by the sender must come back whole,
// message for message, however it is cut.
//
// Input: see socket_receive_support.h; byte 0 picks the chunk size, flag bit 0
// reads the stream as the sender's chunks (a length byte, then the bytes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/p2p_transfer.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/socket_receive_support.h"

namespace {

using oxel::media::p2p_transfer;

using oxel::fuzz::fail;

std::uint64_t le(const std::string& text, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
  return value;
}

// Reads `stream` cut into pieces whose sizes come from `seed`.
std::vector<std::string> read_cut(std::string_view stream, std::uint8_t seed_byte, std::uint64_t chunk_size) {
  const std::string terminator = oxel::media::helper_message::message_terminator;
  std::vector<std::string> taken;
  p2p_transfer::chunk_reader reader;
  reader.take = [&](const std::string& message) {
    if (message.size() < p2p_transfer::header_bytes + terminator.size()) fail("a message shorter than its frame");
    const std::uint64_t length = le(message, 12, 8);
    if (length > chunk_size) fail("a message longer than a chunk");
    if (message.size() != p2p_transfer::header_bytes + length + terminator.size()) fail("a message of another length");
    if (message.compare(message.size() - terminator.size(), terminator.size(), terminator) != 0)
      fail("a message without its token");
    taken.push_back(message);
  };
  reader.reject = [](std::int32_t, std::uint64_t) {};
  std::string pending;
  std::uint32_t seed = seed_byte * 2654435761u + 1;
  for (std::size_t at = 0; at < stream.size();) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t n = std::min<std::size_t>(1 + (seed >> 16) % 97, stream.size() - at);
    pending.append(stream.substr(at, n));
    at += n;
    p2p_transfer::read_chunk_messages(pending, chunk_size, reader);
  }
  return taken;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(p2p_chunks)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  oxel::fuzz::receive_input input;
  if (!oxel::fuzz::read_receive_input(data, size, input)) return 0;
  constexpr std::uint64_t sizes[] = {0, 1, 20, 64, 255, 4096, std::uint64_t{1} << 40,
                                     std::numeric_limits<std::uint64_t>::max()};
  const std::uint64_t chunk_size = sizes[input.terminator_choice % (sizeof sizes / sizeof sizes[0])];
  if (!(input.flags & 1)) {
    (void)read_cut(input.stream, data[1], chunk_size);
    return 0;
  }
  // The sender's messages: each whole one must be read back as it was sent.
  std::string stream;
  std::vector<std::string> sent;
  std::uint64_t index = 0;
  for (std::size_t at = 0; at < input.stream.size(); ++index) {
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(input.stream[at]),
                                                     input.stream.size() - at - 1);
    if (length > chunk_size) break;
    sent.push_back(p2p_transfer::build_chunk_message(7, index, input.stream.data() + at + 1, length));
    stream += sent.back();
    at += 1 + length;
  }
  if (read_cut(stream, data[1], chunk_size) != sent) fail("the sender's messages did not come back whole");
  return 0;
}
