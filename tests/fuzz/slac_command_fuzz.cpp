// Fuzz entry point of the network slave's command datagrams: any bytes must
// read without a crash, no command reports more missing closing tags than it
// has groups, and a position read from a datagram, once written as the camera
// server writes it, reads back as exactly that position.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "oxel/calibration_tools/slac_command.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(slac_command)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  using oxel::calibration::slac_command;
  const std::optional<slac_command> command =
      oxel::calibration::parse_slac_command(std::string(reinterpret_cast<const char*>(data), size));
  if (!command) return 0;
  if (command->missing_tags.size() > 4) oxel::fuzz::fail("more missing tags than groups");
  const std::int32_t view = command->spd.value_or(-1);
  const std::int32_t output = command->out.value_or(-1);
  const std::int32_t frame = command->iter.value_or(0);
  const std::optional<slac_command> again =
      oxel::calibration::parse_slac_command(oxel::calibration::format_slac_position(view, output, frame));
  if (!again || again->spd != view || again->out != output || again->iter != frame || again->stop ||
      !again->missing_tags.empty())
    oxel::fuzz::fail("the written position reads back differently");
  return 0;
}
