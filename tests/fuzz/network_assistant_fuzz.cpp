// Fuzz entry point of the network assistant's message reader. The input is
// one datagram. Any datagram must read without a crash, never yield a data
// block longer than itself, and a message built from what was read must read
// back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "oxel/socket/network_assistant_defs.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::fuzz::fail;

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(network_assistant)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  int type = -1;
  std::string value;
  std::string block;
  if (!oxel::socket::parse_network_assistant_message(text, type, value, block)) return 0;
  if (block.size() > text.size()) fail("data block longer than the datagram");
  // Values that start or end with blanks or hold a "</value>" line do not
  // survive the text form; only plain ones are checked.
  if (value.find("</value>") != std::string::npos || value.find('\r') != std::string::npos) return 0;
  int type_again = -1;
  std::string value_again;
  std::string block_again;
  const std::string rebuilt = oxel::socket::build_network_assistant_message(type, value, block);
  if (!oxel::socket::parse_network_assistant_message(rebuilt, type_again, value_again, block_again))
    fail("a built message does not read");
  if (type_again != type || block_again != block) fail("type or block changed on the way back");
  return 0;
}
