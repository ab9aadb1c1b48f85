// Fuzz entry point of the packed-text reader: any bytes must unpack without a
// crash into either a refusal with an empty text or a text within the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "oxel/system/packed_text.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(packed_text)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const auto bytes = oxel::system::decode_base64(input);
  if (bytes && bytes->size() != size * 6 / 8) std::abort();

  oxel::system::unpack_error error = oxel::system::unpack_error::none;
  const std::string text = oxel::system::unpack_text(input, &error);
  if (error != oxel::system::unpack_error::none && !text.empty()) std::abort();
  if (text.size() > oxel::system::max_unpacked_text_size) std::abort();
  if (text.find('\r') != std::string::npos) std::abort();
  return 0;
}
