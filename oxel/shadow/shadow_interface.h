#pragma once

#include <string>

#include "oxel/shadow/shadow_engine.h"

namespace oxel::shadow {

// The application's input-recording object: the recordings folder, the
// recording engine and the shadow file "save.shadow" that keeps the
// catalogue of the shadow manager and the engine's settings with the project.
class shadow_interface {
 public:
  static constexpr const char* default_file_name = "save.shadow";

  // Stores the folder and creates it with every missing parent.
  void set_folder(const std::string& folder);
  const std::string& get_folder() const { return folder_; }

  // Writes the <shadow_interface> section to `name` ("save.shadow" in the
  // folder when empty), replacing the file only once the new one is
  // complete; false with a console message when it cannot be written.
  bool write_shadow_file(const std::string& name);
  // Reads the section from `name` ("save.shadow" in the folder when empty)
  // after rescanning the recordings folder; the current shadow, key and
  // session stay selected. False with a console message when the file
  // cannot be opened.
  bool read_shadow_file(const std::string& name);

  shadow_engine& get_engine() { return engine_; }

 private:
  std::string file_path(const std::string& name) const;

  std::string folder_;
  shadow_engine engine_;
};

}  // namespace oxel::shadow
