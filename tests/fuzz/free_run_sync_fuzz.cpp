// Fuzz entry point of the free-run sync datagram: any bytes must decode
// without a crash, a decoded datagram must encode back to the same bytes,
// and a clock must take or drop it without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "oxel/show/clock/free_run_sync_datagram.h"
#include "oxel/show/clock/time_engine.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(free_run_sync)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  oxel::show::free_run_sync_datagram datagram;
  if (oxel::show::decode_free_run_sync(bytes, datagram) == oxel::show::free_run_sync_decode_result::ok) {
    if (datagram.entries.size() * oxel::show::free_run_sync_datagram::entry_size +
            oxel::show::free_run_sync_datagram::header_size != size)
      std::abort();
    if (datagram.encode() != bytes) std::abort();
  }
  static oxel::show::time_engine& follower = *oxel::fuzz::keep(std::make_unique<oxel::show::time_engine>(30000, false));
  follower.accept_sync_datagram(bytes);
  (void)follower.take_sync_table();
  return 0;
}
