#pragma once

#include <cstdint>

// The C entry points a block library exports, as the program calls them.
// Text outputs are caller buffers of the sizes the callers name; results
// marked success are non-zero on success.
namespace oxel::media::fx::notch_abi {

extern "C" {
using create_fn = int (*)(const char* command_text);
using release_fn = void (*)();
using init_render_device_fn = int (*)(void* device, void* immediate_context);
using load_dfx_fn = int (*)(const char* block_file);
using initialise_dfx_fn = std::int32_t (*)();
using purge_vram_pool_fn = void (*)();
using set_current_document_fn = void (*)(std::int32_t document);
using set_time_fn = int (*)(double time, double time_step);
using render_frame_fn = int (*)(void* texture, void* render_target_view);
using get_layer_guid_fn = int (*)(char* out64, int layer_index);
using get_num_properties_fn = int (*)();
using get_property_id_by_index_fn = int (*)(char* out1024, int property_index);
using get_property_text_fn = void (*)(char* out1024, const char* property_id);
using get_property_enums_fn = int (*)(char* out4096, const char* property_id);
using get_property_value_fn = int (*)(char* out1024, const char* property_id);
using set_property_value_fn = int (*)(const char* value, const char* property_id);
using get_property_range_fn = void (*)(float* minimum, float* maximum, const char* property_id);
using set_property_texture_fn = int (*)(void* texture, void* shader_resource_view, const char* property_id);
using is_property_active_in_layer_fn = int (*)(const char* property_id, const char* layer_guid);
using set_float_property_fn = int (*)(float value, const char* property_id);
using get_property_number_fn = std::int32_t (*)(const char* property_id);
}

}  // namespace oxel::media::fx::notch_abi
