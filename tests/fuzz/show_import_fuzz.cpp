// Fuzz entry point of the show-only import of a project file: any bytes must
// import without a crash or a hang; the import takes the show, the cue lists
// and the colour corrections only (the stations and the scene stay as they
// were), and the project it leaves, saved, imported into itself and saved
// again, gives the same text.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "header/varelo_project_data.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/singleton.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string saved(Varelo::data& project) {
  std::ostringstream out;
  project.save(out);
  return out.str();
}

// What the import must leave as it found it.
std::string stations_and_scene(Varelo::data& project) {
  std::ostringstream out;
  project.write_varelo_data_map(out);
  out << project.get_selected_varelo() << "\n";
  project.write_scene_section(out);
  return out.str();
}

std::string written(const oxel::cue_interface& cues) {
  std::ostringstream out;
  cues.write(out);
  return out.str();
}

void import_text(Varelo::data& project, const std::string& text) {
  std::istringstream in(text);
  project.import_show_data(in);
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(show_import)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  // The duration lines go to the console.
  static std::ostringstream console;
  console.str("");
  std::streambuf* previous = std::cout.rdbuf(console.rdbuf());
  // The cue lists are the process's: each input starts from the same ones.
  oxel::cue_interface& cues = *oxel::singleton<oxel::cue_interface>::get_instance();
  static const std::string fresh_cues = written(cues);
  {
    Varelo::data project;
    project.set_local_station("SRV");
    const std::string untouched = stations_and_scene(project);
    import_text(project, std::string(reinterpret_cast<const char*>(data), size));
    if (stations_and_scene(project) != untouched) oxel::fuzz::fail("the import changed the stations or the scene");
    // The project's own file imported into it changes nothing. (A second
    // project would differ in what the process numbers, the scene's ids.)
    const std::string first = saved(project);
    import_text(project, first);
    oxel::fuzz::fail_unless_same(first, saved(project), "an imported show saved and imported again");
  }
  if (written(cues) != fresh_cues) {
    cues.remove_all_cues();
    std::istringstream in(fresh_cues);
    cues.read(in);
  }
  std::cout.rdbuf(previous);
  return 0;
}
