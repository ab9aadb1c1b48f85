// Fuzz entry point of the effect stack reader: any bytes read as a saved
// stack without a crash, and the stack read is written as a record that
// reads back, into a fresh stack, to the same record, and can be copied.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/singleton.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(stack_record)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  auto* factory = oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance();
  if (!factory->is_registered()) factory->register_all("", {}, "");
  {
    oxel::media::fx::stack_fx stack;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    stack.read(in);
    std::ostringstream out;
    stack.write(out);
    oxel::fuzz::fail_unless_settled(
        out.str(),
        [](const std::string& text) {
          oxel::media::fx::stack_fx again;
          std::istringstream back(text);
          again.read(back);
          std::ostringstream twice;
          again.write(twice);
          const std::unique_ptr<oxel::media::fx::light_fx> copy = again.clone();
          return twice.str();
        },
        "an effect stack written");
  }
  return 0;
}
