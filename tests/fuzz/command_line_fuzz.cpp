// Fuzz entry point of the command line reader. The input is the arguments
// after the program's name, separated by NUL bytes as the system hands them
// over. Any arguments must read without a crash into settings in range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "header/command_line.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::fuzz::fail;

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(command_line)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  std::vector<std::string> arguments{"varelo_drevan_x64"};
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    arguments.push_back(text.substr(start, end - start));
    start = end + 1;
  }

  std::ostringstream console;
  const startup_settings settings = parse_command_line(arguments, console);
  if (settings.affinity_core && (*settings.affinity_core < 0 || *settings.affinity_core >= 32))
    fail("thread affinity core out of range");
  if (settings.tolerated_exceptions && *settings.tolerated_exceptions < 0) fail("negative exception count");
  // Every argument up to "-help" is echoed, the first one after the name.
  const std::string echoed = console.str();
  if (arguments.size() > 1 && echoed.rfind("Arg 1 =  " + arguments[1] + "\n", 0) != 0)
    fail("the first argument is not echoed first");
  if (!settings.show_help && arguments.size() > 1 &&
      echoed.find("Arg " + std::to_string(arguments.size() - 1) + " =  ") == std::string::npos &&
      echoed.find("Arg " + std::to_string(arguments.size() - 2) + " =  ") == std::string::npos)
    fail("the arguments were not all read");
  return 0;
}
