#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace oxel::test {

// The entry points compiled into the replay program, by name.
using fuzz_entry = int (*)(const std::uint8_t* data, std::size_t size);

inline std::map<std::string, fuzz_entry>& fuzz_entries() {
  static std::map<std::string, fuzz_entry> entries;
  return entries;
}

// Registers one entry point while the program starts.
struct fuzz_entry_registration {
  fuzz_entry_registration(const char* name, fuzz_entry entry) { fuzz_entries()[name] = entry; }
};

}  // namespace oxel::test
