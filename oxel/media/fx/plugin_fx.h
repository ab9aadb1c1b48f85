#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/plugin_interface.h"
#include "oxel/system/shared_library.h"

namespace oxel::media::fx {

// An effect implemented by a plug-in library (plugin_interface.h) dropped
// into the plug-ins folder; the factory registers each ".pfx" file under its
// file name without the extension. Every instance loads the library, asks it
// for one plug-in instance, builds its parameters from the texts the plug-in
// reports, forwards changes and button presses, hands over its inputs and
// lets the plug-in draw. A library that does not bind (it does not load,
// lacks an entry point or makes no instance) is unloaded with a log line;
// the effect then keeps the name "plugin_fx", has no parameters and draws
// nothing.
class plugin_fx : public light_fx {
 public:
  explicit plugin_fx(std::string path);
  ~plugin_fx() override;
  plugin_fx(const plugin_fx&) = delete;
  plugin_fx& operator=(const plugin_fx&) = delete;

  const std::string& get_path() const { return path_; }
  bool is_bound() const { return instance_ != nullptr; }

  void init_gl() override;
  void free_gl() override;
  // Hands input 0, then input 1, when valid, then lets the plug-in draw.
  void render(int width, int height) override;
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  void on_button(int parameter_id) override;
  void set_parameter_value(int id, double value, bool apply) override;
  void set_parameter_string(int id, const std::string& text, bool apply) override;
  // The base reader, then every parameter goes to the plug-in, in list order.
  void read(std::istream& in) override;

  // Writes the parameter at `index` as its full block to the plug-in.
  void send_parameter(std::size_t index);

 private:
  bool load_library(const std::string& path);
  void unload_library();
  void read_parameters();

  std::string path_;
  system::shared_library library_;
  void* instance_ = nullptr;
  plugin_create_instance create_instance_ = nullptr;
  plugin_destroy_instance destroy_instance_ = nullptr;
  plugin_get_fx_param_count get_fx_param_count_ = nullptr;
  plugin_get_fx_param get_fx_param_ = nullptr;
  plugin_set_fx_param set_fx_param_ = nullptr;
  plugin_on_button_param_event on_button_param_event_ = nullptr;
  plugin_initialize initialize_ = nullptr;
  plugin_release release_ = nullptr;
  plugin_set_tex_source set_tex_source_ = nullptr;
  plugin_render render_ = nullptr;
};

// The parameter a plug-in describes with the first `reported_size` bytes of
// `text` (a buffer of plugin_parameter_text_size bytes): read as one
// "<fx_parameter>" block into a slider of id -1 over 0..1 with empty name.
// A size above the buffer is cut to the buffer and sets `oversized`.
fx_parameter parameter_from_plugin_text(const char* text, std::uint64_t reported_size, bool& oversized);

}  // namespace oxel::media::fx
