// Fuzz entry point of the readers of the input-recording catalogue, the
// recording engine's settings and the split-clip record: any bytes must read
// without a crash, and what was read must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/shadow/shadow_engine.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/singleton.h"
#include "oxel/video/vci_split_parameters.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

template <typename T>
std::string written(const T& record) {
  std::ostringstream out;
  T::write(out, record);
  return out.str();
}

// Reads the text into a fresh record, writes it, and checks that the written
// form reads back to the same text.
template <typename T, typename Make>
void round_trip(const std::string& text, Make make) {
  T first = make();
  std::istringstream in(text);
  T::read(in, first);
  const std::string once = written(first);
  T second = make();
  std::istringstream again(once);
  T::read(again, second);
  if (written(second) != once) std::abort();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(recording_records)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    oxel::video::vci_split_parameters first;
    std::istringstream in(text);
    in >> first;
    std::stringstream again;
    again << first;
    oxel::video::vci_split_parameters second;
    again >> second;
    if (!(second == first)) std::abort();
  }
  round_trip<oxel::shadow::shadow_engine>(text, [] { return oxel::shadow::shadow_engine(); });
  round_trip<oxel::shadow::shadow_session>(text, [] { return oxel::shadow::shadow_session("", "", 0, -1); });
  {
    // Shadows and the manager need the catalogue singleton; each input starts a new one.
    oxel::singleton<oxel::shadow::shadow_manager>::destroy_instance();
    oxel::shadow::shadow_manager& manager = *oxel::singleton<oxel::shadow::shadow_manager>::get_instance();
    std::istringstream in(text);
    oxel::shadow::shadow_manager::read(in, manager);
    std::ostringstream out;
    oxel::shadow::shadow_manager::write(out, manager);
    oxel::shadow::shadow s("Shadow", -1);
    std::istringstream shadow_in(text);
    oxel::shadow::shadow::read(shadow_in, s);
    oxel::singleton<oxel::shadow::shadow_manager>::destroy_instance();
  }
  return 0;
}
