// Fuzz entry point of the shadow file reader ("save.shadow": the shadow
// manager's catalogue and the recording engine's settings): any file reads
// without a crash, and what was read, written, read into a fresh program
// state and written again gives the same file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "oxel/shadow/shadow_interface.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/singleton.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string got(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Reads `path` into a fresh manager and engine and writes them to `saved`.
void read_and_write(const std::string& path, const std::string& saved) {
  oxel::singleton<oxel::shadow::shadow_manager>::destroy_instance();
  oxel::shadow::shadow_interface shadows;
  if (!shadows.read_shadow_file(path) || !shadows.write_shadow_file(saved)) {
    std::fprintf(stderr, "shadow_file_fuzz: the working folder cannot be written\n");
    std::abort();
  }
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(shadow_file)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  // The reader's complaints about the file go to the console.
  static std::ostringstream console;
  console.str("");
  std::streambuf* previous = std::cout.rdbuf(console.rdbuf());
  put("input.shadow", std::string(reinterpret_cast<const char*>(data), size));
  read_and_write("input.shadow", "first.shadow");
  read_and_write("first.shadow", "second.shadow");
  const std::string first = got("first.shadow");
  if (first.empty() || got("second.shadow") != first) {
    std::cout.rdbuf(previous);
    std::fprintf(stderr, "shadow_file_fuzz: a shadow file read and written changes when read and written again\n");
    std::abort();
  }
  oxel::singleton<oxel::shadow::shadow_manager>::destroy_instance();
  std::cout.rdbuf(previous);
  return 0;
}
