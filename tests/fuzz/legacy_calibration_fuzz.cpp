// Fuzz entry point of the older calibration records: any bytes, read as the
// calibration presets list, as a calibration set and as a station entry with
// older projectors, must neither crash nor hang; whatever the records hold,
// the conversion keeps every output linked to a projector of the scene or to
// the link the text gave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "header/legacy_calibration.h"
#include "header/varelo_project_data.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(legacy_calibration)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  static std::ostringstream console;
  console.str("");
  std::streambuf* previous = std::cout.rdbuf(console.rdbuf());
  {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Varelo::data project;
    project.set_local_station("SRV");
    {
      std::istringstream in(text);
      project.read_calibration_presets("<calibration_presets_list>", in, 2);
    }
    {
      std::istringstream in(text);
      multi_calibration_data set;
      set.read(in);
    }
    {
      varelo_data& station = project.add_station("SRV");
      std::istringstream in(text);
      project.read_legacy_projector_data(in, station);
      project.convert_calibration_presets();
      std::istringstream again(text);
      project.read_legacy_projector_data(again, station);
      for (varelo_output* output : station.get_outputs()) {
        if (output->linked_output >= 0 && project.get_scene_graph().get_primitive(output->linked_output) == nullptr &&
            project.has_converted_older_calibration() && text.find("<linked_output>") == std::string::npos) {
          std::abort();
        }
      }
    }
  }
  std::cout.rdbuf(previous);
  return 0;
}
