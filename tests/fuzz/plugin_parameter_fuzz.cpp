// Fuzz entry point of the parameter texts a plug-in library reports: the
// first eight bytes are the size it claims (any value), the rest the bytes it
// wrote into the host's buffer. The parameter read from them is written as a
// block that reads back to the same block, and read again as a plug-in's
// text, without a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/plugin_fx.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(plugin_parameter)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  using oxel::media::fx::plugin_parameter_text_size;
  std::uint64_t claimed = 0;
  const std::size_t head = size < sizeof(claimed) ? size : sizeof(claimed);
  std::memcpy(&claimed, data, head);
  // The host's buffer: the plug-in wrote at most its size.
  std::vector<char> buffer(plugin_parameter_text_size, 0);
  const std::size_t body = size - head;
  std::memcpy(buffer.data(), data + head, body < buffer.size() ? body : buffer.size());
  bool oversized = false;
  const oxel::media::fx::fx_parameter p =
      oxel::media::fx::parameter_from_plugin_text(buffer.data(), claimed, oversized);
  std::ostringstream out;
  oxel::media::fx::fx_utils::write_parameter(p, out);
  const std::string text = out.str();
  oxel::fuzz::fail_unless_settled(
      text,
      [&p](const std::string& saved) {
        oxel::media::fx::fx_parameter back = p;
        std::istringstream in(saved);
        oxel::media::fx::fx_utils::read_parameter(back, in);
        std::ostringstream rewritten;
        oxel::media::fx::fx_utils::write_parameter(back, rewritten);
        return rewritten.str();
      },
      "a plug-in's parameter written");
  bool again = false;
  oxel::media::fx::parameter_from_plugin_text(text.data(), text.size(), again);
  return 0;
}
