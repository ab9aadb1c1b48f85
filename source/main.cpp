#include <string>
#include <vector>

#include "header/program_startup.h"

int main(int argc, char** argv) {
  win_main(std::vector<std::string>(argv, argv + argc));
  return 0;
}
