// Fuzz entry point of the project text: any bytes must load without a crash
// or a hang, and a text that loads whole must save, load into a fresh project
// and save the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "header/varelo_project_data.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string saved(Varelo::data& project) {
  std::ostringstream out;
  project.save(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(project_text)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  // The duration lines and the token error block go to the console.
  static std::ostringstream console;
  console.str("");
  std::streambuf* previous = std::cout.rdbuf(console.rdbuf());
  {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Both projects live from the start: each one's scene editor takes part
    // in the process's undo, whose saved section names every live editor.
    Varelo::data project;
    project.set_local_station("SRV");
    Varelo::data again;
    again.set_local_station("SRV");
    std::istringstream in(text);
    if (project.load(in)) {
      const std::string first = saved(project);
      std::istringstream reread(first);
      if (!again.load(reread)) oxel::fuzz::fail("a saved project does not load");
      oxel::fuzz::fail_unless_same(first, saved(again), "a saved project");
    }
  }
  std::cout.rdbuf(previous);
  return 0;
}
