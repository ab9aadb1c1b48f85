// Fuzz entry point of the shader uniform reader: any text must be read without
// a crash into declarations that each have a name or are blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cg/uniform_declarations_internal.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(uniform_declarations)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const auto& d : platform::cg::detail::parse_uniform_declarations(input)) {
    if (d.name.empty() && !d.is_struct) std::abort();
    if (d.array_size < -1) std::abort();
  }
  return 0;
}
