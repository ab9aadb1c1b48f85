// Fuzz entry point of the auto-calibration's saved form: any bytes, read as
// the engine's section and as one camera record, must neither crash nor
// hang. The engine keeps at least one state whatever the text holds, and a
// camera record, once written, reads back with the same saved fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/calibration_tools/slac_data.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

oxel::calibration::slac_preset_data written_and_read(const oxel::calibration::slac_preset_data& camera) {
  std::stringstream text;
  camera.write_xml(text);
  oxel::calibration::slac_preset_data again;
  again.read_xml(text);
  return again;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(slac_text)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    // One engine for every input: its timers start once.
    static oxel::calibration::structured_light_auto_calibration& engine =
        *oxel::fuzz::keep(std::make_unique<oxel::calibration::structured_light_auto_calibration>());
    std::istringstream in(text);
    engine.read_xml(in);
    if (engine.get_preset_count() < 1) std::abort();
    std::stringstream out;
    engine.write_xml(out);
    engine.read_xml(out);
    if (engine.get_preset_count() < 1) std::abort();
  }
  {
    oxel::calibration::slac_preset_data camera;
    std::istringstream in(text);
    camera.read_xml(in);
    // Doubles keep six digits once written, so the record settles after one
    // round; a value that does not read back (nan, inf) stops the reader.
    const oxel::calibration::slac_preset_data once = written_and_read(camera);
    std::ostringstream written;
    once.write_xml(written);
    const std::string saved = written.str();
    if (saved.find("nan") == std::string::npos && saved.find("inf") == std::string::npos &&
        !written_and_read(once).same_saved_fields(once))
      std::abort();
  }
  return 0;
}
