#pragma once

#include <cstdint>
#include <istream>
#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "header/ui_options.h"
#include "header/varelo_output.h"

// One station (server) of the installation: its outputs, interface options,
// canvas size, window switches and the counter that numbers its outputs.
class varelo_data {
 public:
  // The station's machine figures, refreshed every 200 ms for the local
  // station; -1 where a figure is not available. Not saved.
  struct system_state {
    std::uint32_t time_stamp = 0;
    double cpu_load = 0.0;
    double memory_load = 0.0;
    std::uint64_t process_memory_kib = 0;
    double gpu_memory_use = -1.0;
    double disk_use = -1.0;
    double disk_transfer_rate = -1.0;
    double gpu_load = -1.0;
    double gpu_temperature = -1.0;
    bool frame_lock = false;
    double frame_lock_rate = 0.0;
    double frame_rate = 0.0;
    double media_task_progress = -1.0;
    std::uint32_t flags = 0;
    double network_load = 0.0;
    std::string version;
    bool io_master_request = false;
  };

  varelo_data() = default;
  explicit varelo_data(const std::string& key);

  // The record's text, which opens with its own "<varelo_data>".
  void write(std::ostream& out) const;
  // Reads a record's text into this record; when the next token is not
  // "<varelo_data>" the stream stays where it was and nothing changes.
  void read(std::istream& in);

  void set_ui_options(const ui_options& options) { ui = options; }
  std::string get_ip_id() const { return ip_id; }
  // Sets the station's name kept on one line.
  void set_ip_id(const std::string& text);

  // Appends a new output named after the station and numbered from the counter.
  varelo_output& add_output();
  // Removes the output at the index when it is valid; an empty list sets the counter back to 0.
  void remove_output(int index);
  int get_output_count() const { return static_cast<int>(outputs.size()); }
  varelo_output* get_output(int index);
  std::vector<varelo_output*> get_outputs();

  // Makes the output ids distinct and not negative and puts the counter above
  // every id; reading runs it, and so does the conversion of older projectors.
  void repair_output_ids();

  bool operator==(const varelo_data& other) const;

  std::list<varelo_output> outputs;
  ui_options ui;
  std::string ip_id;
  int canvas_width = 1280;
  int canvas_height = 1024;
  int varelo_type = 0;
  int selected_output = -1;  // run time only
  bool auto_window_creation = true;
  bool letter_boxed_window = false;
  bool msaa = true;
  int next_generate_projector_id = 0;
  system_state state;  // run time only
};
