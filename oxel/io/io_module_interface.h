#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace oxel::io {

// The host of the I/O modules, as far as the project files need it: the
// modules' own text is kept as it was read and written back unchanged, so
// that a project's ".io" file survives a load and a save. The modules
// themselves come with the device control subsystem.
class io_module_interface {
 public:
  // Reads the file's whole text; false (and the text kept) when it cannot
  // be opened.
  bool load(const std::string& path);
  // Writes the kept text, or an empty module list when none was read.
  bool write(std::ostream& out) const;
  // The per-frame update and end of frame of every module that exists
  // (the beacons' module routes their replies).
  void update();
  void end_frame() {}
  // Enables every module whose type is not 1.
  void enable_modules() {}
  // Every module resets itself.
  void reset() { text_.clear(); }

  // A module registered under its name with the base of its item ids; a
  // module registered already is skipped. False when skipped.
  bool add_module(const std::string& name, int id_base) {
    for (const auto& module : modules_)
      if (module.first == name) return false;
    modules_.emplace_back(name, id_base);
    return true;
  }
  const std::vector<std::pair<std::string, int>>& get_modules() const { return modules_; }

  const std::string& get_text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  int get_updates() const { return updates_; }

 private:
  std::string text_;
  int updates_ = 0;
  std::vector<std::pair<std::string, int>> modules_;
};

}  // namespace oxel::io
