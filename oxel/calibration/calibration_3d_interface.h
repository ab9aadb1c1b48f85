#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace oxel::calibration {

// A device's 3D calibration. This stand-in keeps the <calibration_3d_interface>
// block it read as it stands and knows of it only the calibration mode and
// the activity bits of the correspondences, enough to tell a usable
// calibration from an empty one. Copies are deep.
class calibration_3d_interface {
 public:
  calibration_3d_interface() = default;
  ~calibration_3d_interface() = default;
  calibration_3d_interface(const calibration_3d_interface&) = default;
  calibration_3d_interface& operator=(const calibration_3d_interface&) = default;

  // Point mode (0) with more than three active correspondences.
  bool has_enough_active_points() const;

  // Reads a <calibration_3d_interface> block. When the next token opens no
  // such block the stream goes back and nothing changes; false then. A block
  // without its closing tag logs an ERROR and keeps what was read.
  bool read(std::istream& in);
  // Writes the block as it was read; nothing for a calibration never read.
  void write(std::ostream& out) const;

  int get_calibration_mode() const { return calibration_mode; }
  void set_calibration_mode(int mode) { calibration_mode = mode; }
  const std::vector<bool>& get_is_active() const { return is_active; }
  void set_is_active(std::vector<bool> bits) { is_active = std::move(bits); }
  const std::string& get_text() const { return text; }

 private:
  int calibration_mode = 0;  // 0 computed from points, 1 set by hand
  std::vector<bool> is_active;
  std::string text;
};

}  // namespace oxel::calibration
