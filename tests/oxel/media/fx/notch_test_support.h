#pragma once

#include <dlfcn.h>

#include <string>

// The journal the test block keeps of the calls it gets (see blocks/test_block.cpp).
namespace oxel::media::fx::test {

// The calls a loaded test block has had since its journal was last cleared.
inline std::string journal_of(const std::string& block) {
  void* module = dlopen(block.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return "";
  auto* read = reinterpret_cast<const char* (*)()>(dlsym(module, "test_block_journal"));
  return read != nullptr ? read() : "";
}

inline void clear_journal(const std::string& block) {
  if (void* module = dlopen(block.c_str(), RTLD_NOW | RTLD_NOLOAD))
    if (auto* clear = reinterpret_cast<void (*)()>(dlsym(module, "test_block_clear_journal"))) clear();
}

// Sets the value text a loaded test block reports for its property `id`.
inline void set_block_value(const std::string& block, const std::string& id, const std::string& text) {
  if (void* module = dlopen(block.c_str(), RTLD_NOW | RTLD_NOLOAD))
    if (auto* set = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(module, "DemolitionSetPropertyValueById")))
      set(text.c_str(), id.c_str());
}

}  // namespace oxel::media::fx::test
