#include <cstdio>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "source/tools/skin_generator/skin_art.h"

// Draws the toolkit's skin pictures into the folder given as the only argument.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin_generator <skin folder>\n");
    return 2;
  }
  const skin_generator::skin_generation result = skin_generator::write_skin(argv[1]);
  for (const std::string& failure : result.failures)
    std::fprintf(stderr, "skin_generator: %s\n", failure.c_str());
  std::printf("skin_generator: %d pictures written to %s\n", result.written, argv[1]);
  // A failed write logs through the framework; its writer thread ends here.
  if (oxel::singleton<oxel::log_manager>::exists()) {
    oxel::singleton<oxel::log_manager>::get_instance()->stop();
    oxel::singleton<oxel::log_manager>::destroy_instance();
  }
  return result.failures.empty() ? 0 : 1;
}
