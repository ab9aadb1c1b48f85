#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "oxel/io/projector/projector_device.h"

namespace oxel::io::projector {

// The installation's types file of the NTCONTROL projectors, read once for
// each of its readers: the manager takes the default login, the "Add
// Projector" dialog lists the model types and a device takes the patterns
// and inputs of its own model.
struct panasonic_types_file {
  // One `projector` element of the file.
  struct model {
    // None when the element has no `type`: the dialog does not list it, and
    // only a device without a specific type takes it.
    std::optional<std::string> type;
    // Only patterns with a name and a decimal number (of at most 9 digits).
    std::vector<projector_test_pattern> test_patterns;
    // Either text empty where its element is missing.
    std::vector<projector_input> inputs;
  };

  std::string global_user_name;
  std::string global_password;
  std::vector<model> models;

  // The file's text read from the stream; a text without a root element gives
  // an empty file.
  static panasonic_types_file read(std::istream& in);
  // The installation's file (panasonic_projector_device::get_types_file_path);
  // none, with the warning every reader of it logs, when it cannot be opened.
  static std::optional<panasonic_types_file> load();
};

}  // namespace oxel::io::projector
