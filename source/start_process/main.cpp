// The restart launcher: started by the program (after its pause) as
//   start_process <program> [argument...]
// it starts the program again with those arguments, its argv[0] being the
// program's path. Nothing goes through a shell.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: start_process <program> [argument...]\n");
    return 2;
  }
  ::execv(argv[1], argv + 1);
  std::fprintf(stderr, "start_process: cannot start %s: %s\n", argv[1], std::strerror(errno));
  return 1;
}
