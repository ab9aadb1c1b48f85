#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Keys and values that the program keeps between runs, stored in one text file
// in the user's configuration folder. A key holds named values; keys are never
// created implicitly by a value write.
namespace platform::registry {

enum class root { machine, user };
enum class value_type { string, dword };

struct value {
  std::string name;
  value_type type = value_type::string;
  std::string text;          // for string values
  std::uint32_t number = 0;  // for dword values
};

enum class status { ok, no_key, refused, io_error };

// Descriptions of refused file lines. Calls that are given a list append to it
// (for callers that cannot log yet); without one they log each as a warning.
using problem_list = std::vector<std::string>;

// The file that holds the keys: $OXEL_REGISTRY_FILE when set, else
// "registry.txt" in the product's folder of the user's configuration folder
// ($XDG_CONFIG_HOME or ~/.config).
std::string file_path();

// The values of a key in file order; nothing when the key does not exist.
std::optional<std::vector<value>> read_values(root where, const std::string& sub_key,
                                              problem_list* problems = nullptr);

// Sets one value of an existing key, replacing a value of the same name
// (names compare without regard to ASCII case). Names may not hold '=' or line
// breaks, texts no line breaks.
status set_value(root where, const std::string& sub_key, const value& v);

// Creates the key (and the file and its folder) when it does not exist yet.
status create_key(root where, const std::string& sub_key);

}  // namespace platform::registry
