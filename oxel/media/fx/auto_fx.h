#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// What a ".vfx" descriptor file says: the effect's name, its inputs, its
// parameters (ids 1, 2, 3... in the order they appear) and its program.
struct fx_descriptor {
  std::string name;
  int input_count = 1;
  std::vector<fx_parameter> parameters;
  // The text of the "<fx_program_string>" block, and of the
  // "<fx_program_string_glsl>" block, which is the one compiled here.
  std::string program_source;
  std::string glsl_source;
  std::string program_entry;
  int pass_count = 1;
};

// A combo parameter lists at most this many items; a larger count is cut
// there (with one log line), so a damaged file cannot make the reader spin.
inline constexpr int max_descriptor_combo_items = 4096;

// Reads a descriptor text. False, with `d` unchanged, unless it starts with
// "<auto_fx>"; otherwise reads up to "</auto_fx>" or the end of the text
// (wrong closing tags are reported and reading goes on) and returns true.
bool read_fx_descriptor(std::istream& in, fx_descriptor& d);
// The name under which a descriptor registers: its first "<fx_name>";
// empty when it has none or does not start with "<auto_fx>".
std::string read_fx_descriptor_name(std::istream& in);

// An effect whose whole behaviour comes from a descriptor file: its inputs,
// then each input's size, then its parameters' values are the uniforms of
// its program, in that order (a time parameter carries the effect's clock in
// milliseconds, modulo 2^23). With "Auto FX Optimize" (static menu entry 53)
// every effect made from one file shares one compiled program.
class auto_fx : public light_fx {
 public:
  explicit auto_fx(std::string path);
  ~auto_fx() override;
  auto_fx(const auto_fx&) = delete;
  auto_fx& operator=(const auto_fx&) = delete;

  void init_gl() override;
  void free_gl() override;
  void render(int width, int height) override;

  // Reads the descriptor into the effect; false when the file cannot be
  // read or is not a descriptor (the effect then keeps what it had).
  bool read_descriptor(const std::string& path);
  // Reads the descriptor again, rebuilding the parameters, and compiles the
  // program again when that worked.
  void reload();
  bool is_loaded() const { return loaded_; }
  const std::string& get_path() const { return path_; }
  int get_pass_count() const { return pass_count_; }
  // The program this effect draws with (the shared one or its own).
  gl::cg::fragment_program& get_program();
  // How many unit squares the last render drew (0 when it drew nothing).
  int get_draw_count() const { return draw_count_; }
  // The value each uniform index received in the last render: a texture's GL
  // name, or a size's width then height, or a parameter's value.
  const std::vector<double>& get_bound_values() const { return bound_values_; }

 private:
  void compile();
  void draw_unit_square(gl::texture_rectangle* picture);

  std::string path_;
  std::string program_source_;
  std::string glsl_source_;
  std::string program_entry_;
  gl::texture_rectangle work_texture_;
  int pass_count_ = 1;
  int render_count_ = 0;
  bool loaded_ = false;
  gl::cg::fragment_program own_program_;
  int draw_count_ = 0;
  std::vector<double> bound_values_;
};

}  // namespace oxel::media::fx
