#pragma once

#include <istream>
#include <ostream>
#include <string>

// One picture that a station sends out, to one projector or display: its
// size, its place and the scene primitive it shows.
class varelo_output {
 public:
  varelo_output(std::string name, std::string label, int id);

  // "<varelo_output>" with the name and the six numbers, each on its own line.
  void write(std::ostream& out) const;
  // Reads "<varelo_output>" or the older "<projector_data>" block; when the
  // next token opens neither, the stream goes back and nothing changes.
  void read(std::istream& in);

  // Reads a name whose "<name>" tag was just read: the last line before the
  // line "</name>"; "no_name" means empty. False when "</name>" is missing.
  static bool read_name(std::istream& in, std::string& value);

  // Sets the name kept on one line.
  void set_name(const std::string& text);

  bool operator==(const varelo_output&) const = default;

  std::string name;
  std::string label;  // not saved; used where the name is empty
  int id = -1;
  int c_width = -1;
  int c_height = -1;
  int o_x = -1;
  int o_y = -1;
  int linked_output = -1;
};
