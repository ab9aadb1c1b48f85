// Fuzz entry point of the conversion helper's message reader: any bytes must
// parse without a crash or a hang, and what was read must build a message that
// reads back to the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "oxel/media/media_32_bits_task_manager.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(helper_message)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  namespace hm = oxel::media::helper_message;
  const std::string text(reinterpret_cast<const char*>(data), size);
  hm::message first;
  if (hm::parse_message(text, first) != 1) return 0;
  // A value that ends in a line break or holds the closing tag as a line is
  // not one the writer can carry; the rest must come back unchanged.
  if (!first.value.empty() && (first.value.back() == '\n' || first.value.find("</command_value>") != std::string::npos))
    return 0;
  hm::message again;
  if (hm::parse_message(hm::build_message(first.id, first.type, first.value, first.payload), again) != 1 ||
      again.id != first.id || again.type != first.type || again.value != first.value || again.payload != first.payload)
    std::abort();
  return 0;
}
