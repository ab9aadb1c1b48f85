/*
 * Makes one heap call, then passes win_main every argument, argv[0] included.
 */
#include <string>
#include <vector>

#include "header/program_startup.h"
#include "platform/os/heap.h"

int main(int argc, char** argv) {
  platform::os::keep_freed_blocks_for_reuse();
  win_main(std::vector<std::string>(argv, argv + argc));
  return 0;
}
