// Fuzz entry point of the clip record reader: any bytes read as a clip record
// of any form into a default clip without a crash, and the clip read can be
// written and read again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/clip_text.h"
#include "oxel/show/layer_container.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(clip_record)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  oxel::timing::set_frame_rate_milli(30000);
  {
    oxel::show::layer_container clip;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    in >> clip;
    std::ostringstream out;
    out << clip;
    oxel::show::layer_container again;
    std::istringstream back(out.str());
    back >> again;
  }
  oxel::singleton<oxel::color_correction_interface>::destroy_instance();
  return 0;
}
