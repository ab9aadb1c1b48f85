// Replays saved fuzz inputs through one of the entry points compiled into this
// program, so the normal build runs every input that ever mattered as a test.
// Arguments: the entry point's name, then files or folders.
// Bad input must never reach an assertion: an input that does fails the replay.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/replay_entries.h"

namespace {

std::vector<std::filesystem::path> inputs_of(const std::filesystem::path& argument) {
  std::vector<std::filesystem::path> inputs;
  if (std::filesystem::is_directory(argument)) {
    for (const auto& entry : std::filesystem::directory_iterator(argument))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
  } else if (std::filesystem::is_regular_file(argument)) {
    inputs.push_back(argument);
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  // The entries' show clocks join their multicast group on the default
  // adapter: loopback here, as in every test process.
  setenv("VARELO_TEST_DEFAULT_ADAPTER", "127.0.0.1", 0);
  const auto& entries = oxel::test::fuzz_entries();
  const auto found = argc > 1 ? entries.find(argv[1]) : entries.end();
  if (found == entries.end()) {
    std::fprintf(stderr, "usage: %s ENTRY FILE_OR_FOLDER...; the entries:", argv[0]);
    for (const auto& [name, entry] : entries) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  const oxel::test::fuzz_entry entry = found->second;
  std::size_t replayed = 0;
  std::size_t asserting_inputs = 0;
  for (int i = 2; i < argc; ++i) {
    for (const std::filesystem::path& path : inputs_of(argv[i])) {
      std::ifstream file(path, std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
      std::printf("replaying %s (%zu bytes)\n", path.filename().c_str(), bytes.size());
      std::fflush(stdout);
      const std::uint64_t assertions_before = oxel::reported_assertion_count();
      entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      if (const std::uint64_t reported = oxel::reported_assertion_count() - assertions_before) {
        std::printf("%s reached %llu assertion(s)\n", path.filename().c_str(),
                    static_cast<unsigned long long>(reported));
        ++asserting_inputs;
      }
      ++replayed;
    }
  }
  std::printf("%zu inputs replayed\n", replayed);
  // What the entry kept goes first (its threads and sockets may log), then
  // the log, as the application ends it, so no writer thread outlives the statics.
  oxel::fuzz::end_run();
  if (oxel::singleton<oxel::log_manager>::exists()) {
    oxel::singleton<oxel::log_manager>::get_instance()->stop();
    oxel::singleton<oxel::log_manager>::destroy_instance();
  }
  // No input at all means a wrong corpus path, not a pass.
  return replayed > 0 && asserting_inputs == 0 ? 0 : 1;
}
