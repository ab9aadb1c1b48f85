#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oxel/media/fx/notch/notch_entry_points.h"

namespace oxel::media::fx {

class notch_instance;

// The resolved entry points of one block library; each is null when the
// library does not export it.
struct notch_entry_table {
  notch_abi::create_fn create = nullptr;
  notch_abi::release_fn release = nullptr;
  notch_abi::init_render_device_fn init_render_device = nullptr;
  notch_abi::load_dfx_fn load_dfx = nullptr;
  notch_abi::initialise_dfx_fn initialise_dfx = nullptr;
  void* release_dfx_instance = nullptr;  // resolved, never called
  void* deactivate_dfx = nullptr;        // resolved, never called
  notch_abi::purge_vram_pool_fn purge_vram_pool = nullptr;
  notch_abi::set_current_document_fn set_current_document = nullptr;
  void* get_current_document = nullptr;  // resolved, never called
  void* reset_state = nullptr;           // resolved, never called
  notch_abi::set_time_fn set_time = nullptr;
  notch_abi::render_frame_fn render_frame = nullptr;
  void* get_current_layer_guid = nullptr;  // resolved, never called
  notch_abi::get_layer_guid_fn get_layer_guid = nullptr;
  void* get_layer_index_by_guid = nullptr;  // resolved, never called
  notch_abi::get_num_properties_fn get_num_properties = nullptr;
  notch_abi::get_property_id_by_index_fn get_property_id_by_index = nullptr;
  notch_abi::get_property_text_fn get_property_name = nullptr;
  notch_abi::get_property_text_fn get_property_group = nullptr;
  notch_abi::get_property_text_fn get_property_type = nullptr;
  notch_abi::get_property_enums_fn get_property_enums = nullptr;
  notch_abi::get_property_value_fn get_property_value = nullptr;
  notch_abi::set_property_value_fn set_property_value = nullptr;
  notch_abi::get_property_range_fn get_property_range = nullptr;
  notch_abi::set_property_texture_fn set_property_texture = nullptr;
  notch_abi::is_property_active_in_layer_fn is_property_active_in_layer = nullptr;
  void* set_float_property_by_index = nullptr;  // resolved, never called
  notch_abi::set_float_property_fn set_float_property = nullptr;
  notch_abi::get_property_number_fn get_property_dmx_offset = nullptr;
  notch_abi::get_property_number_fn get_property_dmx_16bit = nullptr;
  notch_abi::get_property_number_fn get_property_readable = nullptr;
  void* get_version = nullptr;         // resolved, never called
  void* get_vram_usage = nullptr;      // resolved, never called
  void* get_creators_string = nullptr;  // resolved, never called
};

// One loaded block file and the instances made from it. Its module stays
// loaded after the record goes; loading the same file again reuses it.
class notch_block_library {
 public:
  notch_block_library() = default;
  // Releases the block's engine, then the instances.
  ~notch_block_library();
  notch_block_library(const notch_block_library&) = delete;
  notch_block_library& operator=(const notch_block_library&) = delete;

  // Loads the file, creates its engine with the command text (the fixed
  // options, then each extra argument and a blank), loads the block and
  // binds it to the device. Progress lines go to standard output.
  bool load(const std::string& file, void* device, void* immediate_context, const std::vector<std::string>& extra);
  // A new instance owned by the library; null when the block gives none.
  notch_instance* create_instance();
  // False when the instance is null or not this library's.
  bool remove_instance(notch_instance* instance);

  const std::string& get_file_name() const { return file_name; }
  const notch_entry_table& entries() const { return table; }
  const std::vector<std::unique_ptr<notch_instance>>& get_instances() const { return instances; }

 private:
  bool resolve_entry_points();

  std::string file_name;
  void* module = nullptr;
  std::vector<std::unique_ptr<notch_instance>> instances;
  notch_entry_table table;
};

}  // namespace oxel::media::fx
