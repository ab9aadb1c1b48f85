#pragma once

#include <atomic>
#include <span>

namespace oxel::detail {

// One numbered on/off option of the configuration.
struct static_menu_entry {
  int id;
  const char* name;
  bool default_state;
  bool saved;  // written to the project file
  std::atomic<bool> state;
};

// The process-wide option table, in id order (the entry of id N is row N - 21).
std::span<static_menu_entry> static_menu_entries();

}  // namespace oxel::detail
